// CSierraGsmApi: the process-wide binding of the Sierra Wireless SWI library for GSM cards
// ("Swi32_ac710.dll") and, optionally, of its power API ("SwiHpAux.dll").
//
// The first user's choice of power API holds for the binding's life; every later user only counts.
// The power API must be called on the thread that initialised it, so the binding runs a power thread
// with a hidden window: the power operations post a request to that window and wait for the answer,
// except on the power thread itself, where they call the entry directly.
//
// Threads: GetInstance and Release under the class lock from any thread; the open and close wrappers
// under the instance lock; the driver calls the function-pointer members from its own threads without
// a lock of this class.
#pragma once

#include "gsmsdk/sierra/swi_records.h"
#include "platform/handles.h"
#include "platform/library.h"

#include <windows.h>

// The power window's messages.
constexpr UINT WM_POWERAPI_SETPOWER = 0x8064;
constexpr UINT WM_POWERAPI_GETPOWER = 0x8065;
constexpr UINT WM_POWERAPI_GETOEMID = 0x8066;
constexpr UINT WM_POWERAPI_REGISTERCALLBACK = 0x8067;
constexpr UINT WM_POWERAPI_SHUTDOWN = 0x8068;

// What a caller hands to the power window with a request message. The caller allocates it and waits
// for hDone before it frees it.
struct POWER_API_REQUEST
{
    int nArgument; // the power state of a set request
    DWORD dwReserved1;
    void* pArgument; // result location, buffer or callback
#if !defined(_WIN64)
    DWORD dwReserved2;
#endif
    int nResult; // preset to 1
    HANDLE hDone;
};
#if !defined(_WIN64)
static_assert(sizeof(POWER_API_REQUEST) == 24 && offsetof(POWER_API_REQUEST, nResult) == 16);
#endif

class CSierraGsmApi : public CSharedLibraryBinding<CSierraGsmApi>
{
public:
    // Entry types of the SWI library. Entries that no driver road calls are only resolved.
    using SWI_ENTRY = void(SWI_CALL*)();
    using SWI_TIMEOUT_FN = SWI_RCODE(SWI_CALL*)(DWORD timeoutMs);
    using SWI_VALUE_FN = SWI_RCODE(SWI_CALL*)(DWORD value, DWORD timeoutMs);
    using SWI_TEXT_FN = SWI_RCODE(SWI_CALL*)(char* buffer, DWORD size, DWORD timeoutMs);
    using SWI_OPEN_FN = SWI_RCODE(SWI_CALL*)(DWORD cardType, DWORD reserved);
    using SWI_CLOSE_FN = SWI_RCODE(SWI_CALL*)();
    using SWI_REGISTER_FN = SWI_RCODE(SWI_CALL*)(SWI_NOTIFY_CALLBACK callback);
    using SWI_DWORD_OUT_FN = SWI_RCODE(SWI_CALL*)(DWORD* value, DWORD timeoutMs);
    using SWI_BYTE_OUT_FN = SWI_RCODE(SWI_CALL*)(BYTE* value, DWORD timeoutMs);
    using SWI_IMSI_FN = SWI_RCODE(SWI_CALL*)(char* msin, DWORD size, DWORD* mcc, DWORD* mnc, DWORD timeoutMs);
    template <typename RECORD> using SWI_RECORD_FN = SWI_RCODE(SWI_CALL*)(RECORD* record, DWORD timeoutMs);
    template <typename RECORD>
    using SWI_NUMBERED_RECORD_FN = SWI_RCODE(SWI_CALL*)(RECORD* record, DWORD number, DWORD timeoutMs);
    template <typename RECORD>
    using SWI_RECORD_VALUE_FN = SWI_RCODE(SWI_CALL*)(RECORD record, DWORD timeoutMs);
    using SWI_ACTIVATE_FN = SWI_RCODE(SWI_CALL*)(DWORD profile, BOOL activate, DWORD timeoutMs);
    using SWI_TRAFFIC_FN = SWI_RCODE(SWI_CALL*)(DWORD* sent, DWORD* received, DWORD timeoutMs);
    using SWI_DELETE_SMS_FN = SWI_RCODE(SWI_CALL*)(WORD messageId, DWORD timeoutMs);
    using SWI_SET_SMS_PARAM_FN = SWI_RCODE(SWI_CALL*)(const SWI_STRUCT_SMS_Param* param, DWORD timeoutMs);
    using SWI_STORE_EXP_FN = SWI_RCODE(SWI_CALL*)(SWI_STRUCT_SMS_StoreSms* message, int* needed, int* stored,
                                                  DWORD timeoutMs);
    using SWI_SET_PLMN_MODE_FN = SWI_RCODE(SWI_CALL*)(SWI_STRUCT_PlmnSelection network, DWORD timeoutMs);
    using SWI_OPTIMIZE_TCP_FN = SWI_RCODE(SWI_CALL*)(SWI_STRUCT_Tcp tcp);

    // Entry types of the power API.
    using SWIHW_VOID_FN = int(SWI_CALL*)();
    using SWIHW_SET_POWER_FN = int(SWI_CALL*)(int state);
    using SWIHW_GET_POWER_FN = int(SWI_CALL*)(int* state);
    using SWIHW_OEMID_FN = int(SWI_CALL*)(char* buffer);
    using SWIHW_REGISTER_FN = int(SWI_CALL*)(SWIHW_NOTIFY_CALLBACK callback);

    // The binding with one more user; the first call makes it. Null when the SWI library or one of its
    // entries is missing. Every successful call is matched by Release.
    static CSierraGsmApi* GetInstance(bool bUsePowerApi, const wchar_t* pszPowerApiPath);
    static int GetUserCount() { return CSharedLibraryBinding::GetUserCount(); }
    // The SWI library's handle while it is kept loaded, else null.
    static HMODULE GetSwiModule();

    // Opens the library's link to the card, counting successful opens; 10 when the entry is missing.
    SWI_RCODE SwiApiOpenEx(DWORD dwCardType, DWORD dwReserved);
    // Closes the link when the last open is closed; 0 when no call was made.
    SWI_RCODE SwiApiClose();

    // The power API on the power thread; 1 when it is not available.
    int SwiHWSetPower(int nState);
    int SwiHWGetPower(int* pState);
    int SwiHWRegisterCallback(SWIHW_NOTIFY_CALLBACK pfnCallback);

    // For the binding's own threads and tests: what CSharedLibraryBinding asks.
    bool IsBound() const noexcept { return s_hSwiModule != nullptr; }

    // --- the SWI entries ---------------------------------------------------------------------------
    SWI_REGISTER_FN m_SwiRegisterCallback = nullptr;
    SWI_VALUE_FN m_SwiNotify = nullptr;
    SWI_ENTRY m_SwiStopNotify = nullptr;
    SWI_ENTRY m_SwiGetDeviceID = nullptr;
    SWI_TEXT_FN m_SwiGetFirmwareVersion = nullptr;
    SWI_TEXT_FN m_SwiGetFirmwareBuildDate = nullptr;
    SWI_ENTRY m_SwiGetHardwareVersion = nullptr;
    SWI_TEXT_FN m_SwiGetBootVersion = nullptr;
    SWI_ENTRY m_SwiGetRoamingState = nullptr;
    SWI_ENTRY m_SwiGetNetworkProviderID = nullptr;
    SWI_TRAFFIC_FN m_SwiGetTrafficStatistics = nullptr;
    SWI_OPTIMIZE_TCP_FN m_SwiOptimizeTcp = nullptr;
    SWI_IMSI_FN m_SwiGetIMSI = nullptr;
    SWI_VALUE_FN m_SwiSetHostStartup = nullptr;
    SWI_RECORD_FN<SWI_STRUCT_Imei> m_SwiGetImei = nullptr;
    SWI_ENTRY m_SwiModemReset = nullptr;
    SWI_ENTRY m_SwiGetSerialNumber = nullptr;
    SWI_ENTRY m_SwiGetFirmwareRevision = nullptr;
    SWI_TIMEOUT_FN m_SwiStopAllNotif = nullptr;
    SWI_ENTRY m_SwiEnableNotif = nullptr;
    SWI_DWORD_OUT_FN m_SwiGetAirCardType = nullptr;
    SWI_ENTRY m_SwiGetCellID = nullptr;
    SWI_ENTRY m_SwiGetServiceStatusEx = nullptr;
    SWI_TIMEOUT_FN m_SwiResetTrafficStatistics = nullptr;
    SWI_ENTRY m_SwiGetRssiBer = nullptr;
    SWI_TEXT_FN m_SwiGetIPAddress = nullptr;
    SWI_ENTRY m_SwiGetNetworkStatus = nullptr;
    SWI_ENTRY m_SwiGetPLMNMode = nullptr;
    SWI_SET_PLMN_MODE_FN m_SwiSetPLMNMode = nullptr;
    SWI_TIMEOUT_FN m_SwiStartPLMNSearch = nullptr;
    SWI_RECORD_FN<SWI_STRUCT_PlmnSelection> m_SwiGetPLMNSelection = nullptr;
    SWI_ENTRY m_SwiGetDataCounters = nullptr;
    SWI_ENTRY m_SwiClearDataCounters = nullptr;
    SWI_RECORD_FN<SWI_STRUCT_ProfileSummary> m_SwiGetProfileSummary = nullptr;
    SWI_NUMBERED_RECORD_FN<SWI_STRUCT_Profile> m_SwiGetProfile = nullptr;
    SWI_NUMBERED_RECORD_FN<SWI_STRUCT_Profile> m_SwiSetProfile = nullptr;
    SWI_VALUE_FN m_SwiEraseProfile = nullptr;
    SWI_ACTIVATE_FN m_SwiActivateProfile = nullptr;
    SWI_RECORD_FN<SWI_STRUCT_PhonebookAvailable> m_SwiGetPhonebookAvailable = nullptr;
    SWI_RECORD_FN<SWI_STRUCT_PhonebookSize> m_SwiGetPhonebookSize = nullptr;
    SWI_RECORD_FN<SWI_STRUCT_PhonebookEntry> m_SwiGetPhonebookEntry = nullptr;
    SWI_RECORD_FN<SWI_STRUCT_PhonebookEntry> m_SwiAddPhonebookEntry = nullptr;
    SWI_RECORD_FN<SWI_STRUCT_PhonebookEntry> m_SwiEditPhonebookEntry = nullptr;
    SWI_RECORD_FN<SWI_STRUCT_PhonebookDelete> m_SwiDeletePhonebookEntry = nullptr;
    SWI_RECORD_FN<SWI_STRUCT_SIM_Verify> m_SwiSetSimVerify = nullptr;
    SWI_RECORD_FN<SWI_STRUCT_SIM_EnableLock> m_SwiSetSimLock = nullptr;
    SWI_RECORD_FN<SWI_STRUCT_SIM_LockStatus> m_SwiGetSimLock = nullptr;
    SWI_RECORD_FN<SWI_STRUCT_SIM_Password> m_SwiSetSimPassword = nullptr;
    SWI_ENTRY m_SwiGetFeatureCustomizations = nullptr;
    SWI_RECORD_FN<SWI_STRUCT_BandInfo> m_SwiGetBandInfo = nullptr;
    SWI_RECORD_FN<SWI_STRUCT_Band> m_SwiSetBandInfo = nullptr;
    SWI_RECORD_FN<SWI_STRUCT_SMS_Status> m_SwiGetSMSMessageStatus = nullptr;
    SWI_RECORD_FN<SWI_STRUCT_SMS_RetrieveSms> m_SwiRetrieveSMSMessage = nullptr;
    SWI_DELETE_SMS_FN m_SwiDeleteSMS = nullptr;
    SWI_RECORD_FN<SWI_STRUCT_SMS_Param> m_SwiGetSmsParam = nullptr;
    SWI_SET_SMS_PARAM_FN m_SwiSetSmsParam = nullptr;
    SWI_RECORD_FN<SWI_STRUCT_SMS_StoreSms> m_SwiStoreSMSMessage = nullptr;
    SWI_TIMEOUT_FN m_SwiSendSMS = nullptr;
    SWI_STORE_EXP_FN m_SwiStoreSMSMessageExp = nullptr;
    SWI_TIMEOUT_FN m_SwiSendSMSExp = nullptr;
    SWI_RECORD_FN<SWI_STRUCT_GsmProfileBasic> m_SwiGetGsmProfileBasic = nullptr;
    SWI_RECORD_FN<SWI_STRUCT_GsmProfileQos> m_SwiGetGsmProfileQos = nullptr;
    SWI_RECORD_FN<SWI_STRUCT_GsmProfileDns> m_SwiGetGsmProfileDns = nullptr;
    SWI_ENTRY m_SwiGetGsmProfileTft = nullptr;
    SWI_RECORD_VALUE_FN<SWI_STRUCT_GsmProfileBasic> m_SwiSetGsmProfileBasic = nullptr;
    SWI_RECORD_VALUE_FN<SWI_STRUCT_GsmProfileQos> m_SwiSetGsmProfileQos = nullptr;
    SWI_RECORD_VALUE_FN<SWI_STRUCT_GsmProfileDns> m_SwiSetGsmProfileDns = nullptr;
    SWI_ENTRY m_SwiSetGsmProfileTft = nullptr;
    SWI_RECORD_FN<SWI_STRUCT_GsmProfileSummary> m_SwiGetGsmProfileSummary = nullptr;
    SWI_RECORD_FN<SWI_STRUCT_IpAddressEx> m_SwiGetIPAddressEx = nullptr;
    SWI_BYTE_OUT_FN m_SwiGetModemDisable = nullptr;
    SWI_VALUE_FN m_SwiSetModemDisable = nullptr;
    // The library exports it under this spelling.
    SWI_RECORD_FN<SWI_STRUCT_IccId> m_SwiGetIddId = nullptr;
    SWI_RECORD_FN<SWI_STRUCT_SIM_Authentication> m_SwiSetSimAuthentication = nullptr;

    // SwiHWInitialize answered on the power thread; the power operations need it.
    volatile bool m_bPowerApiReady = false;

private:
    friend class CSharedLibraryBinding<CSierraGsmApi>;
    CSierraGsmApi(bool bUsePowerApi, const wchar_t* pszPowerApiPath);
    ~CSierraGsmApi();

    bool LoadSwiLibrary();
    void LoadPowerApi(const wchar_t* pszPowerApiPath);
    bool StartPowerThread();
    void StopPowerThread();
    void CloseOnDestruction();

    static unsigned __stdcall PowerThreadEntry(void* pThis);
    unsigned PowerThread();
    static LRESULT CALLBACK PowerWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    // Runs a request on the power thread, or directly when called there.
    template <typename DIRECT>
    int RunPowerRequest(UINT message, int nArgument, void* pArgument, DIRECT&& direct);
    int CallPowerEntry(UINT message, const POWER_API_REQUEST& request);

    static inline CCriticalSection s_ModuleLock; // over s_hSwiModule, which the power window reads
    static inline HMODULE s_hSwiModule = nullptr;

    CLibrary m_SwiLibrary;
    int m_nOpenCount = 0;
    CCriticalSection m_Lock; // over m_nOpenCount and the open and close calls
    bool m_bDontUnload = false;
    CLibrary m_PowerApiLibrary;
    char m_szWindowClass[100] = {};
    CHandle m_hPowerThread;
    HINSTANCE m_hInstance = nullptr;
    CHandle m_hReadyEvent;
    volatile HWND m_hPowerWnd = nullptr;
    SWIHW_VOID_FN m_SwiHWInitialize = nullptr;
    SWIHW_VOID_FN m_SwiHWUnInitialize = nullptr;
    SWIHW_SET_POWER_FN m_SwiHWSetPower = nullptr;
    SWIHW_GET_POWER_FN m_SwiHWGetPower = nullptr;
    SWIHW_OEMID_FN m_SwiHWGetOEMIDStrA = nullptr;
    SWIHW_REGISTER_FN m_SwiHWRegisterCallback = nullptr;
    volatile DWORD m_dwPowerThreadId = 0;
    SWI_OPEN_FN m_SwiApiOpenEx = nullptr;
    SWI_CLOSE_FN m_SwiApiClose = nullptr;
};
