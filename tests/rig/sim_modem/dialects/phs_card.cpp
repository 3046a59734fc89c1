/*
 * Answers the card's information and level queries from one CPhsCardState, which a test can change
 * between commands. Most handlers ignore the command's form, and those that only take a setting
 * answer with no line of their own.
 */
#include "sim_modem/dialects/phs_card.h"

#include <cstdlib>

namespace rig
{

CPhsCard::CPhsCard(UINT nearPort, UINT secondPort) : CSimDialect(nearPort, secondPort)
{
    using STATE = CPhsCardState;
    // The name is a single backslash, so the V1 of AT\V1 is not examined.
    AddDialectCommand("\\", [](const CAtCommand&, CAtReply&, STATE&) {});
    AddDialectCommand("&F",
                      [](const CAtCommand&, CAtReply& reply, STATE& state)
                      {
                          // Without resetRefused the command succeeds and changes nothing in the
                          // dialect's state.
                          if (state.resetRefused)
                              reply.Error();
                      });
    AddDialectCommand("I",
                      [](const CAtCommand& command, CAtReply& reply, STATE& state)
                      {
                          // atoi turns empty arguments into 0, so a plain ATI answers like ATI0,
                          // "PHS-M1". The default map has no entry 1, so ATI1 is refused.
                          const auto text = state.info.find(std::atoi(command.arguments.c_str()));
                          if (text == state.info.end())
                              reply.Error();
                          else
                              reply.Line(text->second);
                      });
    AddDialectCommand("#ANT", [](const CAtCommand&, CAtReply& reply, STATE& state)
                      { reply.Line(std::to_string(state.antenna)); });
    AddDialectCommand("#SN",
                      [](const CAtCommand&, CAtReply& reply, STATE& state) { reply.Line(state.ownNumber); });
    // One handler serves #Q2 and #Q3, so the two cannot disagree about the area.
    const auto area = [](const CAtCommand&, CAtReply& reply, STATE& state)
    { reply.Line("AREA " + state.area); };
    AddDialectCommand("#Q2", area);
    AddDialectCommand("#Q3", area);
    AddDialectCommand("#Q1", [](const CAtCommand&, CAtReply& reply, STATE& state)
                      { reply.Line(std::to_string(state.level)); });
    AddDialectCommand("#ST",
                      [](const CAtCommand&, CAtReply& reply, STATE& state) { reply.Line(state.station); });
    // Appends instead of overwriting, so a test can check the order of several switches.
    AddDialectCommand("+ACHG", [](const CAtCommand& command, CAtReply&, STATE& state)
                      { state.charging.push_back(command.arguments); });
    // A PHS card has no SIM and no GSM network commands.
    for (const char* gsm : {"+CPIN", "+CREG", "+CGREG", "+COPS", "+CSQ", "+CIMI", "+CGSN"})
        AddDialectCommand(gsm, [](const CAtCommand&, CAtReply& reply, STATE&) { reply.Error(); });
}

} // namespace rig
