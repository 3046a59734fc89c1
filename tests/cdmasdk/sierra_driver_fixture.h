// What the tests of the two Sierra Wireless CDMA drivers share: the stand-in libraries' control entries,
// and a fixture that builds the driver for a message-only window that stands for the connection
// manager's, opens it and deletes it as the manager does, and sets the PPP negotiation time that bounds
// the driver's wait for a call.
#pragma once

#include "../rig/swi_cdma/swi_cdma_control.h"
#include "device_event_sink.h"
#include "support/pellum/reg_entry.h"

#include <gtest/gtest.h>

// A control entry of a stand-in library that the program has loaded, typed as its declaration.
template <typename FN> FN RigControl(const char* module, const char* name)
{
    return reinterpret_cast<FN>(
        reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleA(module), name)));
}

template <typename DRIVER> class CSierraDriverFixture : public ::testing::Test
{
protected:
    // Builds the driver of card type cardType; call from SetUp once the stand-in is reset.
    void BuildDriver(DWORD cardType)
    {
        m_hWnd = ::CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(m_hWnd, nullptr);
        DEVICE_FEATURE_STRUCT features = {};
        features.CardType = cardType;
        m_driver = new DRIVER(m_hWnd, &features);
    }
    void TearDown() override
    {
        if (m_driver)
        {
            m_driver->PreDelete();
            GprsDevice::DeleteDevice(m_driver);
        }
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
    static void SetNegotiateTime(DWORD seconds)
    {
        CQDRegEntry entry("SYSTEM\\CurrentControlSet\\Services\\RasMan\\PPP", HKEY_LOCAL_MACHINE);
        entry.SetValue("NegotiateTime", seconds);
    }

    HWND m_hWnd = nullptr;
    RecordingSink m_sink;
    DRIVER* m_driver = nullptr;
};
