// The connection manager as far as it stands without a device: every operation answers as it does
// while no card has been found.
#include "core/fsm_implementation.h"

namespace VelnorFsmGprs
{

namespace
{
constexpr char kNoDevice[] = "No device detected.";
}

CGprsFsmImplementation::CGprsFsmImplementation(CWanUiInterface* ui)
    : CWanImpInternal(ui), m_pUi(ui), m_pUiKept(ui), m_pUiInternal(nullptr), m_pUiInternalKept(nullptr)
{
}

CGprsFsmImplementation::~CGprsFsmImplementation() = default;

void CGprsFsmImplementation::Open()
{
    SetWanError(WAN_ERR_NONE, "");
    m_pUi = m_pUiKept;
    m_pUiInternal = m_pUiInternalKept;
    if (m_pUi)
    {
        m_pUi->Initializing();
        m_pUi->CardNotDetected();
    }
}

void CGprsFsmImplementation::Close()
{
    m_pUi = nullptr;
    m_pUiInternal = nullptr;
    if (m_pUiKept)
        m_pUiKept->Closed();
}

void CGprsFsmImplementation::Enable() {}
void CGprsFsmImplementation::Disable() {}
bool CGprsFsmImplementation::IsEnabled()
{
    return true;
}
bool CGprsFsmImplementation::Connect()
{
    return true;
}
bool CGprsFsmImplementation::IsConnected()
{
    return false;
}
void CGprsFsmImplementation::Disconnect() {}
bool CGprsFsmImplementation::IsRoaming()
{
    return false;
}
CString CGprsFsmImplementation::GetCarrierName()
{
    return CString();
}
int CGprsFsmImplementation::GetRssi()
{
    return 0;
}
CString CGprsFsmImplementation::GetAdapterName()
{
    SetWanError(WAN_ERR_NO_DEVICE, kNoDevice);
    return CString();
}
CString CGprsFsmImplementation::GetAdapterDescription()
{
    SetWanError(WAN_ERR_NO_DEVICE, kNoDevice);
    return CString();
}
bool CGprsFsmImplementation::QueryAvailableOperators()
{
    return false;
}
bool CGprsFsmImplementation::SelectOperator(int, OP_INFO_ACT_ENUM)
{
    return false;
}
OPERATOR_SELECTION_ENUM CGprsFsmImplementation::GetOperatorSelectionMode()
{
    return OPERATOR_SELECTION_LOCKED;
}
bool CGprsFsmImplementation::SelectService(SERVICE_FEATURES_ENUM)
{
    return false;
}
SERVICE_FEATURES_ENUM CGprsFsmImplementation::GetServiceSelection(DWORD*)
{
    return SERVICE_FEATURES_NONE;
}
CString CGprsFsmImplementation::GetCarrierId()
{
    return CString();
}
void CGprsFsmImplementation::GetDiagnosticsData(CWanDeviceData& data)
{
    data = CWanDeviceData();
}
CWanDeviceData CGprsFsmImplementation::GetWanDeviceData()
{
    return CWanDeviceData();
}
bool CGprsFsmImplementation::SetUsrConnProfile(CUsrConnProfile&)
{
    return false;
}
void CGprsFsmImplementation::SetInternalCallback(CWanUiInterfaceInternal* callback)
{
    m_pUiInternal = callback;
    m_pUiInternalKept = callback;
}
void CGprsFsmImplementation::OnSms() {}
void CGprsFsmImplementation::SmsShowWindow(int) {}
void CGprsFsmImplementation::ShowSettings(CWnd*)
{
    SetWanError(WAN_ERR_NOT_SUPPORTED, "Obsolete");
}
int CGprsFsmImplementation::SmsGetNumberFolders()
{
    return 0;
}
CString CGprsFsmImplementation::SmsGetFolderName(int)
{
    return CString();
}
bool CGprsFsmImplementation::SmsCreateFolder(const char*)
{
    return false;
}
bool CGprsFsmImplementation::SmsDeleteFolder(const char*)
{
    return false;
}
bool CGprsFsmImplementation::SmsSendMessage(const char*, const char*)
{
    return false;
}
int CGprsFsmImplementation::SmsGetNumberMessages(const char*)
{
    return 0;
}
CString CGprsFsmImplementation::SmsGetMessageText(const char*, int)
{
    return CString();
}
CString CGprsFsmImplementation::SmsGetMessageAddress(const char*, int)
{
    return CString();
}
bool CGprsFsmImplementation::SmsDeleteMessage(const char*, int)
{
    return false;
}
bool CGprsFsmImplementation::SmsMoveMessage(const char*, int, const char*)
{
    return false;
}
bool CGprsFsmImplementation::SmsUpdateMessage(const char*, int, const char*, const char*)
{
    return false;
}
CString CGprsFsmImplementation::GetSmsCenterAddr()
{
    return CString();
}
DWORD CGprsFsmImplementation::GetSmsMailStatus()
{
    return 0;
}
void CGprsFsmImplementation::SetUsrConnProfile(const char*, bool) {}
CWanImpInternal::PROFILESTATUS CGprsFsmImplementation::CheckConnProfile(const char*)
{
    return PROFILE_OK;
}

} // namespace VelnorFsmGprs
