/*
 * Registers the commands that make the simulated card answer as a CDMA one. The constructor fills
 * the framework's command table. Entries made through AddCdmaCommand share one wrapper, which
 * takes m_cdmaLock, turns refused names into errors and hands the handler m_cdma. $QCMIPP picks
 * the active profile, and the field commands then read or write that profile, so a host must
 * select before it writes. A test sees the effects, and changes the answers, through WithCdma on
 * the same state.
 */
#include "stand_in/slim_lock.h"
#include "sim_cdma/sim_cdma_modem.h"

#include <cstdio>

namespace rig
{

namespace
{

using FORM = CAtCommand::FORM;

// No space follows the colon: an empty NAI gives "NAI:Unset".
std::string ProfileAnswerLine(const char* key, const std::string& value)
{
    return std::string(key) + ":" + value;
}

// The secrets are reported only as "Set" or "Unset", and an empty NAI as "Unset". The other fields
// go out as they are stored, even when empty.
void AnswerProfile(CAtReply& reply, const CMipProfile& p, int number)
{
    reply.Line("Profile:" + std::to_string(number) + " Enabled");
    reply.Line(ProfileAnswerLine("NAI", p.nai.empty() ? "Unset" : p.nai));
    reply.Line(ProfileAnswerLine("Home Addr", p.homeAddress));
    reply.Line(ProfileAnswerLine("Primary HA", p.primaryHa));
    reply.Line(ProfileAnswerLine("Secondary HA", p.secondaryHa));
    reply.Line(ProfileAnswerLine("MN-AAA SPI", p.mnAaaSpi));
    reply.Line(ProfileAnswerLine("MN-HA SPI", p.mnHaSpi));
    reply.Line(ProfileAnswerLine("Rev Tun", std::to_string(p.reverseTunnelling)));
    reply.Line(ProfileAnswerLine("MN-AAA SS", p.mnAaaSecret.empty() ? "Unset" : "Set"));
    reply.Line(ProfileAnswerLine("MN-HA SS", p.mnHaSecret.empty() ? "Unset" : "Set"));
}

// A field of the active profile, written with "=" and read with "?".
struct FIELD_COMMAND
{
    // Serves both as the registered command name and as the prefix of the "?" answer.
    const char* name;
    std::string CMipProfile::*text; // null for reverse tunnelling
};

// Each row becomes one command in the constructor's loop, so a further text field needs a row here
// and a member in CMipProfile. A null member pointer sends the handler to the integer
// reverseTunnelling instead.
const FIELD_COMMAND FIELD_COMMANDS[] = {
    {"$QCMIPNAI", &CMipProfile::nai},
    {"$QCMIPHA", &CMipProfile::homeAddress},
    {"$QCMIPPHA", &CMipProfile::primaryHa},
    {"$QCMIPSHA", &CMipProfile::secondaryHa},
    {"$QCMIPMASPI", &CMipProfile::mnAaaSpi},
    {"$QCMIPMHSPI", &CMipProfile::mnHaSpi},
    {"$QCMIPRT", nullptr},
    {"$QCMIPMASS", &CMipProfile::mnAaaSecret},
    {"$QCMIPMHSS", &CMipProfile::mnHaSecret},
};

} // namespace

CSimCdmaModem::CSimCdmaModem(UINT nearPort, UINT secondPort) : CSimModem(nearPort, secondPort)
{
    // Builds a handler for one identity field. It keeps a member pointer, not the text, so a value
    // changed through WithCdma shows in the next answer. The prefix is kept as a bare pointer and
    // must therefore be a string literal. The command's form is not looked at.
    auto identity = [](std::string CCdmaState::*field, const char* prefix)
    {
        return [field, prefix](const CAtCommand&, CAtReply& reply, CCdmaState& s)
        { reply.Line(std::string(prefix) + ": " + s.*field); };
    };
    AddCdmaCommand("+GSN", identity(&CCdmaState::esn, "+GSN"));
    AddCdmaCommand("+GMI", identity(&CCdmaState::manufacturer, "+GMI"));
    AddCdmaCommand("+GMM", identity(&CCdmaState::model, "+GMM"));
    AddCdmaCommand("+GMR", identity(&CCdmaState::revision, "+GMR"));
    // Accepted without effect: the handler adds neither a line nor an error.
    AddCdmaCommand("+CRC", [](const CAtCommand&, CAtReply&, CCdmaState&) {});
    AddCdmaCommand("+CSS",
                   [](const CAtCommand& c, CAtReply& reply, CCdmaState& s)
                   {
                       // With the default state this reads "+CSS: 1,CA,4139"; other forms add no
                       // line.
                       if (c.form == FORM::READ)
                           reply.Line("+CSS: " + s.bandClass + "," + s.band + "," + s.sid);
                   });
    AddCdmaCommand("+CSQ", [](const CAtCommand&, CAtReply& reply, CCdmaState& s)
                   { reply.Line("+CSQ: " + std::to_string(s.csq) + ",99"); });
    AddCdmaCommand("$QCMIPP",
                   [](const CAtCommand& c, CAtReply& reply, CCdmaState& s)
                   {
                       // The range is text for the answer only; the check below uses the number of
                       // profiles. By default the answer is "(0-5)" while 0 to 4 can be selected.
                       if (c.form == FORM::TEST)
                           return reply.Line("$QCMIPP: (0-" + std::to_string(s.profileRange) + ")");
                       if (c.form == FORM::READ)
                           return reply.Line("$QCMIPP: " + std::to_string(s.activeProfile));
                       const long number = c.Number(0);
                       // Keeps activeProfile a valid index, which the field commands rely on when
                       // they index profiles without a check of their own. A refused number leaves
                       // the selection as it was.
                       if (number < 0 || number >= long(s.profiles.size()))
                           return reply.Error();
                       s.activeProfile = int(number);
                   });
    AddCdmaCommand("$QCMIPGETP",
                   [](const CAtCommand& c, CAtReply& reply, CCdmaState& s)
                   {
                       // Only the "=" form names a profile; other forms report the active one,
                       // which can be listed as unreadable too.
                       const long number = c.form == FORM::SET ? c.Number(0) : s.activeProfile;
                       if (number < 0 || number >= long(s.profiles.size()) || s.unreadable.count(int(number)))
                           return reply.Error();
                       AnswerProfile(reply, s.profiles[size_t(number)], int(number));
                   });
    // The lambda copies the table row, so each command keeps its own name and member pointer.
    for (const FIELD_COMMAND& field : FIELD_COMMANDS)
        AddCdmaCommand(
            field.name,
            [field](const CAtCommand& c, CAtReply& reply, CCdmaState& s)
            {
                CMipProfile& profile = s.profiles[size_t(s.activeProfile)];
                if (c.form == FORM::READ)
                {
                    // An empty text reads as "Unset", while reverse tunnelling always has a
                    // number. Unlike $QCMIPGETP, this returns a stored secret as its text.
                    const std::string value =
                        field.text ? profile.*field.text : std::to_string(profile.reverseTunnelling);
                    return reply.Line(std::string(field.name) + ": " + (value.empty() ? "Unset" : value));
                }
                // A write needs at least one field; only the first is used.
                if (c.form != FORM::SET || c.Fields().empty())
                    return reply.Error();
                // Texts are stored unchecked. For reverse tunnelling atoi turns text without a
                // leading number into 0.
                if (field.text)
                    profile.*field.text = c.Fields()[0];
                else
                    profile.reverseTunnelling = std::atoi(c.Fields()[0].c_str());
            });
    // Field writes change the profile at once, so the commit only counts; a test uses the count to
    // see that the host sent it.
    AddCdmaCommand("$QCMIPEP", [](const CAtCommand&, CAtReply&, CCdmaState& s) { ++s.commits; });
    AddCdmaCommand("+CHV", [](const CAtCommand&, CAtReply&, CCdmaState& s) { ++s.voiceHangUps; });
    // "AT+CDV<number>" carries its number in the command name.
    Answer("AT+CDV*",
           [this](const std::string& line)
           {
               // "AT+CDV" is six characters, so "AT+CDV5551234" stores "5551234". This handler
               // bypasses AddCdmaCommand: it has to take the lock itself, and the refused set does
               // not apply to it.
               WithCdma([&](CCdmaState& s) { s.lastVoiceNumber = line.substr(6); });
               return std::string("OK");
           });
}

// The lock is held for the whole handler, so a handler must use the state it is given and not call
// WithCdma or Cdma, which take the same lock. The refused set is consulted at each command, so a
// test can change it while the card runs. Names in it carry no "AT".
void CSimCdmaModem::AddCdmaCommand(const std::string& name, CdmaHandler handler)
{
    AddCommand(name,
               [this, handler](const CAtCommand& command, CAtReply& reply)
               {
                   std::lock_guard<rig::CSlimLock> guard(m_cdmaLock);
                   if (m_cdma.refused.count(command.name))
                       return reply.Error();
                   handler(command, reply, m_cdma);
               });
}

} // namespace rig
