// A SWI library that lacks one entry is not bound: the driver refuses to open and says why.
#include "gsmsdk/sierra/gprs_modem_sierra.h"
#include "gsmsdk/sierra/sierra_gsm_api.h"

#include <gtest/gtest.h>

TEST(SierraMissingEntry, TheBindingIsRefusedAndTheDriverDoesNotOpen)
{
    EXPECT_EQ(CSierraGsmApi::GetInstance(false, nullptr), nullptr);
    EXPECT_EQ(CSierraGsmApi::GetSwiModule(), nullptr);
    EXPECT_EQ(::GetModuleHandleA("Swi32_ac710.dll"), nullptr) << "the library was unloaded";

    DEVICE_FEATURE_STRUCT features = {};
    features.CardType = 5;
    auto* driver = new GprsModemSierra(nullptr, &features);
    EXPECT_FALSE(driver->OpenDevice("COM9", nullptr, 115200));
    CBaseDevice::DeleteDevice(driver);
}
