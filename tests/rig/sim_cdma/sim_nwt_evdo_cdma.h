// The Novatel EV-DO dialect of the simulated CDMA card: over-the-air activation "AT+IOTA", whose state
// answer is a line a fact, each "<label>: <value>", with the card's running totals of activations
// that succeeded and failed.
#pragma once

#include "stand_in/slim_lock.h"
#include "sim_cdma/sim_cdma_modem.h"

namespace rig
{

struct CNwtEvdoState
{
    bool iotaEnabled = false;
    bool inProgress = false;
    int repeatOk = 0;     // activations that succeeded since the card was made
    int repeatFailed = 0; // and those that failed
    bool showTotals = true;
    bool refuseQuery = false; // AT+IOTA? answers ERROR
};

class CSimNwtEvdoCdmaModem : public CSimCdmaModem
{
public:
    explicit CSimNwtEvdoCdmaModem(UINT nearPort);

    template <class F> auto WithEvdo(F f)
    {
        std::lock_guard<rig::CSlimLock> guard(m_evdoLock);
        return f(m_evdo);
    }
    // The activation in progress ends, counted as a success or a failure.
    void EndActivation(bool succeeded);

private:
    rig::CSlimLock m_evdoLock;
    CNwtEvdoState m_evdo;
};

} // namespace rig
