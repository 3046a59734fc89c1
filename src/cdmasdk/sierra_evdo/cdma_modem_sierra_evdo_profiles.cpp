// CdmaModemSierraEvdo: the card's Mobile IP profiles, read and written whole through the library into
// the profile cache of CdmaModemGeneric. The two shared secrets are never read or written.
#include "cdmasdk/sierra_evdo/cdma_modem_sierra_evdo.h"
#include "cdmasdk/sierra_evdo/cdma_modem_sierra_evdo_internal.h"

#include "cdma/cdma_internal.h"
#include "cdmasdk/sierra_evdo/sierra_evdo_api.h"
#include "support/sondrel/diagnostic.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

using namespace cdma;
using namespace sierra_evdo;

namespace
{

constexpr int kProfileScanStep = 10;
constexpr DWORD kOptionUnset = 2;
constexpr DWORD kOptionSet = 3;
constexpr DWORD kOptionSetBit = 0x1;
constexpr DWORD kProfileProps = 1;
constexpr DWORD kConnTypeMobileIp = 1;
constexpr DWORD kConnTypeDefault = 0;
constexpr WORD kNoMipError = 0xFFFF;
constexpr int kUnalterableProfile = 0;

CString Hex8(DWORD value)
{
    CString text;
    text.Format("%08X", static_cast<unsigned>(value));
    return text;
}

CString SpiText(WORD set, DWORD spi, DWORD& option)
{
    option = set ? kOptionSet : kOptionUnset;
    if (!set)
        return CString();
    CString text;
    text.Format("%u", static_cast<unsigned>(spi));
    return text;
}

// An address of a profile as the card's 32-bit number: eight hexadecimal digits as the card shows it, or
// a dotted address, first number in the highest byte. False for any other text.
bool AddressValue(const CString& text, DWORD& value)
{
    value = 0;
    const char* p = text.GetString();
    if (!*p)
        return true;
    if (std::strchr(p, '.'))
    {
        for (int part = 0; part < 4; ++part)
        {
            if (*p < '0' || *p > '9')
                return false;
            char* end = nullptr;
            const unsigned long number = std::strtoul(p, &end, 10);
            if (number > 255 || (part < 3 && *end != '.') || (part == 3 && *end != '\0'))
                return false;
            value = (value << 8) | number;
            p = end + (part < 3 ? 1 : 0);
        }
        return true;
    }
    if (std::strlen(p) > 8)
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long number = std::strtoul(p, &end, 16);
    if (*end != '\0' || errno == ERANGE)
        return false;
    value = static_cast<DWORD>(number);
    return true;
}

bool SpiValue(const CString& text, DWORD& value)
{
    value = 0;
    return text.IsEmpty() || sierra_sdk::ParseMsl(text, value);
}

// Whether the fields that the library writes differ between two profiles.
bool MobileIpDiffers(const CUsrConnProfile& a, const CUsrConnProfile& b)
{
    return a.m_strMipNai != b.m_strMipNai || a.m_dwMipNaiFlags != b.m_dwMipNaiFlags ||
           a.m_strMipHomeAddr != b.m_strMipHomeAddr || a.m_strMipPrimaryHa != b.m_strMipPrimaryHa ||
           a.m_strMipSecondaryHa != b.m_strMipSecondaryHa || a.m_strMipMnAaaSpi != b.m_strMipMnAaaSpi ||
           a.m_dwMipMnAaaSpiFlags != b.m_dwMipMnAaaSpiFlags || a.m_strMipMnHaSpi != b.m_strMipMnHaSpi ||
           a.m_dwMipMnHaSpiFlags != b.m_dwMipMnHaSpiFlags ||
           a.m_bMipReverseTunneling != b.m_bMipReverseTunneling;
}

} // namespace

CUsrConnProfile* CdmaModemSierraEvdo::ProfileEntry(int n)
{
    return n >= 0 && static_cast<size_t>(n) < m_Profiles.size() ? &m_Profiles[static_cast<size_t>(n)]
                                                                : nullptr;
}

bool CdmaModemSierraEvdo::StartNotification(bool)
{
    GetActiveProfile();
    GetActiveNam();

    // The cache is rebuilt, so the active profile is found again in it afterwards.
    m_pActiveProfile = nullptr;
    CUsrConnProfile templ;
    templ.m_dwProps = kProfileProps;
    templ.m_dwConnType = kConnTypeMobileIp;
    templ.m_dwSupportedDataCompression = 0;
    templ.m_dwSupportedHeaderCompression = 0;
    templ.m_dwDataCompression = 0;
    templ.m_dwHeaderCompression = 0;
    templ.m_dwSupportedPdpTypes = 0;
    templ.m_dwPdpType = 0;
    templ.m_dwSupportedSecurity = 0;
    templ.m_dwSecurity = 0;
    int size = kProfileScanStep;
    m_Profiles.assign(static_cast<size_t>(size), templ);
    int read = 0;
    for (;;)
    {
        while (read < size)
        {
            m_Profiles[static_cast<size_t>(read)] = templ;
            if (!ReadProfile(read))
                break;
            ++read;
        }
        if (read < size)
            break;
        size += kProfileScanStep;
        m_Profiles.resize(static_cast<size_t>(size), templ);
    }
    m_nNumProfiles = read;
    m_Profiles.resize(static_cast<size_t>(read));
    m_pActiveProfile = ProfileEntry(m_nActiveProfile);

    if (s_pSierraEvdoApi)
    {
        SWI_CDMA_SMS_STATUS status = {};
        status.dwSize = sizeof(status);
        if (s_pSierraEvdoApi->m_SwiGetSMSMessageStatus(&status, kLibraryTimeoutMs) == SWI_EVDO_RCODE_OK)
            IsIotaRequest(status.dwNewCount + status.dwOtherNewCount);
    }
    GetActiveNam();
    return true;
}

bool CdmaModemSierraEvdo::ReadProfile(int n)
{
    if (!s_pSierraEvdoApi)
        return false;
    CUsrConnProfile* entry = ProfileEntry(n);
    if (!entry)
        return true;
    char nai[kSwiEvdoNaiBytes] = {};
    WORD mnHaSet = 0;
    DWORD mnHaSpi = 0;
    WORD mnAaaSet = 0;
    DWORD mnAaaSpi = 0;
    WORD reverseTunnel = 0;
    DWORD homeAddress = 0;
    DWORD primaryHa = 0;
    DWORD secondaryHa = 0;
    if (s_pSierraEvdoApi->m_SwiPstGetDsMipGenUser(
            static_cast<WORD>(n), kSwiEvdoNaiBytes, nai, &mnHaSet, &mnHaSpi, &mnAaaSet, &mnAaaSpi,
            &reverseTunnel, &homeAddress, &primaryHa, &secondaryHa, kShortTimeoutMs) != SWI_EVDO_RCODE_OK)
        return false;
    nai[sizeof(nai) - 1] = '\0';
    CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierraEvdo: profile %d NAI: %s", n, nai);
    CUsrConnProfile& p = *entry;
    p.m_bValid = nai[0] != '\0';
    p.m_dwProps = kProfileProps;
    p.m_dwConnType = kConnTypeMobileIp;
    p.m_nProfile = n;
    p.m_strMipNai = nai;
    p.m_dwMipNaiFlags = nai[0] ? kOptionSet : kOptionUnset;
    p.m_strMipMnHaSpi = SpiText(mnHaSet, mnHaSpi, p.m_dwMipMnHaSpiFlags);
    p.m_strMipMnAaaSpi = SpiText(mnAaaSet, mnAaaSpi, p.m_dwMipMnAaaSpiFlags);
    p.m_bMipReverseTunneling = reverseTunnel != 0;
    p.m_strMipHomeAddr = Hex8(homeAddress);
    p.m_strMipPrimaryHa = Hex8(primaryHa);
    p.m_strMipSecondaryHa = Hex8(secondaryHa);
    p.m_strMipMnAaaSecret.Empty();
    p.m_dwMipMnAaaSecretFlags = kOptionUnset;
    p.m_strMipMnHaSecret.Empty();
    p.m_dwMipMnHaSecretFlags = kOptionUnset;
    return true;
}

bool CdmaModemSierraEvdo::GetUSrConnProfile(int number, CUsrConnProfile& out)
{
    return sierra_sdk::CopyLibraryProfile(m_Profiles, number, out, [this] { return GetActiveProfile(); });
}

bool CdmaModemSierraEvdo::SetUsrConnProfile(CUsrConnProfile* p)
{
    if (!s_pSierraEvdoApi || !p)
        return false;
    if (p->m_bRasEntryValid)
    {
        CDiagnostic::Log(LOG_CATEGORY, "RAS entry not supported.");
        return false;
    }
    if (p->m_dwConnType != kConnTypeDefault && p->m_dwConnType != kConnTypeMobileIp)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "Invalid connection type (0x%04X).",
                          static_cast<unsigned>(p->m_dwConnType));
        return false;
    }
    if (!p->m_strEntryName.IsEmpty())
    {
        CDiagnostic::Log(LOG_CATEGORY, "SetUsrConnProfile RAS entry name not supported.");
        return false;
    }
    if (!p->m_bValid || p->m_nProfile >= static_cast<int>(m_Profiles.size()))
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo: Invalid profile or number.");
        return false;
    }
    if (!m_pActiveProfile)
    {
        SetActiveProfile(-1);
        if (!m_pActiveProfile)
            return false;
    }
    if (p->m_strDialNumber.IsEmpty())
        p->m_strDialNumber = GetDialNum(CUsrConnProfile::SERVICE_TYPE(p->m_dwServiceType));
    if (p->m_nProfile < 0)
    {
        // Connection settings only: the card's profile stays as it is.
        CopyMobileIpBlock(*p, *m_pActiveProfile);
        *m_pActiveProfile = *p;
        return true;
    }

    const int number = p->m_nProfile;
    bool bResult = true;
    const int current = GetActiveProfile();
    if (current != number && !SetActiveProfile(number))
    {
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierraEvdo: Can't set the active profile to %d", number);
        return false;
    }
    CUsrConnProfile& cached = m_Profiles[static_cast<size_t>(number)];
    if (MobileIpDiffers(*p, cached))
    {
        DWORD homeAddress = 0;
        DWORD primaryHa = 0;
        DWORD secondaryHa = 0;
        DWORD mnHaSpi = 0;
        DWORD mnAaaSpi = 0;
        const bool bNaiSet = (p->m_dwMipNaiFlags & kOptionSetBit) != 0;
        const CString nai = bNaiSet ? p->m_strMipNai : CString();
        if (number == kUnalterableProfile)
        {
            CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo: ERROR: Profile 0 may not be altered");
            bResult = false;
        }
        else if (!AddressValue(p->m_strMipHomeAddr, homeAddress) ||
                 !AddressValue(p->m_strMipPrimaryHa, primaryHa) ||
                 !AddressValue(p->m_strMipSecondaryHa, secondaryHa) ||
                 !SpiValue(p->m_strMipMnHaSpi, mnHaSpi) || !SpiValue(p->m_strMipMnAaaSpi, mnAaaSpi) ||
                 nai.GetLength() >= static_cast<int>(kSwiEvdoNaiBytes))
        {
            // A text that is no address or number is not written as some other value.
            CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo: a Mobile IP field is not a valid value");
            bResult = false;
        }
        else
        {
            CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierraEvdo: Changing profile %d (NAI: %s)", number,
                              p->m_strMipNai.GetString());
            if (s_pSierraEvdoApi->m_SwiPstSetDsMipGenUser(
                    static_cast<WORD>(number), static_cast<DWORD>(nai.GetLength()), nai,
                    (p->m_dwMipMnHaSpiFlags & kOptionSetBit) ? 1 : 0, mnHaSpi,
                    (p->m_dwMipMnAaaSpiFlags & kOptionSetBit) ? 1 : 0, mnAaaSpi,
                    p->m_bMipReverseTunneling ? 1 : 0, homeAddress, primaryHa, secondaryHa,
                    kLibraryTimeoutMs) != SWI_EVDO_RCODE_OK)
            {
                CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo: SwiPstSetDsMipGenUser failed");
                bResult = false;
            }
        }
    }
    if (bResult)
        cached = *p;
    // The card's active profile is put back whatever the write gave; a failed write stays a failure.
    if (current != number)
        bResult = SetActiveProfile(current) && bResult;
    if (!m_pActiveProfile || !m_pActiveProfile->m_strEntryName.IsEmpty())
        bResult = false;
    if (!bResult)
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo:SetUsrConnProfile failed");
    return bResult;
}

int CdmaModemSierraEvdo::GetActiveProfile()
{
    if (s_pSierraEvdoApi)
    {
        WORD profile = 0;
        if (s_pSierraEvdoApi->m_SwiPstGetDsMipActiveProf(&profile, kLibraryTimeoutMs) == SWI_EVDO_RCODE_OK)
            m_nActiveProfile = profile;
        else
            CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo: SwiPstGetDsMipActiveProf failed");
    }
    if (m_nActiveProfile < 0)
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo: GetActiveProfile failed");
    return m_nActiveProfile;
}

bool CdmaModemSierraEvdo::SetActiveProfile(int number)
{
    if (number >= m_nNumProfiles)
        return false;
    auto fail = []
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo: SetActiveProfile failed");
        return false;
    };
    if (!s_pSierraEvdoApi)
        return fail();
    if (number < 0)
        number = m_nActiveProfile;
    if (number < 0)
        return fail();
    if (number != m_nActiveProfile && s_pSierraEvdoApi->m_SwiPstSetDsMipActiveProf(
                                          static_cast<WORD>(number), kLibraryTimeoutMs) != SWI_EVDO_RCODE_OK)
        return fail();
    CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierraEvdo: SetActiveProfile %d", number);
    m_nActiveProfile = number;
    CUsrConnProfile* entry = ProfileEntry(number);
    if (!entry)
        return fail();
    m_pActiveProfile = entry;
    return true;
}

UINT CdmaModemSierraEvdo::GetLastMipError()
{
    WORD code = 0;
    if (!s_pSierraEvdoApi ||
        s_pSierraEvdoApi->m_SwiGetMipErrCode(&code, kLibraryTimeoutMs) != SWI_EVDO_RCODE_OK)
        return 0;
    return code == kNoMipError ? 0 : code;
}
