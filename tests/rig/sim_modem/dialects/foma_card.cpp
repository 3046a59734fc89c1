/*
 * Answers ATI and *DSQ from the card's state and refuses four SIM and registration commands that
 * the standard table would otherwise answer.
 */
#include "sim_modem/dialects/foma_card.h"

namespace rig
{

CFomaCard::CFomaCard(UINT nearPort, UINT secondPort) : CSimDialect(nearPort, secondPort)
{
    using STATE = CFomaCardState;
    AddDialectCommand("I",
                      [](const CAtCommand&, CAtReply& reply, STATE& state) { reply.Line(state.carrier); });
    AddDialectCommand("*DSQ", [](const CAtCommand&, CAtReply& reply, STATE& state)
                      { reply.Line("*DSQ: " + state.signal); });
    // The handlers ignore the form, so reads, sets and tests are all refused.
    for (const char* gsm : {"+CPIN", "+CREG", "+CGREG", "+CGATT"})
        AddDialectCommand(gsm, [](const CAtCommand&, CAtReply& reply, STATE&) { reply.Error(); });
}

} // namespace rig
