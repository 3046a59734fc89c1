// The rig's serial cable carries overlapped I/O with comm events, as the library's port driver
// uses it against a real card: the library's end is opened overlapped at 115200 8N1, a simulated
// card answers on the far end.
#include "rig/null_modem_cable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{

constexpr UINT CABLE_PORT = 7;
constexpr DWORD CARD_BAUD_RATE = CBR_115200;
// Long against the cable's delay, short enough that a lost event fails the test quickly.
constexpr DWORD EVENT_TIMEOUT_MS = 5000;
// A read returns what has arrived once the line is quiet this long, as the library's port does.
constexpr DWORD READ_INTERVAL_MS = 100;
constexpr DWORD READ_TOTAL_MS = 2000;

class COverlapped
{
public:
    COverlapped() : m_event(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        m_overlapped.hEvent = m_event.get();
    }
    OVERLAPPED* Get()
    {
        ResetEvent(m_event.get());
        m_overlapped.Internal = m_overlapped.InternalHigh = 0;
        return &m_overlapped;
    }
    HANDLE Event() const { return m_event.get(); }

private:
    rig::CHandle m_event;
    OVERLAPPED m_overlapped = {};
};

void SetCardLine(HANDLE port)
{
    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    ASSERT_TRUE(GetCommState(port, &dcb));
    dcb.BaudRate = CARD_BAUD_RATE;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    ASSERT_TRUE(SetCommState(port, &dcb));
    COMMTIMEOUTS timeouts = {};
    timeouts.ReadIntervalTimeout = READ_INTERVAL_MS;
    timeouts.ReadTotalTimeoutConstant = READ_TOTAL_MS;
    timeouts.WriteTotalTimeoutConstant = READ_TOTAL_MS;
    ASSERT_TRUE(SetCommTimeouts(port, &timeouts));
}

// True when an overlapped call finished at once or is under way; read straight after the call.
bool Started(BOOL finished)
{
    return finished || GetLastError() == ERROR_IO_PENDING;
}

// Waits for an overlapped operation that has started and returns its byte count.
DWORD Finish(HANDLE port, COverlapped& overlapped, OVERLAPPED* operation)
{
    EXPECT_EQ(WaitForSingleObject(overlapped.Event(), EVENT_TIMEOUT_MS), WAIT_OBJECT_0);
    DWORD transferred = 0;
    EXPECT_TRUE(GetOverlappedResult(port, operation, &transferred, FALSE)) << "error " << GetLastError();
    return transferred;
}

std::string ReadOverlapped(HANDLE port, size_t expected)
{
    std::string text;
    COverlapped overlapped;
    while (text.size() < expected)
    {
        char buffer[64];
        OVERLAPPED* operation = overlapped.Get();
        EXPECT_TRUE(Started(ReadFile(port, buffer, sizeof buffer, nullptr, operation))) << GetLastError();
        const DWORD read = Finish(port, overlapped, operation);
        if (read == 0)
            break;
        text.append(buffer, read);
    }
    return text;
}

void WriteOverlapped(HANDLE port, const std::string& text)
{
    COverlapped overlapped;
    OVERLAPPED* operation = overlapped.Get();
    EXPECT_TRUE(Started(WriteFile(port, text.data(), static_cast<DWORD>(text.size()), nullptr, operation)))
        << GetLastError();
    EXPECT_EQ(Finish(port, overlapped, operation), text.size());
}

class SerialRig : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_near = rig::OpenPort(m_cable.NearPort(), FILE_FLAG_OVERLAPPED);
        ASSERT_TRUE(m_near) << "COM" << m_cable.NearPort() << ": error " << GetLastError();
        m_far = rig::OpenPort(m_cable.FarPort(), FILE_FLAG_OVERLAPPED);
        ASSERT_TRUE(m_far) << "COM" << m_cable.FarPort() << ": error " << GetLastError();
        ASSERT_NO_FATAL_FAILURE(SetCardLine(m_near.get()));
        ASSERT_NO_FATAL_FAILURE(SetCardLine(m_far.get()));
        ASSERT_TRUE(SetCommMask(m_near.get(), EV_RXCHAR));
    }

    rig::CNullModemCable m_cable{CABLE_PORT};
    rig::CHandle m_near;
    rig::CHandle m_far;
};

TEST_F(SerialRig, CommandAndAnswerTravelWithACommEvent)
{
    COverlapped wait;
    DWORD mask = 0;
    OVERLAPPED* operation = wait.Get();
    ASSERT_TRUE(Started(WaitCommEvent(m_near.get(), &mask, operation))) << "error " << GetLastError();

    LARGE_INTEGER frequency, sent, answered;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&sent);
    WriteOverlapped(m_far.get(), "AT\r");

    Finish(m_near.get(), wait, operation);
    EXPECT_TRUE(mask & EV_RXCHAR) << "mask " << mask;
    EXPECT_EQ(ReadOverlapped(m_near.get(), 3), "AT\r");

    WriteOverlapped(m_near.get(), "\r\nOK\r\n");
    EXPECT_EQ(ReadOverlapped(m_far.get(), 6), "\r\nOK\r\n");
    QueryPerformanceCounter(&answered);
    const double roundTripMs =
        1000.0 * double(answered.QuadPart - sent.QuadPart) / double(frequency.QuadPart);
    RecordProperty("round_trip_ms", std::to_string(roundTripMs));
    std::printf("round trip over the cable: %.1f ms\n", roundTripMs);
}

// Closing a port clears the comm mask, then cancels what is pending. Wine ends a pending wait
// when the mask changes; CancelIo alone does not reach the wait, which Wine runs on a thread of
// its own.
TEST_F(SerialRig, ClearingTheMaskAndCancelIoEndAPendingWait)
{
    COverlapped wait;
    DWORD mask = EV_RXCHAR;
    OVERLAPPED* operation = wait.Get();
    ASSERT_FALSE(WaitCommEvent(m_near.get(), &mask, operation));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));

    ASSERT_TRUE(SetCommMask(m_near.get(), 0));
    ASSERT_TRUE(CancelIo(m_near.get()));
    ASSERT_EQ(WaitForSingleObject(wait.Event(), EVENT_TIMEOUT_MS), WAIT_OBJECT_0);
    DWORD transferred = 0;
    GetOverlappedResult(m_near.get(), operation, &transferred, FALSE);
    EXPECT_EQ(mask, 0u);
}

TEST_F(SerialRig, CancelIoEndsAPendingRead)
{
    COverlapped read;
    char buffer[16];
    OVERLAPPED* operation = read.Get();
    ASSERT_FALSE(ReadFile(m_near.get(), buffer, sizeof buffer, nullptr, operation));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));

    ASSERT_TRUE(CancelIo(m_near.get()));
    ASSERT_EQ(WaitForSingleObject(read.Event(), EVENT_TIMEOUT_MS), WAIT_OBJECT_0);
    DWORD transferred = 0;
    EXPECT_FALSE(GetOverlappedResult(m_near.get(), operation, &transferred, FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
}

TEST_F(SerialRig, ASecondHandleShowsTheLineThatTheFirstSet)
{
    rig::CHandle observer = rig::OpenPort(m_cable.NearPort());
    ASSERT_TRUE(observer) << "error " << GetLastError();
    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    ASSERT_TRUE(GetCommState(observer.get(), &dcb));
    EXPECT_EQ(dcb.BaudRate, CARD_BAUD_RATE);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, NOPARITY);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
}

TEST_F(SerialRig, UnpluggingRemovesThePortAndPluggingBringsItBack)
{
    m_near.reset();
    m_far.reset();
    m_cable.Unplug();
    EXPECT_FALSE(rig::OpenPort(m_cable.NearPort()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    m_cable.Plug();
    rig::CHandle nearEnd = rig::OpenPort(m_cable.NearPort());
    rig::CHandle farEnd = rig::OpenPort(m_cable.FarPort());
    ASSERT_TRUE(nearEnd);
    ASSERT_TRUE(farEnd);
    ASSERT_NO_FATAL_FAILURE(SetCardLine(nearEnd.get()));
    ASSERT_NO_FATAL_FAILURE(SetCardLine(farEnd.get()));
    DWORD written = 0, read = 0;
    ASSERT_TRUE(WriteFile(farEnd.get(), "ATZ\r", 4, &written, nullptr));
    char buffer[8] = {};
    ASSERT_TRUE(ReadFile(nearEnd.get(), buffer, 4, &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), "ATZ\r");
}

TEST(BusyPort, OpeningItFailsWithASharingViolation)
{
    constexpr UINT BUSY_PORT = 9;
    {
        rig::CBusyPort busy(BUSY_PORT);
        EXPECT_FALSE(rig::OpenPort(BUSY_PORT));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    EXPECT_FALSE(rig::OpenPort(BUSY_PORT));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

} // namespace
