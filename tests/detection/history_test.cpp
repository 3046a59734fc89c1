// The user device file and the device history, as the caller's program uses them, and the selector
// over already detected devices.
#include "detection/existing_devices.h"

#include <support/pellum/reg_entry.h>

#include <wan/wan_usr_3g_device.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace
{

// The history lies below the registry root itself, which the rig's sandbox does not clean.
class DeviceHistory : public ::testing::Test
{
protected:
    void SetUp() override { CQDRegEntry(HKEY_CURRENT_USER).DeleteSubKey("Wan"); }
    void TearDown() override { CQDRegEntry(HKEY_CURRENT_USER).DeleteSubKey("Wan"); }
};

// --- history ------------------------------------------------------------------------------------------

CString ItemValue(int item, const char* name)
{
    CString key;
    key.Format("Wan\\DeviceList\\%d", item);
    CString value;
    CQDRegEntry(key.GetString(), HKEY_CURRENT_USER).GetValue(name, value);
    return value;
}

DWORD ItemCount()
{
    return CQDRegEntry("Wan\\DeviceList", HKEY_CURRENT_USER).GetSubKeyCount();
}

void Add(const char* deviceId, DWORD interfaceType = 1)
{
    CUsr3GDevice device;
    ASSERT_TRUE(device.AddToHistory(deviceId, "Velnor Modem", "inst", "", "GPRS", interfaceType, 2, 0x16));
}

struct CONNECTION_CASE
{
    const char* deviceId;
    const char* connection;
};

class ConnectionTypes : public DeviceHistory, public ::testing::WithParamInterface<CONNECTION_CASE>
{
};

TEST_P(ConnectionTypes, FollowTheEnumeratorOfTheDeviceId)
{
    Add(GetParam().deviceId);
    EXPECT_EQ(CString(GetParam().connection), ItemValue(1, "Connection")) << GetParam().deviceId;
}

INSTANTIATE_TEST_SUITE_P(
    Enumerators, ConnectionTypes,
    ::testing::Values(CONNECTION_CASE{"USB\\VID_1&PID_2", "usb"}, CONNECTION_CASE{"SERENUM\\X", "serial"},
                      CONNECTION_CASE{"BTHENUM\\X", "bluetooth"}, CONNECTION_CASE{"IRENUM\\X", "infrared"},
                      CONNECTION_CASE{"PCI\\VEN_1", "pccard"}, CONNECTION_CASE{"MF\\X", "pccard"},
                      CONNECTION_CASE{"PCMCIA\\X", "unknown"}, CONNECTION_CASE{"ROOT\\X", "unknown"}));

TEST_F(DeviceHistory, ItemsStayInTheOrderOfTheirConnection)
{
    Add("USB\\A");
    Add("SERENUM\\B");
    Add("BTHENUM\\C");
    ASSERT_EQ(3u, ItemCount());
    EXPECT_EQ(CString("USB\\A"), ItemValue(1, "DeviceId"));
    EXPECT_EQ(CString("BTHENUM\\C"), ItemValue(2, "DeviceId"));
    EXPECT_EQ(CString("SERENUM\\B"), ItemValue(3, "DeviceId"));

    Add("USB\\D");
    EXPECT_EQ(CString("USB\\D"), ItemValue(1, "DeviceId")) << "the newest of a connection type comes first";
    EXPECT_EQ(CString("USB\\A"), ItemValue(2, "DeviceId"));
}

TEST_F(DeviceHistory, AKnownDeviceIsRewrittenInPlaceAndReadBack)
{
    Add("USB\\A");
    Add("SERENUM\\B");
    CUsr3GDevice device;
    ASSERT_TRUE(device.AddToHistory("SERENUM\\B&REV_2", "Velnor Modem", "inst", "", "CDMA", 11, 4, 0x106));
    ASSERT_EQ(2u, ItemCount());
    EXPECT_EQ(CString("SERENUM\\B&REV_2"), ItemValue(2, "DeviceId"));

    CUsr3GDevice reader;
    ASSERT_TRUE(reader.CheckHistory("serenum\\b&rev_2&more", "anything", nullptr));
    EXPECT_EQ(11, reader.m_nInterface);
    EXPECT_EQ(4, reader.m_nCardType);
    EXPECT_EQ(0x106u, reader.m_dwServices);
    EXPECT_EQ(CString("CDMA"), reader.m_strTechnologyName);
    EXPECT_EQ(CString("serial"), reader.m_strConnectionType);
    EXPECT_EQ(21, reader.m_nConnectionRank);
    EXPECT_FALSE(reader.CheckHistory("PCI\\NONE", "None", nullptr));
}

TEST_F(DeviceHistory, AFriendlyNameMatchIsStoredAndFoundByName)
{
    CUsr3GDevice device;
    ASSERT_TRUE(device.AddToHistory("USB\\X", "Velnor Wireless HS", "inst", "FriendlyName", "GPRS", 1, 0, 0));
    EXPECT_EQ(CString("Velnor Wireless HS"), ItemValue(1, "DeviceId"));
    CUsr3GDevice reader;
    EXPECT_TRUE(reader.CheckHistory("PCI\\OTHER", "The VELNOR WIRELESS HS card", nullptr));
    EXPECT_FALSE(reader.CheckHistory("USB\\X", "Another name", nullptr));
    EXPECT_FALSE(reader.UpdateExistingHistoryItem("PCI\\NONE", "None", "", "", "", 1, 0, 0));
}

// --- the user device file -----------------------------------------------------------------------------

std::string WriteUserFile(const char* xml)
{
    char directory[MAX_PATH];
    GetTempPathA(MAX_PATH, directory);
    const std::string path = std::string(directory) + "wan-3gdevice-test.xml";
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fputs(xml, file);
    std::fclose(file);
    return path;
}

const char kUserFile[] = R"(<devices version="1.0.0">
    <device id="vid_1410" technology="GPRS" interface="9">
        <card subkey="pid_9999" cardtype="3" services="0x16"/>
        <card subkey="pid_4100" cardtype="5" services="020"/>
    </device>
    <device id="Velnor HS" match="FriendlyName" class="Ports" technology="CDMA" interface="11"/>
    <device id="Velnor NoType" match="FriendlyName" technology="FOMA"><card cardtype="7"/></device>
    <device id="usb\vid_2:velnor" match="Generic" technology="PHS" interface="21">
        <card match="other" cardtype="1"/><card match="GENERIC" cardtype="8" services="0x100000"/>
    </device>
    <device id=":ABC" match="generic" technology="GPRS" interface="4"/>
</devices>)";

TEST(UserDeviceFile, AnEntryAndItsCardAreChosenByIdAndClass)
{
    CUsr3GDevice device(WriteUserFile(kUserFile).c_str());
    ASSERT_TRUE(device.GetUsr3GDevice("USB\\VID_1410&PID_4100", "Modem", "Modem"));
    EXPECT_EQ(9, device.m_nInterface);
    EXPECT_EQ(5, device.m_nCardType);
    EXPECT_EQ(020u, device.m_dwServices);
    EXPECT_EQ(CString("GPRS"), device.m_strTechnologyName);
    EXPECT_EQ(CString("pccard"), device.m_strConnectionType);
    EXPECT_EQ(0, device.m_nConnectionRank);

    EXPECT_FALSE(device.GetUsr3GDevice("USB\\VID_1410&PID_4100", "Modem", "modem"))
        << "an entry without class is for \"Modem\" exactly";
    ASSERT_TRUE(device.GetUsr3GDevice("PCI\\X", "velnor hs card", "Ports"));
    EXPECT_EQ(11, device.m_nInterface);
}

TEST(UserDeviceFile, AnEntryWithoutInterfaceIdentifiesNothingButIsRead)
{
    CUsr3GDevice device(WriteUserFile(kUserFile).c_str());
    EXPECT_FALSE(device.GetUsr3GDevice("PCI\\X", "Velnor NoType", "Modem"));
    EXPECT_EQ(CString("FOMA"), device.m_strTechnologyName);
    EXPECT_EQ(7, device.m_nCardType);
    EXPECT_EQ(CUsr3GDevice::RANK_UNKNOWN, device.m_nConnectionRank);
}

TEST(UserDeviceFile, GenericPatternsMatchPrefixesOfBothTexts)
{
    CUsr3GDevice device(WriteUserFile(kUserFile).c_str());
    ASSERT_TRUE(device.GetGenericDevice("USB\\VID_2&PID_1", "Velnor Modem"));
    EXPECT_EQ(21, device.m_nInterface);
    EXPECT_EQ(8, device.m_nCardType);
    EXPECT_EQ(0x100000u, device.m_dwServices);
    EXPECT_EQ(CUsr3GDevice::RANK_GENERIC_READ, device.m_nConnectionRank);

    ASSERT_TRUE(device.GetGenericDevice("anything", "abcdef"));
    EXPECT_EQ(4, device.m_nInterface) << "\":ABC\" matches any first text";
    EXPECT_FALSE(device.GetGenericDevice("anything", "xyz"));
    EXPECT_EQ(0, device.m_nInterface);
}

TEST(UserDeviceFile, AFileWithoutGenericEntriesOrNoFileAnswersTrueWithNoType)
{
    CUsr3GDevice device(WriteUserFile(R"(<devices><device id="x" interface="1"/></devices>)").c_str());
    EXPECT_TRUE(device.GetGenericDevice("x", "y"));
    EXPECT_EQ(0, device.m_nInterface);

    CUsr3GDevice missing("C:\\no\\such\\3GDevice.xml");
    EXPECT_TRUE(missing.GetGenericDevice("x", "y"));
    EXPECT_FALSE(missing.GetUsr3GDevice("USB\\X", "y", "Modem"));
    EXPECT_EQ(CUsr3GDevice::RANK_UNKNOWN, missing.m_nConnectionRank);
}

// --- the selector over detected devices ---------------------------------------------------------------

struct TWO_DEVICES
{
    wchar_t nameA[16] = L"Velnor Modem";
    wchar_t nameB[16] = L"Velnor Modem";
    wchar_t portA[8] = L"COM3";
    wchar_t portB[8] = L"COM12";
    WAN_DEVICE_INFO_STRUCT a{}, b{};
    TWO_DEVICES()
    {
        a.Strings[WAN_DEV_STR_FRIENDLY_NAME] = nameA;
        a.Strings[WAN_DEV_STR_PORT_NAME] = portA;
        b.Strings[WAN_DEV_STR_FRIENDLY_NAME] = nameB;
        b.Strings[WAN_DEV_STR_PORT_NAME] = portB;
    }
};

TEST(ExistingDevices, ListsTheGivenRecordsWithoutAScan)
{
    TWO_DEVICES records;
    CExistingDevices selector(2);
    selector.AddDevice(0, &records.a);
    selector.AddDevice(1, &records.b);
    selector.ScanDevices(false);
    EXPECT_EQ(2u, selector.GetScanCount());
    EXPECT_TRUE(selector.GetScanComplete());

    EXPECT_TRUE(selector.SelectScannedDevice(1));
    EXPECT_FALSE(selector.SelectScannedDevice(2));
    char buffer[8];
    std::strcpy(buffer, "keep");
    selector.GetColumnValue(1, buffer, 5);
    EXPECT_STREQ("keep", buffer) << "COM12 and its terminator need 6 bytes";
    selector.GetColumnValue(1, buffer, 6);
    EXPECT_STREQ("COM12", buffer);
    selector.GetColumnValue(2, buffer, sizeof(buffer));
    EXPECT_STREQ("COM12", buffer);

    EXPECT_TRUE(selector.SelectDevice("Velnor Modem"));
    EXPECT_EQ(&records.b, selector.GetSelectedDevice()) << "the last equal name wins";
    EXPECT_FALSE(selector.SelectDevice("velnor modem"));
    std::strcpy(buffer, "");
    selector.GetColumnValue(1, buffer, sizeof(buffer));
    EXPECT_STREQ("COM12", buffer) << "selecting a device leaves the row";
    selector.SelectScannedDevice(0);
    EXPECT_EQ(&records.b, selector.GetSelectedDevice()) << "choosing a row leaves the selection";
}

TEST(ExistingDevices, RefusesANegativeIndex)
{
    CExistingDevices selector(1);
    EXPECT_THROW(selector.AddDevice(static_cast<DWORD>(-1), nullptr), std::invalid_argument);
}

} // namespace
