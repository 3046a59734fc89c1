// The stand-in's connections: RasDialW with its dial thread, which posts the progress to the caller's
// window as the registered "RasDialEvent" message, and the calls on a connection's handle.
//
// A connection's handle stays valid from RasDialW until its dial thread has finished the hang-up (after
// the hang-up delay), as with Remote Access, where RasGetConnectStatusW answers ERROR_INVALID_HANDLE
// only once the line is down. The device port is held for the whole of that time.
#include "stand_in.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

namespace rasrig
{
namespace
{

constexpr DWORD kNotifierWindowMessages = 0xFFFFFFFF;
// The pause between two progress steps; the scripted delay comes on top of it before the last one.
constexpr DWORD kStepPauseMs = 5;
constexpr DWORD kThreadEndWaitMs = 5000;
constexpr WCHAR kServerIpAddress[] = L"10.64.64.1";

// What a modem dial-up passes through on its way to RASCS_Connected.
constexpr RASCONNSTATE kDialSteps[] = {
    RASCS_OpenPort,        RASCS_PortOpened,          RASCS_ConnectDevice,
    RASCS_DeviceConnected, RASCS_AllDevicesConnected, RASCS_Authenticate,
    RASCS_AuthNotify,      RASCS_AuthProject,         RASCS_Authenticated,
};

UINT DialEventMessage()
{
    static const UINT message = []
    {
        const UINT registered = ::RegisterWindowMessageA("RasDialEvent");
        return registered ? registered : WM_RASDIALEVENT;
    }();
    return message;
}

std::shared_ptr<Connection> FindConnection(HRASCONN hConn)
{
    for (const std::shared_ptr<Connection>& connection : GetState().connections)
        if (connection->hConn == hConn)
            return connection;
    return nullptr;
}

// Lets go of the port and forgets the connection; under the lock.
void RemoveConnection(const std::shared_ptr<Connection>& connection)
{
    if (connection->hPort != INVALID_HANDLE_VALUE)
        ::CloseHandle(connection->hPort);
    connection->hPort = INVALID_HANDLE_VALUE;
    std::vector<std::shared_ptr<Connection>>& connections = GetState().connections;
    connections.erase(std::remove(connections.begin(), connections.end(), connection), connections.end());
}

struct DialJob
{
    std::shared_ptr<Connection> connection;
    DialScript script;
    HWND hWnd;
};

// Sets the state (unless the line is being hung up) and tells the window; false once hung up.
bool Advance(Connection& connection, HWND hWnd, RASCONNSTATE state, DWORD error)
{
    {
        std::lock_guard lock(Lock());
        if (connection.bHungUp)
            return false;
        connection.eState = state;
        connection.dwError = error;
        if (state == RASCS_Connected)
        {
            connection.dwConnectedTick = ::GetTickCount();
            connection.counters = GetState().counters;
            connection.counters.dwSinceTick = ::GetTickCount();
            connection.strIpAddress = GetState().strIpAddress;
        }
    }
    ::PostMessageW(hWnd, DialEventMessage(), state, error);
    return true;
}

// A pause that a hang-up cuts short; false when it did.
bool Pause(const Connection& connection, DWORD ms)
{
    return ::WaitForSingleObject(connection.hStop, ms) == WAIT_TIMEOUT;
}

DWORD WINAPI DialThread(LPVOID parameter)
{
    std::unique_ptr<DialJob> job(static_cast<DialJob*>(parameter));
    Connection& connection = *job->connection;
    const DialScript& script = job->script;
    const RASCONNSTATE failState = script.dwFailState == RASRIG_DEFAULT_FAIL_STATE
                                       ? RASCS_ConnectDevice
                                       : static_cast<RASCONNSTATE>(script.dwFailState);

    bool bRunning = true;
    for (const RASCONNSTATE step : kDialSteps)
    {
        const bool bLast = script.eMode == RASRIG_DIAL_FAIL && step == failState;
        if (!Pause(connection, kStepPauseMs + (bLast ? script.dwDelayMs : 0)) ||
            !Advance(connection, job->hWnd, step, bLast ? script.dwError : 0))
        {
            bRunning = false;
            break;
        }
        if (bLast || (script.eMode == RASRIG_DIAL_HANG && step == RASCS_ConnectDevice))
            break;
    }
    if (bRunning && script.eMode == RASRIG_DIAL_CONNECT && Pause(connection, kStepPauseMs + script.dwDelayMs))
        Advance(connection, job->hWnd, RASCS_Connected, 0);
    if (bRunning && script.eMode == RASRIG_DIAL_FAIL)
    {
        std::lock_guard lock(Lock());
        if (!connection.bHungUp)
            connection.eState = RASCS_Disconnected;
    }

    // The line stays up (or in its failed state) until RasHangUpW; then it takes its time to drop.
    ::WaitForSingleObject(connection.hStop, INFINITE);
    DWORD hangUpDelay;
    {
        std::lock_guard lock(Lock());
        hangUpDelay = GetState().dwHangUpDelayMs;
    }
    ::Sleep(hangUpDelay);
    {
        std::lock_guard lock(Lock());
        RemoveConnection(job->connection);
    }
    ::SetEvent(connection.hFinished);
    return 0;
}

} // namespace

void EndAllConnections()
{
    std::vector<std::shared_ptr<Connection>> connections;
    {
        std::lock_guard lock(Lock());
        GetState().dwHangUpDelayMs = 0;
        connections = GetState().connections;
        for (const std::shared_ptr<Connection>& connection : connections)
        {
            connection->bHungUp = true;
            if (connection->hStop)
                ::SetEvent(connection->hStop);
            else
                RemoveConnection(connection);
        }
    }
    for (const std::shared_ptr<Connection>& connection : connections)
        if (connection->hFinished)
            ::WaitForSingleObject(connection->hFinished, kThreadEndWaitMs);
}

} // namespace rasrig

using namespace rasrig;

extern "C" DWORD WINAPI RasDialW(LPRASDIALEXTENSIONS extensions, LPCWSTR phoneBook, LPRASDIALPARAMSW params,
                                 DWORD notifierType, LPVOID notifier, LPHRASCONN phRasConn)
{
    (void)extensions;
    std::unique_ptr<DialJob> job;
    {
        std::lock_guard lock(Lock());
        if (const DWORD scripted = EnterCall("RasDialW"))
            return scripted;
        if (!params || !phRasConn)
            return ERROR_INVALID_PARAMETER;
        if (params->dwSize != sizeof(RASDIALPARAMSW))
            return ERROR_INVALID_SIZE;
        // Only window notification is served: the library asks for nothing else.
        const HWND hWnd = static_cast<HWND>(notifier);
        if (notifierType != kNotifierWindowMessages || !::IsWindow(hWnd))
            return ERROR_INVALID_PARAMETER;

        State& state = GetState();
        ++state.dwDials;
        state.lastDialParams = *params;
        state.strLastDialPhonebook = phoneBook ? phoneBook : L"";
        const Entry* entry = FindEntry(phoneBook, params->szEntryName);
        if (!entry)
            return state.dwLastDialError = ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;

        auto connection = std::make_shared<Connection>();
        connection->hConn = reinterpret_cast<HRASCONN>(state.nextHandle++);
        connection->strEntry = entry->strName;
        state.connections.push_back(connection);
        *phRasConn = connection->hConn;

        // The device name lies within every RASENTRYW that has one.
        const RASENTRYW* properties = reinterpret_cast<const RASENTRYW*>(entry->block.data());
        if (entry->block.size() >= offsetof(RASENTRYW, szDeviceName) + sizeof(properties->szDeviceName))
            connection->strPort = ResolveDevicePort(properties->szDeviceName);
        if (!connection->strPort.empty())
        {
            if (const DWORD error = OpenDevicePort(connection->strPort, connection->hPort))
            {
                // Remote Access hands out the handle of a dial that failed at once: it is to be hung up.
                connection->eState = RASCS_Disconnected;
                connection->dwError = error;
                connection->strPort.clear();
                return state.dwLastDialError = error;
            }
        }

        connection->hStop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        connection->hFinished = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        job.reset(new DialJob{connection, state.nextDial, hWnd});
        state.nextDial = DialScript();
        state.dwLastDialError = ERROR_SUCCESS;
    }
    const HANDLE hThread = ::CreateThread(nullptr, 0, DialThread, job.get(), 0, nullptr);
    if (!hThread)
    {
        std::lock_guard lock(Lock());
        job->connection->eState = RASCS_Disconnected;
        job->connection->dwError = ERROR_NOT_ENOUGH_MEMORY;
        ::CloseHandle(job->connection->hStop);
        job->connection->hStop = nullptr;
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    job.release(); // the thread owns it now
    ::CloseHandle(hThread);
    return ERROR_SUCCESS;
}

extern "C" DWORD WINAPI RasHangUpW(HRASCONN hRasConn)
{
    std::lock_guard lock(Lock());
    if (const DWORD scripted = EnterCall("RasHangUpW"))
        return scripted;
    const std::shared_ptr<Connection> connection = FindConnection(hRasConn);
    if (!connection)
        return ERROR_INVALID_HANDLE;
    connection->bHungUp = true;
    if (connection->hStop)
        ::SetEvent(connection->hStop);
    else
        RemoveConnection(connection); // a dial that failed at once has no thread
    return ERROR_SUCCESS;
}

extern "C" DWORD WINAPI RasGetConnectStatusW(HRASCONN hRasConn, LPRASCONNSTATUSW status)
{
    std::lock_guard lock(Lock());
    if (const DWORD scripted = EnterCall("RasGetConnectStatusW"))
        return scripted;
    if (!status)
        return ERROR_INVALID_PARAMETER;
    if (status->dwSize != sizeof(RASCONNSTATUSW))
        return ERROR_INVALID_SIZE;
    const std::shared_ptr<Connection> connection = FindConnection(hRasConn);
    if (!connection)
        return ERROR_INVALID_HANDLE;
    status->rasconnstate = connection->eState;
    status->dwError = connection->dwError;
    CopyText(status->szDeviceType, std::size(status->szDeviceType), L"modem");
    CopyText(status->szDeviceName, std::size(status->szDeviceName), connection->strPort.c_str());
    status->szPhoneNumber[0] = L'\0';
    return ERROR_SUCCESS;
}

namespace
{

DWORD Grown(DWORD count, DWORD perSecond, DWORD elapsedMs)
{
    return count + static_cast<DWORD>(static_cast<ULONGLONG>(perSecond) * elapsedMs / 1000);
}

// The counters as they stand now, the steady traffic since they were set included.
Counters CountedNow(const Counters& counters)
{
    Counters now = counters;
    const DWORD tick = ::GetTickCount();
    now.dwBytesSent = Grown(counters.dwBytesSent, counters.dwSentPerSecond, tick - counters.dwSinceTick);
    now.dwBytesReceived =
        Grown(counters.dwBytesReceived, counters.dwReceivedPerSecond, tick - counters.dwSinceTick);
    now.dwSinceTick = tick;
    return now;
}

} // namespace

extern "C" DWORD WINAPI RasGetConnectionStatistics(HRASCONN hRasConn, RAS_STATS* statistics)
{
    std::lock_guard lock(Lock());
    if (const DWORD scripted = EnterCall("RasGetConnectionStatistics"))
        return scripted;
    if (!statistics)
        return ERROR_INVALID_PARAMETER;
    if (statistics->dwSize != sizeof(RAS_STATS))
        return ERROR_INVALID_SIZE;
    const std::shared_ptr<Connection> connection = FindConnection(hRasConn);
    if (!connection)
        return ERROR_INVALID_HANDLE;
    // The line carries traffic only while it is connected.
    const bool connected = connection->eState == RASCS_Connected;
    const Counters counted = connected ? CountedNow(connection->counters) : connection->counters;
    *statistics = {};
    statistics->dwSize = sizeof(RAS_STATS);
    statistics->dwBytesXmited = counted.dwBytesSent;
    statistics->dwBytesRcved = counted.dwBytesReceived;
    statistics->dwBps = counted.dwBps;
    if (connected)
        statistics->dwConnectDuration = ::GetTickCount() - connection->dwConnectedTick;
    return ERROR_SUCCESS;
}

extern "C" DWORD WINAPI RasClearConnectionStatistics(HRASCONN hRasConn)
{
    std::lock_guard lock(Lock());
    if (const DWORD scripted = EnterCall("RasClearConnectionStatistics"))
        return scripted;
    const std::shared_ptr<Connection> connection = FindConnection(hRasConn);
    if (!connection)
        return ERROR_INVALID_HANDLE;
    connection->counters.dwBytesSent = 0;
    connection->counters.dwBytesReceived = 0;
    connection->counters.dwSinceTick = ::GetTickCount();
    connection->dwConnectedTick = ::GetTickCount();
    return ERROR_SUCCESS;
}

extern "C" DWORD WINAPI RasGetProjectionInfoW(HRASCONN hRasConn, RASPROJECTION projection, LPVOID info,
                                              LPDWORD infoSize)
{
    std::lock_guard lock(Lock());
    if (const DWORD scripted = EnterCall("RasGetProjectionInfoW"))
        return scripted;
    if (!infoSize)
        return ERROR_INVALID_PARAMETER;
    const std::shared_ptr<Connection> connection = FindConnection(hRasConn);
    if (!connection)
        return ERROR_INVALID_HANDLE;
    if (projection != RASP_PppIp)
        return ERROR_PROTOCOL_NOT_CONFIGURED;
    if (connection->eState != RASCS_Connected)
        return ERROR_PROJECTION_NOT_COMPLETE;
    if (!info || *infoSize < sizeof(RASPPPIPW))
    {
        *infoSize = sizeof(RASPPPIPW);
        return ERROR_BUFFER_TOO_SMALL;
    }
    RASPPPIPW* ip = static_cast<RASPPPIPW*>(info);
    if (ip->dwSize != sizeof(RASPPPIPW))
        return ERROR_INVALID_SIZE;
    ip->dwError = 0;
    CopyText(ip->szIpAddress, std::size(ip->szIpAddress), connection->strIpAddress.c_str());
    CopyText(ip->szServerIpAddress, std::size(ip->szServerIpAddress), kServerIpAddress);
    ip->dwOptions = 0;
    ip->dwServerOptions = 0;
    return ERROR_SUCCESS;
}

// The control entries that act on the newest connection.

extern "C" void WINAPI RasRigSetStatistics(DWORD bytesSent, DWORD bytesReceived, DWORD bps)
{
    std::lock_guard lock(Lock());
    State& state = GetState();
    // The traffic a second goes on as it was, from the new counts.
    auto set = [&](Counters& counters)
    {
        counters.dwBytesSent = bytesSent;
        counters.dwBytesReceived = bytesReceived;
        counters.dwBps = bps;
        counters.dwSinceTick = ::GetTickCount();
    };
    set(state.counters);
    if (!state.connections.empty())
        set(state.connections.back()->counters);
}

extern "C" void WINAPI RasRigSetTraffic(DWORD sentPerSecond, DWORD receivedPerSecond)
{
    std::lock_guard lock(Lock());
    State& state = GetState();
    auto steady = [&](Counters& counters)
    {
        counters = CountedNow(counters);
        counters.dwSentPerSecond = sentPerSecond;
        counters.dwReceivedPerSecond = receivedPerSecond;
    };
    steady(state.counters);
    if (!state.connections.empty())
        steady(state.connections.back()->counters);
}

extern "C" void WINAPI RasRigSetIpAddress(LPCWSTR ipAddress)
{
    std::lock_guard lock(Lock());
    State& state = GetState();
    state.strIpAddress = ipAddress ? ipAddress : L"";
    if (!state.connections.empty())
        state.connections.back()->strIpAddress = state.strIpAddress;
}

extern "C" void WINAPI RasRigDropConnection(DWORD error)
{
    std::lock_guard lock(Lock());
    State& state = GetState();
    if (state.connections.empty())
        return;
    Connection& connection = *state.connections.back();
    connection.eState = RASCS_Disconnected;
    connection.dwError = error;
    if (connection.hPort != INVALID_HANDLE_VALUE)
        ::CloseHandle(connection.hPort);
    connection.hPort = INVALID_HANDLE_VALUE;
    connection.strPort.clear();
}

extern "C" BOOL WINAPI RasRigGetStatus(RASRIG_STATUS* status)
{
    if (!status || status->dwSize != sizeof(RASRIG_STATUS))
        return FALSE;
    std::lock_guard lock(Lock());
    const State& state = GetState();
    status->dwConnections = static_cast<DWORD>(state.connections.size());
    status->dwDials = state.dwDials;
    status->dwLastDialError = state.dwLastDialError;
    const std::wstring port = state.connections.empty() ? std::wstring() : state.connections.back()->strPort;
    CopyText(status->szDialPort, std::size(status->szDialPort), port.c_str());
    return TRUE;
}
