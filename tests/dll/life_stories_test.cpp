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
constexpr DWORD BITS_PER_BYTE = 8;
// The window's samples run from one tick of the library's timer to another, and a tick waits behind
// whatever the card's polls (and the stand-in's own traffic clock) are doing: the window may hold up
// to a second's bytes more or less than its length. The exact check below is the caller's own
// arithmetic; this one only says the rate is the steady one.
constexpr DWORD RATE_TOLERANCE = 2 * STEADY_BITS_PER_SECOND / RATE_WINDOW_SECONDS;

bool IsSteadyRate(DWORD bitsPerSecond)
{
    return bitsPerSecond + RATE_TOLERANCE >= STEADY_BITS_PER_SECOND &&
           bitsPerSecond <= STEADY_BITS_PER_SECOND + RATE_TOLERANCE;
}

using STATS = CWanImplementation::CONNECT_STATS_STRUCT;

// What the caller can work out from its reports alone: a report that opens a new second carries the
// window's sample of that second, the bytes since the report before it. The window's rate is the
// bytes since the report before its oldest sample, over the window's length. Only a full window whose
// seconds each had their report is judged; false when the reports cannot tell.
bool ExpectedRates(const std::vector<STATS>& reports, size_t last, DWORD* transmit, DWORD* receive)
{
    const DWORD newest = reports[last].dwConnectionSeconds;
    if (last == 0 || newest < RATE_WINDOW_SECONDS + 1)
        return false;
    size_t before = last;
    for (DWORD second = newest; second + RATE_WINDOW_SECONDS > newest; --second)
    {
        // The report of this second, then the one before it, which must be the previous second's.
        if (before == 0 || reports[before].dwConnectionSeconds != second ||
            reports[before - 1].dwConnectionSeconds != second - 1)
            return false;
        --before;
    }
    *transmit = static_cast<DWORD>(
        (unsigned long long)(reports[last].dwBytesTransmitted - reports[before].dwBytesTransmitted) *
        BITS_PER_BYTE / RATE_WINDOW_SECONDS);
    *receive = static_cast<DWORD>(
        (unsigned long long)(reports[last].dwBytesReceived - reports[before].dwBytesReceived) *
        BITS_PER_BYTE / RATE_WINDOW_SECONDS);
    return true;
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
    // And goes on reading it while the ring of samples fills and wraps round, each rate exactly what
    // the reports' own byte counts give whenever they can tell.
    const size_t from = caller.Reported().statsReports.size();
    const DWORD wrapped = caller.Reported().stats.dwConnectionSeconds + RATE_WINDOW_SECONDS + 2;
    while (caller.Reported().stats.dwConnectionSeconds < wrapped)
    {
        const size_t reports = caller.Count("UpdateConnectionStats");
        ASSERT_TRUE(caller.WaitUntil([&] { return caller.Count("UpdateConnectionStats") > reports; }));
    }
    const std::vector<STATS> reports = caller.Reported().statsReports;
    int judged = 0;
    for (size_t i = from; i < reports.size(); ++i)
    {
        const STATS& stats = reports[i];
        EXPECT_PRED1(IsSteadyRate, stats.dwTransmitRate) << stats.dwConnectionSeconds << " s";
        EXPECT_PRED1(IsSteadyRate, stats.dwReceiveRate) << stats.dwConnectionSeconds << " s";
        DWORD transmit = 0, receive = 0;
        if (!ExpectedRates(reports, i, &transmit, &receive))
            continue;
        ++judged;
        EXPECT_EQ(stats.dwTransmitRate, transmit) << stats.dwConnectionSeconds << " s";
        EXPECT_EQ(stats.dwReceiveRate, receive) << stats.dwConnectionSeconds << " s";
    }
    EXPECT_GT(judged, 0) << "no window whose every second had its report";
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
