#include "api/conn_profile_log.h"
#include "support/sondrel/log_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <wan/wan_profile.h>

namespace
{
bool AllZero(const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}
} // namespace

TEST(ConnProfile, DefaultProfile)
{
    CUsrConnProfile profile;
    EXPECT_EQ(profile.m_nProfile, -1);
    EXPECT_EQ(profile.m_dwServiceType, 1u);
    EXPECT_FALSE(profile.m_bValid);
    EXPECT_FALSE(profile.m_bRasEntryValid);
    EXPECT_TRUE(AllZero(&profile.m_RasEntry, sizeof(profile.m_RasEntry)));
    const BYTE flags[] = {0, 1, 1, 0, 0};
    EXPECT_EQ(std::memcmp(profile.m_abExtraFlags, flags, sizeof(flags)), 0);
    EXPECT_TRUE(profile.m_strApn.IsEmpty());
}

TEST(ConnProfile, CopyTakesTheRasBlockEvenWhenMarkedInvalid)
{
    CUsrConnProfile source;
    source.m_strEntryName = "Velnor Mobile";
    source.m_strMipMnHaSecret = "hidden";
    source.m_RasEntry.dwSize = sizeof(WAN_RASENTRY);
    source.m_RasEntry.dwTcpWindowSize = 64240;
    source.m_astrExtra[11] = "last";
    source.m_abExtraFlags[4] = 9;

    CUsrConnProfile copied(source);
    CUsrConnProfile assigned;
    assigned = source;
    for (const CUsrConnProfile* profile : {&copied, &assigned})
    {
        EXPECT_FALSE(profile->m_bRasEntryValid);
        EXPECT_EQ(std::memcmp(&profile->m_RasEntry, &source.m_RasEntry, sizeof(WAN_RASENTRY)), 0);
        EXPECT_STREQ(profile->m_strEntryName, "Velnor Mobile");
        EXPECT_STREQ(profile->m_strMipMnHaSecret, "hidden");
        EXPECT_STREQ(profile->m_astrExtra[11], "last");
        EXPECT_EQ(profile->m_abExtraFlags[4], 9);
    }
}

// The log shows a profile's shape, never its secrets; the RAS lines come only with a filled entry.
TEST(ConnProfile, TheLogShowsThePasswordsLengthAndNoSecret)
{
    CUsrConnProfile profile;
    profile.m_strUserName = "web";
    profile.m_strPassword = "s3cret";
    profile.m_strMipMnAaaSecret = "aaa-secret";
    profile.m_strMipMnHaSecret = "ha-secret";
    {
        CLogCapture log;
        LogUsrConnProfile(profile);
        EXPECT_EQ(log.GetLines().size(), 6u);
        EXPECT_TRUE(log.HasLine("WAN FSM", "UserName: web, PW len: 6, profile: -1"));
        EXPECT_FALSE(log.Contains("s3cret"));
        EXPECT_FALSE(log.Contains("secret"));
    }

    // A caller's entry whose library name fills its field without a terminator, followed by more text.
    profile.m_bRasEntryValid = true;
    profile.m_RasEntry.dwSize = sizeof(WAN_RASENTRY);
    for (WCHAR& character : profile.m_RasEntry.szCustomDialDll)
        character = L'D';
    constexpr DWORD kTwoX = 0x00580058; // "XX" read as text
    profile.m_RasEntry.dwVpnStrategy = profile.m_RasEntry.dwfOptions2 = profile.m_RasEntry.dwfOptions3 =
        kTwoX;
    for (WCHAR& character : profile.m_RasEntry.szDnsSuffix)
        character = L'X';
    CLogCapture log;
    LogUsrConnProfile(profile);
    EXPECT_EQ(log.GetLines().size(), 12u);
    const std::string custom = "Enc type: 0, Auth key: 0, Custom: " + std::string(MAX_PATH, 'D');
    EXPECT_TRUE(log.HasLine("WAN FSM", custom.c_str())) << "the name stops at the end of its field";
    EXPECT_FALSE(log.Contains("DX"));
}
