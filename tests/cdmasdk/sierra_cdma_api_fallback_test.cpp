// The CDMA SDK binding where only the plain EV-DO library and the provisioning library are installed.
#include "cdmasdk/sierra/sierra_cdma_api.h"
#include "support/sondrel/log_capture.h"

#include <gtest/gtest.h>

TEST(SierraCdmaApiFallback, WithoutTheWrapperTheEvdoLibraryServesWithoutProvisioning)
{
    CLogCapture log;
    CSierraCdmaApi* api = CSierraCdmaApi::GetInstance(true);
    ASSERT_NE(api, nullptr);
    CSierraCdmaApi::AddRef();
    EXPECT_EQ(CSierraCdmaApi::GetModule(), ::GetModuleHandleA("Swi_Evdo.dll"));
    EXPECT_EQ(CSierraCdmaApi::GetIotaModule(), nullptr);
    EXPECT_FALSE(api->m_bIotaSupported);
    EXPECT_EQ(api->m_SwiPerformIOTA, nullptr);
    EXPECT_TRUE(log.HasLine("CDMA DEVICE", "Missing Sierra Swi_Evdo.dll, IOTA will not be supported."));
    EXPECT_TRUE(log.Contains("CSierraCdmaApi Swi_Evdo.dll v")) << "the version line";
    api->Release();
}

TEST(SierraCdmaApiFallback, WithoutTheOneXLibraryNoBindingIsHandedOutAndTheProvisioningLibraryIsFreed)
{
    CLogCapture log;
    EXPECT_EQ(CSierraCdmaApi::GetInstance(false), nullptr);
    EXPECT_TRUE(log.HasLine("CDMA DEVICE", "Missing Sierra Swi_Cdma1x.dll"));
    EXPECT_TRUE(log.Contains("CSierraCdmaApi SwiPsa.dll "))
        << "the provisioning library was loaded all the same";
    EXPECT_EQ(::GetModuleHandleA("SwiPsa.dll"), nullptr);
    EXPECT_EQ(CSierraCdmaApi::GetModule(), nullptr);
}
