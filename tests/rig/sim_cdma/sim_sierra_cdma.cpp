/*
 * Adds status, text message and call answering commands that record what the host did in
 * CSierraCdmaState, under m_sierraLock.
 */
#include "sim_cdma/sim_sierra_cdma.h"

namespace rig
{

CSimSierraCdmaModem::CSimSierraCdmaModem(UINT nearPort) : CSimCdmaModem(nearPort)
{
    // The '!' commands are not of the extended syntax the framework splits, so they are answered whole.
    Answer("AT!STATUS",
           [this](const std::string&)
           {
               return WithSierra(
                   [](CSierraCdmaState& s)
                   {
                       // Band and SID are fixed text here and do not follow CCdmaState. The answer
                       // carries its own closing "OK".
                       std::string answer = "Current band: PCS CDMA\nSID: 4139 NID: 1\n";
                       if (s.roamingLine)
                           answer += "Roaming: " + std::to_string(s.roaming) + "\n";
                       return answer + "OK";
                   });
           });
    Answer("AT!SSMS=*",
           [this](const std::string& line)
           {
               // "AT!SSMS=" is eight characters, so what follows it is stored.
               WithSierra([&](CSierraCdmaState& s) { s.sentMessages.push_back(line.substr(8)); });
               return std::string("OK");
           });
    AddCdmaCommand("$QCCAV", [this](const CAtCommand&, CAtReply&, CCdmaState&)
                   { WithSierra([](CSierraCdmaState& s) { ++s.answeredCalls; }); });
}

} // namespace rig
