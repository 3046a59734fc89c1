/*
 * Simulates the card as a small state machine shared by the driver's calls, the test's calls and
 * one worker thread, all under m_lock. Control answers at once and leaves the outcome of a connect
 * or disconnect to Schedule, which stores a single pending change with its due time. Run applies
 * that change when it falls due and signals m_changed, which also wakes WaitForStatus.
 */
#include "stand_in/slim_lock.h"
#include "adapter_card.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace rig
{

namespace
{

// The request's fields at their offsets.
constexpr size_t DIAL_AT = 0, DIAL_CHARS = 129;
// The fields lie back to back: 129 + 40 = 169, 169 + 40 = 209, three reserved bytes to 212, then
// five... four-byte values up to 228, which is CONNECT_REQUEST_BYTES.
constexpr size_t USER_AT = 129, PASSWORD_AT = 169, CREDENTIAL_CHARS = 40;
constexpr size_t RESERVED_AT = 209, FLAGS_AT = 212, IP_AT = 216, DNS1_AT = 220, DNS2_AT = 224;
constexpr DWORD STATUS_BYTES = 8;
constexpr DWORD STATISTICS_BYTES = 24;

// Stops at the first null or at the field's end, so a text that fills its field without a
// terminator does not run into the next one.
std::string Field(const BYTE* bytes, size_t at, size_t chars)
{
    const char* text = reinterpret_cast<const char*>(bytes + at);
    return std::string(text, strnlen(text, chars));
}

} // namespace

// The thread starts here and uses the other members at once, so m_thread has to stay the last
// member declared.
CAdapterCard::CAdapterCard() : m_thread([this] { Run(); }) {}

CAdapterCard::~CAdapterCard()
{
    {
        // Setting the flag under the lock keeps Run from missing it between its check and its
        // wait. The lock is released before the join because Run needs it to finish; a pending
        // change is dropped.
        std::lock_guard<rig::CSlimLock> hold(m_lock);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

// The caller must hold m_lock. There is one slot, so a new change replaces a pending one: a
// disconnect while connecting cancels the coming "connected". The answer time is read now, so
// SetAnswerTime affects later changes only.
void CAdapterCard::Schedule(DWORD status, DWORD reason)
{
    m_pending = true;
    m_nextStatus = status;
    m_nextReason = reason;
    m_due = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_answerMs);
    m_changed.notify_all();
}

bool CAdapterCard::Control(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize)
{
    std::lock_guard<rig::CSlimLock> hold(m_lock);
    // Recorded before the failure check, so Count includes calls that failed.
    m_codes.push_back(code);
    if (std::find(m_failing.begin(), m_failing.end(), code) != m_failing.end())
        return false;
    switch (code)
    {
    case CODE_CONNECT:
    {
        if (!in || inSize != CONNECT_REQUEST_BYTES)
            return false;
        const BYTE* bytes = static_cast<const BYTE*>(in);
        CONNECT_REQUEST request;
        request.dialString = Field(bytes, DIAL_AT, DIAL_CHARS);
        request.userName = Field(bytes, USER_AT, CREDENTIAL_CHARS);
        request.password = Field(bytes, PASSWORD_AT, CREDENTIAL_CHARS);
        // Copied bytewise because the caller's buffer need not be aligned for a DWORD.
        std::memcpy(request.reserved, bytes + RESERVED_AT, sizeof request.reserved);
        std::memcpy(&request.flags, bytes + FLAGS_AT, sizeof request.flags);
        std::memcpy(request.ipAddress, bytes + IP_AT, 4);
        std::memcpy(request.primaryDns, bytes + DNS1_AT, 4);
        std::memcpy(request.secondaryDns, bytes + DNS2_AT, 4);
        m_requests.push_back(request);
        // Set before Schedule, whose notification then also wakes a test waiting for "connecting".
        m_status = STATUS_CONNECTING;
        m_reason = 0;
        // The outcome is fixed when the request arrives; RefuseCalls or AcceptCalls made
        // afterwards applies to the next one.
        if (m_refuse)
            Schedule(STATUS_IDLE, m_refuseReason);
        else
            Schedule(STATUS_CONNECTED, 0);
        return true;
    }
    case CODE_DISCONNECT:
        // An idle card accepts a disconnect without scheduling anything. Otherwise the old status
        // stays visible until the answer time has passed.
        if (m_status != STATUS_IDLE)
            Schedule(STATUS_IDLE, REASON_USER);
        return true;
    case CODE_STATUS:
        if (!out || outSize < STATUS_BYTES)
            return false;
        std::memcpy(out, &m_status, sizeof(DWORD));
        std::memcpy(static_cast<BYTE*>(out) + sizeof(DWORD), &m_reason, sizeof(DWORD));
        return true;
    case CODE_STATISTICS:
        if (!out || outSize < STATISTICS_BYTES)
            return false;
        // Only the first two of the six DWORDs carry counters; the rest read as zero.
        std::memset(out, 0, STATISTICS_BYTES);
        std::memcpy(out, &m_sent, sizeof(DWORD));
        std::memcpy(static_cast<BYTE*>(out) + sizeof(DWORD), &m_received, sizeof(DWORD));
        return true;
    default:
        return false;
    }
}

// Each wait returns to the top of the loop, since a wake can be spurious, or mean a stop, a
// cancelled change or a new due time. Waiting releases the lock, which lets Control and the test
// in.
void CAdapterCard::Run()
{
    std::unique_lock<rig::CSlimLock> hold(m_lock);
    while (!m_stop)
    {
        if (!m_pending)
        {
            m_changed.wait(hold);
            continue;
        }
        if (std::chrono::steady_clock::now() < m_due)
        {
            m_changed.wait_until(hold, m_due);
            continue;
        }
        m_pending = false;
        m_status = m_nextStatus;
        m_reason = m_nextReason;
        m_changed.notify_all();
    }
}

void CAdapterCard::SetAnswerTime(DWORD ms)
{
    std::lock_guard<rig::CSlimLock> hold(m_lock);
    m_answerMs = ms;
}

void CAdapterCard::RefuseCalls(DWORD reason)
{
    std::lock_guard<rig::CSlimLock> hold(m_lock);
    m_refuse = true;
    m_refuseReason = reason;
}

void CAdapterCard::AcceptCalls()
{
    std::lock_guard<rig::CSlimLock> hold(m_lock);
    m_refuse = false;
}

// Takes effect at once, not after the answer time. Clearing the pending change keeps an earlier
// connect from bringing the call up afterwards.
void CAdapterCard::Drop(DWORD reason)
{
    std::lock_guard<rig::CSlimLock> hold(m_lock);
    m_pending = false;
    m_status = STATUS_IDLE;
    m_reason = reason;
    m_changed.notify_all();
}

void CAdapterCard::Fail(DWORD code)
{
    std::lock_guard<rig::CSlimLock> hold(m_lock);
    m_failing.push_back(code);
}

void CAdapterCard::Heal(DWORD code)
{
    std::lock_guard<rig::CSlimLock> hold(m_lock);
    // Removes every entry of the code, so one Heal undoes repeated Fail calls.
    m_failing.erase(std::remove(m_failing.begin(), m_failing.end(), code), m_failing.end());
}

void CAdapterCard::SetCounters(DWORD sent, DWORD received)
{
    std::lock_guard<rig::CSlimLock> hold(m_lock);
    m_sent = sent;
    m_received = received;
}

std::string CAdapterCard::AdapterAddress()
{
    std::lock_guard<rig::CSlimLock> hold(m_lock);
    return m_status == STATUS_CONNECTED ? "10.64.0.9" : "";
}

DWORD CAdapterCard::Status()
{
    std::lock_guard<rig::CSlimLock> hold(m_lock);
    return m_status;
}

std::vector<CAdapterCard::CONNECT_REQUEST> CAdapterCard::Requests()
{
    std::lock_guard<rig::CSlimLock> hold(m_lock);
    return m_requests;
}

int CAdapterCard::Count(DWORD code)
{
    std::lock_guard<rig::CSlimLock> hold(m_lock);
    return int(std::count(m_codes.begin(), m_codes.end(), code));
}

bool CAdapterCard::WaitForStatus(DWORD status, DWORD timeoutMs)
{
    std::unique_lock<rig::CSlimLock> hold(m_lock);
    // Returns at once if the status already matches. It sees only the current status, so a short
    // "connecting" can pass unnoticed when the answer time is small.
    return m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return m_status == status; });
}

} // namespace rig
