// The binding against an older nwv620.dll that lacks two entries: each is logged, and no binding is
// handed out.
#include "cdmasdk/novatel/cdma_modem_nwt_evdo.h"

#include "support/sondrel/log_capture.h"

#include <gtest/gtest.h>

TEST(NwtEvdoLoaderPartialTest, EveryMissingEntryIsLoggedAndTheLibraryIsUnloaded)
{
    CLogCapture log;
    CDiagnostic::AddSink(&log);
    EXPECT_EQ(CNwtEvdoLoader::GetInstance(), nullptr);
    CDiagnostic::RemoveSink(&log);
    EXPECT_TRUE(log.Contains("Novatel EVDO API entry Diag_Get_ERI not found"));
    EXPECT_TRUE(log.Contains("Novatel EVDO API entry mip_error_code_get not found"));
    EXPECT_EQ(GetModuleHandleA("nwv620.dll"), nullptr);
}

TEST(NwtEvdoLoaderPartialTest, TheDriverIsNotOpenedWithoutABinding)
{
    CLogCapture log;
    CDiagnostic::AddSink(&log);
    DEVICE_FEATURE_STRUCT features = {};
    CdmaModemNwtEvdo* driver = new CdmaModemNwtEvdo(nullptr, &features);
    EXPECT_FALSE(driver->OpenDevice("COM5", 115200));
    GprsDevice::DeleteDevice(driver);
    CDiagnostic::RemoveSink(&log);
    EXPECT_TRUE(log.Contains("CdmaModemNwtEvdo: Failed to load EVDO interface"));
}
