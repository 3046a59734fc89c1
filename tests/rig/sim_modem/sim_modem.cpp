/*
 * Plays a modem at the far end of one or two cables. Each port's thread gathers bytes into lines,
 * passes them to RunLine and writes back what it returns; while a command waits for a text body,
 * the bytes go to TakeBodyByte instead. RunLine prefers a test's prepared answers to the command
 * handlers. State, answers, log and fault switches are shared with the test's threads under
 * m_lock, which is held while handlers run but released before a port is written to or a delay is
 * slept.
 */
#include "stand_in/slim_lock.h"
#include "sim_modem/sim_modem.h"

#include "rig/null_modem_cable.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace rig
{

namespace
{

// The far end's own line settings do not matter to a pseudo-terminal, but reads need time-outs:
// a read returns what has arrived once the line is quiet, and wakes at least this often.
constexpr DWORD READ_INTERVAL_MS = 10;
// An idle port ends an empty read about this often, and WaitForQuietLine counts those reads, so a
// shorter wait there can run out on a line that is quiet.
constexpr DWORD READ_TOTAL_MS = 200;
// Bounds a write that nobody drains; without it the writing thread would hang with the port's
// write lock held.
constexpr DWORD WRITE_TOTAL_MS = 2000;
// How often a port whose cable was unplugged looks for it again.
constexpr DWORD REPLUG_POLL_MS = 100;
// No limit on a command's length: a longer line is put together over several reads.
constexpr size_t READ_CHUNK = 256;
constexpr char ESCAPE = 0x1B;

// Used on names, patterns and prefixes so that they match without regard to case. The unsigned
// char parameter matters, because toupper is undefined for negative values.
std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

bool IsExtendedPrefix(char c)
{
    return c == '+' || c == '^' || c == '$' || c == '%' || c == '*' || c == '_' || c == '#';
}

// The end of an argument text: the next ';' outside double quotes.
size_t ArgumentsEnd(const std::string& text, size_t from)
{
    // In "1;2" quoted the semicolon belongs to the argument, while the one after the closing quote
    // ends it. A quote left open takes the rest of the line.
    bool quoted = false;
    for (size_t i = from; i < text.size(); ++i)
    {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == ';' && !quoted)
            return i;
    }
    return text.size();
}

// Splits what follows "AT" into its commands.
std::vector<CAtCommand> SplitCommandLine(const std::string& body)
{
    // "E0+CREG=2;+CPBS?" becomes E with argument "0", +CREG as a set with "2", and +CPBS as a
    // read. Basic commands need no separator between them; an extended one runs up to its ';'.
    std::vector<CAtCommand> commands;
    size_t i = 0;
    while (i < body.size())
    {
        const char c = body[i];
        if (c == ';' || c == ' ')
        {
            ++i;
            continue;
        }
        CAtCommand command;
        if (IsExtendedPrefix(c))
        {
            size_t end = i + 1;
            while (end < body.size() && body[end] != '=' && body[end] != '?' && body[end] != ';')
                ++end;
            command.name = Upper(body.substr(i, end - i));
            i = end;
            // Tested before the plain '=', or "=?" would be taken for a set with the argument "?".
            if (i + 1 < body.size() && body[i] == '=' && body[i + 1] == '?')
            {
                command.form = CAtCommand::TEST;
                i += 2;
            }
            else if (i < body.size() && body[i] == '=')
            {
                // The arguments keep their quotes here; Fields removes them, because it needs them
                // to tell which commas separate.
                const size_t stop = ArgumentsEnd(body, i + 1);
                command.form = CAtCommand::SET;
                command.arguments = body.substr(i + 1, stop - i - 1);
                i = stop;
            }
            else if (i < body.size() && body[i] == '?')
            {
                command.form = CAtCommand::READ;
                ++i;
            }
        }
        else if (std::toupper(static_cast<unsigned char>(c)) == 'D')
        {
            // A dial command takes the rest of the line, a voice call's ';' included.
            command.name = "D";
            command.form = CAtCommand::SET;
            command.arguments = body.substr(i + 1);
            i = body.size();
        }
        else
        {
            // A basic command is one letter, or '&' and a letter, and the digits after it are its
            // argument: "&F0" gives "&F" with "0".
            size_t end = i + 1;
            if (c == '&' && end < body.size())
                ++end;
            command.name = Upper(body.substr(i, end - i));
            size_t digits = end;
            while (digits < body.size() && std::isdigit(static_cast<unsigned char>(body[digits])))
                ++digits;
            command.arguments = body.substr(end, digits - end);
            i = digits;
            if (i < body.size() && body[i] == '?')
            {
                command.form = CAtCommand::READ;
                ++i;
            }
        }
        commands.push_back(command);
    }
    return commands;
}

// In performance counter ticks, not milliseconds; the log's receipt and answer times are both
// taken this way, so they can be subtracted.
LONGLONG Now()
{
    LARGE_INTEGER now = {};
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

std::string Framed(const std::string& line)
{
    return "\r\n" + line + "\r\n";
}

// A test's answer text: lines separated by '\n', each framed as the card frames its lines.
std::string FramedAnswer(const std::string& answer)
{
    std::string out;
    size_t start = 0;
    // Empty pieces are skipped, so "A\n\nOK" gives two framed lines and an empty answer gives no
    // bytes. After the last piece start is one past the size, which ends the loop.
    while (start <= answer.size())
    {
        size_t end = answer.find('\n', start);
        if (end == std::string::npos)
            end = answer.size();
        if (end > start)
            out += Framed(answer.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// What a garbled card writes in place of out: noise, then out's first half, cut before the final
// result so that the command it answers never ends.
std::string Garbled(const std::string& out)
{
    static const char kNoise[] = {'\0', char(0xFF), '\r', char(0x1A), '~', '\n', char(0x80), '\r', '\r', '#'};
    // For a reply of "+CSQ: 20,99" and OK, 21 bytes with their framing, the half is 10 bytes: the
    // line break and "+CSQ: 20".
    std::string half = out.substr(0, out.size() / 2);
    // Each pass can only shorten the text, so what remains ends before the earliest of these
    // endings.
    for (const char* final : {"\r\nOK", "\r\nERROR", "\r\n+CME ERROR", "\r\n+CMS ERROR", "\r\n> "})
    {
        const size_t at = half.find(final);
        if (at != std::string::npos)
            half.resize(at);
    }
    // The noise contains a zero byte, so its length has to be passed; as a C string it would be
    // cut there.
    return std::string(kNoise, sizeof kNoise) + half;
}

// An event that starts unsignalled. The ports use manual reset, so a stop request stays visible to
// every later wait and a wait does not use up the signal of a finished read or write.
class COwnedEvent
{
public:
    COwnedEvent(bool manualReset) : m_handle(CreateEventW(nullptr, manualReset, FALSE, nullptr)) {}
    HANDLE Get() const { return m_handle.get(); }

private:
    CHandle m_handle;
};

} // namespace

// Splits at commas outside quotes and drops the quotes: 5,"a,b",,145 gives 5, then a,b, then an
// empty field, then 145. No arguments give no fields, while a lone comma gives two empty ones.
std::vector<std::string> CAtCommand::Fields() const
{
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (char c : arguments)
    {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
        {
            fields.push_back(field);
            field.clear();
        }
        else
            field += c;
    }
    // The last field has no comma after it, so it is added here; after a trailing comma it is
    // empty.
    if (!arguments.empty())
        fields.push_back(field);
    return fields;
}

// The fallback stands for a missing or empty field only. Text that is not a number gives 0, and
// "12abc" gives 12.
long CAtCommand::Number(size_t index, long fallback) const
{
    const std::vector<std::string> fields = Fields();
    if (index >= fields.size() || fields[index].empty())
        return fallback;
    return std::strtol(fields[index].c_str(), nullptr, 10);
}

// With the option on the reply is left untouched, and RunCommands then ends the line with OK.
void AnswerNothingToList(CAtReply& reply)
{
    if (!reply.State().ways.bareOkWhenEmpty)
        reply.CmeError(CME_NOT_FOUND);
}

void CAtReply::Line(const std::string& text)
{
    m_text += Framed(text);
}

// One port of the card: the far end of one cable, read by its own thread.
class CSimModem::CPort
{
public:
    // Opens the port before the thread starts, so a test can write as soon as the modem exists. If
    // opening fails, Run keeps trying.
    CPort(CSimModem& modem, UINT nearPort) : m_modem(modem), m_nearPort(nearPort), m_stop(true)
    {
        Open();
        m_thread = std::thread([this] { Run(); });
    }

    // The stop event ends both a read under way and the pause between replug attempts. The join
    // has to come before the members go, since Run uses them to its end.
    ~CPort()
    {
        SetEvent(m_stop.Get());
        m_thread.join();
    }

    UINT NearPort() const { return m_nearPort; }

    // A second handle on the near end shows the line that the library set: the two ends' terminals are
    // one. It is kept open, because closing a handle of the terminal disturbs reads under way on the
    // library's handle; it is opened again when the cable was replugged.
    DWORD NearEndBaudRate()
    {
        // The first attempt may use an observer left from before a replug; if that fails it is
        // dropped and the second opens a fresh one. The result 0 means unknown and matches no
        // required rate.
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            if (!m_observer)
                m_observer = OpenPort(m_nearPort);
            DCB dcb = {};
            dcb.DCBlength = sizeof dcb;
            if (m_observer && GetCommState(m_observer.get(), &dcb))
                return dcb.BaudRate;
            m_observer.reset();
        }
        return 0;
    }

    // What the write came to, in words for a failing test's message.
    std::string Write(const std::string& bytes, size_t chunk, DWORD pauseMs)
    {
        // Held for the whole message, pauses included, so an injected line cannot land inside an
        // answer and Close cannot take the handle away midway.
        std::lock_guard<rig::CSlimLock> guard(m_writeLock);
        if (!m_port)
            return "not written: the port was closed";
        size_t done = 0;
        while (done < bytes.size())
        {
            // A chunk of 0 sends everything at once. Ten bytes in chunks of 4 go out as 4, 4 and
            // 2, with two pauses.
            const size_t piece = chunk ? std::min(chunk, bytes.size() - done) : bytes.size() - done;
            OVERLAPPED overlapped = {};
            overlapped.hEvent = m_writeDone.Get();
            ResetEvent(m_writeDone.Get());
            DWORD written = 0;
            if (!WriteFile(m_port.get(), bytes.data() + done, DWORD(piece), nullptr, &overlapped) &&
                GetLastError() != ERROR_IO_PENDING)
                return WriteFailure(done, bytes.size());
            // Waits for the end, because the system uses the overlapped structure and the bytes
            // until then. Nothing written counts as failure, or a timed-out write would be
            // repeated without end.
            if (!GetOverlappedResult(m_port.get(), &overlapped, &written, TRUE) || written == 0)
                return WriteFailure(done, bytes.size());
            done += written;
            if (chunk && done < bytes.size())
                Sleep(pauseMs);
        }
        return "written";
    }

private:
    // Has to be called straight after the failing call, before anything else can replace the last
    // error.
    static std::string WriteFailure(size_t done, size_t size)
    {
        return "write failed with error " + std::to_string(GetLastError()) + " after " +
               std::to_string(done) + " of " + std::to_string(size) + " bytes";
    }

    void Open()
    {
        std::lock_guard<rig::CSlimLock> guard(m_writeLock);
        // Overlapped, so that a write can go out while the reader thread has a read pending on the
        // same handle, and so that the read can be waited for together with the stop event.
        m_port = OpenPort(m_nearPort + FAR_PORT_OFFSET, FILE_FLAG_OVERLAPPED);
        if (!m_port)
            return;
        COMMTIMEOUTS timeouts = {};
        timeouts.ReadIntervalTimeout = READ_INTERVAL_MS;
        timeouts.ReadTotalTimeoutConstant = READ_TOTAL_MS;
        timeouts.WriteTotalTimeoutConstant = WRITE_TOTAL_MS;
        SetCommTimeouts(m_port.get(), &timeouts);
    }

    // The observer goes too, since it belongs to the terminal that has just disappeared.
    void Close()
    {
        std::lock_guard<rig::CSlimLock> guard(m_writeLock);
        m_port.reset();
        m_observer.reset();
    }

    // Reads until stopped; an unplugged cable is looked for again until it is back.
    void Run()
    {
        std::string pending;
        while (WaitForSingleObject(m_stop.Get(), 0) == WAIT_TIMEOUT)
        {
            if (!m_port)
            {
                // Pauses on the stop event rather than in Sleep, so a modem with its cable out can
                // still be destroyed at once.
                if (WaitForSingleObject(m_stop.Get(), REPLUG_POLL_MS) != WAIT_TIMEOUT)
                    break;
                Open();
                continue;
            }
            char buffer[READ_CHUNK];
            DWORD read = 0;
            if (!ReadOnce(buffer, read))
            {
                m_modem.Note("port closed after read error " + std::to_string(GetLastError()));
                Close();
                // The start of a line from the old connection must not be joined to what arrives
                // after the replug.
                pending.clear();
                continue;
            }
            if (read == 0)
                m_modem.NoteQuietLine();
            for (DWORD i = 0; i < read; ++i)
            {
                const char c = buffer[i];
                std::string body;
                // Asked for every byte and ahead of the line handling: a carriage return or Escape
                // means something else inside a body, and one read can hold both a command and the
                // start of its body.
                if (m_modem.TakeBodyByte(c, body))
                {
                    if (!body.empty())
                        m_modem.Write(*this, body);
                    continue;
                }
                if (c == '\r')
                {
                    // Can block here while an answer is held or delayed; the rest of the buffer is
                    // handled afterwards, so a port answers its lines in order.
                    Deliver(pending);
                    pending.clear();
                }
                else if (c != '\n' && c != ESCAPE && c != '\0')
                    pending += c;
            }
        }
        CancelIo(m_port.get());
    }

    // False when the cable is gone. A read whose time-out runs out is a quiet line, whatever it
    // reports: Wine ends it with ERROR_TIMEOUT where Windows reports success, and a card whose port
    // closed on it would drop every unsolicited line written before it had opened the port again.
    bool ReadOnce(char* buffer, DWORD& read)
    {
        OVERLAPPED overlapped = {};
        overlapped.hEvent = m_readDone.Get();
        ResetEvent(m_readDone.Get());
        if (!ReadFile(m_port.get(), buffer, READ_CHUNK, nullptr, &overlapped) &&
            GetLastError() != ERROR_IO_PENDING)
            return false;
        // The read comes first because the lowest signalled index is reported: bytes that have
        // arrived are still taken when a stop comes at the same moment.
        HANDLE waits[] = {m_readDone.Get(), m_stop.Get()};
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0)
        {
            CancelIo(m_port.get());
            // Cancelling only asks for the end. Waiting for it keeps the system from writing to
            // the buffer and the overlapped structure after they have left the stack.
            GetOverlappedResult(m_port.get(), &overlapped, &read, TRUE);
            read = 0;
            return true;
        }
        return GetOverlappedResult(m_port.get(), &overlapped, &read, FALSE) ||
               GetLastError() == ERROR_TIMEOUT;
    }

    // The answer time is noted after the write, so it includes the answer delay and the pauses
    // between chunks. A line that gets no answer keeps its entry without one.
    void Deliver(const std::string& line)
    {
        const std::string answer = m_modem.RunLine(line, *this);
        if (answer.empty())
            return;
        m_modem.Write(*this, answer);
        m_modem.NoteAnswered(m_nearPort);
    }

    CSimModem& m_modem;
    UINT m_nearPort;
    COwnedEvent m_stop;
    COwnedEvent m_readDone{true};
    COwnedEvent m_writeDone{true};
    // Guards replacing m_port as well as writing to it. It is taken with the modem's m_lock
    // released, so a slow write does not stop tests from reading the state.
    rig::CSlimLock m_writeLock;
    CHandle m_port;
    CHandle m_observer; // used by the reader thread only
    std::thread m_thread;
};

// The handlers are registered before the ports, because each port starts reading at once. A second
// port of 0 means the card has only one.
CSimModem::CSimModem(UINT nearPort, UINT secondPort)
{
    AddStandardCommands();
    AddSmsCommands();
    AddPhonebookCommands();
    m_ports.push_back(std::make_unique<CPort>(*this, nearPort));
    if (secondPort)
        m_ports.push_back(std::make_unique<CPort>(*this, secondPort));
}

CSimModem::~CSimModem()
{
    // A thread waiting in RunLine on a held answer does not watch its stop event, so it must be
    // let go before the ports are joined.
    ReleaseHeld();
    // Cleared here so that the threads end while the lock, state and log they use still exist.
    m_ports.clear();
}

// A name registered again replaces the earlier handler, which lets a derived card change a generic
// command.
void CSimModem::AddCommand(const std::string& name, CommandHandler handler)
{
    std::lock_guard<rig::CSlimLock> guard(m_lock);
    m_commands[Upper(name)] = std::move(handler);
}

void CSimModem::Answer(const std::string& line, const std::string& answer)
{
    Answer(line, [answer](const std::string&) { return answer; });
}

// A line ending in '*' matches by its beginning, and the newest matching entry wins, so a test can
// override an earlier answer without clearing it.
void CSimModem::Answer(const std::string& line, AnswerFunction answer)
{
    std::lock_guard<rig::CSlimLock> guard(m_lock);
    m_answers.emplace_back(Upper(line), std::move(answer));
}

void CSimModem::ClearAnswers()
{
    std::lock_guard<rig::CSlimLock> guard(m_lock);
    m_answers.clear();
}

// Goes to the first port only. The outcome of the write is kept in the events, so a line that
// never left shows up there.
void CSimModem::Inject(const std::string& line)
{
    Note(line + ": " + Write(*m_ports.front(), Framed(line)));
}

// Sends the bytes without framing and without a note, but chunking and garbling still apply.
void CSimModem::WriteRaw(const std::string& bytes)
{
    Write(*m_ports.front(), bytes);
}

// The time is taken before the lock, so waiting for the lock does not shift it. The stamp takes 13
// characters and the terminator.
void CSimModem::Note(const std::string& event)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%02u:%02u:%02u.%03u ", now.wHour, now.wMinute, now.wSecond,
                  now.wMilliseconds);
    std::lock_guard<rig::CSlimLock> guard(m_lock);
    m_events.push_back(stamp + event);
}

void CSimModem::NoteQuietLine()
{
    {
        std::lock_guard<rig::CSlimLock> guard(m_lock);
        ++m_nQuietReads;
    }
    m_received.notify_all();
}

bool CSimModem::WaitForQuietLine(DWORD timeoutMs)
{
    std::unique_lock<rig::CSlimLock> guard(m_lock);
    // Comparing with the count at entry means that silence before the call does not satisfy the
    // wait.
    const unsigned before = m_nQuietReads;
    return m_received.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                               [&] { return m_nQuietReads != before; });
}

std::vector<std::string> CSimModem::Events()
{
    std::lock_guard<rig::CSlimLock> guard(m_lock);
    return m_events;
}

// A silent card still logs what it hears. Injected lines are still written.
void CSimModem::SetSilent(bool silent)
{
    std::lock_guard<rig::CSlimLock> guard(m_lock);
    m_bSilent = silent;
}

void CSimModem::SetBaudRate(DWORD baud)
{
    std::lock_guard<rig::CSlimLock> guard(m_lock);
    m_state.baudRate = baud;
}

void CSimModem::SetChunking(size_t bytes, DWORD pauseMs)
{
    std::lock_guard<rig::CSlimLock> guard(m_lock);
    m_chunkBytes = bytes;
    m_dwChunkPauseMs = pauseMs;
}

void CSimModem::SetAnswerDelay(DWORD ms)
{
    std::lock_guard<rig::CSlimLock> guard(m_lock);
    m_dwAnswerDelayMs = ms;
}

void CSimModem::SetGarbled(bool garbled)
{
    std::lock_guard<rig::CSlimLock> guard(m_lock);
    m_bGarbled = garbled;
}

// Applies once, to the next answered line that begins with the prefix, "AT" included; an empty
// prefix holds nothing.
void CSimModem::HoldNextAnswer(const std::string& prefix)
{
    std::lock_guard<rig::CSlimLock> guard(m_lock);
    m_holdPrefix = Upper(prefix);
}

bool CSimModem::WaitHeld(DWORD timeoutMs)
{
    std::unique_lock<rig::CSlimLock> guard(m_lock);
    return m_received.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return m_bHolding; });
}

// Also cancels a hold that no line has met yet.
void CSimModem::ReleaseHeld()
{
    std::lock_guard<rig::CSlimLock> guard(m_lock);
    m_holdPrefix.clear();
    m_bHolding = false;
    m_received.notify_all();
}

// Reads m_state, so the caller holds m_lock. Mode 2 with the default cell gives +CREG:
// 1,"00C3","1A2B"; mode 1 gives +CREG: 1.
std::string CSimModem::ReportLine(const char* name, int reportMode, int stat, bool withLocation) const
{
    char line[96];
    if (withLocation && reportMode >= 2)
        std::snprintf(line, sizeof line, "%s: %d,\"%04X\",\"%04X\"", name, stat, m_state.network.lac,
                      m_state.network.cellId);
    else
        std::snprintf(line, sizeof line, "%s: %d", name, stat);
    return line;
}

// A zero area or cell keeps the present value. The report is built under the lock but sent after
// it, because Inject takes the lock itself.
void CSimModem::SetRegistration(int stat, unsigned lac, unsigned cellId)
{
    std::string report;
    {
        std::lock_guard<rig::CSlimLock> guard(m_lock);
        m_state.network.regStat = stat;
        if (lac)
            m_state.network.lac = lac;
        if (cellId)
            m_state.network.cellId = cellId;
        if (m_state.network.cregMode > 0)
            report = ReportLine("+CREG", m_state.network.cregMode, stat, true);
    }
    if (!report.empty())
        Inject(report);
}

void CSimModem::SetGprsRegistration(int stat)
{
    std::string report;
    {
        std::lock_guard<rig::CSlimLock> guard(m_lock);
        m_state.network.gprsStat = stat;
        if (m_state.network.cgregMode > 0)
            report = ReportLine("+CGREG", m_state.network.cgregMode, stat, true);
    }
    if (!report.empty())
        Inject(report);
}

std::vector<std::string> CSimModem::Received()
{
    std::lock_guard<rig::CSlimLock> guard(m_lock);
    std::vector<std::string> lines;
    for (const CHeardLine& entry : m_log)
        lines.push_back(entry.line);
    return lines;
}

std::vector<CHeardLine> CSimModem::Timeline()
{
    std::lock_guard<rig::CSlimLock> guard(m_lock);
    return m_log;
}

void CSimModem::NoteAnswered(UINT port)
{
    const LONGLONG now = Now();
    std::lock_guard<rig::CSlimLock> guard(m_lock);
    // Searched from the newest entry back, since the other port may have logged lines in the
    // meantime.
    for (auto entry = m_log.rbegin(); entry != m_log.rend(); ++entry)
        if (entry->port == port)
        {
            entry->answeredAt = now;
            return;
        }
}

bool CSimModem::WasReceived(const std::string& text)
{
    for (const std::string& line : Received())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

// Looks through the whole log, so a matching line heard before the call satisfies it at once; call
// ClearReceived first to wait for a new one. Letter case counts.
bool CSimModem::WaitForCommand(const std::string& text, DWORD timeoutMs)
{
    std::unique_lock<rig::CSlimLock> guard(m_lock);
    return m_received.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                               [&]
                               {
                                   return std::any_of(m_log.begin(), m_log.end(),
                                                      [&](const CHeardLine& entry)
                                                      { return entry.line.find(text) != std::string::npos; });
                               });
}

UINT CSimModem::LastPort()
{
    std::lock_guard<rig::CSlimLock> guard(m_lock);
    return m_log.empty() ? 0 : m_log.back().port;
}

void CSimModem::ClearReceived()
{
    std::lock_guard<rig::CSlimLock> guard(m_lock);
    m_log.clear();
}

void CSimModem::ClearEvents()
{
    std::lock_guard<rig::CSlimLock> guard(m_lock);
    m_events.clear();
    m_events.shrink_to_fit();
}

std::string CSimModem::RunLine(const std::string& received, CPort& port)
{
    // "+++AT" reaches the card as one line when the escape's guard times are not kept; what is not a
    // command is heard and dropped.
    const size_t start = received.find_first_not_of('+');
    const std::string line = start == std::string::npos ? std::string() : received.substr(start);
    const bool command = line.size() >= 2 && Upper(line.substr(0, 2)) == "AT";
    DWORD requiredRate = 0;
    {
        std::lock_guard<rig::CSlimLock> guard(m_lock);
        requiredRate = m_state.baudRate;
    }
    // At another rate a real card sees noise and answers nothing; the rate is read before the lock,
    // because opening the observer takes a while.
    const bool rateMatches = !command || !requiredRate || port.NearEndBaudRate() == requiredRate;

    std::string out;
    DWORD delay = 0;
    bool held = false;
    {
        std::lock_guard<rig::CSlimLock> guard(m_lock);
        // Logged as received, leading '+' included, and before any reason to stay silent is looked
        // at. A test woken by this can therefore run before the answer is written.
        m_log.push_back({port.NearPort(), received, Now()});
        m_received.notify_all();
        if (!command || m_bSilent || !rateMatches)
            return "";
        const std::string key = Upper(line);
        std::string& ignored = m_state.ways.ignoreOnce;
        if (!ignored.empty() && key.compare(0, ignored.size(), Upper(ignored)) == 0)
        {
            ignored.clear(); // read and dropped: no echo, no answer
            return "";
        }
        delay = m_dwAnswerDelayMs;
        // Decided before the command runs, so a line that turns the echo off is still echoed
        // itself.
        if (m_state.echo)
            out = line + "\r";
        auto answer = std::find_if(m_answers.rbegin(), m_answers.rend(),
                                   [&](const auto& entry)
                                   {
                                       const std::string& pattern = entry.first;
                                       // "AT+COPS*" is compared over its first seven characters
                                       // and so takes both AT+COPS? and AT+COPS=0.
                                       if (!pattern.empty() && pattern.back() == '*')
                                           return key.compare(0, pattern.size() - 1, pattern, 0,
                                                              pattern.size() - 1) == 0;
                                       return key == pattern;
                                   });
        // A prepared answer replaces the handlers entirely and has to bring its own final result;
        // only the echo is added.
        if (answer != m_answers.rend())
            out += FramedAnswer(answer->second(line));
        else
            out += RunCommands(line, port);
        ForgetUnsentPrompt();
        // Checked after the command has run, so when WaitHeld returns the state has already
        // changed and only the text is being kept back.
        if (!m_holdPrefix.empty() && key.compare(0, m_holdPrefix.size(), m_holdPrefix) == 0)
        {
            m_holdPrefix.clear();
            m_bHolding = true;
            held = true;
            m_received.notify_all();
        }
    }
    if (held)
    {
        std::unique_lock<rig::CSlimLock> guard(m_lock);
        // The wait gives up the lock, so tests and the other port carry on while this port hears
        // nothing more.
        m_received.wait(guard, [&] { return !m_bHolding; });
        ForgetUnsentPrompt();
        // Looked at again because a test may have silenced the card during the hold.
        if (m_bSilent)
            return "";
    }
    if (delay)
        Sleep(delay);
    return out;
}

// Called with m_lock held and with "AT" already checked. In AT+CPBS?;+XX;+CPBR=1, where +XX has no
// handler, the +CPBS line is kept, ERROR follows and +CPBR does not run. A bare AT has no commands
// and gives OK.
std::string CSimModem::RunCommands(const std::string& line, CPort&)
{
    std::string text;
    std::string final = "OK";
    std::vector<std::string> later;
    for (const CAtCommand& command : SplitCommandLine(line.substr(2)))
    {
        auto handler = m_commands.find(command.name);
        if (handler == m_commands.end())
        {
            final = "ERROR";
            break;
        }
        CAtReply reply(*this, m_state);
        handler->second(command, reply);
        text += reply.Text();
        // Collected apart from the text, so that unsolicited lines follow the final result instead
        // of splitting the answer.
        later.insert(later.end(), reply.LaterLines().begin(), reply.LaterLines().end());
        if (reply.Body())
        {
            // The body ends the command line: nothing after it runs.
            m_body = reply.Body();
            m_bodyText.clear();
            // The prompt has no line end and no final result; TakeBodyByte supplies the result
            // once the body is complete.
            return text + "\r\n> ";
        }
        if (reply.Failed())
        {
            final = reply.FinalResult();
            break;
        }
    }
    std::string out = text + Framed(final);
    for (const std::string& unsolicited : later)
        out += Framed(unsolicited);
    return out;
}

// RunLine calls this again after a hold, since either switch may have changed while the prompt was
// kept back.
void CSimModem::ForgetUnsentPrompt()
{
    // Left unsaid, or cut from the noise, the prompt never reached the terminal, which goes on with
    // commands: the card waits for no text.
    if (m_body && (m_bSilent || m_bGarbled))
        m_body = nullptr;
}

// False means that no body is awaited and the byte belongs to a command line. True means the byte
// is used up, with whatever is to be written in out.
bool CSimModem::TakeBodyByte(char c, std::string& out)
{
    constexpr char CTRL_Z = 0x1A;
    std::lock_guard<rig::CSlimLock> guard(m_lock);
    if (!m_body)
        return false;
    // Comes before the test for the end, so the closing Ctrl-Z or Escape is echoed too.
    if (m_state.echo)
        out += c;
    if (c != CTRL_Z && c != ESCAPE)
    {
        m_bodyText += c;
        return true;
    }
    BodyHandler handler = std::move(m_body);
    // Cleared explicitly, because a moved-from function need not be empty and the next byte has to
    // count as command text again.
    m_body = nullptr;
    CAtReply reply(*this, m_state);
    // Called for a cancelled body as well; the flag tells the handler that Escape ended it.
    handler(m_bodyText, c == ESCAPE, reply);
    out += reply.Text() + Framed(reply.FinalResult());
    for (const std::string& unsolicited : reply.LaterLines())
        out += Framed(unsolicited);
    // A body appears in the log like a line, with its ending spelled out: "Hi" and Ctrl-Z become
    // "Hi<Ctrl-Z>", which WaitForCommand can look for.
    m_log.push_back({m_ports.empty() ? 0 : m_ports.front()->NearPort(),
                     m_bodyText + (c == ESCAPE ? "<ESC>" : "<Ctrl-Z>"), Now()});
    m_received.notify_all();
    return true;
}

// Copies the settings and lets the lock go before writing, since a chunked write can take long.
// Answers, body echoes and injected lines all pass through here, so garbling and chunking affect
// them alike.
std::string CSimModem::Write(CPort& port, const std::string& bytes)
{
    size_t chunk = 0;
    DWORD pause = 0;
    bool garbled = false;
    {
        std::lock_guard<rig::CSlimLock> guard(m_lock);
        chunk = m_chunkBytes;
        pause = m_dwChunkPauseMs;
        garbled = m_bGarbled;
    }
    return port.Write(garbled ? Garbled(bytes) : bytes, chunk, pause);
}

} // namespace rig
