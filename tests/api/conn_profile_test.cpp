#include <gtest/gtest.h>

#include <cstring>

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
