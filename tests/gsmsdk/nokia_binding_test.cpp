// Nokia's WWAN SDK binding against the stand-in library: it binds with every entry and without the
// optional ICCID one, not without a required one, counts its users, and names the library's results.
#include "gsmsdk/nokia/nokia_gsm_api.h"

#include "support/sondrel/log_capture.h"

#include <gtest/gtest.h>

#include <ios>
#include <string>

namespace
{

#ifndef WWAN_STAND_IN_BUILD
#define WWAN_STAND_IN_BUILD "full"
#endif
const std::string kBuild = WWAN_STAND_IN_BUILD;

TEST(NokiaBinding, BindsAsTheLibraryAllowsAndCountsItsUsers)
{
    CLogCapture log;
    CNokiaGsmApi* api = CNokiaGsmApi::GetInstance();
    EXPECT_TRUE(log.HasLine("GSM DEVICE", "CNokiaGsmApi WwanSDK.dll version unknown")) << "the version line";
    EXPECT_FALSE(log.Contains("WwanGetIccid")) << "a missing optional entry is not logged";
    if (kBuild == "without_simlock")
    {
        EXPECT_EQ(api, nullptr) << "a required entry is missing";
        EXPECT_TRUE(log.HasLine("GSM DEVICE", "Nokial GSM API entry WwanOpenSimlock not found"));
        EXPECT_EQ(::GetModuleHandleA("WwanSDK.dll"), nullptr) << "the library was unloaded";
        return;
    }
    ASSERT_NE(api, nullptr);
    EXPECT_NE(api->m_WwanOpenSimlock, nullptr);
    EXPECT_EQ(api->m_WwanGetIccid == nullptr, kBuild == "without_iccid");
    EXPECT_NE(api->m_WwanGetWCDMANetwork, nullptr);
    EXPECT_EQ(CNokiaGsmApi::GetInstance(), api) << "one instance";
    CNokiaGsmApi::AddRef();
    CNokiaGsmApi::AddRef();
    EXPECT_EQ(CNokiaGsmApi::GetUserCount(), 2);
    api->Release();
    EXPECT_NE(::GetModuleHandleA("WwanSDK.dll"), nullptr);
    api->Release();
    EXPECT_EQ(::GetModuleHandleA("WwanSDK.dll"), nullptr) << "the last user unloads the library";
}

TEST(NokiaBinding, NamesTheLibrarysResults)
{
    const struct
    {
        WWAN_RESULT code;
        const char* name;
    } cases[] = {
        {0xC4110023, "WWAN_ERROR_INSUFFICIENT_BUFFER"},
        {0x44110001, "WWAN_INFO_ALREADY_CONNECTED"},
        {0x84110004, "WWAN_WARN_CONNECT_ABORTED"},
        {0xC41100FF, "WWAN_ERROR_NOT_IMPLEMENTED"},
        {0xC411000B, "Unknown"},
    };
    for (const auto& row : cases)
        EXPECT_STREQ(WwanResultName(row.code), row.name) << std::hex << row.code;
}

} // namespace
