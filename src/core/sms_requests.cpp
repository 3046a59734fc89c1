// The caller's SMS, phonebook and USSD operations. Each checks its arguments on the caller's thread,
// then runs its generic request on the event processor and answers the result that the request left
// in its block (generic_requests.cpp has the bodies). The records the blocks point at stay the
// caller's; only the USSD text is copied, so that the caller may reuse its buffer at once.
#include "core/sync_request.h"

namespace VelnorFsmGprs
{

namespace
{
constexpr DWORD kPbRecordVersion = CWanPbInterface::kPbInterfaceVersion;
constexpr DWORD kSmsRecordVersion = CWanSmsInterface::kSmsInterfaceVersion;
constexpr DWORD kMillisecondsPerSecond = 1000;

// The SIM and SMS storage became ready (actions 29 and 39).
constexpr UINT kPhonebookReadyId = ACTION_PHONEBOOK_READY;
constexpr UINT kSmsReadyId = ACTION_SMS_READY;

template <typename RECORD> bool HasHeader(const RECORD* record, DWORD version)
{
    return record && record->dwVersion == version && record->dwSize == sizeof(RECORD);
}
} // namespace

WAN_RESULT_ENUM CGprsFsmImplementation::CheckSmsAccess(bool connectionRule)
{
    CSingleLock lock(&m_DeviceLock, TRUE);
    if (!m_pDevice)
        return WAN_RESULT_NO_DEVICE;
    // Cards that share one channel for data and commands cannot reach their storage while dialled up.
    if (connectionRule && m_pDevice->IsInRasConnect() && !m_pDevice->IsSmsOkDuringRasConn())
        return WAN_RESULT_CONNECTION_ACTIVE;
    return WAN_RESULT_OK;
}

template <typename TBLOCK>
WAN_RESULT_ENUM CGprsFsmImplementation::SendResultRequest(E_GENERIC_ACTIONS request, TBLOCK& block,
                                                          REQUEST_ANSWER kind)
{
    // On the event processor a request only carrying inputs is queued, and its outcome is not known.
    const bool queuedOnly = IsProcessorThread();
    const bool sent = SendTypedRequest(request, block, kind);
    if (queuedOnly)
        return sent && kind == REQUEST_INPUTS_ONLY ? WAN_RESULT_OK : WAN_RESULT_FAILED;
    return block.eResult;
}

// --- SMS ------------------------------------------------------------------------------------------------

WAN_RESULT_ENUM CGprsFsmImplementation::GetSmsParams(WAN_SMS_PARAMS_STRUCT* params)
{
    if (!params)
        return WAN_RESULT_INVALID_PARAMETER;
    if (!HasHeader(params, kSmsRecordVersion) || !HasHeader(&params->Current, kSmsRecordVersion))
        return WAN_RESULT_INVALID_VERSION;
    if (const WAN_RESULT_ENUM access = CheckSmsAccess(false); access != WAN_RESULT_OK)
        return access;
    GENERIC_GET_SMS_PARAMS_REQUEST block{params, WAN_RESULT_FAILED};
    const WAN_RESULT_ENUM result = SendResultRequest(GENERIC_GET_SMS_PARAMS, block, REQUEST_WITH_ANSWER);
    params->Current.dwPollInterval = m_dwSmsPollPeriod / kMillisecondsPerSecond;
    return result;
}

WAN_RESULT_ENUM CGprsFsmImplementation::SetSmsParams(const WAN_SMS_SET_PARAMS_STRUCT* params)
{
    if (!params)
        return WAN_RESULT_INVALID_PARAMETER;
    if (!HasHeader(params, kSmsRecordVersion))
        return WAN_RESULT_INVALID_VERSION;
    if (params->dwRelaySize != 0 && !params->pRelay)
        return WAN_RESULT_INVALID_PARAMETER;
    if (const WAN_RESULT_ENUM access = CheckSmsAccess(false); access != WAN_RESULT_OK)
        return access;
    GENERIC_SET_SMS_PARAMS_REQUEST block{params, WAN_RESULT_FAILED};
    return SendResultRequest(GENERIC_SET_SMS_PARAMS, block, REQUEST_WITH_ANSWER);
}

WAN_RESULT_ENUM CGprsFsmImplementation::GetSmsStatus(WAN_SMS_STATUS_STRUCT* status)
{
    if (!status)
        return WAN_RESULT_INVALID_PARAMETER;
    if (!HasHeader(status, kSmsRecordVersion))
        return WAN_RESULT_INVALID_VERSION;
    if (const WAN_RESULT_ENUM access = CheckSmsAccess(false); access != WAN_RESULT_OK)
        return access;
    GENERIC_SMS_STATUS_REQUEST block{0, status, WAN_RESULT_FAILED};
    return SendResultRequest(GENERIC_GET_SMS_STATUS, block, REQUEST_WITH_ANSWER);
}

WAN_RESULT_ENUM CGprsFsmImplementation::ReadSms(DWORD* bufferBytes, DWORD* count, WAN_SMS_HEADER_STRUCT* out,
                                                DWORD* textBytes, BYTE* text,
                                                const WAN_SMS_HEADER_STRUCT* filter)
{
    if (const WAN_RESULT_ENUM access = CheckSmsAccess(true); access != WAN_RESULT_OK)
        return access;
    if (!bufferBytes || !count)
        return WAN_RESULT_INVALID_PARAMETER;
    GENERIC_READ_SMS_REQUEST block{bufferBytes, count, textBytes, text, out, filter, WAN_RESULT_FAILED};
    return SendResultRequest(GENERIC_READ_SMS, block, REQUEST_WITH_ANSWER);
}

WAN_RESULT_ENUM CGprsFsmImplementation::SendSms(const WAN_SMS_HEADER_STRUCT* message)
{
    if (const WAN_RESULT_ENUM access = CheckSmsAccess(true); access != WAN_RESULT_OK)
        return access;
    if (!message || !message->pText || !message->pSecondAddress)
        return WAN_RESULT_INVALID_PARAMETER;
    GENERIC_SEND_SMS_REQUEST block{message, WAN_RESULT_FAILED};
    return SendResultRequest(GENERIC_SEND_SMS, block, REQUEST_WITH_ANSWER);
}

WAN_RESULT_ENUM CGprsFsmImplementation::DeleteSms(DWORD index)
{
    if (const WAN_RESULT_ENUM access = CheckSmsAccess(true); access != WAN_RESULT_OK)
        return access;
    GENERIC_DELETE_SMS_REQUEST block{index, WAN_RESULT_FAILED};
    return SendResultRequest(GENERIC_DELETE_SMS, block, REQUEST_WITH_ANSWER);
}

// --- phonebook ------------------------------------------------------------------------------------------

WAN_RESULT_ENUM CGprsFsmImplementation::GetPbParams(WAN_PB_PARAMS_STRUCT* params)
{
    if (const WAN_RESULT_ENUM access = CheckSmsAccess(true); access != WAN_RESULT_OK)
        return access;
    if (!HasHeader(params, kPbRecordVersion))
        return WAN_RESULT_INVALID_VERSION;
    GENERIC_PB_PARAMS_REQUEST block{params, WAN_RESULT_FAILED};
    return SendResultRequest(GENERIC_GET_PB_PARAMS, block, REQUEST_WITH_ANSWER);
}

// The storage is the record's own; the argument is there for the interface's sake.
WAN_RESULT_ENUM CGprsFsmImplementation::GetPbStatus(WAN_DEV_MEM_ENUM, WAN_PB_STATUS_STRUCT* status)
{
    if (const WAN_RESULT_ENUM access = CheckSmsAccess(true); access != WAN_RESULT_OK)
        return access;
    if (!HasHeader(status, kPbRecordVersion))
        return WAN_RESULT_INVALID_VERSION;
    GENERIC_PB_STATUS_REQUEST block{status, WAN_RESULT_FAILED};
    return SendResultRequest(GENERIC_GET_PB_STATUS, block, REQUEST_WITH_ANSWER);
}

WAN_RESULT_ENUM CGprsFsmImplementation::ReadPhonebook(WAN_DEV_MEM_ENUM storage, DWORD* bufferBytes,
                                                      DWORD* count, WAN_PB_ENTRY_STRUCT* entries)
{
    if (const WAN_RESULT_ENUM access = CheckSmsAccess(true); access != WAN_RESULT_OK)
        return access;
    GENERIC_READ_PHONEBOOK_REQUEST block{storage, bufferBytes, count, entries, WAN_RESULT_FAILED};
    return SendResultRequest(GENERIC_READ_PHONEBOOK, block, REQUEST_WITH_ANSWER);
}

WAN_RESULT_ENUM CGprsFsmImplementation::WritePhonebook(WAN_DEV_MEM_ENUM storage, DWORD* count,
                                                       WAN_PB_ENTRY_STRUCT* entries)
{
    if (const WAN_RESULT_ENUM access = CheckSmsAccess(true); access != WAN_RESULT_OK)
        return access;
    if (!entries || !count || *count == 0)
        return WAN_RESULT_FAILED;
    if (entries[0].dwVersion != kPbRecordVersion)
        return WAN_RESULT_INVALID_VERSION;
    GENERIC_WRITE_PHONEBOOK_REQUEST block{storage, count, entries, WAN_RESULT_FAILED};
    return SendResultRequest(GENERIC_WRITE_PHONEBOOK, block, REQUEST_WITH_ANSWER);
}

WAN_RESULT_ENUM CGprsFsmImplementation::AddEntry(WAN_DEV_MEM_ENUM storage, WAN_PB_ENTRY_STRUCT* entry)
{
    if (const WAN_RESULT_ENUM access = CheckSmsAccess(true); access != WAN_RESULT_OK)
        return access;
    if (!entry || entry->dwSize < sizeof(WAN_PB_ENTRY_STRUCT) || entry->dwVersion != kPbRecordVersion)
        return WAN_RESULT_INVALID_VERSION;
    GENERIC_ADD_PB_ENTRY_REQUEST block{storage, entry, WAN_RESULT_FAILED};
    return SendResultRequest(GENERIC_ADD_PB_ENTRY, block, REQUEST_WITH_ANSWER);
}

WAN_RESULT_ENUM CGprsFsmImplementation::DeleteEntry(WAN_DEV_MEM_ENUM storage, DWORD index)
{
    if (const WAN_RESULT_ENUM access = CheckSmsAccess(true); access != WAN_RESULT_OK)
        return access;
    GENERIC_DELETE_PB_ENTRY_REQUEST block{storage, index, WAN_RESULT_FAILED};
    return SendResultRequest(GENERIC_DELETE_PB_ENTRY, block, REQUEST_WITH_ANSWER);
}

// --- USSD -----------------------------------------------------------------------------------------------

// Both carry only inputs, so a caller answering a USSD menu from inside its UssdMessage callback has
// its request queued behind the current action.
WAN_RESULT_ENUM CGprsFsmImplementation::SetUssd(bool enable)
{
    if (!HasDevice())
        return WAN_RESULT_NO_DEVICE;
    GENERIC_SET_USSD_REQUEST block{static_cast<BYTE>(enable ? 1 : 0), WAN_RESULT_FAILED};
    return SendResultRequest(GENERIC_SET_USSD, block, REQUEST_INPUTS_ONLY);
}

WAN_RESULT_ENUM CGprsFsmImplementation::SendUssdCommand(const BYTE* text, int length, BYTE dcs)
{
    if (!HasDevice())
        return WAN_RESULT_NO_DEVICE;
    // The length decides how much of the caller's memory is copied: it must name real bytes.
    if (!text || length < 0)
        return WAN_RESULT_INVALID_PARAMETER;
    GENERIC_SEND_USSD_REQUEST block{std::vector<BYTE>(text, text + length), length, dcs, WAN_RESULT_FAILED};
    return SendResultRequest(GENERIC_SEND_USSD, block, REQUEST_INPUTS_ONLY);
}

// --- small members around the SIM and the relay ---------------------------------------------------------

void CGprsFsmImplementation::SetSmsEmailRelay(const CString& relay)
{
    CSingleLock lock(&m_DeviceLock, TRUE);
    m_strSmsEmailRelay = relay;
    if (m_pDevice)
        m_pDevice->SetSmsEmailRelay(relay);
}

void CGprsFsmImplementation::SimReady(UINT id)
{
    CWanUiInterface* ui = Ui();
    if (!ui)
        return;
    if (id == kPhonebookReadyId)
        ui->PhonebookEvent(CWanUiInterface::PHONEBOOK_EVENT_READY, nullptr);
    else if (id == kSmsReadyId)
        ui->SmsEvent(CWanUiInterface::SMS_EVENT_STORAGE_READY, nullptr);
}

void CGprsFsmImplementation::NoSimDetected()
{
    if (CWanUiInterface* ui = Ui())
        ui->NoSimDetected();
    SetCardStatus(CARD_STATUS_NO_SIM);
}

} // namespace VelnorFsmGprs
