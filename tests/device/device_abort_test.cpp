// The abort event a device waits on: the owner's when it gives one, else the device's own; and the stop
// event that tells the driver's threads the device is going.
#include <gtest/gtest.h>

#include "support/pellum/os_version.h"
#include "test_device.h"

namespace
{
constexpr DWORD kShortSleepMs = 50;

class ManualEvent
{
public:
    ManualEvent() : m_hEvent(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~ManualEvent() { Close(); }
    void Close()
    {
        if (m_hEvent)
            ::CloseHandle(m_hEvent);
        m_hEvent = nullptr;
    }
    HANDLE Get() const { return m_hEvent; }

private:
    HANDLE m_hEvent;
};

// Poses as the given system for one test.
class PosedSystem
{
public:
    explicit PosedSystem(int version) { SetOSVersionOverride(version); }
    ~PosedSystem() { SetOSVersionOverride(0); }
};

// The performance counter, not the tick count: under Wine the tick count is a copy that the server keeps
// up to date, late when it is busy; in the emulated 32-bit test machine a sleep of 50 ms ended with the
// tick count where it began.
LONGLONG Now()
{
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return now.QuadPart;
}

DWORD ElapsedMs(LONGLONG since)
{
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return static_cast<DWORD>((Now() - since) * 1000 / frequency.QuadPart);
}

TEST(DeviceAbort, OwnersEventEndsTheSleepAtOnce)
{
    ManualEvent owner;
    DEVICE_FEATURE_STRUCT features = DefaultFeatures();
    features.hAbortEvent = owner.Get();
    TestDevice device(&features);

    EXPECT_EQ(device.IsAborted(), 0);
    EXPECT_EQ(device.SafeSleep(0), 1);

    ::SetEvent(owner.Get());
    EXPECT_EQ(device.IsAborted(), 1);
    const LONGLONG start = Now();
    EXPECT_EQ(device.SafeSleep(INFINITE), 0);
    EXPECT_LT(ElapsedMs(start), 1000u);
}

TEST(DeviceAbort, DeviceKeepsTheOwnersEventAliveThroughItsDuplicate)
{
    PosedSystem nt(OS_VERSION_NT);
    ManualEvent owner;
    DEVICE_FEATURE_STRUCT features = DefaultFeatures();
    features.hAbortEvent = owner.Get();
    TestDevice device(&features);
    EXPECT_NE(device.m_hAbortEvent, owner.Get());

    ::SetEvent(owner.Get());
    owner.Close();
    EXPECT_EQ(device.IsAborted(), 1);
}

TEST(DeviceAbort, WindowsNineXSharesTheOwnersHandle)
{
    for (int version : {OS_VERSION_WIN9X, OS_VERSION_WINME})
    {
        PosedSystem old(version);
        ManualEvent owner;
        DEVICE_FEATURE_STRUCT features = DefaultFeatures();
        features.hAbortEvent = owner.Get();
        {
            TestDevice device(&features);
            EXPECT_EQ(device.m_hAbortEvent, owner.Get()) << version;
        }
        // The device only forgot the shared handle: the owner's event is still good.
        EXPECT_EQ(::WaitForSingleObject(owner.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << version;
    }
}

TEST(DeviceAbort, WithoutAnOwnersEventTheDeviceWaitsOnItsOwn)
{
    TestDevice device;
    ASSERT_NE(device.m_hAbortEvent, nullptr);
    EXPECT_EQ(device.IsAborted(), 0);
    const LONGLONG start = Now();
    EXPECT_EQ(device.SafeSleep(kShortSleepMs), 1);
    EXPECT_GE(ElapsedMs(start) + 1, kShortSleepMs); // whole milliseconds, rounded down
}

TEST(DeviceAbort, WithNoEventAtAllSafeSleepIsAPlainSleep)
{
    TestDevice device;
    device.m_hAbortEvent = nullptr;
    EXPECT_EQ(device.IsAborted(), 0);
    const LONGLONG start = Now();
    EXPECT_EQ(device.SafeSleep(kShortSleepMs), 1);
    EXPECT_GE(ElapsedMs(start) + 1, kShortSleepMs);
}

TEST(DeviceAbort, GoingDeviceSetsItsStopEvent)
{
    HANDLE watcher = nullptr;
    {
        TestDevice device;
        ASSERT_TRUE(device.m_hStopEvent.IsValid());
        const HANDLE process = ::GetCurrentProcess();
        ASSERT_TRUE(::DuplicateHandle(process, device.m_hStopEvent, process, &watcher, 0, FALSE,
                                      DUPLICATE_SAME_ACCESS));
        EXPECT_EQ(::WaitForSingleObject(watcher, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    }
    EXPECT_EQ(::WaitForSingleObject(watcher, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    ::CloseHandle(watcher);
}
} // namespace
