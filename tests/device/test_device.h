// A driver that overrides nothing, with its shared state in reach of the tests, and a sink that keeps
// what the devices report.
#pragma once

#include "device/gprs_device.h"

#include <vector>

class TestDevice : public GprsDevice
{
public:
    explicit TestDevice(const DEVICE_FEATURE_STRUCT* features = nullptr, HWND hWnd = nullptr)
        : GprsDevice(hWnd, features)
    {
    }

    using GprsDevice::GetCarrierValue;
    using GprsDevice::GetSmsCenterAddrValue;
    using GprsDevice::IsRadioOn;
    using GprsDevice::SetCarrierValue;
    using GprsDevice::SetNwkOprIdValue;
    using GprsDevice::SetPowerLevelValue;
    using GprsDevice::SetSmsCenterAddrValue;
    using GprsDevice::SetSmsEmailRelayValue;
    using GprsDevice::SetSubNumberValue;

    using GprsDevice::m_byVoiceActivity;
    using GprsDevice::m_dwCapabilities;
    using GprsDevice::m_dwSignalPercent;
    using GprsDevice::m_Features;
    using GprsDevice::m_hAbortEvent;
    using GprsDevice::m_hStopEvent;
    using GprsDevice::m_nRssiDbm;
    using GprsDevice::m_SmsParams;
    using GprsDevice::m_strVoiceNumber;
};

// A feature record as the builders make it, with their defaults.
inline DEVICE_FEATURE_STRUCT DefaultFeatures()
{
    DEVICE_FEATURE_STRUCT features{};
    features.PhonebookRead = 3;
    features.PhonebookWriteDefault = 1;
    features.PhonebookWriteOnly = 3;
    features.SmsReceiveDefault = WAN_DEV_MEM_SM;
    features.SmsReadOnly = 0x4003;
    return features;
}

class RecordingSink : public CDeviceNotify
{
public:
    struct EVENT
    {
        DWORD dwId;
        bool bHasPair;
        DEVICE_EVENT_PAIR pair;
    };

    void NotifyDeviceEvent(DWORD eventId, void* data) override
    {
        EVENT event{eventId, data != nullptr, {}};
        if (data)
            event.pair = *static_cast<const DEVICE_EVENT_PAIR*>(data);
        events.push_back(event);
    }

    std::vector<EVENT> events;
};
