// The Sierra Wireless GSM driver told as the connection manager lives it, against the stand-in SWI
// library and power API: open with the notifications enabled in order, unlock, register, scan and
// select; a second instance that is refused; a module switched off and on through the power thread.
#include "gsmsdk/sierra/gprs_modem_sierra.h"
#include "gsmsdk/sierra/sierra_gsm_api.h"

#include "../rig/swi_gsm/swi_rig_control.h"

#include "recording_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace
{

using sdktest::kEventWaitMs;
using sdktest::RecordingSink;

// The stand-ins' control entries, from the modules loaded beside the test.
template <typename FN> FN Control(const char* module, const char* name)
{
    return reinterpret_cast<FN>(
        reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleA(module), name)));
}
#define SWI(name) Control<decltype(&name)>("Swi32_ac710.dll", #name)
#define POWER(name) Control<decltype(&name)>("SwiHpAux.dll", #name)

// What a test may read that the driver keeps to itself.
class TestableSierra : public GprsModemSierra
{
public:
    using GprsModemSierra::GetIccIdValue;
    using GprsModemSierra::GetIMSIValue;
    using GprsModemSierra::GetModemIdentifyValue;
    using GprsModemSierra::GetNwkOprIdValue;
    using GprsModemSierra::GetSubNumberValue;
    using GprsModemSierra::GprsModemSierra;
    int Signal() { return static_cast<int>(GetLocked(m_dwSignalPercent)); }
    DWORD RegStatus() { return GetLocked(m_dwRegStatus); }
};

class SierraModem : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_hSwi = ::LoadLibraryA("Swi32_ac710.dll");
        m_hPower = ::LoadLibraryA("SwiHpAux.dll");
        ASSERT_TRUE(m_hSwi && m_hPower);
        SWI(SwiRigReset)();
        POWER(SwiRigPowerReset)(1);
        m_hWnd = ::CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        m_features.CardType = 5;
    }
    void TearDown() override
    {
        Delete(m_driver);
        ::DestroyWindow(m_hWnd);
        ::FreeLibrary(m_hPower);
        ::FreeLibrary(m_hSwi);
    }
    static void Delete(TestableSierra*& driver)
    {
        CBaseDevice::DeleteDevice(driver);
        driver = nullptr;
    }
    TestableSierra* Make() { return new TestableSierra(m_hWnd, &m_features); }
    bool Open(TestableSierra* driver) { return driver->OpenDevice("COM9", &m_sink, 115200); }

    HMODULE m_hSwi = nullptr;
    HMODULE m_hPower = nullptr;
    HWND m_hWnd = nullptr;
    DEVICE_FEATURE_STRUCT m_features = {};
    RecordingSink m_sink;
    TestableSierra* m_driver = nullptr;
};

TEST_F(SierraModem, OpensWithNotificationsInOrderThenUnlocksRegistersScansAndSelects)
{
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    EXPECT_EQ(m_driver->GetModemIdentifyValue(), "MC8755");
    std::vector<DWORD> enabled(64);
    enabled.resize(SWI(SwiRigEnabledNotifications)(enabled.data(), 64));
    EXPECT_EQ(enabled,
              (std::vector<DWORD>{2, 3, 5, 6, 8, 9, 17, 18, 27, 30, 31, 32, 33, 28, 42, 41, 21, 84, 43}));
    EXPECT_EQ(SWI(SwiRigCallCount)("SwiOptimizeTcp"), 1u);

    ASSERT_TRUE(m_sink.WaitFor(14)) << "the locked SIM is reported";
    EXPECT_TRUE(m_driver->GetSimStatus() & DEV_SIM_PIN_REQUIRED);
    EXPECT_FALSE(m_driver->SetPin(CString("123456789"), CString())) << "a code longer than the record holds";
    EXPECT_EQ(SWI(SwiRigCallCount)("SwiSetSimVerify"), 0u);
    EXPECT_FALSE(m_driver->SetPin(CString("0000"), CString()));
    EXPECT_TRUE(m_driver->SetPin(CString("1234"), CString()));
    EXPECT_TRUE(m_sink.WaitFor(16));
    EXPECT_TRUE(m_driver->GetSimStatus() & DEV_SIM_READY);

    ASSERT_TRUE(SWI(SwiRigWaitDelivered)(kEventWaitMs));
    EXPECT_EQ(m_driver->RegStatus(), 1u);
    EXPECT_EQ(m_driver->GetNwkOprIdValue(), "262010");

    EXPECT_TRUE(m_driver->QueryIMSI());
    EXPECT_EQ(m_driver->GetIMSIValue(), "262011234567890");
    EXPECT_TRUE(m_driver->QueryIccId());
    EXPECT_EQ(m_driver->GetIccIdValue(), "8949012345678901234");

    COperatorInfoArray operators;
    ASSERT_TRUE(m_driver->QueryAvailableOperators(operators));
    ASSERT_EQ(operators.GetSize(), 2);
    EXPECT_EQ(operators[0].dwOperatorId, 262010u);
    EXPECT_EQ(operators[0].nStatus, 2u);
    EXPECT_EQ(operators[1].dwOperatorId, 262070u);
    EXPECT_TRUE(m_driver->SelectOperator(262070, static_cast<OP_INFO_ACT_ENUM>(0)));
    EXPECT_FALSE(m_driver->SelectOperator(262010, static_cast<OP_INFO_ACT_ENUM>(0)))
        << "a UMTS network for GSM";
}

TEST_F(SierraModem, ASelectionThatTheCardRefusesIsNotReportedAsDone)
{
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    ASSERT_TRUE(SWI(SwiRigWaitDelivered)(kEventWaitMs));
    SWI(SwiRigSetResult)("SwiSetPLMNMode", 7);
    EXPECT_FALSE(m_driver->SelectOperator(262070, static_cast<OP_INFO_ACT_ENUM>(-1)));
}

TEST_F(SierraModem, ARefusedSecondInstanceLeavesTheLiveOneWorking)
{
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    TestableSierra* second = Make();
    EXPECT_FALSE(Open(second));
    Delete(second);

    const BYTE rssi[12] = {3, 0, 0, 0, 0, 0, 0, 0, 0xAB, 0xFF, 0xFF, 0xFF}; // -85 dBm
    SWI(SwiRigNotify)(rssi, sizeof(rssi));
    ASSERT_TRUE(SWI(SwiRigWaitDelivered)(kEventWaitMs));
    // The record reached the live driver's queue and thread: -85 dBm is 50 %.
    for (int i = 0; i < 100 && m_driver->Signal() != 50; ++i)
        ::Sleep(20);
    EXPECT_EQ(m_driver->Signal(), 50);
}

TEST_F(SierraModem, AFailedOpenClosesTheLinkAndSaysWhy)
{
    SWI(SwiRigSetResult)("SwiGetFirmwareBuildDate", 7);
    m_driver = Make();
    EXPECT_FALSE(Open(m_driver));
    EXPECT_EQ(SWI(SwiRigCallCount)("SwiGetFirmwareBuildDate"), 29u);
    EXPECT_EQ(SWI(SwiRigCallCount)("SwiApiClose"), 1u);
}

TEST_F(SierraModem, AModuleSwitchedOffIsOpenForPowerOnlyAndComesBackThroughThePowerThread)
{
    POWER(SwiRigPowerReset)(2);
    m_features.UseSierraPowerApi = 1;
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    EXPECT_EQ(SWI(SwiRigCallCount)("SwiApiOpenEx"), 0u) << "open for power control only";
    EXPECT_EQ(m_driver->RequestDevicePresence(), DEVICE_PRESENT);

    EXPECT_EQ(m_driver->SetPowerLevel(WAN_DEV_POWER_ON), WAN_RESULT_OK);
    ASSERT_TRUE(m_sink.WaitFor(26)) << "the module came back: the manager searches again";
    EXPECT_EQ(POWER(SwiRigPowerState)(), 1);
    EXPECT_EQ(POWER(SwiRigPowerWrongThreadCalls)(), 0u) << "every power call ran on the power thread";
}

TEST_F(SierraModem, AFailedPowerSwitchKeepsTheStateItHad)
{
    m_features.UseSierraPowerApi = 1;
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    POWER(SwiRigPowerSetResult)("SwiHWSetPower", 5);
    EXPECT_EQ(m_driver->SetPowerLevel(WAN_DEV_POWER_OFF), WAN_RESULT_FAILED);
    POWER(SwiRigPowerSetResult)("SwiHWSetPower", -1);
    EXPECT_EQ(m_driver->SetPowerLevel(WAN_DEV_POWER_OFF), WAN_RESULT_OK)
        << "the next request is still served";
    ASSERT_TRUE(m_sink.WaitFor(28)) << "the power-off report asks for the internal card task";
    m_driver->PerformInternalCardTask();
    EXPECT_TRUE(m_sink.WaitFor(31));
    EXPECT_EQ(m_driver->RequestDevicePresence(), DEVICE_PRESENT);
}

TEST(SierraBinding, TheFirstUsersChoiceHoldsAndEveryUseIsCounted)
{
    CSierraGsmApi* first = CSierraGsmApi::GetInstance(true, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->m_bPowerApiReady);
    CSierraGsmApi* second = CSierraGsmApi::GetInstance(false, nullptr);
    EXPECT_EQ(second, first);
    EXPECT_EQ(CSierraGsmApi::GetUserCount(), 2);
    EXPECT_EQ(first->SwiApiOpenEx(5, 0), 0u);
    EXPECT_EQ(first->SwiApiOpenEx(5, 0), 0u);
    EXPECT_EQ(first->SwiApiClose(), 0u);
    EXPECT_EQ(SWI(SwiRigCallCount)("SwiApiClose"), 0u) << "only the last close reaches the library";
    EXPECT_EQ(first->SwiApiClose(), 0u);
    EXPECT_EQ(SWI(SwiRigCallCount)("SwiApiClose"), 1u);
    second->Release();
    first->Release();
    EXPECT_EQ(CSierraGsmApi::GetSwiModule(), nullptr);
}

} // namespace
