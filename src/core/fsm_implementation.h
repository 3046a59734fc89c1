// VelnorFsmGprs::CGprsFsmImplementation: the single connection-manager object behind the caller's
// interface. Created by CreateWanInterface on the caller's thread; deleted by DestroyWanInterface.
#pragma once

#include <wan/wan_callbacks.h>

namespace VelnorFsmGprs
{

class WAN_API CGprsFsmImplementation : public CWanImpInternal
{
public:
    explicit CGprsFsmImplementation(CWanUiInterface* ui);
    ~CGprsFsmImplementation() override;

    void Open() override;
    void Close() override;
    void Enable() override;
    void Disable() override;
    bool IsEnabled() override;
    bool Connect() override;
    bool IsConnected() override;
    void Disconnect() override;
    bool IsRoaming() override;
    CString GetCarrierName() override;
    int GetRssi() override;
    CString GetAdapterName() override;
    CString GetAdapterDescription() override;
    bool QueryAvailableOperators() override;
    bool SelectOperator(int index, OP_INFO_ACT_ENUM act) override;
    OPERATOR_SELECTION_ENUM GetOperatorSelectionMode() override;
    bool SelectService(SERVICE_FEATURES_ENUM service) override;
    SERVICE_FEATURES_ENUM GetServiceSelection(DWORD* extra) override;
    CString GetCarrierId() override;
    void GetDiagnosticsData(CWanDeviceData& data) override;
    CWanDeviceData GetWanDeviceData() override;

    bool SetUsrConnProfile(CUsrConnProfile& profile) override;
    void SetInternalCallback(CWanUiInterfaceInternal* callback) override;
    void OnSms() override;
    void SmsShowWindow(int show) override;
    void ShowSettings(CWnd* parent) override;
    int SmsGetNumberFolders() override;
    CString SmsGetFolderName(int folder) override;
    bool SmsCreateFolder(const char* folder) override;
    bool SmsDeleteFolder(const char* folder) override;
    bool SmsSendMessage(const char* address, const char* text) override;
    int SmsGetNumberMessages(const char* folder) override;
    CString SmsGetMessageText(const char* folder, int message) override;
    CString SmsGetMessageAddress(const char* folder, int message) override;
    bool SmsDeleteMessage(const char* folder, int message) override;
    bool SmsMoveMessage(const char* folder, int message, const char* toFolder) override;
    bool SmsUpdateMessage(const char* folder, int message, const char* address, const char* text) override;
    CString GetSmsCenterAddr() override;
    DWORD GetSmsMailStatus() override;
    void SetUsrConnProfile(const char* profileName, bool force) override;
    PROFILESTATUS CheckConnProfile(const char* profileName) override;

private:
    CWanUiInterface* m_pUi;
    CWanUiInterface* m_pUiKept;
    CWanUiInterfaceInternal* m_pUiInternal;
    CWanUiInterfaceInternal* m_pUiInternalKept;
};

} // namespace VelnorFsmGprs
