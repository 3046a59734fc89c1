#include <gtest/gtest.h>

#include <wan/wan_device_data.h>

namespace
{
CWanDeviceData FilledRecord()
{
    CWanDeviceData data;
    data.SetServiceType(2);
    data.SetManufacturer("Velnor");
    data.SetModemModel("VM-1");
    data.SetImei("490154203237518");
    data.SetHomeOprId(26201);
    data.SetValid(true);
    data.SetPortConfig('E', 7, 2, 115200);
    data.m_nBatteryLevel = 80;
    data.m_strCellId = "4711";
    data.m_strConnectionType = "usb";
    data.m_strCountryName = L"Deutschland";
    return data;
}

void ExpectSamePortConfig(CWanDeviceData& data, char parity, int dataBits, int stopBits, DWORD baud)
{
    char p = 0;
    int d = 0, s = 0;
    DWORD b = 0;
    EXPECT_TRUE(data.GetPortConfig(&p, &d, &s, &b));
    EXPECT_EQ(p, parity);
    EXPECT_EQ(d, dataBits);
    EXPECT_EQ(s, stopBits);
    EXPECT_EQ(b, baud);
}
} // namespace

TEST(DeviceData, NewRecordHoldsTheDefaults)
{
    CWanDeviceData data;
    EXPECT_EQ(data.m_nBatteryLevel, -1);
    EXPECT_STREQ(data.m_strConnectionType, "unknown");
    EXPECT_TRUE(data.GetManufacturer().IsEmpty());
    EXPECT_EQ(data.GetServiceType(), 0u);
    EXPECT_FALSE(data.IsValid());
    EXPECT_FALSE(data.GetPlmnLocked());
    EXPECT_TRUE(data.m_strCountryName.IsEmpty());
}

TEST(DeviceData, CopiesCarryEveryFieldIncludingPortSettingsAndConnectionType)
{
    CWanDeviceData source = FilledRecord();

    CWanDeviceData copied(source);
    CWanDeviceData assigned;
    assigned = source;

    for (CWanDeviceData* data : {&copied, &assigned})
    {
        EXPECT_STREQ(data->GetManufacturer(), "Velnor");
        EXPECT_STREQ(data->GetImei(), "490154203237518");
        EXPECT_EQ(data->GetHomeOprId(), 26201u);
        EXPECT_EQ(data->m_nBatteryLevel, 80);
        EXPECT_STREQ(data->m_strCellId, "4711");
        EXPECT_STREQ(data->m_strConnectionType, "usb");
        EXPECT_TRUE(data->m_strCountryName == CStringW(L"Deutschland"));
        ExpectSamePortConfig(*data, 'E', 7, 2, 115200);
    }
}

TEST(DeviceData, PortConfigWithOneNullPointerWritesNothingButAnswersTheValidFlag)
{
    CWanDeviceData data = FilledRecord();
    char parity = 'x';
    int dataBits = -5;
    DWORD baud = 1;
    EXPECT_TRUE(data.GetPortConfig(&parity, &dataBits, nullptr, &baud));
    EXPECT_EQ(parity, 'x');
    EXPECT_EQ(dataBits, -5);
    EXPECT_EQ(baud, 1u);
}
