// The Ericsson adapter card: AT on the card's control device, packet calls made, watched and ended by
// the card's control codes while a connection thread waits for the card and its adapter, and RAS-entry
// profiles dialled and hung up by Remote Access.
#include "vendor_modem_fixture.h"

#include "gsm/ericsson/gprs_modem_ericsson.h"

#include "rasapi32/ras_rig.h"
#include "sim_modem/adapter_card.h"
#include "support/pellum/reg_entry.h"

#include <iphlpapi.h>
#include <raserror.h>

using namespace gsmtest;

namespace
{

constexpr DWORD CONNECTED = 32;
constexpr DWORD DISCONNECTED = 33;
constexpr DWORD DIAL_PROGRESS_CONNECT_DEVICE = 2;

// The driver with the card's control device and adapter in place of the ones Windows would give it.
class CTestEricsson : public GprsModemEricsson
{
public:
    using GprsModemEricsson::GprsModemEricsson;
    using GprsModemEricsson::m_bInRasConnect;
    using GprsModemEricsson::m_dwBytesReceived;
    using GprsModemEricsson::m_dwBytesSent;
    using GprsModemEricsson::m_dwIpAddress;
    using GprsModemEricsson::m_dwPdpContextId;
    using GprsModemEricsson::SetDeviceNameValue;

    rig::CAdapterCard* m_pCard = nullptr;

protected:
    bool SendControl(DWORD code, void* in, DWORD inSize, void* out, DWORD outSize) override
    {
        return m_pModemComm && m_pModemComm->IsOpen() && m_pCard &&
               m_pCard->Control(code, in, inSize, out, outSize);
    }
    bool GetAddress() override
    {
        const DWORD address = m_pCard ? iConvertIp(m_pCard->AdapterAddress().c_str()) : 0;
        SetLocked(m_dwIpAddress, address);
        return address != 0;
    }
};

CUsrConnProfile PacketProfile()
{
    CUsrConnProfile profile;
    profile.m_bValid = true;
    profile.m_dwConnType = 1;
    profile.m_dwServiceType = CUsrConnProfile::SERVICE_TYPE_PACKET;
    profile.m_strApn = "internet";
    profile.m_strDialNumber = "*99#";
    return profile;
}

class EricssonTest : public VendorModemTest<CTestEricsson, rig::CSimModem>
{
protected:
    EricssonTest() { CQDRegEntry(PPP_KEY, HKEY_LOCAL_MACHINE).DeleteValue("NegotiateTime"); }
    ~EricssonTest() override { m_device.reset(); }

    // Opens the driver on a port name it must not use: the card answers on its control device only.
    bool OpenCard(const char* deviceName = "Sony Ericsson GC83 EGPRS Modem")
    {
        Create();
        m_device->m_pCard = &m_adapter;
        m_device->SetDeviceNameValue(deviceName);
        return m_device->OpenDevice("COM99", &m_sink, CALLER_BAUD);
    }
    void Connect(CUsrConnProfile& profile)
    {
        ASSERT_TRUE(m_device->SetUsrConnProfile(&profile));
        ASSERT_TRUE(m_device->Connect(m_hWnd));
        ASSERT_TRUE(WaitForDialEvent(CONNECTED, RAS_STATE_CONNECTED));
    }
    // Waits for the dial event with the state; its RAS error, or ~0 when it did not come.
    bool WaitForDialEvent(DWORD id, DWORD state, DWORD* error = nullptr)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(EVENT_TIMEOUT_MS);
        for (size_t seen = 0;;)
        {
            const auto events = m_sink.Events();
            for (; seen < events.size(); ++seen)
                if (events[seen].id == id && events[seen].pair.dwFirst == state)
                {
                    if (error)
                        *error = events[seen].pair.dwSecond;
                    return true;
                }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !m_sink.WaitFor(id, DWORD(left.count())))
                return false;
        }
    }

    static constexpr char PPP_KEY[] = "SYSTEM\\CurrentControlSet\\Services\\RasMan\\PPP";
    rig::CPortAlias m_control{"GC75_CTRL0", CARD_PORT};
    rig::CAdapterCard m_adapter;
    CUsrConnProfile m_profile = PacketProfile();
};

TEST_F(EricssonTest, ACardOpensOnTheControlDeviceOfItsFamilyAndKeepsContextOne)
{
    // The card names itself after its maker, for which the generic modem would choose context 2.
    m_card.Answer("AT+CGMI", "Sony Ericsson\r\nOK");
    ASSERT_TRUE(OpenCard());
    EXPECT_TRUE(m_device->QueryManufacturersIdentity());
    EXPECT_EQ(m_device->m_dwPdpContextId, 1u);
    m_device.reset();

    // The combo card has a control device of its own name; without it the card does not open.
    EXPECT_FALSE(OpenCard("Sony Ericsson GT Combo EDGE"));
    m_device.reset();
    rig::CPortAlias combo("GTEDG_CTRL0", CARD_PORT);
    EXPECT_TRUE(OpenCard("Sony Ericsson GT Combo EDGE"));
}

TEST_F(EricssonTest, APacketCallGoesUpThroughTheCardAndComesDownAgain)
{
    m_profile.m_strUserName = "velnor";
    m_profile.m_strPassword = CString('p', 45); // longer than the card's field
    m_profile.m_strIpAddress = "10.0.0.012";    // octal part
    m_profile.m_strDns1 = "0x0A.1.2.3";         // hexadecimal part
    m_profile.m_strQos = "1 2 3";
    ASSERT_TRUE(OpenCard());
    Connect(m_profile);
    ASSERT_GE(m_sink.Events().size(), 2u);
    EXPECT_EQ(m_sink.Events()[0].id, CONNECTED);
    EXPECT_EQ(m_sink.Events()[0].pair.dwFirst, DIAL_PROGRESS_CONNECT_DEVICE);
    EXPECT_TRUE(m_card.WasReceived("AT+CGDCONT=1,\"IP\",\"internet\",\"10.0.0.012\""));
    // The QoS goes as the profile writes it.
    EXPECT_TRUE(m_card.WasReceived("AT+CGQREQ=1,1 2 3"));
    EXPECT_TRUE(m_device->IsInRasConnect());
    EXPECT_TRUE(m_log.HasLine(gsm::LOG_CATEGORY, "GprsModemEricsson: Waiting for connection (30 seconds)."));

    const auto requests = m_adapter.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const rig::CAdapterCard::CONNECT_REQUEST& request = requests[0];
    EXPECT_EQ(request.dialString, "*99#");
    EXPECT_EQ(request.userName, "velnor");
    EXPECT_EQ(request.password, std::string(40, 'p'));
    EXPECT_EQ(request.flags, 2u | 4u);
    const BYTE ip[4] = {10, 0, 0, 10}, dns1[4] = {10, 1, 2, 3}, none[4] = {};
    EXPECT_EQ(0, memcmp(request.ipAddress, ip, 4));
    EXPECT_EQ(0, memcmp(request.primaryDns, dns1, 4));
    EXPECT_EQ(0, memcmp(request.secondaryDns, none, 4));
    EXPECT_EQ(0, memcmp(request.reserved, none, 3));

    m_adapter.SetCounters(1200, 3400);
    m_device->GetConnectionStatistics();
    EXPECT_EQ(m_device->m_dwBytesSent, 1200u);
    EXPECT_EQ(m_device->m_dwBytesReceived, 3400u);

    ASSERT_TRUE(m_device->Disconnect(m_hWnd, false));
    DWORD error = ~0u;
    ASSERT_TRUE(WaitForDialEvent(DISCONNECTED, RAS_STATE_DISCONNECTED, &error));
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(m_adapter.Count(rig::CAdapterCard::CODE_DISCONNECT), 1);
    EXPECT_EQ(m_device->m_dwIpAddress, 0u);
    EXPECT_FALSE(m_device->IsInRasConnect());
}

TEST_F(EricssonTest, ACallTheNetworkRefusesEndsWithTheRasErrorOfItsReason)
{
    struct CASE
    {
        DWORD reason;
        DWORD error;
    };
    const CASE cases[] = {{4, ERROR_AUTHENTICATION_FAILURE}, {9, ERROR_UNKNOWN}};
    ASSERT_TRUE(OpenCard());
    for (const CASE& c : cases)
    {
        m_sink.Clear();
        m_adapter.RefuseCalls(c.reason);
        ASSERT_TRUE(m_device->SetUsrConnProfile(&m_profile));
        ASSERT_TRUE(m_device->Connect(m_hWnd));
        DWORD error = ~0u;
        ASSERT_TRUE(WaitForDialEvent(DISCONNECTED, RAS_STATE_DISCONNECTED, &error)) << c.reason;
        EXPECT_EQ(error, c.error) << c.reason;
    }
}

TEST_F(EricssonTest, TheCheckForgivesThreeLostChecksAndReportsTheFourthAndEachOneAfter)
{
    ASSERT_TRUE(OpenCard());
    Connect(m_profile);
    m_sink.Clear();
    m_adapter.Drop(0);
    for (int i = 0; i < GprsModemEricsson::ERICSSON_WAN_MAX_FAIL_COUNT; ++i)
        EXPECT_TRUE(m_device->GetIpAddress());
    EXPECT_EQ(m_sink.Count(DISCONNECTED), 0);
    EXPECT_FALSE(m_device->GetIpAddress());
    EXPECT_FALSE(m_device->GetIpAddress());
    ASSERT_EQ(m_sink.Count(DISCONNECTED), 2);
    EXPECT_EQ(m_sink.Events()[0].pair.dwSecond, DWORD(ERROR_NO_CONNECTION));

    // A status request that fails gives nothing to read: no connection, and no statistics are asked for.
    m_adapter.Fail(rig::CAdapterCard::CODE_STATUS);
    EXPECT_FALSE(m_device->GetIpAddress());
    m_device->GetConnectionStatistics();
    EXPECT_EQ(m_adapter.Count(rig::CAdapterCard::CODE_STATISTICS), 0);
}

TEST_F(EricssonTest, ASecondDriverLeavesTheCallsToTheFirst)
{
    ASSERT_TRUE(OpenCard());
    {
        std::unique_ptr<CTestEricsson, CDeleteDevice> second(new CTestEricsson(m_hWnd, &m_features));
        ASSERT_TRUE(second->SetUsrConnProfile(&m_profile));
        EXPECT_FALSE(second->Connect(m_hWnd));
        EXPECT_FALSE(second->Disconnect(m_hWnd, false));
    }
    // Its end left the first one's status requests working. (Each driver built takes the process's
    // sink away; the connection manager hands it back as it opens the device.)
    GprsDevice::m_pDeviceNotify = &m_sink;
    Connect(m_profile);
}

TEST_F(EricssonTest, TheWaitCountsSecondsAndATimedOutCallIsReportedAsAPppTimeOut)
{
    CQDRegEntry(PPP_KEY, HKEY_LOCAL_MACHINE).SetValue("NegotiateTime", DWORD{1});
    m_adapter.SetAnswerTime(60000);
    ASSERT_TRUE(OpenCard());
    ASSERT_TRUE(m_device->SetUsrConnProfile(&m_profile));
    ASSERT_TRUE(m_device->Connect(m_hWnd));
    DWORD error = 0;
    ASSERT_TRUE(WaitForDialEvent(DISCONNECTED, RAS_STATE_DISCONNECTED, &error));
    EXPECT_EQ(error, DWORD(ERROR_PPP_TIMEOUT));
    EXPECT_TRUE(m_log.HasLine(gsm::LOG_CATEGORY, "GprsModemEricsson: Waiting for connection (1 seconds)."));
    EXPECT_TRUE(m_log.HasLine(gsm::LOG_CATEGORY, "GprsModemEricsson: Connection attempt timed out (IP)."));
}

TEST_F(EricssonTest, TheDeviceGoesOnlyAfterItsConnectionThreadHasEnded)
{
    m_adapter.SetAnswerTime(60000);
    ASSERT_TRUE(OpenCard());
    ASSERT_TRUE(m_device->SetUsrConnProfile(&m_profile));
    ASSERT_TRUE(m_device->Connect(m_hWnd));
    // Deleted at once, while the thread waits for the card.
    m_device.reset();
    EXPECT_TRUE(m_log.HasLine(gsm::LOG_CATEGORY, "GprsModemEricsson: Connection attempt canceled."));
}

TEST_F(EricssonTest, ProfilesTheAdapterCannotCarryAreRefusedAndCallerTextIsChecked)
{
    ASSERT_TRUE(OpenCard());
    EXPECT_FALSE(m_device->SetUsrConnProfile(nullptr));
    struct CASE
    {
        void (*change)(CUsrConnProfile&);
        const char* logged;
    };
    const CASE cases[] = {
        {[](CUsrConnProfile& p) { p.m_bRasEntryValid = true; }, "NDIS RAS entry not supported."},
        {[](CUsrConnProfile& p) { p.m_dwConnType = 3; }, "Invalid connection type (0x0003)."},
        {[](CUsrConnProfile& p) { p.m_strEntryName = "Velnor"; },
         "SetUsrConnProfile RAS entry name not supported."},
    };
    for (const CASE& c : cases)
    {
        CUsrConnProfile profile = PacketProfile();
        c.change(profile);
        EXPECT_FALSE(m_device->SetUsrConnProfile(&profile)) << c.logged;
        EXPECT_TRUE(m_log.HasLine(gsm::LOG_CATEGORY, c.logged));
    }

    // With no profile yet the caller gets the adapter's default profile.
    CUsrConnProfile defaults;
    ASSERT_TRUE(m_device->GetUSrConnProfile(0, defaults));
    EXPECT_EQ(defaults.m_dwConnType, 1u);
    EXPECT_EQ(defaults.m_dwSupportedPdpTypes, 22u);
    EXPECT_EQ(defaults.m_dwProps, 7u);
    EXPECT_FALSE(defaults.m_bRasEntryValid);

    // An authentication text that would end the command is never sent, nor is the call started.
    m_profile.m_strGprsAuth = "1,\"user\"\r\nAT+CFUN=0";
    ASSERT_TRUE(m_device->SetUsrConnProfile(&m_profile));
    EXPECT_FALSE(m_device->Connect(m_hWnd));
    EXPECT_FALSE(m_card.WasReceived("AT+CFUN=0"));
    EXPECT_EQ(m_adapter.Count(rig::CAdapterCard::CODE_CONNECT), 0);
    EXPECT_FALSE(m_device->IsInRasConnect());
    EXPECT_TRUE(m_log.HasLine(gsm::LOG_CATEGORY, "Cannot set QOS parametersup."));
}

TEST(EricssonAdapterTest, TheCardsAdapterIsFoundByItsDescriptionBeforeItsConfigurationId)
{
    IP_ADAPTER_INFO adapters[3] = {};
    strcpy(adapters[0].AdapterName, "{AAAA}");
    strcpy(adapters[0].Description, "Velnor Ethernet");
    strcpy(adapters[1].AdapterName, "{BBBB}");
    strcpy(adapters[1].Description, "Sony Ericsson GT Combo EDGE #2");
    strcpy(adapters[2].AdapterName, "{CCCC}");
    strcpy(adapters[2].Description, "Sony Ericsson Wireless WAN");
    adapters[0].Next = &adapters[1];
    adapters[1].Next = &adapters[2];
    const auto id = [] { return CString("{aaaa}"); };
    EXPECT_EQ(PickEricssonAdapter(adapters, true, id), &adapters[1]);
    EXPECT_EQ(PickEricssonAdapter(adapters, false, id), &adapters[2]);
    adapters[1].Next = nullptr;
    EXPECT_EQ(PickEricssonAdapter(adapters, false, id), &adapters[0]);
    EXPECT_EQ(PickEricssonAdapter(adapters, false, [] { return CString(); }), nullptr);
}

class EricssonRasTest : public EricssonTest
{
protected:
    rig::CRasRig m_ras;
    rig::CRasDialWindow m_window;
};

TEST_F(EricssonRasTest, ARasEntryProfileIsDialledAndHungUpByRemoteAccess)
{
    m_hWnd = m_window.Handle();
    m_profile.m_dwConnType = 2;
    m_profile.m_strEntryName = "Velnor GPRS";
    ASSERT_TRUE(OpenCard());
    ASSERT_TRUE(m_device->SetUsrConnProfile(&m_profile));
    ASSERT_TRUE(m_device->Connect(m_hWnd));
    ASSERT_TRUE(m_window.WaitForState(RASCS_Connected, EVENT_TIMEOUT_MS));
    EXPECT_EQ(m_adapter.Count(rig::CAdapterCard::CODE_CONNECT), 0);

    ASSERT_TRUE(m_device->Disconnect(m_hWnd, true));
    EXPECT_EQ(m_ras.Status().dwConnections, 0u);
    EXPECT_EQ(m_adapter.Count(rig::CAdapterCard::CODE_DISCONNECT), 0);
}

} // namespace
