// CUsrConnProfile: one user connection profile (RAS entry, credentials, packet-data, circuit-data and
// Mobile IP settings). Callers exchange it by reference, so the field order and widths are binding.
#pragma once

#include <wan/wan_records.h>

// Byte image of the Windows 16-bit-character RAS phonebook entry in its Windows XP layout. The RAS
// phonebook functions refuse a block whose dwSize is not sizeof(WAN_RASENTRY).
struct WAN_RASENTRY
{
    struct IpAddress
    {
        BYTE a, b, c, d;
    };
    DWORD dwSize;
    DWORD dwfOptions;
    DWORD dwCountryID;
    DWORD dwCountryCode;
    WCHAR szAreaCode[11];
    WCHAR szLocalPhoneNumber[129];
    DWORD dwAlternateOffset;
    IpAddress ipaddr;
    IpAddress ipaddrDns;
    IpAddress ipaddrDnsAlt;
    IpAddress ipaddrWins;
    IpAddress ipaddrWinsAlt;
    DWORD dwFrameSize;
    DWORD dwfNetProtocols;
    DWORD dwFramingProtocol;
    WCHAR szScript[MAX_PATH];
    WCHAR szAutodialDll[MAX_PATH];
    WCHAR szAutodialFunc[MAX_PATH];
    WCHAR szDeviceType[17];
    WCHAR szDeviceName[129];
    WCHAR szX25PadType[33];
    WCHAR szX25Address[201];
    WCHAR szX25Facilities[201];
    WCHAR szX25UserData[201];
    DWORD dwChannels;
    DWORD dwReserved1;
    DWORD dwReserved2;
    DWORD dwSubEntries;
    DWORD dwDialMode;
    DWORD dwDialExtraPercent;
    DWORD dwDialExtraSampleSeconds;
    DWORD dwHangUpExtraPercent;
    DWORD dwHangUpExtraSampleSeconds;
    DWORD dwIdleDisconnectSeconds;
    DWORD dwType;
    DWORD dwEncryptionType;
    DWORD dwCustomAuthKey;
    GUID guidId;
    WCHAR szCustomDialDll[MAX_PATH];
    DWORD dwVpnStrategy;
    DWORD dwfOptions2;
    DWORD dwfOptions3;
    WCHAR szDnsSuffix[256];
    DWORD dwTcpWindowSize;
    WCHAR szPrerequisitePbk[MAX_PATH];
    WCHAR szPrerequisiteEntry[257];
    DWORD dwRedialCount;
    DWORD dwRedialPause;
};
static_assert(sizeof(WAN_RASENTRY) == 5616, "the Windows XP RAS entry");

enum WAN_PROFILE_PDP_TYPES_ENUM : DWORD
{
    WAN_PROFILE_PDP_NONE = 0, // the device's default
    WAN_PROFILE_PDP_X25 = 1,
    WAN_PROFILE_PDP_IP = 2,
    WAN_PROFILE_PDP_IPV6 = 4,
    WAN_PROFILE_PDP_OSPIH = 8,
    WAN_PROFILE_PDP_PPP = 16,
};

class WAN_API CUsrConnProfile
{
public:
    // Service type bits of m_dwServiceType.
    enum SERVICE_TYPE : DWORD
    {
        SERVICE_TYPE_DEFAULT = 1,
        SERVICE_TYPE_PACKET = 2,  // GSM packet data with a PDP context
        SERVICE_TYPE_CIRCUIT = 4, // circuit-switched data over m_strBearerServiceType
        SERVICE_TYPE_CDMA_767 = 512,
        SERVICE_TYPE_CDMA_19788 = 1024,
    };
    // Authentication protocol bits of m_dwSecurity and m_dwSupportedSecurity.
    enum SECURITY : DWORD
    {
        SECURITY_PAP = 1,
        SECURITY_SPAP = 2,
        SECURITY_CHAP = 4,
        SECURITY_MSCHAP = 8,
        SECURITY_MSCHAP2 = 16,
        SECURITY_ALL = 31,
    };
    // Option bit of the Mobile IP flag words: the card is to store the value.
    static constexpr DWORD MIP_FLAG_STORE = 2;
    static constexpr int kExtraFlags = 5;
    static constexpr int kExtraTexts = 12;

    CUsrConnProfile();
    CUsrConnProfile(const CUsrConnProfile& other);
    CUsrConnProfile& operator=(const CUsrConnProfile& other);
    ~CUsrConnProfile();

    bool m_bValid;
    CString m_strEntryName;
    CString m_strPhonebook; // empty: the system phonebook
    DWORD m_dwProps;
    DWORD m_dwConnType;
    bool m_bRasEntryValid;
    WAN_RASENTRY m_RasEntry;
    CString m_strUserName;
    CString m_strPassword;
    int m_nProfile; // profile on the card; -1 uses the active one
    CString m_strMipNai;
    DWORD m_dwMipNaiFlags;
    CString m_strMipHomeAddr;
    CString m_strMipPrimaryHa;
    CString m_strMipSecondaryHa;
    CString m_strMipMnAaaSpi;
    DWORD m_dwMipMnAaaSpiFlags;
    CString m_strMipMnHaSpi;
    DWORD m_dwMipMnHaSpiFlags;
    bool m_bMipReverseTunneling;
    CString m_strMipMnAaaSecret;
    DWORD m_dwMipMnAaaSecretFlags;
    CString m_strMipMnHaSecret;
    DWORD m_dwMipMnHaSecretFlags;
    CString m_strDialNumber;
    DWORD m_dwServiceType;
    CString m_strApn;
    CString m_strIpAddress;
    CString m_strDns1;
    CString m_strDns2;
    CString m_strWins1;
    CString m_strWins2;
    DWORD m_dwSupportedDataCompression;
    DWORD m_dwSupportedHeaderCompression;
    DWORD m_dwDataCompression;
    DWORD m_dwHeaderCompression;
    DWORD m_dwSupportedPdpTypes;
    DWORD m_dwPdpType; // one WAN_PROFILE_PDP_TYPES_ENUM value
    DWORD m_dwSupportedSecurity;
    DWORD m_dwSecurity;
    CString m_strQos; // up to five +CGQREQ numbers: precedence, delay, reliability, peak, mean
    CString m_strGprsAuth;
    CString m_strBearerServiceType; // +CBST service type, decimal
    BYTE m_abExtraFlags[kExtraFlags];
    CString m_astrExtra[kExtraTexts];
};
