/*
 * Adds +IOTA and +NCODE on top of the base card's commands, both working on a CNovatelCdmaState
 * with a lock of its own. The handlers run with m_cdmaLock held and then take m_novatelLock, so
 * code inside WithNovatel must not call WithCdma or Cdma: the opposite order could deadlock.
 */
#include "sim_cdma/sim_novatel_cdma.h"

namespace rig
{

CSimNovatelCdmaModem::CSimNovatelCdmaModem(UINT nearPort) : CSimCdmaModem(nearPort)
{
    AddCdmaCommand("+IOTA",
                   [this](const CAtCommand& c, CAtReply& reply, CCdmaState&)
                   {
                       WithNovatel(
                           [&](CNovatelCdmaState& s)
                           {
                               // Reading reports the state. Otherwise 1 enables provisioning and 2
                               // starts it, which fails unless 1 came first. iotaActive then stays
                               // set until a WithNovatel caller clears it.
                               if (c.form == CAtCommand::READ)
                               {
                                   std::string line = "+IOTA: " + std::to_string(s.iotaEnabled) + "," +
                                                      std::to_string(s.iotaActive);
                                   // Fields 3 to 15 are thirteen zeros; with two flags before and
                                   // two codes after, that makes seventeen.
                                   for (int field = 3; field <= 15; ++field)
                                       line += ",0";
                                   reply.Line(line + "," + std::to_string(s.iotaError) + "," +
                                              std::to_string(s.iotaResult));
                               }
                               else if (c.Number(0) == 1)
                                   s.iotaEnabled = true;
                               else if (c.Number(0) == 2 && s.iotaEnabled)
                                   s.iotaActive = true;
                               else
                                   reply.Error();
                           });
                   });
    AddCdmaCommand("+NCODE",
                   [this](const CAtCommand& c, CAtReply& reply, CCdmaState&)
                   {
                       const auto fields = c.Fields();
                       // The code must be the third of exactly three fields. A mismatch is
                       // answered with "+NCODE: 0", not with an error.
                       const bool valid = WithNovatel([&](CNovatelCdmaState& s)
                                                      { return fields.size() == 3 && fields[2] == s.msl; });
                       reply.Line(std::string("+NCODE: ") + (valid ? "1" : "0"));
                   });
}

} // namespace rig
