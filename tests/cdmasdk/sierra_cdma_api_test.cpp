// The CDMA SDK binding with every library present: each mode binds its own libraries and entries, the
// first caller's mode holds, and the users are counted.
#include "cdmasdk/sierra/sierra_cdma_api.h"

#include <gtest/gtest.h>

TEST(SierraCdmaApi, TheOneXModeTakesProvisioningFromItsOwnLibrary)
{
    CSierraCdmaApi* api = CSierraCdmaApi::GetInstance(false);
    ASSERT_NE(api, nullptr);
    CSierraCdmaApi::AddRef();
    EXPECT_EQ(CSierraCdmaApi::GetModule(), ::GetModuleHandleA("Swi_Cdma1x.dll"));
    EXPECT_EQ(CSierraCdmaApi::GetIotaModule(), ::GetModuleHandleA("SwiPsa.dll"));
    EXPECT_TRUE(api->m_bIotaSupported);
    EXPECT_NE(api->m_SWIPSA_RunFSM, nullptr);
    EXPECT_NE(api->m_SwiPstGetDsMipActiveProf, nullptr) << "under its decorated name";
    EXPECT_EQ(api->m_SwiGetHdrSrvState, nullptr);
    EXPECT_EQ(api->m_SwiGetSMSMessageStatus, nullptr);
    EXPECT_EQ(api->m_SwiPerformIOTA, nullptr);

    EXPECT_EQ(CSierraCdmaApi::GetInstance(true), api) << "the first caller's mode holds";

    WORD profile = 7;
    EXPECT_EQ(api->m_SwiPstGetDsMipActiveProf(&profile, 3000), 0u);
    EXPECT_EQ(profile, 0);

    CSierraCdmaApi::AddRef();
    api->Release();
    EXPECT_NE(::GetModuleHandleA("Swi_Cdma1x.dll"), nullptr) << "one user is left";
    EXPECT_NE(::GetModuleHandleA("SwiPsa.dll"), nullptr);
    api->Release();
    EXPECT_EQ(::GetModuleHandleA("Swi_Cdma1x.dll"), nullptr);
    EXPECT_EQ(::GetModuleHandleA("SwiPsa.dll"), nullptr);
    EXPECT_EQ(CSierraCdmaApi::GetModule(), nullptr);
    EXPECT_EQ(CSierraCdmaApi::GetIotaModule(), nullptr);
}

TEST(SierraCdmaApi, TheWrapperModeTakesEveryEntryFromTheWrapper)
{
    CSierraCdmaApi::AddRef(); // no instance: nothing counted
    EXPECT_EQ(CSierraCdmaApi::GetUserCount(), 0);

    CSierraCdmaApi* api = CSierraCdmaApi::GetInstance(true);
    ASSERT_NE(api, nullptr);
    CSierraCdmaApi::AddRef();
    EXPECT_EQ(CSierraCdmaApi::GetModule(), ::GetModuleHandleA("Swi_EvdoWrapper.dll"));
    EXPECT_EQ(CSierraCdmaApi::GetIotaModule(), CSierraCdmaApi::GetModule());
    EXPECT_EQ(::GetModuleHandleA("SwiPsa.dll"), nullptr);
    EXPECT_TRUE(api->m_bIotaSupported);
    EXPECT_NE(api->m_SwiGetHdrSrvState, nullptr);
    EXPECT_NE(api->m_SwiGetSMSMessageStatus, nullptr) << "under its decorated name";
    EXPECT_NE(api->m_SwiRetrieveSMSMessage, nullptr);
    EXPECT_NE(api->m_SwiCancelIOTA, nullptr);
    EXPECT_EQ(api->m_SWIPSA_Init, nullptr);

    SWI_CDMA_SMS_STATUS status = {sizeof(status), 9, 9, 0};
    EXPECT_EQ(api->m_SwiGetSMSMessageStatus(&status, 3000), 0u);
    EXPECT_EQ(status.dwNewCount + status.dwOtherNewCount, 0u);

    api->Release();
    EXPECT_EQ(::GetModuleHandleA("Swi_EvdoWrapper.dll"), nullptr);
}
