// Each vendor's card in the PC, as a caller meets it: detection finds the card by its catalogue entry,
// the library builds that vendor's driver, opens the card and reports it registered.
#include "card_story.h"

#include "sim_modem/dialects/benq_card.h"
#include "sim_modem/dialects/foma_card.h"
#include "sim_modem/dialects/huawei_card.h"
#include "sim_modem/dialects/option_card.h"
#include "sim_modem/dialects/phs_card.h"
#include "sim_modem/dialects/seiko_card.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

template <class CARD> std::unique_ptr<rig::CSimModem> Make(UINT port)
{
    return std::make_unique<CARD>(port);
}

struct VENDOR_CARD
{
    const char* name;
    const wchar_t* friendlyName; // as the story catalogue lists it
    std::unique_ptr<rig::CSimModem> (*make)(UINT port);
    const char* command; // a command that only this vendor's driver sends
};

const VENDOR_CARD kCards[] = {
    {"OptionBand", L"Velnor Test Option band Modem", &Make<rig::COptionCard>, nullptr},
    {"BenQ", L"Velnor Test BenQ Modem", &Make<rig::CBenQCard>, "AT$AUPATH=2,1"},
    {"Seiko", L"Velnor Test Seiko Modem", &Make<rig::CSeikoCard>, "AT+COPN"},
    {"Option", L"Velnor Test Option Modem", &Make<rig::COptionCard>, "AT_OCTI?"},
    {"Phs", L"Velnor Test PHS Modem", &Make<rig::CPhsCard>, "AT\\V1"},
    {"PhsCharging", L"Velnor Test PHS charging Modem", &Make<rig::CPhsCard>, "AT\\V1"},
    {"PhsAirH", L"Velnor Test PHS AirH Modem", &Make<rig::CPhsCard>, "AT\\V1"},
    {"Foma", L"Velnor Test FOMA Modem", &Make<rig::CFomaCard>, nullptr},
    {"PhsAstel", L"Velnor Test PHS Astel Modem", &Make<rig::CPhsCard>, "AT\\V1"},
    {"Foma26", L"Velnor Test FOMA 26 Modem", &Make<rig::CFomaCard>, nullptr},
    {"FomaMotorola", L"Velnor Test FOMA Motorola Modem", &Make<rig::CSimModem>, "AT+CREG=2"},
    {"Huawei", L"Velnor Test Huawei Modem", &Make<rig::CHuaweiCard>, "AT^SYSINFO"},
    {"Htc", L"Velnor Test HTC Modem", &Make<rig::CSimModem>, nullptr},
};

class VendorStory : public CataloguedCardStory<VENDOR_CARD>
{
protected:
    void SetUp() override { Plug(GetParam().friendlyName, GetParam().make); }
};

TEST_P(VendorStory, TheCardIsDetectedOpenedByItsDriverAndRegistered)
{
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardDetected")) << caller.Story();
    ASSERT_TRUE(caller.WaitFor("NetworkAvailable")) << caller.Story();
    if (GetParam().command)
    {
        EXPECT_TRUE(slot->Card().WasReceived(GetParam().command)) << GetParam().command;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryVendor, VendorStory, ::testing::ValuesIn(kCards),
                         [](const ::testing::TestParamInfo<VENDOR_CARD>& info) { return info.param.name; });

} // namespace
