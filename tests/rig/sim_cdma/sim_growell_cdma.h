// The Growell dialect of the simulated CDMA card: data availability with +CAD and a +CSS answer that
// gives the SID alone after the band class.
#pragma once

#include "sim_cdma/sim_cdma_modem.h"

namespace rig
{

class CSimGrowellCdmaModem : public CSimCdmaModem
{
public:
    explicit CSimGrowellCdmaModem(UINT nearPort);
};

} // namespace rig
