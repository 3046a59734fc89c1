// The control device of a PC card whose packet data runs over a network adapter of its own, and that
// adapter, as the card's Windows driver presents them: four I/O control codes (connect with a request
// record, disconnect, status, statistics) and an adapter that gets an address once the network has
// accepted the call.
//
// The card works on its own thread, as the hardware does: a connect request is taken at once (status
// "connecting"), and after the network's answer time the call is up (status "connected", the adapter
// has its address) or refused (status "no connection" with the network's reason). A disconnect takes
// the call down after the same time. The test chooses the answer time, the outcome and which codes
// fail; it reads back every request the card was given.
//
// Thread-safe: the driver calls Control from its threads, the test the rest from its own.
#pragma once

#include "stand_in/slim_lock.h"
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rig
{

class CAdapterCard
{
public:
    // The card's codes: device type 0x1B, functions 0x80B-0x80E, buffered, any access.
    static constexpr DWORD CODE_CONNECT = 0x1B202C;
    static constexpr DWORD CODE_DISCONNECT = 0x1B2030;
    static constexpr DWORD CODE_STATUS = 0x1B2034;
    static constexpr DWORD CODE_STATISTICS = 0x1B2038;

    // The status words the card answers with.
    static constexpr DWORD STATUS_IDLE = 0;
    static constexpr DWORD STATUS_CONNECTING = 1;
    static constexpr DWORD STATUS_CONNECTED = 2;
    static constexpr DWORD STATUS_UNAVAILABLE = 8;
    static constexpr DWORD REASON_USER = 1; // the host ended the call

    // The connect request as the card reads it.
    struct CONNECT_REQUEST
    {
        std::string dialString;
        std::string userName;
        std::string password;
        BYTE reserved[3];
        DWORD flags;
        BYTE ipAddress[4];
        BYTE primaryDns[4];
        BYTE secondaryDns[4];
    };
    static constexpr DWORD CONNECT_REQUEST_BYTES = 228;

    CAdapterCard();
    ~CAdapterCard();
    CAdapterCard(const CAdapterCard&) = delete;
    CAdapterCard& operator=(const CAdapterCard&) = delete;

    // What the card's driver does with one code; false as a failed DeviceIoControl.
    bool Control(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize);

    // The network's answer time; the call comes up, or is refused with the reason.
    void SetAnswerTime(DWORD ms);
    void RefuseCalls(DWORD reason);
    void AcceptCalls();
    // The network drops a call that is up, with the reason.
    void Drop(DWORD reason);
    // The code fails from now on (until Heal).
    void Fail(DWORD code);
    void Heal(DWORD code);
    void SetCounters(DWORD sent, DWORD received);

    // The adapter's address, "" while the call is not up.
    std::string AdapterAddress();
    DWORD Status();
    std::vector<CONNECT_REQUEST> Requests();
    int Count(DWORD code);
    // Waits until the card's status is status; false after timeoutMs.
    bool WaitForStatus(DWORD status, DWORD timeoutMs);

private:
    void Run();
    void Schedule(DWORD status, DWORD reason);

    rig::CSlimLock m_lock;
    rig::CSlimCondition m_changed;
    DWORD m_status = STATUS_IDLE;
    DWORD m_reason = 0;
    DWORD m_answerMs = 100;
    bool m_refuse = false;
    DWORD m_refuseReason = 0;
    DWORD m_sent = 0;
    DWORD m_received = 0;
    std::vector<DWORD> m_failing;
    std::vector<CONNECT_REQUEST> m_requests;
    std::vector<DWORD> m_codes;
    // The change the card is working on: it takes effect at m_due.
    bool m_pending = false;
    DWORD m_nextStatus = STATUS_IDLE;
    DWORD m_nextReason = 0;
    std::chrono::steady_clock::time_point m_due;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace rig
