// The card's 3GPP TS 27.007 command table: what every simulated GSM card answers unless a dialect
// replaces the row.
#include "stand_in/slim_lock.h"
#include "sim_modem/sim_modem.h"
#include "sim_modem/sim_text.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace rig
{

namespace
{

using FORM = CAtCommand::FORM;

// Status words of the SIM (3GPP TS 51.011 and TS 31.101).
constexpr int SW_OK = 144;             // 90 00
constexpr int SW_FILE_NOT_FOUND = 148; // 94 04 (sw2 4)
// EF-ICCID and EF-CSP, and the +CRSM commands READ BINARY and STATUS.
constexpr int EF_ICCID = 12258;
// In hexadecimal the two files are 2FE2 and 6F15, which is how the STATUS answer prints them.
constexpr int EF_CSP = 28437;
constexpr int CRSM_READ_BINARY = 176;
constexpr int CRSM_STATUS = 242;

// --- SIM -----------------------------------------------------------------------------------------------

// The +CPIN state the SIM is in, as the card reports it.
std::string PinState(const CSimState& sim)
{
    // The order matters: a missing PIN hides a wanted PIN2, and that hides the network lock. With
    // no PIN attempts left the answer turns from SIM PIN to SIM PUK.
    if (sim.pinEnabled && !sim.pinVerified)
        return sim.codes.pinLeft > 0 ? "SIM PIN" : "SIM PUK";
    if (sim.pin2Wanted)
        return sim.codes.pin2Left > 0 ? "SIM PIN2" : "SIM PUK2";
    if (sim.networkLocked)
        return "PH-NET PIN";
    return "READY";
}

// A SIM that is not there or waits for a code refuses what needs it.
bool SimRefuses(CAtReply& reply)
{
    // On true the error is already in the reply and the caller only has to return. A wanted PIN2
    // or a network lock does not refuse.
    const CSimState& sim = reply.State().sim;
    // The used-up PUK is tested before PinState, which would still report SIM PUK for it.
    if (!sim.inserted)
        reply.CmeError(CME_SIM_NOT_INSERTED);
    else if (sim.codes.pukLeft == 0)
        reply.CmeError(CME_SIM_FAILURE);
    else if (PinState(sim) == "SIM PIN")
        reply.CmeError(CME_SIM_PIN_REQUIRED);
    else if (PinState(sim) == "SIM PUK")
        reply.CmeError(CME_SIM_PUK_REQUIRED);
    else
        return false;
    return true;
}

// Checks a code against the card's copy; a wrong one spends an attempt.
bool CheckCode(const std::string& given, const std::string& expected, int& left, CAtReply& reply)
{
    // With no attempts left even the right code is refused, and the counter does not go below
    // zero.
    if (left <= 0)
    {
        reply.CmeError(CME_SIM_FAILURE);
        return false;
    }
    if (given != expected)
    {
        // The counter is a reference into the card's state, so the loss lasts beyond this command;
        // going from 1 to 0 is what makes PinState ask for the PUK.
        --left;
        reply.CmeError(CME_INCORRECT_PASSWORD);
        return false;
    }
    // A right code restores the full number of attempts.
    left = PIN_ATTEMPTS;
    return true;
}

// A PUK unblocks and sets a new code; ten wrong ones make the SIM useless.
void Unblock(const std::string& puk, const std::string& newPin, std::string& expectedPuk, int& pukLeft,
             std::string& pin, int& pinLeft, CAtReply& reply)
{
    if (pukLeft <= 0)
    {
        reply.CmeError(CME_SIM_FAILURE);
        return;
    }
    // A right PUK without a new PIN counts as a wrong attempt too.
    if (puk != expectedPuk || newPin.empty())
    {
        --pukLeft;
        reply.CmeError(CME_INCORRECT_PASSWORD);
        return;
    }
    // Success refills both counters; refilling pinLeft is what takes PinState out of the PUK
    // state.
    pukLeft = PUK_ATTEMPTS;
    pin = newPin;
    pinLeft = PIN_ATTEMPTS;
}

// Enters whichever code the SIM is waiting for. PinState chooses the branch, CheckCode or Unblock
// changes the counters, and the flag that caused the state is cleared only on success.
void Cpin(const CAtCommand& command, CAtReply& reply)
{
    CSimState& sim = reply.State().sim;
    if (command.form == FORM::TEST)
        return;
    // The test form has been answered by now, so it works without a SIM; a read does not.
    if (!sim.inserted)
        return reply.CmeError(CME_SIM_NOT_INSERTED);
    if (sim.codes.pukLeft == 0)
        return reply.CmeError(CME_SIM_FAILURE);
    const std::string state = PinState(sim);
    if (command.form == FORM::READ)
        return reply.Line("+CPIN: " + state);
    const std::vector<std::string> fields = command.Fields();
    // A missing code becomes an empty string and is then checked like any other.
    const std::string code = fields.empty() ? "" : fields[0];
    const std::string newPin = fields.size() > 1 ? fields[1] : "";
    CSimCodes& codes = sim.codes;
    if (state == "SIM PIN")
    {
        if (CheckCode(code, codes.pin, codes.pinLeft, reply))
            sim.pinVerified = true;
    }
    else if (state == "SIM PUK")
    {
        Unblock(code, newPin, codes.puk, codes.pukLeft, codes.pin, codes.pinLeft, reply);
        // Unblock returns nothing, so the reply tells whether it worked. The PUK also counts as
        // entering the PIN, and no second +CPIN is needed.
        if (!reply.Failed())
            sim.pinVerified = true;
    }
    else if (state == "SIM PIN2")
    {
        if (CheckCode(code, codes.pin2, codes.pin2Left, reply))
            sim.pin2Wanted = false;
    }
    else if (state == "SIM PUK2")
    {
        Unblock(code, newPin, codes.puk2, codes.puk2Left, codes.pin2, codes.pin2Left, reply);
        if (!reply.Failed())
            sim.pin2Wanted = false;
    }
    else if (state == "PH-NET PIN")
    {
        // A wrong network code spends no attempt; there is no counter for it.
        if (code == codes.networkCode)
            sim.networkLocked = false;
        else
            reply.CmeError(CME_INCORRECT_PASSWORD);
    }
    else
        reply.CmeError(CME_NOT_ALLOWED);
    // PinState is asked again because the code may have uncovered another state: after a right PIN
    // with PIN2 still wanted, no READY line follows.
    if (!reply.Failed() && reply.State().ways.pinConfirmedWithReady && PinState(sim) == "READY")
        reply.Line("+CPIN: READY");
}

// Queries and switches the PIN lock ("SC") and queries the network lock ("PN"). Mode 2 is the
// query and needs no password.
void Clck(const CAtCommand& command, CAtReply& reply)
{
    if (command.form == FORM::TEST)
        return reply.Line("+CLCK: (\"SC\",\"P2\",\"PN\")");
    if (command.form != FORM::SET)
        return reply.Error();
    CSimState& sim = reply.State().sim;
    if (!sim.inserted)
        return reply.CmeError(CME_SIM_NOT_INSERTED);
    const std::vector<std::string> fields = command.Fields();
    if (fields.size() < 2)
        return reply.Error();
    const std::string& facility = fields[0];
    const long mode = command.Number(1);
    // The network lock can only be queried here; +CPIN is what removes it.
    if (facility == "PN")
        return mode == 2 ? reply.Line(Format("+CLCK: %d", sim.networkLocked ? 1 : 0))
                         : reply.CmeError(CME_NOT_ALLOWED);
    if (facility != "SC")
        return reply.CmeError(CME_NOT_SUPPORTED);
    if (mode == 2)
        return reply.Line(Format("+CLCK: %d", sim.pinEnabled ? 1 : 0));
    if (fields.size() < 3)
        return reply.CmeError(CME_INCORRECT_PASSWORD);
    // After a right PIN, mode 1 turns the PIN request on and any other mode turns it off. Wrong
    // PINs draw on the same counter as +CPIN.
    if (CheckCode(fields[2], sim.codes.pin, sim.codes.pinLeft, reply))
        sim.pinEnabled = mode == 1;
    else if (sim.codes.pinLeft == 0)
        sim.pinVerified = false; // the PIN is blocked: the card now wants the PUK
}

// Changes the PIN or PIN2 after checking the old one, with the same attempt counters as +CPIN.
void Cpwd(const CAtCommand& command, CAtReply& reply)
{
    if (command.form == FORM::TEST)
        return reply.Line("+CPWD: (\"SC\",8),(\"P2\",8)");
    CSimCodes& codes = reply.State().sim.codes;
    const std::vector<std::string> fields = command.Fields();
    if (command.form != FORM::SET || fields.size() < 3)
        return reply.Error();
    if (SimRefuses(reply))
        return;
    std::string* code = fields[0] == "SC" ? &codes.pin : fields[0] == "P2" ? &codes.pin2 : nullptr;
    // An unknown facility gets the PIN2 counter here, but the null code returns before that
    // pointer is used.
    int* left = fields[0] == "SC" ? &codes.pinLeft : &codes.pin2Left;
    if (!code)
        return reply.CmeError(CME_NOT_SUPPORTED);
    // The new code is stored only if the old one matched: "SC","1234","5678" makes 5678 the PIN if
    // it was 1234.
    if (CheckCode(fields[1], *code, *left, reply))
        *code = fields[2];
}

// +CRSM: the two files the library reads, and their STATUS answers (file size in bytes 2-3).
void Crsm(const CAtCommand& command, CAtReply& reply)
{
    if (SimRefuses(reply))
        return;
    const long instruction = command.Number(0);
    const long file = command.Number(1);
    // The fifth parameter is the number of bytes wanted; 0 stands for a missing one. The third and
    // fourth, the offset, are not read, so data starts at the first byte.
    const long length = command.Number(4, 0);
    const CSimState& sim = reply.State().sim;
    const std::string contents = file == EF_ICCID ? sim.iccidFile : file == EF_CSP ? sim.cspFile : "";
    // An unknown file and one without contents end alike: the command itself succeeds and the
    // status words carry the failure.
    if (contents.empty())
        return reply.Line(Format("+CRSM: %d,4", SW_FILE_NOT_FOUND));
    // The contents are hexadecimal text, two characters a byte.
    const unsigned size = unsigned(contents.size() / 2);
    // For an ICCID file of 20 characters the size is 10, and the answer holds 0000, 000A, 2FE2 and
    // 04000A joined together.
    if (instruction == CRSM_STATUS)
        return reply.Line(Format("+CRSM: %d,0,\"0000%04X%04lX04000A\"", SW_OK, size, file));
    if (instruction == CRSM_READ_BINARY)
    {
        // A length of zero or less reads the whole file and a longer one is cut to its size; a
        // length of 4 returns the first 8 characters.
        const size_t bytes = std::min<size_t>(size, length > 0 ? size_t(length) : size);
        return reply.Line(Format("+CRSM: %d,0,\"%s\"", SW_OK, contents.substr(0, bytes * 2).c_str()));
    }
    reply.CmeError(CME_NOT_SUPPORTED);
}

// +CSIM: enough of the SIM (class A0) and USIM (class 00) for the GSM algorithm. The card's answers
// are derived from RAND so that a test can tell them apart.
void Csim(const CAtCommand& command, CAtReply& reply)
{
    if (SimRefuses(reply))
        return;
    const std::vector<std::string> fields = command.Fields();
    if (fields.size() < 2)
        return reply.Error();
    std::string apdu = fields[1];
    // Upper case lets the header comparisons below match either spelling. The cast is needed
    // because toupper is undefined for negative char values.
    for (char& c : apdu)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    const bool usim = reply.State().sim.usim;
    // The length in +CSIM counts hexadecimal characters, so "9000" is reported as 4.
    auto answer = [&](const std::string& data)
    { reply.Line(Format("+CSIM: %u,\"%s\"", unsigned(data.size()), data.c_str())); };
    // The first two bytes are the class and the instruction. A card answers one class only and
    // gives 6E00, class not supported, to a SELECT or authentication in the other.
    const std::string header = apdu.substr(0, 4);
    if (header == "A0A4")
        return answer(usim ? "6E00" : "9F17");
    if (header == "00A4")
        return answer(usim ? "9000" : "6E00");
    if (header == "A088")
    {
        // RAND follows the five header bytes, that is 10 characters, and is 16 bytes long. 9F0C
        // then announces 12 bytes to fetch: 4 of SRES and 8 of Kc.
        reply.State().sim.lastRand = apdu.substr(10, 32);
        return answer(usim ? "6E00" : "9F0C");
    }
    if (header == "0088")
    {
        // The USIM form puts a length byte before RAND, hence 12 characters. 610E announces 14
        // bytes, as SRES and Kc each come with a length byte.
        reply.State().sim.lastRand = apdu.substr(12, 32);
        return answer(usim ? "610E" : "6E00");
    }
    // The zeros guarantee the 24 characters cut out below even when no RAND has been stored yet.
    const std::string rand = reply.State().sim.lastRand + std::string(32, '0');
    // RAND 00112233445566778899AABBCCDDEEFF gives SRES 00112233 and Kc 445566778899AABB.
    const std::string sres = rand.substr(0, 8);
    const std::string kc = rand.substr(8, 16);
    // GET RESPONSE delivers what the earlier authentication announced, so that command has to come
    // first for the answer to depend on its RAND.
    if (header == "A0C0")
        return answer(sres + kc + "9000");
    if (header == "00C0")
        return answer("04" + sres + "08" + kc + "9000");
    answer("6D00");
}

// --- network -------------------------------------------------------------------------------------------

std::string RegistrationRead(const char* name, int mode, int stat, const CNetworkState& network)
{
    // Only mode 2 adds the location, as four hexadecimal digits each: a lac of 291 prints as
    // "0123".
    if (mode >= 2)
        return Format("%s: %d,%d,\"%04X\",\"%04X\"", name, mode, stat, network.lac, network.cellId);
    return Format("%s: %d,%d", name, mode, stat);
}

// Serves both +CREG and +CGREG; the command's name selects the mode and status that belong to it.
void Creg(const CAtCommand& command, CAtReply& reply)
{
    CNetworkState& network = reply.State().network;
    const bool packet = command.name == "+CGREG";
    const char* name = packet ? "+CGREG" : "+CREG";
    // A reference, so the set form below writes straight into the card's state.
    int& mode = packet ? network.cgregMode : network.cregMode;
    // With the radio off both report 0, not registered, while the stored status stays for when it
    // is on again.
    const int stat = reply.State().radio == 1 ? (packet ? network.gprsStat : network.regStat) : 0;
    switch (command.form)
    {
    case FORM::TEST:
        return reply.Line(std::string(name) + ": (0-2)");
    case FORM::READ:
        return reply.Line(RegistrationRead(name, mode, stat, network));
    case FORM::SET:
    {
        // A set without a number counts as 0.
        const long wanted = command.Number(0, 0);
        if (wanted < 0 || wanted > 2)
            return reply.Error();
        mode = int(wanted);
        return;
    }
    default:
        return reply.Error();
    }
}

// Reads and tests are answered without a SIM; attaching and detaching need a usable one.
void Cgatt(const CAtCommand& command, CAtReply& reply)
{
    CNetworkState& network = reply.State().network;
    if (command.form == FORM::READ)
        return reply.Line(Format("+CGATT: %d", network.attached ? 1 : 0));
    if (command.form == FORM::TEST)
        return reply.Line("+CGATT: (0,1)");
    if (SimRefuses(reply))
        return;
    // Only 1 attaches; any other number, or none, detaches.
    network.attached = command.Number(0, 0) == 1;
}

std::string OperatorName(const COperator& op, int format)
{
    return format == 2 ? op.numeric : format == 1 ? op.shortName : op.longName;
}

// Reads the serving operator, lists the networks, or selects one. The format chosen with mode 3
// affects later reads only, not the list.
void Cops(const CAtCommand& command, CAtReply& reply)
{
    CNetworkState& network = reply.State().network;
    // Status 1 is the home network and 5 is roaming; both count as registered, and only with the
    // radio on.
    const bool registered = reply.State().radio == 1 && (network.regStat == 1 || network.regStat == 5);
    if (command.form == FORM::READ)
    {
        if (!registered)
            return reply.Line(Format("+COPS: %d", network.copsMode));
        // currentOperator must be a valid index into operators whenever the card is registered,
        // since at() throws otherwise.
        const COperator& op = network.operators.at(size_t(network.currentOperator));
        return reply.Line(Format("+COPS: %d,%d,\"%s\",%d", network.copsMode, network.copsFormat,
                                 OperatorName(op, network.copsFormat).c_str(), op.act));
    }
    if (command.form == FORM::TEST)
    {
        if (SimRefuses(reply))
            return;
        // A card that splits the list writes one network a line, the prefix on the first only.
        const bool split = reply.State().ways.splitOperatorList;
        std::string list = "+COPS: ";
        for (size_t i = 0; i < network.operators.size(); ++i)
        {
            const COperator& op = network.operators[i];
            // Sends the previous network before starting the next, so the last one is still in the
            // list when the loop ends and shares its line with the ranges.
            if (split && i > 0)
            {
                reply.Line(list);
                list.clear();
            }
            list += Format("(%d,\"%s\",\"%s\",\"%s\",%d),", op.stat, op.longName.c_str(),
                           op.shortName.c_str(), op.numeric.c_str(), op.act);
        }
        // Each network already ends in a comma, so this one makes the double comma that separates
        // the networks from the supported modes and formats.
        return reply.Line(list + ",(0-4),(0-2)");
    }
    const long mode = command.Number(0, 0);
    const std::vector<std::string> fields = command.Fields();
    if (mode == 3)
    {
        const long format = command.Number(1, 0);
        if (format < 0 || format > 2)
            return reply.Error();
        // Mode 3 leaves copsMode and the current operator alone.
        network.copsFormat = int(format);
        return;
    }
    if (mode == 0)
    {
        network.copsMode = 0;
        return;
    }
    // Manual selection compares the third field with the numeric code whatever format the second
    // names. A network with status 3, forbidden, is passed over, and nothing changes if none
    // matches.
    if (mode == 1 && fields.size() >= 3)
    {
        for (size_t i = 0; i < network.operators.size(); ++i)
            if (network.operators[i].numeric == fields[2] && network.operators[i].stat != 3)
            {
                network.copsMode = 1;
                network.currentOperator = int(i);
                return;
            }
        return reply.CmeError(CME_NO_NETWORK);
    }
    // Reached by the other modes and by mode 1 with fewer than three fields.
    reply.Error();
}

void Csq(const CAtCommand& command, CAtReply& reply)
{
    const CNetworkState& network = reply.State().network;
    if (command.form == FORM::TEST)
        return reply.Line("+CSQ: (0-31,99),(0-7,99)");
    // A strength of 99 means unknown and replaces the stored one while the radio is off; the error
    // rate is printed as stored.
    reply.Line(Format("+CSQ: %d,%d", reply.State().radio == 1 ? network.rssi : 99, network.ber));
}

void Cfun(const CAtCommand& command, CAtReply& reply)
{
    switch (command.form)
    {
    case FORM::TEST:
        return reply.Line("+CFUN: (0,1,4),(0-1)");
    case FORM::READ:
        return reply.Line(Format("+CFUN: %d", reply.State().radio));
    case FORM::SET:
    {
        // A missing value counts as 1. Modes 0 and 4 both silence the radio, because +CREG, +COPS,
        // +CSQ and dialling test for exactly 1.
        const long fun = command.Number(0, 1);
        if (fun != 0 && fun != 1 && fun != 4)
            return reply.CmeError(CME_NOT_SUPPORTED);
        reply.State().radio = int(fun);
        return;
    }
    default:
        return reply.Error();
    }
}

// --- packet data ---------------------------------------------------------------------------------------

void Cgdcont(const CAtCommand& command, CAtReply& reply)
{
    CDataState& data = reply.State().data;
    if (command.form == FORM::TEST)
    {
        // One line for each context type, all with the same id range.
        for (const char* type : {"IP", "IPV6", "PPP"})
            reply.Line(Format("+CGDCONT: (%d-%d),\"%s\",,,(0-2),(0-4)", data.lowestId, data.highestId, type));
        return;
    }
    if (command.form == FORM::READ)
    {
        for (const auto& [id, context] : data.contexts)
            reply.Line(Format("+CGDCONT: %d,\"%s\",\"%s\",\"%s\",0,0", id, context.type.c_str(),
                              context.apn.c_str(), context.address.c_str()));
        return;
    }
    const std::vector<std::string> fields = command.Fields();
    const long id = command.Number(0);
    if (command.form != FORM::SET || id < data.lowestId || id > data.highestId)
        return reply.Error();
    // An id alone deletes the context, and deleting one that does not exist succeeds too.
    if (fields.size() == 1)
    {
        data.contexts.erase(int(id));
        return;
    }
    const std::string type = fields[1];
    if (type != "IP" && type != "IPV6" && type != "PPP")
        return reply.Error();
    // Replaces the whole context: missing fields become empty instead of keeping old values, and a
    // redefined context is inactive until +CGACT activates it.
    data.contexts[int(id)] = {int(id), type, fields.size() > 2 ? fields[2] : "",
                              fields.size() > 3 ? fields[3] : "", false};
}

void Cgact(const CAtCommand& command, CAtReply& reply)
{
    CDataState& data = reply.State().data;
    if (command.form == FORM::READ)
    {
        // Cards differ in how they answer an empty list, so this goes through the same helper as
        // +CNUM.
        if (data.contexts.empty())
            return AnswerNothingToList(reply);
        for (const auto& [id, context] : data.contexts)
            reply.Line(Format("+CGACT: %d,%d", id, context.active ? 1 : 0));
        return;
    }
    if (command.form == FORM::TEST)
        return reply.Line("+CGACT: (0,1)");
    const long state = command.Number(0, 0);
    const long id = command.Number(1);
    auto context = data.contexts.find(int(id));
    // A context must have been defined with +CGDCONT before its state can be set; the other
    // contexts keep theirs.
    if (context == data.contexts.end())
        return reply.Error();
    context->second.active = state == 1;
}

// Serves +CGQREQ and +CGEQREQ. Each keeps the argument text of its last accepted set, whichever
// context it named; other forms succeed without a line.
void Cgqreq(const CAtCommand& command, CAtReply& reply)
{
    CDataState& data = reply.State().data;
    if (command.form != FORM::SET)
        return;
    if (data.contexts.find(int(command.Number(0))) == data.contexts.end() &&
        (command.Number(0) < data.lowestId || command.Number(0) > data.highestId))
        return reply.Error();
    (command.name == "+CGQREQ" ? data.qos : data.umtsQos) = command.arguments;
}

// --- calls and USSD ------------------------------------------------------------------------------------

void Dial(const CAtCommand& command, CAtReply& reply)
{
    CSimCardState& state = reply.State();
    std::string number = command.arguments;
    // Drops the tone or pulse letter, so ATDT*99# is handled as *99#.
    if (!number.empty() && (number[0] == 'T' || number[0] == 't' || number[0] == 'P' || number[0] == 'p'))
        number.erase(0, 1);
    // A trailing semicolon asks for a voice call; without it the number is a data call.
    const bool voice = !number.empty() && number.back() == ';';
    // Stored before the registration test, so the number is known even when the call fails.
    state.data.dialled = number;
    const bool registered = state.radio == 1 && (state.network.regStat == 1 || state.network.regStat == 5);
    if (!registered)
        return reply.Final("NO CARRIER");
    if (voice)
    {
        state.voice.active = true;
        return;
    }
    // rfind with position 0 tests only the beginning of the number. Just the packet service
    // numbers starting with *99 connect; other data calls end in NO CARRIER.
    if (number.rfind("*99", 0) == 0)
    {
        state.data.dataCall = true;
        return reply.Final("CONNECT");
    }
    reply.Final("NO CARRIER");
}

void AnswerCall(const CAtCommand&, CAtReply& reply)
{
    CVoiceState& voice = reply.State().voice;
    // Without an incoming call there is nothing to answer, and the call state is not touched.
    if (!voice.incoming)
        return reply.Final("NO CARRIER");
    voice.incoming = false;
    voice.active = true;
}

// Ends voice and data calls together and succeeds even when there are none. +CHUP, in contrast,
// refuses without a voice call and leaves a data call alone.
void HangUp(const CAtCommand&, CAtReply& reply)
{
    reply.State().voice = {};
    reply.State().data.dataCall = false;
}

void Chup(const CAtCommand&, CAtReply& reply)
{
    CVoiceState& voice = reply.State().voice;
    if (!voice.active && !voice.incoming && !voice.held)
        return reply.CmeError(CME_NOT_ALLOWED);
    voice = {};
}

void Chld(const CAtCommand& command, CAtReply& reply)
{
    CVoiceState& voice = reply.State().voice;
    if (command.form == FORM::TEST)
        return reply.Line("+CHLD: (0,1,2)");
    // An incoming call alone is not enough for +CHLD.
    if (!voice.active && !voice.held)
        return reply.CmeError(CME_NOT_ALLOWED);
    const long n = command.Number(0, 0);
    // 1 clears the whole voice state, an incoming call included; 2 switches between held and not
    // held; other numbers succeed without effect.
    if (n == 1)
        voice = {};
    else if (n == 2)
        voice.held = !voice.held;
}

void Clcc(const CAtCommand&, CAtReply& reply)
{
    const CVoiceState& voice = reply.State().voice;
    // An active and a held call share one entry, with state 1 if held and 0 if not. An incoming
    // call is listed separately as number 2, and without calls no line is sent.
    if (voice.active || voice.held)
        reply.Line(
            Format("+CLCC: 1,0,%d,0,0,\"%s\",129", voice.held ? 1 : 0, reply.State().data.dialled.c_str()));
    if (voice.incoming)
        reply.Line("+CLCC: 2,1,4,0,0,\"+15551234567\",145");
}

void Cusd(const CAtCommand& command, CAtReply& reply)
{
    CSimCardState& state = reply.State();
    if (command.form == FORM::READ)
        return reply.Line(Format("+CUSD: %d", state.ussdEnabled ? 1 : 0));
    if (command.form == FORM::TEST)
        return reply.Line("+CUSD: (0-2)");
    const std::vector<std::string> fields = command.Fields();
    const long n = command.Number(0, 0);
    if (n < 0 || n > 2)
        return reply.Error();
    // Only 1 enables the reports; 2 disables them just like 0.
    state.ussdEnabled = n == 1;
    // Without a second field the command only sets the reporting mode, which needs no SIM.
    if (fields.size() < 2)
        return;
    if (SimRefuses(reply))
        return;
    // The request is kept even when no answer is configured; in that case no +CUSD report follows.
    state.lastUssd = fields[1];
    if (!state.ussdAnswer.empty())
        reply.Later(Format("+CUSD: 0,\"%s\",%d", state.ussdAnswer.c_str(), state.ussdDcs));
}

// --- identity and the rest -----------------------------------------------------------------------------

// An identity command answers its value in the exec form and OK to the test form.
CommandHandler Identity(std::string CIdentity::*field, const char* prefix)
{
    // The pointer to member is resolved against the state at each call, so a value the test
    // changes later is used. With the prefix "+CGMR" the line is "+CGMR: " and the value; with a
    // null prefix it is the bare value.
    return [field, prefix](const CAtCommand& command, CAtReply& reply)
    {
        if (command.form == FORM::TEST)
            return;
        const std::string& value = reply.State().identity.*field;
        reply.Line(prefix ? std::string(prefix) + ": " + value : value);
    };
}

void Cimi(const CAtCommand& command, CAtReply& reply)
{
    // The form is tested first, so the test form succeeds even without a usable SIM.
    if (command.form == FORM::TEST || SimRefuses(reply))
        return;
    reply.Line(reply.State().sim.imsi);
}

void Ccid(const CAtCommand&, CAtReply& reply)
{
    if (SimRefuses(reply))
        return;
    std::string iccid;
    const std::string& file = reply.State().sim.iccidFile;
    // The file stores each pair of digits swapped, so the second is read first: 981032 becomes
    // 890123. F is the filler of an odd number of digits and is dropped, so F4 gives just 4.
    for (size_t i = 0; i + 1 < file.size(); i += 2)
    {
        for (char digit : {file[i + 1], file[i]})
            if (digit != 'F')
                iccid += digit;
    }
    reply.Line("+CCID: " + iccid);
}

void Cnum(const CAtCommand& command, CAtReply& reply)
{
    if (command.form == FORM::TEST || SimRefuses(reply))
        return;
    const std::string& number = reply.State().sim.ownNumber;
    // A SIM without a stored number is an empty list, not an error of the SIM.
    if (number.empty())
        return AnswerNothingToList(reply);
    reply.Line(Format("+CNUM: \"Own\",\"%s\",145", number.c_str()));
}

void Csca(const CAtCommand& command, CAtReply& reply)
{
    // Unlike +CIMI and +CNUM, this checks the SIM before the form, so even the test form is
    // refused without one.
    if (SimRefuses(reply))
        return;
    if (command.form == FORM::READ)
        return reply.Line(Format("+CSCA: \"%s\",145", reply.State().sim.smsCentre.c_str()));
    if (command.form == FORM::SET && !command.Fields().empty())
        reply.State().sim.smsCentre = command.Fields()[0];
}

void Cbc(const CAtCommand& command, CAtReply& reply)
{
    if (command.form == FORM::TEST)
        return reply.Line("+CBC: (0-3),(0-100)");
    reply.Line(Format("+CBC: 0,%d", reply.State().batteryLevel));
}

void Cscs(const CAtCommand& command, CAtReply& reply)
{
    CSimCardState& state = reply.State();
    if (command.form == FORM::TEST)
        return reply.Line("+CSCS: (\"GSM\",\"IRA\",\"UCS2\")");
    // A card in UCS2 reads and writes the names of the sets in UCS2 too.
    if (command.form == FORM::READ)
        return reply.Line("+CSCS: " + Quoted(ToCardText(state.characterSet, Widen(state.characterSet))));
    const std::vector<std::string> fields = command.Fields();
    // The name arrives in the set still in force and must be decoded before the change: in UCS2,
    // GSM is sent as 00470053004D.
    const std::string name = fields.empty() ? "" : Narrow(FromCardText(state.characterSet, fields[0]));
    if (name != "GSM" && name != "IRA" && name != "UCS2")
        return reply.CmeError(CME_NOT_SUPPORTED);
    state.characterSet = name;
}

void Echo(const CAtCommand& command, CAtReply& reply)
{
    // Only the exact argument 1 turns the echo on; ATE0 and a plain ATE both turn it off.
    reply.State().echo = command.arguments == "1";
}

// ATZ and AT&F restore the profile, whose echo is on.
void Reset(const CAtCommand&, CAtReply& reply)
{
    reply.State().echo = true;
}

void Ipr(const CAtCommand& command, CAtReply& reply)
{
    if (command.form == FORM::READ)
        return reply.Line(Format("+IPR: %lu", static_cast<unsigned long>(reply.State().baudRate)));
    if (command.form != FORM::SET)
        return;
    // A missing rate counts as 0. The rate is only remembered for the read form, with no list of
    // supported rates.
    const long rate = command.Number(0, 0);
    if (rate < 0)
        return reply.Error();
    reply.State().baudRate = DWORD(rate);
}

// For settings the simulation takes but does not model: the command succeeds and nothing is
// stored.
void Accept(const CAtCommand&, CAtReply&) {}

} // namespace

// Fills the command table with the standard rows. Assignment overwrites a row of the same name, so
// a dialect's rows must be added after this has run.
void CSimModem::AddStandardCommands()
{
    const std::pair<const char*, CommandHandler> table[] = {
        // basic commands
        {"E", Echo},
        {"V", Accept},
        {"X", Accept},
        {"Q", Accept},
        {"Z", Reset},
        {"&F", Reset},
        {"&C", Accept},
        {"&D", Accept},
        {"I", Identity(&CIdentity::model, nullptr)},
        {"D", Dial},
        {"A", AnswerCall},
        {"H", HangUp},
        // identity
        {"+CGMI", Identity(&CIdentity::manufacturer, nullptr)},
        {"+GMI", Identity(&CIdentity::manufacturer, nullptr)},
        {"+CGMM", Identity(&CIdentity::model, nullptr)},
        {"+GMM", Identity(&CIdentity::model, nullptr)},
        {"+CGMR", Identity(&CIdentity::revision, "+CGMR")},
        {"+GMR", Identity(&CIdentity::revision, nullptr)},
        {"+CGSN", Identity(&CIdentity::imei, nullptr)},
        {"+GSN", Identity(&CIdentity::serial, nullptr)},
        {"+CIMI", Cimi},
        {"+CCID", Ccid},
        {"+CNUM", Cnum},
        {"+CSCA", Csca},
        {"+CBC", Cbc},
        // SIM security
        {"+CPIN", Cpin},
        {"+CLCK", Clck},
        {"+CPWD", Cpwd},
        {"+CRSM", Crsm},
        {"+CSIM", Csim},
        {"+CMEE", Accept},
        // network
        {"+CREG", Creg},
        {"+CGREG", Creg},
        {"+CGATT", Cgatt},
        {"+COPS", Cops},
        {"+CSQ", Csq},
        {"+CPAS", [](const CAtCommand&, CAtReply& reply) { reply.Line("+CPAS: 0"); }},
        {"+CFUN", Cfun},
        // packet data
        {"+CGDCONT", Cgdcont},
        {"+CGACT", Cgact},
        {"+CGQREQ", Cgqreq},
        {"+CGEQREQ", Cgqreq},
        {"+CBST",
         [](const CAtCommand& command, CAtReply& reply)
         {
             // The answer is fixed; a set is accepted but does not alter what a read returns.
             if (command.form == FORM::READ)
                 reply.Line("+CBST: 7,0,1");
         }},
        // calls and USSD
        {"+CHUP", Chup},
        {"+CHLD", Chld},
        {"+CLCC", Clcc},
        {"+CUSD", Cusd},
        // the line
        {"+CSCS", Cscs},
        {"+IPR", Ipr},
    };
    // The table is built before the lock is taken, so the lock covers only the writes to
    // m_commands.
    std::lock_guard<rig::CSlimLock> guard(m_lock);
    for (const auto& [name, handler] : table)
        m_commands[name] = handler;
}

} // namespace rig
