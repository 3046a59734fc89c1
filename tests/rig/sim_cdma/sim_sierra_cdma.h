// The Sierra Wireless dialect of the simulated CDMA card: "AT!STATUS" with its roaming line, text
// messages sent with "AT!SSMS" and calls answered with "AT$QCCAV".
#pragma once

#include "stand_in/slim_lock.h"
#include "sim_cdma/sim_cdma_modem.h"

namespace rig
{

struct CSierraCdmaState
{
    int roaming = 0;
    bool roamingLine = true;               // "AT!STATUS" shows its "Roaming:" line
    std::vector<std::string> sentMessages; // the arguments of each "AT!SSMS"
    int answeredCalls = 0;
};

class CSimSierraCdmaModem : public CSimCdmaModem
{
public:
    explicit CSimSierraCdmaModem(UINT nearPort);

    template <class F> auto WithSierra(F f)
    {
        std::lock_guard<rig::CSlimLock> guard(m_sierraLock);
        return f(m_sierra);
    }
    CSierraCdmaState Sierra()
    {
        return WithSierra([](CSierraCdmaState& s) { return s; });
    }

private:
    rig::CSlimLock m_sierraLock;
    CSierraCdmaState m_sierra;
};

} // namespace rig
