/*
 * Simulates a card whose ^SYSCFG settings can be read, changed and, if the test wishes, silently
 * ignored. The three handlers share one CHuaweiCardState, so an accepted set shows up in the next
 * ^SYSCFG read.
 */
#include "sim_modem/dialects/huawei_card.h"

namespace rig
{

namespace
{

using FORM = CAtCommand::FORM;

// ^SYSCFG values that leave a setting as it is.
constexpr long MODE_UNCHANGED = 16;
constexpr long ORDER_UNCHANGED = 3;
constexpr char BAND_UNCHANGED[] = "40000000";

} // namespace

CHuaweiCard::CHuaweiCard(UINT nearPort, UINT secondPort) : CSimDialect(nearPort, secondPort)
{
    AddDialectCommand("^HWVER", [](const CAtCommand&, CAtReply& reply, CHuaweiCardState& state)
                      { reply.Line("^HWVER:\"" + state.hardwareVersion + "\""); });
    AddDialectCommand("^SYSINFO",
                      [](const CAtCommand&, CAtReply& reply, CHuaweiCardState& state)
                      {
                          if (state.systemInfo.empty())
                              reply.Error();
                          else
                              reply.Line("^SYSINFO:" + state.systemInfo);
                      });
    AddDialectCommand("^SYSCFG",
                      [](const CAtCommand& command, CAtReply& reply, CHuaweiCardState& state)
                      {
                          if (command.form == FORM::READ)
                          {
                              // Roaming and domain are not part of the state: the answer ends in
                              // 2,4 whatever a set command gave for them.
                              reply.Line("^SYSCFG:" + std::to_string(state.mode) + "," +
                                         std::to_string(state.order) + "," + state.band + ",2,4");
                              return;
                          }
                          const std::vector<std::string> fields = command.Fields();
                          // A set must carry exactly five fields, which also makes fields[2] valid
                          // below.
                          if (command.form != FORM::SET || fields.size() != 5)
                          {
                              reply.Error();
                              return;
                          }
                          // Recorded before the ignoresSettings test, so a test can see a command
                          // that was taken without effect.
                          state.lastSet = command.arguments;
                          if (state.ignoresSettings)
                              return;
                          // From the default state, ^SYSCFG=13,3,40000000,2,4 changes the mode to
                          // 13 and keeps order 0 and band 3FFFFFFF; the band is compared as text.
                          if (command.Number(0) != MODE_UNCHANGED)
                              state.mode = int(command.Number(0));
                          if (command.Number(1) != ORDER_UNCHANGED)
                              state.order = int(command.Number(1));
                          if (fields[2] != BAND_UNCHANGED)
                              state.band = fields[2];
                      });
}

} // namespace rig
