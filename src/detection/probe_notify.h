// CProbeNotify: the device sink of a driver opened only to be probed. It lives for one probe; nothing
// a probed driver reports reaches the connection manager. A handheld's request for its password
// (device event 34) becomes the caller's detection callback.
//
// NotifyDeviceEvent runs on the driver's threads; construction, SetDevice and destruction on the
// probing thread. The device manager's callback lock guards the members.
#pragma once

#include "device/action_ids.h"
#include "device/device_types.h"

#include <wan/wan_detection.h>

class CBaseDevice;
class CDeviceManager;

// The device event by which a handheld being opened asks for its password.
constexpr DWORD DEVICE_EVENT_SPECIAL_PASSWORD = VelnorFsmGprs::DEVICE_EVENT_PASSWORD_REQUIRED;

class CProbeNotify : public CDeviceNotify
{
public:
    CProbeNotify(CDeviceManager* manager, WAN_DEVICE_INFO_STRUCT* info);
    ~CProbeNotify();
    CProbeNotify(const CProbeNotify&) = delete;
    CProbeNotify& operator=(const CProbeNotify&) = delete;

    void SetDevice(CBaseDevice* device);
    // The event's data belongs to the driver (the handheld sends its request with a pair on its
    // stack) and is not touched.
    void NotifyDeviceEvent(DWORD eventId, void* data) override;

private:
    CBaseDevice* m_pDevice = nullptr;
    CDeviceManager* m_pManager = nullptr;
    WAN_DEVICE_INFO_STRUCT* m_pDevInfo = nullptr;
};
