// What the handheld stories start from: the simulated card on the rig's cable as the handheld's modem
// port, a BlackBerry among the USB devices, the stand-in serial libraries and the driver.
#pragma once

#include "gsm_modem_fixture.h"

#include "gsm/rim/gprs_modem_rim.h"

#include "rig/setup_device.h"
#include "rim_serial_control.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace gsmtest
{

// One build of the stand-in library, reached on the module the driver loads.
class CRimSerialRig
{
public:
    explicit CRimSerialRig(const char* name);
    ~CRimSerialRig();
    CRimSerialRig(const CRimSerialRig&) = delete;
    CRimSerialRig& operator=(const CRimSerialRig&) = delete;

    void SetInitResult(int result);
    // Has the library's thread ask; the answer, or nothing when none came in time.
    struct ANSWER
    {
        int result;
        std::array<BYTE, 20> digest;
    };
    std::optional<ANSWER> AskPassword(int attemptsLeft, DWORD timeoutMs = EVENT_TIMEOUT_MS);
    bool StartAsking(int attemptsLeft);
    std::optional<ANSWER> WaitForAnswer(DWORD timeoutMs = EVENT_TIMEOUT_MS);
    bool Log(const char* text);
    DWORD Calls(const char* entry);
    int LastDisconnectArgument();

private:
    template <typename FUNCTION> FUNCTION Entry(const char* name) const;
    HMODULE m_hModule;
};

class CTestRim : public GprsModemRim
{
public:
    using GprsModemRim::GprsModemRim;
    using GprsModemRim::m_Handheld;
};

struct CDeleteRim
{
    void operator()(CTestRim* device) const
    {
        device->PreDelete();
        GprsDevice::DeleteDevice(device);
    }
};

// SHA-1 of a password, as the handheld expects it.
std::array<BYTE, 20> DigestOf(const std::string& password);

class RimTest : public ::testing::Test
{
protected:
    // Plugs a USB device with this hardware id, once for the program.
    explicit RimTest(const wchar_t* hardwareId = L"USB\\VID_0FCA&PID_0004&MI_00");
    ~RimTest() override;

    void Create();
    bool Open();

    DEVICE_FEATURE_STRUCT m_features = {};
    rig::CHandle m_abort;
    rig::CNullModemCable m_cable{CARD_PORT};
    rig::CSimModem m_card{CARD_PORT};
    CLogCapture m_log;
    CEventSink m_sink;
    CRimSerialRig m_rimSerial{"rim_serial.dll"};
    CRimSerialRig m_rimSerialV2{"rim_serialV2.dll"};
    std::unique_ptr<CTestRim, CDeleteRim> m_device;
};

} // namespace gsmtest
