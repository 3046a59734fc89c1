// The caller's SIM-security and provisioning requests: each runs as a generic request on the event
// processor through the typed request, which copies the PIN texts into the request so that a call
// made from inside a callback never leaves the queued request with texts that are gone. PIN texts
// are never logged.
#include "core/sync_request.h"

#include "codec/at_argument.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace VelnorFsmGprs
{

bool CGprsFsmImplementation::SetPin(CString pin, CString puk)
{
    CDiagnostic::Log(WAN_FSM_LOG, "SetPin");
    GENERIC_SET_PIN_REQUEST block{pin, puk};
    return SendTypedRequest(GENERIC_SET_PIN, block, REQUEST_INPUTS_ONLY);
}

bool CGprsFsmImplementation::SetSimSecurity(CString pin, bool enable)
{
    GENERIC_SIM_SECURITY_REQUEST block{pin, enable};
    return SendTypedRequest(GENERIC_SET_SIM_SECURITY, block, REQUEST_INPUTS_ONLY);
}

bool CGprsFsmImplementation::ChangePin(CString newPin, CString currentPin, E_SIM_STATUS which)
{
    CDiagnostic::Logf(WAN_FSM_LOG, "ChangePin %d", static_cast<int>(which));
    DWORD code = 0;
    if (which == E_SIM_PIN_REQUIRED)
        code = DEV_SIM_PIN_REQUIRED;
    else if (which == E_SIM_PIN2_REQUIRED)
        code = DEV_SIM_PIN2_REQUIRED;
    else
        return false;
    GENERIC_CHANGE_PIN_REQUEST block{newPin, currentPin, code};
    return SendTypedRequest(GENERIC_CHANGE_PIN, block, REQUEST_INPUTS_ONLY);
}

bool CGprsFsmImplementation::ChangePin(CString newPin, CString currentPin, SIM_STATUS_ENUM which)
{
    CDiagnostic::Logf(WAN_FSM_LOG, "ChangePin %d", static_cast<int>(which));
    if (which != SIM_PIN_REQUIRED && which != SIM_PIN2_REQUIRED)
        return false;
    GENERIC_CHANGE_PIN_REQUEST block{newPin, currentPin, which};
    return SendTypedRequest(GENERIC_CHANGE_PIN, block, REQUEST_INPUTS_ONLY);
}

UINT CGprsFsmImplementation::GetLastMIPerror()
{
    if (!HasDevice())
    {
        SetNoDeviceError();
        return 0;
    }
    GENERIC_MIP_ERROR_REQUEST block{0};
    SendTypedRequest(GENERIC_GET_LAST_MIP_ERROR, block, REQUEST_WITH_ANSWER);
    return block.nError;
}

} // namespace VelnorFsmGprs

// --- identity, NAMs and provisioning ----------------------------------------------------------------------

namespace VelnorFsmGprs
{

namespace
{

// The triplet block of a request: it owns the RAND that it points at and the Kc and SRES texts that
// the device allocates, so that a request which runs after its caller stopped waiting still has its
// RAND and leaks nothing.
struct TRIPLET_REQUEST_BLOCK : GSM_TRIPLET
{
    explicit TRIPLET_REQUEST_BLOCK(std::string rand) : GSM_TRIPLET{}, strRand(std::move(rand))
    {
        pszRand = strRand.data();
    }
    TRIPLET_REQUEST_BLOCK(const TRIPLET_REQUEST_BLOCK& other) : GSM_TRIPLET(other), strRand(other.strRand)
    {
        pszRand = strRand.data();
        pszKc = other.pszKc ? _strdup(other.pszKc) : nullptr;
        pszSres = other.pszSres ? _strdup(other.pszSres) : nullptr;
    }
    TRIPLET_REQUEST_BLOCK& operator=(const TRIPLET_REQUEST_BLOCK& other)
    {
        if (this != &other)
        {
            TRIPLET_REQUEST_BLOCK copy(other);
            std::swap(static_cast<GSM_TRIPLET&>(*this), static_cast<GSM_TRIPLET&>(copy));
            std::swap(strRand, copy.strRand);
            pszRand = strRand.data();
            copy.pszRand = copy.strRand.data();
        }
        return *this;
    }
    ~TRIPLET_REQUEST_BLOCK()
    {
        std::free(pszKc);
        std::free(pszSres);
    }

    std::string strRand;
};

} // namespace

CString CGprsFsmImplementation::GetDeviceName()
{
    if (!HasDevice())
    {
        SetNoDeviceError();
        return CString();
    }
    return SelectedDeviceText(WAN_DEV_STR_FRIENDLY_NAME);
}

CString CGprsFsmImplementation::GetDeviceDescription()
{
    if (!HasDevice())
    {
        SetNoDeviceError();
        return CString();
    }
    return SelectedDeviceText(WAN_DEV_STR_MODEL);
}

CString CGprsFsmImplementation::GetPhoneNum()
{
    return WithDevice(
        [](CBaseDevice& device)
        {
            DEV_ACCESS_INFO_STRUCT access;
            device.GetNetAccessInfo(&access);
            return access.strSubNumber;
        },
        CString());
}

CString CGprsFsmImplementation::GetMSID()
{
    return WithDevice(
        [](CBaseDevice& device)
        {
            DEV_ACCESS_INFO_STRUCT access;
            device.GetNetAccessInfo(&access);
            return access.strMsid;
        },
        CString());
}

CString CGprsFsmImplementation::GetIMSI()
{
    if (!HasDevice())
        return CString();
    CSingleLock lock(&m_csDeviceData, TRUE);
    return m_DeviceData.m_strImsi;
}

DWORD CGprsFsmImplementation::GetHomeOprId()
{
    if (!HasDevice())
        return 0;
    CSingleLock lock(&m_csDeviceData, TRUE);
    return m_DeviceData.GetHomeOprId();
}

CString CGprsFsmImplementation::GetHomeOprName()
{
    if (!HasDevice())
        return CString();
    CSingleLock lock(&m_csDeviceData, TRUE);
    return m_DeviceData.GetHomeOprName();
}

int CGprsFsmImplementation::GetNumNams()
{
    CDiagnostic::Log(WAN_FSM_LOG, "GetNumNams");
    DEV_ACCESS_INFO_STRUCT access;
    return ReadDeviceRecord(&CBaseDevice::GetNetAccessInfo, access) ? static_cast<int>(access.dwNumNams) : 0;
}

int CGprsFsmImplementation::GetActiveNam()
{
    CDiagnostic::Log(WAN_FSM_LOG, "GetActiveNam");
    DEV_ACCESS_INFO_STRUCT access;
    return ReadDeviceRecord(&CBaseDevice::GetNetAccessInfo, access) ? static_cast<int>(access.dwActiveNam)
                                                                    : -1;
}

// The device reads its SMS centre once asked; until then the caller gets an empty text.
CString CGprsFsmImplementation::GetSmsCenterAddr()
{
    DEV_ACCESS_INFO_STRUCT access;
    {
        CSingleLock lock(&m_DeviceLock, TRUE);
        if (!m_pDevice)
            return CString();
        m_pDevice->GetNetAccessInfo(&access);
    }
    if (access.strSmsCenterAddr.IsEmpty())
        SendRequest(GENERIC_GET_SMS_CENTER_ADDR, nullptr, true);
    return access.strSmsCenterAddr;
}

DWORD CGprsFsmImplementation::GetSupportedServiceTypes()
{
    return m_CurDevInfo.Features[WAN_DEV_FEAT_SERVICES];
}

bool CGprsFsmImplementation::SetActiveNam(int nam)
{
    CDiagnostic::Logf(WAN_FSM_LOG, "SetActiveNam %d", nam);
    return SendDeviceNumberRequest(GENERIC_SET_ACTIVE_NAM, nam);
}

bool CGprsFsmImplementation::SendDeviceNumberRequest(E_GENERIC_ACTIONS request, int value)
{
    if (!HasDevice())
    {
        SetNoDeviceError();
        return false;
    }
    GENERIC_NUMBER_REQUEST block{value};
    return SendTypedRequest(request, block, REQUEST_INPUTS_ONLY);
}

bool CGprsFsmImplementation::InitiateIOTA()
{
    CDiagnostic::Log(WAN_FSM_LOG, "InitiateIOTA");
    return SendRequest(GENERIC_INITIATE_IOTA, nullptr, true);
}

// The codes and numbers go to the device as they stand; the driver checks them before they become
// part of a command. None of them is logged, as codes unlock the card.
bool CGprsFsmImplementation::SendTextRequest(E_GENERIC_ACTIONS request, const char* name, const char* text)
{
    CDiagnostic::Log(WAN_FSM_LOG, name);
    GENERIC_TEXT_REQUEST block{text ? text : ""};
    return SendTypedRequest(request, block, REQUEST_INPUTS_ONLY);
}

bool CGprsFsmImplementation::VerifyMSL(const char* msl)
{
    return SendTextRequest(GENERIC_VERIFY_MSL, "VerifyMSL", msl);
}

bool CGprsFsmImplementation::SetDeviceLock(const char* code)
{
    return SendTextRequest(GENERIC_SET_DEVICE_LOCK, "SetDeviceLock", code);
}

bool CGprsFsmImplementation::SetPhoneNum(const char* number)
{
    return SendTextRequest(GENERIC_SET_PHONE_NUM, "SetPhoneNum", number);
}

bool CGprsFsmImplementation::SetMSID(const char* msid)
{
    return SendTextRequest(GENERIC_SET_MSID, "SetMSID", msid);
}

// --- raw data, auto override
// ----------------------------------------------------------------------------------

bool CGprsFsmImplementation::SendRawData(const BYTE* data, DWORD length)
{
    if (!data && length != 0)
        return false;
    {
        CSingleLock lock(&m_DeviceLock, TRUE);
        if (!m_pDevice || !m_pDevice->IsDeviceReady() || !m_bCardActive)
            return false;
    }
    auto params = std::make_unique<CRawDataParams>(data, length);
    CSingleLock lock(&m_QueueLock, TRUE);
    if (m_bClosing || !PostAction(ACTION_SEND_RAW_DATA, nullptr, 0, nullptr, params.get(), 0))
        return false;
    params.release(); // the action record owns it now
    return true;
}

void CGprsFsmImplementation::SetAutoOverride(bool enable)
{
    if (enable == m_bAutoOverride)
        return;
    m_bAutoOverride = enable;
    if (m_eDeviceType == WAN_DEV_NONE)
        PostAction(ACTION_QUERY_DEVICE);
}

// --- GPS
// -----------------------------------------------------------------------------------------------------

WAN_RESULT_ENUM CGprsFsmImplementation::GetGPSData(WAN_DEV_GPS_DATA* data)
{
    // The GPS shares the card's command channel with the SMS storage.
    if (const WAN_RESULT_ENUM access = CheckSmsAccess(true); access != WAN_RESULT_OK)
        return access;
    if (!data || data->dwVersion != kGpsRecordVersion || data->dwSize != kGpsRecordSize)
        return WAN_RESULT_INVALID_VERSION;
    GENERIC_GPS_DATA_REQUEST block{data, WAN_RESULT_FAILED};
    SendTypedRequest(GENERIC_GET_GPS_DATA, block, REQUEST_WITH_ANSWER);
    return block.eResult;
}

WAN_RESULT_ENUM CGprsFsmImplementation::GetSupportedGPSInfoType(DWORD* types)
{
    if (!types)
        return WAN_RESULT_FAILED;
    *types = 0;
    GENERIC_GPS_TYPES_REQUEST block{0, WAN_RESULT_FAILED};
    SendTypedRequest(GENERIC_GET_SUPPORTED_GPS_INFO_TYPE, block, REQUEST_WITH_ANSWER);
    if (block.eResult == WAN_RESULT_OK)
        *types = block.dwTypes;
    return block.eResult;
}

WAN_RESULT_ENUM CGprsFsmImplementation::SetGPSInfoType(WAN_DEV_GPS_INFO_TYPE type)
{
    if (static_cast<int>(type) < 1)
        return WAN_RESULT_FAILED;
    GENERIC_SET_GPS_TYPE_REQUEST block{type, WAN_RESULT_FAILED};
    SendTypedRequest(GENERIC_SET_GPS_INFO_TYPE, block, REQUEST_WITH_ANSWER);
    return block.eResult;
}

// --- SIM authentication triplets -------------------------------------------------------------------------

CWanImplementation::TRIPLET_REQUEST CGprsFsmImplementation::TripletRequest(const char* rand,
                                                                           TRIPLET_REQUEST_TYPE type)
{
    // A RAND is exactly 32 hexadecimal digits; anything else could not be a challenge of the SIM.
    if (!rand || !wan::codec::IsSafeAtArgument(wan::codec::AtArgument::Rand, rand))
        return TRIPLET_REQUEST_INVALID_RAND;
    CWanUiInterface* ui = Ui();
    if (!ui)
        return TRIPLET_REQUEST_NO_CALLBACK;

    std::string upper(rand);
    for (char& character : upper)
        character = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
    TRIPLET_REQUEST_BLOCK block(std::move(upper));
    block.dwCardKind = type;
    block.dwStatus = CWanUiInterface::TRIPLET_RESPONSE_FAILED;
    SendTypedRequest(GENERIC_TRIPLET_REQUEST, block, REQUEST_WITH_ANSWER);
    ui->TripletResponse(static_cast<CWanUiInterface::TRIPLET_RESPONSE>(block.dwStatus), block.pszSres,
                        block.pszKc);
    return TRIPLET_REQUEST_SENT;
}

} // namespace VelnorFsmGprs
