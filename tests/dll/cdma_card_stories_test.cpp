// A CDMA card of each AT-driven device type in the PC, as a caller lives with it: found by detection,
// registered on its SID, dialled up through Remote Access and hung up.
#include "story_caller.h"
#include "story_log.h"

#include "rasapi32/ras_rig.h"
#include "rig/card_slot.h"
#include "rig/kept_library.h"
#include "sim_cdma/sim_growell_cdma.h"
#include "sim_cdma/sim_novatel_cdma.h"
#include "sim_cdma/sim_positional_cdma.h"
#include "sim_cdma/sim_sierra_cdma.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

constexpr UINT CARD_PORT = 7;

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

const CDMA_CARD CARDS[] = {
    {"Generic", L"Velnor CDMA 1x Modem", Make<rig::CSimCdmaModem>},
    {"Novatel", L"Velnor Novatel CDMA Modem", Make<rig::CSimNovatelCdmaModem>},
    {"SierraSms", L"Velnor Sierra CDMA Modem", Make<rig::CSimSierraCdmaModem>},
    {"Growell", L"Velnor Growell CDMA Modem", Make<rig::CSimGrowellCdmaModem>},
    {"Type20", L"Velnor CDMA Type 20 Modem", Make<rig::CSimPositionalCdmaModem>},
    {"Type62", L"Velnor CDMA Type 62 Modem", Make<rig::CSimPositionalCdmaModem>},
    {"Type63", L"Velnor CDMA Type 63 Modem", Make<rig::CSimPositionalCdmaModem>},
};

class CdmaCardStory : public ::testing::TestWithParam<CDMA_CARD>
{
protected:
    // The Novatel driver loads its diagnostic library while detection probes the card, after the
    // stories before it have used their ports (see kept_library.h).
    static void SetUpTestSuite()
    {
        static const rig::CKeptLibrary novatelDiagnostics(L"nwtcdmaloader.dll");
        ASSERT_TRUE(novatelDiagnostics.IsLoaded());
    }

    void SetUp() override
    {
        rig::CardSlotDescription description;
        description.Port = CARD_PORT;
        description.FriendlyName = GetParam().friendlyName;
        description.MakeCard = [make = GetParam().make](UINT port, UINT) { return make(port); };
        slot = std::make_unique<rig::CCardSlot>(description);
        wan = CreateWanInterface(&caller, nullptr, HKEY_CURRENT_USER, "Velnor", "WanTest");
        ASSERT_NE(wan, nullptr);
        static_cast<CWanImpInternal*>(wan)->SetInternalCallback(&caller);
    }
    void TearDown() override
    {
        if (wan)
        {
            wan->Close();
            DestroyWanInterface(wan);
        }
    }

    rig::CRasRig ras;
    StoryCaller caller;
    std::unique_ptr<rig::CCardSlot> slot;
    CWanImplementation* wan = nullptr;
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
