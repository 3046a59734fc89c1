// GprsModemNwtPhoenix: the server's registration check, the open and close actions, the control windows
// and the revision query that the open ends with. Everything here runs on the action thread.
#include "gsmsdk/novatel/phoenix_internal.h"

#include "support/pellum/reg_entry.h"
#include "support/pellum/wait_helper.h"

#include <wan/wan_base_xml.h>

#include <shellapi.h>

using namespace phoenix;

namespace
{

constexpr int kStateWaits = 10;
constexpr DWORD kStateWaitMs = 1000;
constexpr DWORD kClientReleaseSettleMs = 3000;
constexpr DWORD kComUninitializeSettleMs = 200;
constexpr long kConnectionStateUp = 2;
constexpr INT_PTR kShellSuccessFloor = 32;

constexpr const char* kControlFiles[] = {"Blaze.ocx", "NetMonky.ocx", "prflMngr.ocx", "Utility.ocx"};

std::wstring Wide(const CString& text)
{
    const CStringW wide(text);
    return std::wstring(wide.GetString(), static_cast<size_t>(wide.GetLength()));
}

CString Trimmed(CString text)
{
    text.Trim();
    return text;
}

} // namespace

const char* phoenix::DeviceStateText(long state)
{
    static const char* const kTexts[] = {
        "Unknown",    "No Card",        "Initializing", "Disabled",  "Locked",     "Searching", "Idle",
        "Connecting", "Authenticating", "Connected",    "Connected", "Activation", "Shutdown",  "Standby"};
    return state >= 0 && state < static_cast<long>(std::size(kTexts)) ? kTexts[state] : "";
}

BEGIN_EVENTSINK_MAP(CPhoenixHostFrame)
ON_EVENT_LONG(kBlazeControlId, BLAZE_DEVICE_STATE, &GprsModemNwtPhoenix::OnBlazeDeviceState)
ON_EVENT_LONG(kBlazeControlId, BLAZE_SIGNAL, &GprsModemNwtPhoenix::OnBlazeSignal)
ON_EVENT_LONG(kBlazeControlId, BLAZE_ROAMING, &GprsModemNwtPhoenix::OnBlazeRoaming)
ON_EVENT_LONG(kBlazeControlId, BLAZE_DORMANT, &GprsModemNwtPhoenix::OnBlazeDormant)
ON_EVENT_LONG(kBlazeControlId, BLAZE_NETWORK, &GprsModemNwtPhoenix::OnBlazeNetwork)
ON_EVENT_LONG(kBlazeControlId, BLAZE_ACTIVATION, &GprsModemNwtPhoenix::OnBlazeActivation)
END_EVENTSINK_MAP()

bool GprsModemNwtPhoenix::IsServerRegistered()
{
    CQDRegEntry classKey(("SOFTWARE\\Classes\\" + m_strClientProgId).GetString(), HKEY_LOCAL_MACHINE);
    if (classKey.GetSubKeyCount() > 0)
        return true;

    m_bServerRegistered = false;
    if (m_dwCardType == kCardTypeEmbedded)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix:: Phoenix is not installed on this system with "
                                       "embedded card, QXVR should have installed it. Fatal Error.");
        return false;
    }

    CString path;
    path.Format("%s\\%s", CBaseXML::GetAppDirEx().GetString(), kServerProgram);
    CString argument;
    argument.Format("/%s", "Regserver");
    if (::GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNwtPhoenix::Unable to locate %s", path.GetString());
        return false;
    }

    GUITHREADINFO gui{};
    gui.cbSize = sizeof(gui);
    const HWND owner = ::GetGUIThreadInfo(::GetCurrentThreadId(), &gui) ? gui.hwndActive : nullptr;
    SHELLEXECUTEINFOA execute{};
    execute.cbSize = sizeof(execute);
    // The registration must be finished before the first object is created, or the creation races the
    // server's own registration: wait for the program to end.
    execute.fMask = SEE_MASK_NOCLOSEPROCESS;
    execute.hwnd = owner;
    execute.lpVerb = "open";
    execute.lpFile = path;
    execute.lpParameters = argument;
    execute.nShow = SW_HIDE;
    if (!::ShellExecuteExA(&execute) || reinterpret_cast<INT_PTR>(execute.hInstApp) < kShellSuccessFloor)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix::Unable to register phoenix exe");
        return false;
    }
    if (execute.hProcess)
    {
        HANDLE process = execute.hProcess;
        CWaitHelper::WaitMessageLoopEx(&process, 1, INFINITE);
        ::CloseHandle(process);
    }
    CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix::registered phoenix exe");
    m_bServerRegistered = true;
    RegisterControls();
    return true;
}

void GprsModemNwtPhoenix::RegisterControls()
{
    struct CONTROL_FILE
    {
        HRESULT(__stdcall* m_DllRegisterServer)() = nullptr;
    };
    static const LIBRARY_ENTRY<CONTROL_FILE> kRegister[] = {
        WAN_LIBRARY_ENTRY(CONTROL_FILE, DllRegisterServer)};
    for (const char* file : kControlFiles)
    {
        CString path;
        path.Format("%s\\%s", CBaseXML::GetAppDirEx().GetString(), file);
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNwtPhoenix:: Registering file %s", path.GetString());
        CLibrary control;
        if (!control.Load(path.GetString()))
        {
            CDiagnostic::Logf(
                LOG_CATEGORY,
                "GprsModemNwtPhoenix:: Not able to loadlibrary %s, Was not able register this file",
                path.GetString());
            continue;
        }
        CONTROL_FILE entries;
        if (!control.ResolveEntries(entries, kRegister).AllRequiredFound())
        {
            CDiagnostic::Logf(
                LOG_CATEGORY,
                "GprsModemNwtPhoenix:: DllRegisterServer function not found in %s, can not register "
                "this file",
                path.GetString());
            continue;
        }
        entries.m_DllRegisterServer();
    }
}

bool GprsModemNwtPhoenix::DoOpen(PHOENIX_ACTION_PARAM* param)
{
    HRESULT hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (hr == RPC_E_CHANGED_MODE)
    {
        CDiagnostic::Log(
            LOG_CATEGORY,
            "GprsModemNwtPhoenix : OpenDevice CoInitializeEx STA threading invalid, attempting MTA");
        hr = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    }
    if (FAILED(hr))
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNwtPhoenix : FATAL: Could not CoInitialize (0x%08X).!!!",
                          static_cast<unsigned>(hr));
        return false;
    }
    m_bComInitialized = true;

    if (!IsServerRegistered())
    {
        CDiagnostic::Log(LOG_CATEGORY,
                         "GprsModemNwtPhoenix : FATAL: Phoenix is not installed on this system.");
        return false;
    }

    bool ok = false;
    try
    {
        m_pClient = std::make_unique<CDispatchDriver>();
        if (!m_pClient->CreateDispatch(Wide(m_strClientProgId).c_str()) || m_bClosing)
            return false;

        m_pHostFrame.reset(new (std::nothrow) CPhoenixHostFrame);
        if (!m_pHostFrame)
        {
            CDiagnostic::Log(LOG_CATEGORY,
                             "GprsModemNwtPhoenix : FATAL: Could not allocate memory for blaze form");
            throw COleException(E_OUTOFMEMORY);
        }
        m_pHostFrame->CreateEx(0, nullptr, "Phoenix", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, nullptr, nullptr);

        if (!CreateBlaze() || m_bClosing)
        {
            CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix:: Unable to Create Blaze object");
            return false;
        }
        if (!CreateProfileManager())
            return false;

        ok = DoQueryRevisionNumber(nullptr);
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNwtPhoenix :: SoftwareVersion %s",
                          GetFwVersionValue().GetString());

        const auto* open = static_cast<const PHOENIX_OPEN_PARAM*>(param);
        if (open)
            SetComPortValue(open->port);
        m_pHostFrame->m_pDriver = this;

        LoadSmsCodec();

        long state = STATE_UNKNOWN;
        for (int triesLeft = kStateWaits; triesLeft > 0; --triesLeft)
        {
            state = ReadDeviceState();
            if (state > STATE_INITIALIZING)
                break;
            CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNwtPhoenix :: Device state Initializing... attempts %d",
                              triesLeft);
            SafeSleep(kStateWaitMs);
        }
        if (ReadDeviceState() < STATE_DISABLED)
        {
            CDiagnostic::Log(LOG_CATEGORY,
                             "GprsModemNwtPhoenix :: Could not initialize the device, wrong driver "
                             "version or phoenix does not support this card");
            ok = false;
        }
        else
            m_nDeviceTechnology = m_pClient->CallLong(CLIENT_DEVICE_TECHNOLOGY);
    }
    catch (const COleDispatchException& e)
    {
        CString text;
        if (!e.m_strSource.IsEmpty())
            text = e.m_strSource + " - ";
        text += e.m_strDescription.IsEmpty() ? CString("unknown error") : e.m_strDescription;
        CDiagnostic::Log(LOG_CATEGORY, text.GetString());
        ok = false;
    }
    catch (const COleException&)
    {
        CDiagnostic::Log(LOG_CATEGORY,
                         "GprsModemNwtPhoenix :: Exception Caught - Unable to create an Object of Phoenix");
        ok = false;
    }
    m_bOpened = ok;
    return ok;
}

bool GprsModemNwtPhoenix::CreateBlaze()
{
    const RECT empty{};
    if (m_dwCardType == kCardTypeGeneric)
    {
        m_pBlazeDispatch = std::make_unique<CDispatchDriver>();
        if (!m_pBlazeDispatch->CreateDispatch(kGenericBlazeProgId))
        {
            // Without the Blaze object the card still works; it only raises no events.
            m_pBlazeDispatch.reset();
            CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix : FATAL: Could not Create Blaze object");
            return true;
        }
        m_pEventSink = new CEventSink(DIID_BlazeEvents, &GprsModemNwtPhoenix::OnSinkEvent, this);
        if (!m_pEventSink->Connect(m_pBlazeDispatch->GetDispatch()))
        {
            m_pEventSink->Release();
            m_pEventSink = nullptr;
        }
        return true;
    }
    m_pBlazeWrapper = std::make_unique<CBlazeWrapper15>();
    return m_pBlazeWrapper->Create("MyBlaze", WS_CHILD, empty, m_pHostFrame.get(), kBlazeControlId);
}

bool GprsModemNwtPhoenix::CreateProfileManager()
{
    // The embedded card keeps its profiles in the server; the others name the store file.
    const std::wstring store = m_dwCardType == kCardTypeEmbedded ? std::wstring() : Wide(kProfileStore);
    const RECT empty{};
    if (m_dwCardType == kCardTypeGeneric)
    {
        m_pProfileManager = std::make_unique<CDispatchDriver>();
        if (!m_pProfileManager->CreateDispatch(kGenericProfileManagerProgId) || m_bClosing)
        {
            CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix:: Unable to Create ProfileManager object");
            return false;
        }
        if (m_pProfileManager->CallLong(PROFILE_MANAGER_INIT, {CComVariant(store)}) != 0)
        {
            CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix:: Unable to Init ProfileManager object");
            return false;
        }
        return true;
    }
    m_pProfileManager15 = std::make_unique<CProfileManager15>();
    if (!m_pProfileManager15->Create("ProfileManager", WS_CHILD, empty, m_pHostFrame.get(),
                                     kProfileManagerControlId) ||
        m_bClosing)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix:: Unable to Create ProfileManager15 object");
        return false;
    }
    if (m_pProfileManager15->Control().CallLong(PROFILE_MANAGER_INIT, {CComVariant(store)}) != 0)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix:: Unable to Init ProfileManager15 object");
        return false;
    }
    return true;
}

CComVariant GprsModemNwtPhoenix::CallProfileManager(DISPID dispid, const CDispatchArgs& args)
{
    if (m_pProfileManager)
        return m_pProfileManager->Call(dispid, args);
    if (m_pProfileManager15)
        return m_pProfileManager15->Control().Call(dispid, args);
    throw COleException(E_POINTER);
}

void GprsModemNwtPhoenix::LoadSmsCodec()
{
    if (!m_SmsCodec.Load(kSmsCodecLibrary))
    {
        CDiagnostic::Log(LOG_CATEGORY,
                         "GprsModemNwtPhoenix :: LoadLibrary failed for NwtPhoenixSMSCodecWrapper "
                         "dll, will not be able to read and send SMS");
        return;
    }
    static const LIBRARY_ENTRY<PHOENIX_SMS_CODEC> kEntries[] = {
        WAN_LIBRARY_ENTRY(PHOENIX_SMS_CODEC, SetDeviceType),
        WAN_LIBRARY_ENTRY(PHOENIX_SMS_CODEC, DecodeToFormatedData),
        WAN_LIBRARY_ENTRY(PHOENIX_SMS_CODEC, EncodeToRawData),
        WAN_LIBRARY_ENTRY(PHOENIX_SMS_CODEC, GetDeviceProp),
    };
    PHOENIX_SMS_CODEC codec;
    const bool complete = m_SmsCodec.ResolveEntries(codec, kEntries).AllRequiredFound();
    m_Codec = complete ? codec : PHOENIX_SMS_CODEC{};
    m_bSmsReady = complete ? 1 : 0;
    // The caller's first request about a storage may come before any poll of the store.
    if (complete)
        SetSmsStorages();
}

long GprsModemNwtPhoenix::ReadDeviceState()
{
    return m_pClient && *m_pClient ? m_pClient->CallLong(CLIENT_GET_DEVICE_STATE) : STATE_UNKNOWN;
}

bool GprsModemNwtPhoenix::DoQueryRevisionNumber(PHOENIX_ACTION_PARAM*)
{
    try
    {
        const CString software = Trimmed(Client().CallString(CLIENT_GET_SOFTWARE_VERSION));
        if (!software.IsEmpty())
            SetFwVersionValue(software);
        const CString hardware = Trimmed(Client().CallString(CLIENT_GET_HARDWARE_VERSION));
        SetHwVersionValue(hardware);
        CDiagnostic::Logf(
            LOG_CATEGORY,
            "GprsModemNwtPhoenix: QueryRevisionNumber returned Software version %s, Hardware Version %s",
            software.GetString(), hardware.GetString());
        return !software.IsEmpty();
    }
    catch (const COleException& e)
    {
        LogException("GetSoftwareVersion", e);
        return false;
    }
}

bool GprsModemNwtPhoenix::DoClose(PHOENIX_ACTION_PARAM*)
{
    if (m_hStopEvent.IsValid())
        ::SetEvent(m_hStopEvent);
    try
    {
        if (m_bOpened && m_bConnected && m_pClient && *m_pClient)
        {
            CComVariant state;
            m_pClient->Call(CLIENT_GET_CONNECTION_STATE, CDispatchArgs().AddRef(state));
            if (state.ToLong() == kConnectionStateUp)
                m_pClient->Call(CLIENT_DISCONNECT);
        }
    }
    catch (const COleException& e)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNwtPhoenix::CloseDeviceexception scode %d",
                          static_cast<int>(e.m_sc));
    }

    m_pProfileManager.reset();
    if (m_pProfileManager15)
    {
        m_pProfileManager15->DestroyWindow();
        m_pProfileManager15.reset();
    }
    if (m_pEventSink)
    {
        m_pEventSink->Disconnect();
        m_pEventSink->Release();
        m_pEventSink = nullptr;
    }
    m_pBlazeDispatch.reset();
    if (m_pBlazeWrapper)
    {
        m_pBlazeWrapper->DestroyWindow();
        m_pBlazeWrapper.reset();
    }
    m_bSmsReady = 0;
    m_Codec = PHOENIX_SMS_CODEC{};
    m_SmsCodec.Free();
    if (m_pHostFrame)
    {
        m_pHostFrame->m_pDriver = nullptr;
        m_pHostFrame->DestroyWindow();
        m_pHostFrame.reset();
    }
    if (m_pClient)
    {
        // The server finishes its own work for this client before the object goes. A plain wait: the
        // abort event is set on every close, and the pause is for the close.
        m_pClient->ReleaseDispatch();
        ::Sleep(kClientReleaseSettleMs);
        m_pClient.reset();
    }
    if (m_bComInitialized)
    {
        m_bComInitialized = false;
        ::Sleep(kComUninitializeSettleMs);
        ::CoUninitialize();
    }
    FlushEventQueue();
    return true;
}
