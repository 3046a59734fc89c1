// What the stories of a card on a vendor library start from: the card's ports plugged through SetupAPI
// (no simulated AT card behind them: the vendor's stand-in library is the card), the stand-in Remote
// Access, and the library created for a caller that also notes the dial errors it is told of. Each
// story begins with an empty message viewer.
#pragma once

#include "story_caller.h"

#include "rasapi32/ras_rig.h"
#include "rig/setup_device.h"

#include <wan/wan.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class SdkStoryCaller : public StoryCaller
{
public:
    void PPPStatus(DWORD error, tagRASCONNSTATE) override
    {
        if (error)
            Notice(("PPPStatus(" + std::to_string(error) + ")").c_str());
    }
};

class SdkCardStory : public ::testing::Test
{
protected:
    // The card's first port, plugged before the library is created.
    virtual rig::DeviceDescription FirstPort() = 0;

    void SetUp() override
    {
        wchar_t appData[MAX_PATH] = {};
        ASSERT_GT(GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH), 0u);
        for (const wchar_t* file : {L"MessageOffice.dat", L"AddressBook.dat"})
            DeleteFileW((std::wstring(appData) + L"\\Velnor\\WanTest\\" + file).c_str());
        Plug(FirstPort());
        wan = CreateWanInterface(&caller, nullptr, HKEY_CURRENT_USER, "Velnor", "WanTest");
        ASSERT_NE(wan, nullptr);
        Internal()->SetInternalCallback(&caller);
    }
    void TearDown() override
    {
        if (wan)
        {
            wan->Close();
            DestroyWanInterface(wan);
        }
        m_ports.clear();
    }

    CWanImpInternal* Internal() { return static_cast<CWanImpInternal*>(wan); }

    static rig::DeviceDescription Port(const std::wstring& name, const wchar_t* com,
                                       const wchar_t* hardwareId)
    {
        rig::DeviceDescription port;
        port.Class = rig::DeviceClass::Ports;
        port.FriendlyName = name + L" (" + com + L")";
        port.Description = port.FriendlyName;
        port.HardwareIds = {hardwareId};
        port.PortName = com;
        return port;
    }
    void Plug(const rig::DeviceDescription& port)
    {
        m_ports.push_back(std::make_unique<rig::CSimulatedDevice>(port));
    }

    WAN_RESULT_ENUM Send(const wchar_t* to, const wchar_t* text)
    {
        WAN_SMS_HEADER_STRUCT message = {};
        message.dwVersion = wan->GetSmsInterfaceVersion();
        message.dwSize = sizeof message;
        message.dwType = WAN_SMS_TYPE_SMS;
        message.dwTextSize = DWORD((wcslen(text) + 1) * sizeof(wchar_t));
        message.pSecondAddress = const_cast<wchar_t*>(to);
        message.pText = const_cast<wchar_t*>(text);
        return wan->SendSms(&message);
    }
    // How many messages a caller reads.
    DWORD ReadCount()
    {
        DWORD headerBytes = 0;
        DWORD count = 0;
        DWORD textBytes = 0;
        const WAN_RESULT_ENUM sized =
            wan->ReadSms(&headerBytes, &count, nullptr, &textBytes, nullptr, nullptr);
        return sized == WAN_RESULT_NO_ENTRIES ? 0 : count;
    }
    // A settings page lists every device and probes each, as if none had been probed yet.
    static void ProbeEveryDevice(DWORD expectedDevices)
    {
        DWORD added = 0, removed = 0, present = 0;
        ASSERT_EQ(DetectDevices(&added, &removed, &present, nullptr), 0u);
        DWORD bytes = 0, count = 0;
        GetDeviceInfo(&bytes, &count, nullptr);
        std::vector<BYTE> buffer(bytes + WAN_DEVICE_INFO_SIZE_V3, 0);
        auto* records = reinterpret_cast<WAN_DEVICE_INFO_STRUCT*>(buffer.data());
        records->Version = WAN_DEVICE_INFO_VERSION;
        records->Size = WAN_DEVICE_INFO_SIZE_V3;
        ASSERT_EQ(GetDeviceInfo(&bytes, &count, records), 0u);
        ASSERT_EQ(count, expectedDevices);
        for (DWORD i = 0; i < count; ++i)
        {
            records[i].RequiresProbe = 1;
            records[i].Probed = 0;
        }
        DWORD found = 0;
        EXPECT_EQ(ProbeDevicesEx(count, &found, records, nullptr, nullptr), 0u);
    }

    rig::CRasRig ras;
    std::vector<std::unique_ptr<rig::CSimulatedDevice>> m_ports;
    SdkStoryCaller caller;
    CWanImplementation* wan = nullptr;
};
