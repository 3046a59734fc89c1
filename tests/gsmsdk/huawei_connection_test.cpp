// The Huawei card's data connection: a dial-up call through Remote Access (the stand-in RasApi32.dll)
// with the PDP context written into the modem's "UserInit" first; the host API plays no part in it.
#include "gsmsdk/huawei/gprs_modem_huawei.h"
#include "support/pellum/os_version.h"
#include "support/pellum/reg_entry.h"

#include "ras_rig.h"

#include <gtest/gtest.h>

namespace
{

constexpr DWORD kEventWaitMs = 20000;
constexpr int kNtVersion = 7;
constexpr char kDriverKey[] = "{4D36E96D-E325-11CE-BFC1-08002BE10318}\\0042";
constexpr char kClassKey[] =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E96D-E325-11CE-BFC1-08002BE10318}\\0042";

class TestableHuawei : public GprsModemHuawei
{
public:
    using GprsModemHuawei::GetServiceTypeValue;
    using GprsModemHuawei::GprsModemHuawei;
    using GprsModemHuawei::m_pActiveProfile;
    using GprsModemHuawei::SetDriverKeyValue;
};

CString UserInit()
{
    CString value;
    try
    {
        CQDRegEntry(kClassKey, HKEY_LOCAL_MACHINE).GetValue("UserInit", value);
    }
    catch (const CQDException&)
    {
    }
    return value;
}

class HuaweiConnection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetOSVersionOverride(kNtVersion);
        try
        {
            CQDRegEntry(kClassKey, HKEY_LOCAL_MACHINE, true).SetValue("UserInit", CString());
        }
        catch (const CQDException&)
        {
        }
        m_driver = new TestableHuawei(m_window.Handle(), &m_features);
        m_driver->SetDriverKeyValue(kDriverKey);
        m_profile.m_bValid = true;
        m_profile.m_strEntryName = "Velnor Huawei";
        m_profile.m_dwServiceType = CUsrConnProfile::SERVICE_TYPE_PACKET;
        m_profile.m_strApn = "web.velnor";
        m_driver->m_pActiveProfile = &m_profile;
    }
    void TearDown() override
    {
        CBaseDevice::DeleteDevice(m_driver);
        SetOSVersionOverride(0);
    }

    rig::CRasRig m_ras;
    rig::CRasDialWindow m_window;
    DEVICE_FEATURE_STRUCT m_features = {};
    CUsrConnProfile m_profile;
    TestableHuawei* m_driver = nullptr;
};

TEST_F(HuaweiConnection, DialsWithTheContextInUserInitAndHangsUp)
{
    ASSERT_TRUE(m_driver->Connect(m_window.Handle()));
    EXPECT_STREQ(UserInit(), "AT+CGDCONT=1,\"IP\",\"web.velnor\"");
    ASSERT_TRUE(m_window.WaitForState(RASCS_Connected, kEventWaitMs));
    EXPECT_TRUE(m_driver->IsInRasConnect());
    EXPECT_EQ(m_driver->GetServiceTypeValue(), DWORD(SERVICE_GSM | SERVICE_PACKET));
    ASSERT_TRUE(m_driver->Disconnect(nullptr, false));
    EXPECT_FALSE(m_driver->IsInRasConnect());
    EXPECT_EQ(m_ras.Status().dwConnections, 0u);
    EXPECT_TRUE(m_driver->Disconnect(nullptr, false)) << "no connection to hang up";
}

TEST_F(HuaweiConnection, WritesTheAddressFormOnlyForFitTextsAndOnlyOnNt)
{
    const struct
    {
        const char* apn;
        const char* address;
        int version;
        const char* userInit;
    } cases[] = {
        {"web.velnor", "10.1.2.3", kNtVersion, "AT+CGDCONT=1,\"IP\",\"web.velnor\",\"10.1.2.3\""},
        {"web\";+CFUN=0;\"", "", kNtVersion, ""},
        {"web.velnor", "10.1.2.3\"", kNtVersion, ""},
        {"web.velnor", "", kNtVersion - 1, ""},
    };
    for (const auto& c : cases)
    {
        CQDRegEntry(kClassKey, HKEY_LOCAL_MACHINE, true).SetValue("UserInit", CString());
        SetOSVersionOverride(c.version);
        m_profile.m_strApn = c.apn;
        m_profile.m_strIpAddress = c.address;
        m_driver->Connect(m_window.Handle());
        EXPECT_STREQ(UserInit(), c.userInit) << c.apn << " " << c.address;
        m_driver->Disconnect(nullptr, false);
    }
}

TEST_F(HuaweiConnection, WithoutAProfileNothingIsDialled)
{
    m_driver->m_pActiveProfile = nullptr;
    EXPECT_FALSE(m_driver->Connect(m_window.Handle()));
    m_profile.m_bValid = false;
    m_driver->m_pActiveProfile = &m_profile;
    EXPECT_FALSE(m_driver->Connect(m_window.Handle()));
    EXPECT_FALSE(m_driver->IsInRasConnect());
}

} // namespace
