// A CDMA card of each AT-driven device type in the PC, as a caller lives with it: found by detection,
// registered on its SID, dialled up through Remote Access and hung up.
#include "card_story.h"
#include "story_log.h"

#include "sim_cdma/sim_growell_cdma.h"
#include "sim_cdma/sim_novatel_cdma.h"
#include "sim_cdma/sim_positional_cdma.h"
#include "sim_cdma/sim_sierra_cdma.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

struct CDMA_CARD
{
    const char* name;
    const wchar_t* friendlyName; // what the story catalogue maps to the device type
    std::function<std::unique_ptr<rig::CSimModem>(UINT port)> make;
};

template <class CARD> std::unique_ptr<rig::CSimModem> Make(UINT port)
{
    return std::make_unique<CARD>(port);
}

// The Novatel card has a program of its own: its library is loaded while detection probes the card,
// and that load did not return when another card's story had run before it in the same process.
#ifdef WAN_CDMA_NOVATEL_STORY
const CDMA_CARD CARDS[] = {
    {"Novatel", L"Velnor Novatel CDMA Modem", Make<rig::CSimNovatelCdmaModem>},
};
#else
const CDMA_CARD CARDS[] = {
    {"Generic", L"Velnor CDMA 1x Modem", Make<rig::CSimCdmaModem>},
    {"SierraSms", L"Velnor Sierra CDMA Modem", Make<rig::CSimSierraCdmaModem>},
    {"Growell", L"Velnor Growell CDMA Modem", Make<rig::CSimGrowellCdmaModem>},
    {"Type20", L"Velnor CDMA Type 20 Modem", Make<rig::CSimPositionalCdmaModem>},
    {"Type62", L"Velnor CDMA Type 62 Modem", Make<rig::CSimPositionalCdmaModem>},
    {"Type63", L"Velnor CDMA Type 63 Modem", Make<rig::CSimPositionalCdmaModem>},
};
#endif

class CdmaCardStory : public CataloguedCardStory<CDMA_CARD>
{
protected:
    void SetUp() override { Plug(GetParam().friendlyName, GetParam().make); }
};

TEST_P(CdmaCardStory, IsFoundRegistersDialsUpAndHangsUp)
{
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardDetected")) << caller.Story();
    ASSERT_TRUE(caller.WaitFor("NetworkAvailable")) << caller.Story();
    // "+CSS: 1,CA,4139" is service on the generic card.
    if (std::string(GetParam().name) == "Generic")
    {
        EXPECT_EQ(caller.Reported().serviceType, 0x106u);
    }

    CUsrConnProfile profile;
    ASSERT_TRUE(wan->GetUsrConnProfile(profile)) << caller.Story();
    ASSERT_TRUE(wan->SetUsrConnProfile(profile)) << caller.Story();
    ASSERT_TRUE(wan->Connect()) << caller.Story();
    ASSERT_TRUE(caller.WaitFor("Connected")) << caller.Story();
    EXPECT_TRUE(wan->IsConnected());

    wan->Disconnect();
    ASSERT_TRUE(caller.WaitFor("Disconnected")) << caller.Story();
    // The card takes commands again once the call is over.
    slot->Card().ClearReceived();
    EXPECT_TRUE(slot->Card().WaitForCommand("AT", 30000)) << caller.Story();
}

INSTANTIATE_TEST_SUITE_P(EveryCdmaAtType, CdmaCardStory, ::testing::ValuesIn(CARDS),
                         [](const ::testing::TestParamInfo<CDMA_CARD>& info) { return info.param.name; });

} // namespace
