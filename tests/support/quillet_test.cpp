#include "temp_dir.h"

#include <support/quillet/feature_manager.h>

#include <gtest/gtest.h>

namespace
{

const char kFeatures[] = "\xEF\xBB\xBF"
                         "; keys of the test\r\n"
                         "[WWAN]\r\n"
                         "UseSierraPowerApi = true\r\n"
                         "UseEONSForRoamingStatus = no\r\n"
                         "HoldServiceType = maybe\r\n"
                         "SierraPowerApiPath = \"C:\\Program Files\\Sierra\\SwiHpAux.dll\"\r\n"
                         "GPRSProfileUIText =\r\n"
                         "CarrierNameFormat = 2\r\n"
                         "SmsPollInterval = 0x10\r\n"
                         "CheckConnectionTimer = -5\r\n"
                         "UserRatePeriod = soon\r\n"
                         "DeviceMemorySetup = PhonebookRead=0x3\r\n"
                         "DeviceMemorySetup = SmsSendDefault=2\r\n"
                         "[SMS]\n"
                         "ArchiveInbox = 1\n"
                         "this line is no key\n";

class FeatureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir.Write("Features.ini", kFeatures);
        CFeatureManager::SetPath(m_dir.File("Features.ini").c_str());
    }
    void TearDown() override { CFeatureManager::SetPath(nullptr); }

    CTempDir m_dir;
};

} // namespace

TEST(FeatureManagerAbsent, NoFileMeansNoManager)
{
    CFeatureManager::SetPath(nullptr);
    EXPECT_EQ(CFeatureManager::GetInstance(), nullptr) << "the test program has no feature file beside it";
    CTempDir dir;
    CFeatureManager::SetPath(dir.File("Features.ini").c_str());
    EXPECT_EQ(CFeatureManager::GetInstance(), nullptr);
    CFeatureManager::SetPath(nullptr);
}

TEST_F(FeatureTest, ABooleanIsOnOnlyWhenTheAnswerIsZero)
{
    CFeatureManager* features = CFeatureManager::GetInstance();
    ASSERT_NE(features, nullptr);
    EXPECT_EQ(features->GetAsBool("WWAN:UseSierraPowerApi"), 0);
    EXPECT_EQ(features->GetAsBool("SMS:ArchiveInbox"), FEATURE_TRUE);
    EXPECT_EQ(features->GetAsBool("wwan:usesierrapowerapi"), FEATURE_TRUE) << "keys compare without case";
    EXPECT_EQ(features->GetAsBool("WWAN:UseEONSForRoamingStatus"), FEATURE_FALSE);
    EXPECT_EQ(features->GetAsBool("SMS:ViewToFront"), FEATURE_NOT_FOUND);
    EXPECT_EQ(features->GetAsBool("WWAN:HoldServiceType"), FEATURE_NOT_BOOLEAN);
    EXPECT_NE(features->GetAsBool("RulesEngine:AlwaysOn"), 0) << "an absent key is off";
}

TEST_F(FeatureTest, TextsAndNumbers)
{
    CFeatureManager* features = CFeatureManager::GetInstance();
    ASSERT_NE(features, nullptr);
    EXPECT_STREQ(features->GetValue("WWAN:SierraPowerApiPath"), "C:\\Program Files\\Sierra\\SwiHpAux.dll");
    EXPECT_TRUE(features->GetValue("WWAN:GPRSProfileUIText").IsEmpty()) << "an empty value keeps the default";
    EXPECT_TRUE(features->GetValue("WWAN:Absent").IsEmpty());
    EXPECT_EQ(features->GetAsInt("WWAN:CarrierNameFormat"), 2);
    EXPECT_EQ(features->GetAsInt("WWAN:SmsPollInterval"), 16);
    EXPECT_EQ(features->GetAsInt("WWAN:CheckConnectionTimer"), -5);
    EXPECT_EQ(features->GetAsInt("WWAN:UserRatePeriod", 9), 9);
    EXPECT_EQ(features->GetAsInt("WWAN:GPRSProfileUIText", 9), 9);
    EXPECT_EQ(features->GetAsInt("WWAN:Absent"), 0);
}

TEST_F(FeatureTest, AListKeyKeepsItsValuesInFileOrder)
{
    CFeatureManager* features = CFeatureManager::GetInstance();
    ASSERT_NE(features, nullptr);
    CFeatureInformation info;
    info.SetNodePath("WWAN:DeviceMemorySetup");
    ASSERT_TRUE(features->GetValue(info));
    std::vector<std::string> values;
    CFeatureValues& list = info.GetValues();
    for (bool more = list.SetToHead(); more; more = list.NextElement())
        values.push_back(std::string(list.GetValue()));
    EXPECT_EQ(values, (std::vector<std::string>{"PhonebookRead=0x3", "SmsSendDefault=2"}));
    EXPECT_TRUE(list.GetValue().IsEmpty()) << "the cursor has passed the end";

    CFeatureInformation absent;
    absent.SetNodePath("WWAN:NoList");
    EXPECT_FALSE(features->GetValue(absent));
    EXPECT_FALSE(absent.SetToHead());
}

TEST_F(FeatureTest, ReloadReadsTheFileAgain)
{
    CFeatureManager* features = CFeatureManager::GetInstance();
    ASSERT_NE(features, nullptr);
    m_dir.Write("Features.ini", "[WWAN]\nCarrierNameFormat = 1\n");
    EXPECT_EQ(features->GetAsInt("WWAN:CarrierNameFormat"), 2) << "read once";
    CFeatureManager::Reload();
    EXPECT_EQ(CFeatureManager::GetInstance(), features);
    EXPECT_EQ(features->GetAsInt("WWAN:CarrierNameFormat"), 1);
    EXPECT_EQ(features->GetAsBool("WWAN:UseSierraPowerApi"), FEATURE_NOT_FOUND);
}
