// The CDMA SDK binding where a library lacks one entry: a missing common entry unloads the library and
// hands out no binding; a missing provisioning entry leaves the binding usable without provisioning.
#include "cdmasdk/sierra/sierra_cdma_api.h"
#include "support/sondrel/log_capture.h"

#include <gtest/gtest.h>

TEST(SierraCdmaApiMissingEntry, AOneXLibraryWithoutACommonEntryIsUnloaded)
{
    CLogCapture log;
    EXPECT_EQ(CSierraCdmaApi::GetInstance(false), nullptr);
    EXPECT_TRUE(log.HasLine("CDMA DEVICE", "Sierra CDMA API entry SwiChangeLockPIN not found"));
    EXPECT_EQ(::GetModuleHandleA("Swi_Cdma1x.dll"), nullptr);
    EXPECT_EQ(::GetModuleHandleA("SwiPsa.dll"), nullptr);
}

TEST(SierraCdmaApiMissingEntry, AWrapperWithoutSwiCancelIotaStaysLoadedWithoutProvisioning)
{
    CLogCapture log;
    CSierraCdmaApi* api = CSierraCdmaApi::GetInstance(true);
    ASSERT_NE(api, nullptr);
    CSierraCdmaApi::AddRef();
    EXPECT_TRUE(log.HasLine("CDMA DEVICE", "Sierra CDMA API entry SwiCancelIOTA not found"));
    EXPECT_FALSE(api->m_bIotaSupported);
    EXPECT_EQ(api->m_SwiPerformIOTA, nullptr) << "no provisioning entry is left to call";
    EXPECT_EQ(api->m_SwiIsSMSIOTATrigger, nullptr);
    EXPECT_EQ(CSierraCdmaApi::GetIotaModule(), nullptr);
    EXPECT_EQ(CSierraCdmaApi::GetModule(), ::GetModuleHandleA("Swi_EvdoWrapper.dll"));
    DWORD esn = 0;
    EXPECT_EQ(api->m_SwiGetESN(&esn, 3000), 0u) << "the library still serves";
    EXPECT_EQ(esn, 0x80A1B2C3u);
    api->Release();
    EXPECT_EQ(::GetModuleHandleA("Swi_EvdoWrapper.dll"), nullptr);
}
