// A simulated CDMA 1x card on the far end of the rig's null-modem cable, built on the simulated 3GPP
// card's framework: the same ports, echo, overrides and command log, with the IS-707 and Qualcomm
// commands of a CDMA card on top: ESN identity, +CSS registration with band class, band and SID,
// +CSQ? signal, Mobile IP profiles with $QCMIPP, $QCMIPGETP, the $QCMIP field writes and
// $QCMIPEP, and voice calls with +CDV and +CHV.
//
// Vendor dialects derive from it and add their commands by table (AddCommand) in files of their own.
//
// Threads: the test's thread calls the public members; the port reader threads run the handlers under
// the framework's lock, and every handler takes m_cdmaLock for the CDMA state, which WithCdma takes too.
#pragma once

#include "stand_in/slim_lock.h"
#include "sim_modem/sim_modem.h"

#include <set>

namespace rig
{

// One Mobile IP profile as the card keeps it.
struct CMipProfile
{
    std::string nai;
    std::string homeAddress = "0.0.0.0";
    std::string primaryHa = "255.255.255.255";
    std::string secondaryHa = "0.0.0.0";
    std::string mnAaaSpi = "2";
    std::string mnHaSpi = "300";
    int reverseTunnelling = 1;
    std::string mnAaaSecret;
    std::string mnHaSecret;
};

struct CCdmaState
{
    std::string esn = "0x8C1234AB";
    std::string manufacturer = "Velnor Radio";
    std::string model = "VR-1x";
    std::string revision = "VR1X-2.14, built 2006";
    // +CSS: band class ('?' out of service), band, SID.
    std::string bandClass = "1";
    std::string band = "CA";
    std::string sid = "4139";
    int csq = 20;
    // "(0-<range>)" is what $QCMIPP=? answers; profiles 0 .. range-1 can be read.
    int profileRange = 5;
    int activeProfile = 0;
    std::vector<CMipProfile> profiles = std::vector<CMipProfile>(5);
    int commits = 0; // $QCMIPEP=1 received
    // Names of commands ("$QCMIPMASS") that the card answers with ERROR.
    std::set<std::string> refused;
    // Profiles that $QCMIPGETP cannot read.
    std::set<int> unreadable;
    std::string lastVoiceNumber;
    int voiceHangUps = 0;
};

class CSimCdmaModem : public CSimModem
{
public:
    explicit CSimCdmaModem(UINT nearPort, UINT secondPort = 0);

    // Runs f on the CDMA state under its lock.
    template <class F> auto WithCdma(F f)
    {
        std::lock_guard<rig::CSlimLock> guard(m_cdmaLock);
        return f(m_cdma);
    }
    CCdmaState Cdma()
    {
        return WithCdma([](CCdmaState& s) { return s; });
    }

protected:
    // A handler that works on the CDMA state under its lock.
    using CdmaHandler = std::function<void(const CAtCommand& command, CAtReply& reply, CCdmaState& state)>;
    void AddCdmaCommand(const std::string& name, CdmaHandler handler);

private:
    rig::CSlimLock m_cdmaLock;
    CCdmaState m_cdma;
};

} // namespace rig
