// The COM port on the rig's cable: opening and its failures, the line it sets, writing and closing.
#include "device/comm/port_comm.h"

#include "rig/null_modem_cable.h"

#include <support/sondrel/log_capture.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace
{

constexpr UINT CABLE_PORT = 7;
constexpr UINT BUSY_PORT = 8;
constexpr UINT MISSING_PORT = 9;

class CSerialPort : public ::testing::Test
{
protected:
    // The line as a second handle on the near end shows it.
    DCB LineOfNearEnd()
    {
        rig::CHandle observer = rig::OpenPort(m_cable.NearPort());
        DCB dcb = {};
        dcb.DCBlength = sizeof dcb;
        EXPECT_TRUE(observer && GetCommState(observer.get(), &dcb));
        return dcb;
    }

    CLogCapture m_log;
    rig::CNullModemCable m_cable{CABLE_PORT};
    CPortComm m_port{nullptr};
};

TEST_F(CSerialPort, OpensBothWaysAndClosesItsThread)
{
    for (bool bPolled : {false, true})
    {
        SCOPED_TRACE(bPolled ? "polled" : "overlapped");
        m_log.Clear();
        ASSERT_EQ(m_port.OpenPort("COM7", 115200, 8, 0, 1, bPolled), 0u);
        EXPECT_TRUE(m_log.HasLine("DEVICE COMM", bPolled ? "CPortComm: OpenPort COM7 @ 115200 bps (Polled)"
                                                         : "CPortComm: OpenPort COM7 @ 115200 bps (Async)"));
        EXPECT_EQ(m_port.OpenPort("COM7", 115200, 8, 0, 1, bPolled), static_cast<DWORD>(ERROR_OPEN_FAILED));
        EXPECT_TRUE(m_log.HasLine("DEVICE COMM", "CPortComm: Port handle seems to be already open"));
        EXPECT_TRUE(m_port.ClosePort());
        EXPECT_TRUE(m_log.HasLine("DEVICE COMM", "CPortComm: Closing port \\\\.\\COM7"));
        EXPECT_TRUE(m_log.HasLine("DEVICE COMM", bPolled ? "CPortComm: PolledIoThread terminated"
                                                         : "CPortComm: IoThread terminated"));
    }
}

TEST_F(CSerialPort, OpeningFailsWithTheReasonAndHoldsNothing)
{
    rig::CBusyPort busy(BUSY_PORT);
    struct CASE
    {
        const char* name;
        DWORD error;
    };
    const CASE cases[] = {
        {nullptr, ERROR_INVALID_PARAMETER},
        {"COM8", ERROR_SHARING_VIOLATION},
        {"COM9", ERROR_FILE_NOT_FOUND},
    };
    static_assert(BUSY_PORT == 8 && MISSING_PORT == 9);
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name ? c.name : "null");
        EXPECT_EQ(m_port.OpenPort(c.name, 115200, 8, 0, 1, false), c.error);
        EXPECT_EQ(m_port.GetLastError(), c.error);
        EXPECT_FALSE(m_port.CompareHandle(INVALID_HANDLE_VALUE));
    }
    EXPECT_TRUE(m_log.Contains("CPortComm: COM8: (32) "));
    // A port that failed holds nothing: the cable's port still opens.
    EXPECT_EQ(m_port.OpenPort("COM7", 115200, 8, 0, 1, false), 0u);
}

TEST_F(CSerialPort, SpaceOrMarkParityAndTwoStopBitsAreOnlyReported)
{
    struct CASE
    {
        DWORD parity;
        char letter;
    };
    for (const CASE& c : {CASE{3, 'S'}, CASE{4, 'M'}})
    {
        ASSERT_EQ(m_port.OpenPort("COM7", 9600, 8, c.parity, 2, false), 0u);
        EXPECT_TRUE(m_log.Contains(("CPortComm: Unknown parity (" + std::to_string(c.parity) + ")").c_str()));
        const DCB line = LineOfNearEnd();
        EXPECT_EQ(line.BaudRate, 9600u);
        EXPECT_EQ(line.Parity, NOPARITY);
        EXPECT_EQ(line.StopBits, ONESTOPBIT);

        DWORD baud = 0, byteSize = 0, stopBits = 0;
        char parity = 0;
        ASSERT_TRUE(m_port.GetPortSettings(&baud, &byteSize, &parity, &stopBits));
        EXPECT_EQ(parity, c.letter);
        EXPECT_EQ(stopBits, 2u);
        m_port.ClosePort();
    }
}

TEST_F(CSerialPort, AWriteWithoutTimeOutReturnsOnceQueuedAndTheBytesGoOut)
{
    ASSERT_EQ(m_port.OpenPort("COM7", 115200, 8, 0, 1, false), 0u);
    rig::CHandle farEnd = rig::OpenPort(m_cable.FarPort());
    ASSERT_TRUE(farEnd);
    const char text[] = "ATE0\r";
    EXPECT_TRUE(m_port.Write(reinterpret_cast<const BYTE*>(text), 5, 0, false));

    COMMTIMEOUTS timeouts = {};
    timeouts.ReadTotalTimeoutConstant = 5000;
    SetCommTimeouts(farEnd.get(), &timeouts);
    char received[8] = {};
    DWORD count = 0;
    ASSERT_TRUE(ReadFile(farEnd.get(), received, 5, &count, nullptr));
    EXPECT_EQ(std::string(received, count), "ATE0\r");
}

// What the port hands over, as its monitor sees it.
struct CReceived
{
    static void Monitor(void* context, BYTE* data, DWORD length, PORT_MONITOR_DATA_TYPE kind)
    {
        auto* self = static_cast<CReceived*>(context);
        if (kind != PORT_MONITOR_RX)
            return;
        std::lock_guard guard(self->lock);
        self->bytes.append(reinterpret_cast<const char*>(data), length);
        self->arrived.notify_all();
    }
    bool WaitFor(const std::string& expected)
    {
        std::unique_lock guard(lock);
        return arrived.wait_for(guard, std::chrono::seconds(20), [&] { return bytes == expected; });
    }

    std::mutex lock;
    std::condition_variable arrived;
    std::string bytes;
};

// Between a card's lines the port's read waits out its time-out with nothing arriving (under Wine that
// read ends with ERROR_TIMEOUT). A quiet line is no I/O error: nothing is logged, the port's last error
// stays clear, and the lines that came before and after it are handed over whole.
TEST_F(CSerialPort, AQuietLineIsNoReadError)
{
    // The far end listens this long for nothing: several of the port's read time-outs go by.
    constexpr DWORD QUIET_SPELL_MS = 4 * (CPortComm::READ_INTERVAL_MS + CPortComm::READ_TOTAL_CONSTANT_MS);
    CReceived received;
    ASSERT_EQ(m_port.OpenPort("COM7", 115200, 8, 0, 1, false), 0u);
    ASSERT_TRUE(m_port.SetMonitor(&CReceived::Monitor, &received));
    rig::CHandle farEnd = rig::OpenPort(m_cable.FarPort());
    ASSERT_TRUE(farEnd);
    COMMTIMEOUTS timeouts = {};
    timeouts.ReadTotalTimeoutConstant = QUIET_SPELL_MS;
    SetCommTimeouts(farEnd.get(), &timeouts);

    std::string sent;
    for (const std::string line : {"\r\nRING\r\n", "\r\n+CREG: 1\r\n"})
    {
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(farEnd.get(), line.data(), DWORD(line.size()), &written, nullptr));
        sent += line;
        ASSERT_TRUE(received.WaitFor(sent)) << received.bytes;
        // The quiet spell: the port sends nothing back.
        char nothing = 0;
        DWORD count = 0;
        ReadFile(farEnd.get(), &nothing, 1, &count, nullptr);
        EXPECT_EQ(count, 0u);
    }
    EXPECT_FALSE(m_log.Contains("ReadFile error"));
    EXPECT_EQ(m_port.GetLastError(), 0u);
}

TEST_F(CSerialPort, AWriteOnAClosedPortFails)
{
    const BYTE text[] = {'A', 'T', '\r'};
    EXPECT_FALSE(m_port.Write(text, 3, 1000, false));
}

} // namespace
