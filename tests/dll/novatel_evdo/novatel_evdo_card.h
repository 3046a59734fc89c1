// The Novatel EV-DO card in its slot, named as the shipped catalogue knows it: the stories with and
// without the card's library start from it.
#pragma once

#include "card_story.h"

#include "sim_cdma/sim_nwt_evdo_cdma.h"

#include <memory>

class NovatelEvdoCardStory : public CardStory
{
protected:
    rig::CardSlotDescription Description() override
    {
        rig::CardSlotDescription description = CardStory::Description();
        description.FriendlyName = L"Novatel Wireless CDMA EV-DO Modem";
        description.MakeCard = [](UINT port, UINT)
        { return std::make_unique<rig::CSimNwtEvdoCdmaModem>(port); };
        return description;
    }
    rig::CSimNwtEvdoCdmaModem& Card() { return static_cast<rig::CSimNwtEvdoCdmaModem&>(slot->Card()); }
};
