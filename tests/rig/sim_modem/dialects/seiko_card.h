// A Seiko card: it names its serving operator through +COPN ("+COPN: <numeric>,<name>") and answers
// no registration query.
#pragma once

#include "sim_modem/dialects/sim_dialect.h"

namespace rig
{

struct CSeikoCardState
{
    std::string operatorLine = "+COPN: 44010,\"NTT DoCoMo\"";
};

class CSeikoCard : public CSimDialect<CSeikoCardState>
{
public:
    explicit CSeikoCard(UINT nearPort, UINT secondPort = 0);
};

} // namespace rig
