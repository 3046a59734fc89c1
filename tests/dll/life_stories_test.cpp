// A card's life beside the caller's: traffic on the line, a network that roams, the card pulled out
// while connected, the PC going to sleep, a settings page that lists and probes the devices while the
// card is in use.
#include "card_story.h"

#include <wan/wan_detection.h>

#include <dbt.h>

#include <vector>

namespace
{

constexpr UINT SECOND_CARD_PORT = 8;
// The rate window of Features.ini beside this program, in one-second samples.
constexpr DWORD RATE_WINDOW_SECONDS = 10;
constexpr DWORD STEADY_BYTES_PER_SECOND = 1000;
constexpr DWORD STEADY_BITS_PER_SECOND = 8 * STEADY_BYTES_PER_SECOND;
// The window's samples run from one tick of the library's timer to another, and a tick waits behind
// whatever the card's polls are doing: a tick half a second later than the one at the window's other
// end moves a ten-second window's rate by a twentieth.
constexpr DWORD RATE_TOLERANCE = STEADY_BITS_PER_SECOND / 20;

bool IsSteadyRate(DWORD bitsPerSecond)
{
    return bitsPerSecond + RATE_TOLERANCE >= STEADY_BITS_PER_SECOND &&
           bitsPerSecond <= STEADY_BITS_PER_SECOND + RATE_TOLERANCE;
}

TEST_F(CardStory, ASteadyThousandBytesASecondReadsEightThousandBitsASecond)
{
    OpenUntilRegistered();
    ConnectWith(PacketProfile("internet", ""));
    ras.SetTraffic(STEADY_BYTES_PER_SECOND, STEADY_BYTES_PER_SECOND);
    // Once the window holds only seconds of steady traffic, every report reads the steady rate.
    ASSERT_TRUE(caller.WaitUntil(
        [&]
        {
            const auto stats = caller.Reported().stats;
            return IsSteadyRate(stats.dwTransmitRate) && IsSteadyRate(stats.dwReceiveRate);
        }))
        << "transmit " << caller.Reported().stats.dwTransmitRate << ", receive "
        << caller.Reported().stats.dwReceiveRate << " bit/s";
    // And goes on reading it while the ring of samples fills and wraps round.
    const DWORD wrapped = caller.Reported().stats.dwConnectionSeconds + RATE_WINDOW_SECONDS + 2;
    while (caller.Reported().stats.dwConnectionSeconds < wrapped)
    {
        const size_t reports = caller.Count("UpdateConnectionStats");
        ASSERT_TRUE(caller.WaitUntil([&] { return caller.Count("UpdateConnectionStats") > reports; }));
        const auto stats = caller.Reported().stats;
        EXPECT_PRED1(IsSteadyRate, stats.dwTransmitRate) << stats.dwConnectionSeconds << " s";
        EXPECT_PRED1(IsSteadyRate, stats.dwReceiveRate) << stats.dwConnectionSeconds << " s";
    }
    CWanImplementation::CONNECT_STATS_STRUCT stats{};
    ASSERT_TRUE(wan->GetConnectStatistics(&stats));
    EXPECT_PRED1(IsSteadyRate, stats.dwTransmitRate);
    EXPECT_GE(stats.dwBytesReceived, RATE_WINDOW_SECONDS * STEADY_BYTES_PER_SECOND);
}

class RoamingCardStory : public CardStory
{
protected:
    void SetUp() override
    {
        CardStory::SetUp();
        Card().WithState(
            [](rig::CSimCardState& state)
            {
                state.network.regStat = 5;
                state.network.gprsStat = 5;
            });
    }
};

TEST_F(RoamingCardStory, RefusedRoamingKeepsSearchingUntilTheHomeNetworkIsBack)
{
    caller.allowRoaming = false;
    wan->Open();
    ASSERT_TRUE(caller.WaitUntil([&] { return caller.Count("IsRoamingAllowed") >= 2; }, 30000))
        << caller.Story();
    EXPECT_EQ(caller.Count("NetworkAvailable"), 0u) << "a refused network is not offered";
    EXPECT_FALSE(wan->IsConnected());

    Card().SetGprsRegistration(1);
    Card().SetRegistration(1);
    ASSERT_TRUE(caller.WaitFor("NetworkAvailable", 30000)) << caller.Story();
    EXPECT_FALSE(caller.Reported().roamingNetwork);
}

TEST_F(RoamingCardStory, AllowedRoamingIsOfferedAsRoaming)
{
    OpenUntilRegistered();
    EXPECT_TRUE(caller.Reported().roamingNetwork);
    EXPECT_TRUE(wan->IsRoaming());
}

TEST_F(CardStory, PulledOutWhileConnectedAndPutBackItComesBack)
{
    OpenUntilRegistered();
    ConnectWith(PacketProfile("internet", ""));
    caller.Clear();
    slot->Unplug();
    ASSERT_TRUE(caller.WaitFor("Disconnected")) << caller.Story();
    ASSERT_TRUE(caller.WaitFor("CardNotDetected")) << caller.Story();
    EXPECT_FALSE(wan->IsConnected());
    EXPECT_EQ(ras.Status().dwConnections, 0u) << "the line was hung up";

    caller.Clear();
    slot->Plug();
    ASSERT_TRUE(caller.WaitFor("CardDetected")) << caller.Story();
    ASSERT_TRUE(caller.WaitFor("NetworkAvailable")) << caller.Story();
    caller.Clear();
    ConnectWith(PacketProfile("internet", ""));
}

TEST_F(CardStory, SuspendReturnsOnceTheCardIsClosedAndResumeStartsItAgain)
{
    OpenUntilRegistered();
    caller.Clear();
    rig::BroadcastPower(PBT_APMSUSPEND);
    // The card is closed before the broadcast is answered; the processor tells the caller "Disabled"
    // just after it lets the broadcast go, so that callback may still be on its way.
    EXPECT_NE(rig::OpenPort(CARD_PORT), nullptr) << "the library still holds the card's port";
    ASSERT_TRUE(caller.WaitFor("Disabled")) << caller.Story();
    EXPECT_EQ(caller.Count("Disabled"), 1u) << caller.Story();

    caller.Clear();
    rig::BroadcastPower(PBT_APMRESUMEAUTOMATIC);
    ASSERT_TRUE(caller.WaitFor("CardDetected")) << caller.Story();
    ASSERT_TRUE(caller.WaitFor("NetworkAvailable")) << caller.Story();
}

// The records of one version as GetDeviceInfo writes them for a caller of that version.
template <class RECORD> std::vector<BYTE> DeviceInfoOfVersion(DWORD version, DWORD& count)
{
    DWORD bytes = 0;
    count = 0;
    GetDeviceInfo(&bytes, &count, nullptr);
    std::vector<BYTE> buffer(bytes + sizeof(RECORD));
    RECORD* first = reinterpret_cast<RECORD*>(buffer.data());
    first->Version = version;
    first->Size = sizeof(RECORD);
    EXPECT_EQ(GetDeviceInfo(&bytes, &count, reinterpret_cast<WAN_DEVICE_INFO_STRUCT*>(first)), 0u);
    return buffer;
}

template <class RECORD> void ExpectTheCardIn(DWORD version)
{
    DWORD count = 0;
    std::vector<BYTE> buffer = DeviceInfoOfVersion<RECORD>(version, count);
    ASSERT_EQ(count, 1u) << "version " << version;
    const RECORD& record = *reinterpret_cast<const RECORD*>(buffer.data());
    EXPECT_EQ(record.Version, version);
    EXPECT_EQ(record.Size, sizeof(RECORD));
    EXPECT_EQ(record.DeviceClass, DWORD(WAN_DEV_CLASS_MODEM));
    EXPECT_EQ(record.Interface, DWORD(WAN_DEV_GPRS_GENERIC));
    EXPECT_TRUE(record.Supported);
    EXPECT_STREQ(record.Strings[WAN_DEV_STR_FRIENDLY_NAME], L"Velnor VT-3G Modem") << "version " << version;
    EXPECT_STREQ(record.Strings[WAN_DEV_STR_PORT_NAME], L"COM7");
    EXPECT_STREQ(record.Strings[WAN_DEV_STR_MANUFACTURER], L"Velnor Test");
    EXPECT_STREQ(record.Strings[WAN_DEV_STR_MODEL], L"VT-3G");
    const BYTE* pool = record.Pool;
    for (const wchar_t* text : record.Strings)
        if (text)
        {
            EXPECT_GE(reinterpret_cast<const BYTE*>(text), pool) << "a string outside the record's pool";
            EXPECT_LT(reinterpret_cast<const BYTE*>(text), pool + record.PoolSize);
        }
}

TEST_F(CardStory, CallersOfEachRecordVersionReadTheCardInTheirOwnLayout)
{
    OpenUntilRegistered();
    ExpectTheCardIn<WAN_DEVICE_INFO_STRUCT_V1>(WAN_DEVICE_INFO_VERSION_1);
    ExpectTheCardIn<WAN_DEVICE_INFO_STRUCT_V2>(WAN_DEVICE_INFO_VERSION_2);
    ExpectTheCardIn<WAN_DEVICE_INFO_STRUCT>(WAN_DEVICE_INFO_VERSION);
}

// A settings page lists the devices and probes them all, while the manager has its card open.
DWORD ListAndProbeEveryDevice()
{
    DWORD added = 0, removed = 0, present = 0;
    EXPECT_EQ(DetectDevices(&added, &removed, &present, nullptr), 0u);
    DWORD bytes = 0, count = 0;
    GetDeviceInfo(&bytes, &count, nullptr);
    std::vector<BYTE> buffer;
    DWORD supported = 0;
    DWORD result = 6;
    for (int attempt = 0; attempt < 3 && result == 6; ++attempt)
    {
        buffer.assign(bytes + WAN_DEVICE_INFO_SIZE_V3, 0);
        auto* records = reinterpret_cast<WAN_DEVICE_INFO_STRUCT*>(buffer.data());
        records->Version = WAN_DEVICE_INFO_VERSION;
        records->Size = WAN_DEVICE_INFO_SIZE_V3;
        result = GetDeviceInfo(&bytes, &count, records);
        if (result == 0)
            result = FindSupportedDevices(&bytes, count, &supported, records);
    }
    EXPECT_EQ(result, 0u);
    DWORD found = 0;
    EXPECT_EQ(ProbeDevicesEx(count, &found, reinterpret_cast<WAN_DEVICE_INFO_STRUCT*>(buffer.data()), nullptr,
                             nullptr),
              0u);
    return found;
}

TEST_F(CardStory, TheOpenCardStillWorksAfterASettingsPageProbedAnotherPort)
{
    OpenUntilRegistered();
    rig::CardSlotDescription second;
    second.Port = SECOND_CARD_PORT;
    second.FriendlyName = L"Velnor Second Modem";
    rig::CCardSlot other(second);
    EXPECT_EQ(ListAndProbeEveryDevice(), 2u);
    EXPECT_TRUE(other.Card().WasReceived("AT+CGMI")) << "the other port was probed";

    // The card in use still reports to the manager, and still dials.
    caller.Clear();
    Card().SetRegistration(5);
    Card().SetGprsRegistration(5);
    ASSERT_TRUE(caller.WaitFor("SetRoaming(on)", 30000)) << caller.Story();
    ConnectWith(PacketProfile("internet", ""));
    EXPECT_STREQ(ras.Status().szDialPort, L"COM7");
}

} // namespace
