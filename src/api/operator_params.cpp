// CNwkOprConnPar: one operator element of GPRS_NetworkParams.xml.
#include <wan/wan_operator_params.h>
#include <wan/wan_profile.h>

#include <ras.h>

#include <cstring>

namespace
{
constexpr char kFileName[] = "GPRS_NetworkParams.xml";
constexpr char kElementName[] = "network";
constexpr char kVersion[] = "1.0.0";
constexpr char kDefaultPdpType[] = "default";
constexpr char kYes[] = "yes";
constexpr char kNo[] = "no";

// Authentication flag elements; each counts only when its text is exactly "yes".
struct RasFlag
{
    const char* element;
    DWORD option;
};
constexpr RasFlag kRasFlags[] = {
    {"pap", RASEO_RequirePAP},
    {"spap", RASEO_RequireSPAP},
    {"chap", RASEO_RequireCHAP},
    {"mschap", RASEO_RequireMsCHAP},
    {"win95mschap", RASEO_RequireW95MSCHAP},
    {"mschapv2", RASEO_RequireMsCHAP2},
    {"usewincreds", RASEO_UseLogonCredentials},
};

struct PdpName
{
    const char* text;
    DWORD type;
};
constexpr PdpName kPdpNames[] = {
    {"unknown", WAN_PROFILE_PDP_NONE}, {"default", WAN_PROFILE_PDP_NONE}, {"x25", WAN_PROFILE_PDP_X25},
    {"ip", WAN_PROFILE_PDP_IP},        {"ipv6", WAN_PROFILE_PDP_IPV6},    {"ospih", WAN_PROFILE_PDP_OSPIH},
    {"ppp", WAN_PROFILE_PDP_PPP},
};

// Sets flag for "yes", clears it for "no", and leaves it for anything else.
void ReadYesNo(const CString& text, bool& flag)
{
    if (text == kYes)
        flag = true;
    else if (text == kNo)
        flag = false;
}
} // namespace

CNwkOprConnPar::CNwkOprConnPar()
    : CBaseXML(kFileName, kElementName, kVersion), m_bVpnLaunch(false), m_bVpnPrompt(false),
      m_dwRasOptions(0), m_dwPdpType(WAN_PROFILE_PDP_NONE), m_strPdpType(kDefaultPdpType)
{
}

// A copy reads the same file as its source, so that it can look another operator up.
CNwkOprConnPar::CNwkOprConnPar(const CNwkOprConnPar& other) : CBaseXML(other)
{
    CopyFields(other);
}

CNwkOprConnPar& CNwkOprConnPar::operator=(const CNwkOprConnPar& other)
{
    if (this != &other)
        CopyFields(other);
    return *this;
}

CNwkOprConnPar::~CNwkOprConnPar() = default;

void CNwkOprConnPar::CopyFields(const CNwkOprConnPar& other)
{
    m_strKey = other.m_strKey;
    m_strOperator = other.m_strOperator;
    m_strCountry = other.m_strCountry;
    m_strNidList = other.m_strNidList;
    m_strApn = other.m_strApn;
    m_strAddress = other.m_strAddress;
    m_strDns1 = other.m_strDns1;
    m_strDns2 = other.m_strDns2;
    m_strQos = other.m_strQos;
    m_strPppAuth = other.m_strPppAuth;
    m_strDialNum = other.m_strDialNum;
    m_strUserName = other.m_strUserName;
    m_strPassword = other.m_strPassword;
    m_strDcomp = other.m_strDcomp;
    m_strHcomp = other.m_strHcomp;
    m_strEmailViaSms = other.m_strEmailViaSms;
    m_strCdDialNum = other.m_strCdDialNum;
    m_strCdSpeed = other.m_strCdSpeed;
    m_strCdUserName = other.m_strCdUserName;
    m_strCdPassword = other.m_strCdPassword;
    m_bVpnLaunch = other.m_bVpnLaunch;
    m_bVpnPrompt = other.m_bVpnPrompt;
    m_dwRasOptions = other.m_dwRasOptions;
    m_strExtra = other.m_strExtra;
    m_dwPdpType = other.m_dwPdpType;
    m_strPdpType = other.m_strPdpType;
}

bool CNwkOprConnPar::m_bGetNwkOprConnPar(CString key)
{
    SetKey(key);
    return RetrieveXmlElement();
}

bool CNwkOprConnPar::RetrieveXmlElementContent(IXMLDOMElement* element)
{
    // Each lookup starts from the defaults, so that nothing of an earlier operator (its
    // authentication bits above all) survives into this one's parameters.
    CopyFields(CNwkOprConnPar());
    m_strKey = GetKey();

    struct TextField
    {
        const char* element;
        CString CNwkOprConnPar::*field;
    };
    static constexpr TextField kTextFields[] = {
        {"operator", &CNwkOprConnPar::m_strOperator},
        {"country", &CNwkOprConnPar::m_strCountry},
        {"nidlist", &CNwkOprConnPar::m_strNidList},
        {"apn", &CNwkOprConnPar::m_strApn},
        {"address", &CNwkOprConnPar::m_strAddress},
        {"dns1", &CNwkOprConnPar::m_strDns1},
        {"dns2", &CNwkOprConnPar::m_strDns2},
        {"qos", &CNwkOprConnPar::m_strQos},
        {"pppauth", &CNwkOprConnPar::m_strPppAuth},
        {"dialnum", &CNwkOprConnPar::m_strDialNum},
        {"username", &CNwkOprConnPar::m_strUserName},
        {"password", &CNwkOprConnPar::m_strPassword},
        {"dcomp", &CNwkOprConnPar::m_strDcomp},
        {"hcomp", &CNwkOprConnPar::m_strHcomp},
        {"emailviasms", &CNwkOprConnPar::m_strEmailViaSms},
        {"cddialnum", &CNwkOprConnPar::m_strCdDialNum},
        {"cdspeed", &CNwkOprConnPar::m_strCdSpeed},
        {"cdusername", &CNwkOprConnPar::m_strCdUserName},
        {"cdpassword", &CNwkOprConnPar::m_strCdPassword},
    };
    for (const TextField& text : kTextFields)
        GetTextElementString(element, text.element, this->*text.field);

    for (const RasFlag& flag : kRasFlags)
    {
        CString value;
        if (GetTextElementString(element, flag.element, value) && value == kYes)
            m_dwRasOptions |= flag.option;
    }

    CString pdp;
    if (GetTextElementString(element, "pdp", pdp))
    {
        m_dwPdpType = WAN_PROFILE_PDP_NONE;
        m_strPdpType = kDefaultPdpType;
        for (const PdpName& name : kPdpNames)
        {
            if (pdp.CompareNoCase(name.text) == 0)
            {
                m_dwPdpType = name.type;
                m_strPdpType = pdp;
                break;
            }
        }
    }

    IXMLDOMElement* vpn = nullptr;
    if (LocateElementByName(element, "vpnconnections", &vpn) && vpn)
    {
        CString value;
        if (GetElementAttributeString(vpn, "launch", value))
            ReadYesNo(value, m_bVpnLaunch);
        value.Empty();
        if (GetElementAttributeString(vpn, "prompt", value))
            ReadYesNo(value, m_bVpnPrompt);
        vpn->Release();
    }
    return true;
}
