/*
 * Registers +CAD, which answers 0 when the band class is "?" and 1 otherwise, and a +CSS answer
 * such as "+CSS: 1, 4139".
 */
#include "sim_cdma/sim_growell_cdma.h"

namespace rig
{

CSimGrowellCdmaModem::CSimGrowellCdmaModem(UINT nearPort) : CSimCdmaModem(nearPort)
{
    AddCdmaCommand("+CAD", [](const CAtCommand&, CAtReply& reply, CCdmaState& s)
                   { reply.Line(std::string("+CAD: ") + (s.bandClass == "?" ? "0" : "1")); });
    AddCdmaCommand("+CSS", [](const CAtCommand&, CAtReply& reply, CCdmaState& s)
                   { reply.Line("+CSS: " + s.bandClass + ", " + s.sid); });
}

} // namespace rig
