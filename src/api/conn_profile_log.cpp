#include "api/conn_profile_log.h"

#include "support/sondrel/diagnostic.h"

#include <iterator>

namespace
{
constexpr char kCategory[] = "WAN FSM";

#define WAN_IP_BYTES(address) (address).a, (address).b, (address).c, (address).d
} // namespace

void LogUsrConnProfile(const CUsrConnProfile& p)
{
    CDiagnostic::Logf(kCategory, "Valid: %d, Entry: %s, PB: %s", p.m_bValid, p.m_strEntryName.GetString(),
                      p.m_strPhonebook.GetString());
    CDiagnostic::Logf(kCategory, "Props: 0x%04X, ConType: %d, RAS valid: %d",
                      static_cast<unsigned>(p.m_dwProps), static_cast<int>(p.m_dwConnType),
                      p.m_bRasEntryValid);
    CDiagnostic::Logf(kCategory, "UserName: %s, PW len: %d, profile: %d", p.m_strUserName.GetString(),
                      p.m_strPassword.GetLength(), p.m_nProfile);
    CDiagnostic::Logf(kCategory, "Dial: %s, Service: %d, APN: %s, PDP type: %d",
                      p.m_strDialNumber.GetString(), static_cast<int>(p.m_dwServiceType),
                      p.m_strApn.GetString(), static_cast<int>(p.m_dwPdpType));
    CDiagnostic::Logf(kCategory, "IP: %s, DNS: %s, %s, WINS: %s, %s", p.m_strIpAddress.GetString(),
                      p.m_strDns1.GetString(), p.m_strDns2.GetString(), p.m_strWins1.GetString(),
                      p.m_strWins2.GetString());
    CDiagnostic::Logf(kCategory, "Dcomp: %d, Hcomp: %d, Sec: 0x%08X", static_cast<int>(p.m_dwDataCompression),
                      static_cast<int>(p.m_dwHeaderCompression), static_cast<unsigned>(p.m_dwSecurity));
    if (!p.m_bRasEntryValid)
        return;

    const WAN_RASENTRY& e = p.m_RasEntry;
    CDiagnostic::Logf(kCategory, "WAN_RASENTRY... size: %d", static_cast<int>(e.dwSize));
    CDiagnostic::Logf(kCategory, "Options: 0x%08X, 0x%08X, 0x%08X", static_cast<unsigned>(e.dwfOptions),
                      static_cast<unsigned>(e.dwfOptions2), static_cast<unsigned>(e.dwfOptions3));
    CDiagnostic::Logf(kCategory,
                      "Addr: 0x%02X%02X%02X%02X, 0x%02X%02X%02X%02X, 0x%02X%02X%02X%02X, 0x%02X%02X%02X%02X, "
                      "0x%02X%02X%02X%02X",
                      WAN_IP_BYTES(e.ipaddr), WAN_IP_BYTES(e.ipaddrDns), WAN_IP_BYTES(e.ipaddrDnsAlt),
                      WAN_IP_BYTES(e.ipaddrWins), WAN_IP_BYTES(e.ipaddrWinsAlt));
    CDiagnostic::Logf(kCategory, "Idle to: %d", static_cast<int>(e.dwIdleDisconnectSeconds));
    // The caller fills the entry: its library name is read no further than its field, terminated or not.
    CDiagnostic::Logf(kCategory, "Enc type: %u, Auth key: %u, Custom: %.*S",
                      static_cast<unsigned>(e.dwEncryptionType), static_cast<unsigned>(e.dwCustomAuthKey),
                      static_cast<int>(std::size(e.szCustomDialDll)), e.szCustomDialDll);
    CDiagnostic::Logf(kCategory, "Win Size: %u", static_cast<unsigned>(e.dwTcpWindowSize));
}
