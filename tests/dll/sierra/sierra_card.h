// The Sierra Wireless GSM card as the stories of its family find and dial it: the name under which
// Windows lists its port, the card's catalogue entry as the shipped catalogue has it, and the packet
// profile a caller hands over.
#pragma once

#include <wan/wan.h>

constexpr wchar_t kSierraModuleName[] = L"HP hs2300 HSDPA Broadband Wireless AT Command Port";

constexpr char kSierraCatalogue[] = R"(<devices version="1.1">
  <device id="HP hs2300 HSDPA Broadband Wireless AT Command Port" matchtype="fn" matchclass="port" partial="true">
    <param id="Interface">3</param>
    <param id="RequiresProbe">false</param>
    <param id="CardType">5</param>
  </device>
</devices>)";

// The card keeps the profile itself, so it takes no RAS entry name.
inline CUsrConnProfile SierraInternetProfile()
{
    CUsrConnProfile profile;
    profile.m_bValid = true;
    profile.m_dwConnType = 1;
    profile.m_dwServiceType = CUsrConnProfile::SERVICE_TYPE_PACKET;
    profile.m_dwPdpType = WAN_PROFILE_PDP_IP;
    profile.m_strApn = "internet.velnor";
    return profile;
}
