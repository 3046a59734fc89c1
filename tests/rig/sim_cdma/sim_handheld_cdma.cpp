/*
 * Registers +CSS and +CSQ again after the base constructor has done so, with handlers that read
 * the same CCdmaState but write no prefix.
 */
#include "sim_cdma/sim_handheld_cdma.h"

namespace rig
{

CSimHandheldCdmaModem::CSimHandheldCdmaModem(UINT nearPort) : CSimCdmaModem(nearPort)
{
    AddCdmaCommand("+CSS", [](const CAtCommand&, CAtReply& reply, CCdmaState& s)
                   { reply.Line(s.bandClass + "," + s.band + "," + s.sid); });
    AddCdmaCommand("+CSQ", [](const CAtCommand&, CAtReply& reply, CCdmaState& s)
                   { reply.Line(std::to_string(s.csq) + ",99"); });
}

} // namespace rig
