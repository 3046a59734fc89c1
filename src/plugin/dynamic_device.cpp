// The plug-in device's life: loading and binding the plug-in, its initialisation and shutdown, the one
// path of every call into it, and the callback through which it reports.
#include "plugin/dynamic_device.h"

#include "device/action_ids.h"
#include "device/generic_requests.h"
#include "plugin/dynamic_device_log.h"
#include "platform/string_convert.h"

#include <cstring>

namespace
{

// How long PreDelete lets a call already inside the plug-in finish before it closes the plug-in.
constexpr DWORD kPreDeleteWaitMs = 2000;

bool IsMutexObtained(DWORD waitResult, DWORD mutexIndex)
{
    return waitResult == WAIT_OBJECT_0 + mutexIndex || waitResult == WAIT_ABANDONED_0 + mutexIndex;
}

std::unique_ptr<char[]> DuplicateText(const char* text)
{
    if (!text)
        return nullptr;
    const std::size_t length = std::strlen(text) + 1;
    std::unique_ptr<char[]> copy(new (std::nothrow) char[length]);
    if (copy)
        std::memcpy(copy.get(), text, length);
    return copy;
}

} // namespace

CDynamicDevice::CDynamicDevice(const DEVICE_FEATURE_STRUCT* features)
    : CBaseDevice(features), m_hMutex(::CreateMutexA(nullptr, TRUE, nullptr))
{
    if (features)
        m_Features = *features;
    m_strGprsProfileUIText = DuplicateText(m_Features.GprsProfileUIText);
    m_Features.GprsProfileUIText = m_strGprsProfileUIText.get();
    if (m_Features.DeviceDLL)
        m_strDeviceDLL = m_Features.DeviceDLL;
    m_Features.DeviceDLL = m_strDeviceDLL.c_str();

    // A duplicate of the owner's event, so that setting either sets both.
    m_hAbortEvent = DuplicateOrCreateEvent(m_Features.hAbortEvent);
    m_Features.hAbortEvent = m_hAbortEvent;
    m_hClosing.Attach(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    m_hWaitHandles[0] = m_hAbortEvent;
    m_hWaitHandles[m_dwMutexIndex] = m_hMutex;
    m_hWaitHandles[2] = m_hClosing;

    CSingleLock entries(&m_csEntries, TRUE);
    const HINSTANCE hModule = LoadDll(m_strDeviceDLL.c_str());
    if (hModule)
        BindEntries();
    ::ReleaseMutex(m_hMutex);
    if (!hModule)
        return;
    if (!m_Api.m_InitInterface || !m_Api.m_CloseInterface || !m_Api.m_GetInterfaceVersion)
    {
        // Never initialised, so nothing of the plug-in runs: it goes at once.
        DynamicDeviceLogf("Dynamic Device module lacks a required entry, not used: %S",
                          m_strDeviceDLL.c_str());
        m_Api = {};
        m_Library.Free();
        return;
    }
    InitializePlugin();
}

CDynamicDevice::~CDynamicDevice()
{
    m_bInitialized = false;
    // A call that PreDelete could not wait for still holds the mutex; it must leave before we go.
    if (m_hMutex.IsValid())
    {
        const DWORD wait = ::WaitForSingleObject(m_hMutex, INFINITE);
        if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED)
            ::ReleaseMutex(m_hMutex);
    }
    // A plug-in that refused CloseInterface may still run threads with our callback: it stays loaded.
    m_Library.Detach();
}

HINSTANCE CDynamicDevice::LoadDll(const wchar_t* path)
{
    if (!path || !*path || !m_Library.Load(WideToMultiByte(path).c_str()))
    {
        DynamicDeviceLogf("Dynamic Device module not found: %S", path ? path : L"");
        return nullptr;
    }
    const std::wstring version = MultiByteToWide(m_Library.GetVersionText().GetString());
    DynamicDeviceLogf("Loaded Dynamic Device module: %S %S", path, version.c_str());
    return m_Library.GetHandle();
}

void CDynamicDevice::BindEntries()
{
    m_Library.ResolveEntries(m_Api, kDynamicDeviceEntries);
    for (const LIBRARY_ENTRY<DYNAMIC_DEVICE_API>& entry : kDynamicDeviceEntries)
    {
        if (m_Library.GetProcAddress(entry.pszName))
            DynamicDeviceLogf("Dynamic Device API entry loaded: %s", entry.pszName);
        else
            DynamicDeviceLogf("Dynamic Device API entry not found: %s", entry.pszName);
    }
}

// Runs in the constructor, under m_csEntries.
void CDynamicDevice::InitializePlugin()
{
    m_dwInterfaceVersion = m_Api.m_GetInterfaceVersion();
    if (m_dwInterfaceVersion != DD_INTERFACE_VERSION)
    {
        DynamicDeviceLogf("Unsupported interface version: %d", m_dwInterfaceVersion);
        PreDelete();
        return;
    }
    // The plug-in may keep the record as long as it likes.
    auto* init = new (std::nothrow) DD_INIT_INTERFACE_STRUCT{};
    if (!init)
    {
        PreDelete();
        return;
    }
    init->Header = {DD_RECORD_VERSION, sizeof(DD_INIT_INTERFACE_STRUCT)};
    init->hAbortEvent = m_hAbortEvent;
    init->pfnCallback = &CDynamicDevice::DynamicDeviceCallback;
    init->pContext = this;
    init->dwCardType = m_Features.CardType;
    DynamicDeviceLog("InitInterface");
    const DWORD result = m_Api.m_InitInterface(init);
    if (result != WAN_RESULT_OK)
    {
        DynamicDeviceLogf("InitInterface failed: %d", result);
        PreDelete();
        return;
    }
    m_bInitialized = true;
}

void CDynamicDevice::PreDelete()
{
    m_bInitialized = false;
    DWORD(__cdecl * closeInterface)() = nullptr;
    {
        CSingleLock entries(&m_csEntries, TRUE);
        closeInterface = m_Api.m_CloseInterface;
        m_Api = {};
    }

    // Every call that still waits for the mutex gives up without reaching the plug-in. The abort event
    // would do the same, but it is the owner's too, and the owner may set it during the wait for
    // reasons of its own: it stays the owner's alone.
    ::SetEvent(m_hClosing);
    const bool haveMutex = IsMutexObtained(::WaitForSingleObject(m_hMutex, kPreDeleteWaitMs), 0);

    DWORD closeResult = WAN_RESULT_FAILED;
    if (closeInterface)
    {
        DynamicDeviceLog("CloseInterface");
        closeResult = closeInterface();
        if (closeResult != WAN_RESULT_OK)
            DynamicDeviceLogf("CloseInterface failed: %d", closeResult);
    }
    if (closeResult == WAN_RESULT_OK)
    {
        CSingleLock entries(&m_csEntries, TRUE);
        // A call still inside the plug-in returns into its code: the module goes when that call ends.
        if (haveMutex)
            m_Library.Free();
        else if (m_Library.IsLoaded())
            m_bUnloadPending = true;
    }
    if (haveMutex)
        ::ReleaseMutex(m_hMutex);
}

bool CDynamicDevice::IsDeviceReady()
{
    return m_bInitialized;
}

bool CDynamicDevice::WaitForPlugin()
{
    const DWORD wait = ::WaitForMultipleObjects(m_dwWaitCount, m_hWaitHandles, FALSE, INFINITE);
    return IsMutexObtained(wait, m_dwMutexIndex);
}

void CDynamicDevice::LeavePlugin()
{
    {
        CSingleLock entries(&m_csEntries, TRUE);
        if (m_bUnloadPending)
        {
            m_bUnloadPending = false;
            m_Library.Free();
        }
    }
    ::ReleaseMutex(m_hMutex);
}

// --- callbacks -------------------------------------------------------------------------------------------

namespace
{

// What a callback code sends: the event and the kind of its data.
enum DD_EVENT_DATA
{
    DD_DATA_NONE,
    DD_DATA_DIAL_STATUS,  // {low word of value 1, value 2}; nothing without a record
    DD_DATA_CONNECTED,    // {connected, 0}
    DD_DATA_DISCONNECTED, // {disconnected, value 1}
    DD_DATA_IOTA,         // {GENERIC_IOTA_STATUS, value 1}; a record is required
    DD_DATA_USSD,         // a heap USSD message; a record is required
};

struct DD_CALLBACK_ROW
{
    DD_CALLBACK_ENUM Code;
    DWORD Event;
    DD_EVENT_DATA Data;
};

using namespace VelnorFsmGprs;

constexpr DD_CALLBACK_ROW kCallbackEvents[] = {
    {DD_CB_SIM_LOCKED, ACTION_CARD_LOCKED, DD_DATA_NONE},
    {DD_CB_SIM_READY, ACTION_SIM_READY, DD_DATA_NONE},
    {DD_CB_NO_SIM, ACTION_NO_SIM, DD_DATA_NONE},
    {DD_CB_DIAL_STATUS, ACTION_CONNECTED, DD_DATA_DIAL_STATUS},
    {DD_CB_CONNECTED, ACTION_CONNECTED, DD_DATA_CONNECTED},
    {DD_CB_DISCONNECTED, ACTION_DISCONNECTED, DD_DATA_DISCONNECTED},
    {DD_CB_DEVICE_REMOVED, ACTION_CARD_REMOVED, DD_DATA_NONE},
    {DD_CB_IOTA_STATUS, ACTION_GENERIC_REQUEST, DD_DATA_IOTA},
    {DD_CB_DETACHED, ACTION_DETACH, DD_DATA_NONE},
    {DD_CB_ATTACHED, ACTION_ATTACH, DD_DATA_NONE},
    {DD_CB_DEVICE_RESET, ACTION_DEVICE_RESET, DD_DATA_NONE},
    {DD_CB_SIGNAL_CHANGED, ACTION_UPDATE_SIGNAL, DD_DATA_NONE},
    {DD_CB_REGISTRATION_CHANGED, ACTION_ROAMING_CHANGED, DD_DATA_NONE},
    {DD_CB_SMS_READY, ACTION_SMS_READY, DD_DATA_NONE},
    {DD_CB_NEW_SMS, ACTION_CHECK_SMS, DD_DATA_NONE},
    {DD_CB_USSD_MESSAGE, ACTION_USSD_MESSAGE, DD_DATA_USSD},
};

// A USSD string is at most 160 octets on the air (182 characters packed); the length comes from
// the plug-in, so anything far beyond that is refused rather than read.
constexpr DWORD kMaxUssdBytes = 4096;

} // namespace

WAN_RESULT_ENUM __cdecl CDynamicDevice::DynamicDeviceCallback(DD_CALLBACK_ENUM code, DD_CALLBACK_STRUCT* data,
                                                              void* context)
{
    if (!context)
        return WAN_RESULT_INVALID_VALUE;
    return static_cast<CDynamicDevice*>(context)->Callback(code, data);
}

// Every handled code answers 2: plug-ins are built against that answer.
WAN_RESULT_ENUM CDynamicDevice::Callback(DD_CALLBACK_ENUM code, DD_CALLBACK_STRUCT* data)
{
    if (data &&
        (data->Header.dwVersion != DD_RECORD_VERSION || data->Header.dwSize != sizeof(DD_CALLBACK_STRUCT)))
    {
        DynamicDeviceLogf("Callback passed invalid structure: %d, %d", data->Header.dwVersion,
                          data->Header.dwSize);
        return WAN_RESULT_INVALID_VERSION;
    }
    const DD_CALLBACK_ROW* row = nullptr;
    for (const DD_CALLBACK_ROW& candidate : kCallbackEvents)
    {
        if (candidate.Code == code)
            row = &candidate;
    }
    if (!row)
        return WAN_RESULT_NOT_SUPPORTED;

    // The pairs live on this stack: the sink copies them at once.
    DEVICE_EVENT_PAIR pair{};
    switch (row->Data)
    {
    case DD_DATA_NONE:
        Notify(row->Event, nullptr);
        break;
    case DD_DATA_DIAL_STATUS:
        if (!data)
            break;
        pair = {LOWORD(data->dwValue1), data->dwValue2};
        Notify(row->Event, &pair);
        break;
    case DD_DATA_CONNECTED:
        pair = {RAS_STATE_CONNECTED, 0};
        Notify(row->Event, &pair);
        break;
    case DD_DATA_DISCONNECTED:
        pair = {RAS_STATE_DISCONNECTED, data ? data->dwValue1 : 0};
        Notify(row->Event, &pair);
        break;
    case DD_DATA_IOTA:
        if (!data)
            return WAN_RESULT_INVALID_PARAMETER;
        pair = {GENERIC_IOTA_STATUS, data->dwValue1};
        Notify(row->Event, &pair);
        break;
    case DD_DATA_USSD:
        if (!data)
            return WAN_RESULT_INVALID_PARAMETER;
        return NotifyUssd(*data);
    }
    return WAN_RESULT_NOT_SUPPORTED;
}

void CDynamicDevice::Notify(DWORD eventId, void* data)
{
    if (CDeviceNotify* sink = m_pNotify.load())
        sink->NotifyDeviceEvent(eventId, data);
}

// The connection manager takes a USSD message as {event id, message} on the heap and frees both.
WAN_RESULT_ENUM CDynamicDevice::NotifyUssd(const DD_CALLBACK_STRUCT& data)
{
    const DWORD length = data.pData ? data.dwValue1 : 0;
    if (length > kMaxUssdBytes)
    {
        DynamicDeviceLogf("Callback passed a USSD message of %d bytes", length);
        return WAN_RESULT_INVALID_VALUE;
    }
    std::unique_ptr<USSD_MESG_STRUCT> message(new (std::nothrow) USSD_MESG_STRUCT{});
    std::unique_ptr<DEVICE_EVENT_RECORD> record(new (std::nothrow) DEVICE_EVENT_RECORD{});
    std::unique_ptr<BYTE[]> text(length ? new (std::nothrow) BYTE[length + 1] : nullptr);
    if (!message || !record || (length && !text))
        return WAN_RESULT_FAILED;
    if (length)
    {
        std::memcpy(text.get(), data.pData, length);
        text[length] = 0;
    }
    message->dwLength = length; // no text, no length: the receiver reads dwLength bytes of pText
    message->dwStatus = data.dwValue2;
    message->bDcs = data.bValue3;
    CDeviceNotify* sink = m_pNotify.load();
    if (!sink)
        return WAN_RESULT_NOT_SUPPORTED;
    message->pText = text.release();
    record->dwEventId = ACTION_USSD_MESSAGE;
    record->pPayload = message.release();
    sink->NotifyDeviceEvent(ACTION_USSD_MESSAGE, record.release());
    return WAN_RESULT_NOT_SUPPORTED;
}
