// The Huawei host API driver told as the connection manager lives it, against the stand-in host API:
// open once the card says it is ready, unlock, register, scan and select; a blocked SIM that is locked,
// not ready; a second instance that is refused while the first goes on hearing the card.
#include "gsmsdk/huawei/gprs_modem_huawei.h"

#include "../rig/huawei_hostapi/host_rig_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace
{

constexpr DWORD kEventWaitMs = 20000;

class RecordingSink : public CDeviceNotify
{
public:
    void NotifyDeviceEvent(DWORD eventId, void*) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.push_back(eventId);
        m_changed.notify_all();
    }
    bool WaitFor(DWORD eventId)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(
            lock, std::chrono::milliseconds(kEventWaitMs),
            [&] { return std::find(m_events.begin(), m_events.end(), eventId) != m_events.end(); });
    }
    std::vector<DWORD> Events()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_events;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.clear();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<DWORD> m_events;
};

template <typename FN> FN Control(const char* name)
{
    return reinterpret_cast<FN>(
        reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleA("HostAPI.dll"), name)));
}
#define HOST(name) Control<decltype(&name)>(#name)

class TestableHuawei : public GprsModemHuawei
{
public:
    using GprsModemHuawei::GetCarrierValue;
    using GprsModemHuawei::GetImeiValue;
    using GprsModemHuawei::GetNwkOprIdValue;
    using GprsModemHuawei::GprsModemHuawei;
    using GprsModemHuawei::HandleEventNotification;
    DWORD RegStatus() { return GetLocked(m_dwRegStatus); }
    DWORD GprsRegStatus() { return GetLocked(m_dwGprsRegStatus); }
    int Rssi() { return GetLocked(m_nRssiDbm); }
    HANDLE AbortEvent() { return m_hAbortEvent; }
};

class HuaweiModem : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Loaded once and kept, as the stand-in's thread runs for the process's life.
        static const HMODULE hHost = ::LoadLibraryA("Hostapi\\HostAPI.dll");
        ASSERT_TRUE(hHost);
        HOST(HostRigReset)();
        m_hWnd = ::CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        Delete(m_driver);
        ::DestroyWindow(m_hWnd);
    }
    static void Delete(TestableHuawei*& driver)
    {
        CBaseDevice::DeleteDevice(driver);
        driver = nullptr;
    }
    TestableHuawei* Make() { return new TestableHuawei(m_hWnd, &m_features); }
    bool Open(TestableHuawei* driver) { return driver->OpenDevice("", &m_sink, 0); }

    HWND m_hWnd = nullptr;
    DEVICE_FEATURE_STRUCT m_features = {};
    RecordingSink m_sink;
    TestableHuawei* m_driver = nullptr;
};

TEST_F(HuaweiModem, OpensUnlocksRegistersScansAndSelects)
{
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    EXPECT_EQ(HOST(HostRigCallCount)("DEVPowerManagement"), 1u);
    ASSERT_TRUE(m_driver->IsDeviceReady());

    ASSERT_TRUE(m_driver->QuerySimPinInfo(true));
    EXPECT_TRUE(m_sink.WaitFor(14));
    EXPECT_EQ(m_driver->GetSimStatus(), DWORD(DEV_SIM_READY | DEV_SIM_PIN_REQUIRED));
    EXPECT_FALSE(m_driver->SetPin(CString("0000"), CString()));
    EXPECT_TRUE(m_driver->SetPin(CString("1234"), CString()));
    EXPECT_TRUE(m_sink.WaitFor(16));
    EXPECT_EQ(m_driver->GetSimStatus(), DWORD(DEV_SIM_READY | DEV_SIM_PIN_ENABLED));

    EXPECT_TRUE(m_driver->QueryCardInfo(true));
    EXPECT_EQ(m_driver->GetImeiValue(), "358709000000017");
    EXPECT_TRUE(m_driver->QueryRssi());
    EXPECT_EQ(m_driver->Rssi(), -73);
    EXPECT_TRUE(m_driver->QueryGprsRegStatus());
    EXPECT_EQ(m_driver->RegStatus(), 1u);
    EXPECT_EQ(m_driver->GprsRegStatus(), 1u);
    EXPECT_EQ(m_driver->GetNwkOprIdValue(), "26201");
    EXPECT_EQ(m_driver->GetCarrierValue(), "Velnor Home");

    COperatorInfoArray operators;
    ASSERT_TRUE(m_driver->QueryAvailableOperators(operators));
    ASSERT_EQ(operators.GetSize(), 2);
    EXPECT_EQ(operators[0].dwOperatorId, 26201u);
    EXPECT_EQ(operators[0].AcT, OP_INFO_ACT_GSM);
    EXPECT_EQ(operators[1].dwOperatorId, 262077u) << "a six-digit code is read in full";
    EXPECT_EQ(operators[1].AcT, OP_INFO_ACT_UTRAN);

    EXPECT_FALSE(m_driver->SelectOperator(262099, OP_INFO_ACT_NONE)) << "a network the scan does not show";
    ASSERT_TRUE(m_driver->SelectOperator(262077, OP_INFO_ACT_NONE));
    char code[8] = {};
    EXPECT_EQ(HOST(HostRigSelected)(code, sizeof(code)), 1u);
    EXPECT_STREQ(code, "262077");
    ASSERT_TRUE(m_driver->SelectOperator(0, OP_INFO_ACT_NONE)) << "automatic selection is restored";
    EXPECT_EQ(HOST(HostRigSelected)(code, sizeof(code)), 0u);
    EXPECT_STREQ(code, "0");
    const DWORD selections = HOST(HostRigCallCount)("SRVSelectCurPlmn");
    EXPECT_TRUE(m_driver->SelectOperator(0, OP_INFO_ACT_NONE));
    EXPECT_EQ(HOST(HostRigCallCount)("SRVSelectCurPlmn"), selections) << "already automatic";
}

TEST_F(HuaweiModem, ABlockedSimIsLockedAndThePukGoesFirst)
{
    HOST(HostRigSetSim)(3);
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    ASSERT_TRUE(m_driver->QuerySimPinInfo(true));
    EXPECT_TRUE(m_sink.WaitFor(14));
    EXPECT_EQ(m_sink.Events(), std::vector<DWORD>{14}) << "a SIM waiting for its PUK is not ready";
    EXPECT_EQ(m_driver->GetSimStatus(), DWORD(DEV_SIM_READY | DEV_SIM_PIN_ENABLED | DEV_SIM_PUK_REQUIRED));

    EXPECT_TRUE(m_driver->SetPin(CString("4321"), CString("12345678")));
    char first[16] = {};
    char second[16] = {};
    HOST(HostRigLastUnblock)(first, second, sizeof(first));
    EXPECT_STREQ(first, "12345678");
    EXPECT_STREQ(second, "4321");
    EXPECT_TRUE(m_sink.WaitFor(16));
}

TEST_F(HuaweiModem, RefusedPinChangesReportFailure)
{
    HOST(HostRigSetSim)(1);
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    EXPECT_FALSE(m_driver->SetSimSecurity(CString("9999"), true)) << "a wrong PIN does not switch the check";
    EXPECT_TRUE(m_driver->SetSimSecurity(CString("1234"), true));
    EXPECT_FALSE(m_driver->ChgPin(CString("123"), CString("1234"), 0x4));
    EXPECT_FALSE(m_driver->ChgPin(CString("123456789"), CString("1234"), 0x4));
    EXPECT_EQ(HOST(HostRigCallCount)("SRVChangePin"), 0u);
    EXPECT_TRUE(m_driver->ChgPin(CString("5678"), CString("1234"), 0x4));
}

TEST_F(HuaweiModem, ARefusedSecondInstanceLeavesTheFirstHearingTheCard)
{
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    TestableHuawei* second = Make();
    EXPECT_FALSE(Open(second));
    Delete(second);

    const BYTE domain = 0;
    HOST(HostRigNotify)(50055, &domain, 1);
    ASSERT_TRUE(HOST(HostRigWaitDelivered)(kEventWaitMs));
    HOST(HostRigNotify)(50030, nullptr, 0);
    EXPECT_TRUE(m_sink.WaitFor(29)) << "the first instance still gets events";
}

TEST_F(HuaweiModem, AFailedOpenGivesTheLibraryBackWithNoObserverLeft)
{
    HOST(HostRigSetResult)("SRVGetFirmwareVersion", 10003);
    m_driver = Make();
    EXPECT_FALSE(Open(m_driver));
    EXPECT_EQ(HOST(HostRigCallCount)("DEVUnRegisterObserver"), 1u);
    EXPECT_EQ(CHuaweiGsmApi::GetUserCount(), 0);
}

TEST_F(HuaweiModem, AScanEndsWhenTheManagerAborts)
{
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    HOST(HostRigSetResult)("SRVGetPLMNList", 0xFFFFFFFF);
    // The abort event comes from the card itself here: event 50121 sets it.
    HOST(HostRigNotify)(50121, nullptr, 0);
    ASSERT_EQ(::WaitForSingleObject(m_driver->AbortEvent(), kEventWaitMs), WAIT_OBJECT_0);
    COperatorInfoArray operators;
    EXPECT_FALSE(m_driver->QueryAvailableOperators(operators));
    EXPECT_EQ(operators.GetSize(), 0);
}

} // namespace
