// An Option card: the underscore commands for the access technology (_OPSYS), the network system and
// cell technology in use (_OSSYS, _OCTI, _OWCTI, _OHCIP), the radio switch (_OCBS) and the band (_OSBM).
// The card answers its band read with "OSBM:" without the underscore.
#pragma once

#include "sim_modem/dialects/sim_dialect.h"

namespace rig
{

struct COptionCardState
{
    int opsysMode = 3;   // 0 GPRS only, 1 UMTS only, 2 GPRS first, 3 UMTS first
    int system = 2;      // _OSSYS: 0 GSM, 2 UTRAN
    int cell = 3;        // _OCTI: 1 GSM, 2 GPRS, 3 EDGE
    int hsdpa = 0;       // _OHCIP
    int hsupa = 0;       // _OWCTI
    int radioSwitch = 0; // _OCBS: 1 the switch holds the radio off
    int band = 3;        // _OSBM value
    std::string lastSet; // arguments of the last _OPSYS or _OSBM set command
};

class COptionCard : public CSimDialect<COptionCardState>
{
public:
    explicit COptionCard(UINT nearPort, UINT secondPort = 0);
};

} // namespace rig
