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

// The SWI entries that the driver calls directly, in the order they are looked up after the two of the
// link to the card; all are required. Nine SMS entries are exported under their decorated names, and
// SwiGetIddId is the library's own spelling.
#define WAN_SWI_GSM_ENTRIES(ROW, ROW_AS)                                                                     \
    ROW(SWI_REGISTER_FN, SwiRegisterCallback)                                                                \
    ROW(SWI_VALUE_FN, SwiNotify)                                                                             \
    ROW(SWI_ENTRY, SwiStopNotify)                                                                            \
    ROW(SWI_ENTRY, SwiGetDeviceID)                                                                           \
    ROW(SWI_TEXT_FN, SwiGetFirmwareVersion)                                                                  \
    ROW(SWI_TEXT_FN, SwiGetFirmwareBuildDate)                                                                \
    ROW(SWI_ENTRY, SwiGetHardwareVersion)                                                                    \
    ROW(SWI_TEXT_FN, SwiGetBootVersion)                                                                      \
    ROW(SWI_ENTRY, SwiGetRoamingState)                                                                       \
    ROW(SWI_ENTRY, SwiGetNetworkProviderID)                                                                  \
    ROW(SWI_TRAFFIC_FN, SwiGetTrafficStatistics)                                                             \
    ROW(SWI_OPTIMIZE_TCP_FN, SwiOptimizeTcp)                                                                 \
    ROW(SWI_IMSI_FN, SwiGetIMSI)                                                                             \
    ROW(SWI_VALUE_FN, SwiSetHostStartup)                                                                     \
    ROW(SWI_RECORD_FN<SWI_STRUCT_Imei>, SwiGetImei)                                                          \
    ROW(SWI_ENTRY, SwiModemReset)                                                                            \
    ROW(SWI_ENTRY, SwiGetSerialNumber)                                                                       \
    ROW(SWI_ENTRY, SwiGetFirmwareRevision)                                                                   \
    ROW(SWI_TIMEOUT_FN, SwiStopAllNotif)                                                                     \
    ROW(SWI_ENTRY, SwiEnableNotif)                                                                           \
    ROW(SWI_DWORD_OUT_FN, SwiGetAirCardType)                                                                 \
    ROW(SWI_ENTRY, SwiGetCellID)                                                                             \
    ROW(SWI_ENTRY, SwiGetServiceStatusEx)                                                                    \
    ROW(SWI_TIMEOUT_FN, SwiResetTrafficStatistics)                                                           \
    ROW(SWI_ENTRY, SwiGetRssiBer)                                                                            \
    ROW(SWI_TEXT_FN, SwiGetIPAddress)                                                                        \
    ROW(SWI_ENTRY, SwiGetNetworkStatus)                                                                      \
    ROW(SWI_ENTRY, SwiGetPLMNMode)                                                                           \
    ROW(SWI_SET_PLMN_MODE_FN, SwiSetPLMNMode)                                                                \
    ROW(SWI_TIMEOUT_FN, SwiStartPLMNSearch)                                                                  \
    ROW(SWI_RECORD_FN<SWI_STRUCT_PlmnSelection>, SwiGetPLMNSelection)                                        \
    ROW(SWI_ENTRY, SwiGetDataCounters)                                                                       \
    ROW(SWI_ENTRY, SwiClearDataCounters)                                                                     \
    ROW(SWI_RECORD_FN<SWI_STRUCT_ProfileSummary>, SwiGetProfileSummary)                                      \
    ROW(SWI_NUMBERED_RECORD_FN<SWI_STRUCT_Profile>, SwiGetProfile)                                           \
    ROW(SWI_NUMBERED_RECORD_FN<SWI_STRUCT_Profile>, SwiSetProfile)                                           \
    ROW(SWI_VALUE_FN, SwiEraseProfile)                                                                       \
    ROW(SWI_ACTIVATE_FN, SwiActivateProfile)                                                                 \
    ROW(SWI_RECORD_FN<SWI_STRUCT_PhonebookAvailable>, SwiGetPhonebookAvailable)                              \
    ROW(SWI_RECORD_FN<SWI_STRUCT_PhonebookSize>, SwiGetPhonebookSize)                                        \
    ROW(SWI_RECORD_FN<SWI_STRUCT_PhonebookEntry>, SwiGetPhonebookEntry)                                      \
    ROW(SWI_RECORD_FN<SWI_STRUCT_PhonebookEntry>, SwiAddPhonebookEntry)                                      \
    ROW(SWI_RECORD_FN<SWI_STRUCT_PhonebookEntry>, SwiEditPhonebookEntry)                                     \
    ROW(SWI_RECORD_FN<SWI_STRUCT_PhonebookDelete>, SwiDeletePhonebookEntry)                                  \
    ROW(SWI_RECORD_FN<SWI_STRUCT_SIM_Verify>, SwiSetSimVerify)                                               \
    ROW(SWI_RECORD_FN<SWI_STRUCT_SIM_EnableLock>, SwiSetSimLock)                                             \
    ROW(SWI_RECORD_FN<SWI_STRUCT_SIM_LockStatus>, SwiGetSimLock)                                             \
    ROW(SWI_RECORD_FN<SWI_STRUCT_SIM_Password>, SwiSetSimPassword)                                           \
    ROW(SWI_ENTRY, SwiGetFeatureCustomizations)                                                              \
    ROW(SWI_BYTE_OUT_FN, SwiGetModemDisable)                                                                 \
    ROW(SWI_VALUE_FN, SwiSetModemDisable)                                                                    \
    ROW(SWI_RECORD_FN<SWI_STRUCT_BandInfo>, SwiGetBandInfo)                                                  \
    ROW(SWI_RECORD_FN<SWI_STRUCT_Band>, SwiSetBandInfo)                                                      \
    ROW_AS(SWI_RECORD_FN<SWI_STRUCT_SMS_Status>, SwiGetSMSMessageStatus,                                     \
           "?SwiGetSMSMessageStatus@@YA?AW4SWI_RCODE@@PAUSWI_STRUCT_SMS_Status@@K@Z")                        \
    ROW_AS(SWI_RECORD_FN<SWI_STRUCT_SMS_RetrieveSms>, SwiRetrieveSMSMessage,                                 \
           "?SwiRetrieveSMSMessage@@YA?AW4SWI_RCODE@@PAUSWI_STRUCT_SMS_RetrieveSms@@K@Z")                    \
    ROW_AS(SWI_DELETE_SMS_FN, SwiDeleteSMS, "?SwiDeleteSMS@@YA?AW4SWI_RCODE@@GK@Z")                          \
    ROW_AS(SWI_RECORD_FN<SWI_STRUCT_SMS_Param>, SwiGetSmsParam,                                              \
           "?SwiGetSmsParam@@YA?AW4SWI_RCODE@@PAUSWI_STRUCT_SMS_Param@@K@Z")                                 \
    ROW_AS(SWI_SET_SMS_PARAM_FN, SwiSetSmsParam,                                                             \
           "?SwiSetSmsParam@@YA?AW4SWI_RCODE@@PBUSWI_STRUCT_SMS_Param@@K@Z")                                 \
    ROW_AS(SWI_RECORD_FN<SWI_STRUCT_SMS_StoreSms>, SwiStoreSMSMessage,                                       \
           "?SwiStoreSMSMessage@@YA?AW4SWI_RCODE@@PAUSWI_STRUCT_SMS_StoreSms@@K@Z")                          \
    ROW_AS(SWI_TIMEOUT_FN, SwiSendSMS, "?SwiSendSMS@@YA?AW4SWI_RCODE@@K@Z")                                  \
    ROW_AS(SWI_STORE_EXP_FN, SwiStoreSMSMessageExp,                                                          \
           "?SwiStoreSMSMessageExp@@YA?AW4SWI_RCODE@@PAUSWI_STRUCT_SMS_StoreSms@@PAH1K@Z")                   \
    ROW_AS(SWI_TIMEOUT_FN, SwiSendSMSExp, "?SwiSendSMSExp@@YA?AW4SWI_RCODE@@K@Z")                            \
    ROW(SWI_RECORD_FN<SWI_STRUCT_GsmProfileSummary>, SwiGetGsmProfileSummary)                                \
    ROW(SWI_RECORD_FN<SWI_STRUCT_IpAddressEx>, SwiGetIPAddressEx)                                            \
    ROW(SWI_RECORD_FN<SWI_STRUCT_GsmProfileBasic>, SwiGetGsmProfileBasic)                                    \
    ROW(SWI_RECORD_FN<SWI_STRUCT_GsmProfileQos>, SwiGetGsmProfileQos)                                        \
    ROW(SWI_RECORD_FN<SWI_STRUCT_GsmProfileDns>, SwiGetGsmProfileDns)                                        \
    ROW(SWI_ENTRY, SwiGetGsmProfileTft)                                                                      \
    ROW(SWI_RECORD_VALUE_FN<SWI_STRUCT_GsmProfileBasic>, SwiSetGsmProfileBasic)                              \
    ROW(SWI_RECORD_VALUE_FN<SWI_STRUCT_GsmProfileQos>, SwiSetGsmProfileQos)                                  \
    ROW(SWI_RECORD_VALUE_FN<SWI_STRUCT_GsmProfileDns>, SwiSetGsmProfileDns)                                  \
    ROW(SWI_ENTRY, SwiSetGsmProfileTft)                                                                      \
    ROW(SWI_RECORD_FN<SWI_STRUCT_IccId>, SwiGetIddId)                                                        \
    ROW(SWI_RECORD_FN<SWI_STRUCT_SIM_Authentication>, SwiSetSimAuthentication)

// The link to the card, looked up first; the binding counts its opens, so only it calls them.
#define WAN_SWI_GSM_LINK_ENTRIES(ROW)                                                                        \
    ROW(SWI_OPEN_FN, SwiApiOpenEx)                                                                           \
    ROW(SWI_CLOSE_FN, SwiApiClose)

// The power API, all six required.
#define WAN_SWI_POWER_ENTRIES(ROW)                                                                           \
    ROW(SWIHW_VOID_FN, SwiHWInitialize)                                                                      \
    ROW(SWIHW_VOID_FN, SwiHWUnInitialize)                                                                    \
    ROW(SWIHW_SET_POWER_FN, SwiHWSetPower)                                                                   \
    ROW(SWIHW_GET_POWER_FN, SwiHWGetPower)                                                                   \
    ROW(SWIHW_OEMID_FN, SwiHWGetOEMIDStrA)                                                                   \
    ROW(SWIHW_REGISTER_FN, SwiHWRegisterCallback)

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
    WAN_SWI_GSM_ENTRIES(WAN_LIBRARY_MEMBER, WAN_LIBRARY_MEMBER_AS)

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
    WAN_SWI_POWER_ENTRIES(WAN_LIBRARY_MEMBER)
    volatile DWORD m_dwPowerThreadId = 0;
    WAN_SWI_GSM_LINK_ENTRIES(WAN_LIBRARY_MEMBER)
};
