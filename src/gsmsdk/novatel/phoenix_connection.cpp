// GprsModemNwtPhoenix: the data connection that the server dials, its status and counters, and the
// profiles: the active one for a GSM card, the Mobile IP profiles that a CDMA card keeps in the server.
#include "gsmsdk/novatel/phoenix_internal.h"

#include "device/sdk/connection_wait.h"

#include <vector>

using namespace phoenix;

namespace
{

constexpr DWORD kConnectSettleMs = 2000;
constexpr DWORD kConnectPollMs = 1000;
constexpr int kIdleRetries = 3;
constexpr DWORD kRasErrorTimedOut = 718;
constexpr char kGsmEntryName[] = "3G Connection";
constexpr char kPppAdapter[] = "WAN (PPP/SLIP) Interface";
constexpr DWORD kProfileProps = 2;
constexpr DWORD kProfileConnType = 2;
constexpr DWORD kNaiFlagsSet = 3;
constexpr DWORD kNaiEnabled = 0x1;

// The profile object's properties that the connection reads.
enum PROFILE_DISPID : DISPID
{
    PRF_APN = 5,
    PRF_USER = 6,
    PRF_ID = 8,
    PRF_RATE_CLASS = 9,
    PRF_QOS_1 = 10,
    PRF_CONNECT_1 = 11,
    PRF_CONNECT_2 = 13,
    PRF_CONNECT_3 = 17,
    PRF_CONNECT_4 = 18,
    PRF_CONNECT_5 = 20,
    PRF_CONNECT_6 = 21,
    PRF_QOS_TEXT_1 = 28,
    PRF_QOS_TEXT_2 = 29,
    PRF_QOS_6 = 30,
    PRF_QOS_7 = 31,
    PRF_QOS_11 = 32,
    PRF_QOS_10 = 33,
    PRF_CONNECT_LAST = 34,
    PRF_CONNECT_TEXT = 35,
    PRF_QOS_12 = 37,
    PRF_QOS_SET = 38,
};

// The QoS rates of the profile's rate class: the guaranteed and the maximum. The first rate of class 2
// is 84 on the card, not 384.
struct RATE_ROW
{
    long rateClass;
    long guaranteed;
    long maximum;
};
constexpr RATE_ROW kRates[] = {{0, 64, 64}, {1, 128, 128}, {2, 84, 384}};

// What a QoS property is written from: a constant or a profile property.
struct QOS_ROW
{
    DISPID qos;
    DISPID profile; // 0: the value column
    long value;
};

bool IsSet(HANDLE h)
{
    return h && ::WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
}

} // namespace

// --- connect --------------------------------------------------------------------------------------------

bool GprsModemNwtPhoenix::Connect(HWND)
{
    if (!m_pActiveProfile)
    {
        CDiagnostic::Log(LOG_CATEGORY, "Connect: Error, no profile defined!");
        return false;
    }
    return PostAction(PHX_CONNECT, nullptr, nullptr, ReadNegotiateTimeSeconds() * 1000);
}

void GprsModemNwtPhoenix::FillQos(const CDispatchDriver& profile, const CDispatchDriver& qos)
{
    const long rateClass = profile.GetProperty(PRF_RATE_CLASS).ToLong();
    long guaranteed = 0;
    long maximum = 0;
    for (const RATE_ROW& row : kRates)
    {
        if (row.rateClass == rateClass)
        {
            guaranteed = row.guaranteed;
            maximum = row.maximum;
        }
    }
    const QOS_ROW kQos[] = {
        {5, 0, 0},
        {4, 0, 0},
        {3, 0, guaranteed},
        {2, 0, maximum},
        {1, PRF_QOS_1, 0},
        {6, PRF_QOS_6, 0},
        {7, PRF_QOS_7, 0},
        {8, PRF_QOS_TEXT_1, 0},
        {9, PRF_QOS_TEXT_2, 0},
        {11, PRF_QOS_11, 0},
        {10, PRF_QOS_10, 0},
        {12, PRF_QOS_12, 0},
    };
    for (const QOS_ROW& row : kQos)
        qos.SetProperty(row.qos, row.profile ? profile.GetProperty(row.profile) : CComVariant(row.value));
}

void GprsModemNwtPhoenix::EndConnection(DWORD rasError)
{
    m_bConnected = false;
    SetLocked(m_bInRasConnect, BYTE(0));
    if (rasError)
        PostRasDialEvent(ACTION_DISCONNECTED, RAS_STATE_DISCONNECTED, rasError);
}

void GprsModemNwtPhoenix::DisconnectQuietly()
{
    try
    {
        Client().Call(CLIENT_DISCONNECT);
    }
    catch (const COleException&)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix: Excception in Disconnect,Ignoe");
    }
}

void GprsModemNwtPhoenix::DoConnect(PHOENIX_ACTION_STRUCT* action)
{
    bool signalled = false;
    const auto finish = [&](DWORD result)
    {
        if (signalled)
            return;
        action->dwResult = result;
        ::SetEvent(action->hDoneEvent);
        signalled = true;
    };
    long budget = static_cast<long>(action->dwTimeoutMs);
    {
        CSingleLock lock(&m_csDevice, TRUE);
        m_dwBytesSent = m_dwBytesReceived = m_dwBps = 0;
    }
    m_bConnectReported = false;

    try
    {
        if (m_bConnected && Client().CallLong(CLIENT_DISCONNECT) == 0)
            m_bConnected = false;
        if (m_bConnected)
        {
            const long status = Client().CallLong(CLIENT_DISCONNECT);
            finish(ACTION_RESULT_FAILED);
            if (status == 0)
                EndConnection(0);
            ReadNetworkTechnology();
            return;
        }

        CDispatchDriver profile;
        CDispatchDriver qos;
        if (!profile.CreateDispatch(CStringW(m_strProfileProgId).GetString()) ||
            !qos.CreateDispatch(CStringW(m_strQosProgId).GetString()))
            throw COleException(REGDB_E_CLASSNOTREG);
        const long technology = Client().CallLong(CLIENT_DEVICE_TECHNOLOGY);
        const CComVariant name = CallProfileManager(PROFILE_MANAGER_ACTIVE_NAME, {CComVariant(technology)});
        CallProfileManager(PROFILE_MANAGER_FILL,
                           {name, CComVariant(technology), CComVariant(profile.GetDispatch())});
        FillQos(profile, qos);
        Client().Call(CLIENT_SET_PROFILE_QOS,
                      {profile.GetProperty(PRF_ID),
                       CComVariant(CStringW(m_pActiveProfile->m_strApn).GetString()),
                       profile.GetProperty(PRF_QOS_SET), CComVariant(qos.GetDispatch())});

        CComVariant reserved;
        CDispatchArgs connect({CComVariant(CStringW(m_pActiveProfile->m_strUserName).GetString()),
                               CComVariant(CStringW(m_pActiveProfile->m_strPassword).GetString()),
                               CComVariant(CStringW(m_pActiveProfile->m_strDialNumber).GetString())});
        connect.AddRef(reserved);
        for (DISPID dispid :
             {PRF_CONNECT_2, PRF_CONNECT_3, PRF_CONNECT_4, PRF_CONNECT_5, PRF_CONNECT_6, PRF_CONNECT_1})
            connect.Add(CComVariant(profile.GetProperty(dispid).ToLong()));
        connect.Add(profile.GetProperty(PRF_CONNECT_TEXT));
        connect.Add(CComVariant(profile.GetProperty(PRF_CONNECT_LAST).ToLong()));
        if (Client().CallLong(CLIENT_CONNECT, connect) != 0)
        {
            CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix: Connect failed");
            DisconnectQuietly();
            finish(ACTION_RESULT_FAILED);
            EndConnection(kRasErrorNoAnswer);
        }
        else
        {
            m_bConnected = true;
            SafeSleep(kConnectSettleMs);
            budget -= static_cast<long>(kConnectSettleMs);
            long state = ReadDeviceState();
            for (int triesLeft = kIdleRetries; state == STATE_IDLE && triesLeft > 0; --triesLeft)
            {
                SafeSleep(kConnectPollMs);
                budget -= static_cast<long>(kConnectPollMs);
                state = ReadDeviceState();
                CDiagnostic::Logf(
                    LOG_CATEGORY,
                    "GprsModemNwtPhoenix: Connect GetDeviceState returned state %d IDLE, return "
                    "false, trying again %d",
                    static_cast<int>(state), triesLeft);
            }
            finish(ACTION_RESULT_OK);
            while (!m_bConnectReported && budget > 0 &&
                   (state == STATE_CONNECTING || state == STATE_AUTHENTICATING || state == STATE_CONNECTED))
            {
                if (IsSet(m_hStopEvent) || IsSet(m_hAbortEvent))
                {
                    CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix: Connect, ABORT");
                    break;
                }
                SafeSleep(kConnectPollMs);
                state = ReadDeviceState();
                PostEventNotification(EVENT_DEVICE_STATE, state);
                budget -= static_cast<long>(kConnectPollMs);
            }
            if (state == STATE_IDLE)
            {
                DisconnectQuietly();
                CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix: state is still IDLE, returning false");
                // The caller was told the dial started, so it must hear that it ended.
                EndConnection(kRasErrorNoAnswer);
            }
            else if (state == STATE_CONNECTING || state == STATE_AUTHENTICATING)
            {
                if (state == STATE_CONNECTING)
                    CDiagnostic::Log(LOG_CATEGORY,
                                     "GprsModemNwtPhoenix: state is still CONNECTING, Connect timed out");
                DisconnectQuietly();
                EndConnection(kRasErrorTimedOut);
            }
            else if (state == STATE_CONNECTED || state == STATE_CONNECTED2 || m_bConnectReported)
            {
                m_bConnected = true;
                SetLocked(m_bInRasConnect, BYTE(1));
            }
            else
            {
                // A card that fell to any other state is not connected, whatever the server said.
                DisconnectQuietly();
                EndConnection(kRasErrorNoAnswer);
            }
        }
    }
    catch (const COleException& e)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNwtPhoenix: Connect had exception scode %d",
                          static_cast<int>(e.m_sc));
        finish(ACTION_RESULT_FAILED);
    }
    finish(ACTION_RESULT_FAILED);
    try
    {
        ReadNetworkTechnology();
    }
    catch (const COleException&)
    {
    }
    if (!m_bConnected)
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix: Connect returning false");
}

// --- disconnect, status and addresses -------------------------------------------------------------------

bool GprsModemNwtPhoenix::Disconnect(HWND, bool)
{
    // A record-free action: nothing can fail to be allocated, and a disconnect is always reported done.
    PostAction(PHX_DISCONNECT);
    return true;
}

bool GprsModemNwtPhoenix::DoDisconnect(PHOENIX_ACTION_PARAM*)
{
    SetServiceTypeValue(GetLocked(m_dwIdleServiceType));
    if (m_bConnected)
    {
        try
        {
            const long status = Client().CallLong(CLIENT_DISCONNECT);
            if (status != 0)
                CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNwtPhoenix: Disconnect returned error code %d",
                                  static_cast<int>(status));
        }
        catch (const COleException& e)
        {
            CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNwtPhoenix: Disconnect had exception scode %d",
                              static_cast<int>(e.m_sc));
        }
        m_bConnected = false;
        SetLocked(m_bInRasConnect, BYTE(0));
        PostRasDialEvent(ACTION_DISCONNECTED, RAS_STATE_DISCONNECTED, 0);
    }
    SetServiceTypeValue(GetLocked(m_dwIdleServiceType));
    CSingleLock lock(&m_csDevice, TRUE);
    m_dwIpAddress = 0;
    m_dwGatewayAddress = 0;
    return true;
}

bool GprsModemNwtPhoenix::QueryConnectionStatus(bool)
{
    return PostAction(PHX_CONNECTION_STATUS);
}

void GprsModemNwtPhoenix::GetConnectionStatistics()
{
    PostAction(PHX_CONNECTION_STATUS);
}

bool GprsModemNwtPhoenix::DoQueryConnectionStatus(PHOENIX_ACTION_PARAM*)
{
    if (GetAdapterNameValue().IsEmpty())
        GprsDevice::GetConnectionStatus(false);
    if (!m_bConnected)
        return true;
    try
    {
        CComVariant values[5];
        CDispatchArgs args;
        for (CComVariant& value : values)
            args.AddRef(value);
        if (Client().CallLong(CLIENT_GET_CONNECT_STATUS, args) != 0)
        {
            CDiagnostic::Log(LOG_CATEGORY, "GetConnectStatus call Failed");
            return true;
        }
        const long rasError = values[1].ToLong();
        if (rasError > 0)
        {
            CDiagnostic::Logf(LOG_CATEGORY, "GetConnectStatus returned RAS error %d",
                              static_cast<int>(rasError));
            PostRasDialEvent(ACTION_DISCONNECTED, RAS_STATE_DISCONNECTED, static_cast<DWORD>(rasError));
        }
        CComVariant counter;
        CComVariant unused;
        Client().Call(CLIENT_GET_CONNECTION_COUNTERS,
                      CDispatchArgs({CComVariant(0L)}).AddRef(counter).AddRef(unused));
        CSingleLock lock(&m_csDevice, TRUE);
        m_dwBytesSent = static_cast<DWORD>(values[3].ToLong());
        m_dwBytesReceived = static_cast<DWORD>(values[2].ToLong());
        m_dwBps = static_cast<DWORD>(counter.ToLong());
    }
    catch (const COleException& e)
    {
        LogException("GetConnectStatus", e);
    }
    return true;
}

bool GprsModemNwtPhoenix::GetIpAddress()
{
    return GetIpAddressNdis(kPppAdapter, LOG_CATEGORY, "GprsModemNwtPhoenix::GetIpAddress");
}

// --- profiles -------------------------------------------------------------------------------------------

bool GprsModemNwtPhoenix::SetUsrConnProfile(CUsrConnProfile* profile)
{
    if (!profile)
        return false;
    if (profile->m_bRasEntryValid)
    {
        CDiagnostic::Log(LOG_CATEGORY, "RAS entry not supported.");
        return false;
    }
    if (profile->m_dwConnType != 0 && profile->m_dwConnType != kProfileConnType)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "Invalid connection type (0x%04X).",
                          static_cast<unsigned>(profile->m_dwConnType));
        return false;
    }
    auto* param = new (std::nothrow) PHOENIX_PROFILE_PARAM(*profile);
    if (!param)
        return true;
    PostAction(PHX_SET_PROFILE, param);
    // A profile that the card cannot take (a bad number, a failed NAI write) is refused to the caller;
    // a renamed entry is not, nor is one whose action did not finish while the poster waited.
    const bool refused = param->handedRefused;
    param->Release();
    return !refused;
}

bool GprsModemNwtPhoenix::DoSetUsrConnProfile(PHOENIX_ACTION_PARAM* param)
{
    auto* record = static_cast<PHOENIX_PROFILE_PARAM*>(param);
    if (!record)
        return false;
    CUsrConnProfile* p = &record->profile;
    const auto keepsName = [p]
    { return p->m_strEntryName.IsEmpty() || p->m_strEntryName.CompareNoCase(kGsmEntryName) == 0; };
    if (!IsCdmaCard())
    {
        m_pActiveProfile = record->Caller();
        if (keepsName())
            return true;
        p->m_strEntryName = kGsmEntryName;
        return false;
    }

    if (!m_pActiveProfile)
        SetActiveProfile(-1);
    if (!m_pActiveProfile)
    {
        record->refused = true;
        return false;
    }
    if (!p->m_bValid || p->m_nProfile >= static_cast<int>(m_Profiles.GetSize()))
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix: Invalid profile or number.");
        record->refused = true;
        return false;
    }
    if (p->m_strDialNumber.IsEmpty())
        p->m_strDialNumber = p->m_dwServiceType == CUsrConnProfile::SERVICE_TYPE_CDMA_767     ? "#767"
                             : p->m_dwServiceType == CUsrConnProfile::SERVICE_TYPE_CDMA_19788 ? "#19788"
                                                                                              : "#777";
    if (p->m_nProfile < 0)
    {
        CopyMobileIp(*m_pActiveProfile, *p);
        *m_pActiveProfile = *p;
        return keepsName();
    }
    if (m_nActiveProfile != p->m_nProfile && !SetActiveProfile(p->m_nProfile))
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNwtPhoenix: Can't set the active profile to %d",
                          p->m_nProfile);
        record->refused = true;
        return false;
    }
    const CUsrConnProfile& stored = m_Profiles[p->m_nProfile];
    if (!SameMobileIp(stored, *p))
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNwtPhoenix: Changing profile %d (NAI: %s)", p->m_nProfile,
                          p->m_strMipNai.GetString());
        CString nai = (p->m_dwMipNaiFlags & kNaiEnabled) ? p->m_strMipNai : CString();
        bool written = false;
        try
        {
            written = Client().CallLong(CLIENT_SET_NAI,
                                        {CComVariant(0L), CComVariant(CStringW(nai).GetString())}) == 0;
        }
        catch (const COleException& e)
        {
            LogException("SetNAI", e);
        }
        if (!written)
        {
            CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix: SetNAI failed");
            record->refused = true;
            return false;
        }
    }
    if (!keepsName())
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix:SetUsrConnProfile failed");
        return false;
    }
    return true;
}

bool GprsModemNwtPhoenix::SetActiveProfile(int profile)
{
    if (m_Profiles.GetSize() == 0)
        return false;
    if (profile < 0)
        profile = m_nActiveProfile >= 0 ? m_nActiveProfile : 0;
    if (profile >= static_cast<int>(m_Profiles.GetSize()))
        return false;
    m_nActiveProfile = profile;
    m_pActiveProfile = &m_Profiles[profile];
    return true;
}

void GprsModemNwtPhoenix::CopyMobileIp(const CUsrConnProfile& from, CUsrConnProfile& to)
{
    to.m_strMipNai = from.m_strMipNai;
    to.m_dwMipNaiFlags = from.m_dwMipNaiFlags;
    to.m_strMipHomeAddr = from.m_strMipHomeAddr;
    to.m_strMipPrimaryHa = from.m_strMipPrimaryHa;
    to.m_strMipSecondaryHa = from.m_strMipSecondaryHa;
    to.m_strMipMnAaaSpi = from.m_strMipMnAaaSpi;
    to.m_dwMipMnAaaSpiFlags = from.m_dwMipMnAaaSpiFlags;
    to.m_strMipMnHaSpi = from.m_strMipMnHaSpi;
    to.m_dwMipMnHaSpiFlags = from.m_dwMipMnHaSpiFlags;
    to.m_bMipReverseTunneling = from.m_bMipReverseTunneling;
}

bool GprsModemNwtPhoenix::SameMobileIp(const CUsrConnProfile& a, const CUsrConnProfile& b)
{
    return a.m_strMipNai == b.m_strMipNai && a.m_dwMipNaiFlags == b.m_dwMipNaiFlags &&
           a.m_strMipHomeAddr == b.m_strMipHomeAddr && a.m_strMipPrimaryHa == b.m_strMipPrimaryHa &&
           a.m_strMipSecondaryHa == b.m_strMipSecondaryHa && a.m_strMipMnAaaSpi == b.m_strMipMnAaaSpi &&
           a.m_dwMipMnAaaSpiFlags == b.m_dwMipMnAaaSpiFlags && a.m_strMipMnHaSpi == b.m_strMipMnHaSpi &&
           a.m_dwMipMnHaSpiFlags == b.m_dwMipMnHaSpiFlags &&
           a.m_bMipReverseTunneling == b.m_bMipReverseTunneling;
}

bool GprsModemNwtPhoenix::GetUSrConnProfile(int index, CUsrConnProfile& out)
{
    if (!IsCdmaCard())
        return GprsDevice::GetUSrConnProfile(index, out);
    if (index >= static_cast<int>(m_Profiles.GetSize()))
    {
        CDiagnostic::Log(LOG_CATEGORY, "GetUsrConnProfile failed, invalid profile num");
        return false;
    }
    if (index < 0)
        index = m_nActiveProfile;
    if (index < 0)
    {
        CDiagnostic::Log("CDMA DEVICE", "GetUsrConnProfile failed, no active profile");
        out.m_bValid = false;
        return false;
    }
    out = m_Profiles[index];
    return true;
}

// Reads the card's Mobile IP profiles: the active one first, then one entry for every name the profile
// manager lists, so that the active entry keeps its place and no listed name is left out.
void GprsModemNwtPhoenix::LoadCdmaProfiles()
{
    const CComVariant technology(static_cast<long>(m_nDeviceTechnology));
    const CString active = CallProfileManager(PROFILE_MANAGER_ACTIVE_NAME, {technology}).ToString();
    CComVariant list;
    CallProfileManager(PROFILE_MANAGER_NAMES, CDispatchArgs().AddRef(list).Add(technology));
    const std::vector<std::wstring> names = list.ToStringArray();
    const int first = active.IsEmpty() ? 0 : 1;
    m_Profiles.SetSize(static_cast<INT_PTR>(names.size()) + first);
    if (!active.IsEmpty())
    {
        ReadCdmaProfile(active, 0);
        m_nActiveProfile = 0;
        m_pActiveProfile = &m_Profiles[0];
    }
    for (size_t i = 0; i < names.size(); ++i)
    {
        const int index = static_cast<int>(i) + first;
        CUsrConnProfile fresh;
        fresh.m_strEntryName = kGsmEntryName;
        fresh.m_dwProps = kProfileProps;
        fresh.m_dwConnType = kProfileConnType;
        m_Profiles[index] = fresh;
        ReadCdmaProfile(CString(CStringW(names[i].c_str())), index);
    }
    m_nNumProfiles = static_cast<int>(m_Profiles.GetSize());
    if (m_nActiveProfile >= 0)
        m_pActiveProfile = &m_Profiles[m_nActiveProfile];
}

bool GprsModemNwtPhoenix::ReadCdmaProfile(const CString& name, int index)
{
    try
    {
        CDispatchDriver profile;
        CDispatchDriver qos;
        profile.CreateDispatch(L"NVTL.Generic.Profile");
        qos.CreateDispatch(L"NVTL.Generic.QoS");
        const long filled =
            CallProfileManager(PROFILE_MANAGER_FILL, {CComVariant(CStringW(name).GetString()),
                                                      CComVariant(static_cast<long>(m_nDeviceTechnology)),
                                                      CComVariant(profile.GetDispatch())})
                .ToLong();
        static const char* const kNaiModels[] = {"CDMA MERLIN S620", "CDMA EXPD ES620", "MERLIN S620",
                                                 "EXPEDITE ES620"};
        const CString model = Client().CallString(CLIENT_GET_DEVICE_MODEL);
        CString nai;
        for (const char* naiModel : kNaiModels)
        {
            if (model == naiModel)
                nai = Client().CallString(CLIENT_GET_PROFILE_ENTRY, {CComVariant(1L)});
        }
        if (nai.IsEmpty())
            nai = Client().CallString(CLIENT_GET_PROFILE_ENTRY, {CComVariant(0L)});
        if (index < 0 || index >= static_cast<int>(m_Profiles.GetSize()))
            return true;
        CUsrConnProfile& entry = m_Profiles[index];
        if (filled == 0 && profile)
        {
            entry.m_bValid = true;
            entry.m_nProfile = index;
            entry.m_strMipNai = nai;
            entry.m_dwMipNaiFlags = kNaiFlagsSet;
            entry.m_strUserName = profile.GetProperty(PRF_USER).ToString();
            entry.m_strApn = profile.GetProperty(PRF_APN).ToString();
            entry.m_strPassword.Empty();
        }
        CComVariant fields;
        CComVariant unused;
        Client().Call(CLIENT_GET_PROFILE_LIST,
                      CDispatchArgs().AddRef(fields).AddRef(unused).Add(CComVariant(0L)));
        CString text = fields.ToString();
        int position = 0;
        int start = 0;
        for (;;)
        {
            const int comma = text.Find(',', start);
            CString field = (comma < 0 ? text.Mid(start) : text.Mid(start, comma - start));
            field.Trim();
            if (!field.IsEmpty())
            {
                switch (position)
                {
                case 6:
                    SetSubNumberValue(field);
                    break;
                case 20:
                    entry.m_strDns1 = field;
                    break;
                case 21:
                    entry.m_strDns2 = field;
                    break;
                case 22:
                    entry.m_strDialNumber = field;
                    break;
                case 25:
                    entry.m_strMipMnHaSpi = field;
                    entry.m_dwMipMnHaSpiFlags = kNaiFlagsSet;
                    break;
                case 26:
                    entry.m_bMipReverseTunneling = field == "1";
                    break;
                case 27:
                    entry.m_strMipHomeAddr = field;
                    break;
                case 28:
                    entry.m_strMipPrimaryHa = field;
                    break;
                case 29:
                    entry.m_strMipSecondaryHa = field;
                    break;
                default:
                    break;
                }
            }
            if (comma < 0)
                break;
            start = comma + 1;
            ++position;
        }
    }
    catch (const COleException& e)
    {
        LogException("ReadCdmaProfile", e);
    }
    return true;
}
