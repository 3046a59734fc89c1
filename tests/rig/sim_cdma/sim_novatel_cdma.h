// The Novatel dialect of the simulated CDMA card: the MSL check "AT+NCODE" and over-the-air
// provisioning "AT+IOTA" with its seventeen-field state answer.
#pragma once

#include "stand_in/slim_lock.h"
#include "sim_cdma/sim_cdma_modem.h"

namespace rig
{

struct CNovatelCdmaState
{
    std::string msl = "123456";
    bool iotaEnabled = false;
    bool iotaActive = false;
    int iotaError = 0;  // field 16 of the answer
    int iotaResult = 0; // field 17
};

class CSimNovatelCdmaModem : public CSimCdmaModem
{
public:
    explicit CSimNovatelCdmaModem(UINT nearPort);

    template <class F> auto WithNovatel(F f)
    {
        std::lock_guard<rig::CSlimLock> guard(m_novatelLock);
        return f(m_novatel);
    }

private:
    rig::CSlimLock m_novatelLock;
    CNovatelCdmaState m_novatel;
};

} // namespace rig
