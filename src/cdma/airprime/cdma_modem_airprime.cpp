// CdmaModemAirPrime: the card's RAS modem and control port before opening, the access application
// started when it is not running, the port lent to it and taken back, its MSL check and the IOTA
// progress reported to the connection manager.
#include "cdma/airprime/cdma_modem_airprime.h"

#include "cdma/cdma_internal.h"
#include "support/pellum/device_detector.h"
#include "support/pellum/reg_entry.h"

#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

using namespace cdma;

namespace
{

constexpr char APPLICATION_EXE[] = "diamond.exe";
constexpr char APPLICATION_KEY[] = "SOFTWARE\\Sierra Wireless\\PC 3X00\\diamond";
constexpr char APPLICATION_PATH_VALUE[] = "path";
constexpr char PORTS_CLASS[] = "Ports";
constexpr char PORT_NAME_VALUE[] = "PortName";

// The names under which RAS lists the card's modem; a device name that contains one is the card.
constexpr const char* RAS_MODEM_NAMES[] = {"AirPrime CDMA Wireless Modem", "Sierra Wireless PC",
                                           "Sierra Wireless AirCard 580"};
// The descriptions of the card's control port among the serial ports.
constexpr const char* CONTROL_PORT_NAMES[] = {"AirPrime Control Port", "Sierra Wireless PC 3300 Control Port",
                                              "Sierra Wireless AirCard 580 Control Port"};

constexpr int CONTROL_PORT_ATTEMPTS = 5;
constexpr DWORD CONTROL_PORT_PAUSE_MS = 1000;
constexpr DWORD LAUNCH_SETTLE_MS = 1000;
constexpr DWORD MSL_ANSWER_MS = 2000;
constexpr INT_PTR SHELL_EXECUTE_FAILED_MAX = 32;
constexpr DWORD DESCRIPTION_CHARS = 200;
constexpr DWORD PORT_NAME_CHARS = 40;

} // namespace

const char* const CdmaModemAirPrime::AAL_MESSAGE_NAMES[AAL_MESSAGE_COUNT] = {
    "SprintPCS_Data_Port_Not_Released",
    "SprintPCS_Data_Port_Released",
    "SprintPCS_Launch_ClientInitiatedIOTA",
    "SprintPCS_Quit_AAL",
    "SprintPCS_Launch_Debug",
    "SprintPCS_Launch_SMS",
    "SprintPCS_Launch_SubsidyLock",
    "SprintPCS_Launch_ActivationWizard",
    "SprintPCS_Release_Data_Port",
    "SprintPCS_Validate_MSL",
    "SprintPCS_Launch_AAM_Error",
    "AAL_MIP_Err",
    "AALIOTA_DATA_Port_Released",
    "AALIOTA_Data_Port_Not_Released",
    "AAL_Release_Data_Port",
    "AAL_Quit_All",
    "AAL_DATA_Port_Released",
    "AAL_MSL_Valdated",
    "IOTA_BEGIN",
    "IOTA_END",
    "ITOA_END_ACK",
    "ITOA_EXIT",
    "IOTA_ALIVE_MESSAGE",
    "IOTA_PING_MESSAGE",
    "IOTA_PING_ACK",
    "IOTA_CRITICAL_ERROR",
    "IOTA_NON_CRITICAL_ERROR",
    "KILL_IOTA_PLEASE",
    "IOTA_UPDATE_STATUS",
    "IOTA_Data_Port_InUse",
    "IOTA_PROVISIONING_DONE",
    "IOTA_DIAL",
    "IOTA_1012_ERR",
    "IOTA_Data_Port_Released",
    "IOTA_Release_Data_Port",
    "IOTA_INVALID_IE_VERSION",
    "ITOA_BEGIN_ACK",
    "ITOA_BEGIN_NACK",
    "POWER_ON",
    "PHONEUTILS_BEGIN",
    "PHONEUTILS_END",
    "PHONEUTILS_BEGIN_ACK",
    "PHONEUTILS_BEGIN_NACK",
    "PHONEUTILS_END_NACK",
    "PHONEUTILS_EXIT",
    "PHONEUTILS_ALIVE_MESSAGE",
    "PHONEUTILS_PING_MESSAGE",
    "PHONEUTILS_PING_ACK",
    "AW_BEGIN",
    "AW_END",
    "AW_BEGIN_ACK",
    "AW_BEGIN_NACK",
    "AW_END_ACK",
    "AW_EXIT",
    "AW_ALIVE_MESSAGE",
    "AW_PING_MESSAGE",
    "AW_PING_ACK",
    "POWER_OFF",
};

CdmaModemAirPrime::CdmaModemAirPrime(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : CdmaModemGeneric(hWnd, features)
{
    m_strTechnology = "CDMA";
    for (size_t i = 0; i < AAL_MESSAGE_COUNT; ++i)
    {
        m_AalMessages[i] = {::RegisterWindowMessageA(AAL_MESSAGE_NAMES[i]), AAL_MESSAGE_NAMES[i]};
        if (m_AalMessages[i].nId == 0)
            CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemAirPrime: Unable to register AAL message %s",
                              AAL_MESSAGE_NAMES[i]);
    }

    const struct
    {
        UINT AAL_IDS::*id;
        const char* name;
    } picks[] = {
        {&AAL_IDS::LaunchIota, "SprintPCS_Launch_ClientInitiatedIOTA"},
        {&AAL_IDS::DataPortReleased, "SprintPCS_Data_Port_Released"},
        {&AAL_IDS::ValidateMsl, "SprintPCS_Validate_MSL"},
        {&AAL_IDS::QuitAal, "SprintPCS_Quit_AAL"},
        {&AAL_IDS::ReleasePort, "AAL_Release_Data_Port"},
        {&AAL_IDS::LaunchDebug, "SprintPCS_Launch_Debug"},
        {&AAL_IDS::AwBegin, "AW_BEGIN"},
        {&AAL_IDS::PortBack, "AAL_DATA_Port_Released"},
        {&AAL_IDS::PhoneUtilsEnd, "PHONEUTILS_END"},
        {&AAL_IDS::PhoneUtilsNack, "PHONEUTILS_BEGIN_NACK"},
        {&AAL_IDS::PhoneUtilsExit, "PHONEUTILS_EXIT"},
        {&AAL_IDS::AwEnd, "AW_END"},
        {&AAL_IDS::AwBeginNack, "AW_BEGIN_NACK"},
        {&AAL_IDS::MslValidated, "AAL_MSL_Valdated"},
        {&AAL_IDS::MipError, "AAL_MIP_Err"},
        {&AAL_IDS::Iota1012Error, "IOTA_1012_ERR"},
        {&AAL_IDS::IotaBeginNack, "ITOA_BEGIN_NACK"},
    };
    m_bAalMessagesOk = true;
    for (const auto& pick : picks)
    {
        for (const AAL_MESSAGE& message : m_AalMessages)
            if (std::strcmp(message.pszName, pick.name) == 0)
                m_Aal.*pick.id = message.nId;
        if (m_Aal.*pick.id == 0)
            m_bAalMessagesOk = false;
    }
    if (!m_bAalMessagesOk)
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemAirPrime: Critical message registration failed.");

    std::sort(m_AalMessages.begin(), m_AalMessages.end(),
              [](const AAL_MESSAGE& a, const AAL_MESSAGE& b) { return a.nId < b.nId; });
    m_nAalMessageMax = m_AalMessages.back().nId;

    m_hAalSemaphore.Attach(::CreateSemaphoreA(nullptr, 0, 1, nullptr));
    if (!m_hAalSemaphore.IsValid())
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemAirPrime: failed to create semaphore!!!");
}

CdmaModemAirPrime::~CdmaModemAirPrime()
{
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemAirPrime: Destructor done");
}

bool CdmaModemAirPrime::PostToAll(UINT message, WPARAM wParam)
{
    return ::PostMessageA(HWND_BROADCAST, message, wParam, 0) != FALSE;
}

// --- opening ------------------------------------------------------------------------------------------

bool CdmaModemAirPrime::FindReadyRasDevice()
{
    std::vector<WAN_RASDEVINFO> devices;
    const DWORD result = CRasHelper::EnumDevices(devices);
    if (result == ERROR_NOT_ENOUGH_MEMORY)
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemAirPrime: new pRasDeviceInfo failed!!!");
        return false;
    }
    if (result != ERROR_SUCCESS)
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemAirPrime: RasEnumDevices failed, Error %lu",
                          static_cast<unsigned long>(result));
    for (const WAN_RASDEVINFO& device : devices)
        for (const char* name : RAS_MODEM_NAMES)
            if (std::strstr(device.szDeviceName, name))
            {
                CDiagnostic::Logf(LOG_CATEGORY, "Found ready RAS device: %s", device.szDeviceName);
                return true;
            }
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemAirPrime: Device not ready");
    return false;
}

bool CdmaModemAirPrime::GetControlPort(char* buffer, int size)
{
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemAirPrime::GetControlPort, device class \"Ports\"");
    CDeviceDetector detector(PORTS_CLASS);
    detector.ScanDevices(false);
    for (int index = int(detector.GetScanCount()) - 1; index >= 0; --index)
    {
        char description[DESCRIPTION_CHARS + 1] = {};
        if (!detector.SelectScannedDevice(index) ||
            !detector.GetDeviceDescription(description, sizeof description))
            continue;
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemAirPrime: Found %s", description);
        const bool bControlPort =
            std::any_of(std::begin(CONTROL_PORT_NAMES), std::end(CONTROL_PORT_NAMES),
                        [&](const char* name) { return std::strcmp(description, name) == 0; });
        if (!bControlPort)
            continue;
        char port[PORT_NAME_CHARS + 1] = {};
        detector.GetRegistryProperty(PORT_NAME_VALUE, port, sizeof port, true);
        if (buffer && size > 0)
            lstrcpynA(buffer, port, size);
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemAirPrime: Found control port");
        return true;
    }
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemAirPrime: No control port");
    return false;
}

bool CdmaModemAirPrime::FindProcess(const char* executable)
{
    CHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.IsValid())
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemAirPrime: CreateToolhelp32Snapshot failed");
        return false;
    }
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    if (!::Process32First(snapshot, &entry))
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemAirPrime: Process32First failed");
        return false;
    }
    do
    {
        if (std::strcmp(entry.szExeFile, executable) == 0)
            return true;
    } while (::Process32Next(snapshot, &entry));
    return false;
}

void CdmaModemAirPrime::LaunchAccessApplication()
{
    CString folder;
    const CQDRegEntry key(APPLICATION_KEY, HKEY_LOCAL_MACHINE);
    if (key.GetValue(APPLICATION_PATH_VALUE, folder))
    {
        CString file;
        file.Format("%s%s", folder.GetString(), APPLICATION_EXE);
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemAirPrime: Launching AAL (%s)", file.GetString());
        const auto result = reinterpret_cast<INT_PTR>(
            ::ShellExecuteA(nullptr, "open", file.GetString(), nullptr, folder.GetString(), SW_SHOWNORMAL));
        if (result <= SHELL_EXECUTE_FAILED_MAX)
        {
            CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemAirPrime: AAL launch failed (%s)", file.GetString());
            SendIotaStatus(IOTA_NOT_AVAILABLE);
        }
        else
        {
            m_bAalRunning = true;
            m_bAalAvailable = true;
        }
    }
    else
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemAirPrime: Couldn't find registry entry for SOFTWARE\\Sierra "
                                       "Wireless\\PC 3X00\\diamond.");
        SendIotaStatus(IOTA_NOT_AVAILABLE);
    }
    SafeSleep(LAUNCH_SETTLE_MS);
}

bool CdmaModemAirPrime::OpenDevice(const char* port, long baud)
{
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemAirPrime: OpenDevice");
    if (!FindReadyRasDevice())
        return false;
    bool bControlPort = false;
    for (int attempt = 0; attempt < CONTROL_PORT_ATTEMPTS && !bControlPort; ++attempt)
    {
        bControlPort = GetControlPort(nullptr, 0);
        if (!bControlPort && !SafeSleep(CONTROL_PORT_PAUSE_MS))
            return false;
    }
    if (!bControlPort)
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemAirPrime: Failed to find control port.");
        return false;
    }

    const bool result = CdmaModemGeneric::OpenDevice(port, baud);
    if (FindProcess(APPLICATION_EXE))
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemAirPrime: Found diamond.exe is already running");
        m_bAalRunning = true;
        m_bAalAvailable = true;
    }
    else if (result)
    {
        LaunchAccessApplication();
    }
    if (m_bAalAvailable)
        SendIotaStatus(IOTA_IDLE);
    return result;
}

// --- the application's messages -----------------------------------------------------------------------

void CdmaModemAirPrime::TakeOverPort(UINT message)
{
    if (m_bDeviceReady)
    {
        CloseDevice();
        m_bDeviceReady = 0;
    }
    if (message == m_Aal.ReleasePort)
    {
        m_dwRegStatus = REG_STATUS_ACTIVATION;
        m_dwGprsRegStatus = REG_STATUS_ACTIVATION;
        SetServiceTypeValue(SERVICE_PROVISIONING);
        if (!m_bIotaActive)
        {
            m_bIotaActive = true;
            SendIotaStatus(IOTA_RUNNING);
        }
    }
    else
    {
        m_dwRegStatus = REG_STATUS_NONE;
        m_dwGprsRegStatus = REG_STATUS_NONE;
        StoreServiceType(SERVICE_NO_SERVICE);
    }
    NotifyEvent(ACTION_DETACH);
    PostToAll(m_Aal.DataPortReleased);
    m_nPortTakenBy = message;
    m_nLastAalMessage = message;
}

void CdmaModemAirPrime::GiveBackPort(UINT message)
{
    if (!m_bDeviceReady && !m_bInRasConnect)
    {
        if (OpenDevice(GetComPortValue(), long(m_dwBaudRate)))
            NotifyEvent(ACTION_ATTACH);
        else
            CDiagnostic::Log(LOG_CATEGORY, "CdmaModemAirPrime: Open device failed.");
        m_dwRegStatus = REG_STATUS_NOT_REGISTERED;
        m_dwGprsRegStatus = REG_STATUS_NOT_REGISTERED;
        if (m_bIotaActive)
        {
            m_bIotaActive = false;
            SendIotaStatus(IOTA_SUCCEEDED);
        }
    }
    m_nLastAalMessage = message;
}

long CdmaModemAirPrime::DriverWindowProc(UINT message, UINT wParam, long)
{
    const UINT lowest = m_AalMessages.front().nId;
    if (!m_bAalMessagesOk || message < lowest || message > m_nAalMessageMax)
        return 0;
    const auto found = std::lower_bound(m_AalMessages.begin(), m_AalMessages.end(), message,
                                        [](const AAL_MESSAGE& entry, UINT id) { return entry.nId < id; });
    if (found == m_AalMessages.end() || found->nId != message)
        return 0;
    CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemAirPrime: AAL Message %s", found->pszName);

    const UINT taker = m_nPortTakenBy;
    if (message == m_Aal.IotaBeginNack)
    {
        m_bIotaActive = false;
        SendIotaStatus(IOTA_FAILED);
    }
    else if (message == m_Aal.ReleasePort || message == m_Aal.LaunchDebug || message == m_Aal.AwBegin)
    {
        TakeOverPort(message);
    }
    else if ((message == m_Aal.PortBack && taker == m_Aal.ReleasePort) ||
             ((message == m_Aal.PhoneUtilsEnd || message == m_Aal.PhoneUtilsNack ||
               message == m_Aal.PhoneUtilsExit) &&
              taker == m_Aal.LaunchDebug) ||
             ((message == m_Aal.AwEnd || message == m_Aal.AwBeginNack) && taker == m_Aal.AwBegin))
    {
        GiveBackPort(message);
    }
    else if (message == m_Aal.MipError || message == m_Aal.Iota1012Error)
    {
        m_dwLastMipError = wParam;
        if (m_bIotaActive)
        {
            SendIotaStatus(IOTA_FAILED);
            m_bIotaActive = false;
        }
    }
    else if (message == m_Aal.MslValidated)
    {
        m_bMslValid = wParam != 0;
    }

    UINT awaited = m_nAwaitedMessage;
    if (awaited != 0 && message == awaited && m_nAwaitedMessage.compare_exchange_strong(awaited, 0))
    {
        if (!::ReleaseSemaphore(m_hAalSemaphore, 1, nullptr))
            CDiagnostic::Log(LOG_CATEGORY, "CdmaModemAirPrime: Failed to release semaphore");
    }
    return 0;
}

// --- the caller's requests ------------------------------------------------------------------------------

bool CdmaModemAirPrime::VerifyMSL(const char* code)
{
    // The code travels as a number; text that is none is refused rather than sent as code 0.
    char* end = nullptr;
    errno = 0;
    const unsigned long number = code ? std::strtoul(code, &end, 10) : 0;
    if (!code || !*code || *end != '\0' || errno == ERANGE ||
        !std::all_of(static_cast<const char*>(code), static_cast<const char*>(end),
                     [](char c) { return c >= '0' && c <= '9'; }))
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemAirPrime: MSL is not a number.");
        return false;
    }

    m_nAwaitedMessage = m_Aal.MslValidated;
    m_bMslValid = false;
    ::WaitForSingleObject(m_hAalSemaphore, 0);
    if (!PostToAll(m_Aal.ValidateMsl, WPARAM(number)))
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemAirPrime: Post launch request failed.");
        m_nAwaitedMessage = 0;
        return false;
    }
    const DWORD waited = ::WaitForSingleObject(m_hAalSemaphore, MSL_ANSWER_MS);
    if (waited == WAIT_OBJECT_0)
        return m_bMslValid;
    if (waited == WAIT_TIMEOUT)
        CDiagnostic::Log(LOG_CATEGORY,
                         "CdmaModemAirPrime: MSL check no response from AAL, probably isn't running.");
    else
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemAirPrime: MSL check semaphore wait failed!!!");
    m_nAwaitedMessage = 0;
    return false;
}

bool CdmaModemAirPrime::InitiateIOTA()
{
    if (!m_bAalAvailable)
    {
        SendIotaStatus(IOTA_NOT_AVAILABLE);
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemAirPrime: InitiateIOTA, not available");
        return false;
    }
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemAirPrime: InitiateIOTA.");
    if (PostToAll(m_Aal.LaunchIota))
        return true;
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemAirPrime: Post launch request failed.");
    m_nAwaitedMessage = 0;
    return false;
}

// --- registration and identity --------------------------------------------------------------------------

bool CdmaModemAirPrime::QueryRegStatus()
{
    // The application holds the port while it provisions: no AT command can go out.
    if (m_bIotaActive)
        m_dwRegStatus = REG_STATUS_ACTIVATION;
    else
        CdmaModemGeneric::QueryRegStatus();
    return true;
}

bool CdmaModemAirPrime::QueryRevisionNumber()
{
    CdmaModemGeneric::QueryRevisionNumber();
    const CString revision = GetRevisionNumberIdentityValue();
    const int comma = revision.Find(',');
    SetFwVersionValue(comma < 0 ? revision : revision.Left(comma));
    return true;
}

void CdmaModemAirPrime::PreDelete()
{
    // A call still up is ended first: deleting the device must not leave it running.
    if (m_bInRasConnect)
        Disconnect(GprsDevice::m_hWnd, false);
    CloseDevice();
    if (m_dwRegStatus != REG_STATUS_ACTIVATION && m_bAalRunning)
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemAirPrime: Quitting AAL");
        PostToAll(m_Aal.QuitAal);
    }
    CdmaModemGeneric::PreDelete();
}
