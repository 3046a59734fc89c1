// What the detection tests share: plugging devices into the prefix's device tree, reading the device
// manager's list back as a caller does, and scripted drivers that the probe builds in place of real ones.
#pragma once

#include "detection/device_manager.h"
#include "detection/device_table.h"
#include "device/gprs_device.h"

#include "rig/setup_device.h"

#include <wan/wan_detection.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The device manager's list as GetDeviceInfo writes it for a version-3 caller.
struct DEVICE_LIST
{
    std::vector<BYTE> buffer;
    DWORD count = 0;
    DWORD bytes = 0;

    WAN_DEVICE_INFO_STRUCT* Records() { return reinterpret_cast<WAN_DEVICE_INFO_STRUCT*>(buffer.data()); }
    // The record of a friendly name, or null.
    WAN_DEVICE_INFO_STRUCT* Find(const std::wstring& friendlyName);
};

DEVICE_LIST ReadDeviceList();
DEVICE_LIST FindSupported(DWORD* supportedCount = nullptr);
// Enumerates afresh; the number of devices present.
DWORD DetectAll();
std::wstring StringOf(const WAN_DEVICE_INFO_STRUCT& record, int index);

// A port of the setup class "Ports" with a friendly name, hardware IDs and a COM name.
rig::DeviceDescription PortDescription(const std::wstring& friendlyName, const std::wstring& port,
                                       std::vector<std::wstring> hardwareIds = {L"WANRIG\\PORT"});
using rig::ModemDescription;

// Every test starts with the abort event clear and the catalogue beside the executable removed.
class DetectionTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes DeviceManager.xml beside the executable, where FindSupportedDevices reads it.
    void WriteCatalogue(const char* xml);
    std::unique_ptr<rig::CSimulatedDevice> Plug(const rig::DeviceDescription& description);

    std::vector<std::unique_ptr<rig::CSimulatedDevice>> m_devices;
};

// How a scripted driver answers; one script a device type.
struct DEVICE_SCRIPT
{
    bool bOpens = true;
    E_OPEN_DEV eOpenError = OPEN_DEV_NO_ERROR;
    bool bReady = true;
    bool bInRasConnect = false;
    std::string strImei = "490154203237518";
    std::string strManufacturer = "Velnor";
    std::string strModel = "VW-100";
    std::string strRevision = "R1.2";
    std::string strOwnNumber = "+15551230000";
    int nActiveProfile = -1;
    bool bAskPassword = false;                    // sends the password request while it opens
    std::function<void(CBaseDevice*)> onIdentify; // runs when the probe asks for the manufacturer
    std::function<void(CBaseDevice*)> onPreDelete;
};

// What the scripted drivers saw.
struct DEVICE_JOURNAL
{
    std::vector<DWORD> constructedTypes;
    std::vector<std::string> openedPorts;
    std::vector<DEVICE_FEATURE_STRUCT> features;
    std::vector<std::string> secondaryPorts;
    int deleted = 0;
    int readyQueries = 0;
    std::vector<std::string> passwords; // "<cancelled>" for a cancelled answer
};

class CScriptedDevice : public GprsDevice
{
public:
    CScriptedDevice(DWORD type, HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
    ~CScriptedDevice() override;

    bool OpenDevice(const char* port, long param) override;
    using GprsDevice::OpenDevice;
    bool IsDeviceReady() override;
    bool IsInRasConnect() override;
    bool QueryImei() override;
    bool QueryManufacturersIdentity() override;
    bool QueryModemIdentity() override;
    bool QueryRevisionNumber() override;
    bool QuerySubNumber() override;
    int GetActiveProfile() override;
    E_OPEN_DEV GetDeviceOpenErrorCode() override;
    void SetSpecialPassword(bool cancelled, const char* password) override;
    void PreDelete() override;

    static std::map<DWORD, DEVICE_SCRIPT> s_scripts;
    static DEVICE_JOURNAL s_journal;

private:
    const DEVICE_SCRIPT& Script() const { return s_scripts[m_dwType]; }
    DWORD m_dwType;
};

template <DWORD TYPE> CBaseDevice* CreateScripted(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return new CScriptedDevice(TYPE, hWnd, features);
}

// Scripted drivers for the generic types the probe tries, in force for the test's scope.
class ScriptedDriversTest : public DetectionTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<CDeviceDriverTableScope> m_table;
};
