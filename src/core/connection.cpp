// Data connection: the hooks of the connection capability in the machine and the caller's
// connection operations. Dial-up needs a device, so without one a connect posts its action and the
// machine, which then holds no card, ignores it.
#include "core/sync_request.h"

namespace VelnorFsmGprs
{

void CGprsFsmImplementation::CloseAdapter() {}
void CGprsFsmImplementation::DisconnectAndCloseAdapter() {}
void CGprsFsmImplementation::UpdateTime() {}
void CGprsFsmImplementation::ForceDisconnect() {}
void CGprsFsmImplementation::RuleStartConnection() {}
void CGprsFsmImplementation::RuleStopConnection() {}

void CGprsFsmImplementation::RulesConnect()
{
    DeliverEvent(tn_StartConnection);
}

// The caller hears of the outcome through its callbacks, so the call itself always succeeds.
bool CGprsFsmImplementation::Connect()
{
    CSingleLock lock(&m_QueueLock, TRUE);
    PostAction(ACTION_CONNECT);
    for (UINT poll : {ACTION_UPDATE_SIGNAL, ACTION_QUERY_POWER, ACTION_CHECK_SMS, ACTION_GET_REGISTER,
                      ACTION_QUERY_GPS_DATA})
        MoveActionToEndOfQueue(poll);
    return true;
}

void CGprsFsmImplementation::Disconnect()
{
    PostAction(ACTION_DISCONNECT);
}

bool CGprsFsmImplementation::IsConnected()
{
    return GetState() == FSM_STATE::st_Connected;
}

void CGprsFsmImplementation::Enable()
{
    m_bUserDisabled = false;
    PostAction(ACTION_ENABLE);
}

void CGprsFsmImplementation::Disable()
{
    m_bUserDisabled = true;
    PostAction(ACTION_DISABLE);
}

bool CGprsFsmImplementation::IsEnabled()
{
    return GetState() != FSM_STATE::st_Disabled;
}

CString CGprsFsmImplementation::GetAdapterName()
{
    DEV_CONN_STATUS_STRUCT status{};
    return ReadDeviceRecord(&CBaseDevice::GetConnectionStatus, status) ? status.strAdapterName : CString();
}

CString CGprsFsmImplementation::GetAdapterDescription()
{
    DEV_CONN_STATUS_STRUCT status{};
    return ReadDeviceRecord(&CBaseDevice::GetConnectionStatus, status) ? status.strAdapterDescription
                                                                       : CString();
}

bool CGprsFsmImplementation::SetUsrConnProfile(CUsrConnProfile& profile)
{
    if (!HasDevice())
    {
        SetNoDeviceError();
        return false;
    }
    return SendTypedRequest(GENERIC_SET_USR_CONN_PROFILE, profile, REQUEST_INPUTS_ONLY);
}

void CGprsFsmImplementation::SetUsrConnProfile(const char*, bool) {}

CWanImpInternal::PROFILESTATUS CGprsFsmImplementation::CheckConnProfile(const char*)
{
    return PROFILE_OK;
}

} // namespace VelnorFsmGprs
