// GprsModemGeneric: the pieces that the vendor drivers share and the generic card never needs: fixed
// SIM and registration answers for cards without those commands, the band command with its read-back,
// switching the radio off when the device closes, and the small text helpers of vendor answers.
#include "gsm/modem_internal.h"

#include <cerrno>
#include <cstdlib>

using namespace gsm;

namespace
{

constexpr long RADIO_OFF_TIMEOUT_MS = 5000;
// A card needs a moment before it reports the band it was just given.
constexpr DWORD BAND_SETTLE_MS = 1000;
constexpr int DIGIT_GROUP = 4;

} // namespace

namespace gsm
{

std::optional<long> DecimalValue(std::string_view token)
{
    const std::string text = Trimmed(token);
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0')
        return std::nullopt;
    return value;
}

std::string Trimmed(std::string_view text, const char* trim)
{
    const size_t first = text.find_first_not_of(trim);
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(trim);
    return std::string(text.substr(first, last - first + 1));
}

std::string_view TextAfter(std::string_view text, std::string_view marker)
{
    const size_t at = text.find(marker);
    return at == std::string_view::npos ? text : text.substr(at + marker.size());
}

CString GroupInFours(const CString& number)
{
    std::string text(number.GetString(), size_t(number.GetLength()));
    for (int p = int(text.size()) - DIGIT_GROUP; p > 0; p -= DIGIT_GROUP)
        text.insert(size_t(p), 1, '-');
    return CString(text.c_str());
}

} // namespace gsm

void GprsModemGeneric::ReportSimReady(bool notify, DWORD simStatus)
{
    m_bSimBlocked = 0;
    m_dwPinState = 1;
    m_dwSimStatus = simStatus;
    if (notify)
        NotifyEvent(ACTION_SIM_READY);
}

void GprsModemGeneric::ReportRegistered(bool packet, DWORD serviceType)
{
    FastLock();
    (packet ? m_dwGprsRegStatus : m_dwRegStatus) = REG_HOME;
    SetServiceTypeValue(serviceType);
    FastUnlock();
}

SERVICE_FEATURES_ENUM GprsModemGeneric::ServiceSelectionResult(bool answered, DWORD* supported)
{
    if (!answered)
    {
        m_eServiceSelection = SERVICE_FEATURES_NONE;
        m_dwSupportedServices = 0;
    }
    if (supported)
        *supported = m_dwSupportedServices;
    return m_eServiceSelection;
}

bool GprsModemGeneric::SetBandAndReadBack(const char* command, long timeoutMs)
{
    if (!Send(command, timeoutMs))
        return false;
    SafeSleep(BAND_SETTLE_MS);
    QueryGsmBand();
    return true;
}

void GprsModemGeneric::SwitchRadioOffWhenClosed()
{
    if (m_bPortOpen && m_Features.PowerDownOptionWhenClosed && m_pModemComm)
        m_pModemComm->SendCommand("AT+CFUN=0\r", AT_RESPONSE_OK, RADIO_OFF_TIMEOUT_MS, true);
}

void GprsModemGeneric::CloseDeviceSwitchingRadioOff()
{
    // Releasing the port for a dial keeps the radio on: the call needs it.
    if (!m_bReleasePortForDial)
        SwitchRadioOffWhenClosed();
    GprsModemGeneric::CloseDevice();
}
