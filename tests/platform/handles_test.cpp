#include "platform/handles.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <thread>

namespace
{
bool IsOpenHandle(HANDLE h)
{
    DWORD dwFlags = 0;
    return GetHandleInformation(h, &dwFlags) != FALSE;
}

TEST(HandlesTest, AnOwnerClosesOnceAndMovesItsHandle)
{
    HANDLE hRaw = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    {
        CHandle first(hRaw);
        CHandle second(std::move(first));
        EXPECT_FALSE(first.IsValid());
        EXPECT_EQ(second.Get(), hRaw);
        CHandle third;
        third = std::move(second);
        third = std::move(third);
        EXPECT_TRUE(IsOpenHandle(hRaw));
    }
    EXPECT_FALSE(IsOpenHandle(hRaw));

    EXPECT_FALSE(CHandle(INVALID_HANDLE_VALUE).IsValid());
    EXPECT_FALSE(CHandle(nullptr).IsValid());
    CHandle detached(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    const HANDLE hDetached = detached.Detach();
    detached.Close();
    EXPECT_TRUE(IsOpenHandle(hDetached));
    CloseHandle(hDetached);
}

TEST(HandlesTest, AReceivedRegistryKeyIsOwned)
{
    CRegKeyHandle key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\WanPlatformTest", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, key.Receive(), nullptr),
              ERROR_SUCCESS);
    EXPECT_TRUE(key.IsValid());
    EXPECT_EQ(RegSetValueExA(key, "Probe", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2), ERROR_SUCCESS);
    key.Close();
    EXPECT_FALSE(key.IsValid());
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\WanPlatformTest"), ERROR_SUCCESS);
}

TEST(HandlesTest, EventsKeepTheirResetKind)
{
    CEvent manual(TRUE, TRUE);
    EXPECT_TRUE(manual.IsSet());
    EXPECT_TRUE(manual.Lock(0));
    EXPECT_TRUE(manual.Lock(0));
    manual.ResetEvent();
    EXPECT_FALSE(manual.Lock(0));

    CEvent automatic;
    EXPECT_FALSE(automatic.IsSet());
    automatic.SetEvent();
    EXPECT_TRUE(automatic.Lock(0));
    EXPECT_FALSE(automatic.Lock(0));
}

TEST(HandlesTest, LocksAreHeldForTheirScope)
{
    CCriticalSection section;
    CMutex mutex;
    {
        CSingleLock sectionLock(&section, TRUE);
        CSingleLock mutexLock(&mutex);
        EXPECT_TRUE(sectionLock.IsLocked());
        EXPECT_FALSE(mutexLock.IsLocked());
        EXPECT_TRUE(mutexLock.Lock());
        std::thread(
            [&]
            {
                EXPECT_FALSE(TryEnterCriticalSection(section));
                EXPECT_FALSE(mutex.Lock(0));
            })
            .join();
    }
    std::thread(
        [&]
        {
            EXPECT_TRUE(TryEnterCriticalSection(section));
            LeaveCriticalSection(section);
            EXPECT_TRUE(mutex.Lock(0));
            // The owner ends without letting go: the mutex is abandoned, and the next owner still gets it.
        })
        .join();
    EXPECT_TRUE(mutex.Lock(0));
    mutex.Unlock();

    CMutex owned(TRUE);
    std::thread([&] { EXPECT_FALSE(owned.Lock(0)); }).join();
    owned.Unlock();
}
} // namespace
