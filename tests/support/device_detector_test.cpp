#include <support/pellum/device_detector.h>

#include <platform/handles.h>

#include <gtest/gtest.h>

#include <setupapi.h>

#include <cstring>
#include <string>

namespace
{

constexpr char kDescription[] = "Wan Test Control Port";
constexpr char kFriendlyName[] = "Wan Test Control Port (COM9)";

// A present device of the "Ports" class with a "PortName", unplugged again by the destructor.
class CTestPort
{
public:
    CTestPort()
    {
        DWORD count = 0;
        SetupDiClassGuidsFromNameA("Ports", &m_guid, 1, &count);
        m_hSet.Attach(SetupDiCreateDeviceInfoList(&m_guid, nullptr));
        m_device.cbSize = sizeof(m_device);
        m_bCreated = SetupDiCreateDeviceInfoA(m_hSet, "WANTESTPORT", &m_guid, kDescription, nullptr,
                                              DICD_GENERATE_ID, &m_device) &&
                     SetupDiRegisterDeviceInfo(m_hSet, &m_device, 0, nullptr, nullptr, nullptr);
        if (!m_bCreated)
            return;
        SetupDiSetDeviceRegistryPropertyA(m_hSet, &m_device, SPDRP_FRIENDLYNAME,
                                          reinterpret_cast<const BYTE*>(kFriendlyName),
                                          sizeof(kFriendlyName));
        HKEY key =
            SetupDiCreateDevRegKeyA(m_hSet, &m_device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, nullptr, nullptr);
        if (key != INVALID_HANDLE_VALUE)
        {
            RegSetValueExA(key, "PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>("COM9"), 5);
            RegCloseKey(key);
        }
    }
    ~CTestPort() { Unplug(); }
    void Unplug()
    {
        if (m_bCreated)
            SetupDiRemoveDevice(m_hSet, &m_device);
        m_bCreated = false;
    }
    bool IsCreated() const { return m_bCreated; }

private:
    GUID m_guid{};
    CDevInfoSet m_hSet;
    SP_DEVINFO_DATA m_device{};
    bool m_bCreated = false;
};

// Selects the row of the test port, searching from the last row as the drivers do.
bool SelectTestPort(CDeviceDetector& detector)
{
    for (int index = static_cast<int>(detector.GetScanCount()) - 1; index >= 0; --index)
    {
        char description[200] = {};
        detector.SelectScannedDevice(index);
        if (detector.GetDeviceDescription(description, sizeof(description)) &&
            std::strcmp(description, kDescription) == 0)
            return true;
    }
    return false;
}

} // namespace

TEST(DeviceDetector, FindsAPortAndReadsItsRegistry)
{
    CTestPort port;
    ASSERT_TRUE(port.IsCreated());
    CDeviceDetector detector;
    ASSERT_TRUE(detector.SetDeviceClass("Ports"));
    detector.ScanDevices(false);
    EXPECT_TRUE(detector.GetScanComplete());
    ASSERT_TRUE(SelectTestPort(detector));

    char text[64] = {};
    EXPECT_TRUE(detector.GetDeviceName(text, sizeof(text)));
    EXPECT_STREQ(text, kFriendlyName);
    EXPECT_TRUE(detector.GetRegistryProperty("PortName", text, 40, true));
    EXPECT_STREQ(text, "COM9");

    char small[4] = {'x', 0, 0, 0};
    EXPECT_FALSE(detector.GetRegistryProperty("PortName", small, sizeof(small), true))
        << "COM9 needs 5 bytes";
    EXPECT_FALSE(detector.GetDeviceName(small, sizeof(small)));
    EXPECT_EQ(small[0], 'x') << "a text that does not fit leaves the buffer";
    EXPECT_FALSE(detector.GetRegistryProperty("NoSuchValue", text, sizeof(text), true));
    EXPECT_FALSE(detector.SelectScannedDevice(static_cast<int>(detector.GetScanCount())));
}

TEST(DeviceDetector, ScansOnAThreadOfItsOwnAndFollowsRemoval)
{
    CTestPort port;
    ASSERT_TRUE(port.IsCreated());
    CDeviceDetector detector("Ports");
    detector.ScanDevices(true);
    for (int tries = 0; tries < 500 && !detector.GetScanComplete(); ++tries)
        Sleep(10);
    ASSERT_TRUE(detector.GetScanComplete());
    ASSERT_TRUE(detector.SelectDevice(kFriendlyName));
    EXPECT_TRUE(detector.ProbeDevice(false));

    unsigned before = detector.GetScanCount();
    port.Unplug();
    EXPECT_FALSE(detector.ProbeDevice(true));
    detector.ScanDevices(false);
    EXPECT_EQ(detector.GetScanCount(), before - 1);
    EXPECT_FALSE(detector.SelectDevice(kFriendlyName));
}

TEST(ModemDetector, ShowsNameAndPortColumns)
{
    CTestPort port;
    ASSERT_TRUE(port.IsCreated());
    CModemDetector detector;
    char text[64] = {};
    detector.GetColumnCaption(0, text, sizeof(text));
    EXPECT_STREQ(text, "Modem");
    detector.GetColumnCaption(1, text, sizeof(text));
    EXPECT_STREQ(text, "Port");

    ASSERT_TRUE(detector.SetDeviceClass("Ports"));
    detector.ScanDevices(false);
    ASSERT_TRUE(SelectTestPort(detector));
    detector.GetColumnValue(1, text, sizeof(text));
    EXPECT_STREQ(text, "COM9");
    EXPECT_TRUE(detector.GetComPort(text, sizeof(text)));

    EXPECT_FALSE(detector.SetDeviceClass("NoSuchClass"));
    detector.ScanDevices(false);
    EXPECT_EQ(detector.GetScanCount(), 0u);
}
