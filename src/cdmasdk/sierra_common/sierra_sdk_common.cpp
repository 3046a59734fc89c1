// The shared rules of the Sierra Wireless CDMA drivers: tables and service-bit changes.
#include "cdmasdk/sierra_common/sierra_sdk_common.h"

#include "cdma/cdma_internal.h"
#include "device/sdk/adapter_profile.h"
#include "support/sondrel/diagnostic.h"

#include <cerrno>
#include <cstdlib>
#include <iterator>

namespace sierra_sdk
{

namespace
{

using BITS = CSierraServiceBits;

// Signal percent by the RSSI in dBm: the first row whose bound lies below it.
struct SIGNAL_ROW
{
    int nAboveDbm;
    DWORD dwPercent;
};
constexpr SIGNAL_ROW kSignalTable[] = {{-76, 100}, {-80, 70}, {-85, 50}, {-90, 30}, {-125, 10}};

// Carrier names by SwiGetCarrierID's number, from 0.
constexpr const char* kCarrierNames[] = {
    "Reserved",
    "",
    "Sprint",
    "Bell Mobility",
    "Telus",
    "Verizon Wireless",
    "Western Wireless",
    "SmartCom",
    "AllTel",
    "US Cellular",
    "(Thera) Sprint",
    "(Thera) Bell Mobility",
    "(Thera) Telus",
    "(Thera) Verizon Wireless",
    "China Unicom",
    "Hutchison Thailand",
    "MovilNet",
    "Iusacell Mexico",
    "Telecom NewZealand",
    "Reliance",
    "Telstra",
    "Mobility Canada",
    "Verizon Wireless Puerto Rico",
    "Pelephone",
    "Bell Canada",
    "Indosol",
    "MidWest Wireless",
    "Bell South Chile",
    "Bell South Panama",
    "TATA",
};
constexpr int kNoCarrier = -1;

// The call types of notification 10.
struct CALL_TYPE_ROW
{
    LONG_PTR callType;
    DWORD dwServiceType;
    const char* pszName;
};
constexpr CALL_TYPE_ROW kCallTypes[] = {
    {9, BITS::SERVICE_TYPE_EVDO_CALL, "EVDO"},
    {0x101, BITS::SERVICE_TYPE_1XRTT_CALL, "1xRTT"},
    {1, BITS::SERVICE_TYPE_QNC_CALL, "QNC"},
};

struct CALL_END_ROW
{
    DWORD dwReason;
    DWORD dwError;
};
constexpr CALL_END_ROW kCallEndReasons[] = {
    {2, kErrorNoCarrier}, {3, kErrorFromDevice}, {18, kErrorFromDevice}, {17, kErrorDialInProgress}};

struct PPP_ROW
{
    LONG_PTR pppState;
    int nRasState;
};
constexpr PPP_ROW kPppProgress[] = {
    {kPppPortOpened, kRasPortOpened}, {kPppAuthenticated, kRasAuthenticated}, {kPppLogon, kRasLogonNetwork}};

constexpr DWORD kLibrarySecurity = 5; // PAP and CHAP

} // namespace

DWORD SignalPercent(int rssiDbm)
{
    for (const SIGNAL_ROW& row : kSignalTable)
    {
        if (rssiDbm > row.nAboveDbm)
            return row.dwPercent;
    }
    return 0;
}

CString CarrierName(int carrier)
{
    if (carrier == kNoCarrier)
        return CString();
    if (carrier >= 0 && carrier < static_cast<int>(std::size(kCarrierNames)))
        return kCarrierNames[carrier];
    CString name;
    name.Format("Unknown (%d)", carrier);
    return name;
}

bool CallTypeService(LONG_PTR callType, DWORD& serviceType, const char*& pszName)
{
    pszName = "Unknown";
    for (const CALL_TYPE_ROW& row : kCallTypes)
    {
        if (row.callType == callType)
        {
            serviceType = row.dwServiceType;
            pszName = row.pszName;
            return true;
        }
    }
    return false;
}

DWORD CallEndError(DWORD reason, bool bCancelled)
{
    for (const CALL_END_ROW& row : kCallEndReasons)
    {
        if (row.dwReason == reason)
            return row.dwError;
    }
    return bCancelled ? 0 : kErrorFromDevice;
}

bool PppProgressState(LONG_PTR pppState, int& rasState)
{
    for (const PPP_ROW& row : kPppProgress)
    {
        if (row.pppState == pppState)
        {
            rasState = row.nRasState;
            return true;
        }
    }
    return false;
}

bool ParseMsl(const char* msl, DWORD& value)
{
    if (!msl || !*msl)
        return false;
    for (const char* c = msl; *c; ++c)
    {
        if (*c < '0' || *c > '9')
            return false;
    }
    errno = 0;
    const unsigned long parsed = std::strtoul(msl, nullptr, 10);
    if (errno == ERANGE || parsed > 0xFFFFFFFFul)
        return false;
    value = static_cast<DWORD>(parsed);
    return true;
}

DWORD ServiceAfterIndication(DWORD serviceType, LONG_PTR indication)
{
    switch (indication)
    {
    case 0:
        return BITS::SERVICE_TYPE_NO_SERVICE;
    case 1:
        return (serviceType & ~(BITS::SERVICE_NONE | BITS::SERVICE_DIGITAL)) | BITS::SERVICE_PRESENT;
    case 2:
        return (serviceType & ~BITS::SERVICE_NONE) | BITS::SERVICE_DIGITAL | BITS::SERVICE_PRESENT;
    default:
        return serviceType;
    }
}

DWORD ServiceAfterProtocolRevision(DWORD serviceType, DWORD revision)
{
    if (revision >= kFirst1xRttRevision)
        return serviceType | BITS::SERVICE_1XRTT | BITS::SERVICE_DIGITAL;
    serviceType &= ~BITS::SERVICE_1XRTT;
    if (!(serviceType & BITS::SERVICE_EVDO))
        serviceType &= ~BITS::SERVICE_DIGITAL;
    return serviceType;
}

DWORD ServiceAfterHdrState(DWORD serviceType, bool bEvdo)
{
    if (bEvdo)
        return serviceType | BITS::SERVICE_EVDO | BITS::SERVICE_DIGITAL;
    serviceType &= ~BITS::SERVICE_EVDO;
    if (!(serviceType & (BITS::SERVICE_1XRTT | BITS::SERVICE_BIT_0008)))
        serviceType &= ~BITS::SERVICE_DIGITAL;
    return serviceType;
}

DWORD ServiceWithoutStaleDigital(DWORD serviceType)
{
    if (!(serviceType & (BITS::SERVICE_1XRTT | BITS::SERVICE_EVDO)))
        serviceType &= ~BITS::SERVICE_DIGITAL;
    return serviceType;
}

bool ApplyServiceIndication(const SIERRA_REGISTRATION& r, LONG_PTR indication, const char* pszDriver)
{
    const DWORD oldState = r.dwServiceState;
    if (indication == 0)
    {
        r.dwRegStatus = cdma::REG_STATUS_NOT_REGISTERED;
        r.dwServiceState = GprsDevice::SERVICE_STATE_NONE;
    }
    else if (indication == 1 || indication == 2)
    {
        r.dwServiceState = GprsDevice::SERVICE_STATE_PACKET;
    }
    else
    {
        CDiagnostic::Logf(cdma::LOG_CATEGORY, "%s::HandleEvent Unknown service indication (%d)", pszDriver,
                          static_cast<int>(indication));
    }
    r.dwServiceType = ServiceAfterIndication(r.dwServiceType, indication);
    r.dwSavedServiceType = r.dwServiceType;
    r.dwPacketRegStatus = r.dwRegStatus;
    if (r.dwServiceState == oldState)
        return false;
    CDiagnostic::Logf(cdma::LOG_CATEGORY, "%s: SWI_NOTIFY_ServiceIndication changed (%d)", pszDriver,
                      static_cast<int>(indication));
    return true;
}

void ApplyRoamingStatus(const SIERRA_REGISTRATION& r, LONG_PTR roaming, const char* pszDriver)
{
    const DWORD oldStatus = r.dwRegStatus;
    if (roaming == 0)
    {
        if (r.dwServiceState == GprsDevice::SERVICE_STATE_PACKET)
            r.dwRegStatus = cdma::REG_STATUS_HOME;
    }
    else if (roaming == 1 || roaming == 2)
    {
        r.dwRegStatus = cdma::REG_STATUS_ROAMING;
    }
    else
    {
        CDiagnostic::Logf(cdma::LOG_CATEGORY, "%s::HandleEvent Unknown roaming status (%d)", pszDriver,
                          static_cast<int>(roaming));
    }
    if (r.dwRegStatus != oldStatus)
        CDiagnostic::Logf(cdma::LOG_CATEGORY, "%s: SWI_NOTIFY_RoamingStatus changed", pszDriver);
    r.dwPacketRegStatus = r.dwRegStatus;
}

bool CopyLibraryProfile(const std::vector<CUsrConnProfile>& profiles, int number, CUsrConnProfile& out,
                        const std::function<int()>& activeProfile)
{
    auto fail = [&](const char* log)
    {
        CDiagnostic::Log(cdma::LOG_CATEGORY, log);
        out.m_bValid = false;
        return false;
    };
    if (number >= 0 && static_cast<size_t>(number) >= profiles.size())
        return fail("GetUsrConnProfile failed, invalid profile num");
    if (number < 0)
    {
        number = activeProfile();
        if (number < 0)
            return fail("GetUsrConnProfile failed, no active profile");
        if (static_cast<size_t>(number) >= profiles.size())
            return fail("GetUsrConnProfile failed, invalid profile num");
    }
    out = profiles[static_cast<size_t>(number)];
    OfferAdapterProfileOptions(out, kLibrarySecurity);
    return true;
}

bool IsThreadRunning(HANDLE hThread)
{
    DWORD exitCode = 0;
    return !::GetExitCodeThread(hThread, &exitCode) || exitCode == STILL_ACTIVE;
}

void LogDevice(const char* pszText)
{
    CDiagnostic::Log("CDMA DEVICE", pszText);
}

int ActiveNam(const char* pszDriver, const int& activeNam, const std::function<bool(WORD&)>& readCurrent,
              const std::function<bool(int)>& select)
{
    if (readCurrent)
    {
        WORD nam = 0;
        if (!readCurrent(nam))
            CDiagnostic::Logf(cdma::LOG_CATEGORY, "%s: SwiPstGetCurrentNam failed", pszDriver);
        else if (nam != activeNam)
            select(nam);
    }
    if (activeNam < 0)
        CDiagnostic::Logf(cdma::LOG_CATEGORY, "%s: GetActiveNam failed", pszDriver);
    return activeNam;
}

bool SelectNam(const char* pszDriver, int nam, int& activeNam, int numNams,
               const std::function<bool(WORD)>& writeCurrent)
{
    if (writeCurrent && nam < 0)
        nam = activeNam;
    if (!writeCurrent || nam < 0 || nam >= numNams ||
        (nam != activeNam && !writeCurrent(static_cast<WORD>(nam))))
    {
        CDiagnostic::Logf(cdma::LOG_CATEGORY, "%s: SetActiveNam %d failed", pszDriver, nam);
        return false;
    }
    CDiagnostic::Logf(cdma::LOG_CATEGORY, "%s: SetActiveNam %d", pszDriver, nam);
    activeNam = nam;
    return true;
}

} // namespace sierra_sdk
