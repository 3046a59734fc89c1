// A stand-in for the handheld maker's serial library: it takes the driver's callback interface at
// initialisation and calls it from a thread of its own, as the library does, when the test asks it to
// want the password or to log. It declares the interface itself, by slot, as a library built by another
// compiler sees it, and includes none of the driver's headers.
#include "rim_serial_control.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <deque>
#include <utility>
#include <vector>

// The driver's interface, slot by slot. Its objects live in the driver: a type of external linkage, so
// that the compiler never assumes it knows every implementation.
class HANDHELD_NOTIFY
{
public:
    virtual void* Destroy(unsigned int flags) = 0;                                                   // 0
    virtual int handlePasswordRequired(int attemptsLeft, unsigned char* digest20) = 0;               // 1
    virtual bool handleLog(unsigned long level, char* text) = 0;                                     // 2
    virtual void isActive(bool active) = 0;                                                          // 3
    virtual void authResult(bool accepted) = 0;                                                      // 4
    virtual int handlePasswordRequiredEx(int attemptsLeft, int middle, unsigned char* digest20) = 0; // 5
};

namespace
{

constexpr int kDigestBytes = 20;
// How long an initialisation waits for each scripted request to be answered: the driver answers -1 at
// the latest when it is closed, so this bounds only a driver that never answers.
constexpr DWORD kOpeningAnswerMs = 120000;

// A Win32 lock: the library is loaded and unloaded many times in one process, and its worker thread
// must leave no thread-library state behind.
class CLock
{
public:
    CLock() { ::InitializeCriticalSection(&m_section); }
    void lock() { ::EnterCriticalSection(&m_section); }
    void unlock() { ::LeaveCriticalSection(&m_section); }

private:
    CRITICAL_SECTION m_section;
};

class CHold
{
public:
    explicit CHold(CLock& lock) : m_lock(lock) { m_lock.lock(); }
    ~CHold() { m_lock.unlock(); }
    CHold(const CHold&) = delete;
    CHold& operator=(const CHold&) = delete;

private:
    CLock& m_lock;
};

// What the library's thread is asked to do.
struct JOB
{
    enum KIND
    {
        ASK,
        ASK_EX,
        LOG,
    } kind;
    int attemptsLeft;
    int middle;
    ULONG level;
    char text[256];
};

// The entries whose calls are counted.
constexpr const char* kCountedEntries[] = {"RIM_VSPLibInitializeNotify", "RIM_VSPLibDisconnect"};
enum COUNTED : size_t
{
    COUNT_INITIALIZE,
    COUNT_DISCONNECT,
};

struct STATE
{
    CLock lock;
    HANDLE hWork = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);    // a job is queued, or stop
    HANDLE hAnswered = ::CreateEventW(nullptr, TRUE, FALSE, nullptr); // the last request was answered
    HANDLE hWorker = nullptr;
    DWORD workerId = 0;
    bool stopping = false;
    std::deque<JOB> work;
    HANDHELD_NOTIFY* notify = nullptr;
    int initResult = 0;
    DWORD calls[std::size(kCountedEntries)] = {};
    int lastDisconnectArgument = 0;
    int answer = 0;
    unsigned char digest[kDigestBytes] = {};
    // The attempts-left counts that the next successful initialisation asks about before it returns.
    std::vector<int> opening;
    // Every answer since the last reset, in order.
    std::vector<int> results;
    std::vector<std::vector<unsigned char>> digests;
};

STATE& State()
{
    static STATE* state = new STATE; // outlives every caller, as a loaded library's data does
    return *state;
}

void Run(const JOB& job, HANDHELD_NOTIFY* notify)
{
    STATE& state = State();
    if (job.kind == JOB::LOG)
    {
        char text[sizeof job.text];
        std::memcpy(text, job.text, sizeof text);
        notify->handleLog(job.level, text);
        return;
    }
    unsigned char digest[kDigestBytes] = {};
    const int result = job.kind == JOB::ASK
                           ? notify->handlePasswordRequired(job.attemptsLeft, digest)
                           : notify->handlePasswordRequiredEx(job.attemptsLeft, job.middle, digest);
    CHold guard(state.lock);
    state.answer = result;
    std::memcpy(state.digest, digest, kDigestBytes);
    state.results.push_back(result);
    state.digests.emplace_back(digest, digest + kDigestBytes);
    ::SetEvent(state.hAnswered);
}

DWORD WINAPI Worker(LPVOID)
{
    STATE& state = State();
    for (;;)
    {
        ::WaitForSingleObject(state.hWork, INFINITE);
        for (;;)
        {
            JOB job = {};
            HANDHELD_NOTIFY* notify = nullptr;
            {
                CHold guard(state.lock);
                if (state.stopping)
                    return 0;
                if (state.work.empty())
                    break;
                job = std::move(state.work.front());
                state.work.pop_front();
                notify = state.notify;
            }
            if (notify)
                Run(job, notify);
        }
    }
}

// Queues a job for the library's thread, which starts with the first one.
BOOL Post(JOB job)
{
    STATE& state = State();
    CHold guard(state.lock);
    if (!state.notify)
        return FALSE;
    if (!state.hWorker)
    {
        state.stopping = false;
        state.hWorker = ::CreateThread(nullptr, 0, Worker, nullptr, 0, &state.workerId);
        if (!state.hWorker)
            return FALSE;
    }
    if (job.kind != JOB::LOG)
        ::ResetEvent(state.hAnswered);
    state.work.push_back(std::move(job));
    ::SetEvent(state.hWork);
    return TRUE;
}

void StopWorker()
{
    STATE& state = State();
    HANDLE worker = nullptr;
    {
        CHold guard(state.lock);
        if (state.workerId == ::GetCurrentThreadId())
            return;
        state.stopping = true;
        worker = std::exchange(state.hWorker, nullptr);
        ::SetEvent(state.hWork);
    }
    if (worker)
    {
        ::WaitForSingleObject(worker, INFINITE);
        ::CloseHandle(worker);
    }
}

} // namespace

extern "C"
{

    int __cdecl RIM_VSPLibInitializeNotify(HANDHELD_NOTIFY* notify)
    {
        STATE& state = State();
        std::vector<int> opening;
        {
            CHold guard(state.lock);
            ++state.calls[COUNT_INITIALIZE];
            if (state.initResult != 0)
                return state.initResult;
            state.notify = notify;
            opening.swap(state.opening);
        }
        // A locked handheld lets its modem port work only once it was asked for its password: each
        // scripted request goes out on the library's thread, and the next waits for its answer.
        for (const int attemptsLeft : opening)
        {
            if (!Post({JOB::ASK, attemptsLeft, 0, 0, ""}) ||
                ::WaitForSingleObject(state.hAnswered, kOpeningAnswerMs) != WAIT_OBJECT_0)
                return 0;
        }
        return 0;
    }

    int __cdecl RIM_VSPLibDisconnect(int argument)
    {
        StopWorker();
        STATE& state = State();
        CHold guard(state.lock);
        ++state.calls[COUNT_DISCONNECT];
        state.lastDisconnectArgument = argument;
        state.notify = nullptr;
        state.work.clear();
        return 0;
    }

    void WINAPI RimRigReset()
    {
        StopWorker();
        STATE& state = State();
        CHold guard(state.lock);
        state.work.clear();
        state.notify = nullptr;
        state.initResult = 0;
        std::fill(std::begin(state.calls), std::end(state.calls), 0);
        state.lastDisconnectArgument = 0;
        state.opening.clear();
        state.results.clear();
        state.digests.clear();
        ::ResetEvent(state.hAnswered);
    }

    void WINAPI RimRigScriptOpening(const int* attemptsLeft, int count)
    {
        CHold guard(State().lock);
        State().opening.assign(attemptsLeft, attemptsLeft + (attemptsLeft && count > 0 ? count : 0));
    }

    int WINAPI RimRigGetAnswers(int* results, BYTE* digests, int max)
    {
        STATE& state = State();
        CHold guard(state.lock);
        const int count = int(state.results.size());
        for (int i = 0; i < count && i < max; ++i)
        {
            if (results)
                results[i] = state.results[i];
            if (digests)
                std::memcpy(digests + i * kDigestBytes, state.digests[i].data(), kDigestBytes);
        }
        return count;
    }

    void WINAPI RimRigSetInitResult(int result)
    {
        CHold guard(State().lock);
        State().initResult = result;
    }

    BOOL WINAPI RimRigRequestPassword(int attemptsLeft)
    {
        return Post({JOB::ASK, attemptsLeft, 0, 0, ""});
    }

    BOOL WINAPI RimRigRequestPasswordEx(int attemptsLeft, int middle)
    {
        return Post({JOB::ASK_EX, attemptsLeft, middle, 0, ""});
    }

    BOOL WINAPI RimRigWaitForAnswer(DWORD timeoutMs, int* result, BYTE* digest20)
    {
        STATE& state = State();
        if (::WaitForSingleObject(state.hAnswered, timeoutMs) != WAIT_OBJECT_0)
            return FALSE;
        CHold guard(state.lock);
        if (result)
            *result = state.answer;
        if (digest20)
            std::memcpy(digest20, state.digest, kDigestBytes);
        return TRUE;
    }

    BOOL WINAPI RimRigLog(ULONG level, LPCSTR text)
    {
        JOB job = {JOB::LOG, 0, 0, level, ""};
        lstrcpynA(job.text, text ? text : "", int(sizeof job.text));
        return Post(job);
    }

    DWORD WINAPI RimRigGetCallCount(LPCSTR entryName)
    {
        CHold guard(State().lock);
        for (size_t i = 0; i < std::size(kCountedEntries); ++i)
            if (entryName && std::strcmp(entryName, kCountedEntries[i]) == 0)
                return State().calls[i];
        return 0;
    }

    int WINAPI RimRigLastDisconnectArgument()
    {
        CHold guard(State().lock);
        return State().lastDisconnectArgument;
    }

} // extern "C"
