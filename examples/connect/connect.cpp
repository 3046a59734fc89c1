// connect: the shortest whole life of a caller of VelnorWan.dll. It opens the library, waits for a
// card, switches its radio on when the library reports it off, unlocks its SIM with the PIN it was
// given, waits for the network, reads the messages on the card and, when asked to, sends one, dials
// with a packet-data profile, shows the traffic, hangs up and closes, printing each step as the
// callbacks report it.
//
//   connect [--pin PIN] [--apn APN] [--sms-to NUMBER] [--seconds N] [--timeout N]
//
// It exits 0 when every step happened, else with the number of the step that did not (see STEP).
// The PIN comes from the command line only: a locked card without one ends the run, and a refused
// PIN is never tried again, so that the card's attempts are not spent. A message is sent only to a
// number the command line gives: on a real card it costs money and reaches a person.
//
// Threads: the library calls back on its own event-processor thread (Initializing and Closed on this
// one). The callbacks only print and record what happened; this thread decides what to do next, and
// keeps dispatching its messages while it waits, as the library's hidden window needs.
#include <wan/wan.h>

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace
{

// The steps, in their order; a failed run exits with the number of the step that did not happen.
enum STEP : int
{
    STEP_DETECTED = 1,
    STEP_PIN,
    STEP_REGISTERED,
    STEP_SIGNAL,
    STEP_SMS_READ,
    STEP_SMS_SENT,
    STEP_CONNECTED,
    STEP_BYTE_COUNTS,
    STEP_DISCONNECTED,
    STEP_CLOSED,
};

struct STEP_NAME
{
    STEP step;
    const char* name;
};
constexpr STEP_NAME kStepNames[] = {
    {STEP_DETECTED, "detected"},         {STEP_PIN, "PIN"},
    {STEP_REGISTERED, "registered"},     {STEP_SIGNAL, "operator and signal"},
    {STEP_SMS_READ, "SMS read"},         {STEP_SMS_SENT, "SMS sent"},
    {STEP_CONNECTED, "connected"},       {STEP_BYTE_COUNTS, "byte counts"},
    {STEP_DISCONNECTED, "disconnected"}, {STEP_CLOSED, "closed"},
};

const char* StepName(int step)
{
    for (const STEP_NAME& row : kStepNames)
    {
        if (row.step == step)
            return row.name;
    }
    return "?";
}

// Exit status of a command line that cannot be used.
constexpr int EXIT_USAGE = 64;

struct OPTIONS
{
    std::string pin;
    std::string apn = "internet";
    std::string smsTo;         // empty: no message is sent
    DWORD holdSeconds = 3;     // how long the connection stays up
    DWORD timeoutSeconds = 90; // how long one step may take: a real network can be slow to register
};

// What the callbacks have told so far; read by the main thread under the lock.
class Caller : public CWanUiInterface
{
public:
    Caller() : m_hChanged(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}
    ~Caller() { CloseHandle(m_hChanged); }

    bool detected = false, locked = false, unlocked = false, noSim = false, registered = false;
    bool signal = false, connected = false, dialFailed = false, disconnected = false, closed = false;
    bool smsReady = false;
    bool powerTold = false; // a power change came that the main thread has not looked at yet

    void CardDetected(CString name) override { Set(detected, "detected: %s", name.GetString()); }
    void CardNotDetected() override { Print("no card yet: waiting for one"); }
    void NoSimDetected() override { Set(noSim, "the card holds no SIM"); }
    void CardLocked() override { Set(locked, "PIN: the SIM asks for its PIN"); }
    void CardUnlocked() override
    {
        // Told also of a SIM that asked for no PIN: then no PIN was accepted, and there is nothing to say.
        if (locked)
            Set(unlocked, "PIN: accepted, the SIM is unlocked");
        else
            Record(unlocked);
    }
    void SearchingForCarrier(bool) override { Print("searching for a network"); }
    void NoService() override { Print("no service"); }
    void NetworkAvailable(bool roaming, DWORD serviceType) override
    {
        // Told again whenever the library looks at the service afresh; only a change is news.
        if (registered && roaming == m_bRoaming && serviceType == m_dwServiceType)
            return;
        m_bRoaming = roaming;
        m_dwServiceType = serviceType;
        Set(registered, "registered: %s network, service type 0x%lX", roaming ? "roaming" : "home",
            static_cast<unsigned long>(serviceType));
    }
    void UpdateRssi(int dBm, int percent) override
    {
        // Without a card the library reports the floor of the scale (-110 dBm, 0 %): no signal at all.
        if (percent > 0)
            Set(signal, "signal: %d dBm (%d%%)", dBm, percent);
    }
    void SmsEvent(DWORD code, void*) override
    {
        if (code == SMS_EVENT_STORAGE_READY)
            Set(smsReady, "SMS: the card's message storage is ready");
    }
    void Connecting() override { Print("connecting"); }
    void PPPStatus(DWORD error, tagRASCONNSTATE state) override
    {
        if (error != 0)
            Set(dialFailed, "dial-up failed at state %d with error %lu", static_cast<int>(state),
                static_cast<unsigned long>(error));
    }
    void Connected(const char* carrier, DWORD) override { Set(connected, "connected: %s", carrier); }
    void UpdTxRxBytes(DWORD sent, DWORD received) override
    {
        Print("traffic: %lu bytes sent, %lu received", static_cast<unsigned long>(sent),
              static_cast<unsigned long>(received));
    }
    void Disconnecting() override { Print("disconnecting"); }
    void Disconnected() override { Set(disconnected, "disconnected"); }
    void Closed() override { Set(closed, "closed"); }
    void PowerChange(WAN_RESULT_ENUM, WAN_DEV_POWER_LEVEL_ENUM level) override
    {
        // A change may come without its level; the main thread then reads the level and tells it.
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_toldLevel = level;
        }
        if (level == WAN_DEV_POWER_NONE)
            Record(powerTold);
        else
            Set(powerTold, "power: %s", PowerLevelName(level));
    }

    // Dispatches this thread's messages until condition() holds, or the time is up.
    template <class CONDITION> bool WaitUntil(CONDITION condition, DWORD timeoutMs)
    {
        const DWORD start = GetTickCount();
        for (;;)
        {
            {
                std::lock_guard<std::mutex> guard(m_lock);
                if (condition())
                    return true;
            }
            const DWORD elapsed = GetTickCount() - start;
            if (elapsed >= timeoutMs)
                return false;
            MsgWaitForMultipleObjects(1, &m_hChanged, FALSE, timeoutMs - elapsed, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
    }

    // Whether a power change came since the last call; level is what it told, WAN_DEV_POWER_NONE when
    // it told no level.
    bool TakePowerNews(WAN_DEV_POWER_LEVEL_ENUM& level)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const bool told = powerTold;
        powerTold = false;
        level = m_toldLevel;
        return told;
    }

    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        Report(nullptr, format, args);
        va_end(args);
    }

    static const char* PowerLevelName(WAN_DEV_POWER_LEVEL_ENUM level)
    {
        switch (level)
        {
        case WAN_DEV_POWER_ON:
            return "the radio is on";
        case WAN_DEV_POWER_OFF:
            return "the radio is off";
        case WAN_DEV_POWER_DISABLED:
            return "the card is disabled";
        default:
            return "changed";
        }
    }

private:
    // Records a step without a word, so that the main thread, waiting for it, wakes.
    void Record(bool& flag)
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            flag = true;
        }
        SetEvent(m_hChanged);
    }
    // Prints a step and records it, so that the main thread, waiting for it, wakes.
    void Set(bool& flag, const char* format, ...) __attribute__((format(printf, 3, 4)))
    {
        va_list args;
        va_start(args, format);
        Report(&flag, format, args);
        va_end(args);
    }
    void Report(bool* flag, const char* format, va_list args)
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            std::vprintf(format, args);
            std::printf("\n");
            std::fflush(stdout);
            if (flag)
                *flag = true;
        }
        SetEvent(m_hChanged);
    }

    std::mutex m_lock;
    HANDLE m_hChanged;
    // The network last told, kept by the callbacks, which all come from the library's one thread.
    bool m_bRoaming = false;
    DWORD m_dwServiceType = 0;
    WAN_DEV_POWER_LEVEL_ENUM m_toldLevel = WAN_DEV_POWER_NONE;
};

bool ParseOptions(int argc, char** argv, OPTIONS& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const char* name = argv[i];
        if (i + 1 >= argc)
            return false;
        const char* value = argv[++i];
        if (std::strcmp(name, "--pin") == 0)
            options.pin = value;
        else if (std::strcmp(name, "--apn") == 0)
            options.apn = value;
        else if (std::strcmp(name, "--sms-to") == 0)
            options.smsTo = value;
        else if (std::strcmp(name, "--seconds") == 0)
            options.holdSeconds = std::strtoul(value, nullptr, 10);
        else if (std::strcmp(name, "--timeout") == 0)
            options.timeoutSeconds = std::strtoul(value, nullptr, 10);
        else
            return false;
    }
    return options.timeoutSeconds > 0;
}

// Prints the messages on the card: a first call without buffers tells their sizes.
bool ReadMessages(CWanImplementation& wan, Caller& caller)
{
    DWORD headerBytes = 0, count = 0, textBytes = 0;
    const WAN_RESULT_ENUM sized = wan.ReadSms(&headerBytes, &count, nullptr, &textBytes, nullptr, nullptr);
    if (sized == WAN_RESULT_NO_ENTRIES)
        caller.Print("SMS: none on the card");
    if (sized != WAN_RESULT_BUFFER_TOO_SMALL)
        return sized == WAN_RESULT_NO_ENTRIES;
    std::vector<BYTE> headers(headerBytes), texts(textBytes);
    auto* header = reinterpret_cast<WAN_SMS_HEADER_STRUCT*>(headers.data());
    header->dwVersion = wan.GetSmsInterfaceVersion();
    header->dwSize = sizeof(WAN_SMS_HEADER_STRUCT);
    if (wan.ReadSms(&headerBytes, &count, header, &textBytes, texts.data(), nullptr) != WAN_RESULT_OK)
        return false;
    for (DWORD i = 0; i < count; ++i)
        caller.Print("SMS from %ls: %ls", header[i].pAddress, header[i].pText);
    return true;
}

// Sends one message; the library splits a text too long for one itself.
bool SendSms(CWanImplementation& wan, Caller& caller, const std::string& to)
{
    std::wstring number(to.begin(), to.end());
    std::wstring text = L"Hello from the connect example";
    WAN_SMS_HEADER_STRUCT message = {};
    message.dwVersion = wan.GetSmsInterfaceVersion();
    message.dwSize = sizeof message;
    message.dwType = WAN_SMS_TYPE_SMS;
    message.dwTextSize = DWORD((text.size() + 1) * sizeof(wchar_t));
    message.pSecondAddress = number.data();
    message.pText = text.data();
    const WAN_RESULT_ENUM result = wan.SendSms(&message);
    caller.Print("SMS to %s: %s", to.c_str(), result == WAN_RESULT_OK ? "sent" : "not sent");
    return result == WAN_RESULT_OK;
}

// Waits as Caller::WaitUntil does, and each time the library tells of a power change, switches the
// radio on when it is off, as a user would from the caller's window: a card may start with its radio
// off, or be switched off by another program.
template <class CONDITION>
bool WaitSwitchingRadioOn(CWanImplementation& wan, Caller& caller, CONDITION condition, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;)
    {
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs ||
            !caller.WaitUntil([&] { return condition() || caller.powerTold; }, timeoutMs - elapsed))
            return false;
        WAN_DEV_POWER_LEVEL_ENUM told = WAN_DEV_POWER_NONE;
        if (!caller.TakePowerNews(told))
            return true;
        const WAN_DEV_POWER_LEVEL_ENUM level = wan.GetPowerLevel(nullptr);
        if (told == WAN_DEV_POWER_NONE && level != WAN_DEV_POWER_NONE)
            caller.Print("power: %s", Caller::PowerLevelName(level));
        if (level == WAN_DEV_POWER_OFF)
        {
            caller.Print("radio: off, switching it on");
            const WAN_RESULT_ENUM result = wan.SetPowerLevel(WAN_DEV_POWER_ON);
            if (result != WAN_RESULT_OK)
                caller.Print("radio: the card did not switch it on (result %d)", static_cast<int>(result));
        }
    }
}

// Runs the steps up to the connection's end; returns the step that did not happen, or 0.
int Run(CWanImplementation& wan, Caller& caller, const OPTIONS& options)
{
    const DWORD timeoutMs = options.timeoutSeconds * 1000;
    if (!caller.WaitUntil([&] { return caller.detected; }, timeoutMs))
        return STEP_DETECTED;

    // A SIM that wants its PIN says so before the card goes looking for a network; a card whose radio
    // is off does neither until it is switched on.
    if (!WaitSwitchingRadioOn(
            wan, caller, [&] { return caller.locked || caller.registered || caller.noSim; }, timeoutMs) ||
        caller.noSim)
        return STEP_PIN;
    if (caller.locked)
    {
        if (wan.GetSimStatus() != CWanImplementation::E_SIM_PIN_REQUIRED)
        {
            caller.Print("PIN: the SIM is blocked or locked otherwise; unblock it with its own tools");
            return STEP_PIN;
        }
        if (options.pin.empty())
        {
            caller.Print("PIN: none given; run again with --pin");
            return STEP_PIN;
        }
        caller.Print("PIN: given");
        if (!wan.SetPin(options.pin.c_str(), "") ||
            !caller.WaitUntil([&] { return caller.unlocked; }, timeoutMs))
        {
            caller.Print("PIN: refused; not tried again, so that no more attempts are spent");
            return STEP_PIN;
        }
    }
    else
        caller.Print("PIN: not asked");

    if (!WaitSwitchingRadioOn(
            wan, caller, [&] { return caller.registered; }, timeoutMs))
        return STEP_REGISTERED;
    if (!caller.WaitUntil([&] { return caller.signal; }, timeoutMs))
        return STEP_SIGNAL;
    caller.Print("operator: %s, signal %d dBm", wan.GetCarrierName().GetString(), wan.GetRssi());

    // Messages go over the card's one port, which a dial-up connection then holds.
    if (!caller.WaitUntil([&] { return caller.smsReady; }, timeoutMs) || !ReadMessages(wan, caller))
        return STEP_SMS_READ;
    if (!options.smsTo.empty() && !SendSms(wan, caller, options.smsTo))
        return STEP_SMS_SENT;

    CUsrConnProfile profile;
    profile.m_bValid = true;
    profile.m_strEntryName = "Velnor WAN";
    profile.m_dwServiceType = CUsrConnProfile::SERVICE_TYPE_PACKET;
    profile.m_strApn = options.apn.c_str();
    wan.SetUsrConnProfile(profile);
    wan.Connect();
    // A dial that fails reports its error; one that the card refuses is hung up at once.
    if (!caller.WaitUntil([&] { return caller.connected || caller.dialFailed || caller.disconnected; },
                          timeoutMs) ||
        !caller.connected)
        return STEP_CONNECTED;

    // The connection stays up for a while, so that the traffic counters tick.
    caller.WaitUntil([&] { return caller.disconnected; }, options.holdSeconds * 1000);
    CWanImplementation::CONNECT_STATS_STRUCT stats = {};
    if (caller.disconnected || !wan.GetConnectStatistics(&stats))
        return STEP_BYTE_COUNTS;
    caller.Print("byte counts: %lu sent, %lu received in %lu s",
                 static_cast<unsigned long>(stats.dwBytesTransmitted),
                 static_cast<unsigned long>(stats.dwBytesReceived),
                 static_cast<unsigned long>(stats.dwConnectionSeconds));

    wan.Disconnect();
    if (!caller.WaitUntil([&] { return caller.disconnected; }, timeoutMs))
        return STEP_DISCONNECTED;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    OPTIONS options;
    if (!ParseOptions(argc, argv, options))
    {
        std::fprintf(stderr, "usage: connect [--pin PIN] [--apn APN] [--sms-to NUMBER] [--seconds N] "
                             "[--timeout N]\n");
        return EXIT_USAGE;
    }

    Caller caller;
    CWanImplementation* wan =
        CreateWanInterface(&caller, GetModuleHandleA(nullptr), HKEY_CURRENT_USER, "Velnor", "Connect");
    if (!wan)
        return STEP_DETECTED;
    caller.Print("opening");
    wan->Open();
    int failed = Run(*wan, caller, options);
    wan->Close();
    if (failed == 0 && !caller.closed)
        failed = STEP_CLOSED;
    DestroyWanInterface(wan);

    if (failed != 0)
        std::printf("failed: the step \"%s\" did not happen\n", StepName(failed));
    else
        std::printf("all steps done\n");
    return failed;
}
