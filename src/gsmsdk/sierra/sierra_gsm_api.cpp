// The SWI library and its power API: loading, the entry table, the open count and the power thread.
#include "gsmsdk/sierra/sierra_gsm_api.h"

#include "device/sdk/library_binding.h"
#include "platform/thread.h"
#include "support/sondrel/diagnostic.h"

#include <cstdio>
#include <iterator>
#include <string>

namespace
{

constexpr const char* LOG_CATEGORY = "GSM DEVICE";
constexpr char kSwiLibraryName[] = "Swi32_ac710.dll";
constexpr wchar_t kPowerApiName[] = L"SwiHpAux.dll";
constexpr wchar_t kPowerApiSubPath[] = L"\\Win32\\Unicode\\SwiHpAux.dll";

constexpr DWORD kPowerThreadStopMs = 10000;
constexpr DWORD kCloseSettleMs = 1000;
constexpr int kPowerNotAvailable = 1;
constexpr int kPowerThreadNoWindow = -3;

using LIBRARY_BINDING = CSierraGsmApi;

constexpr VENDOR_LIBRARY_LOG kLog = {
    .pszCategory = LOG_CATEGORY,
    .pszMissing = "Missing Sierra %s",
    .pszLoaded = "CSierraGsmApi %s %s",
    .pszEntryMissing = "Sierra GSM API entry %s not found",
};
// The power API is loaded by a wide path.
constexpr VENDOR_LIBRARY_LOG kPowerApiLog = {
    .pszCategory = LOG_CATEGORY,
    .pszMissing = "Missing Sierra %S",
    .pszLoaded = "CSierraGsmApi %S %s",
    .pszEntryMissing = "Sierra GSM API entry %s not found",
};

// The module handle of this library, which owns the power window's class.
HINSTANCE OwnModule()
{
    HMODULE hModule = nullptr;
    ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                             GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCSTR>(&OwnModule), &hModule);
    return hModule;
}

std::wstring ExpandPath(const wchar_t* pszPath)
{
    const DWORD nLength = ::ExpandEnvironmentStringsW(pszPath, nullptr, 0);
    if (nLength == 0)
        return pszPath;
    std::wstring expanded(nLength, L'\0');
    ::ExpandEnvironmentStringsW(pszPath, expanded.data(), nLength);
    expanded.resize(nLength - 1);
    return expanded;
}

} // namespace

CSierraGsmApi* CSierraGsmApi::GetInstance(bool bUsePowerApi, const wchar_t* pszPowerApiPath)
{
    return Acquire(bUsePowerApi, pszPowerApiPath);
}

HMODULE CSierraGsmApi::GetSwiModule()
{
    CSingleLock lock(&s_ModuleLock, TRUE);
    return s_hSwiModule;
}

CSierraGsmApi::CSierraGsmApi(bool bUsePowerApi, const wchar_t* pszPowerApiPath)
    : m_hInstance(OwnModule()), m_hReadyEvent(::CreateEventA(nullptr, TRUE, FALSE, nullptr))
{
    std::snprintf(m_szWindowClass, sizeof(m_szWindowClass), "PowerApiWindowClass%d_%d_%d",
                  static_cast<int>(::GetCurrentProcessId()), static_cast<int>(::GetCurrentThreadId()),
                  static_cast<int>(::GetTickCount()));
    if (!LoadSwiLibrary())
        return;
    if (bUsePowerApi)
        LoadPowerApi(pszPowerApiPath);
}

bool CSierraGsmApi::LoadSwiLibrary()
{
    if (!LoadVendorLibrary(m_SwiLibrary, kSwiLibraryName, kLog))
        return false;
    static constexpr LIBRARY_ENTRY<LIBRARY_BINDING> kSwiEntries[] = {
        WAN_SWI_GSM_LINK_ENTRIES(WAN_LIBRARY_ROW) WAN_SWI_GSM_ENTRIES(WAN_LIBRARY_ROW, WAN_LIBRARY_ROW_AS)};
    static_assert(std::size(kSwiEntries) == 76);
    if (!ResolveVendorEntries(m_SwiLibrary, *this, kSwiEntries, kLog).AllRequiredFound())
    {
        m_SwiLibrary.Free();
        return false;
    }
    CSingleLock lock(&s_ModuleLock, TRUE);
    s_hSwiModule = m_SwiLibrary.GetHandle();
    return true;
}

void CSierraGsmApi::LoadPowerApi(const wchar_t* pszPowerApiPath)
{
    const std::wstring path = pszPowerApiPath && *pszPowerApiPath
                                  ? ExpandPath(pszPowerApiPath) + kPowerApiSubPath
                                  : std::wstring(kPowerApiName);
    if (!LoadVendorLibrary(m_PowerApiLibrary, path.c_str(), kPowerApiLog))
        return;
    static constexpr LIBRARY_ENTRY<LIBRARY_BINDING> kPowerEntries[] = {
        WAN_SWI_POWER_ENTRIES(WAN_LIBRARY_ROW)};
    if (ResolveVendorEntries(m_PowerApiLibrary, *this, kPowerEntries, kPowerApiLog).AllRequiredFound())
    {
        StartPowerThread();
        return;
    }
    // Without all six the power operations answer 1.
    ClearLibraryEntries(*this, kPowerEntries);
    m_PowerApiLibrary.Free();
}

CSierraGsmApi::~CSierraGsmApi()
{
    StopPowerThread();
    if (m_SwiLibrary.IsLoaded())
    {
        CloseOnDestruction();
        if (m_bDontUnload)
        {
            CDiagnostic::Log(LOG_CATEGORY,
                             "CSierraGsmApi: a previous SwiApiClose call failed skipping dll unload");
            m_SwiLibrary.Detach();
        }
        else
        {
            m_SwiLibrary.Free();
        }
        CSingleLock lock(&s_ModuleLock, TRUE);
        s_hSwiModule = nullptr;
    }
    m_PowerApiLibrary.Free();
}

void CSierraGsmApi::CloseOnDestruction()
{
    CSingleLock lock(&m_Lock, TRUE);
    if (!m_SwiApiClose || m_nOpenCount == 0)
        return;
    if (const SWI_RCODE code = m_SwiApiClose())
    {
        CDiagnostic::Logf(
            LOG_CATEGORY,
            "CSierraGsmApi: SwiApiClose call failed in destructor: Returned Error Code: %d, We will "
            "not unload the dll",
            static_cast<int>(code));
        m_bDontUnload = true;
    }
    ::Sleep(kCloseSettleMs);
    m_nOpenCount = 0;
}

// --- the link to the card ------------------------------------------------------------------------------

SWI_RCODE CSierraGsmApi::SwiApiOpenEx(DWORD dwCardType, DWORD dwReserved)
{
    CSingleLock lock(&m_Lock, TRUE);
    if (!m_SwiApiOpenEx)
        return SWI_RCODE_NOT_SUPPORTED;
    const SWI_RCODE code = m_SwiApiOpenEx(dwCardType, dwReserved);
    if (code == SWI_RCODE_OK)
        ++m_nOpenCount;
    return code;
}

SWI_RCODE CSierraGsmApi::SwiApiClose()
{
    CSingleLock lock(&m_Lock, TRUE);
    if (m_nOpenCount > 1)
    {
        --m_nOpenCount;
        return SWI_RCODE_OK;
    }
    if (m_nOpenCount != 1 || !m_SwiApiClose)
        return SWI_RCODE_OK;
    const SWI_RCODE code = m_SwiApiClose();
    m_nOpenCount = 0;
    if (code != SWI_RCODE_OK)
    {
        m_bDontUnload = true;
        CDiagnostic::Logf(
            LOG_CATEGORY,
            "CSierraGsmApi: SwiApiClose call failed: Returned Error Code: %d, We will not unload the dll",
            static_cast<int>(code));
    }
    return code;
}

// --- the power thread ------------------------------------------------------------------------------------

bool CSierraGsmApi::StartPowerThread()
{
    if (m_hPowerThread.IsValid())
        return false;
    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &CSierraGsmApi::PowerWindowProc;
    windowClass.hInstance = m_hInstance;
    windowClass.lpszClassName = m_szWindowClass;
    if (!::RegisterClassA(&windowClass))
        return false;
    m_dwPowerThreadId = 0;
    ::ResetEvent(m_hReadyEvent);
    unsigned threadId = 0;
    m_hPowerThread = BeginThreadEx(&CSierraGsmApi::PowerThreadEntry, this, 0, &threadId);
    if (!m_hPowerThread.IsValid())
    {
        ::UnregisterClassA(m_szWindowClass, m_hInstance);
        return false;
    }
    m_dwPowerThreadId = threadId;
    const HANDLE readyOrEnded[] = {m_hReadyEvent.Get(), m_hPowerThread.Get()};
    ::WaitForMultipleObjects(2, readyOrEnded, FALSE, INFINITE);
    return true;
}

unsigned __stdcall CSierraGsmApi::PowerThreadEntry(void* pThis)
{
    return static_cast<CSierraGsmApi*>(pThis)->PowerThread();
}

unsigned CSierraGsmApi::PowerThread()
{
    m_bPowerApiReady = false;
    if (m_SwiHWInitialize() >= 0)
        m_bPowerApiReady = true;
    const HWND hWnd = ::CreateWindowExA(0, m_szWindowClass, m_szWindowClass, WS_OVERLAPPEDWINDOW, 0, 0, 0, 0,
                                        nullptr, nullptr, m_hInstance, nullptr);
    if (!hWnd)
    {
        m_dwPowerThreadId = 0;
        return static_cast<unsigned>(kPowerThreadNoWindow);
    }
    ::SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_hPowerWnd = hWnd;
    ::SetEvent(m_hReadyEvent);
    MSG msg;
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0)
    {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    m_SwiHWUnInitialize();
    m_hPowerWnd = nullptr;
    m_dwPowerThreadId = 0;
    return 0;
}

LRESULT CALLBACK CSierraGsmApi::PowerWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* pThis = reinterpret_cast<CSierraGsmApi*>(::GetWindowLongPtrA(hWnd, GWLP_USERDATA));
    switch (message)
    {
    case WM_POWERAPI_SETPOWER:
    case WM_POWERAPI_GETPOWER:
    case WM_POWERAPI_GETOEMID:
    case WM_POWERAPI_REGISTERCALLBACK:
        if (auto* pRequest = reinterpret_cast<POWER_API_REQUEST*>(lParam); pRequest && pThis)
        {
            pRequest->nResult = pThis->CallPowerEntry(message, *pRequest);
            ::SetEvent(pRequest->hDone);
        }
        return 0;
    case WM_POWERAPI_SHUTDOWN:
        ::DestroyWindow(hWnd);
        return 0;
    case WM_NCDESTROY:
        ::PostQuitMessage(0);
        break;
    default:
        break;
    }
    return ::DefWindowProcA(hWnd, message, wParam, lParam);
}

int CSierraGsmApi::CallPowerEntry(UINT message, const POWER_API_REQUEST& request)
{
    switch (message)
    {
    case WM_POWERAPI_SETPOWER:
        return m_SwiHWSetPower ? m_SwiHWSetPower(request.nArgument) : kPowerNotAvailable;
    case WM_POWERAPI_GETPOWER:
        return m_SwiHWGetPower ? m_SwiHWGetPower(static_cast<int*>(request.pArgument)) : kPowerNotAvailable;
    case WM_POWERAPI_GETOEMID:
        return m_SwiHWGetOEMIDStrA ? m_SwiHWGetOEMIDStrA(static_cast<char*>(request.pArgument))
                                   : kPowerNotAvailable;
    case WM_POWERAPI_REGISTERCALLBACK:
        return m_SwiHWRegisterCallback
                   ? m_SwiHWRegisterCallback(reinterpret_cast<SWIHW_NOTIFY_CALLBACK>(request.pArgument))
                   : kPowerNotAvailable;
    default:
        return kPowerNotAvailable;
    }
}

void CSierraGsmApi::StopPowerThread()
{
    if (!m_hPowerThread.IsValid())
        return;
    if (const HWND hWnd = m_hPowerWnd)
        ::PostMessageA(hWnd, WM_POWERAPI_SHUTDOWN, 0, 0);
    if (WaitOrTerminateThread(m_hPowerThread, kPowerThreadStopMs, static_cast<DWORD>(-1)) ==
        THREAD_STOP_TERMINATED)
        CDiagnostic::Log(LOG_CATEGORY,
                         "CSierraGsmApi: Warning,  Power thread did not shutdown,  terminating.\n");
    m_hPowerThread.Close();
    m_dwPowerThreadId = 0;
    m_hPowerWnd = nullptr;
    ::UnregisterClassA(m_szWindowClass, m_hInstance);
}

template <typename DIRECT>
int CSierraGsmApi::RunPowerRequest(UINT message, int nArgument, void* pArgument, DIRECT&& direct)
{
    const HWND hWnd = m_hPowerWnd;
    if (!hWnd || !m_bPowerApiReady || !m_hPowerThread.IsValid())
        return kPowerNotAvailable;
    if (::GetCurrentThreadId() == m_dwPowerThreadId)
        return direct();
    POWER_API_REQUEST request = {};
    request.nArgument = nArgument;
    request.pArgument = pArgument;
    request.nResult = kPowerNotAvailable;
    CHandle hDone(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    request.hDone = hDone;
    if (!hDone.IsValid() || !::PostMessageA(hWnd, message, 0, reinterpret_cast<LPARAM>(&request)))
        return kPowerNotAvailable;
    // The request lives on this stack, so the wait ends only when the power thread is done with it:
    // it answered, or it ended.
    const HANDLE doneOrEnded[] = {hDone.Get(), m_hPowerThread.Get()};
    ::WaitForMultipleObjects(2, doneOrEnded, FALSE, INFINITE);
    return request.nResult;
}

int CSierraGsmApi::SwiHWSetPower(int nState)
{
    return RunPowerRequest(WM_POWERAPI_SETPOWER, nState, nullptr,
                           [&] { return m_SwiHWSetPower ? m_SwiHWSetPower(nState) : kPowerNotAvailable; });
}

int CSierraGsmApi::SwiHWGetPower(int* pState)
{
    return RunPowerRequest(WM_POWERAPI_GETPOWER, 0, pState,
                           [&] { return m_SwiHWGetPower ? m_SwiHWGetPower(pState) : kPowerNotAvailable; });
}

int CSierraGsmApi::SwiHWRegisterCallback(SWIHW_NOTIFY_CALLBACK pfnCallback)
{
    return RunPowerRequest(
        WM_POWERAPI_REGISTERCALLBACK, 0, reinterpret_cast<void*>(pfnCallback),
        [&] { return m_SwiHWRegisterCallback ? m_SwiHWRegisterCallback(pfnCallback) : kPowerNotAvailable; });
}
