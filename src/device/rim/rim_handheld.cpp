#include "device/rim/rim_handheld.h"

#include "device/gprs_device.h"

#include <codec/sha1.h>
#include <support/sondrel/diagnostic.h>

#include <setupapi.h>

#include <cstring>
#include <cwctype>
#include <memory>
#include <new>
#include <string>

namespace
{

constexpr char USB_CLASS_NAME[] = "USB";
constexpr DWORD FIRST_BUFFER_BYTES = 500;
constexpr int HARDWARE_ID_PROPERTY = 1; // SPDRP_HARDWAREID, as the log line names it

bool StartsWithNoCase(const wchar_t* text, const wchar_t* prefix)
{
    for (; *prefix; ++text, ++prefix)
        if (*text == L'\0' || std::towlower(*text) != std::towlower(*prefix))
            return false;
    return true;
}

std::string Narrow(const wchar_t* text)
{
    std::string narrow;
    for (; *text; ++text)
        narrow += static_cast<char>(*text);
    return narrow;
}

struct CDeviceList
{
    HDEVINFO h = INVALID_HANDLE_VALUE;
    ~CDeviceList()
    {
        if (h != INVALID_HANDLE_VALUE)
            ::SetupDiDestroyDeviceInfoList(h);
    }
};

} // namespace

void* RIM_VSPLibNotify::DeletingDestructor(unsigned int)
{
    return this;
}

int RIM_VSPLibNotify::handlePasswordRequiredEx(int attemptsLeft, int, unsigned char* digest20)
{
    return handlePasswordRequired(attemptsLeft, digest20);
}

CRimHandheld::CRimHandheld(CBaseDevice& owner, RIM_PASSWORD_STATE& state, RIM_VSPLibNotify& notify,
                           const char* className, const char* category)
    : m_owner(owner), m_state(state), m_notify(notify), m_pszClassName(className), m_pszCategory(category)
{
}

CRimHandheld::~CRimHandheld()
{
    m_hCloseEvent.SetEvent();
    ::Sleep(CLOSE_SETTLE_MS);
    ShutdownRimDll();
    // The reply function must never reach an object that is gone.
    if (m_state.m_pPasswordDevice == &m_owner)
        m_state.m_pPasswordDevice = nullptr;
}

void CRimHandheld::Log(const char* text) const
{
    CDiagnostic::Log(m_pszCategory, text);
}

template <typename... ARGS> void CRimHandheld::Logf(const char* format, ARGS... args) const
{
    CDiagnostic::Logf(m_pszCategory, format, args...);
}

void CRimHandheld::ResetEvents()
{
    m_hCloseEvent.ResetEvent();
    m_hPasswordEvent.ResetEvent();
    m_bAnswered = false;
}

bool CRimHandheld::PrepareOpen()
{
    ResetEvents();
    if (!FindHandheld())
    {
        Logf("%s::Device not plugged in and not attempted to open", m_pszClassName);
        return false;
    }
    // After a cancel the library is never loaded again in this process.
    if (!m_state.m_bCancelledPassword)
        SetupRimDll(0);
    if (!IsLibraryLoaded())
    {
        Logf("%s::OpenDevice,  Rim Library not loaded.", m_pszClassName);
        return false;
    }
    return true;
}

bool CRimHandheld::MatchesHandheld(HDEVINFO set, SP_DEVINFO_DATA& device)
{
    DWORD required = 0;
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[FIRST_BUFFER_BYTES + sizeof(wchar_t) * 2]());
    DWORD size = FIRST_BUFFER_BYTES;
    if (!buffer)
    {
        Logf("%s::OpenDevice mem alloc FAILED!!!", m_pszClassName);
        return false;
    }
    if (!::SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_HARDWAREID, nullptr, buffer.get(), size,
                                             &required))
    {
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || required == 0)
            return false;
        size = required;
        // Two more NULs, so that a list the system returns unterminated still ends.
        buffer.reset(new (std::nothrow) BYTE[size + sizeof(wchar_t) * 2]());
        if (!buffer)
        {
            Logf("%s::OpenDevice mem alloc FAILED!!!", m_pszClassName);
            return false;
        }
        if (!::SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_HARDWAREID, nullptr, buffer.get(), size,
                                                 nullptr))
        {
            Logf("%s: Cannot get device registry property %d", m_pszClassName, HARDWARE_ID_PROPERTY);
            return false;
        }
    }
    const wchar_t* end = reinterpret_cast<const wchar_t*>(buffer.get() + size);
    for (const wchar_t* id = reinterpret_cast<const wchar_t*>(buffer.get()); id < end && *id;
         id += wcslen(id) + 1)
        for (const wchar_t* entry : HARDWARE_IDS)
            if (StartsWithNoCase(id, entry))
            {
                Logf("%s: Blackberry device matched with hardware Id %s", m_pszClassName,
                     Narrow(entry).c_str());
                return true;
            }
    return false;
}

bool CRimHandheld::FindHandheld()
{
    GUID usbClass = {};
    DWORD count = 0;
    if (!::SetupDiClassGuidsFromNameA(USB_CLASS_NAME, &usbClass, 1, &count) || count == 0)
    {
        Log("CDeviceManager: Can't find GUID for USB class");
        return false;
    }
    CDeviceList list;
    list.h = ::SetupDiGetClassDevsA(&usbClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_PROFILE);
    if (list.h == INVALID_HANDLE_VALUE)
        return false;
    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof device;
    for (DWORD index = 0; ::SetupDiEnumDeviceInfo(list.h, index, &device); ++index)
    {
        if (index > 0 && m_hCloseEvent.IsSet())
            return false;
        if (MatchesHandheld(list.h, device))
            return true;
    }
    return false;
}

bool CRimHandheld::SetupRimDll(int which)
{
    if (which < 0 || which >= int(std::size(LIBRARY_NAMES)))
    {
        Logf("%s:Failed to open device", m_pszClassName);
        return false;
    }
    m_strRimDll = LIBRARY_NAMES[which];
    if (m_hRimDll.IsValid())
        return true;
    // A library that is not there leaves the driver without one; the other name is not tried.
    m_hRimDll.Attach(::LoadLibraryA(m_strRimDll));
    if (!m_hRimDll.IsValid())
        return true;
    Logf("Loading %s", m_strRimDll.GetString());
    using INITIALIZE = int(__cdecl*)(RIM_VSPLibNotify*);
    const auto initialize = reinterpret_cast<INITIALIZE>(
        reinterpret_cast<void (*)()>(::GetProcAddress(m_hRimDll, "RIM_VSPLibInitializeNotify")));
    if (!initialize)
        return true;
    const int result = initialize(&m_notify);
    if (result == 0)
        return true;
    Logf("The RIM init call returned a failure code -> %x", result);
    ShutdownRimDll();
    return SetupRimDll(which + 1);
}

bool CRimHandheld::ShutdownRimDll()
{
    if (!m_hRimDll.IsValid())
        return false;
    Logf("UnLoading %s", m_strRimDll.GetString());
    using DISCONNECT = int(__cdecl*)(int);
    const auto disconnect = reinterpret_cast<DISCONNECT>(
        reinterpret_cast<void (*)()>(::GetProcAddress(m_hRimDll, "RIM_VSPLibDisconnect")));
    if (disconnect)
    {
        const int result = disconnect(DISCONNECT_ARGUMENT);
        if (result != 0)
            Logf("The RIM disconnect call returned a failure code -> %x", result);
        ::Sleep(DISCONNECT_SETTLE_MS);
    }
    m_hRimDll.Close();
    return true;
}

int CRimHandheld::HandlePasswordRequired(int attemptsLeft, BYTE* digest20, MESSAGE_TO_DEVICE_FN reply)
{
    // The handheld wipes itself when the last attempt fails, so that one is left to the user.
    if (attemptsLeft <= LAST_ATTEMPT)
    {
        Log("RIM DEVICE: Saving last password attempt for user to unlock the device.");
        return NO_PASSWORD;
    }
    if (m_state.m_iPasswordTries < attemptsLeft)
        m_state.m_iPasswordTries = attemptsLeft;
    if (m_state.m_bCancelledPassword)
    {
        Log("RIM DEVICE: User has already cancelled the password request");
        return NO_PASSWORD;
    }

    // A known password is reused until the handheld lowers its count, which tells it was refused.
    const bool bReuse = m_state.m_bPasswordSet && attemptsLeft >= m_state.m_iPasswordTries;
    if (!bReuse)
    {
        m_state.m_iPasswordTries = attemptsLeft;
        ResetEvents();
        MFD_RESULT asked = MFD_RESULT_NOT_HANDLED;
        if (m_pfnMessageFromDevice)
        {
            m_state.m_pPasswordDevice = &m_owner;
            MESSAGE_TO_DEVICE_FN cell = reply;
            asked = m_pfnMessageFromDevice(MFD_PASSWORD_REQUEST, &cell, int(sizeof cell));
        }
        if (asked == MFD_RESULT_NOT_HANDLED)
        {
            GprsDevice::NotifyEventPair(DEVICE_EVENT_SPECIAL_PASSWORD, DEVICE_EVENT_SPECIAL_PASSWORD, 0);
        }
        if (asked != MFD_RESULT_NOT_HANDLED && asked != MFD_RESULT_WAIT)
        {
            // A declined request gets no password: the stored digest is the one the handheld has just
            // refused, and sending it again would spend an attempt. Only a password that the user
            // interface gave while it was asked counts.
            if (m_state.m_bCancelledPassword || !m_bAnswered)
                return NO_PASSWORD;
        }
        else
        {
            Log("RIM DEVICE: Sleeping RIM thread for password response.");
            const HANDLE waits[] = {m_hCloseEvent, m_hPasswordEvent};
            const DWORD woken = ::WaitForMultipleObjects(std::size(waits), waits, FALSE, INFINITE);
            // Only a fresh password counts: after a close, a cancel or an empty answer the digest the
            // handheld refused would spend another attempt.
            if (woken != WAIT_OBJECT_0 + 1 || m_state.m_bCancelledPassword || !m_bAnswered)
                return NO_PASSWORD;
        }
    }
    if (!m_state.m_bPasswordSet)
        return NO_PASSWORD;
    std::memcpy(digest20, m_state.m_hash, sizeof m_state.m_hash);
    return PASSWORD_GIVEN;
}

void CRimHandheld::HandleLog(const char* text)
{
    Logf("RIM : %s", text ? text : "");
}

void CRimHandheld::SetSpecialPassword(bool cancel, const char* password)
{
    if (cancel)
    {
        m_state.m_bCancelledPassword = true;
        Log("RIM DEVICE: User cancelled PASSWORD request");
    }
    else if (!password)
    {
        // No text is no password: hashing it as an empty one would spend an attempt on it. The
        // waiting request is released and declines.
        Log("RIM DEVICE: User supplied no PASSWORD text.");
    }
    else
    {
        const std::string_view text = password;
        const auto digest =
            wan::codec::Sha1::Of({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
        std::memcpy(m_state.m_hash, digest.data(), digest.size());
        m_state.m_bPasswordSet = true;
        m_bAnswered = true;
        Log("RIM DEVICE: User supplied PASSWORD.");
    }
    m_hPasswordEvent.SetEvent();
}

MTD_RESULT CRimHandheld::MessageToDevice(CBaseDevice* device, MESSAGE_TO_DEVICE kind, void* data, int size)
{
    if (!device || kind != MTD_PASSWORD_ANSWER)
        return MTD_RESULT_IGNORED;
    if (!data || size < int(sizeof(RIM_PASSWORD_ANSWER)))
        return MTD_RESULT_BAD_RECORD;
    const auto* answer = static_cast<const RIM_PASSWORD_ANSWER*>(data);
    device->SetSpecialPassword(answer->dwCancel == RIM_PASSWORD_CANCELLED, answer->pszPassword);
    return MTD_RESULT_DONE;
}
