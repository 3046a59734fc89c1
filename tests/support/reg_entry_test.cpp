#include <support/pellum/reg_entry.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{

constexpr char kTestRoot[] = "Software\\VelnorWanTest";

// Each test works below a key of its own, removed before and after it.
class RegEntryTest : public ::testing::Test
{
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }

    void Clean() { CQDRegEntry(kTestRoot, HKEY_CURRENT_USER).DeleteSubKey(Name().c_str()); }
    static std::string Name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }
    static std::string Key(const char* below = nullptr)
    {
        std::string key = std::string(kTestRoot) + "\\" + Name();
        return below ? key + "\\" + below : key;
    }
    static void RawSet(const std::string& key, const char* name, DWORD type, const void* data, DWORD size)
    {
        HKEY opened = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &opened, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(opened, name, 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(opened);
    }
};

} // namespace

TEST_F(RegEntryTest, TextAndNumberRoundTripThroughANewKey)
{
    CQDRegEntry entry(Key("Wan\\DeviceList\\1").c_str(), HKEY_CURRENT_USER);
    entry.SetValue("DeviceId", "USB\\VID_1199&PID_6812");
    entry.SetValue("Interface", DWORD{52});
    entry.SetValue("CardType", 0);

    CQDRegEntry reader(Key("Wan\\DeviceList\\1").c_str(), HKEY_CURRENT_USER);
    CString text;
    DWORD number = 0;
    int signedNumber = -1;
    EXPECT_TRUE(reader.GetValue("DeviceId", text));
    EXPECT_STREQ(text, "USB\\VID_1199&PID_6812");
    EXPECT_TRUE(reader.GetValue("Interface", number));
    EXPECT_EQ(number, 52u);
    EXPECT_TRUE(reader.GetValue("CardType", signedNumber));
    EXPECT_EQ(signedNumber, 0);
}

TEST_F(RegEntryTest, AbsentValueOrKeyLeavesTheTargetUnchanged)
{
    CQDRegEntry present(Key().c_str(), HKEY_CURRENT_USER, true);
    CQDRegEntry absent(Key("Nowhere").c_str(), HKEY_CURRENT_USER);
    for (CQDRegEntry* entry : {&present, &absent})
    {
        CString text("unknown");
        DWORD number = 30;
        EXPECT_FALSE(entry->GetValue("Connection", text));
        EXPECT_FALSE(entry->GetValue("NegotiateTime", number));
        EXPECT_STREQ(text, "unknown");
        EXPECT_EQ(number, 30u);
    }
    EXPECT_EQ(absent.GetValueCount(), 0u);
    EXPECT_EQ(absent.GetSubKeyCount(), 0u);
}

TEST_F(RegEntryTest, ValuesOfTheOtherTypeAreConvertedWhereTheyCanBe)
{
    const DWORD dword = 42;
    RawSet(Key(), "Number", REG_DWORD, &dword, sizeof(dword));
    RawSet(Key(), "Hex", REG_SZ, "0x10", 5);
    RawSet(Key(), "Word", REG_SZ, "ten", 4);
    const BYTE binary[] = {1, 2, 3};
    RawSet(Key(), "Binary", REG_BINARY, binary, sizeof(binary));

    CQDRegEntry entry(Key().c_str(), HKEY_CURRENT_USER);
    CString text;
    DWORD number = 0;
    EXPECT_TRUE(entry.GetValue("Number", text));
    EXPECT_STREQ(text, "42");
    EXPECT_TRUE(entry.GetValue("Hex", number));
    EXPECT_EQ(number, 16u);
    number = 7;
    EXPECT_THROW(entry.GetValue("Word", number), CQDException);
    EXPECT_EQ(number, 7u);
    try
    {
        entry.GetValue("Binary", text);
        FAIL() << "a binary value is no text";
    }
    catch (const CQDException& error)
    {
        EXPECT_EQ(error.GetErrorCode(), ERROR_DATATYPE_MISMATCH);
        EXPECT_NE(std::string(error.GetErrorText()).find("Binary"), std::string::npos)
            << error.GetErrorText();
    }
}

TEST_F(RegEntryTest, InitializeAimsTheEntryAndNamesItsValue)
{
    CQDRegEntry entry;
    entry.Initialize(Key("Wan").c_str(), "ModemPort", "NO DEVICE", HKEY_CURRENT_USER);
    EXPECT_STREQ(entry.GetString(), "NO DEVICE");
    entry.SetValue("ModemPort", "COM7");
    EXPECT_STREQ(entry.GetString(), "COM7");
    EXPECT_EQ(entry.GetRoot(), HKEY_CURRENT_USER);

    CQDRegEntry nullRoot(Key("Wan").c_str(), nullptr);
    CString port;
    EXPECT_TRUE(nullRoot.GetValue("ModemPort", port)) << "a null root is HKEY_CURRENT_USER";
}

TEST_F(RegEntryTest, EnumeratesValuesAndSubKeys)
{
    CQDRegEntry list(Key().c_str(), HKEY_CURRENT_USER);
    list.SetValue("A", "1");
    list.SetValue("B", DWORD{2});
    CQDRegEntry(Key("1").c_str(), HKEY_CURRENT_USER, true);
    CQDRegEntry(Key("2").c_str(), HKEY_CURRENT_USER, true);

    ASSERT_EQ(list.GetValueCount(), 2u);
    std::set<std::string> values = {std::string(list.GetValueNameAt(0)), std::string(list.GetValueNameAt(1))};
    EXPECT_EQ(values, (std::set<std::string>{"A", "B"}));
    ASSERT_EQ(list.GetSubKeyCount(), 2u);
    std::set<std::string> keys = {std::string(list.GetSubKeyNameAt(0)), std::string(list.GetSubKeyNameAt(1))};
    EXPECT_EQ(keys, (std::set<std::string>{"1", "2"}));
    EXPECT_THROW(list.GetValueNameAt(2), CQDException);
    EXPECT_THROW(list.GetSubKeyNameAt(2), CQDException);
    EXPECT_THROW(CQDRegEntry(Key("Nowhere").c_str(), HKEY_CURRENT_USER).GetSubKeyNameAt(0), CQDException);
}

TEST_F(RegEntryTest, MoveSubKeyCarriesValuesAndSubKeys)
{
    CQDRegEntry item(Key("1").c_str(), HKEY_CURRENT_USER);
    item.SetValue("Connection", "usb");
    item.SetValue("Interface", DWORD{3});
    CQDRegEntry(Key("1\\Nested").c_str(), HKEY_CURRENT_USER).SetValue("Deep", "yes");

    CQDRegEntry list(Key().c_str(), HKEY_CURRENT_USER);
    list.MoveSubKey("1", "2");

    EXPECT_EQ(list.GetSubKeyCount(), 1u);
    EXPECT_STREQ(list.GetSubKeyNameAt(0), "2");
    CString text;
    DWORD number = 0;
    CQDRegEntry moved(Key("2").c_str(), HKEY_CURRENT_USER);
    EXPECT_TRUE(moved.GetValue("Connection", text));
    EXPECT_STREQ(text, "usb");
    EXPECT_TRUE(moved.GetValue("Interface", number));
    EXPECT_EQ(number, 3u);
    EXPECT_TRUE(CQDRegEntry(Key("2\\Nested").c_str(), HKEY_CURRENT_USER).GetValue("Deep", text));
    EXPECT_STREQ(text, "yes");
}

TEST_F(RegEntryTest, MoveSubKeyRefusesAMissingSourceAndAnExistingTarget)
{
    CQDRegEntry(Key("1").c_str(), HKEY_CURRENT_USER).SetValue("Who", "one");
    CQDRegEntry(Key("2").c_str(), HKEY_CURRENT_USER).SetValue("Who", "two");
    CQDRegEntry list(Key().c_str(), HKEY_CURRENT_USER);

    EXPECT_THROW(list.MoveSubKey("3", "4"), CQDException);
    EXPECT_THROW(list.MoveSubKey("1", "2"), CQDException);
    EXPECT_THROW(list.MoveSubKey("1", "1\\Inside"), CQDException);

    CString who;
    CQDRegEntry(Key("1").c_str(), HKEY_CURRENT_USER).GetValue("Who", who);
    EXPECT_STREQ(who, "one");
    CQDRegEntry(Key("2").c_str(), HKEY_CURRENT_USER).GetValue("Who", who);
    EXPECT_STREQ(who, "two");
    EXPECT_THROW(CQDRegEntry(Key("Nowhere").c_str(), HKEY_CURRENT_USER).MoveSubKey("1", "2"), CQDException);
}
