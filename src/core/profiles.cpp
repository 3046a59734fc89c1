// Connection profiles: the caller hands over a whole profile, reads the device's back, or names one
// that the internal callback interface fills in just before each connect. The manager keeps one active
// profile and hands it to the device, with the bearer service type of the operator-name table.
#include "core/sync_request.h"

#include "api/conn_profile_log.h"
#include "support/sondrel/diagnostic.h"

#include <cstring>

namespace VelnorFsmGprs
{

void CGprsFsmImplementation::ApplyEonsBearerServiceType(CUsrConnProfile& profile,
                                                        const DEV_CARRIER_INFO_STRUCT& carrier)
{
    CEonsEntry entry;
    if (m_EonsTable.FindEntry(carrier.strNwkOprId, entry, carrier.dwLac) &&
        !entry.m_strBearerServiceType.IsEmpty())
        profile.m_strBearerServiceType = entry.m_strBearerServiceType;
}

void CGprsFsmImplementation::TakeHandedProfile()
{
    CSingleLock lock(&m_ProfileLock, TRUE);
    if (!m_bProfileHanded)
        return;
    m_ActiveProfile = m_HandedProfile;
    m_bProfileHanded = false;
}

bool CGprsFsmImplementation::SetUsrConnProfile(CUsrConnProfile& profile)
{
    CDiagnostic::Log(WAN_FSM_LOG, "SetUsrConnProfile");
    DEV_CARRIER_INFO_STRUCT carrier{};
    {
        CSingleLock lock(&m_DeviceLock, TRUE);
        if (!m_pDevice)
        {
            SetNoDeviceError();
            return false;
        }
        LogUsrConnProfile(profile);
        // A profile handed over whole replaces a named one.
        m_bProfileName = false;
        std::memset(m_szProfileName, 0, sizeof(m_szProfileName));
        m_pDevice->GetCarrierInfo(&carrier);
    }
    // The active profile may be in use on the event processor (a poll, a dial), so the caller's copy
    // waits there: the request, or the next connect, makes it the active one.
    CUsrConnProfile handed = profile;
    ApplyEonsBearerServiceType(handed, carrier);
    {
        CSingleLock lock(&m_ProfileLock, TRUE);
        m_HandedProfile = handed;
        m_bProfileHanded = true;
    }
    const bool result = SendTypedRequest(GENERIC_SET_USR_CONN_PROFILE, handed, REQUEST_INPUTS_ONLY);

    // The next signal poll reports the network again, as the profile may change the service.
    m_bServiceChanged = true;
    m_dwReportedServiceType = 0;
    PostAction(ACTION_UPDATE_SIGNAL); // the queue takes no repeat and nothing while closing
    return result;
}

bool CGprsFsmImplementation::SetUsrConnProfile(int index, CUsrConnProfile& profile)
{
    profile.m_nProfile = index;
    return SetUsrConnProfile(profile);
}

void CGprsFsmImplementation::SetUsrConnProfile(const char* profileName, bool force)
{
    // A null name chooses no name, rather than being read from nowhere.
    m_bProfileName = profileName != nullptr;
    std::memset(m_szProfileName, 0, sizeof(m_szProfileName));
    if (profileName)
        std::strncpy(m_szProfileName, profileName, sizeof(m_szProfileName) - 1);
    const bool same = std::memcmp(m_szProfileName, m_szPrevProfileName, sizeof(m_szProfileName)) == 0;
    if (!same || force)
    {
        // Registration and the profile are looked at again, unless a connection is up.
        if (!IsConnected())
            PostAction(ACTION_SEARCH_CARRIER);
    }
    std::memcpy(m_szPrevProfileName, m_szProfileName, sizeof(m_szProfileName));
}

bool CGprsFsmImplementation::SetUsrConnProfile()
{
    if (!m_pDevice)
    {
        SetNoDeviceError();
        return false;
    }
    TakeHandedProfile();
    DEV_CARRIER_INFO_STRUCT carrier{};
    m_pDevice->GetCarrierInfo(&carrier);
    CWanUiInterfaceInternal* internal = UiInternal();
    if (m_bProfileName && internal)
        internal->ReqUsrConnProfile(m_szProfileName, carrier.strNwkOprId, carrier.dwLac, m_ActiveProfile);
    ApplyEonsBearerServiceType(m_ActiveProfile, carrier);
    m_pDevice->SetActiveProfile(m_ActiveProfile.m_nProfile);
    return m_pDevice->SetUsrConnProfile(&m_ActiveProfile);
}

bool CGprsFsmImplementation::GetUsrConnProfile(CUsrConnProfile& profile)
{
    profile.m_bValid = false;
    if (!HasDevice())
    {
        SetNoDeviceError();
        return false;
    }
    if (SendTypedRequest(GENERIC_GET_USR_CONN_PROFILE, profile, REQUEST_WITH_ANSWER))
        return true;
    SetWanError(WAN_ERR_GET_PROFILE_FAILED, "Get profile failed.");
    return false;
}

bool CGprsFsmImplementation::GetUsrConnProfile(int index, CUsrConnProfile& profile)
{
    profile.m_nProfile = index;
    return GetUsrConnProfile(profile);
}

void CGprsFsmImplementation::GetUsrConnProfile()
{
    SetWanError(WAN_ERR_NOT_SUPPORTED, "GetUsrConnProfile() is obsolete.");
}

bool CGprsFsmImplementation::SetActiveProfile(int profile)
{
    CDiagnostic::Logf(WAN_FSM_LOG, "SetActiveProfile %d", profile);
    return SendDeviceNumberRequest(GENERIC_SET_ACTIVE_PROFILE, profile);
}

int CGprsFsmImplementation::GetNumProfiles()
{
    CDiagnostic::Log(WAN_FSM_LOG, "GetNumProfiles");
    DEV_ACCESS_INFO_STRUCT access;
    return ReadDeviceRecord(&CBaseDevice::GetNetAccessInfo, access) ? static_cast<int>(access.dwNumProfiles)
                                                                    : 0;
}

int CGprsFsmImplementation::GetActiveProfile()
{
    CDiagnostic::Log(WAN_FSM_LOG, "GetActiveProfile");
    DEV_ACCESS_INFO_STRUCT access;
    return ReadDeviceRecord(&CBaseDevice::GetNetAccessInfo, access) ? static_cast<int>(access.dwActiveProfile)
                                                                    : -1;
}

bool CGprsFsmImplementation::SetAdvancedConnectionOptions(tagWAN_ADVANCED_CONNECTION_OPTIONS* options)
{
    if (!options)
        return false;
    CSingleLock lock(&m_DeviceLock, TRUE);
    if (!m_pDevice)
        return false;
    m_pDevice->SetTcpWindowSizeValue(options->dwTcpWindowSize);
    return true;
}

} // namespace VelnorFsmGprs
