// A power API that lacks one entry is not used: the binding is still handed out, every power operation
// answers 1 and leaves its argument alone, and a driver opens its card through the library alone.
#include "gsmsdk/sierra/gprs_modem_sierra.h"
#include "gsmsdk/sierra/sierra_gsm_api.h"

#include <gtest/gtest.h>

TEST(SierraPowerMissingEntry, TheBindingIsHandedOutWithoutItsPowerApi)
{
    CSierraGsmApi* api = CSierraGsmApi::GetInstance(true, nullptr);
    ASSERT_NE(api, nullptr);
    EXPECT_FALSE(api->m_bPowerApiReady);
    int state = 77;
    EXPECT_EQ(api->SwiHWGetPower(&state), 1);
    EXPECT_EQ(state, 77) << "untouched";
    EXPECT_EQ(api->SwiHWSetPower(1), 1);
    api->Release();

    DEVICE_FEATURE_STRUCT features = {};
    features.CardType = 5;
    features.UseSierraPowerApi = 1;
    auto* driver = new GprsModemSierra(nullptr, &features);
    EXPECT_TRUE(driver->OpenDevice("COM9", nullptr, 115200)) << "the card opens without the power API";
    DEV_STATUS_STRUCT status = {};
    ASSERT_TRUE(driver->GetDevStatus(&status));
    EXPECT_EQ(status.bPowerApiInUse, 0);
    CBaseDevice::DeleteDevice(driver);
}
