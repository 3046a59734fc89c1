// What every story about the generic GSM modem starts from: a null-modem cable, the simulated card on
// its far end, the driver on its near end as the connection manager creates it, an event sink that the
// test can wait on, and a capture of the log.
#pragma once

#include "gsm/gprs_modem_generic.h"

#include "rig/null_modem_cable.h"
#include "sim_modem/sim_modem.h"
#include "support/sondrel/log_capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace gsmtest
{

constexpr UINT CARD_PORT = 5;
constexpr UINT SECOND_CARD_PORT = 6;
constexpr long CALLER_BAUD = 115200;
// Long against the driver's own time-outs, short enough that a lost event fails quickly.
constexpr DWORD EVENT_TIMEOUT_MS = 10000;

// Device events as the connection manager would see them.
class CEventSink : public CDeviceNotify
{
public:
    struct EVENT
    {
        DWORD id;
        DEVICE_EVENT_PAIR pair; // copied at once, as the connection manager does
        USSD_MESG_STRUCT ussd;  // for the USSD event; text copied into ussdText
        std::string ussdText;
    };

    void NotifyDeviceEvent(DWORD eventId, void* data) override;

    bool WaitFor(DWORD eventId, DWORD timeoutMs = EVENT_TIMEOUT_MS);
    int Count(DWORD eventId);
    std::vector<EVENT> Events();
    void Clear();

private:
    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::vector<EVENT> m_events;
};

// The driver with its protected state in reach of the stories.
class CTestModem : public GprsModemGeneric
{
public:
    using GprsModemGeneric::GetCarrierValue;
    using GprsModemGeneric::GetDriverKeyValue;
    using GprsModemGeneric::GetIccIdValue;
    using GprsModemGeneric::GetImeiValue;
    using GprsModemGeneric::GetIMSIValue;
    using GprsModemGeneric::GetManufacturerValue;
    using GprsModemGeneric::GetModemIdentifyValue;
    using GprsModemGeneric::GetNwkOprIdValue;
    using GprsModemGeneric::GetRevisionBuildDateValue;
    using GprsModemGeneric::GetRevisionNumberIdentityValue;
    using GprsModemGeneric::GetServiceTypeValue;
    using GprsModemGeneric::GetSmsCenterAddrValue;
    using GprsModemGeneric::GetSmsStatusStruct;
    using GprsModemGeneric::GetSubNumberValue;
    using GprsModemGeneric::GprsModemGeneric;
    using GprsModemGeneric::m_bCregQuery;
    using GprsModemGeneric::m_bInRasConnect;
    using GprsModemGeneric::m_bPlmnModeFlag;
    using GprsModemGeneric::m_bPortOpen;
    using GprsModemGeneric::m_bReleasePortForDial;
    using GprsModemGeneric::m_bSecondaryPortOpen;
    using GprsModemGeneric::m_bUssdEnabled;
    using GprsModemGeneric::m_dwAccessValue;
    using GprsModemGeneric::m_dwCardType;
    using GprsModemGeneric::m_dwGprsRegStatus;
    using GprsModemGeneric::m_dwPdpContextId;
    using GprsModemGeneric::m_dwRegStatus;
    using GprsModemGeneric::m_dwSignalPercent;
    using GprsModemGeneric::m_dwSupportedDataCompression;
    using GprsModemGeneric::m_dwSupportedHeaderCompression;
    using GprsModemGeneric::m_dwSupportedPdpTypes;
    using GprsModemGeneric::m_dwSupportedPowerLevels;
    using GprsModemGeneric::m_dwSupportedSecurity;
    using GprsModemGeneric::m_eOpenError;
    using GprsModemGeneric::m_ePowerLevel;
    using GprsModemGeneric::m_Features;
    using GprsModemGeneric::m_nCellId;
    using GprsModemGeneric::m_nCmeError;
    using GprsModemGeneric::m_nLac;
    using GprsModemGeneric::m_nRssiDbm;
    using GprsModemGeneric::m_pActiveProfile;
    using GprsModemGeneric::m_strCmeError;
    using GprsModemGeneric::m_strRawResponse;
    using GprsModemGeneric::m_wCnmiModes;
    using GprsModemGeneric::SetDeviceNameValue;
    using GprsModemGeneric::SetDriverKeyValue;
    using GprsModemGeneric::SetPowerLevelValue;
    using GprsModemGeneric::SetServiceTypeValue;
    using GprsModemGeneric::SetSmsCenterAddrValue;
    using GprsModemGeneric::SetSmsEmailRelayValue;

    // Keeps the profile copy that becomes the RAS entry; the entry is written only for the stories that
    // dial through the stand-in Remote Access.
    WAN_RESULT_ENUM SetRasEntry(CUsrConnProfile* profile) override
    {
        m_rasEntry = *profile;
        return m_bWriteRasEntry ? GprsModemGeneric::SetRasEntry(profile) : WAN_RESULT_OK;
    }
    CUsrConnProfile m_rasEntry;
    bool m_bWriteRasEntry = false;
};

struct CDeleteDevice
{
    void operator()(GprsDevice* device) const { GprsDevice::DeleteDevice(device); }
};

// The feature record that the connection manager builds for a card it created, with the owner's abort
// event.
void SetManagerFeatures(DEVICE_FEATURE_STRUCT& features, HANDLE abortEvent);
// "COM5" for port 5.
const char* CardPortName(UINT port);
// After a failed story: what the driver logged and what the card heard.
void PrintStory(CLogCapture& log, rig::CSimModem& card);

class GsmModemTest : public ::testing::Test
{
protected:
    GsmModemTest();
    ~GsmModemTest() override;

    // Creates the driver (with the features as the test left them) and opens it on the card's port.
    bool Open(long baud = CALLER_BAUD);
    // Opens the driver, starts the card and reads its SIM, after which SMS and phonebooks can be used.
    void Start();
    // Creates the driver without opening it.
    void Create();
    static const char* PortName(UINT port);

    DEVICE_FEATURE_STRUCT m_features = {};
    HWND m_hWnd = nullptr; // the connection manager's window, to which Remote Access reports
    rig::CHandle m_abort;
    rig::CNullModemCable m_cable{CARD_PORT};
    rig::CSimModem m_card{CARD_PORT};
    CLogCapture m_log;
    CEventSink m_sink;
    std::unique_ptr<CTestModem, CDeleteDevice> m_device;
};

// Milliseconds spent by f.
template <class F> long long TimeMs(F f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace gsmtest
