// The Huawei host API binding where it cannot be had: no library beside the program, or one that lacks a
// required entry. Either way no binding is handed out, the library is not left loaded, and the driver
// refuses to open and says why.
#include "gsmsdk/huawei/gprs_modem_huawei.h"
#include "gsmsdk/huawei/huawei_gsm_api.h"

#include "support/sondrel/log_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

#ifndef HOSTAPI_STAND_IN_BUILD
#define HOSTAPI_STAND_IN_BUILD "absent"
#endif
const std::string kBuild = HOSTAPI_STAND_IN_BUILD;

TEST(HuaweiBinding, IsNotHandedOutAndTheDriverDoesNotOpen)
{
    // The library is looked for along the search path, the current folder too: make that the program's.
    char folder[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, folder, MAX_PATH);
    *std::strrchr(folder, '\\') = '\0';
    ASSERT_TRUE(::SetCurrentDirectoryA(folder));

    CLogCapture log;
    EXPECT_EQ(CHuaweiGsmApi::GetInstance(), nullptr);
    EXPECT_EQ(::GetModuleHandleA("HostAPI.dll"), nullptr) << "the library is not left loaded";
    if (kBuild == "absent")
        EXPECT_TRUE(log.HasLine("GSM DEVICE", "Missing Huawei Hostapi\\HostAPI.dll"));
    else
    {
        EXPECT_TRUE(log.HasLine("GSM DEVICE", "Huawei GSM API entry CMDialOut not found"));
        EXPECT_FALSE(log.Contains("entry CMDialOutEx not found")) << "the entries after it are resolved";
        EXPECT_TRUE(log.HasLine("GSM DEVICE", "CHuaweiGsmApi EWAPIGetVersion HostRig 1.0"));
        // The stand-in starts whenever it is asked, so the error 0 says that it was not asked.
        EXPECT_TRUE(log.HasLine("GSM DEVICE", "EWAPILoad failed, error 0"));
    }

    DEVICE_FEATURE_STRUCT features = {};
    auto* driver = new GprsModemHuawei(nullptr, &features);
    log.Clear();
    EXPECT_FALSE(driver->OpenDevice("", nullptr, 0));
    EXPECT_TRUE(log.HasLine("GSM DEVICE", "GprsModemHuawei: Failed to get Huawei GSM API"));
    CBaseDevice::DeleteDevice(driver);
    EXPECT_EQ(CHuaweiGsmApi::GetUserCount(), 0);
}

} // namespace
