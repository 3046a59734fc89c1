/*
 * Registers +CSS and +CSQ again with bare fields separated by a comma and a space, such as "1,
 * 4139" and "20, 99".
 */
#include "sim_cdma/sim_positional_cdma.h"

namespace rig
{

CSimPositionalCdmaModem::CSimPositionalCdmaModem(UINT nearPort) : CSimCdmaModem(nearPort)
{
    AddCdmaCommand("+CSS", [](const CAtCommand&, CAtReply& reply, CCdmaState& s)
                   { reply.Line(s.bandClass + ", " + s.sid); });
    AddCdmaCommand("+CSQ", [](const CAtCommand&, CAtReply& reply, CCdmaState& s)
                   { reply.Line(std::to_string(s.csq) + ", 99"); });
}

} // namespace rig
