#include "device/sdk/connection_wait.h"

#include "support/pellum/reg_entry.h"

namespace
{

constexpr char kPppKey[] = "SYSTEM\\CurrentControlSet\\Services\\RasMan\\PPP";
constexpr DWORD kDefaultNegotiateSeconds = 30;
constexpr DWORD kPollMs = 1000;

bool IsSet(HANDLE h)
{
    return h && ::WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
}

} // namespace

DWORD ReadNegotiateTimeSeconds()
{
    CQDRegEntry entry(kPppKey, HKEY_LOCAL_MACHINE);
    DWORD seconds = 0;
    return entry.GetValue("NegotiateTime", seconds) ? seconds : kDefaultNegotiateSeconds;
}

CONNECTION_WAIT_RESULT WaitForConnection(DWORD seconds, HANDLE hConfirm, HANDLE hCancel,
                                         const std::function<bool()>& hasAddress)
{
    HANDLE handles[2];
    DWORD count = 0;
    if (hConfirm)
        handles[count++] = hConfirm;
    if (hCancel)
        handles[count++] = hCancel;
    const DWORD waitMs = seconds * 1000;
    bool bConfirmed = false;
    if (count)
        bConfirmed = hConfirm && ::WaitForMultipleObjects(count, handles, FALSE, waitMs) == WAIT_OBJECT_0;
    else
        ::Sleep(waitMs);
    int budget = bConfirmed ? static_cast<int>(seconds) : 0;
    for (;;)
    {
        if (IsSet(hCancel))
            return {CONNECTION_WAIT_CANCELLED, bConfirmed};
        if (hasAddress())
            return {CONNECTION_WAIT_UP, bConfirmed};
        if (budget-- <= 0)
            return {CONNECTION_WAIT_TIMED_OUT, bConfirmed};
        if (hCancel ? ::WaitForSingleObject(hCancel, kPollMs) == WAIT_OBJECT_0 : (::Sleep(kPollMs), false))
            return {CONNECTION_WAIT_CANCELLED, bConfirmed};
    }
}
