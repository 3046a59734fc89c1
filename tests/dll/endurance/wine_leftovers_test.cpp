// What Wine keeps for good for each overlapped WaitCommEvent that has to wait. The cycle stories take
// it for what a thread ended by force keeps, and judge the process's heaps less that much for each
// wait the library arms; should Wine come to keep something else, or nothing, for either, this fails
// and that judgement must follow.
#include "process_figures.h"

#include "rig/null_modem_cable.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{

constexpr UINT kCablePort = 9;
constexpr int kWaits = 8;
constexpr DWORD kWaitEndMs = 5000;

enum class WAIT_END
{
    BYTE_ARRIVES,
    MASK_CLEARED,
};

// Arms a wait for bytes that has to wait, ends it as told and collects it.
void WaitOnce(HANDLE nearEnd, HANDLE farEnd, WAIT_END end)
{
    rig::CHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    OVERLAPPED overlapped{};
    overlapped.hEvent = done.get();
    DWORD mask = 0;
    ASSERT_TRUE(SetCommMask(nearEnd, EV_RXCHAR));
    ASSERT_FALSE(WaitCommEvent(nearEnd, &mask, &overlapped));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    if (end == WAIT_END::BYTE_ARRIVES)
    {
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(farEnd, "A", 1, &written, nullptr));
    }
    else
    {
        ASSERT_TRUE(SetCommMask(nearEnd, 0));
        CancelIo(nearEnd);
    }
    ASSERT_EQ(WaitForSingleObject(done.get(), kWaitEndMs), WAIT_OBJECT_0);
    DWORD transferred = 0;
    GetOverlappedResult(nearEnd, &overlapped, &transferred, FALSE);
    PurgeComm(nearEnd, PURGE_RXCLEAR);
}

TEST(WineLeftovers, ASerialWaitKeepsWhatAThreadEndedByForceKeeps)
{
    rig::CNullModemCable cable(kCablePort);
    rig::CHandle nearEnd = rig::OpenPort(cable.NearPort(), FILE_FLAG_OVERLAPPED);
    ASSERT_TRUE(nearEnd) << "error " << GetLastError();
    rig::CHandle farEnd = rig::OpenPort(cable.FarPort());
    ASSERT_TRUE(farEnd) << "error " << GetLastError();

    const size_t perThread = endurance::MeasureEndedThreadLeftover();
    std::printf("a thread ended by force keeps %zu bytes\n", perThread);
    for (WAIT_END end : {WAIT_END::BYTE_ARRIVES, WAIT_END::MASK_CLEARED})
    {
        SCOPED_TRACE(end == WAIT_END::BYTE_ARRIVES ? "a byte arrives" : "the mask is cleared");
        // The first wait may settle lists that then stay.
        ASSERT_NO_FATAL_FAILURE(WaitOnce(nearEnd.get(), farEnd.get(), end));
        const size_t before = endurance::ProcessHeapBusyBytes();
        for (int i = 0; i < kWaits; ++i)
            ASSERT_NO_FATAL_FAILURE(WaitOnce(nearEnd.get(), farEnd.get(), end));
        const size_t after = endurance::ProcessHeapBusyBytes();
        EXPECT_EQ(after - before, kWaits * perThread);
    }
}

} // namespace
