// A FOMA card: the generic identity commands, the carrier name as ATI0, and the signal level of its
// own *DSQ command. It has no SIM or registration commands.
#pragma once

#include "sim_modem/dialects/sim_dialect.h"

namespace rig
{

struct CFomaCardState
{
    std::string carrier = "NTT DoCoMo"; // ATI0
    std::string signal = "12,1";        // the *DSQ answer after "*DSQ: "
};

class CFomaCard : public CSimDialect<CFomaCardState>
{
public:
    explicit CFomaCard(UINT nearPort, UINT secondPort = 0);
};

} // namespace rig
