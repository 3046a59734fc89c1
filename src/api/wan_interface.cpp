// Default bodies of the caller's interface. The connection manager overrides every slot except the
// last-error getters; a default marked "not supported" first records error 1 with an empty text.
#include <wan/wan_interface.h>

#include "platform/handles.h"

namespace
{
constexpr char kSdkVersion[] = "2.60.02.0";
constexpr DWORD kNoSimInformation = 0x8000;

// Guards the last-error record. The caller's threads, the event processor and the device threads
// all record errors and read them, and a text rewritten on one thread while another copies it reads
// a freed block. The interface object is one a process, so one lock serves; it lives outside the
// exported class so that the class keeps the layout its callers know.
CCriticalSection& LastErrorLock()
{
    static CCriticalSection lock;
    return lock;
}
} // namespace

// --- phonebook, SMS and GPS parts -------------------------------------------------------------------------

CWanPbInterface::~CWanPbInterface() = default;
WAN_RESULT_ENUM CWanPbInterface::GetPbParams(WAN_PB_PARAMS_STRUCT*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}
WAN_RESULT_ENUM CWanPbInterface::GetPbStatus(WAN_DEV_MEM_ENUM, WAN_PB_STATUS_STRUCT*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}
WAN_RESULT_ENUM CWanPbInterface::ReadPhonebook(WAN_DEV_MEM_ENUM, DWORD*, DWORD*, WAN_PB_ENTRY_STRUCT*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}
WAN_RESULT_ENUM CWanPbInterface::WritePhonebook(WAN_DEV_MEM_ENUM, DWORD*, WAN_PB_ENTRY_STRUCT*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}
WAN_RESULT_ENUM CWanPbInterface::AddEntry(WAN_DEV_MEM_ENUM, WAN_PB_ENTRY_STRUCT*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}
WAN_RESULT_ENUM CWanPbInterface::DeleteEntry(WAN_DEV_MEM_ENUM, DWORD)
{
    return WAN_RESULT_NOT_SUPPORTED;
}
DWORD CWanPbInterface::GetPbInterfaceVersion()
{
    return kPbInterfaceVersion;
}

CWanSmsInterface::~CWanSmsInterface() = default;
WAN_RESULT_ENUM CWanSmsInterface::GetSmsParams(WAN_SMS_PARAMS_STRUCT*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}
WAN_RESULT_ENUM CWanSmsInterface::SetSmsParams(const WAN_SMS_SET_PARAMS_STRUCT*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}
WAN_RESULT_ENUM CWanSmsInterface::GetSmsStatus(WAN_SMS_STATUS_STRUCT*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}
WAN_RESULT_ENUM CWanSmsInterface::ReadSms(DWORD*, DWORD*, WAN_SMS_HEADER_STRUCT*, DWORD*, BYTE*,
                                          const WAN_SMS_HEADER_STRUCT*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}
WAN_RESULT_ENUM CWanSmsInterface::SendSms(const WAN_SMS_HEADER_STRUCT*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}
WAN_RESULT_ENUM CWanSmsInterface::DeleteSms(DWORD)
{
    return WAN_RESULT_NOT_SUPPORTED;
}
DWORD CWanSmsInterface::GetSmsInterfaceVersion()
{
    return kSmsInterfaceVersion;
}

CWanGpsInterface::~CWanGpsInterface() = default;
WAN_RESULT_ENUM CWanGpsInterface::GetGPSData(WAN_DEV_GPS_DATA*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}
WAN_RESULT_ENUM CWanGpsInterface::GetSupportedGPSInfoType(DWORD*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}
WAN_RESULT_ENUM CWanGpsInterface::SetGPSInfoType(WAN_DEV_GPS_INFO_TYPE)
{
    return WAN_RESULT_NOT_SUPPORTED;
}

// --- CWanImplementation -----------------------------------------------------------------------------------

CWanImplementation::CWanImplementation(CWanUiInterface*) : m_eLastError(WAN_ERR_NONE)
{
    SetWanError(WAN_ERR_NONE, "");
}

CWanImplementation::CWanImplementation(const CWanImplementation& other)
    : CWanPbInterface(other), CWanSmsInterface(other), CWanGpsInterface(other)
{
    CSingleLock lock(&LastErrorLock(), TRUE);
    m_eLastError = other.m_eLastError;
    m_strLastError = other.m_strLastError;
}

CWanImplementation& CWanImplementation::operator=(const CWanImplementation& other)
{
    CSingleLock lock(&LastErrorLock(), TRUE);
    m_eLastError = other.m_eLastError;
    m_strLastError = other.m_strLastError;
    return *this;
}

CWanImplementation::~CWanImplementation() = default;

void CWanImplementation::SetWanError(ERROR_CODE code, const char* text)
{
    CSingleLock lock(&LastErrorLock(), TRUE);
    m_eLastError = code;
    if (text)
        m_strLastError = text;
    else
        m_strLastError.Empty();
}

CString CWanImplementation::GetSdkVersion()
{
    return CString(kSdkVersion);
}

CWanImplementation::ERROR_CODE CWanImplementation::GetLastWanError()
{
    CSingleLock lock(&LastErrorLock(), TRUE);
    return m_eLastError;
}

CWanImplementation::ERROR_CODE CWanImplementation::GetLastWanError(CString& text)
{
    CSingleLock lock(&LastErrorLock(), TRUE);
    text = m_strLastError;
    return m_eLastError;
}

// A slot that the implementation does not offer: error 1 with an empty text, then the given answer.
#define WAN_NOT_SUPPORTED(result)                                                                            \
    SetWanError(WAN_ERR_NOT_SUPPORTED, "");                                                                  \
    return result

CString CWanImplementation::GetDeviceName()
{
    WAN_NOT_SUPPORTED(CString());
}
CString CWanImplementation::GetDeviceDescription()
{
    WAN_NOT_SUPPORTED(CString());
}
int CWanImplementation::GetNumProfiles()
{
    WAN_NOT_SUPPORTED(0);
}
int CWanImplementation::GetActiveProfile()
{
    WAN_NOT_SUPPORTED(0);
}
bool CWanImplementation::SetActiveProfile(int)
{
    WAN_NOT_SUPPORTED(false);
}
int CWanImplementation::GetNumNams()
{
    WAN_NOT_SUPPORTED(-1);
}
int CWanImplementation::GetActiveNam()
{
    WAN_NOT_SUPPORTED(-1);
}
bool CWanImplementation::SetActiveNam(int)
{
    WAN_NOT_SUPPORTED(false);
}
bool CWanImplementation::SetUsrConnProfile(int, CUsrConnProfile&)
{
    WAN_NOT_SUPPORTED(false);
}
bool CWanImplementation::SetUsrConnProfile(CUsrConnProfile&)
{
    WAN_NOT_SUPPORTED(false);
}
bool CWanImplementation::GetUsrConnProfile(int, CUsrConnProfile&)
{
    WAN_NOT_SUPPORTED(false);
}
bool CWanImplementation::GetUsrConnProfile(CUsrConnProfile&)
{
    WAN_NOT_SUPPORTED(false);
}
bool CWanImplementation::InitiateIOTA()
{
    WAN_NOT_SUPPORTED(false);
}
bool CWanImplementation::VerifyMSL(const char*)
{
    WAN_NOT_SUPPORTED(false);
}
bool CWanImplementation::SetDeviceLock(const char*)
{
    WAN_NOT_SUPPORTED(false);
}
CString CWanImplementation::GetPhoneNum()
{
    WAN_NOT_SUPPORTED(CString());
}
bool CWanImplementation::SetPhoneNum(const char*)
{
    WAN_NOT_SUPPORTED(false);
}
CString CWanImplementation::GetMSID()
{
    WAN_NOT_SUPPORTED(CString());
}
bool CWanImplementation::SetMSID(const char*)
{
    WAN_NOT_SUPPORTED(false);
}
CString CWanImplementation::GetIMSI()
{
    WAN_NOT_SUPPORTED(CString());
}
DWORD CWanImplementation::GetHomeOprId()
{
    WAN_NOT_SUPPORTED(0);
}
CString CWanImplementation::GetHomeOprName()
{
    WAN_NOT_SUPPORTED(CString());
}
DWORD CWanImplementation::GetSimStatusBm()
{
    WAN_NOT_SUPPORTED(kNoSimInformation);
}
bool CWanImplementation::SetPin(CString, CString)
{
    WAN_NOT_SUPPORTED(false);
}
bool CWanImplementation::SetSimSecurity(CString, bool)
{
    WAN_NOT_SUPPORTED(false);
}
bool CWanImplementation::ChangePin(CString, CString, E_SIM_STATUS)
{
    return false; // no error recorded: this overload only exists for older callers
}
bool CWanImplementation::ChangePin(CString, CString, SIM_STATUS_ENUM)
{
    WAN_NOT_SUPPORTED(false);
}
bool CWanImplementation::GetConnectStatistics(CONNECT_STATS_STRUCT*)
{
    WAN_NOT_SUPPORTED(false);
}
UINT CWanImplementation::GetConnectionSpeed()
{
    WAN_NOT_SUPPORTED(0);
}
DWORD CWanImplementation::GetServiceType()
{
    WAN_NOT_SUPPORTED(CUsrConnProfile::SERVICE_TYPE_DEFAULT);
}
bool CWanImplementation::GetSupportCircuitData()
{
    WAN_NOT_SUPPORTED(false);
}
UINT CWanImplementation::GetLastMIPerror()
{
    WAN_NOT_SUPPORTED(0);
}
bool CWanImplementation::SelectDevice(const CString&)
{
    return false;
}
bool CWanImplementation::GetSelectedDevice(CString& device)
{
    device.Empty();
    return false;
}
CWanImplementation::TRIPLET_REQUEST CWanImplementation::TripletRequest(const char*, TRIPLET_REQUEST_TYPE)
{
    WAN_NOT_SUPPORTED(TRIPLET_REQUEST_NOT_SUPPORTED);
}
bool CWanImplementation::SetSpecialPassword(WAN_DEV_DETECT_CALLBACK_STRUCT)
{
    return false;
}
WAN_RESULT_ENUM CWanImplementation::SetUssd(bool)
{
    return WAN_RESULT_NOT_SUPPORTED;
}
WAN_RESULT_ENUM CWanImplementation::SendUssdCommand(const BYTE*, int, BYTE)
{
    return WAN_RESULT_NOT_SUPPORTED;
}
bool CWanImplementation::SendRawData(const BYTE*, DWORD)
{
    return false;
}
bool CWanImplementation::StartDeviceMonitor()
{
    return false;
}
bool CWanImplementation::StopDeviceMonitor()
{
    return false;
}
WAN_DEV_POWER_LEVEL_ENUM CWanImplementation::GetPowerLevel(DWORD* supported)
{
    if (supported)
        *supported = 0;
    return WAN_DEV_POWER_NONE;
}
WAN_RESULT_ENUM CWanImplementation::SetPowerLevel(WAN_DEV_POWER_LEVEL_ENUM)
{
    return WAN_RESULT_NOT_SUPPORTED;
}
CWanImplementation::E_SIM_STATUS CWanImplementation::GetSimStatus()
{
    return E_SIM_NO_INFORMATION;
}

// --- CWanImpInternal --------------------------------------------------------------------------------------

CWanImpInternal::CWanImpInternal(CWanUiInterface* ui) : CWanImplementation(ui) {}

CWanImpInternal& CWanImpInternal::operator=(const CWanImpInternal& other)
{
    CWanImplementation::operator=(other);
    return *this;
}

void CWanImpInternal::SetInternalCallback(CWanUiInterfaceInternal*) {}
CString CWanImpInternal::GetGenericAtResponse()
{
    return CString();
}
DWORD CWanImpInternal::GetProcessorThreadId()
{
    return 0;
}
void CWanImpInternal::SetSmsEmailRelay(const CString&)
{
    SetWanError(WAN_ERR_NOT_SUPPORTED, "");
}
bool CWanImpInternal::GetPowerLevel(WAN_POWER_LEVEL&)
{
    WAN_NOT_SUPPORTED(false);
}
bool CWanImpInternal::GetSupportedPower(DWORD&, DWORD&)
{
    WAN_NOT_SUPPORTED(false);
}
bool CWanImpInternal::SetPowerLevel(WAN_POWER_LEVEL)
{
    WAN_NOT_SUPPORTED(false);
}
DWORD CWanImpInternal::GetSupportedServiceTypes()
{
    return CUsrConnProfile::SERVICE_TYPE_DEFAULT;
}
bool CWanImpInternal::SetAdvancedConnectionOptions(tagWAN_ADVANCED_CONNECTION_OPTIONS*)
{
    return false;
}
void CWanImpInternal::SetAutoOverride(bool) {}
bool CWanImpInternal::IsDeviceUsingPowerApi()
{
    return false;
}
