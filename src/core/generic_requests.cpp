// ExecuteGenericQuery: the work of each generic request, run on the event processor in the states
// that hold a device. The block named by m_pGenericParam belongs to the request.
#include "core/fsm_implementation.h"

#include "support/sondrel/diagnostic.h"

namespace VelnorFsmGprs
{

namespace
{
constexpr DWORD kMillisecondsPerSecond = 1000;

using GENERIC_HANDLER = void (CGprsFsmImplementation::*)();

struct GENERIC_DISPATCH
{
    E_GENERIC_ACTIONS eRequest;
    bool bNeedsDevice;
    bool bNeedsParam; // reads a block through m_pGenericParam
    GENERIC_HANDLER pfnHandler;
};
} // namespace

struct CGprsFsmGenericTable
{
    using C = CGprsFsmImplementation;
    static constexpr GENERIC_DISPATCH kRows[] = {
        {GENERIC_SYNC_PHONEBOOK, false, false, &C::GenericSyncPhonebook},
        {GENERIC_SMS_DELETED_OFFLINE, true, false, &C::GenericSmsDeletedOffline},
        {GENERIC_SET_ACTIVE_PROFILE, true, true, &C::GenericSetActiveProfile},
        {GENERIC_SET_USR_CONN_PROFILE, true, true, &C::GenericSetUsrConnProfile},
        {GENERIC_INITIATE_IOTA, true, false, &C::GenericInitiateIota},
        {GENERIC_SET_DEVICE_LOCK, true, true, &C::GenericSetDeviceLock},
        {GENERIC_SET_PHONE_NUM, true, true, &C::GenericSetPhoneNum},
        {GENERIC_SET_MSID, true, true, &C::GenericSetMsid},
        {GENERIC_GET_SMS_CENTER_ADDR, true, false, &C::GenericGetSmsCenterAddr},
        {GENERIC_SET_PIN, true, true, &C::GenericSetPin},
        {GENERIC_SET_SIM_SECURITY, true, true, &C::GenericSetSimSecurity},
        {GENERIC_CHANGE_PIN, true, true, &C::GenericChangePin},
        {GENERIC_GET_LAST_MIP_ERROR, true, true, &C::GenericGetLastMipError},
        {GENERIC_VERIFY_MSL, true, true, &C::GenericVerifyMsl},
        {GENERIC_SELECT_SERVICE, true, false, &C::GenericSelectService},
        {GENERIC_GET_SERVICE_SELECTION, true, true, &C::GenericGetServiceSelection},
        {GENERIC_SET_ACTIVE_NAM, true, true, &C::GenericSetActiveNam},
        {GENERIC_SET_SMS_PARAMS, false, true, &C::GenericSetSmsParams},
        {GENERIC_GET_SMS_PARAMS, true, true, &C::GenericGetSmsParams},
        {GENERIC_GET_SMS_STATUS, true, true, &C::GenericGetSmsStatus},
        {GENERIC_READ_SMS, true, true, &C::GenericReadSms},
        {GENERIC_SEND_SMS, true, true, &C::GenericSendSms},
        {GENERIC_DELETE_SMS, true, true, &C::GenericDeleteSms},
        {GENERIC_GET_PB_PARAMS, true, true, &C::GenericGetPbParams},
        {GENERIC_GET_PB_STATUS, true, true, &C::GenericGetPbStatus},
        {GENERIC_READ_PHONEBOOK, true, true, &C::GenericReadPhonebook},
        {GENERIC_WRITE_PHONEBOOK, true, true, &C::GenericWritePhonebook},
        {GENERIC_ADD_PB_ENTRY, true, true, &C::GenericAddPbEntry},
        {GENERIC_DELETE_PB_ENTRY, true, true, &C::GenericDeletePbEntry},
        {GENERIC_TRIPLET_REQUEST, false, true, &C::GenericTripletRequest},
        {GENERIC_NO_PDP_CONTEXT, false, false, &C::GenericNoPdpContext},
        {GENERIC_IOTA_STATUS, false, false, &C::GenericIotaStatus},
        {GENERIC_SET_USSD, true, true, &C::GenericSetUssd},
        {GENERIC_SEND_USSD, true, true, &C::GenericSendUssd},
        {GENERIC_SELECT_OPERATOR, true, true, &C::GenericSelectOperator},
        {GENERIC_SET_POWER_LEVEL, true, true, &C::GenericSetPowerLevel},
        {GENERIC_GET_USR_CONN_PROFILE, true, true, &C::GenericGetUsrConnProfile},
        {GENERIC_GET_GPS_DATA, true, true, &C::GenericGetGpsData},
        {GENERIC_GET_SUPPORTED_GPS_INFO_TYPE, true, true, &C::GenericGetSupportedGpsInfoType},
        {GENERIC_SET_GPS_INFO_TYPE, true, true, &C::GenericSetGpsInfoType},
    };
};

void CGprsFsmImplementation::ExecuteGenericQuery()
{
    m_bGenericResult = false;
    for (const GENERIC_DISPATCH& row : CGprsFsmGenericTable::kRows)
    {
        if (row.eRequest != m_eGenericRequest)
            continue;
        if ((row.bNeedsDevice && !m_pDevice) || (row.bNeedsParam && !m_pGenericParam))
            return;
        (this->*row.pfnHandler)();
        return;
    }
}

void CGprsFsmImplementation::GenericQueryFailure() {}

// A carrier search overtakes the polls and is not queued twice (see the queue's rules).
void CGprsFsmImplementation::RestartCarrierSearch()
{
    PostAction(ACTION_SEARCH_CARRIER);
}

void CGprsFsmImplementation::GenericSyncPhonebook()
{
    SyncPhonebookWithViewer(GenericValueOf(m_pGenericParam));
    m_bGenericResult = true;
}

void CGprsFsmImplementation::GenericSmsDeletedOffline()
{
    SmsDeletedOffline(m_ViewerSms);
    m_bGenericResult = true;
}

void CGprsFsmImplementation::GenericSetActiveProfile()
{
    m_bGenericResult = m_pDevice->SetActiveProfile(GenericBlock<GENERIC_NUMBER_REQUEST>()->nValue);
}

void CGprsFsmImplementation::GenericSetUsrConnProfile()
{
    // The device keeps the profile it is handed until it is handed the next, while the request's
    // block ends with the request: it gets the manager's active profile, which the caller's profile
    // (the block is a copy) becomes here, on the event processor.
    TakeHandedProfile();
    m_bGenericResult = m_pDevice->SetUsrConnProfile(&m_ActiveProfile);
}

void CGprsFsmImplementation::GenericInitiateIota()
{
    m_bGenericResult = m_pDevice->InitiateIOTA();
}

void CGprsFsmImplementation::GenericSetDeviceLock()
{
    m_bGenericResult = m_pDevice->SetDeviceLock(GenericBlock<GENERIC_TEXT_REQUEST>()->text);
}

void CGprsFsmImplementation::GenericSetPhoneNum()
{
    m_bGenericResult = m_pDevice->SetPhoneNum(GenericBlock<GENERIC_TEXT_REQUEST>()->text);
}

void CGprsFsmImplementation::GenericSetMsid()
{
    m_bGenericResult = m_pDevice->SetMSID(GenericBlock<GENERIC_TEXT_REQUEST>()->text);
}

void CGprsFsmImplementation::GenericGetSmsCenterAddr()
{
    m_bGenericResult = m_pDevice->QuerySmsCenterAddr();
}

void CGprsFsmImplementation::GenericSetPin()
{
    const auto* block = GenericBlock<GENERIC_SET_PIN_REQUEST>();
    m_bGenericResult = m_pDevice->SetPin(block->pin, block->puk);
}

void CGprsFsmImplementation::GenericSetSimSecurity()
{
    const auto* block = GenericBlock<GENERIC_SIM_SECURITY_REQUEST>();
    m_bGenericResult = m_pDevice->SetSimSecurity(block->pin, block->bEnable);
}

void CGprsFsmImplementation::GenericChangePin()
{
    const auto* block = GenericBlock<GENERIC_CHANGE_PIN_REQUEST>();
    m_bGenericResult = m_pDevice->ChgPin(block->newPin, block->currentPin, block->dwWhich);
}

// The value is delivered, but the request always counts as failed: callers read the value only.
void CGprsFsmImplementation::GenericGetLastMipError()
{
    GenericBlock<GENERIC_MIP_ERROR_REQUEST>()->nError = m_pDevice->GetLastMipError();
}

void CGprsFsmImplementation::GenericVerifyMsl()
{
    m_bGenericResult = m_pDevice->VerifyMSL(GenericBlock<GENERIC_TEXT_REQUEST>()->text);
}

void CGprsFsmImplementation::GenericSelectService()
{
    m_bGenericResult =
        m_pDevice->SelectService(static_cast<SERVICE_FEATURES_ENUM>(GenericValueOf(m_pGenericParam)));
    if (m_bGenericResult)
        RestartCarrierSearch();
}

void CGprsFsmImplementation::GenericGetServiceSelection()
{
    auto* block = GenericBlock<GENERIC_SERVICE_SELECTION_REQUEST>();
    block->eAnswer = m_pDevice->GetServiceSelection(&block->dwExtra);
    m_bGenericResult = block->eAnswer != SERVICE_FEATURES_NONE;
}

void CGprsFsmImplementation::GenericSetActiveNam()
{
    m_bGenericResult = m_pDevice->SetActiveNam(GenericBlock<GENERIC_NUMBER_REQUEST>()->nValue);
}

void CGprsFsmImplementation::GenericSetSmsParams()
{
    auto* block = GenericBlock<GENERIC_SET_SMS_PARAMS_REQUEST>();
    const bool wasPolling = IsTimerSet(ACTION_CHECK_SMS);
    CancelTimer(ACTION_CHECK_SMS);
    if (!m_pDevice)
        return;
    block->eResult = m_pDevice->SetSmsParams(block->pParams);
    m_bGenericResult = block->eResult == WAN_RESULT_OK;
    if (!m_bGenericResult || !block->pParams)
    {
        // Settings the card refused change nothing, the poll that ran included.
        if (wasPolling && m_dwSmsPollPeriod != 0)
            SetTimer(ACTION_CHECK_SMS, m_dwSmsPollPeriod);
        return;
    }
    m_dwSmsPollPeriod = block->pParams->dwPollInterval * kMillisecondsPerSecond;
    if (m_dwSmsPollPeriod != 0)
        SetTimer(ACTION_CHECK_SMS, m_dwSmsPollPeriod);
}

void CGprsFsmImplementation::GenericGetSmsParams()
{
    auto* block = GenericBlock<GENERIC_GET_SMS_PARAMS_REQUEST>();
    block->eResult = m_pDevice->GetSmsParams(block->pParams);
    m_bGenericResult = block->eResult == WAN_RESULT_OK;
}

void CGprsFsmImplementation::GenericGetSmsStatus()
{
    auto* block = GenericBlock<GENERIC_SMS_STATUS_REQUEST>();
    block->eResult = m_pDevice->GetSmsStatus(block->pStatus);
    m_bGenericResult = block->eResult == WAN_RESULT_OK;
}

void CGprsFsmImplementation::GenericReadSms()
{
    auto* block = GenericBlock<GENERIC_READ_SMS_REQUEST>();
    CWanUiInterface* ui = Ui();
    if (ui)
        ui->SmsEvent(CWanUiInterface::SMS_EVENT_READ_BEGIN, nullptr);
    block->eResult = m_pDevice->ReadSms(block->pBufferBytes, block->pCount, block->pOut, block->pTextBytes,
                                        block->pText, block->pFilter);
    const WAN_RESULT_ENUM result = block->eResult;
    if (ui && result != WAN_RESULT_OK && result != WAN_RESULT_BUFFER_TOO_SMALL &&
        result != WAN_RESULT_NO_ENTRIES)
        ui->SmsEvent(CWanUiInterface::SMS_EVENT_READ_FAILED, &block->eResult);
    if (ui)
        ui->SmsEvent(CWanUiInterface::SMS_EVENT_READ_END, nullptr);
    m_bGenericResult = result == WAN_RESULT_OK;
}

void CGprsFsmImplementation::GenericSendSms()
{
    auto* block = GenericBlock<GENERIC_SEND_SMS_REQUEST>();
    CWanUiInterface* ui = Ui();
    if (ui)
        ui->SmsEvent(CWanUiInterface::SMS_EVENT_SEND_BEGIN, nullptr);
    block->eResult = m_pDevice->SendSms(block->pMessage);
    if (ui)
        ui->SmsEvent(CWanUiInterface::SMS_EVENT_SEND_END, nullptr);
    m_bGenericResult = block->eResult == WAN_RESULT_OK;
}

void CGprsFsmImplementation::GenericDeleteSms()
{
    auto* block = GenericBlock<GENERIC_DELETE_SMS_REQUEST>();
    block->eResult = m_pDevice->DeleteSms(block->dwIndex);
    m_bGenericResult = block->eResult == WAN_RESULT_OK;
}

void CGprsFsmImplementation::GenericGetPbParams()
{
    auto* block = GenericBlock<GENERIC_PB_PARAMS_REQUEST>();
    block->eResult = m_pDevice->GetPBParams(block->pParams);
    m_bGenericResult = block->eResult == WAN_RESULT_OK;
}

void CGprsFsmImplementation::RereadCardPhonebook(WAN_DEV_MEM_ENUM storage)
{
    m_CardPhonebook.Erase();
    ReadPhonebookWithEvents(storage);
}

bool CGprsFsmImplementation::ReadPhonebookWithEvents(WAN_DEV_MEM_ENUM storage)
{
    CWanUiInterface* ui = Ui();
    if (ui)
        ui->PhonebookEvent(CWanUiInterface::PHONEBOOK_EVENT_READ_BEGIN, nullptr);
    const bool read = ReadPhonebook(storage);
    if (ui)
        ui->PhonebookEvent(CWanUiInterface::PHONEBOOK_EVENT_READ_END, nullptr);
    return read;
}

void CGprsFsmImplementation::GenericGetPbStatus()
{
    auto* block = GenericBlock<GENERIC_PB_STATUS_REQUEST>();
    block->eResult = m_pDevice->GetPBStatus(block->pStatus);
    if (block->eResult != WAN_RESULT_OK || !block->pStatus)
        return;
    m_bGenericResult = true;
    RereadCardPhonebook(static_cast<WAN_DEV_MEM_ENUM>(block->pStatus->dwStorage));
    block->pStatus->dwEntriesRead = static_cast<DWORD>(m_CardPhonebook.GetCount());
}

// The entries already read serve the copy, unless none of them is of the storage asked for: then that
// storage joins them, so that a storage read earlier never hides another.
void CGprsFsmImplementation::GenericReadPhonebook()
{
    auto* block = GenericBlock<GENERIC_READ_PHONEBOOK_REQUEST>();
    bool ok = true;
    if (m_CardPhonebook.GetCount() == 0 || !HoldsStorage(m_CardPhonebook, block->eStorage))
        ok = ReadPhonebookWithEvents(block->eStorage);
    if (!ok)
    {
        block->eResult = WAN_RESULT_FAILED;
        return;
    }
    block->eResult = CopyPhonebook(block->pBufferBytes, block->pCount, block->pEntries);
    m_bGenericResult = block->eResult == WAN_RESULT_OK || block->eResult == WAN_RESULT_BUFFER_TOO_SMALL;
}

void CGprsFsmImplementation::GenericWritePhonebook()
{
    auto* block = GenericBlock<GENERIC_WRITE_PHONEBOOK_REQUEST>();
    UpdateUserPhonebook(block->pCount, block->pEntries);
    RereadCardPhonebook(block->eStorage);
    SyncPhonebooks();
    CWanUiInterface* ui = Ui();
    if (ui)
        ui->PhonebookEvent(CWanUiInterface::PHONEBOOK_EVENT_WRITE_BEGIN, nullptr);
    if (WritePhonebook())
    {
        if (ui)
            ui->PhonebookEvent(CWanUiInterface::PHONEBOOK_EVENT_WRITE_OK, nullptr);
        m_bGenericResult = true;
        block->eResult = WAN_RESULT_OK;
    }
    else
    {
        block->eResult = WAN_RESULT_FAILED;
        WAN_RESULT_ENUM failed = WAN_RESULT_FAILED;
        if (ui)
            ui->PhonebookEvent(CWanUiInterface::PHONEBOOK_EVENT_WRITE_FAILED, &failed);
    }
    // The card now holds something other than the merged view, also after a refused write: that one may
    // have deleted entries and left others out, and the next read shows what is on the card.
    m_CardPhonebook.Erase();
    ReadPhonebook(block->eStorage);
}

void CGprsFsmImplementation::GenericAddPbEntry()
{
    auto* block = GenericBlock<GENERIC_ADD_PB_ENTRY_REQUEST>();
    block->eResult = AddPhoneBookEntry(block->pEntry);
    if (block->eResult != WAN_RESULT_OK)
        return;
    m_bGenericResult = true;
    RereadCardPhonebook(block->eStorage);
}

void CGprsFsmImplementation::GenericDeletePbEntry()
{
    auto* block = GenericBlock<GENERIC_DELETE_PB_ENTRY_REQUEST>();
    RereadCardPhonebook(block->eStorage);
    PHONEBOOK_INFO limits{};
    m_CardPhonebook.GetLimits(block->eStorage, &limits);
    CPhonebookNumberArray numbers;
    PHONEBOOK_ENTRY entry{};
    entry.pNumbers = &numbers;
    if (FindPBEntry(block->dwIndex, block->eStorage, &entry))
    {
        entry.bDelete = TRUE;
        block->eResult = m_pDevice->WritePhonebookEntry(&entry, &limits) ? WAN_RESULT_OK : WAN_RESULT_FAILED;
    }
    if (block->eResult != WAN_RESULT_OK)
        return;
    m_bGenericResult = true;
    RereadCardPhonebook(block->eStorage);
}

// The request itself always counts as failed; its answer is the triplet's own status word.
void CGprsFsmImplementation::GenericTripletRequest()
{
    auto* triplet = GenericBlock<GSM_TRIPLET>();
    triplet->dwStatus = CWanUiInterface::TRIPLET_RESPONSE_PENDING;
    if (m_pDevice)
        m_pDevice->GetTriplet(triplet);
    else
        triplet->dwStatus = CWanUiInterface::TRIPLET_RESPONSE_NO_DEVICE;
}

void CGprsFsmImplementation::GenericNoPdpContext()
{
    if (CWanUiInterfaceInternal* ui = UiInternal())
        ui->NoPdpContext();
}

void CGprsFsmImplementation::GenericIotaStatus()
{
    if (CWanUiInterface* ui = Ui())
        ui->IotaStatus(static_cast<CWanUiInterface::IOTA_STATUS>(GenericValueOf(m_pGenericParam)));
}

void CGprsFsmImplementation::GenericSetUssd()
{
    auto* block = GenericBlock<GENERIC_SET_USSD_REQUEST>();
    block->eResult = m_pDevice->SetUSSD(block->bEnable != 0);
    m_bGenericResult = block->eResult == WAN_RESULT_OK;
}

void CGprsFsmImplementation::GenericSendUssd()
{
    auto* block = GenericBlock<GENERIC_SEND_USSD_REQUEST>();
    block->eResult = m_pDevice->SendUSSD(block->text.data(), block->nLength, block->bDcs);
    m_bGenericResult = block->eResult == WAN_RESULT_OK;
}

void CGprsFsmImplementation::GenericSelectOperator()
{
    const auto* block = GenericBlock<GENERIC_SELECT_OPERATOR_REQUEST>();
    m_bGenericResult = m_pDevice->SelectOperator(block->nOperator, block->eAct);
    if (!m_bGenericResult)
        return;
    m_PendingOperator.nOperator = block->nOperator;
    m_PendingOperator.eAct = block->eAct;
    RestartCarrierSearch();
}

void CGprsFsmImplementation::GenericSetPowerLevel()
{
    auto* block = GenericBlock<GENERIC_POWER_LEVEL_REQUEST>();
    block->eResult = m_pDevice->SetPowerLevel(block->eLevel);
    m_bGenericResult = block->eResult == WAN_RESULT_OK;
}

void CGprsFsmImplementation::GenericGetUsrConnProfile()
{
    auto* profile = GenericBlock<CUsrConnProfile>();
    m_bGenericResult = m_pDevice->GetUSrConnProfile(profile->m_nProfile, *profile);
}

void CGprsFsmImplementation::GenericGetGpsData()
{
    auto* block = GenericBlock<GENERIC_GPS_DATA_REQUEST>();
    block->eResult = m_pDevice->GetGPSData(block->pData);
    m_bGenericResult = block->eResult == WAN_RESULT_OK;
}

void CGprsFsmImplementation::GenericGetSupportedGpsInfoType()
{
    auto* block = GenericBlock<GENERIC_GPS_TYPES_REQUEST>();
    block->eResult = m_pDevice->GetSupportedGPSInfoType(&block->dwTypes);
    m_bGenericResult = block->eResult == WAN_RESULT_OK;
}

void CGprsFsmImplementation::GenericSetGpsInfoType()
{
    auto* block = GenericBlock<GENERIC_SET_GPS_TYPE_REQUEST>();
    block->eResult = m_pDevice->SetGPSInfoType(block->eType);
    m_bGenericResult = block->eResult == WAN_RESULT_OK;
}

} // namespace VelnorFsmGprs
