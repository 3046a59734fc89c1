// A caller's view of enumeration: devices plugged into the setup classes appear, go and come back, and
// every caller version gets the list in its own layout.
#include "detection_fixture.h"

#include <support/pellum/app_settings.h>
#include <support/sondrel/log_capture.h>

#include <cstring>

namespace
{

const std::wstring kPortName = L"Velnor Test Port (COM21)";
const std::wstring kModemName = L"Velnor Test Modem";

class Enumeration : public DetectionTest
{
};

// The first round passes no earlier list, so everything present counts as new. The second passes
// the list read in between, and only the differences count: one modem unplugged, one port added,
// and the total unchanged.
TEST_F(Enumeration, PresentDevicesAreNewAndAGoneOneIsRemoved)
{
    // The machine may have ports or modems of its own, so later counts are relative to this one.
    const DWORD before = DetectAll();
    auto port =
        Plug(PortDescription(kPortName, L"COM21", {L"USB\\VID_0001&PID_0002&MI_00", L"USB\\VID_0001"}));
    auto modem = Plug(ModemDescription(kModemName, L"COM22"));

    // The 99s show that both counters are really written, including the one that must become 0.
    DWORD added = 99, removed = 99, count = 0;
    ASSERT_EQ(WAN_RESULT_OK, DetectDevices(&added, &removed, &count, nullptr));
    EXPECT_EQ(before + 2, added);
    EXPECT_EQ(0u, removed);
    EXPECT_EQ(before + 2, count);

    DEVICE_LIST previous = ReadDeviceList();
    const WAN_DEVICE_INFO_STRUCT* portRecord = previous.Find(kPortName);
    ASSERT_NE(portRecord, nullptr);
    EXPECT_EQ(L"COM21", StringOf(*portRecord, WAN_DEV_STR_PORT_NAME));
    EXPECT_EQ(WAN_DEV_CLASS_PORTS, portRecord->DeviceClass);
    EXPECT_EQ(WAN_DEV_ORIGIN_ENUMERATION, portRecord->Origin);
    // The comparison reads up to the first zero, so it sees the first of the two hardware IDs,
    // which must be the one given first.
    EXPECT_EQ(std::wstring(L"USB\\VID_0001&PID_0002&MI_00"), portRecord->Strings[WAN_DEV_STR_HARDWARE_IDS]);
    EXPECT_EQ(port->InstanceId(), StringOf(*portRecord, WAN_DEV_STR_INSTANCE_ID));
    const WAN_DEVICE_INFO_STRUCT* modemRecord = previous.Find(kModemName);
    ASSERT_NE(modemRecord, nullptr);
    EXPECT_EQ(L"COM22", StringOf(*modemRecord, WAN_DEV_STR_PORT_NAME));
    EXPECT_EQ(WAN_DEV_CLASS_MODEM, modemRecord->DeviceClass);

    modem->Unplug();
    auto other = Plug(PortDescription(L"Velnor Other Port (COM23)", L"COM23"));
    // count goes in as the number of records in previous and comes back as the number of devices
    // now present. Find keeps using previous.count, which this call does not touch.
    count = previous.count;
    ASSERT_EQ(WAN_RESULT_OK, DetectDevices(&added, &removed, &count, previous.Records()));
    EXPECT_EQ(1u, added);
    EXPECT_EQ(1u, removed);
    EXPECT_EQ(before + 2, count);
    // A vanished device keeps its record in the caller's list and is only marked there, so
    // pointers and positions stay as they were.
    EXPECT_EQ(1, previous.Find(kModemName)->NotPresent);
    EXPECT_EQ(0, previous.Find(kPortName)->NotPresent);
}

// Nothing is plugged or unplugged between the two enumerations. The flag set by hand in the
// caller's list is enough to make the present port count once as removed and once as added.
TEST_F(Enumeration, AHandheldReachedByTheRimProbeCountsAsGoneAndNew)
{
    auto port = Plug(PortDescription(kPortName, L"COM21"));
    DetectAll();
    DEVICE_LIST previous = ReadDeviceList();
    WAN_DEVICE_INFO_STRUCT* record = previous.Find(kPortName);
    ASSERT_NE(record, nullptr);
    record->Features[WAN_DEV_FEAT_RIM_PROBE] = 1;

    DWORD added = 0, removed = 0, count = previous.count;
    ASSERT_EQ(WAN_RESULT_OK, DetectDevices(&added, &removed, &count, previous.Records()));
    EXPECT_EQ(1u, added);
    EXPECT_EQ(1u, removed);
    EXPECT_EQ(1, record->NotPresent);
}

// The first modem has no port in either place, the second has one only in PortName, and the last
// device is a port with hardware IDs but neither name nor description.
TEST_F(Enumeration, PortsComeFromTheModemsDriverKeyOrTheirOwnDeviceKey)
{
    CLogCapture log;
    rig::DeviceDescription bare = ModemDescription(L"Velnor Portless Modem", L"");
    auto portless = Plug(bare);
    rig::DeviceDescription devicePort = ModemDescription(L"Velnor Device-Key Modem", L"");
    devicePort.PortName = L"COM24";
    auto keyed = Plug(devicePort);
    rig::DeviceDescription nameless = PortDescription(L"", L"COM25", {L"WANRIG\\NAMELESS"});
    nameless.Description = L"";
    auto unnamed = Plug(nameless);
    DetectAll();

    DEVICE_LIST list = ReadDeviceList();
    ASSERT_NE(list.Find(L"Velnor Portless Modem"), nullptr);
    // The pointer itself is tested, since StringOf would turn null into an empty string and hide
    // the difference.
    EXPECT_EQ(nullptr, list.Find(L"Velnor Portless Modem")->Strings[WAN_DEV_STR_PORT_NAME]);
    EXPECT_TRUE(
        log.HasLine("WAN DM", "CDeviceManager: Device Velnor Portless Modem has no associated port."));
    ASSERT_NE(list.Find(L"Velnor Device-Key Modem"), nullptr);
    EXPECT_EQ(L"COM24", StringOf(*list.Find(L"Velnor Device-Key Modem"), WAN_DEV_STR_PORT_NAME));
    // Without a friendly name the record cannot be picked out by Find, so the loop looks for its
    // port.
    bool namelessListed = false;
    for (DWORD index = 0; index < list.count; ++index)
        namelessListed |= StringOf(list.Records()[index], WAN_DEV_STR_PORT_NAME) == L"COM25";
    EXPECT_TRUE(namelessListed) << "a port with hardware IDs but no friendly name is listed";
}

TEST_F(Enumeration, SizesOnlyAndTooSmallBuffersReportWhatIsNeeded)
{
    auto port = Plug(PortDescription(kPortName, L"COM21"));
    const DWORD present = DetectAll();

    DWORD bytes = 0, count = 0;
    EXPECT_EQ(WAN_RESULT_BUFFER_TOO_SMALL, GetDeviceInfo(&bytes, &count, nullptr));
    EXPECT_EQ(present, count);
    // The size covers the strings as well as the fixed records, so it has to exceed count times
    // the record size.
    EXPECT_GT(bytes, present * WAN_DEVICE_INFO_SIZE_V3);

    // Here the capacity is already large enough and there is no buffer, so the call succeeds and
    // copies nothing. The same call with a capacity of 0 reported "too small" above.
    DWORD sizeOnly = 0, enough = count;
    EXPECT_EQ(WAN_RESULT_OK, GetDeviceInfo(&sizeOnly, &enough, nullptr))
        << "capacity suffices, nothing copied";

    // Two bytes short is one wide character, the smallest shortage a string can have. The call
    // must report the full size again so that the caller can retry.
    std::vector<BYTE> small(bytes - 2, 0);
    auto* records = reinterpret_cast<WAN_DEVICE_INFO_STRUCT*>(small.data());
    records->Version = WAN_DEVICE_INFO_VERSION;
    records->Size = WAN_DEVICE_INFO_SIZE_V3;
    DWORD smallBytes = static_cast<DWORD>(small.size()), capacity = count;
    EXPECT_EQ(WAN_RESULT_BUFFER_TOO_SMALL, GetDeviceInfo(&smallBytes, &capacity, records));
    EXPECT_EQ(bytes, smallBytes);

    DWORD nullBytes = 0;
    EXPECT_EQ(WAN_RESULT_INVALID_PARAMETER, GetDeviceInfo(&nullBytes, nullptr, nullptr));
    // A size without a buffer contradicts itself and is refused, unlike the size query with bytes
    // at 0.
    DWORD someBytes = 200;
    EXPECT_EQ(WAN_RESULT_INVALID_PARAMETER, GetDeviceInfo(&someBytes, &capacity, nullptr));
}

TEST_F(Enumeration, AVersion3CallerGetsTheListLastFirstWithItsStringsInItsBuffer)
{
    auto first = Plug(PortDescription(L"Velnor First (COM21)", L"COM21"));
    auto second = Plug(PortDescription(L"Velnor Second (COM22)", L"COM22"));
    DetectAll();
    DEVICE_LIST list = ReadDeviceList();
    const BYTE* begin = list.buffer.data();
    const BYTE* end = begin + list.bytes;
    for (DWORD index = 0; index < list.count; ++index)
    {
        const WAN_DEVICE_INFO_STRUCT& record = list.Records()[index];
        EXPECT_EQ(WAN_DEVICE_INFO_VERSION, record.Version);
        // Every string slot is checked, not just the named ones. A pointer into the manager's own
        // memory would look right here and fail later, once that memory changed.
        for (const wchar_t* text : record.Strings)
        {
            if (!text)
                continue;
            EXPECT_TRUE(reinterpret_cast<const BYTE*>(text) >= begin &&
                        reinterpret_cast<const BYTE*>(text) < end)
                << "a string of record " << index << " lies outside the caller's buffer";
        }
    }
    // The platform lists a class in the order the devices were made; the caller sees it reversed.
    ASSERT_NE(list.Find(L"Velnor First (COM21)"), nullptr);
    // Both pointers lead into one buffer, so the lower address is the earlier record: the port
    // plugged second has to come before the first.
    EXPECT_LT(list.Find(L"Velnor Second (COM22)"), list.Find(L"Velnor First (COM21)"));
}

// What an older caller's buffer must look like after GetDeviceInfo.
struct OLDER_CALLER
{
    DWORD version;
    DWORD size;
};

class OlderCallers : public Enumeration, public ::testing::WithParamInterface<OLDER_CALLER>
{
};

// RECORD sets the distance between records, so the same buffer read with another version's
// structure would go wrong from the second record on. The found flag keeps an empty or misread
// list from passing, because the loop alone would then check nothing.
template <typename RECORD> void ExpectOwnLayout(std::vector<BYTE>& buffer, DWORD count, DWORD version)
{
    const auto* records = reinterpret_cast<const RECORD*>(buffer.data());
    const BYTE* begin = buffer.data();
    const BYTE* end = begin + buffer.size();
    bool found = false;
    for (DWORD index = 0; index < count; ++index)
    {
        EXPECT_EQ(version, records[index].Version);
        EXPECT_EQ(sizeof(RECORD), records[index].Size);
        const wchar_t* name = records[index].Strings[WAN_DEV_STR_FRIENDLY_NAME];
        if (!name)
            continue;
        EXPECT_TRUE(reinterpret_cast<const BYTE*>(name) >= begin &&
                    reinterpret_cast<const BYTE*>(name) < end);
        // kPortName is a std::wstring, so this compares the text and not the pointers.
        if (kPortName == name)
        {
            found = true;
            EXPECT_EQ(std::wstring(L"COM21"), records[index].Strings[WAN_DEV_STR_PORT_NAME]);
            EXPECT_EQ(WAN_DEV_CLASS_PORTS, records[index].DeviceClass);
        }
    }
    EXPECT_TRUE(found);
}

TEST_P(OlderCallers, GetTheirOwnLayoutWithStringsInTheirBuffer)
{
    auto port = Plug(PortDescription(kPortName, L"COM21"));
    DetectAll();
    DWORD bytes = 0, count = 0;
    // The size is asked for before any version is known, and it has to be enough for the older
    // layouts too, since the next call must succeed with it.
    GetDeviceInfo(&bytes, &count, nullptr);

    // The 0xCC fill makes fields that the call leaves unwritten show up as wrong values or
    // pointers outside the buffer, where zeros might pass unnoticed.
    std::vector<BYTE> buffer(bytes, 0xCC);
    // Version and size are the first two DWORDs of either layout, so they can be written before
    // the structure type is chosen.
    reinterpret_cast<DWORD*>(buffer.data())[0] = GetParam().version;
    reinterpret_cast<DWORD*>(buffer.data())[1] = GetParam().size;
    DWORD capacity = count;
    ASSERT_EQ(WAN_RESULT_OK,
              GetDeviceInfo(&bytes, &capacity, reinterpret_cast<WAN_DEVICE_INFO_STRUCT*>(buffer.data())));
    ASSERT_EQ(count, capacity);
    // The layout is a template argument and so fixed when compiling, which is why the version read
    // at run time has to select between two calls.
    if (GetParam().version == 1)
        ExpectOwnLayout<WAN_DEVICE_INFO_STRUCT_V1>(buffer, count, 1);
    else
        ExpectOwnLayout<WAN_DEVICE_INFO_STRUCT_V2>(buffer, count, 2);
}

INSTANTIATE_TEST_SUITE_P(Versions, OlderCallers,
                         ::testing::Values(OLDER_CALLER{1, WAN_DEVICE_INFO_SIZE_V1},
                                           OLDER_CALLER{2, WAN_DEVICE_INFO_SIZE_V2}));

TEST_F(Enumeration, AWrongHeaderIsRefusedAndChangesNothing)
{
    auto port = Plug(PortDescription(kPortName, L"COM21"));
    DetectAll();
    DEVICE_LIST previous = ReadDeviceList();
    std::vector<BYTE> buffer(previous.bytes + WAN_DEVICE_INFO_SIZE_V3, 0x5A);
    // Version 2 by itself is accepted, as the older callers show; it is the size beside it that
    // does not fit. Both fields have to agree before a call may touch the records.
    reinterpret_cast<DWORD*>(buffer.data())[0] = 2;
    reinterpret_cast<DWORD*>(buffer.data())[1] = 148;
    // Copied after the header is written, so the comparison at the end covers the header as well
    // as the 0x5A fill. One changed byte from any of the four calls would fail it.
    const std::vector<BYTE> untouched = buffer;
    auto* records = reinterpret_cast<WAN_DEVICE_INFO_STRUCT*>(buffer.data());

    DWORD bytes = static_cast<DWORD>(buffer.size()), count = previous.count, supported = 7;
    EXPECT_EQ(WAN_RESULT_INVALID_VERSION, GetDeviceInfo(&bytes, &count, records));
    EXPECT_EQ(WAN_RESULT_INVALID_VERSION, FindSupportedDevices(&bytes, count, &supported, records));
    DWORD added = 0, removed = 0;
    EXPECT_EQ(WAN_RESULT_INVALID_VERSION, DetectDevices(&added, &removed, &count, records));
    EXPECT_EQ(WAN_RESULT_INVALID_VERSION, ProbeDevices(count, &added, records));
    EXPECT_EQ(untouched, buffer);
}

TEST_F(Enumeration, ArgumentsOutOfRangeAreRefusedFirst)
{
    DWORD count = 1, added = 0, removed = 0, supported = 5, bytes = 0;
    EXPECT_EQ(WAN_RESULT_INVALID_PARAMETER, DetectDevices(&added, &removed, &count, nullptr));
    // Both the capacity of 0 and the null list are wrong here, and the result shows that the
    // capacity is judged first. supported drops from 5 to 0 although the call is refused, so a
    // caller never reads a stale count.
    EXPECT_EQ(WAN_RESULT_INVALID_VALUE, FindSupportedDevices(&bytes, 0, &supported, nullptr));
    EXPECT_EQ(0u, supported);
    // ProbeDevices follows the same order: a count of 0 gives INVALID_VALUE even with a null list,
    // and only a valid count brings the null list to light.
    EXPECT_EQ(WAN_RESULT_INVALID_VALUE, ProbeDevices(0, &added, nullptr));
    EXPECT_EQ(WAN_RESULT_INVALID_PARAMETER, ProbeDevices(1, &added, nullptr));
    EXPECT_EQ(WAN_RESULT_INVALID_PARAMETER, InitDeviceDetection(nullptr));
}

TEST_F(Enumeration, InitRefusesAnUnknownRootAndLeavesTheRegistryRootAlone)
{
    WAN_DEV_DETECT_INIT_STRUCT init{3, WAN_DEV_DETECT_INIT_SIZE, WAN_DEV_DETECT_LOCAL_MACHINE, L"Velnor",
                                    L"Tester"};
    ASSERT_EQ(WAN_RESULT_OK, InitDeviceDetection(&init));
    EXPECT_EQ(HKEY_LOCAL_MACHINE, CAppSettings::RegRoot());
    EXPECT_EQ(CString("Velnor"), CAppSettings::GetVendorName());

    // The root was moved to HKEY_LOCAL_MACHINE above, so an unchanged root after this refusal
    // shows that the value is checked before anything is stored.
    init.CurrentUser = 2;
    EXPECT_EQ(WAN_RESULT_INVALID_VALUE, InitDeviceDetection(&init));
    EXPECT_EQ(HKEY_LOCAL_MACHINE, CAppSettings::RegRoot());
    // Version 2 with a size 4 too large is refused, and the same structure passes once only the
    // size is put right. That success also shows that both names may be null, and it leaves the
    // settings on HKEY_CURRENT_USER.
    init = {2, WAN_DEV_DETECT_INIT_SIZE + 4, WAN_DEV_DETECT_CURRENT_USER, nullptr, nullptr};
    EXPECT_EQ(WAN_RESULT_INVALID_VERSION, InitDeviceDetection(&init));
    init.Size = WAN_DEV_DETECT_INIT_SIZE;
    EXPECT_EQ(WAN_RESULT_OK, InitDeviceDetection(&init));
    EXPECT_EQ(HKEY_CURRENT_USER, CAppSettings::RegRoot());
}

// The event stays set from call to call: none of the four uses it up, and only the explicit FALSE
// lets detection run again.
TEST_F(Enumeration, EveryCallEndsWith18WhileTheAbortEventIsSet)
{
    ASSERT_EQ(WAN_RESULT_OK, AbortDeviceDetection(TRUE));
    DWORD added = 0, removed = 0, count = 0, bytes = 0;
    EXPECT_EQ(WAN_RESULT_ABORTED, DetectDevices(&added, &removed, &count, nullptr));
    EXPECT_EQ(WAN_RESULT_ABORTED, GetDeviceInfo(&bytes, &count, nullptr));
    WAN_DEVICE_INFO_STRUCT record{};
    record.Version = WAN_DEVICE_INFO_VERSION;
    record.Size = WAN_DEVICE_INFO_SIZE_V3;
    bytes = sizeof(record);
    EXPECT_EQ(WAN_RESULT_ABORTED, FindSupportedDevices(&bytes, 1, &added, &record));
    // The record asks for a probe, so the call has work to do and its result cannot come from an
    // empty round.
    record.RequiresProbe = 1;
    EXPECT_EQ(WAN_RESULT_ABORTED, ProbeDevices(1, &added, &record));
    ASSERT_EQ(WAN_RESULT_OK, AbortDeviceDetection(FALSE));
    EXPECT_EQ(WAN_RESULT_OK, DetectDevices(&added, &removed, &count, nullptr));
}

// Links that lead into one list are turned towards the copies with the same identity, here the
// same port name. COM1 has a copy, copies[0] itself, so MainDevice ends there; COM2 has none, so
// its link becomes null. One lost link makes the whole call fail, but the other is still repaired.
TEST(DeviceLinks, ALinkWithoutATargetOfTheSameIdentityBecomesNullAndFails)
{
    wchar_t portA[] = L"COM1";
    wchar_t portB[] = L"COM2";
    WAN_DEVICE_INFO_STRUCT list[2] = {};
    list[0].Strings[WAN_DEV_STR_PORT_NAME] = portA;
    list[1].Strings[WAN_DEV_STR_PORT_NAME] = portB;
    WAN_DEVICE_INFO_STRUCT copies[1] = {};
    copies[0].Strings[WAN_DEV_STR_PORT_NAME] = portA;
    copies[0].MainDevice = &list[0];          // has a copy of the same identity
    copies[0].SecondaryPortDevice = &list[1]; // has none
    EXPECT_EQ(WAN_RESULT_FAILED, RepointDeviceLinks(copies, 1, nullptr));
    EXPECT_EQ(&copies[0], copies[0].MainDevice);
    EXPECT_EQ(nullptr, copies[0].SecondaryPortDevice);
}

TEST(PortNames, CompareAsWholeNamesAndStayTerminatedInAField)
{
    // COM1 is a prefix of COM10, so both orders are tried: a comparison limited to the length of
    // either name would accept one of them.
    EXPECT_FALSE(IsSamePortName(L"COM1", "COM10"));
    EXPECT_FALSE(IsSamePortName(L"COM10", "COM1"));
    EXPECT_TRUE(IsSamePortName(L"COM10", "COM10"));
    EXPECT_FALSE(IsSamePortName(nullptr, "COM1"));

    char field[16];
    // The fill leaves no zero in the field, so the terminator found later must come from
    // CopyPortName.
    std::memset(field, 'x', sizeof(field));
    CopyPortName(field, sizeof(field), "\\\\.\\COMPORT12345678");
    EXPECT_EQ('\0', field[15]);
    // Sixteen bytes hold 15 characters and the terminator: 4 for the device prefix, 7 for COMPORT
    // and the first 4 of the 8 digits.
    EXPECT_EQ(std::string("\\\\.\\COMPORT1234"), field);
    // A shorter name copied over a longer one has to end after its own 4 characters, or the rest
    // of the old name would show through.
    CopyPortName(field, sizeof(field), "COM5");
    EXPECT_EQ(std::string("COM5"), field);
}

} // namespace
