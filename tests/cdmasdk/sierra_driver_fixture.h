// What the tests of the two Sierra Wireless CDMA drivers share: the stand-in libraries' control entries,
// and a fixture that builds the driver for a message-only window that stands for the connection
// manager's, opens it and deletes it as the manager does, and sets the PPP negotiation time that bounds
// the driver's wait for a call.
#pragma once

#include "../rig/swi_cdma/swi_cdma_control.h"
#include "device_event_sink.h"
#include "support/pellum/reg_entry.h"
#include "support/sondrel/log_capture.h"

#include <gtest/gtest.h>

#include <functional>

// A control entry of a stand-in library that the program has loaded, typed as its declaration.
template <typename FN> FN RigControl(const char* module, const char* name)
{
    return reinterpret_cast<FN>(
        reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleA(module), name)));
}

// Set each time the driver under test has handled a call-end notification of the card (its test's
// HandleEvent sets it). Never closed: the notification thread may still hand over a record while a
// driver goes.
inline HANDLE CallEndHandled()
{
    static const HANDLE hEvent = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
    return hEvent;
}
inline bool WaitCallEndHandled()
{
    return ::WaitForSingleObject(CallEndHandled(), kEventWaitMs) == WAIT_OBJECT_0;
}

// The control entries of the stand-in library that a driver's test loads.
struct SIERRA_RIG
{
    decltype(&SwiCdmaRigCallCount) CallCount;
    decltype(&SwiCdmaRigSetResult) SetResult;
    decltype(&SwiCdmaRigNam) Nam;
};

// The control entries of the stand-in library that the story of a slow hang-up needs.
struct SIERRA_CALL_RIG
{
    decltype(&SwiCdmaRigReset) Reset;
    decltype(&SwiCdmaRigCallCount) CallCount;
    decltype(&SwiCdmaRigSetCallComesUp) SetCallComesUp;
    decltype(&SwiCdmaRigCallUp) CallUp;
    decltype(&SwiCdmaRigSetHangUpTime) SetHangUpTime;
    decltype(&SwiCdmaRigWaitHungUp) WaitHungUp;
};

template <typename DRIVER> class CSierraDriverFixture : public ::testing::Test
{
protected:
    // Builds the driver of card type cardType; call from SetUp once the stand-in is reset.
    void BuildDriver(DWORD cardType)
    {
        m_hWnd = ::CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(m_hWnd, nullptr);
        m_dwCardType = cardType;
        NewDriver();
    }
    // A new driver of the same card type for the same window, once the last one was deleted.
    void NewDriver()
    {
        DEVICE_FEATURE_STRUCT features = {};
        features.CardType = m_dwCardType;
        m_driver = new DRIVER(m_hWnd, &features);
    }
    // The driver deleted and built afresh on the stand-in card put back to its start by reset.
    void RenewDriver(decltype(&SwiCdmaRigReset) reset)
    {
        DeleteDriver();
        reset();
        NewDriver();
    }
    // A call that the card brings up, with the adapter's address (bConnected), or leaves silent: the
    // card holds it once Connect has answered, and once it is connected when it comes up.
    void StartCall(bool bConnected, decltype(&SwiCdmaRigSetCallComesUp) comesUp,
                   decltype(&SwiCdmaRigCallUp) callUp)
    {
        m_driver->m_bAdapterUp = bConnected;
        comesUp(bConnected);
        ASSERT_TRUE(m_driver->Connect(m_hWnd));
        if (bConnected)
        {
            ASSERT_TRUE(m_sink.WaitFor(32, 0x2000, 0));
        }
        ASSERT_TRUE(callUp());
    }
    // Deletes the driver as the connection manager does.
    void DeleteDriver()
    {
        if (!m_driver)
            return;
        m_driver->PreDelete();
        GprsDevice::DeleteDevice(m_driver);
        m_driver = nullptr;
    }
    void TearDown() override
    {
        DeleteDriver();
        ::DestroyWindow(m_hWnd);
    }
    bool Open() { return m_driver->OpenDevice("COM9", &m_sink, 115200); }
    // A second object built while the first lives is refused at its open without a call of the library
    // (callCount: the stand-in's count of calls of an entry), and the first one still opens.
    void ExpectASecondInstanceRefused(decltype(&SwiCdmaRigCallCount) callCount)
    {
        DEVICE_FEATURE_STRUCT features = {};
        auto* second = new DRIVER(m_hWnd, &features);
        EXPECT_FALSE(second->OpenDevice("COM9", &m_sink, 115200));
        EXPECT_EQ(callCount("SwiApiOpenEx"), 0u);
        GprsDevice::DeleteDevice(second);
        ASSERT_TRUE(Open()) << "the first one still opens";
    }
    // The provisioning store: written only once unlocked with the MSL, which must be a decimal number,
    // and committed with a reset of the card; a failed commit is reported and leaves the store open.
    void ExpectProvisioningBehindTheMsl(const SIERRA_RIG& rig)
    {
        constexpr DWORD kFailed = 5;
        ASSERT_TRUE(Open());
        EXPECT_FALSE(m_driver->SetPhoneNum("5559990000")) << "provisioning is still locked";
        EXPECT_EQ(rig.CallCount("SwiSetMobileDirNum"), 0u);
        for (const char* bad : {static_cast<const char*>(nullptr), "", "12a456"})
            EXPECT_FALSE(m_driver->VerifyMSL(bad));
        EXPECT_FALSE(m_driver->SetDeviceLock("12a456"));
        EXPECT_EQ(rig.CallCount("SwiPstUnlock"), 0u) << "a text that is no number never reaches the card";
        EXPECT_FALSE(m_driver->VerifyMSL("654321"));
        EXPECT_FALSE(m_driver->SetDeviceLock("654321"));
        EXPECT_TRUE(m_driver->VerifyMSL("123456"));
        EXPECT_FALSE(m_driver->SetMSID("3105559990")) << "a verified MSL opens nothing";

        ASSERT_TRUE(m_driver->SetDeviceLock("123456"));
        EXPECT_TRUE(m_driver->SetPhoneNum("5559990000"));
        EXPECT_TRUE(m_driver->SetMSID("3105559990"));
        EXPECT_TRUE(m_driver->SetDeviceLock(nullptr)) << "the commit";
        EXPECT_EQ(rig.CallCount("SwiResetModem"), 1u);
        ASSERT_TRUE(m_sink.WaitFor(15)) << "the card's reset is reported";
        char number[20] = {};
        char msid[20] = {};
        rig.Nam(0, number, sizeof(number), msid, sizeof(msid));
        EXPECT_STREQ(number, "5559990000");
        EXPECT_STREQ(msid, "3105559990");
        EXPECT_FALSE(m_driver->SetMSID("3100000000")) << "locked again after the commit";

        ASSERT_TRUE(m_driver->SetDeviceLock("123456"));
        rig.SetResult("SwiPstLock", kFailed);
        EXPECT_FALSE(m_driver->SetDeviceLock(nullptr)) << "a failed commit is reported";
        EXPECT_EQ(rig.CallCount("SwiResetModem"), 2u) << "the card is reset all the same";
        m_driver->SetPhoneNum("5551112222");
        EXPECT_EQ(rig.CallCount("SwiSetMobileDirNum"), 2u) << "and the driver still writes";
    }
    // A call whose wait timed out is hung up by the connection thread on a card slow to answer, slower
    // than a stop waits for the thread. A stop that comes meanwhile (Disconnect, the next Connect, a
    // delete) lets the hang-up finish: the thread is never ended by force inside the library, the
    // attempt's end is told once with timedOutError, and the call is hung up once. openForCall opens a
    // new driver and gives it a profile to call with.
    void ExpectAStopLetsTheTimedOutCallsHangUpFinish(const SIERRA_CALL_RIG& rig,
                                                     const std::function<bool()>& openForCall,
                                                     DWORD timedOutError)
    {
        constexpr DWORD kSlowHangUpMs = 4500;
        enum STOPPER
        {
            BY_DISCONNECT,
            BY_NEXT_CONNECT,
            BY_DELETE,
        };
        const struct
        {
            const char* name;
            STOPPER stopper;
            bool bCallUpAfter; // the next attempt's call
        } cases[] = {
            {"Disconnect", BY_DISCONNECT, false},
            {"the next Connect", BY_NEXT_CONNECT, true},
            {"a delete", BY_DELETE, false},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            RenewDriver(rig.Reset);
            ASSERT_TRUE(openForCall());
            m_sink.Clear();
            rig.SetCallComesUp(FALSE);
            rig.SetHangUpTime(kSlowHangUpMs);
            SetNegotiateTime(1);
            ASSERT_TRUE(m_driver->Connect(m_hWnd));
            ASSERT_TRUE(rig.WaitHungUp(kEventWaitMs)) << "the thread hangs up the timed-out call";
            SetNegotiateTime(30); // the next attempt waits
            CLogCapture log;
            switch (c.stopper)
            {
            case BY_DISCONNECT:
                EXPECT_TRUE(m_driver->Disconnect(m_hWnd, true));
                break;
            case BY_NEXT_CONNECT:
                EXPECT_TRUE(m_driver->Connect(m_hWnd));
                break;
            case BY_DELETE:
                DeleteDriver();
                break;
            }
            EXPECT_FALSE(log.Contains("Terminating thread")) << "the thread was let finish its hang-up";
            EXPECT_TRUE(m_sink.WaitFor(33, 0x2001, timedOutError)) << m_sink.Events();
            EXPECT_EQ(m_sink.Count(33, 0x2001, timedOutError), 1) << m_sink.Events();
            EXPECT_EQ(rig.CallCount("SwiSetCallDisconnectCmd"), 1u) << "the call is hung up once";
            EXPECT_EQ(rig.CallUp() != FALSE, c.bCallUpAfter);
            rig.SetHangUpTime(0);
        }
    }
    static void SetNegotiateTime(DWORD seconds)
    {
        CQDRegEntry entry("SYSTEM\\CurrentControlSet\\Services\\RasMan\\PPP", HKEY_LOCAL_MACHINE);
        entry.SetValue("NegotiateTime", seconds);
    }

    HWND m_hWnd = nullptr;
    DWORD m_dwCardType = 0;
    RecordingSink m_sink;
    DRIVER* m_driver = nullptr;
};
