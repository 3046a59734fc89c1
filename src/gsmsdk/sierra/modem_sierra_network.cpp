// GprsModemSierra: registration from the network status notification, the operator scan and
// selection on the library's network search, and the GSM/WCDMA choice through the card's band.
#include "gsmsdk/sierra/modem_sierra_internal.h"

#include "codec/operator_id.h"

#include <cstring>
#include <string>

using namespace sierra;

namespace
{

constexpr DWORD kSearchStartTimeoutMs = 10000;
constexpr DWORD kNextNetworkTimeoutMs = 5000;
constexpr DWORD kSearchWaitMs = 360000;
constexpr DWORD kSelectWaitMs = 180000;
constexpr DWORD kBandWaitMs = 10000;
constexpr DWORD kAutomaticModeTimeoutMs = 6000;
constexpr DWORD kManualModeTimeoutMs = 12000;
constexpr int kSelectionRetries = 5;
constexpr DWORD kSelectionRetryMs = 1000;
constexpr DWORD kManualSelectionBit = 0x80;

constexpr DWORD kPlmnAutomatic = 0;
constexpr DWORD kPlmnManual = 1;
constexpr DWORD kNetworkUmts = 7;

constexpr DWORD kRegisteredHome = 1;
constexpr DWORD kNotRegistered = 2;
constexpr DWORD kRegisteredRoaming = 5;
constexpr DWORD kServiceCircuitOnly = 0x14;
constexpr DWORD kServicePacket = 0x16;

constexpr DWORD kStatusAvailable = 1;
constexpr DWORD kStatusCurrent = 2;
constexpr DWORD kStatusForbidden = 3;

// The operator text of a pair, or empty when the pair is out of range.
CString OperatorText(DWORD mcc, DWORD mnc)
{
    const std::optional<std::string> text = wan::codec::FormatOperatorText(mcc, mnc);
    return text ? CString(text->c_str()) : CString();
}

DWORD OperatorNumber(DWORD mcc, DWORD mnc)
{
    return static_cast<DWORD>(std::strtoul(OperatorText(mcc, mnc).GetString(), nullptr, 10));
}

// A text field of the search record, held to its field.
template <size_t N> CString FieldText(const char (&field)[N])
{
    return CString(field, static_cast<int>(strnlen(field, N)));
}

bool FitsAccessTechnology(DWORD network, OP_INFO_ACT_ENUM act)
{
    switch (static_cast<int>(act))
    {
    case -1:
        return true;
    case 0:
        return network != kNetworkUmts;
    case 2:
        return network == kNetworkUmts;
    default:
        return false;
    }
}

SERVICE_FEATURES_ENUM ServiceOfBand(DWORD band)
{
    if (band == SWI_BAND_AUTOMATIC)
        return SERVICE_FEATURES_AUTOMATIC;
    if (band == SWI_BAND_WCDMA || band == SWI_BAND_WCDMA_ALT)
        return SERVICE_FEATURES_WCDMA;
    return SERVICE_FEATURES_GSM;
}

} // namespace

void GprsModemSierra::ProcessNetworkStatus(const SWI_STRUCT_NetworkStatus& status)
{
    CSingleLock lock(&m_csDevice, TRUE);
    DWORD service = GetServiceTypeValue();
    service = status.dwNoService ? kServiceNone : (service & ~kServiceNoneBit);
    if (!(service & kServiceNoneBit))
    {
        if (status.dwService == 0)
        {
            m_dwServiceState = SERVICE_STATE_CIRCUIT;
            service = kServiceCircuitOnly;
        }
        else if (status.dwService == 1 || status.dwService == 2)
        {
            m_dwServiceState = SERVICE_STATE_PACKET;
            service |= kServicePacket;
        }
        else
        {
            service = kServiceNone;
        }
    }
    SetServiceTypeValue(service);
    if (service & kServiceNoneBit)
    {
        m_dwServiceState = SERVICE_STATE_NONE;
        m_dwRegStatus = kNotRegistered;
        m_dwGprsRegStatus = kNotRegistered;
        SetNwkOprIdValue(CString());
    }
    else
    {
        m_dwRegStatus = status.dwRoaming == 0 ? kRegisteredHome : kRegisteredRoaming;
        m_dwGprsRegStatus = (service & kServicePacketBit) ? m_dwRegStatus : kNotRegistered;
        SetNwkOprIdValue(OperatorText(status.dwMcc, status.dwMnc));
        m_nLac = status.dwNetworkId1;
        m_nCellId = status.dwNetworkId2;
    }
    m_bOprSelectionMode = status.dwSelection == kPlmnManual ? 1 : 0;
}

bool GprsModemSierra::StartOperatorSearch()
{
    if (!IsSdkOpen())
        return false;
    m_bPlmnAvailable = false;
    m_hPlmnSearchEvent.ResetEvent();
    if (const SWI_RCODE code = m_pSierraGsmApi->m_SwiStartPLMNSearch(kSearchStartTimeoutMs))
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiStartPLMNSearch failed, %d",
                          static_cast<int>(code));
        return false;
    }
    return WaitForNotification(m_hPlmnSearchEvent, kSearchWaitMs) == SDK_WAIT_ANSWERED && m_bPlmnAvailable;
}

bool GprsModemSierra::GetNextOperator(SWI_STRUCT_PlmnSelection* network)
{
    *network = {};
    network->dwSize = sizeof(*network);
    if (const SWI_RCODE code = m_pSierraGsmApi->m_SwiGetPLMNSelection(network, kNextNetworkTimeoutMs))
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiGetPLMNSelection failed, %d",
                          static_cast<int>(code));
        return false;
    }
    // The library's texts are held to their fields whatever it wrote.
    network->szName[kPlmnNameBytes - 1] = '\0';
    network->szAbovePlmn[kPlmnShortNameBytes - 1] = '\0';
    return true;
}

DWORD GprsModemSierra::SearchResultNumber(const SWI_STRUCT_PlmnSelection& network) const
{
    // The older models give the search's MCC and MNC in BCD, the later UMTS ones in binary. The record
    // itself keeps the card's coding: a selection hands it back to the library as it came.
    if (!IsUmtsAirCard(m_dwAirCardType) || m_dwAirCardType == AIRCARD_UNKNOWN_9)
        return OperatorNumber(wan::codec::DecodeBcd3(network.dwMcc).value_or(network.dwMcc),
                              wan::codec::DecodeBcd3(network.dwMnc).value_or(network.dwMnc));
    return OperatorNumber(network.dwMcc, network.dwMnc);
}

namespace
{
void LogNetwork(const char* pszFormat, const SWI_STRUCT_PlmnSelection& n)
{
    CDiagnostic::Logf(sierra::LOG_CATEGORY, pszFormat, static_cast<int>(n.eMode), n.szName, n.szAbovePlmn,
                      static_cast<int>(n.dwMcc), static_cast<int>(n.dwMnc), static_cast<int>(n.eNetwork),
                      n.bRegistered, n.bForbidden, n.bHome, n.bWeak, n.bGprs);
}
constexpr char kFoundFormat[] = "FOUND: mode: %d, name: %s, abovePLMN: %s, MCC: %d, MNC: %d, network: %d, "
                                "registered: %d, forbidden: %d, home: %d, weak: %d, gprs: %d";
constexpr char kSelectedFormat[] = "SELECTED operator: mode: %d, name: %s, abovePLMN: %s, MCC: %d, MNC: %d, "
                                   "network: %d, registered: %d, forbidden: %d, home: %d, weak: %d, gprs: %d";
} // namespace

bool GprsModemSierra::QueryAvailableOperators(COperatorInfoArray& operators)
{
    if (!IsSdkOpen())
        return false;
    operators.RemoveAll();
    if (!StartOperatorSearch())
        return false;
    for (;;)
    {
        SWI_STRUCT_PlmnSelection network;
        if (!IsSdkOpen() || !GetNextOperator(&network))
            return false;
        LogNetwork(kFoundFormat, network);
        OPERATOR_INFO_STRUCT info{};
        info.dwOperatorId = SearchResultNumber(network);
        info.strLongName = FieldText(network.szName);
        info.strShortName = FieldText(network.szAbovePlmn);
        info.AcT = static_cast<OP_INFO_ACT_ENUM>(network.eNetwork >= 1 && network.eNetwork <= 5 ? 0
                                                 : network.eNetwork == kNetworkUmts             ? 2
                                                                                                : -1);
        info.nStatus = network.bForbidden    ? kStatusForbidden
                       : network.bRegistered ? kStatusCurrent
                                             : kStatusAvailable;
        operators.Add(info);
        if (!network.bMore)
            return true;
    }
}

bool GprsModemSierra::WaitForSelection(bool manual)
{
    // Only a confirmation that the mode took effect changes the flag: a refusal or no answer leaves it.
    if (WaitForNotification(m_hPlmnSelectEvent, kSelectWaitMs) == SDK_WAIT_ANSWERED &&
        m_dwPlmnModeResult == 0)
    {
        SetLocked(m_bOprSelectionMode, BYTE(manual ? 1 : 0));
        return true;
    }
    return false;
}

bool GprsModemSierra::SelectOperator(int operatorId, OP_INFO_ACT_ENUM act)
{
    if (!IsSdkOpen())
        return false;
    m_hPlmnSelectEvent.ResetEvent();
    bool result = false;
    if (operatorId == 0)
    {
        if (!GetLocked(m_bOprSelectionMode))
            return true;
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: Selecting automatic operator selection mode.");
        SWI_STRUCT_PlmnSelection automatic = {};
        automatic.dwSize = sizeof(automatic);
        automatic.eMode = kPlmnAutomatic;
        if (const SWI_RCODE code = m_pSierraGsmApi->m_SwiSetPLMNMode(automatic, kAutomaticModeTimeoutMs))
            CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiSetPLMNMode error: %d",
                              static_cast<int>(code));
        else
            result = WaitForSelection(false);
    }
    else
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: Manual operator selection mode (%u).",
                          static_cast<unsigned>(operatorId));
        if (!StartOperatorSearch())
        {
            CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: StartOperatorSearch failed (%d, 0x%08X)",
                              GetLocked(m_bOprSelectionMode), kManualSelectionBit);
        }
        else
        {
            bool bSelected = false;
            SWI_STRUCT_PlmnSelection selected = {};
            int retries = kSelectionRetries;
            for (;;)
            {
                SWI_STRUCT_PlmnSelection network;
                if (!IsSdkOpen() || !GetNextOperator(&network))
                {
                    if (retries-- == 0)
                        break;
                    SafeSleep(kSelectionRetryMs);
                    continue;
                }
                if (!bSelected && SearchResultNumber(network) == static_cast<DWORD>(operatorId) &&
                    FitsAccessTechnology(network.eNetwork, act))
                {
                    LogNetwork(kSelectedFormat, network);
                    selected = network;
                    bSelected = true;
                }
                if (!network.bMore)
                    break;
            }
            if (bSelected && !selected.bForbidden)
            {
                selected.eMode = kPlmnManual;
                if (const SWI_RCODE code = m_pSierraGsmApi->m_SwiSetPLMNMode(selected, kManualModeTimeoutMs))
                    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiSetPLMNMode error: %d",
                                      static_cast<int>(code));
                else
                    result = WaitForSelection(true);
            }
        }
    }
    if (!result)
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: SelectOperator failed");
    return result;
}

SERVICE_FEATURES_ENUM GprsModemSierra::GetServiceSelection(DWORD* supported)
{
    if (!IsSdkOpen() || !m_pSierraGsmApi)
        return SERVICE_FEATURES_NONE;
    if (!IsUmtsAirCard(m_dwAirCardType))
    {
        if (supported)
            *supported = 0;
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: No Service Selection is available");
        return SERVICE_FEATURES_NONE;
    }
    CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: SwiGetBandInfo");
    SWI_STRUCT_BandInfo bands = {};
    bands.dwSize = sizeof(bands);
    DWORD mask = 0;
    SERVICE_FEATURES_ENUM current = SERVICE_FEATURES_NONE;
    if (const SWI_RCODE code = m_pSierraGsmApi->m_SwiGetBandInfo(&bands, kSimTimeoutMs))
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: m_SwiGetBandInfo failed with error code %d",
                          static_cast<int>(code));
    }
    else
    {
        mask = SERVICE_FEATURES_AUTOMATIC;
        current = ServiceOfBand(bands.eCurrent);
        CDiagnostic::Log(LOG_CATEGORY, current == SERVICE_FEATURES_AUTOMATIC
                                           ? "GprsModemSierra: Current Service selection is Default"
                                       : current == SERVICE_FEATURES_WCDMA
                                           ? "GprsModemSierra: Current Service selection is WCDMA"
                                           : "GprsModemSierra: Current Service selection is GSM");
        CString names;
        // The count comes from the card: it is held to the bands the record has room for.
        for (DWORD i = std::min<DWORD>(bands.dwAvailable, kMaxBands); i-- > 0;)
        {
            const SERVICE_FEATURES_ENUM service = ServiceOfBand(bands.aeAvailable[i]);
            mask |= service;
            names += service == SERVICE_FEATURES_AUTOMATIC ? "Auto, "
                     : service == SERVICE_FEATURES_WCDMA   ? "UMTS, "
                                                           : "GSM, ";
        }
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: Available Service selection is %s",
                          names.GetString());
    }
    SetLocked(m_eServiceSelection, current);
    SetLocked(m_dwSupportedServices, mask);
    if (supported)
        *supported = mask;
    return current;
}

bool GprsModemSierra::SelectService(SERVICE_FEATURES_ENUM service)
{
    if (!IsSdkOpen() || !IsUmtsAirCard(m_dwAirCardType))
        return false;
    DWORD mask = 0;
    const SERVICE_FEATURES_ENUM current = GetServiceSelection(&mask);
    if (current == SERVICE_FEATURES_NONE || current == service || !(mask & service))
        return false;
    SWI_STRUCT_Band band = {sizeof(SWI_STRUCT_Band), 0};
    if (service == SERVICE_FEATURES_AUTOMATIC)
        band.eBand = SWI_BAND_AUTOMATIC;
    else if (service == SERVICE_FEATURES_GSM)
        band.eBand = SWI_BAND_GSM;
    else if (service == SERVICE_FEATURES_WCDMA)
        band.eBand = m_dwAirCardType == AIRCARD_860 || m_dwAirCardType == AIRCARD_MC8765 ? SWI_BAND_WCDMA_ALT
                                                                                         : SWI_BAND_WCDMA;
    else
        return false;
    m_hBandChangeEvent.ResetEvent();
    CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: SwiSetBandInfo\n");
    if (const SWI_RCODE code = m_pSierraGsmApi->m_SwiSetBandInfo(&band, kSimTimeoutMs))
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: m_SwiSetBandInfo failed with error code %d",
                          static_cast<int>(code));
        return false;
    }
    WaitForNotification(m_hBandChangeEvent, kBandWaitMs);
    return GetServiceSelection(nullptr) == service;
}
