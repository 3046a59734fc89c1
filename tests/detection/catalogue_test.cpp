// The catalogue: which entry recognises which record, what its parameters do, and how the records of
// one device are linked.
#include "detection_fixture.h"

#include "detection/device_file.h"

#include <support/sondrel/log_capture.h>

#include <cstdio>
#include <string>

namespace
{

// Puts the XML under one fixed name in the temp directory and returns the path for Load. Each call
// opens the file with "wb", so a second call replaces what the first one wrote, and a path kept
// from earlier then leads to the new contents.
std::string TempCatalogue(const std::string& xml)
{
    char directory[MAX_PATH];
    GetTempPathA(MAX_PATH, directory);
    const std::string path = std::string(directory) + "wan-catalogue-test.xml";
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fputs(xml.c_str(), file);
    std::fclose(file);
    return path;
}

// A record as the enumeration builds it, with its own strings.
struct TEST_RECORD
{
    // Strings holds pointers into this object's own name and ids, so the record is usable only
    // while the object lives. A null friendlyName or empty hardwareIds leaves the matching pointer
    // unset, which is how a case describes a record without that string; L"" as friendly name
    // gives a pointer to an empty string instead.
    TEST_RECORD(DWORD deviceClass, const wchar_t* friendlyName, std::wstring hardwareIds = L"")
        : name(friendlyName ? friendlyName : L""), ids(std::move(hardwareIds))
    {
        record.Version = WAN_DEVICE_INFO_VERSION;
        record.Size = WAN_DEVICE_INFO_SIZE_V3;
        record.DeviceClass = deviceClass;
        if (friendlyName)
            record.Strings[WAN_DEV_STR_FRIENDLY_NAME] = name.data();
        if (!ids.empty())
        {
            // Together with the terminator that std::wstring keeps after its data, this zero ends
            // the list with two zeros: "A\0B" becomes "A\0B\0\0". It has to come before data() is
            // taken, because push_back may move the text.
            ids.push_back(L'\0');
            record.Strings[WAN_DEV_STR_HARDWARE_IDS] = ids.data();
        }
    }
    // A match may add strings to the record. They are released in the destructor's body, which
    // runs before name and ids are destroyed, so the record's pointers still lead to live text at
    // that point.
    ~TEST_RECORD() { FreeDevicePool(record); }
    std::wstring name;
    std::wstring ids; // the strings separated by L'\0'
    WAN_DEVICE_INFO_STRUCT record{};
};

// Loads the entries under a root of version 1.1 into a fresh catalogue and matches the one record.
// The match writes through DeviceInfo into subject.record, and the catalogue is destroyed on
// return, so callers read flags and parameters from their own record afterwards.
bool Matches(const std::string& entries, TEST_RECORD& subject)
{
    CDeviceFile catalogue;
    EXPECT_TRUE(catalogue.Load(TempCatalogue("<devices version=\"1.1\">" + entries + "</devices>").c_str()));
    DEVICE_MATCH_STRUCT match;
    match.DeviceInfo = &subject.record;
    return catalogue.MatchDevice(&match);
}

// One row holds the catalogue entries, the record to build and the verdict, which the test checks
// both as MatchDevice's return value and as the record's Supported flag.
struct MATCH_CASE
{
    const char* what;
    const char* entries;
    DWORD deviceClass;
    const wchar_t* friendlyName;
    const wchar_t* hardwareIds; // separated by '|'
    bool matches;
};

// A zero inside a literal would end the text when it is converted from a plain pointer, so the
// table writes '|' and this swaps it: "A|B" becomes three characters with a zero in the middle.
// Null gives an empty string, which leaves the record without hardware IDs.
std::wstring Ids(const wchar_t* text)
{
    std::wstring ids = text ? text : L"";
    for (wchar_t& c : ids)
        if (c == L'|')
            c = L'\0';
    return ids;
}

class CatalogueMatch : public ::testing::TestWithParam<MATCH_CASE>
{
};

TEST_P(CatalogueMatch, RecognisesWhatItShould)
{
    const MATCH_CASE& test = GetParam();
    TEST_RECORD subject(test.deviceClass, test.friendlyName, Ids(test.hardwareIds));
    EXPECT_EQ(test.matches, Matches(test.entries, subject)) << test.what;
    // Supported is read only after the line above has run the match. Both must agree with the
    // table, so a match that returns the right value but leaves the flag wrong still fails.
    EXPECT_EQ(test.matches, subject.record.Supported != 0) << test.what;
}

// With partial set, the id is a prefix of the friendly name; the same id without it, in kExactFn,
// has to equal the whole name.
const char kPartialFn[] = R"(<d id="Velnor HS" matchtype="fn" partial="true"/>)";
const char kExactFn[] = R"(<d id="Velnor HS" matchtype="fn"/>)";
const char kFirstId[] = R"(<d id="USB\VID_1" matchtype="hi"/>)";
const char kPortOnly[] = R"(<d id="Velnor" matchtype="fn" partial="yes" matchclass="port"/>)";

// "Velnor HS" meets "Velnor HS 2300" as a prefix but not as an exact name. Of two hardware IDs
// only the first one counts, so USB\VID_2 in second place finds nothing. In "exact after partial"
// the second entry is exact: if partial="true" leaked over from the first, "Velnor" would wrongly
// accept "Velnor HS". An entry without matchclass accepts modem and port records alike.
INSTANTIATE_TEST_SUITE_P(
    Entries, CatalogueMatch,
    ::testing::Values(
        MATCH_CASE{"partial name prefix", kPartialFn, WAN_DEV_CLASS_MODEM, L"Velnor HS 2300", nullptr, true},
        MATCH_CASE{"exact name with more text", kExactFn, WAN_DEV_CLASS_MODEM, L"Velnor HS 2300", nullptr,
                   false},
        MATCH_CASE{"exact name", kExactFn, WAN_DEV_CLASS_MODEM, L"Velnor HS", nullptr, true},
        MATCH_CASE{"name case differs", kExactFn, WAN_DEV_CLASS_MODEM, L"velnor hs", nullptr, false},
        MATCH_CASE{"first hardware ID", kFirstId, WAN_DEV_CLASS_PORTS, L"x", L"USB\\VID_1|USB\\VID_2", true},
        MATCH_CASE{"later hardware ID", R"(<d id="USB\VID_2" matchtype="hi"/>)", WAN_DEV_CLASS_PORTS, L"x",
                   L"USB\\VID_1|USB\\VID_2", false},
        MATCH_CASE{"port entry, modem record", kPortOnly, WAN_DEV_CLASS_MODEM, L"Velnor A", nullptr, false},
        MATCH_CASE{"port entry, port record", kPortOnly, WAN_DEV_CLASS_PORTS, L"Velnor A", nullptr, true},
        MATCH_CASE{"no class, modem record", kPartialFn, WAN_DEV_CLASS_MODEM, L"Velnor HS", nullptr, true},
        MATCH_CASE{"no class, port record", kPartialFn, WAN_DEV_CLASS_PORTS, L"Velnor HS", nullptr, true},
        MATCH_CASE{"exact after partial",
                   R"(<d id="Other" matchtype="fn" partial="true"/>)"
                   R"(<d id="Velnor" matchtype="fn"/>)",
                   WAN_DEV_CLASS_MODEM, L"Velnor HS", nullptr, false},
        MATCH_CASE{"unknown match type", R"(<d id="Velnor" matchtype="name" partial="true"/>)",
                   WAN_DEV_CLASS_MODEM, L"Velnor HS", nullptr, false},
        MATCH_CASE{"record without the string", kFirstId, WAN_DEV_CLASS_PORTS, L"x", nullptr, false}));

TEST(CatalogueParameters, BooleansNumbersAndDefaults)
{
    // The first entry matches by prefix and supplies its own values; the last one, with the id
    // Defaults, fills gaps. PinLock is set only there and arrives as 4. RequiresProbe is given in
    // both, but "TRUE" is not taken as a value, so the default "no" stands.
    const std::string entries = R"(
        <d id="Velnor" matchtype="fn" partial="true">
            <p id="Interface">0x1F</p>
            <p id="RequiresProbe">TRUE</p>
            <p id="CardType">017</p>
            <p id="Services">abc</p>
            <p>12</p>
            <p id="SmsMems">3</p><p id="SmsMems">5</p>
        </d>
        <d id="Defaults"><p id="RequiresProbe">no</p><p id="PinLock">4</p><p id="CardType">9</p></d>)";
    TEST_RECORD subject(WAN_DEV_CLASS_MODEM, L"Velnor HS");
    ASSERT_TRUE(Matches(entries, subject));
    EXPECT_EQ(0x1Fu, subject.record.Interface);
    EXPECT_EQ(0, subject.record.RequiresProbe) << "TRUE in capitals leaves the default of the last entry";
    EXPECT_EQ(4u, subject.record.Features[WAN_DEV_FEAT_PIN_LOCK]);
    // The leading zero makes the text octal: 017 is 15. A decimal reading would give 17, and a
    // default that overrode the entry would give 9, so either slip fails here.
    EXPECT_EQ(017u, subject.record.Features[WAN_DEV_FEAT_CARD_TYPE]) << "only two defaults take effect";
    EXPECT_EQ(0u, subject.record.Features[WAN_DEV_FEAT_SERVICES]);
    // The entry gives SmsMems twice, 3 and then 5, and the later value wins.
    EXPECT_EQ(5u, subject.record.Features[WAN_DEV_FEAT_SMS_MEMS]);

    // A fresh record is needed, since subject already carries the values of the first match. This
    // one shows that "1" counts as true and that a value in the matching entry beats the default,
    // here 0.
    TEST_RECORD digit(WAN_DEV_CLASS_MODEM, L"Velnor HS");
    ASSERT_TRUE(Matches(R"(<d id="Velnor" matchtype="fn" partial="true"><p id="RequiresProbe">1</p></d>)"
                        R"(<d id="Defaults"><p id="RequiresProbe">0</p></d>)",
                        digit));
    EXPECT_EQ(1, digit.record.RequiresProbe);
}

// Defaults stands before "Other" here, so its "false" must not reach the record. Neither entry
// recognises "Unknown Modem", and a record that nothing recognises comes back with RequiresProbe
// set to 1.
TEST(CatalogueParameters, ADefaultsEntryThatIsNotLastIsAnOrdinaryEntry)
{
    TEST_RECORD subject(WAN_DEV_CLASS_MODEM, L"Unknown Modem");
    EXPECT_FALSE(Matches(
        R"(<d id="Defaults"><p id="RequiresProbe">false</p></d><d id="Other" matchtype="fn"/>)", subject));
    EXPECT_EQ(1, subject.record.RequiresProbe);
}

// The entry would accept "Velnor HS" by prefix, so the version alone explains the failure.
// MatchDevice can still be called after a refused Load: it returns false and asks for a probe. The
// log capture is created first so that it exists when Load reports the version.
TEST(CatalogueFile, AWrongVersionLeavesEveryRecordUnsupportedAndProbed)
{
    CLogCapture log;
    CDeviceFile catalogue;
    const std::string path =
        TempCatalogue(R"(<devices version="1.0"><d id="Velnor" matchtype="fn" partial="true"/></devices>)");
    EXPECT_FALSE(catalogue.Load(path.c_str()));
    EXPECT_TRUE(log.HasLine("WAN DM",
                            ("CDeviceFile: Wrong file version 1.0 in " + path + " (expecting 1.1)").c_str()));
    TEST_RECORD subject(WAN_DEV_CLASS_MODEM, L"Velnor HS");
    DEVICE_MATCH_STRUCT match;
    match.DeviceInfo = &subject.record;
    EXPECT_FALSE(catalogue.MatchDevice(&match));
    EXPECT_EQ(1, subject.record.RequiresProbe);
}

class CatalogueOnTheList : public DetectionTest
{
};

// COM1 is the start of COM10, so a comparison by prefix would also hand the port's entry to the
// first modem. The catalogue and all three devices have to be in place before DetectAll and
// FindSupported read them.
TEST_F(CatalogueOnTheList, APortOfAModemHandsItsEntryToTheModemOnTheSamePortOnly)
{
    WriteCatalogue(R"(<devices version="1.1">
        <d id="Velnor Control" matchtype="fn" partial="true" matchclass="port">
            <p id="Interface">1</p><p id="MatchModem">true</p><p id="RequiresProbe">false</p>
            <p id="Services">0x16</p>
        </d>
    </devices>)");
    auto modem1 = Plug(ModemDescription(L"Velnor Modem One", L"COM1"));
    auto modem10 = Plug(ModemDescription(L"Velnor Modem Ten", L"COM10"));
    auto port = Plug(PortDescription(L"Velnor Control (COM10)", L"COM10"));
    DetectAll();

    DWORD supported = 0;
    DEVICE_LIST list = FindSupported(&supported);
    EXPECT_EQ(1u, supported) << "the port record counts although it is hidden";
    const WAN_DEVICE_INFO_STRUCT* portRecord = list.Find(L"Velnor Control (COM10)");
    const WAN_DEVICE_INFO_STRUCT* modemTen = list.Find(L"Velnor Modem Ten");
    const WAN_DEVICE_INFO_STRUCT* modemOne = list.Find(L"Velnor Modem One");
    ASSERT_TRUE(portRecord && modemTen && modemOne);
    EXPECT_EQ(1, portRecord->SubDevice);
    EXPECT_EQ(0, portRecord->Supported);
    // Links are compared as addresses inside the list's own buffer. That works because
    // FindSupported hands over the filled buffer itself; a copied DEVICE_LIST would keep links
    // into the buffer it was copied from.
    EXPECT_EQ(modemTen, portRecord->MainDevice);
    EXPECT_EQ(1, modemTen->Supported);
    EXPECT_EQ(1u, modemTen->Interface);
    EXPECT_EQ(0x16u, modemTen->Features[WAN_DEV_FEAT_SERVICES]);
    EXPECT_EQ(0, modemOne->Supported);
    EXPECT_EQ(0u, modemOne->Interface);
}

// The modem's entry names the diagnostics port through SecondaryPort, and that port's entry names
// the modem through Root. The two records sit on COM30 and COM31, so the names make the link, not
// the port. SecondaryPort leaves out "(COM31)" and still finds the record. The card counts once,
// as its second port is a hidden sub-device.
TEST_F(CatalogueOnTheList, RootAndSecondaryPortLinkTheRecordsOfOneCard)
{
    WriteCatalogue(R"(<devices version="1.1">
        <d id="Velnor Card Modem" matchtype="fn"><p id="Interface">1</p>
            <p id="SecondaryPort">Velnor Card Diagnostics</p></d>
        <d id="Velnor Card Diagnostics" matchtype="fn" partial="true"><p id="Root">Velnor Card Modem</p></d>
    </devices>)");
    auto modem = Plug(ModemDescription(L"Velnor Card Modem", L"COM30"));
    auto diagnostics = Plug(PortDescription(L"Velnor Card Diagnostics (COM31)", L"COM31"));
    DetectAll();

    DWORD supported = 0;
    DEVICE_LIST list = FindSupported(&supported);
    EXPECT_EQ(1u, supported);
    const WAN_DEVICE_INFO_STRUCT* main = list.Find(L"Velnor Card Modem");
    const WAN_DEVICE_INFO_STRUCT* second = list.Find(L"Velnor Card Diagnostics (COM31)");
    ASSERT_TRUE(main && second);
    EXPECT_EQ(second, main->SecondaryPortDevice);
    EXPECT_EQ(main, second->MainDevice);
    EXPECT_EQ(1, second->SubDevice);
    EXPECT_EQ(0, second->Supported);
}

// DeviceDLL adds a string that enumeration did not supply, so the record's pool grows at the first
// match. The second match meets the same device and must end with the same total size and pool
// size; adding the name again would raise both.
TEST_F(CatalogueOnTheList, MatchingAgainKeepsThePoolOfALibraryNameAsItWas)
{
    WriteCatalogue(R"(<devices version="1.1">
        <d id="Velnor Plug-in" matchtype="fn" partial="true"><p id="Interface">70</p>
            <p id="DeviceDLL">VelnorPlugin.dll</p></d>
    </devices>)");
    auto device = Plug(PortDescription(L"Velnor Plug-in (COM32)", L"COM32"));
    DetectAll();

    DEVICE_LIST first = FindSupported();
    DEVICE_LIST second = FindSupported();
    EXPECT_EQ(first.bytes, second.bytes);
    const WAN_DEVICE_INFO_STRUCT* record = second.Find(L"Velnor Plug-in (COM32)");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(L"VelnorPlugin.dll", StringOf(*record, WAN_DEV_STR_DEVICE_DLL));
    EXPECT_EQ(first.Find(L"Velnor Plug-in (COM32)")->PoolSize, record->PoolSize);
}

// SetUp removed the catalogue file and this test writes none. FindSupported itself expects
// WAN_RESULT_OK, so a missing catalogue is no error: the device stays in the list, unsupported,
// and is left to the probe.
TEST_F(CatalogueOnTheList, WithoutACatalogueEveryRecordRequiresAProbe)
{
    auto device = Plug(PortDescription(L"Velnor Unknown (COM33)", L"COM33"));
    DetectAll();
    DWORD supported = 9;
    DEVICE_LIST list = FindSupported(&supported);
    EXPECT_EQ(0u, supported);
    ASSERT_NE(list.Find(L"Velnor Unknown (COM33)"), nullptr);
    EXPECT_EQ(1, list.Find(L"Velnor Unknown (COM33)")->RequiresProbe);
}

} // namespace
