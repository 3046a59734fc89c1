// A BenQ card: its band command %BAND (answered "BAND: <n>" without the percent sign) and its audio
// path command $AUPATH.
#pragma once

#include "sim_modem/dialects/sim_dialect.h"

namespace rig
{

struct CBenQCardState
{
    int band = 4;          // %BAND value
    std::string lastSet;   // arguments of the last %BAND set command
    std::string audioPath; // arguments of the last $AUPATH
};

class CBenQCard : public CSimDialect<CBenQCardState>
{
public:
    explicit CBenQCard(UINT nearPort, UINT secondPort = 0);
};

} // namespace rig
