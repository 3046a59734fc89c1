// What every story about a CDMA AT modem starts from: a null-modem cable, the simulated CDMA card on
// its far end, a driver on its near end as the connection manager creates it, a sink that keeps the
// device events, and a capture of the log.
#pragma once

#include "cdma/cdma_modem_generic.h"

#include "rig/null_modem_cable.h"
#include "sim_cdma/sim_cdma_modem.h"
#include "support/sondrel/log_capture.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace cdmatest
{

constexpr UINT CARD_PORT = 5;
constexpr UINT SECOND_CARD_PORT = 6;
constexpr long CALLER_BAUD = 115200;
constexpr DWORD EVENT_TIMEOUT_MS = 10000;

// Device events as the connection manager sees them: ids with their {DWORD, DWORD} pair copied.
class CCdmaEvents : public CDeviceNotify
{
public:
    struct EVENT
    {
        DWORD id;
        DEVICE_EVENT_PAIR pair;
    };

    void NotifyDeviceEvent(DWORD eventId, void* data) override;
    bool WaitFor(DWORD eventId, DWORD timeoutMs = EVENT_TIMEOUT_MS);
    std::vector<EVENT> Events();
    // The statuses of the provisioning requests (generic request 33), in order.
    std::vector<DWORD> IotaStatuses();
    void Clear();

private:
    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::vector<EVENT> m_events;
};

// Gives the stories the driver's protected state.
template <class DRIVER> class CExposed : public DRIVER
{
public:
    using DRIVER::DRIVER;
    using DRIVER::GetCarrierValue;
    using DRIVER::GetComPortValue;
    using DRIVER::GetImeiValue;
    using DRIVER::GetManufacturerValue;
    using DRIVER::GetModemIdentifyValue;
    using DRIVER::GetNwkOprIdValue;
    using DRIVER::GetRevisionNumberIdentityValue;
    using DRIVER::GetServiceTypeValue;
    using DRIVER::m_bCheckResponseFormat;
    using DRIVER::m_bInRasConnect;
    using DRIVER::m_bPortOpen;
    using DRIVER::m_bReleasePortForDial;
    using DRIVER::m_dwBaudRate;
    using DRIVER::m_dwCapabilities;
    using DRIVER::m_dwGprsRegStatus;
    using DRIVER::m_dwIdleServiceType;
    using DRIVER::m_dwRegStatus;
    using DRIVER::m_dwServiceType;
    using DRIVER::m_dwSignalPercent;
    using DRIVER::m_nActiveProfile;
    using DRIVER::m_nNumProfiles;
    using DRIVER::m_nRssiDbm;
    using DRIVER::m_pActiveProfile;
    using DRIVER::m_Profiles;
    using DRIVER::m_strTechnology;
    using DRIVER::SetComPortValue;
    using DRIVER::SetDeviceNameValue;
    using DRIVER::SetNwkOprIdValue;
};

struct CDeleteDevice
{
    void operator()(GprsDevice* device) const { GprsDevice::DeleteDevice(device); }
};

// The fixture, for the driver class under test.
template <class DRIVER> class CdmaFixture : public ::testing::Test
{
protected:
    using TestDriver = CExposed<DRIVER>;

    CdmaFixture() : m_abort(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        m_features.hAbortEvent = m_abort.get();
        m_features.CreatedByManager = 1;
        CDiagnostic::AddSink(&m_log);
    }
    ~CdmaFixture() override
    {
        if (this->HasFailure())
            Explain();
        // The owner shuts down: the driver's pauses end at once.
        SetEvent(m_abort.get());
        m_device.reset();
        CDiagnostic::RemoveSink(&m_log);
    }

    void Create() { m_device.reset(new TestDriver(m_hWnd, &m_features)); }
    bool Open(long baud = CALLER_BAUD)
    {
        Create();
        return m_device->OpenDevice(PortName(CARD_PORT), &m_events, baud);
    }
    // Opens and runs the notification start, which reads the profiles.
    bool Start() { return Open() && m_device->StartNotification(true); }
    static const char* PortName(UINT port);
    void Explain();

    DEVICE_FEATURE_STRUCT m_features = {};
    HWND m_hWnd = nullptr;
    rig::CHandle m_abort;
    rig::CNullModemCable m_cable{CARD_PORT};
    rig::CSimCdmaModem m_card{CARD_PORT};
    CLogCapture m_log;
    CCdmaEvents m_events;
    std::unique_ptr<TestDriver, CDeleteDevice> m_device;
};

// Prints what the driver logged and what the card heard, which tell why a story failed.
void ExplainFailure(CLogCapture& log, rig::CSimModem& card);

template <class DRIVER> void CdmaFixture<DRIVER>::Explain()
{
    ExplainFailure(m_log, m_card);
}

template <class DRIVER> const char* CdmaFixture<DRIVER>::PortName(UINT port)
{
    static char names[2][16];
    char* name = names[port == SECOND_CARD_PORT ? 1 : 0];
    std::snprintf(name, sizeof names[0], "COM%u", port);
    return name;
}

using CdmaModemTest = CdmaFixture<CdmaModemGeneric>;

} // namespace cdmatest
