// CUsrConnProfile: a value record; the RAS entry travels inside it as raw bytes.
#include <wan/wan_profile.h>

#include <cstring>

namespace
{
constexpr int kNoProfile = -1;
constexpr BYTE kExtraFlagDefaults[CUsrConnProfile::kExtraFlags] = {0, 1, 1, 0, 0};
} // namespace

CUsrConnProfile::CUsrConnProfile()
    : m_bValid(false), m_dwProps(0), m_dwConnType(0), m_bRasEntryValid(false), m_nProfile(kNoProfile),
      m_dwMipNaiFlags(0), m_dwMipMnAaaSpiFlags(0), m_dwMipMnHaSpiFlags(0), m_bMipReverseTunneling(false),
      m_dwMipMnAaaSecretFlags(0), m_dwMipMnHaSecretFlags(0), m_dwServiceType(SERVICE_TYPE_DEFAULT),
      m_dwSupportedDataCompression(0), m_dwSupportedHeaderCompression(0), m_dwDataCompression(0),
      m_dwHeaderCompression(0), m_dwSupportedPdpTypes(0), m_dwPdpType(WAN_PROFILE_PDP_NONE),
      m_dwSupportedSecurity(0), m_dwSecurity(0)
{
    std::memset(&m_RasEntry, 0, sizeof(m_RasEntry));
    std::memcpy(m_abExtraFlags, kExtraFlagDefaults, sizeof(m_abExtraFlags));
}

CUsrConnProfile::CUsrConnProfile(const CUsrConnProfile& other) : CUsrConnProfile()
{
    *this = other;
}

CUsrConnProfile& CUsrConnProfile::operator=(const CUsrConnProfile& other)
{
    if (this == &other)
        return *this;
    m_bValid = other.m_bValid;
    m_strEntryName = other.m_strEntryName;
    m_strPhonebook = other.m_strPhonebook;
    m_dwProps = other.m_dwProps;
    m_dwConnType = other.m_dwConnType;
    m_bRasEntryValid = other.m_bRasEntryValid;
    // The block is copied whatever m_bRasEntryValid says: the flag is the filler's business.
    std::memcpy(&m_RasEntry, &other.m_RasEntry, sizeof(m_RasEntry));
    m_strUserName = other.m_strUserName;
    m_strPassword = other.m_strPassword;
    m_nProfile = other.m_nProfile;
    m_strMipNai = other.m_strMipNai;
    m_dwMipNaiFlags = other.m_dwMipNaiFlags;
    m_strMipHomeAddr = other.m_strMipHomeAddr;
    m_strMipPrimaryHa = other.m_strMipPrimaryHa;
    m_strMipSecondaryHa = other.m_strMipSecondaryHa;
    m_strMipMnAaaSpi = other.m_strMipMnAaaSpi;
    m_dwMipMnAaaSpiFlags = other.m_dwMipMnAaaSpiFlags;
    m_strMipMnHaSpi = other.m_strMipMnHaSpi;
    m_dwMipMnHaSpiFlags = other.m_dwMipMnHaSpiFlags;
    m_bMipReverseTunneling = other.m_bMipReverseTunneling;
    m_strMipMnAaaSecret = other.m_strMipMnAaaSecret;
    m_dwMipMnAaaSecretFlags = other.m_dwMipMnAaaSecretFlags;
    m_strMipMnHaSecret = other.m_strMipMnHaSecret;
    m_dwMipMnHaSecretFlags = other.m_dwMipMnHaSecretFlags;
    m_strDialNumber = other.m_strDialNumber;
    m_dwServiceType = other.m_dwServiceType;
    m_strApn = other.m_strApn;
    m_strIpAddress = other.m_strIpAddress;
    m_strDns1 = other.m_strDns1;
    m_strDns2 = other.m_strDns2;
    m_strWins1 = other.m_strWins1;
    m_strWins2 = other.m_strWins2;
    m_dwSupportedDataCompression = other.m_dwSupportedDataCompression;
    m_dwSupportedHeaderCompression = other.m_dwSupportedHeaderCompression;
    m_dwDataCompression = other.m_dwDataCompression;
    m_dwHeaderCompression = other.m_dwHeaderCompression;
    m_dwSupportedPdpTypes = other.m_dwSupportedPdpTypes;
    m_dwPdpType = other.m_dwPdpType;
    m_dwSupportedSecurity = other.m_dwSupportedSecurity;
    m_dwSecurity = other.m_dwSecurity;
    m_strQos = other.m_strQos;
    m_strGprsAuth = other.m_strGprsAuth;
    m_strBearerServiceType = other.m_strBearerServiceType;
    std::memcpy(m_abExtraFlags, other.m_abExtraFlags, sizeof(m_abExtraFlags));
    for (int i = 0; i < kExtraTexts; ++i)
        m_astrExtra[i] = other.m_astrExtra[i];
    return *this;
}

CUsrConnProfile::~CUsrConnProfile() = default;
