// The state of the simulated card: what a real card keeps between commands. Plain data, so that a
// test can set it up and read it back under the card's lock (CSimModem::WithState).
#pragma once

#include "sim_modem/sim_storage_state.h"

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace rig
{

// The codes of a fresh SIM and its attempt counters as 3GPP TS 31.101 gives them.
constexpr int PIN_ATTEMPTS = 3;
constexpr int PUK_ATTEMPTS = 10;

struct CSimCodes
{
    std::string pin = "1234";
    std::string puk = "12345678";
    std::string pin2 = "4321";
    std::string puk2 = "87654321";
    std::string networkCode = "11111111"; // unlocks the PH-NET personalisation
    int pinLeft = PIN_ATTEMPTS;
    int pukLeft = PUK_ATTEMPTS;
    int pin2Left = PIN_ATTEMPTS;
    int puk2Left = PUK_ATTEMPTS;
};

struct CSimState
{
    bool inserted = true;
    bool pinEnabled = false;    // facility "SC": the PIN is asked for at power-up
    bool pinVerified = false;   // the PIN was given since power-up
    bool pin2Wanted = false;    // the card asks for PIN2 (+CPIN: SIM PIN2)
    bool networkLocked = false; // phone-to-network personalisation (+CPIN: PH-NET PIN)
    bool usim = true;           // a UICC with a USIM application; false: a GSM SIM
    std::string lastRand;       // RAND of the last authentication
    CSimCodes codes;
    std::string imsi = "262011234567890";
    // EF-ICCID as the card stores it: digits swapped in each byte, filler F.
    std::string iccidFile = "98103254769810325476";
    std::string ownNumber = "+491711234567";
    std::string smsCentre = "+491710760000";
    // EF-CSP contents (hexadecimal); empty: the file is not there.
    std::string cspFile = "C0BF";
};

struct COperator
{
    int stat;             // 0 unknown, 1 available, 2 current, 3 forbidden
    std::string longName; // may hold commas and parentheses
    std::string shortName;
    std::string numeric;
    int act; // 0 GSM, 2 UTRAN
};

struct CNetworkState
{
    int cregMode = 0;  // +CREG=<n>
    int cgregMode = 0; // +CGREG=<n>
    int regStat = 1;   // registered, home
    int gprsStat = 1;
    unsigned lac = 0x00C3;
    unsigned cellId = 0x1A2B;
    int copsMode = 0;        // automatic
    int copsFormat = 0;      // long alphanumeric
    int currentOperator = 0; // index into operators
    std::vector<COperator> operators = {
        {2, "Velnor Mobile", "VELNOR", "26201", 2},
        {1, "Test, Net (Roam)", "TESTNET", "26202", 0},
    };
    bool attached = true;
    int rssi = 20;
    int ber = 99;
};

struct CPdpContext
{
    int id;
    std::string type; // IP, IPV6, PPP
    std::string apn;
    std::string address;
    bool active = false;
};

struct CDataState
{
    int lowestId = 1;
    int highestId = 3;
    std::map<int, CPdpContext> contexts = {{1, {1, "IP", "internet", "", false}}};
    std::string qos;       // last +CGQREQ arguments
    std::string umtsQos;   // last +CGEQREQ arguments
    std::string dialled;   // last number given to ATD
    bool dataCall = false; // "CONNECT" was answered
};

struct CVoiceState
{
    bool incoming = false; // a call rings, ATA may answer it
    bool active = false;   // a call is up, ATH/AT+CHUP may end it
    bool held = false;
};

struct CIdentity
{
    std::string manufacturer = "Velnor Test";
    std::string model = "VT-3G";
    std::string revision = "R1A (2007-01-15)";
    std::string imei = "351234567890123";
    std::string serial = "SN0042";
};

// The ways of answering that 3GPP TS 27.007/27.005 leave to a card, where cards differ. Each is off by
// default, so that a card answers as the first cards the library met did; a story turns on the ways of
// the card it tells of.
struct CAnswerWays
{
    // AT+CPIN="<code>" (and a PUK with its new PIN) confirmed with "+CPIN: READY" before OK.
    bool pinConfirmedWithReady = false;
    // A listing with nothing to list (+CNUM with no own number, +CGACT? with no context) answered with
    // a bare OK rather than an error. An empty +CPBR range is answered with OK alone either way.
    bool bareOkWhenEmpty = false;
    // The next command line that begins with this text (without regard to case) is read and dropped
    // with no answer, once; empty: none.
    std::string ignoreOnce;
    // The +COPS=? list written over several lines, the later ones without the "+COPS: " prefix.
    bool splitOperatorList = false;
    // Phonebook numbers kept in international form are listed with type 145 and no "+".
    bool internationalWithoutPlus = false;
    // AT+CPBW that writes an entry is refused with this CME error (0: written).
    int phonebookWriteError = 0;
};

struct CSimCardState
{
    CAnswerWays ways;
    bool echo = true;
    DWORD baudRate = 0; // the only rate the card answers at; 0 any (AT+IPR sets it)
    int radio = 1;      // +CFUN <fun>
    int batteryLevel = 80;
    std::string characterSet = "GSM";
    CSimState sim;
    CNetworkState network;
    CDataState data;
    CVoiceState voice;
    CIdentity identity;
    // The +CUSD answer the network gives to the next request; empty: none.
    std::string ussdAnswer = "Balance: 10,00 EUR (valid)";
    int ussdDcs = 15;
    bool ussdEnabled = false;
    std::string lastUssd; // text of the last +CUSD request
    CSmsState sms;
    CPhonebookState phonebook;
};

} // namespace rig
