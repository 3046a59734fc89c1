// The gateway port under the AT transport: the stand-in gateway library owns the card's two ports and
// relays the AT port to the rig's cable, with the simulated card on its far end.
#include "device/comm/at_modem_comm.h"
#include "device/comm/nwt_gateway_loader.h"

#include "nwt_gateway_rig.h"
#include "rig/host_command.h"
#include "rig/null_modem_cable.h"
#include "sim_modem/sim_modem.h"
#include "support/sondrel/log_capture.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

constexpr UINT CARD_PORT = 5;
constexpr char CARD_PORT_NAME[] = "COM5";
constexpr long ANSWER_TIMEOUT_MS = 5000;
// Long against the gateway thread's one-second pass.
constexpr DWORD PASS_TIMEOUT_MS = 5000;

class NwtGatewayPortTest : public ::testing::Test
{
protected:
    NwtGatewayPortTest() { CDiagnostic::AddSink(&m_log); }
    ~NwtGatewayPortTest() override
    {
        m_comm.reset();
        if (HasFailure())
            for (const CLogCapture::LINE& line : m_log.GetLines())
                std::printf("log: %s\n", line.line.c_str());
        CDiagnostic::RemoveSink(&m_log);
    }

    DWORD Open()
    {
        m_comm = std::make_unique<CAtModemComm>(m_abort, m_lock);
        m_comm->SetCommType(COMM_TYPE_GATEWAY);
        m_comm->SetLineCompleteFn(CAtModemComm::IsLineComplete, &m_lineEnd);
        return m_comm->OpenComm("NOVATEL", false, 115200, 8, 0, 1);
    }

    rig::CNullModemCable m_cable{CARD_PORT};
    rig::CSimModem m_card{CARD_PORT};
    rig::CNwtGatewayRig m_gateway{CARD_PORT_NAME};
    CLogCapture m_log;
    CEvent m_abortEvent{FALSE, TRUE};
    HANDLE m_abort = m_abortEvent;
    CCriticalSection m_deviceLock;
    CRITICAL_SECTION* m_lock = m_deviceLock;
    LINE_END_STRUCT m_lineEnd{"\r\n", 2};
    std::unique_ptr<CAtModemComm> m_comm;
};

TEST_F(NwtGatewayPortTest, CommandsReachTheCardThroughTheGatewayAndTheLibraryGoesWithTheLastUser)
{
    ASSERT_EQ(Open(), 0u);
    EXPECT_EQ(m_comm->SendCommand("AT\r", AT_RESPONSE_OK, ANSWER_TIMEOUT_MS), AT_SEND_OK);
    EXPECT_EQ(CNwtGatewayLoader::GetUserCount(), 2); // the port and its I/O thread
    EXPECT_TRUE(m_card.WasReceived("AT"));
    EXPECT_TRUE(m_log.Contains("CNwtGatewayLoader NwtGatewayDLL.dll v"));

    EXPECT_TRUE(m_comm->CloseComm());
    EXPECT_EQ(CNwtGatewayLoader::GetUserCount(), 0);
    EXPECT_GE(m_gateway.Calls("ShutDownCard_DLL"), 2u); // by the port, then by the library's last user
    EXPECT_EQ(m_gateway.Calls("ClosePrimaryPort_DLL"), 1u);
    EXPECT_EQ(m_gateway.Calls("CloseSecondaryPort_DLL"), 1u);
    EXPECT_TRUE(m_log.Contains("CNwtGwComm: IoThread terminated"));

    // The port opens again on the same transport.
    ASSERT_EQ(m_comm->OpenComm("NOVATEL", false, 115200, 8, 0, 1), 0u);
    EXPECT_EQ(m_comm->SendCommand("AT\r", AT_RESPONSE_OK, ANSWER_TIMEOUT_MS), AT_SEND_OK);
}

TEST_F(NwtGatewayPortTest, ACardWhoseDataPortStaysClosedStillTakesCommands)
{
    m_gateway.Set(NWTRIG_PRIMARY_OPENS, false);
    ASSERT_EQ(Open(), 0u);
    EXPECT_TRUE(m_log.Contains("CAtModemComm: OpenPrimaryPort failed"));
    EXPECT_EQ(m_comm->SendCommand("AT\r", AT_RESPONSE_OK, ANSWER_TIMEOUT_MS), AT_SEND_OK);
    // Without a valid primary handle there is nothing to register for.
    EXPECT_FALSE(m_comm->RegisterDeviceNotification(nullptr));
    EXPECT_FALSE(m_comm->CompareHandle(INVALID_HANDLE_VALUE));
}

TEST_F(NwtGatewayPortTest, EachRefusalOfTheGatewayFailsTheOpenAndUndoesIt)
{
    struct CASE
    {
        NWTRIG_SWITCH refused;
        const char* line;
    };
    const CASE cases[] = {
        {NWTRIG_MODEM_INSERTED, "CAtModemComm: IsModemInserted failed"},
        {NWTRIG_SECONDARY_OPENS, "CAtModemComm: OpenSecondaryPort failed"},
        {NWTRIG_AT_ALLOWED, "CAtModemComm: SendingATCmdsAllowed failed"},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.line);
        m_gateway.Set(c.refused, false);
        EXPECT_EQ(Open(), DWORD(ERROR_OPEN_FAILED));
        EXPECT_TRUE(m_log.Contains(c.line));
        EXPECT_TRUE(m_log.Contains("CNwtGwComm: NOVATEL: (110)"));
        EXPECT_EQ(CNwtGatewayLoader::GetUserCount(), 0);
        EXPECT_FALSE(m_log.Contains("CNwtGwComm: IoThread terminated"));
        m_gateway.Set(c.refused, true);
        m_log.Clear();
    }
}

TEST_F(NwtGatewayPortTest, AnAtPortThatNeedsWakingIsWrittenALineEndOnIdlePasses)
{
    m_gateway.Set(NWTRIG_SECONDARY_FOR_AT, true);
    m_gateway.Set(NWTRIG_AT_ON_SECONDARY, false);
    ASSERT_EQ(Open(), 0u);
    EXPECT_TRUE(m_log.Contains("CAtModemComm: Cannot do AT commands on secondary port"));
    EXPECT_TRUE(rig::WaitUntil([&] { return m_gateway.Writes("\r\n") >= 2; }, 3 * PASS_TIMEOUT_MS));
    EXPECT_EQ(m_comm->SendCommand("AT\r", AT_RESPONSE_OK, ANSWER_TIMEOUT_MS), AT_SEND_OK);
}

TEST_F(NwtGatewayPortTest, AGatewayThatKeepsRefusingWritesEndsTheThreadAndTheWriterTimesOut)
{
    ASSERT_EQ(Open(), 0u);
    m_gateway.Set(NWTRIG_WRITE_FAILS, true);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(m_comm->SendCommand("AT\r", AT_RESPONSE_OK, ANSWER_TIMEOUT_MS), AT_SEND_OK);
    EXPECT_TRUE(
        rig::WaitUntil([&] { return m_log.Contains("CNwtGwComm: IoThread terminated"); }, PASS_TIMEOUT_MS));
    EXPECT_TRUE(m_log.Contains("CNwtGwComm: IoThread NwtWrite failed"));
    EXPECT_FALSE(m_card.WasReceived("AT"));
}

} // namespace
