// The Novatel dialect of the simulated card: the generic card plus $NWRAT (access technology), $NWWDIS
// (radio power and the hardware switch), $NWICCID, $CNTI (technology in use), +CSPN (the SIM's
// provider name) and $NWPDN.
#pragma once

#include "stand_in/slim_lock.h"
#include "sim_modem/sim_modem.h"

#include <string>

namespace rig
{

struct CNovatelCardState
{
    int ratMode = 0;    // $NWRAT mode: 0 automatic, 1 GSM only, 2 UMTS only
    int ratNetwork = 6; // $NWRAT network field
    bool hardwareRadioOn = true;
    bool softwareRadioOn = true;
    std::string technologies = "GPRS,EDGE"; // what $CNTI reports after its first field
    std::string providerName = "Velnor Mobile";
    bool answersCnti = true;
};

class CNovatelSimModem : public CSimModem
{
public:
    explicit CNovatelSimModem(UINT nearPort, UINT secondPort = 0);

    template <class F> auto WithNovatel(F f)
    {
        std::lock_guard<rig::CSlimLock> guard(m_novatelLock);
        return f(m_novatel);
    }

private:
    rig::CSlimLock m_novatelLock;
    CNovatelCardState m_novatel;
};

} // namespace rig
