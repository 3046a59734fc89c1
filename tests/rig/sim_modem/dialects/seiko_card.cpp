/*
 * Answers +COPN with the complete line held in the state, prefix included, and refuses +CREG and
 * +CGREG in every form.
 */
#include "sim_modem/dialects/seiko_card.h"

namespace rig
{

CSeikoCard::CSeikoCard(UINT nearPort, UINT secondPort) : CSimDialect(nearPort, secondPort)
{
    using STATE = CSeikoCardState;
    AddDialectCommand("+COPN", [](const CAtCommand&, CAtReply& reply, STATE& state)
                      { reply.Line(state.operatorLine); });
    for (const char* gsm : {"+CREG", "+CGREG"})
        AddDialectCommand(gsm, [](const CAtCommand&, CAtReply& reply, STATE&) { reply.Error(); });
}

} // namespace rig
