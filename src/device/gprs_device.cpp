// GprsDevice: construction and teardown, the process-wide statics, the abort events, the device lock and
// the slots that answer from a member.
#include "device/gprs_device.h"

#include "support/pellum/os_version.h"
#include "support/sondrel/diagnostic.h"

#include <cstring>
#include <new>

namespace
{
constexpr char kLogCategory[] = "GSM DEVICE";

constexpr DWORD kSmsParamsVersion = 2;
constexpr UINT kSmsMapHashSize = 17;
constexpr INT_PTR kSmsMapBlockSize = 10;
// Fixed fields of the SMS parameter block that the caller reads back unchanged.
constexpr DWORD kSmsParamsFixed5 = 5;
constexpr DWORD kSmsParamsFixed2 = 2;
} // namespace

CDeviceNotify* GprsDevice::m_pDeviceNotify = nullptr;
HWND GprsDevice::m_hWnd = nullptr;
UINT GprsDevice::m_nRasMsgID = 0;
E_AT_RESULT GprsDevice::m_AtResult = AT_RESULT_NONE;
int GprsDevice::m_CurLine = GprsDevice::kNoVoiceLine;
int GprsDevice::m_VoiceCallStatus[GprsDevice::kVoiceLines] = {VOICE_LINE_FREE, VOICE_LINE_FREE};
int GprsDevice::m_VoiceCallStatusFlag[GprsDevice::kVoiceLines] = {0, 0};
char GprsDevice::m_VoiceCallCallerId[GprsDevice::kCallerIdChars] = {};
bool GprsDevice::m_InVoiceConnect = false;
bool GprsDevice::m_URC_CallStatusQuerySupported = false;
bool GprsDevice::m_URC_CallerIdSupported = false;
bool GprsDevice::m_bLookForColp = false;

GprsDevice::GprsDevice(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : CBaseDevice(features), m_SmsMap(kSmsMapBlockSize)
{
    m_SmsMap.InitHashTable(kSmsMapHashSize);

    // The builder frees or reuses its strings once the device is built, so the device keeps its own
    // copies of the two it reads later. DeviceDLL and SierraPowerApiPath are read only while constructing.
    std::memset(&m_Features, 0, sizeof(m_Features));
    if (features)
        m_Features = *features;
    m_pszProfileUIText = DuplicateText(m_Features.GprsProfileUIText);
    m_Features.GprsProfileUIText = m_pszProfileUIText.get();
    m_pszSecondaryPort = DuplicateText(m_Features.SecondaryPort);
    m_Features.SecondaryPort = m_pszSecondaryPort.get();

    m_hOwnAbortEvent.Attach(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    AttachAbortEvent(m_Features.hAbortEvent);

    m_hStopEvent.Attach(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!m_hStopEvent.IsValid())
        CDiagnostic::Log(kLogCategory, "GprsDevice: failed to create abort event!!!");

    m_hWnd = hWnd;
    m_dwCardType = m_Features.CardType;
    m_SmsParams.dwVersion = kSmsParamsVersion;
    m_SmsParams.dwSize = sizeof(WAN_SMS_PARAMS_STRUCT);
    m_SmsParams.Current.dwVersion = kSmsParamsVersion;
    m_SmsParams.Current.dwSize = sizeof(WAN_SMS_SET_PARAMS_STRUCT);
    m_SmsParams.dwFixed5 = kSmsParamsFixed5;
    m_SmsParams.dwFixed2 = kSmsParamsFixed2;
    SetSmsReceiveMemValue(static_cast<WAN_DEV_MEM_ENUM>(m_Features.SmsReceiveDefault));

    // A device built while another is in use (probing) silences the first until its next OpenDevice.
    m_pDeviceNotify = nullptr;
    m_InVoiceConnect = false;
    for (int line = 0; line < kVoiceLines; ++line)
    {
        m_VoiceCallStatus[line] = VOICE_LINE_FREE;
        m_strVoiceNumber[line].Empty();
    }
    m_CurLine = kNoVoiceLine;
}

GprsDevice::~GprsDevice()
{
    m_hOwnAbortEvent.Close();
    m_hAbortEventCopy.Close();
    m_hAbortEvent = nullptr;

    // Threads of the driver that still wait on the stop event see it set before it goes.
    if (m_hStopEvent.IsValid())
        ::SetEvent(m_hStopEvent);
    m_hStopEvent.Close();

    m_SmsMap.RemoveAll();
    m_SmsCache2.RemoveAll();
}

void GprsDevice::AttachAbortEvent(HANDLE ownerEvent)
{
    // Our own event needs no duplicate: the device owns it anyway.
    if (!ownerEvent)
    {
        m_hAbortEvent = m_hOwnAbortEvent;
        return;
    }
    // The Windows 9x family shares a kernel handle between the owner and the device instead of duplicating
    // it.
    if (IsWin9xFamily())
    {
        m_hAbortEvent = ownerEvent;
        return;
    }
    // The owner may close its event before the device goes; a duplicate keeps it alive for us.
    const HANDLE process = ::GetCurrentProcess();
    if (!::DuplicateHandle(process, ownerEvent, process, m_hAbortEventCopy.Receive(), 0, FALSE,
                           DUPLICATE_SAME_ACCESS))
    {
        CDiagnostic::Log(kLogCategory, "GprsDevice: Failed to duplicate handle!!!");
        m_hAbortEventCopy.Detach();
    }
    m_hAbortEvent = m_hAbortEventCopy;
}

std::unique_ptr<char[]> GprsDevice::DuplicateText(const char* text)
{
    if (!text)
        return nullptr;
    const size_t bytes = std::strlen(text) + 1;
    std::unique_ptr<char[]> copy(new (std::nothrow) char[bytes]);
    if (copy)
        std::memcpy(copy.get(), text, bytes);
    return copy;
}

void GprsDevice::DeleteDevice(CBaseDevice* device)
{
    CBaseDevice::DeleteDevice(device);
}

// --- the device lock and the abort event ------------------------------------------------------------------

void GprsDevice::FastLock()
{
    m_csDevice.Lock();
}

void GprsDevice::FastUnlock()
{
    m_csDevice.Unlock();
}

int GprsDevice::SafeSleep(DWORD ms)
{
    if (m_hAbortEvent)
    {
        switch (::WaitForSingleObject(m_hAbortEvent, ms))
        {
        case WAIT_OBJECT_0:
            return 0;
        case WAIT_TIMEOUT:
            return 1;
        default:
            // A wait that fails at once must still pause, or the callers' retry loops would spin.
            break;
        }
    }
    ::Sleep(ms);
    return 1;
}

int GprsDevice::IsAborted()
{
    return m_hAbortEvent && ::WaitForSingleObject(m_hAbortEvent, 0) == WAIT_OBJECT_0 ? 1 : 0;
}

// --- opening and reporting --------------------------------------------------------------------------------

bool GprsDevice::OpenDevice(const char* port, CDeviceNotify* sink, long param)
{
    m_pDeviceNotify = sink;
    return OpenDevice(port, param);
}

bool GprsDevice::OpenDevice(const char*, long)
{
    return false;
}

void GprsDevice::PostRasDialEvent(int eventId, int rasState, DWORD rasError)
{
    NotifyEventPair(static_cast<DWORD>(eventId), static_cast<DWORD>(rasState), rasError);
}

void GprsDevice::NotifyEventPair(DWORD eventId, DWORD first, DWORD second)
{
    if (!m_pDeviceNotify)
        return;
    DEVICE_EVENT_PAIR pair{first, second};
    m_pDeviceNotify->NotifyDeviceEvent(eventId, &pair);
}

void GprsDevice::NotifyEvent(DWORD eventId)
{
    if (m_pDeviceNotify)
        m_pDeviceNotify->NotifyDeviceEvent(eventId, nullptr);
}

// --- slots that answer from a member ----------------------------------------------------------------------

DWORD GprsDevice::GetSimStatus()
{
    return m_dwSimStatus;
}

void GprsDevice::SetSimStatus(DWORD status)
{
    m_dwSimStatus = status;
}

bool GprsDevice::GetPinDialogPresent()
{
    return m_bPinDialogPresent;
}

void GprsDevice::SetPinDialogPresent(bool present)
{
    m_bPinDialogPresent = present;
}

E_OPEN_DEV GprsDevice::GetDeviceOpenErrorCode()
{
    return m_eOpenError;
}

void GprsDevice::SetDeviceOpenErrorCode(E_OPEN_DEV code)
{
    m_eOpenError = code;
}

bool GprsDevice::GetSupportCircuitData()
{
    return m_bSupportCircuitData;
}

void GprsDevice::SetSupportCircuitData(bool supported)
{
    m_bSupportCircuitData = supported;
    if (supported)
        m_dwCapabilities |= DEV_CAP_CIRCUIT_DATA;
    else
        m_dwCapabilities &= ~DEV_CAP_CIRCUIT_DATA;
}

DWORD GprsDevice::QueryCapabilities()
{
    return m_dwCapabilities;
}

bool GprsDevice::IsDevInfoValid()
{
    return m_bDevInfoValid != 0;
}

bool GprsDevice::IsInRasConnect()
{
    return m_bInRasConnect != 0;
}

bool GprsDevice::IsSmsFull()
{
    return m_dwSmsState == kSmsStorageFull;
}

bool GprsDevice::IgnoreRascsConnected()
{
    return m_bIgnoreRascsConnected != 0;
}

int GprsDevice::GetNumProfiles()
{
    return m_nNumProfiles;
}

int GprsDevice::GetNumNams()
{
    return m_nNumNams;
}
