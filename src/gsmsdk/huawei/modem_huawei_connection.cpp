// GprsModemHuawei: the data connection, a dial-up call on the card's modem port. The host API plays
// no part in it; the PDP context reaches the modem through its "UserInit" value.
#include "gsmsdk/huawei/modem_huawei_internal.h"

#include "codec/at_argument.h"
#include "support/pellum/os_version.h"

using namespace huawei;
using wan::codec::AtArgument;
using wan::codec::IsSafeAtArgument;

namespace
{

// "UserInit" is read on the NT systems only.
constexpr int kUserInitFromVersion = 7;

} // namespace

bool GprsModemHuawei::SetRasDialParams(CString& entryName)
{
    if (!m_pActiveProfile)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei: SetRasDialParams No active profile set.");
        return false;
    }
    if (!m_pActiveProfile->m_bValid)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei: SetRasDialParams Active profile is not valid.");
        return false;
    }
    entryName =
        m_pActiveProfile->m_strEntryName.IsEmpty() ? GetDefaultDunName() : m_pActiveProfile->m_strEntryName;
    return SetRasEntry(m_pActiveProfile) == 0;
}

bool GprsModemHuawei::UserInitModem()
{
    const CString& apn = m_pActiveProfile->m_strApn;
    const CString& address = m_pActiveProfile->m_strIpAddress;
    // The text becomes a command that the modem runs on every dial: a quote or a control character in
    // the profile must not end the string and add commands of its own.
    if (!IsSafeAtArgument(AtArgument::Apn, apn.GetString()) ||
        (!address.IsEmpty() && !IsSafeAtArgument(AtArgument::IpAddress, address.GetString())))
    {
        CDiagnostic::Log(LOG_CATEGORY,
                         "GprsModemHuawei: APN or address unfit for a command; UserInit not written");
        return false;
    }
    CString text;
    if (address.IsEmpty())
        text.Format("AT+CGDCONT=1,\"IP\",\"%s\"", apn.GetString());
    else
        text.Format("AT+CGDCONT=1,\"IP\",\"%s\",\"%s\"", apn.GetString(), address.GetString());
    if (OpSysVersion >= kUserInitFromVersion)
        return SetRegistryUserInitKey(text);
    return true;
}

bool GprsModemHuawei::Connect(HWND hWnd)
{
    if (!m_pActiveProfile)
    {
        CDiagnostic::Log(LOG_CATEGORY, "Connect: Error, no profile defined!");
        return false;
    }
    {
        CSingleLock lock(&m_csDevice, TRUE);
        m_dwBytesSent = 0;
        m_dwBytesReceived = 0;
        m_dwBps = 0;
    }
    CString entryName;
    if (!SetRasDialParams(entryName))
        return false;
    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemHuawei: Connecting \"%s\"", entryName.GetString());
    m_bInRasConnect = 1;
    UserInitModem();
    const DWORD error = m_RasHelper.Dial(hWnd, nullptr);
    if (error != 0)
    {
        PostRasDialEvent(ACTION_DISCONNECTED, RAS_STATE_DISCONNECTED, error);
        m_bInRasConnect = 0;
        return false;
    }
    if (m_bUpdateServiceType)
        UpdateServiceTypeAfterDial();
    return true;
}

bool GprsModemHuawei::Disconnect(HWND, bool force)
{
    {
        CSingleLock lock(&m_csDevice, TRUE);
        SetServiceTypeValue(m_dwIdleServiceType);
        m_dwIpAddress = 0;
        m_dwGatewayAddress = 0;
    }
    return Ras_HangUp(force);
}

bool GprsModemHuawei::Ras_HangUp(bool)
{
    CDiagnostic::Log(LOG_CATEGORY, "Ras_HangUp: Disconnecting...");
    if (!m_bInRasConnect)
        CDiagnostic::Log(LOG_CATEGORY, "Ras_HangUp: There is no connection");
    else if (m_RasHelper.HangUp() != 0)
        CDiagnostic::Log(LOG_CATEGORY, "RasHangUp: failed.");
    m_bInRasConnect = 0;
    return true;
}
