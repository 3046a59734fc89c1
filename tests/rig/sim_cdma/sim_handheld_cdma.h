// The dialect of the CDMA BlackBerry handheld's modem port: "AT+CSS?" and "AT+CSQ?" answer their
// fields alone, without the prefix ("1,CA,4139", "20,99").
#pragma once

#include "sim_cdma/sim_cdma_modem.h"

namespace rig
{

class CSimHandheldCdmaModem : public CSimCdmaModem
{
public:
    explicit CSimHandheldCdmaModem(UINT nearPort);
};

} // namespace rig
