/*
 * Adds one card family's commands to a simulated modem whose port threads are already running when
 * this constructor's body starts. Handlers are called with the card's own lock held, and those
 * that use m_novatel then take m_novatelLock, under which WithNovatel lets a test change the same
 * fields. The order is thus card lock first, so code run inside WithNovatel must not wait for the
 * card lock.
 */
#include "stand_in/slim_lock.h"
#include "sim_modem/novatel_modem.h"

namespace rig
{

CNovatelSimModem::CNovatelSimModem(UINT nearPort, UINT secondPort) : CSimModem(nearPort, secondPort)
{
    using FORM = CAtCommand::FORM;
    // With the default state a read gives "$NWRAT: 0,2,6". A set stores its first field only, from
    // 0 to 2; further fields are accepted and ignored.
    AddCommand("$NWRAT",
               [this](const CAtCommand& command, CAtReply& reply)
               {
                   std::lock_guard<rig::CSlimLock> guard(m_novatelLock);
                   if (command.form == FORM::TEST)
                       reply.Line("$NWRAT: (0-2),(2)");
                   else if (command.form == FORM::READ)
                       reply.Line("$NWRAT: " + std::to_string(m_novatel.ratMode) + ",2," +
                                  std::to_string(m_novatel.ratNetwork));
                   else if (command.form == FORM::SET && command.Number(0) >= 0 && command.Number(0) <= 2)
                       m_novatel.ratMode = int(command.Number(0));
                   else
                       reply.Error();
               });
    // While the hardware switch is off every set ends in an error, even one that would change
    // nothing.
    AddCommand("$NWWDIS",
               [this](const CAtCommand& command, CAtReply& reply)
               {
                   std::lock_guard<rig::CSlimLock> guard(m_novatelLock);
                   if (command.form == FORM::READ)
                       reply.Line(std::string("$NWWDIS: HW=") + (m_novatel.hardwareRadioOn ? "1" : "0") +
                                  ",SW=" + (m_novatel.softwareRadioOn ? "1" : "0"));
                   else if (command.form == FORM::SET && m_novatel.hardwareRadioOn &&
                            (command.Number(0) == 0 || command.Number(0) == 1))
                       m_novatel.softwareRadioOn = command.Number(0) == 1;
                   else
                       reply.Error();
               });
    // Needs no m_novatelLock, because it reads only the card state that the caller has already
    // locked.
    AddCommand("$NWICCID",
               [](const CAtCommand& command, CAtReply& reply)
               {
                   if (command.form == FORM::READ)
                       reply.Line("$NWICCID: " + reply.State().sim.iccidFile);
                   else
                       reply.Error();
               });
    // The argument comes back as the first field: AT$CNTI=0 gives "$CNTI: 0,GPRS,EDGE" by default.
    AddCommand("$CNTI",
               [this](const CAtCommand& command, CAtReply& reply)
               {
                   std::lock_guard<rig::CSlimLock> guard(m_novatelLock);
                   if (!m_novatel.answersCnti || command.form != FORM::SET)
                       return reply.Error();
                   reply.Line("$CNTI: " + command.arguments + "," + m_novatel.technologies);
               });
    AddCommand("+CSPN",
               [this](const CAtCommand& command, CAtReply& reply)
               {
                   std::lock_guard<rig::CSlimLock> guard(m_novatelLock);
                   if (command.form == FORM::READ)
                       reply.Line("+CSPN: \"" + m_novatel.providerName + "\",0");
                   else
                       reply.Error();
               });
    // The untouched reply makes RunCommands end with OK, whatever the form or arguments.
    AddCommand("$NWPDN", [](const CAtCommand&, CAtReply&) {});
}

} // namespace rig
