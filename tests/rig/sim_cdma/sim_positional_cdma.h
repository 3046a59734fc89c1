// The dialect of the minimal CDMA cards (device types 20, 62 and 63): "AT+CSS?" and "AT+CSQ?" answer
// their fields at fixed positions without a prefix or a band.
#pragma once

#include "sim_cdma/sim_cdma_modem.h"

namespace rig
{

class CSimPositionalCdmaModem : public CSimCdmaModem
{
public:
    explicit CSimPositionalCdmaModem(UINT nearPort);
};

} // namespace rig
