// What the two handheld drivers (the GSM and the CDMA one) share: the callback interface that the
// handheld maker's serial library calls, the record of the user interface's password answer, and
// CRimHandheld, the core that finds the handheld among the USB devices, loads and initialises the
// library (rim_serial.dll, or rim_serialV2.dll), relays its password requests to the user and hands
// back the SHA-1 digest of the password the user types.
//
// The password state (RIM_PASSWORD_STATE) is process-wide but kept per driver class: each driver
// class owns one and hands it to its cores.
//
// Threads: the library calls the interface on its own thread; HandlePasswordRequired blocks that thread
// until the user answers or the device is closed. SetSpecialPassword and the reply functions run on the
// caller's thread (user interface, connection manager or detection) and release the waiting thread
// through the password event. The password state is written before that event is set and read after
// the wait, without a lock.
#pragma once

#include "device/action_ids.h"
#include "device/base_device.h"

#include "platform/handles.h"

#include <wan/wan_string.h>

#include <windows.h>

// The interface the library calls. Built by Microsoft's compiler, the library reaches it by slot with
// thiscall, and its slot 0 is one destructor slot. GCC would give a virtual destructor two slots, so
// slot 0 is an ordinary virtual function here and the destructor is not virtual.
class RIM_VSPLibNotify
{
public:
    // Slot 0, where the library expects the deleting destructor. The driver's lifetime belongs to the
    // connection manager, so a call here deletes nothing; it answers the object.
    virtual void* DeletingDestructor(unsigned int flags);                              // 0
    virtual int handlePasswordRequired(int attemptsLeft, unsigned char* digest20) = 0; // 1
    virtual bool handleLog(unsigned long level, char* text) = 0;                       // 2
    virtual void isActive(bool active) = 0;                                            // 3
    virtual void authResult(bool accepted) = 0;                                        // 4
    // The middle argument is ignored.
    virtual int handlePasswordRequiredEx(int attemptsLeft, int unused, unsigned char* digest20); // 5

protected:
    RIM_VSPLibNotify() = default;
    ~RIM_VSPLibNotify() = default;
};

enum MESSAGE_FROM_DEVICE : int
{
    MFD_PASSWORD_REQUEST = 0, // data: a cell holding the address of the reply function
};

enum MFD_RESULT : int
{
    MFD_RESULT_NOT_HANDLED = 0, // the driver falls back to device event 34
    MFD_RESULT_WAIT = 1,        // the user interface will answer through the reply function
};

enum MESSAGE_TO_DEVICE : int
{
    MTD_PASSWORD_ANSWER = 0, // data: a RIM_PASSWORD_ANSWER
};

enum MTD_RESULT : int
{
    MTD_RESULT_IGNORED = 0,
    MTD_RESULT_DONE = 1,
    MTD_RESULT_BAD_RECORD = 2,
};

// The user interface's answer to a password request.
struct RIM_PASSWORD_ANSWER
{
    const char* pszPassword; // NUL-terminated; not read when cancelled
    DWORD dwCancel;          // RIM_PASSWORD_CANCELLED: the user cancelled
};
constexpr DWORD RIM_PASSWORD_CANCELLED = 1;
#if !defined(_WIN64)
static_assert(sizeof(RIM_PASSWORD_ANSWER) == 8, "the 32-bit answer record is 8 bytes");
static_assert(offsetof(RIM_PASSWORD_ANSWER, dwCancel) == 4, "cancel follows the password pointer");
#endif

using MESSAGE_FROM_DEVICE_FN = MFD_RESULT (*)(MESSAGE_FROM_DEVICE kind, void* data, int size);
using MESSAGE_TO_DEVICE_FN = MTD_RESULT (*)(MESSAGE_TO_DEVICE kind, void* data, int size);

// The password state of one driver class, shared by all its objects and never reset.
struct RIM_PASSWORD_STATE
{
    BYTE m_hash[20] = {};                     // SHA-1 of the last password supplied
    bool m_bPasswordSet = false;              // a password was supplied
    bool m_bCancelledPassword = false;        // the user cancelled a request
    int m_iPasswordTries = 0;                 // the attempts-left count when the user was last asked
    CBaseDevice* m_pPasswordDevice = nullptr; // the device that asked last, for the reply function
};

class CRimHandheld
{
public:
    // The USB hardware ids of the handhelds, compared as case-insensitive prefixes.
    static constexpr const wchar_t* HARDWARE_IDS[] = {L"USB\\Vid_0fca&Pid_0001", L"USB\\Vid_0fca&Pid_0004",
                                                      L"USB\\Vid_0fca&Pid_0006"};
    static constexpr const char* LIBRARY_NAMES[] = {"rim_serial.dll", "rim_serialV2.dll"};
    static constexpr DWORD DISCONNECT_SETTLE_MS = 1000;
    static constexpr DWORD CLOSE_SETTLE_MS = 200;
    static constexpr int LAST_ATTEMPT = 1;
    static constexpr int NO_PASSWORD = -1;
    static constexpr int PASSWORD_GIVEN = 0;
    static constexpr int DISCONNECT_ARGUMENT = 1;
    // ACTION_SPECIAL_PASSWORD as a device event: the handheld wants its password.
    static constexpr DWORD DEVICE_EVENT_SPECIAL_PASSWORD = VelnorFsmGprs::DEVICE_EVENT_PASSWORD_REQUIRED;

    // owner answers SetSpecialPassword; notify is what the library receives; className and category
    // make the log lines ("GprsModemRim", "GSM DEVICE").
    CRimHandheld(CBaseDevice& owner, RIM_PASSWORD_STATE& state, RIM_VSPLibNotify& notify,
                 const char* className, const char* category);
    // Releases a waiting request, then disconnects and frees the library.
    ~CRimHandheld();
    CRimHandheld(const CRimHandheld&) = delete;
    CRimHandheld& operator=(const CRimHandheld&) = delete;

    // Resets both events; an OpenDevice starts with this.
    void ResetEvents();
    // Sets the close event: a waiting request and a handheld search end.
    void SignalClose() { m_hCloseEvent.SetEvent(); }
    // Whether a handheld is among the present USB devices; logs the matching table entry.
    bool FindHandheld();
    // What an OpenDevice does before its modem opens the port: resets the events, finds the handheld
    // and loads the library (never again after a cancel). False, logged, when either is missing.
    bool PrepareOpen();
    bool SetupRimDll(int which);
    bool ShutdownRimDll();
    bool IsLibraryLoaded() const { return m_hRimDll.IsValid(); }
    const RIM_PASSWORD_STATE& State() const { return m_state; }

    int HandlePasswordRequired(int attemptsLeft, BYTE* digest20, MESSAGE_TO_DEVICE_FN reply);
    void HandleLog(const char* text);
    void SetSpecialPassword(bool cancel, const char* password);
    void SetMessageFromDevice(MESSAGE_FROM_DEVICE_FN callback) { m_pfnMessageFromDevice = callback; }

    // The body of MessageToDevice for device, shared by both drivers and their reply functions.
    static MTD_RESULT MessageToDevice(CBaseDevice* device, MESSAGE_TO_DEVICE kind, void* data, int size);

private:
    bool MatchesHandheld(HDEVINFO set, SP_DEVINFO_DATA& device);
    void Log(const char* text) const;
    template <typename... ARGS> void Logf(const char* format, ARGS... args) const;

    CBaseDevice& m_owner;
    RIM_PASSWORD_STATE& m_state;
    RIM_VSPLibNotify& m_notify;
    const char* m_pszClassName;
    const char* m_pszCategory;

    CModule m_hRimDll;
    CEvent m_hCloseEvent{FALSE, TRUE};
    CEvent m_hPasswordEvent{FALSE, TRUE};
    MESSAGE_FROM_DEVICE_FN m_pfnMessageFromDevice = nullptr;
    CString m_strRimDll;
    // A password came in since the request began to wait; written before the password event is set.
    bool m_bAnswered = false;
};
