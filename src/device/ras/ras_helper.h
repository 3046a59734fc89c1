// CRasHelper: one dial-up connection of a device through Windows Remote Access. Every GprsDevice embeds
// one; the device's connection code and the AT drivers' dial code call it, one operation at a time, from
// the event processor or the driver's connection thread.
#pragma once

#include <wan/wan_profile.h>

#include <ras.h>

class CRasHelper
{
public:
    CRasHelper();
    ~CRasHelper();
    CRasHelper(const CRasHelper&) = delete;
    CRasHelper& operator=(const CRasHelper&) = delete;

private:
    wchar_t* m_pszPhoneBook;     // owned; null is the system's default phone book
    WAN_RASENTRY m_RasEntry;     // the entry last written
    RASDIALPARAMSW m_DialParams; // filled when an entry is written, used when dialling
    HRASCONN m_hRasConn;         // null without a connection
};
