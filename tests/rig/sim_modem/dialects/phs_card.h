// A PHS card: information texts (ATI0 to ATI6), the antenna level (AT#ANT?), the own number (AT#SN?),
// the AirH" level commands (AT#Q1 to AT#Q3), the Astel level (AT#ST?), the charging switch (AT+ACHG)
// and the verbose-result switch AT\V1. It knows none of the GSM SIM or registration commands.
#pragma once

#include "sim_modem/dialects/sim_dialect.h"

#include <map>

namespace rig
{

struct CPhsCardState
{
    std::map<int, std::string> info = {{0, "PHS-M1"},          {2, "DDI Pocket"},  {3, "Rev 1.20"},
                                       {4, "Velnor PHS Card"}, {5, "07012345678"}, {6, "07087654321"}};
    std::string ownNumber = "07011112222"; // AT#SN?
    int antenna = 3;                       // AT#ANT? level 0-4
    std::string area = "IN";               // AT#Q2 and AT#Q3: "IN" or "OUT"
    int level = 35;                        // AT#Q1
    std::string station = "0;3";           // AT#ST?
    bool resetRefused = false;             // AT&F answers ERROR
    std::vector<std::string> charging;     // the arguments of each AT+ACHG, in order
};

class CPhsCard : public CSimDialect<CPhsCardState>
{
public:
    explicit CPhsCard(UINT nearPort, UINT secondPort = 0);
};

} // namespace rig
