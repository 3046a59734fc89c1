/*
 * Builds a simulated card whose two commands work on one CBenQCardState: a %BAND set stores the
 * band that the next read prints, and $AUPATH records its arguments for the test.
 */
#include "sim_modem/dialects/benq_card.h"

namespace rig
{

CBenQCard::CBenQCard(UINT nearPort, UINT secondPort) : CSimDialect(nearPort, secondPort)
{
    using STATE = CBenQCardState;
    AddDialectCommand("%BAND",
                      [](const CAtCommand& command, CAtReply& reply, STATE& state)
                      {
                          if (command.form == CAtCommand::READ)
                              reply.Line("BAND: " + std::to_string(state.band));
                          else if (command.form == CAtCommand::SET && command.Number(1) > 0)
                          {
                              // The band is the second argument: %BAND=0,5 stores 5 and keeps
                              // "0,5" as lastSet.
                              state.lastSet = command.arguments;
                              state.band = int(command.Number(1));
                          }
                          else
                              reply.Error();
                      });
    AddDialectCommand("$AUPATH", [](const CAtCommand& command, CAtReply&, STATE& state)
                      { state.audioPath = command.arguments; });
}

} // namespace rig
