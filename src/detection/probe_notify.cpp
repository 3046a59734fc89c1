#include "detection/probe_notify.h"

#include "detection/device_manager.h"

CProbeNotify::CProbeNotify(CDeviceManager* manager, WAN_DEVICE_INFO_STRUCT* info)
{
    if (!manager || !info)
        return;
    CSingleLock guard(&manager->GetCallbackLock(), TRUE);
    m_pManager = manager;
    m_pDevInfo = info;
}

CProbeNotify::~CProbeNotify()
{
    if (!m_pManager)
        return;
    CSingleLock guard(&m_pManager->GetCallbackLock(), TRUE);
    m_pDevice = nullptr;
    m_pDevInfo = nullptr;
    m_pManager = nullptr;
}

void CProbeNotify::SetDevice(CBaseDevice* device)
{
    if (!m_pManager)
        return;
    CSingleLock guard(&m_pManager->GetCallbackLock(), TRUE);
    m_pDevice = device;
}

void CProbeNotify::NotifyDeviceEvent(DWORD eventId, void*)
{
    CDeviceManager* manager = m_pManager;
    if (!manager)
        return;
    CSingleLock guard(&manager->GetCallbackLock(), TRUE);
    manager->NotifyProbeEvent(eventId, m_pDevInfo, m_pDevice);
}
