// CNwkOprConnPar: the connection parameters of one operator, read from GPRS_NetworkParams.xml beside
// the executable, so that a caller can build a connection profile from them. Nothing inside the
// library uses it.
#pragma once

#include <wan/wan_base_xml.h>

class WAN_API CNwkOprConnPar : public CBaseXML
{
public:
    CNwkOprConnPar();
    // Copies the fields; the new object's reader settings are those of a plain CBaseXML.
    CNwkOprConnPar(const CNwkOprConnPar& other);
    // Copies the fields and leaves this object's reader settings as they are.
    CNwkOprConnPar& operator=(const CNwkOprConnPar& other);
    ~CNwkOprConnPar() override;

    // Looks the operator up by key; true when its element was found and read.
    bool m_bGetNwkOprConnPar(CString key);

    bool RetrieveXmlElementContent(IXMLDOMElement* element) override;

    CString m_strKey;
    CString m_strOperator;
    CString m_strCountry;
    CString m_strNidList;
    CString m_strApn;
    CString m_strAddress;
    CString m_strDns1;
    CString m_strDns2;
    CString m_strQos;
    CString m_strPppAuth;
    CString m_strDialNum;
    CString m_strUserName;
    CString m_strPassword;
    CString m_strDcomp;
    CString m_strHcomp;
    CString m_strEmailViaSms;
    CString m_strCdDialNum;
    CString m_strCdSpeed;
    CString m_strCdUserName;
    CString m_strCdPassword;
    bool m_bVpnLaunch;
    bool m_bVpnPrompt;
    DWORD m_dwRasOptions; // authentication flags as RAS entry option bits; only ever added to
    CString m_strExtra;
    DWORD m_dwPdpType; // WAN_PROFILE_PDP_TYPES_ENUM
    CString m_strPdpType;

private:
    void CopyFields(const CNwkOprConnPar& other);
};
