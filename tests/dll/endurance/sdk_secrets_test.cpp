// A CDMA card on its vendor's library, provisioned behind its MSL: a wrong MSL, the right one, the
// service programming code that opens the card's NAM, and the commit. The library takes what it should;
// afterwards neither code, in any spelling, is in the log file or in what went to the debugger.
#include "secrets_check.h"
#include "sierra_cdma/sierra_cdma_story.h"

namespace
{

using namespace sierra_story;

// The stand-in card's MSL, which it takes as the programming code too, and a wrong one no log line has
// by chance.
const std::string kMsl = "123456";
const std::string kWrongMsl = "902817";

class SdkSecretsStory : public CSierraCardStory<AIRCARD_555>
{
protected:
    endurance::CWrittenSinceStart written;
};

TEST_F(SdkSecretsStory, NoMslGivenOrRefusedReachesALog)
{
    OpenUntilRegistered();
    EXPECT_FALSE(wan->VerifyMSL(kWrongMsl.c_str()));
    EXPECT_FALSE(wan->SetDeviceLock(kWrongMsl.c_str()));
    EXPECT_TRUE(wan->VerifyMSL(kMsl.c_str()));
    ASSERT_TRUE(wan->SetDeviceLock(kMsl.c_str()));
    EXPECT_TRUE(wan->SetPhoneNum("5559990000"));
    EXPECT_TRUE(wan->SetDeviceLock(nullptr)) << "the commit";
    wan->Close();

    written.ExpectNoneOf({kMsl, kWrongMsl}, "VerifyMSL");
}

} // namespace
