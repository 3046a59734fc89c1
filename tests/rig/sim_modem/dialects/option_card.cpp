/*
 * Simulates a card with two settings that can be changed, _OPSYS and _OSBM, and five values that
 * can only be read. ReadOnly builds the handlers of the five from a function that formats the
 * state. The settings check their number before storing it, so a refused command leaves the state
 * as it was.
 */
#include "sim_modem/dialects/option_card.h"

namespace rig
{

namespace
{

using FORM = CAtCommand::FORM;

// A read command answered with one line from the state; anything else is refused.
COptionCard::DialectHandler ReadOnly(std::function<std::string(const COptionCardState&)> line)
{
    // The formatter is captured by value because the handler is called long after ReadOnly has
    // returned.
    return [line](const CAtCommand& command, CAtReply& reply, COptionCardState& state)
    {
        if (command.form == FORM::READ)
            reply.Line(line(state));
        else
            reply.Error();
    };
}

} // namespace

COptionCard::COptionCard(UINT nearPort, UINT secondPort) : CSimDialect(nearPort, secondPort)
{
    AddDialectCommand("_OPSYS",
                      [](const CAtCommand& command, CAtReply& reply, COptionCardState& state)
                      {
                          // Only the mode comes from the state; the 2 after it is fixed, so the
                          // default card answers "_OPSYS: 3,2".
                          if (command.form == FORM::READ)
                              reply.Line("_OPSYS: " + std::to_string(state.opsysMode) + ",2");
                          else if (command.form == FORM::SET && command.Number(0) >= 0 &&
                                   command.Number(0) <= 3)
                          {
                              state.opsysMode = int(command.Number(0));
                              // Both _OPSYS and _OSBM write lastSet, so it holds the later
                              // accepted set of the two; a refused one, such as _OPSYS=4, is not
                              // recorded.
                              state.lastSet = command.arguments;
                          }
                          else
                              reply.Error();
                      });
    AddDialectCommand("_OSSYS", ReadOnly([](const COptionCardState& s)
                                         { return "_OSSYS: 0," + std::to_string(s.system); }));
    AddDialectCommand(
        "_OCTI", ReadOnly([](const COptionCardState& s) { return "_OCTI: 0," + std::to_string(s.cell); }));
    AddDialectCommand(
        "_OHCIP", ReadOnly([](const COptionCardState& s) { return "_OHCIP: " + std::to_string(s.hsdpa); }));
    AddDialectCommand(
        "_OWCTI", ReadOnly([](const COptionCardState& s) { return "_OWCTI: " + std::to_string(s.hsupa); }));
    AddDialectCommand("_OCBS", ReadOnly([](const COptionCardState& s)
                                        { return "_OCBS: 0," + std::to_string(s.radioSwitch); }));
    AddDialectCommand("_OSBM",
                      [](const CAtCommand& command, CAtReply& reply, COptionCardState& state)
                      {
                          if (command.form == FORM::READ)
                              reply.Line("OSBM: " + std::to_string(state.band));
                          else if (command.form == FORM::SET && command.Number(0) >= 0)
                          {
                              // Zero is accepted as a band, and there is no upper limit as there
                              // is for _OPSYS.
                              state.band = int(command.Number(0));
                              state.lastSet = command.arguments;
                          }
                          else
                              reply.Error();
                      });
}

} // namespace rig
