// The AirPrime card with its access application: the card's RAS modem and control port must be there
// before it opens, the port is lent to the application and taken back at its messages, and the MSL
// check waits for the application's answer.
#include "cdma_modem_fixture.h"

#include "cdma/airprime/cdma_modem_airprime.h"
#include "device/action_ids.h"

#include "ras_rig.h"
#include "rig/setup_device.h"

#include <thread>

using namespace cdmatest;

namespace
{

constexpr DWORD REG_ACTIVATION = 8;
constexpr DWORD SERVICE_PROVISIONING = 0x2100;
constexpr DWORD SERVICE_NO_SERVICE = 0x101;
constexpr UINT CONTROL_PORT = 9;

class CTestAirPrime : public CdmaModemAirPrime
{
public:
    using CdmaModemAirPrime::CdmaModemAirPrime;
    using CdmaModemAirPrime::GetFwVersionValue;
    using CdmaModemAirPrime::m_bIotaActive;
    using CdmaModemAirPrime::m_bPortOpen;
    using CdmaModemAirPrime::m_dwGprsRegStatus;
    using CdmaModemAirPrime::m_dwLastMipError;
    using CdmaModemAirPrime::m_dwRegStatus;
    using CdmaModemAirPrime::m_dwServiceType;
    using CdmaModemAirPrime::SetDeviceNameValue;
};

UINT Message(const char* name)
{
    return RegisterWindowMessageA(name);
}

// A top-level window of the test's own, as the application has one: it sees what the driver posts to
// all windows, and answers an MSL check by handing the driver the answer, as the connection manager's
// window would.
class CApplicationWindow
{
public:
    CApplicationWindow(CdmaModemAirPrime* driver, unsigned long msl) : m_driver(driver), m_msl(msl)
    {
        m_thread = std::thread([this] { Run(); });
        // No fixed limit: the driver's broadcasts reach only a window that exists, and in the emulated
        // 32-bit test machine the first window of a thread took more than 10 s to make.
        WaitForSingleObject(m_ready.get(), INFINITE);
    }
    ~CApplicationWindow()
    {
        PostThreadMessageA(m_threadId, WM_QUIT, 0, 0);
        m_thread.join();
    }
    // How many times the message reached this window.
    int Count(UINT message)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        int count = 0;
        for (const UINT seen : m_seen)
            count += seen == message ? 1 : 0;
        return count;
    }
    bool WaitFor(UINT message)
    {
        for (DWORD start = GetTickCount(); GetTickCount() - start < EVENT_TIMEOUT_MS;)
        {
            if (Count(message) > 0)
                return true;
            WaitForSingleObject(m_arrived.get(), 100);
        }
        return false;
    }

private:
    static LRESULT CALLBACK Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<CApplicationWindow*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
        if (self && message >= 0xC000)
        {
            {
                std::lock_guard<std::mutex> lock(self->m_lock);
                self->m_seen.push_back(message);
            }
            SetEvent(self->m_arrived.get());
            if (message == Message("SprintPCS_Validate_MSL") && self->m_driver)
                self->m_driver->DriverWindowProc(Message("AAL_MSL_Valdated"), wParam == self->m_msl ? 1 : 0,
                                                 0);
            return 0;
        }
        return DefWindowProcA(hWnd, message, wParam, lParam);
    }
    void Run()
    {
        m_threadId = GetCurrentThreadId();
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = Proc;
        windowClass.lpszClassName = "AirPrimeTestApplication";
        RegisterClassA(&windowClass);
        const HWND hWnd = CreateWindowExA(0, windowClass.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr,
                                          nullptr, nullptr, nullptr);
        SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetEvent(m_ready.get());
        MSG message;
        while (GetMessageA(&message, nullptr, 0, 0) > 0)
            DispatchMessageA(&message);
        DestroyWindow(hWnd);
    }

    CdmaModemAirPrime* m_driver;
    unsigned long m_msl;
    std::thread m_thread;
    DWORD m_threadId = 0;
    rig::CHandle m_ready{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    rig::CHandle m_arrived{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    std::mutex m_lock;
    std::vector<UINT> m_seen;
};

} // namespace

class AirPrimeTest : public CdmaFixture<CTestAirPrime>
{
protected:
    // The card's modem, which RAS lists, and its control port among the serial ports.
    void PlugCard(bool modem = true, bool controlPort = true)
    {
        if (modem)
            m_modem = std::make_unique<rig::CSimulatedDevice>(
                rig::ModemDescription(L"AirPrime CDMA Wireless Modem", L"COM5"));
        if (controlPort)
        {
            rig::DeviceDescription port;
            port.Description = L"AirPrime Control Port";
            port.FriendlyName = L"AirPrime Control Port (COM9)";
            port.PortName = L"COM" + std::to_wstring(CONTROL_PORT);
            m_controlPort = std::make_unique<rig::CSimulatedDevice>(port);
        }
    }
    bool OpenCard()
    {
        PlugCard();
        Create();
        m_device->SetComPortValue(PortName(CARD_PORT));
        return m_device->OpenDevice(PortName(CARD_PORT), &m_events, CALLER_BAUD);
    }

    rig::CRasRig m_ras;
    std::unique_ptr<rig::CSimulatedDevice> m_modem;
    std::unique_ptr<rig::CSimulatedDevice> m_controlPort;
};

TEST_F(AirPrimeTest, WithoutTheApplicationInstalledTheCardOpensAndProvisioningIsNotAvailable)
{
    ASSERT_TRUE(OpenCard());
    EXPECT_TRUE(m_log.Contains("Found ready RAS device: AirPrime CDMA Wireless Modem"));
    EXPECT_TRUE(m_log.Contains("CdmaModemAirPrime: Found control port"));
    EXPECT_TRUE(
        m_log.Contains("Couldn't find registry entry for SOFTWARE\\Sierra Wireless\\PC 3X00\\diamond."));
    EXPECT_EQ(m_events.IotaStatuses(), std::vector<DWORD>{0});
    EXPECT_FALSE(m_device->InitiateIOTA());
    EXPECT_EQ(m_events.IotaStatuses(), (std::vector<DWORD>{0, 0}));
}

TEST_F(AirPrimeTest, ACardWhoseModemOrControlPortIsMissingIsNotOpened)
{
    PlugCard(false, true);
    Create();
    EXPECT_FALSE(m_device->OpenDevice(PortName(CARD_PORT), &m_events, CALLER_BAUD));
    EXPECT_TRUE(m_log.Contains("CdmaModemAirPrime: Device not ready"));

    m_controlPort.reset();
    PlugCard(true, false);
    EXPECT_FALSE(m_device->OpenDevice(PortName(CARD_PORT), &m_events, CALLER_BAUD));
    EXPECT_TRUE(m_log.Contains("CdmaModemAirPrime: Failed to find control port."));
    EXPECT_FALSE(m_card.WaitForCommand("AT", 0));

    m_ras.FailNextCall("RasEnumDevicesA", 610);
    EXPECT_FALSE(m_device->OpenDevice(PortName(CARD_PORT), &m_events, CALLER_BAUD));
    EXPECT_TRUE(m_log.Contains("CdmaModemAirPrime: RasEnumDevices failed, Error 610"));
}

TEST_F(AirPrimeTest, ProvisioningTakesThePortAndItsEndGivesItBack)
{
    ASSERT_TRUE(OpenCard());
    CApplicationWindow application(nullptr, 0);
    m_events.Clear();

    m_device->DriverWindowProc(Message("AAL_Release_Data_Port"), 0, 0);
    EXPECT_FALSE(m_device->m_bPortOpen);
    EXPECT_FALSE(m_device->IsDeviceReady());
    EXPECT_EQ(m_device->m_dwRegStatus, REG_ACTIVATION);
    EXPECT_EQ(m_device->m_dwGprsRegStatus, REG_ACTIVATION);
    EXPECT_EQ(m_device->m_dwServiceType, SERVICE_PROVISIONING);
    // IOTA status 2, then the detach, then the word to the application.
    const auto events = m_events.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].id, VelnorFsmGprs::ACTION_GENERIC_REQUEST);
    EXPECT_EQ(events[0].pair.dwSecond, 2u);
    EXPECT_EQ(events[1].id, VelnorFsmGprs::ACTION_DETACH);
    EXPECT_TRUE(application.WaitFor(Message("SprintPCS_Data_Port_Released")));
    // While provisioning holds the port no AT command goes out.
    m_card.ClearReceived();
    EXPECT_TRUE(m_device->QueryRegStatus());
    EXPECT_EQ(m_device->m_dwRegStatus, REG_ACTIVATION);
    EXPECT_FALSE(m_card.WaitForCommand("AT+CSS?", 0));

    // The phone utilities did not take the port: their end reopens nothing.
    m_device->DriverWindowProc(Message("PHONEUTILS_END"), 0, 0);
    EXPECT_FALSE(m_device->m_bPortOpen);

    m_events.Clear();
    m_device->DriverWindowProc(Message("AAL_DATA_Port_Released"), 0, 0);
    EXPECT_TRUE(m_device->IsDeviceReady());
    EXPECT_EQ(m_device->m_dwRegStatus, 2u);
    EXPECT_FALSE(m_device->m_bIotaActive);
    EXPECT_TRUE(m_events.WaitFor(VelnorFsmGprs::ACTION_ATTACH));
    // The reopen looks for the application again; without it installed it says so before the end.
    ASSERT_FALSE(m_events.IotaStatuses().empty());
    EXPECT_EQ(m_events.IotaStatuses().back(), 4u);
    m_card.ClearReceived();
    EXPECT_TRUE(m_device->QueryRegStatus());
    EXPECT_TRUE(m_card.WaitForCommand("AT+CSS?", EVENT_TIMEOUT_MS));
}

TEST_F(AirPrimeTest, TheDebugToolAndTheWizardLendThePortAsNoServiceAndAMobileIpErrorEndsProvisioning)
{
    ASSERT_TRUE(OpenCard());
    m_device->DriverWindowProc(Message("SprintPCS_Launch_Debug"), 0, 0);
    EXPECT_EQ(m_device->m_dwRegStatus, 0u);
    EXPECT_EQ(m_device->m_dwServiceType, SERVICE_NO_SERVICE);
    EXPECT_FALSE(m_device->m_bPortOpen);
    m_device->DriverWindowProc(Message("PHONEUTILS_EXIT"), 0, 0);
    EXPECT_TRUE(m_device->IsDeviceReady());

    m_device->DriverWindowProc(Message("AAL_Release_Data_Port"), 0, 0);
    m_events.Clear();
    m_device->DriverWindowProc(Message("IOTA_1012_ERR"), 1012, 0);
    EXPECT_EQ(m_device->m_dwLastMipError, 1012u);
    EXPECT_FALSE(m_device->m_bIotaActive);
    EXPECT_EQ(m_events.IotaStatuses(), std::vector<DWORD>{3});
}

TEST_F(AirPrimeTest, TheMslCheckWaitsForTheApplicationAndRefusesTextThatIsNoNumber)
{
    ASSERT_TRUE(OpenCard());
    {
        CApplicationWindow application(m_device.get(), 123456);
        EXPECT_TRUE(m_device->VerifyMSL("123456"));
        EXPECT_FALSE(m_device->VerifyMSL("654321"));
        // Never sent as code 0.
        for (const char* text : {"12a456", "", "0x1E240"})
        {
            EXPECT_FALSE(m_device->VerifyMSL(text)) << text;
        }
        EXPECT_EQ(application.Count(Message("SprintPCS_Validate_MSL")), 2);
    }
    const DWORD start = GetTickCount();
    EXPECT_FALSE(m_device->VerifyMSL("123456"));
    EXPECT_GE(GetTickCount() - start, 1900u);
    EXPECT_TRUE(m_log.Contains("CdmaModemAirPrime: MSL check no response from AAL, probably isn't running."));
    EXPECT_FALSE(m_log.Contains("123456"));
}

TEST_F(AirPrimeTest, TheFirmwareVersionIsTheRevisionUpToItsComma)
{
    ASSERT_TRUE(OpenCard());
    EXPECT_TRUE(m_device->QueryRevisionNumber());
    EXPECT_EQ(std::string(m_device->GetFwVersionValue().GetString()), "VR1X-2.14");
}

TEST_F(AirPrimeTest, DeletingTheDeviceDuringACallEndsTheCall)
{
    rig::CRasDialWindow window;
    m_hWnd = window.Handle();
    ASSERT_TRUE(OpenCard());
    ASSERT_TRUE(m_device->StartNotification(true));
    m_device->SetDeviceNameValue(PortName(CARD_PORT));
    CUsrConnProfile profile;
    ASSERT_TRUE(m_device->GetUSrConnProfile(0, profile));
    ASSERT_TRUE(m_device->SetUsrConnProfile(&profile));
    ASSERT_TRUE(m_device->Connect(window.Handle()));
    ASSERT_TRUE(window.WaitForState(RASCS_Connected, EVENT_TIMEOUT_MS));

    m_device->PreDelete();
    EXPECT_FALSE(m_device->IsInRasConnect());
    EXPECT_EQ(m_ras.Status().dwConnections, 0u);
    // The application was never started, so it is not told to quit.
    EXPECT_FALSE(m_log.Contains("CdmaModemAirPrime: Quitting AAL"));
}
