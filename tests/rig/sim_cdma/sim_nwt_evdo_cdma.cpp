/*
 * Adds an +IOTA command whose state lives in CNwtEvdoState under m_evdoLock. The host enables and
 * starts an activation by command; it stays in progress until the test calls EndActivation, which
 * also moves the totals. Handlers take m_evdoLock while holding m_cdmaLock, so code inside
 * WithEvdo must not call WithCdma or Cdma.
 */
#include "sim_cdma/sim_nwt_evdo_cdma.h"

namespace rig
{

CSimNwtEvdoCdmaModem::CSimNwtEvdoCdmaModem(UINT nearPort) : CSimCdmaModem(nearPort)
{
    AddCdmaCommand("+IOTA",
                   [this](const CAtCommand& c, CAtReply& reply, CCdmaState&)
                   {
                       WithEvdo(
                           [&](CNwtEvdoState& s)
                           {
                               if (c.form == CAtCommand::READ)
                               {
                                   // Only the query is refused; enabling and starting still work.
                                   if (s.refuseQuery)
                                   {
                                       reply.Error();
                                       return;
                                   }
                                   // A fresh card answers "+IOTA: IOTA Disabled", "In Progress: 0"
                                   // and, if totals are shown, two more lines with 0.
                                   reply.Line(std::string("+IOTA: ") +
                                              (s.iotaEnabled ? "IOTA Enabled" : "IOTA Disabled"));
                                   reply.Line("In Progress: " + std::to_string(s.inProgress ? 1 : 0));
                                   if (s.showTotals)
                                   {
                                       reply.Line("Repeat Test OK: " + std::to_string(s.repeatOk));
                                       reply.Line("Repeat Test Failed: " + std::to_string(s.repeatFailed));
                                   }
                               }
                               else if (c.Number(0) == 1)
                                   s.iotaEnabled = true;
                               else if (c.Number(0) == 2 && s.iotaEnabled)
                                   s.inProgress = true;
                               else
                                   reply.Error();
                           });
                   });
}

// Both changes happen under one lock, so a query never sees the activation ended but not yet
// counted. It counts even when none was in progress, and leaves iotaEnabled alone.
void CSimNwtEvdoCdmaModem::EndActivation(bool succeeded)
{
    WithEvdo(
        [&](CNwtEvdoState& s)
        {
            s.inProgress = false;
            ++(succeeded ? s.repeatOk : s.repeatFailed);
        });
}

} // namespace rig
