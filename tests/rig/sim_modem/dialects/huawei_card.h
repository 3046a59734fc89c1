// A Huawei card: the caret commands for the hardware version (^HWVER), the system information
// (^SYSINFO) and the system configuration (^SYSCFG: mode, order of preference, band, roaming, domain).
#pragma once

#include "sim_modem/dialects/sim_dialect.h"

namespace rig
{

struct CHuaweiCardState
{
    std::string hardwareVersion = "CD6ATCPU";
    // The ^SYSINFO fields as the card sends them; empty: the card does not know the command.
    std::string systemInfo = "2,3,0,5,1,,4";
    int mode = 2;                  // ^SYSCFG <mode>: 2 automatic, 13 GSM only, 14 WCDMA only
    int order = 0;                 // <acqorder>: 0 automatic, 1 GSM first, 2 WCDMA first
    std::string band = "3FFFFFFF"; // <band> in hexadecimal
    bool ignoresSettings = false;  // takes ^SYSCFG set commands and changes nothing
    std::string lastSet;           // arguments of the last ^SYSCFG set command
};

class CHuaweiCard : public CSimDialect<CHuaweiCardState>
{
public:
    explicit CHuaweiCard(UINT nearPort, UINT secondPort = 0);
};

} // namespace rig
