// card_host: plugs a card in where the library's detection looks for one, runs a caller's program
// while the card is there, and unplugs it when the program has ended. Its exit status is the
// program's; what the program prints goes where this program's output goes.
//
//   card_host --simulated PIN [--radio off] [--pin-lock off] -- PROGRAM [ARGS...]
//       a simulated GSM card whose SIM asks for PIN, on a null-modem cable, with a dial-up line that
//       carries traffic (for the stand-in RasApi32.dll beside the program). It answers as many cards
//       do: it confirms a code with "+CPIN: READY", and it has no own number, so that it answers
//       AT+CNUM with OK alone. With "--radio off" its radio starts off (+CFUN: 4). With "--pin-lock
//       off" its SIM's PIN lock is off, as many users keep it: the SIM asks for no PIN, though PIN
//       stays its code. The network has delivered a message to the card; once the program has ended,
//       the host also fails unless the program read that message and sent one.
//   card_host --terminal DEVICE -- PROGRAM [ARGS...]
//       the modem on the host's terminal DEVICE ("/dev/ttyUSB0"), on a COM name of the prefix
//
// Runs in the prefix that the program runs in, on one thread; the simulated card answers on its own.
#include "rig/card_slot.h"
#include "rig/host_command.h"
#include "rig/null_modem_cable.h"
#include "rig/rasapi32/rasapi32_control.h"
#include "rig/setup_device.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The COM name that the card is plugged in on.
constexpr UINT CARD_PORT = 7;
constexpr int EXIT_USAGE = 64;
constexpr int EXIT_NO_CARD = 65;
constexpr int EXIT_NO_PROGRAM = 66;
constexpr int EXIT_SMS_MISSED = 67;
// +CFUN 4: the radio off, the SIM still reachable.
constexpr int RADIO_OFF = 4;
// What the simulated line carries each second: a page or so of browsing.
constexpr char kLineTraffic[] = "1460,11680";
// "hi there" from +491711234567, received 2007-12-20 14:35:20 +01:00 (SMS-DELIVER, GSM alphabet).
constexpr char kDeliveredPdu[] = "00040C9194711132547600007021024153022308E834888E2ECBCB";

struct OPTIONS
{
    std::string simulatedPin;
    std::string terminal;
    bool radioOff = false;
    bool pinLockOff = false;
    std::vector<std::string> program;
};

bool ParseOptions(int argc, char** argv, OPTIONS& options)
{
    int i = 1;
    for (; i + 1 < argc && std::strcmp(argv[i], "--") != 0; i += 2)
    {
        if (std::strcmp(argv[i], "--simulated") == 0)
            options.simulatedPin = argv[i + 1];
        else if (std::strcmp(argv[i], "--terminal") == 0)
            options.terminal = argv[i + 1];
        else if (std::strcmp(argv[i], "--radio") == 0 && std::strcmp(argv[i + 1], "off") == 0)
            options.radioOff = true;
        else if (std::strcmp(argv[i], "--pin-lock") == 0 && std::strcmp(argv[i + 1], "off") == 0)
            options.pinLockOff = true;
        else
            return false;
    }
    if (i >= argc || std::strcmp(argv[i], "--") != 0)
        return false;
    options.program.assign(argv + i + 1, argv + argc);
    return !options.program.empty() && options.simulatedPin.empty() != options.terminal.empty();
}

// Runs the program with this program's standard handles and returns its exit status.
int RunProgram(const std::vector<std::string>& program)
{
    std::string commandLine;
    for (const std::string& argument : program)
        commandLine += (commandLine.empty() ? "" : " ") + rig::QuoteArgument(argument);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    std::fflush(stdout);
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process))
    {
        std::fprintf(stderr, "card_host: cannot start %s (error %lu)\n", program[0].c_str(), GetLastError());
        return EXIT_NO_PROGRAM;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = EXIT_NO_PROGRAM;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}

int RunSimulated(const OPTIONS& options)
{
    rig::CardSlotDescription description;
    description.Port = CARD_PORT;
    description.PinLocked = !options.pinLockOff;
    rig::CCardSlot slot(description);
    slot.Card().WithState(
        [&](rig::CSimCardState& state)
        {
            state.sim.codes.pin = options.simulatedPin;
            state.ways.pinConfirmedWithReady = true;
            state.ways.bareOkWhenEmpty = true;
            state.sim.ownNumber.clear();
            if (options.radioOff)
                state.radio = RADIO_OFF;
        });
    // Inherited by the program, where the stand-in Remote Access reads it.
    SetEnvironmentVariableA(RASRIG_TRAFFIC_VARIABLE, kLineTraffic);
    rig::CSmsEntry delivered;
    delivered.pdu = kDeliveredPdu;
    slot.Card().ReceiveSms(delivered);

    const int status = RunProgram(options.program);
    if (status != 0)
        return status;
    rig::CSimCardState card = slot.Card().State();
    // The card marks a message read once it has listed it to the library.
    bool read = false;
    for (const auto& [name, storage] : card.sms.storages)
        for (const auto& [location, entry] : storage.entries)
            read = read || (entry.pdu == kDeliveredPdu && entry.stat == rig::SMS_REC_READ);
    std::printf("card_host: the delivered message was %s; the network took %u message(s)\n",
                read ? "read" : "not read", unsigned(card.sms.sent.size()));
    return read && !card.sms.sent.empty() ? 0 : EXIT_SMS_MISSED;
}

int RunOnTerminal(const OPTIONS& options)
{
    rig::CHostPort port(CARD_PORT, options.terminal);
    const std::wstring name = L"Modem on " + std::wstring(options.terminal.begin(), options.terminal.end());
    rig::CSimulatedDevice modem(rig::ModemDescription(name, L"COM" + std::to_wstring(CARD_PORT)));
    std::printf("card_host: the modem on %s is COM%u\n", options.terminal.c_str(), CARD_PORT);
    return RunProgram(options.program);
}

} // namespace

int main(int argc, char** argv)
{
    OPTIONS options;
    if (!ParseOptions(argc, argv, options))
    {
        std::fprintf(stderr, "usage: card_host (--simulated PIN [--radio off] [--pin-lock off] | --terminal "
                             "DEVICE) -- PROGRAM "
                             "[ARGS...]\n");
        return EXIT_USAGE;
    }
    try
    {
        return options.terminal.empty() ? RunSimulated(options) : RunOnTerminal(options);
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "card_host: %s\n", error.what());
        return EXIT_NO_CARD;
    }
}
