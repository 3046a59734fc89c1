#include "device/ras/ras_helper.h"

#include "device/ras/ras_api.h"
#include "support/pellum/os_version.h"
#include "support/sondrel/diagnostic.h"

#include <raserror.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <new>

namespace
{

constexpr char kLogCategory[] = "RAS";
// The notifier type that makes RasDialW post its progress to a window.
constexpr DWORD kNotifyWindowMessages = 0xFFFFFFFF;

// The parts of the stored credentials that GetEntry reads back.
constexpr DWORD kAllCredentials = RASCM_UserName | RASCM_Password | RASCM_Domain;

static_assert(CRasHelper::kEntrySize == 5616);
static_assert(CRasHelper::kCredentialsSize == 1068);
static_assert(sizeof(RASENTRYW) == sizeof(WAN_RASENTRY), "the library's entry is the system's RASENTRYW");
static_assert(sizeof(RASCONNSTATUSW) == 564);
static_assert(sizeof(RAS_STATS) == 60);
static_assert(sizeof(RASPPPIPW) == 80);
#if !defined(_WIN64)
static_assert(CRasHelper::kDialParamsSize == 2104);
#endif

// RAS takes NULL for the system's default phone book; the callers' empty text means the same.
const wchar_t* PhoneBookOrNull(const wchar_t* phoneBook)
{
    return phoneBook && *phoneBook ? phoneBook : nullptr;
}

// What the log shows for a phone book or a name that may be NULL.
const wchar_t* LogText(const wchar_t* text)
{
    return text ? text : L"";
}

// Copies at most maxChars characters of source (NULL copies nothing) into target of N characters,
// always terminated.
template <size_t N> void CopyText(wchar_t (&target)[N], const wchar_t* source, size_t maxChars)
{
    static_assert(N > 0);
    const size_t count = source ? std::min({::wcslen(source), maxChars, N - 1}) : 0;
    std::wmemcpy(target, source ? source : L"", count);
    target[count] = L'\0';
}

// The size of the system's RASENTRYW, which RAS tells when asked with no buffer.
DWORD QuerySystemEntrySize(const CRasApi& api, const wchar_t* phoneBook, DWORD& systemSize)
{
    systemSize = 0;
    const DWORD result =
        api.m_RasGetEntryPropertiesW(phoneBook, nullptr, nullptr, &systemSize, nullptr, nullptr);
    if (result == ERROR_BUFFER_TOO_SMALL && systemSize != 0)
        return ERROR_SUCCESS;
    // Success without a size would leave the caller's entry unread: that is no answer either.
    return result != ERROR_SUCCESS ? result : ERROR_INVALID_SIZE;
}

std::unique_ptr<BYTE[]> AllocateEntry(DWORD systemSize)
{
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[systemSize]());
    if (block)
        reinterpret_cast<RASENTRYW*>(block.get())->dwSize = systemSize;
    return block;
}

} // namespace

CRasHelper::CRasHelper() : m_RasEntry{}, m_DialParams{}
{
    CRasApi::Bind();
}

CRasHelper::~CRasHelper()
{
    ::SecureZeroMemory(&m_DialParams, sizeof(m_DialParams));
}

DWORD CRasHelper::GetEntry(const wchar_t* phoneBook, const wchar_t* entryName, WAN_RASENTRY* entry,
                           RASCREDENTIALSW* credentials)
{
    CDiagnostic::Log(kLogCategory, "GetEntry");
    const CRasApi& api = CRasApi::Instance();
    if (!api.m_bReady)
    {
        CDiagnostic::Log(kLogCategory, "GetEntry: RAS helper not ready!");
        return ERROR_NOT_READY;
    }
    if (!entry || entry->dwSize != kEntrySize)
    {
        CDiagnostic::Log(kLogCategory, "GetEntry: Invalid parameter");
        return ERROR_INVALID_PARAMETER;
    }
    const wchar_t* book = PhoneBookOrNull(phoneBook);
    const bool bNamed = entryName && *entryName;

    DWORD systemSize = 0;
    DWORD result = QuerySystemEntrySize(api, book, systemSize);
    if (result != ERROR_SUCCESS)
    {
        CDiagnostic::Logf(kLogCategory, "GetEntry: RasGetEntryPropertiesW failed: %u", result);
        return result;
    }
    const std::unique_ptr<BYTE[]> current = AllocateEntry(systemSize);
    if (!current)
    {
        CDiagnostic::Log(kLogCategory, "GetEntry: failed to allocate psCurrentRasEntry");
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    DWORD readSize = systemSize;
    result = api.m_RasGetEntryPropertiesW(book, bNamed ? entryName : nullptr,
                                          reinterpret_cast<RASENTRYW*>(current.get()), &readSize, nullptr,
                                          nullptr);
    if (result != ERROR_SUCCESS)
    {
        CDiagnostic::Logf(kLogCategory, "GetEntry: RasGetEntryPropertiesW failed: %u", result);
        return result;
    }
    // An older system's smaller entry leaves our newer fields zero; a newer one's extra fields are cut.
    std::memset(entry, 0, kEntrySize);
    std::memcpy(entry, current.get(), std::min(systemSize, kEntrySize));
    entry->dwSize = kEntrySize;

    if (!credentials || !bNamed)
        return ERROR_SUCCESS;
    if (credentials->dwSize != kCredentialsSize)
    {
        CDiagnostic::Log(kLogCategory, "GetEntry: Invalid credentials size");
        return ERROR_SUCCESS;
    }
    *credentials = {};
    credentials->dwSize = kCredentialsSize;
    // RAS returns only the parts that the mask asks for.
    credentials->dwMask = kAllCredentials;
    result = api.m_RasGetCredentialsW(book, entryName, credentials);
    if (result != ERROR_SUCCESS)
    {
        CDiagnostic::Logf(kLogCategory, "GetEntry: RasGetCredentialsW failed: %u", result);
        return result;
    }
    return ERROR_SUCCESS;
}

DWORD CRasHelper::SetEntry(const wchar_t* phoneBook, const wchar_t* entryName, WAN_RASENTRY* entry,
                           RASCREDENTIALSW* credentials, UINT* pRasMsgId)
{
    CDiagnostic::Log(kLogCategory, "SetEntry");
    const CRasApi& api = CRasApi::Instance();
    if (!api.m_bReady)
    {
        CDiagnostic::Log(kLogCategory, "SetEntry: RAS helper not ready!");
        return ERROR_NOT_READY;
    }
    if (!entryName || !entry || !credentials || !pRasMsgId)
    {
        CDiagnostic::Log(kLogCategory, "SetEntry: Invalid parameter");
        return ERROR_INVALID_PARAMETER;
    }
    const wchar_t* book = PhoneBookOrNull(phoneBook);
    // The message id goes out whatever happens below: the caller keeps it for the dial that follows.
    *pRasMsgId = api.m_nRasMsgID;

    bool bExists = false;
    DWORD result = api.m_RasValidateEntryNameW(book, entryName);
    switch (result)
    {
    case ERROR_SUCCESS:
        CDiagnostic::Logf(kLogCategory, "SetEntry: name %S is valid and doesn't exist in the phone book (%S)",
                          entryName, LogText(book));
        break;
    case ERROR_ALREADY_EXISTS:
        CDiagnostic::Logf(kLogCategory, "SetEntry: name %S already exists in the phone book (%S)", entryName,
                          LogText(book));
        bExists = true;
        break;
    case ERROR_INVALID_NAME:
        CDiagnostic::Logf(kLogCategory, "SetEntry: name %S is invalid", entryName);
        return result;
    default:
        CDiagnostic::Logf(kLogCategory, "SetEntry: RasValidateEntryName failed: Error = %u", result);
        return result;
    }

    DWORD systemSize = 0;
    result = QuerySystemEntrySize(api, book, systemSize);
    if (result != ERROR_SUCCESS)
    {
        CDiagnostic::Logf(kLogCategory, "SetEntry: RasGetEntryPropertiesW failed: %u", result);
        return result;
    }
    WAN_RASENTRY sameSize = *entry;
    std::unique_ptr<BYTE[]> newer;
    RASENTRYW* written = reinterpret_cast<RASENTRYW*>(&sameSize);
    DWORD writtenSize = kEntrySize;
    if (systemSize <= kEntrySize)
    {
        if (systemSize < kEntrySize)
            CDiagnostic::Logf(kLogCategory,
                              "SetEntry: RAS version is older, some features may not be supported (%u)",
                              systemSize);
        sameSize.dwSize = systemSize;
    }
    else
    {
        // A newer system keeps fields beyond ours: start from what it has, then lay our fields over it.
        CDiagnostic::Logf(kLogCategory, "SetEntry: RAS version newer than expected (%u)", systemSize);
        newer = AllocateEntry(systemSize);
        if (!newer)
        {
            CDiagnostic::Log(kLogCategory, "SetEntry: failed to allocate psNewRasEntry");
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        written = reinterpret_cast<RASENTRYW*>(newer.get());
        writtenSize = systemSize;
        DWORD readSize = systemSize;
        result = api.m_RasGetEntryPropertiesW(book, bExists ? entryName : nullptr, written, &readSize,
                                              nullptr, nullptr);
        if (result != ERROR_SUCCESS)
        {
            CDiagnostic::Logf(kLogCategory, "SetEntry: RasGetEntryPropertiesW failed: %u", result);
            return result;
        }
        std::memcpy(newer.get(), entry, kEntrySize);
        written->dwSize = systemSize;
    }

    result = api.m_RasSetEntryPropertiesW(book, entryName, written, writtenSize, nullptr, 0);
    if (result != ERROR_SUCCESS)
    {
        CDiagnostic::Logf(kLogCategory, "SetEntry: RasSetEntryPropertiesW failed: %u", result);
        return result;
    }

    if (OpSysVersion == OS_VERSION_NT && api.m_DwSetEntryPropertiesPrivate)
    {
        const DWORD failed = api.m_DwSetEntryPropertiesPrivate(book, entryName, entry->dwTcpWindowSize);
        if (failed != ERROR_SUCCESS)
            CDiagnostic::Logf(kLogCategory, "SetEntry: failed setting RWIN %u (%u)", entry->dwTcpWindowSize,
                              failed);
    }

    result = api.m_RasSetCredentialsW(book, entryName, credentials, FALSE);
    if (result != ERROR_SUCCESS)
    {
        CDiagnostic::Logf(kLogCategory, "SetEntry: RasSetCredentialsW failed %u", result);
        return result;
    }

    m_pszPhoneBook.reset();
    if (book)
    {
        const size_t length = std::wcslen(book);
        m_pszPhoneBook.reset(new (std::nothrow) wchar_t[length + 1]);
        if (m_pszPhoneBook)
            std::wmemcpy(m_pszPhoneBook.get(), book, length + 1);
        else
        {
            CDiagnostic::Log(kLogCategory, "SetEntry: Failed to allocate m_pszPhoneBook");
            result = ERROR_NOT_ENOUGH_MEMORY;
        }
    }

    m_RasEntry = *entry;
    ::SecureZeroMemory(&m_DialParams, sizeof(m_DialParams));
    m_DialParams.dwSize = kDialParamsSize;
    CopyText(m_DialParams.szEntryName, entryName, RAS_MaxEntryName);
    CopyText(m_DialParams.szPhoneNumber, entry->szLocalPhoneNumber, RAS_MaxPhoneNumber);
    CopyText(m_DialParams.szUserName, credentials->szUserName, UNLEN);
    CopyText(m_DialParams.szPassword, credentials->szPassword, PWLEN);
    return result;
}

bool CRasHelper::DeleteEntry(const wchar_t* phoneBook, const wchar_t* entryName)
{
    CDiagnostic::Log(kLogCategory, "DeleteEntry");
    const CRasApi& api = CRasApi::Instance();
    if (!api.m_bReady)
    {
        CDiagnostic::Log(kLogCategory, "DeleteEntry: RAS helper not ready!");
        return false;
    }
    if (!entryName)
    {
        CDiagnostic::Log(kLogCategory, "DeleteEntry: Invalid parameter");
        return false;
    }
    const wchar_t* book = PhoneBookOrNull(phoneBook);
    const DWORD result = api.m_RasValidateEntryNameW(book, entryName);
    switch (result)
    {
    case ERROR_SUCCESS:
        CDiagnostic::Logf(kLogCategory,
                          "DeleteEntry: name %S is valid and doesn't exist in the phone book (%S)", entryName,
                          LogText(book));
        return false;
    case ERROR_INVALID_NAME:
        CDiagnostic::Logf(kLogCategory, "DeleteEntry: name %S is invalid", entryName);
        return false;
    case ERROR_ALREADY_EXISTS:
        break;
    default:
        CDiagnostic::Logf(kLogCategory, "DeleteEntry: RasValidateEntryName failed: Error = %u", result);
        return false;
    }
    CDiagnostic::Logf(kLogCategory, "DeleteEntry: name %S exists in the phone book (%S)", entryName,
                      LogText(book));
    const DWORD deleted = api.m_RasDeleteEntryW(book, entryName);
    if (deleted != ERROR_SUCCESS)
    {
        CDiagnostic::Logf(kLogCategory, "DeleteEntry: RasDeleteEntryW failed: %u", deleted);
        return false;
    }
    return true;
}

DWORD CRasHelper::Dial(HWND hNotifyWnd, const RASDIALPARAMSW* params)
{
    CDiagnostic::Log(kLogCategory, "Dial");
    const CRasApi& api = CRasApi::Instance();
    if (!api.m_bReady)
    {
        CDiagnostic::Log(kLogCategory, "Dial: RAS helper not ready!");
        return ERROR_NOT_READY;
    }
    if (params)
        m_DialParams = *params;
    if (m_DialParams.dwSize == 0 || !hNotifyWnd)
    {
        CDiagnostic::Log(kLogCategory, "Dial: Parameters were not configured");
        return ERROR_NOT_READY;
    }
    if (m_hRasConn)
        CDiagnostic::Log(kLogCategory, "Dial: Connection may be already active (dialing anyway)!");
    m_hRasConn = nullptr;
    const DWORD result = api.m_RasDialW(nullptr, m_pszPhoneBook.get(), &m_DialParams, kNotifyWindowMessages,
                                        hNotifyWnd, &m_hRasConn);
    if (result == ERROR_SUCCESS)
        return ERROR_SUCCESS;
    CDiagnostic::Logf(kLogCategory, "Dial: RasDial failed %u, ", result);
    // RAS may have made a connection that failed at once; it must be hung up all the same.
    HangUp();
    return result;
}

DWORD CRasHelper::HangUp()
{
    CDiagnostic::Log(kLogCategory, "HangUp");
    const CRasApi& api = CRasApi::Instance();
    if (!api.m_bReady)
    {
        CDiagnostic::Log(kLogCategory, "HangUp: RAS helper not ready!");
        return ERROR_NOT_READY;
    }
    if (!m_hRasConn)
    {
        CDiagnostic::Log(kLogCategory, "HangUp: no valid handle");
        return ERROR_INVALID_HANDLE;
    }
    const DWORD result = api.m_RasHangUpW(m_hRasConn);
    if (result != ERROR_SUCCESS)
    {
        CDiagnostic::Logf(kLogCategory, "HangUp: failed %d", static_cast<int>(result));
        m_hRasConn = nullptr;
        return result;
    }
    // RasHangUpW returns before the line has dropped, and the port is free only once RAS has let go of
    // the connection: until then its status still answers, connected or not (a dial that failed is not
    // connected, yet still holds the port).
    for (DWORD polls = 0; IsKnownToRas(); ++polls)
    {
        if (polls == kHangUpPolls)
        {
            CDiagnostic::Log(kLogCategory, "HangUp: IsConnected timeout");
            break;
        }
        ::Sleep(kHangUpPollMs);
    }
    CDiagnostic::Log(kLogCategory, "HangUp: done");
    m_hRasConn = nullptr;
    return ERROR_SUCCESS;
}

bool CRasHelper::IsKnownToRas()
{
    RASCONNSTATUSW status = {};
    status.dwSize = sizeof(status);
    return CRasApi::Instance().m_RasGetConnectStatusW(m_hRasConn, &status) == ERROR_SUCCESS;
}

bool CRasHelper::IsConnected(DWORD* pError)
{
    DWORD error = ERROR_GEN_FAILURE;
    bool bConnected = false;
    const CRasApi& api = CRasApi::Instance();
    if (!api.m_bReady)
    {
        CDiagnostic::Log(kLogCategory, "IsConnected: RAS helper not ready!");
        error = ERROR_NOT_READY;
    }
    else if (!m_hRasConn)
    {
        CDiagnostic::Log(kLogCategory, "IsConnected: no valid handle");
        error = ERROR_INVALID_HANDLE;
    }
    else
    {
        RASCONNSTATUSW status = {};
        status.dwSize = sizeof(status);
        const DWORD result = api.m_RasGetConnectStatusW(m_hRasConn, &status);
        if (result != ERROR_SUCCESS)
        {
            CDiagnostic::Logf(kLogCategory, "IsConnected: RasGetConnectStatus failed %d",
                              static_cast<int>(result));
            error = result;
        }
        else
        {
            error = status.dwError;
            bConnected = status.rasconnstate == RASCS_Connected;
        }
    }
    if (pError)
        *pError = error;
    return bConnected && error == ERROR_SUCCESS;
}

bool CRasHelper::GetStatistics(DWORD* pDurationMs, DWORD* pBytesReceived, DWORD* pBytesSent, DWORD* pBps,
                               wchar_t* ipAddress, int ipAddressChars)
{
    const CRasApi& api = CRasApi::Instance();
    if (!api.m_bReady)
    {
        CDiagnostic::Log(kLogCategory, "GetStatistics: RAS helper not ready!");
        return false;
    }
    if (!m_hRasConn)
    {
        CDiagnostic::Log(kLogCategory, "GetStatistics: no valid handle");
        return false;
    }
    bool bResult = true;
    if (pDurationMs || pBytesReceived || pBytesSent || pBps)
    {
        RAS_STATS statistics = {};
        statistics.dwSize = sizeof(statistics);
        const DWORD result = api.m_RasGetConnectionStatistics(m_hRasConn, &statistics);
        if (result != ERROR_SUCCESS)
        {
            CDiagnostic::Logf(kLogCategory, "GetStatistics: RasGetConnectionStatistics failed %d",
                              static_cast<int>(result));
            bResult = false;
        }
        else
        {
            if (pDurationMs)
                *pDurationMs = statistics.dwConnectDuration;
            if (pBytesReceived)
                *pBytesReceived = statistics.dwBytesRcved;
            if (pBytesSent)
                *pBytesSent = statistics.dwBytesXmited;
            if (pBps)
                *pBps = statistics.dwBps;
        }
    }
    if (ipAddress && ipAddressChars > 0)
    {
        RASPPPIPW projection = {};
        projection.dwSize = sizeof(projection);
        DWORD size = sizeof(projection);
        const DWORD result = api.m_RasGetProjectionInfoW(m_hRasConn, RASP_PppIp, &projection, &size);
        if (result != ERROR_SUCCESS)
        {
            CDiagnostic::Logf(kLogCategory, "GetStatistics: RasGetProjectionInfo failed (%lu)\n",
                              static_cast<unsigned long>(result));
            ipAddress[0] = L'\0';
            bResult = false;
        }
        else
        {
            const size_t count =
                std::min(std::wcslen(projection.szIpAddress), static_cast<size_t>(ipAddressChars) - 1);
            std::wmemcpy(ipAddress, projection.szIpAddress, count);
            ipAddress[count] = L'\0';
        }
    }
    return bResult;
}

bool CRasHelper::SetHandle(HRASCONN hRasConn)
{
    m_hRasConn = hRasConn;
    return true;
}

#if !defined(_WIN64)
static_assert(sizeof(RASDEVINFOA) == 152, "the 32-bit RAS device record is 152 bytes");
#endif

DWORD CRasHelper::EnumDevices(std::vector<WAN_RASDEVINFO>& devices)
{
    devices.clear();
    const CRasApi& api = CRasApi::Bind();
    if (!api.m_RasEnumDevicesA)
        return ERROR_PROC_NOT_FOUND;
    // One record first; RAS then names the size that the whole list needs.
    DWORD bytes = sizeof(RASDEVINFOA);
    DWORD count = 0;
    for (int round = 0; round < 2; ++round)
    {
        const size_t records = std::max<size_t>(1, bytes / sizeof(RASDEVINFOA));
        try
        {
            devices.assign(records, WAN_RASDEVINFO{});
        }
        catch (const std::bad_alloc&)
        {
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        devices[0].dwSize = sizeof(RASDEVINFOA);
        bytes = DWORD(records * sizeof(RASDEVINFOA));
        const DWORD result = api.m_RasEnumDevicesA(devices.data(), &bytes, &count);
        if (result == ERROR_SUCCESS)
        {
            devices.resize(std::min<size_t>(count, records));
            return ERROR_SUCCESS;
        }
        if (result != ERROR_BUFFER_TOO_SMALL)
        {
            devices.clear();
            return result;
        }
    }
    devices.clear();
    return ERROR_BUFFER_TOO_SMALL;
}
