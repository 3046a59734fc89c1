// The caller's phonebook parameter and status records, filled from the driver's phonebook operations.
#include <gtest/gtest.h>

#include "support/sondrel/log_capture.h"
#include "test_device.h"

namespace
{
// A card whose phonebook storages report the limits the test gives them.
class PhonebookDevice : public TestDevice
{
public:
    explicit PhonebookDevice(const DEVICE_FEATURE_STRUCT* features = nullptr) : TestDevice(features)
    {
        m_bPhonebookReady = 1;
    }

    DWORD GetPhonebookMems() override { return WAN_DEV_MEM_SM | WAN_DEV_MEM_ME; }
    bool GetPhonebookInfo(DWORD storage, PHONEBOOK_INFO* info) override
    {
        if (!m_bInfoAvailable)
            return false;
        *info = m_Info;
        info->dwStorage = m_bAnswerOtherStorage ? storage << 1 : storage;
        return true;
    }

    using TestDevice::m_bPhonebookReady;
    PHONEBOOK_INFO m_Info{};
    bool m_bInfoAvailable = true;
    bool m_bAnswerOtherStorage = false;
};

WAN_PB_STATUS_STRUCT StatusRequest(DWORD storage)
{
    WAN_PB_STATUS_STRUCT status{};
    status.dwVersion = 4;
    status.dwSize = sizeof(status);
    status.dwStorage = storage;
    status.dwEntriesRead = 99;
    status.dwFieldTypes = 99;
    return status;
}

struct CapabilityCase
{
    BYTE bEmail, bGroup;
    DWORD fieldTypes;
};

TEST(DevicePhonebook, StatusCountsNameNumberAndTheOfferedFields)
{
    const CapabilityCase cases[] = {{1, 1, 4}, {1, 0, 3}, {0, 1, 3}, {0, 0, 2}};
    PhonebookDevice device;
    device.m_Info.dwHighestIndex = 250;
    for (const CapabilityCase& c : cases)
    {
        device.m_Info.bEmailSupported = c.bEmail;
        device.m_Info.bGroupSupported = c.bGroup;
        WAN_PB_STATUS_STRUCT status = StatusRequest(WAN_DEV_MEM_SM);

        ASSERT_EQ(device.GetPBStatus(&status), WAN_RESULT_OK);
        EXPECT_EQ(status.dwFieldTypes, c.fieldTypes);
        EXPECT_EQ(status.dwHighestIndex, 250u);
        EXPECT_EQ(status.dwEntriesRead, 0u);
        EXPECT_EQ(status.bNameField, 1);
        EXPECT_EQ(status.bNumberField, 1);
        EXPECT_EQ(status.bEmailField, c.bEmail);
        EXPECT_EQ(status.bGroupField, c.bGroup);
        EXPECT_EQ(status.dwStorage, WAN_DEV_MEM_SM);
    }
}

TEST(DevicePhonebook, StatusFailsWhenTheStorageCannotBeRead)
{
    CLogCapture log;
    PhonebookDevice device;
    device.m_bInfoAvailable = false;
    WAN_PB_STATUS_STRUCT status = StatusRequest(WAN_DEV_MEM_SM);
    EXPECT_EQ(device.GetPBStatus(&status), WAN_RESULT_FAILED);
    EXPECT_EQ(status.dwFieldTypes, 0u);

    device.m_bInfoAvailable = true;
    device.m_bAnswerOtherStorage = true;
    EXPECT_EQ(device.GetPBStatus(&status), WAN_RESULT_FAILED);
    EXPECT_TRUE(log.HasLine("GSM DEVICE", "GprsDevice::Not able to get phonebook info, GetPBStatus failed"));
}

TEST(DevicePhonebook, NothingIsAnsweredBeforeThePhonebookIsReady)
{
    PhonebookDevice device;
    device.m_bPhonebookReady = 0;
    WAN_PB_STATUS_STRUCT status = StatusRequest(WAN_DEV_MEM_SM);
    WAN_PB_PARAMS_STRUCT params{4, sizeof(WAN_PB_PARAMS_STRUCT), 0, 0};
    EXPECT_EQ(device.GetPBStatus(&status), WAN_RESULT_DEVICE_NOT_OPEN);
    EXPECT_EQ(device.GetPBParams(&params), WAN_RESULT_DEVICE_NOT_OPEN);
    EXPECT_EQ(status.dwFieldTypes, 99u);

    device.m_bPhonebookReady = 1;
    EXPECT_EQ(device.GetPBStatus(nullptr), WAN_RESULT_INVALID_PARAMETER);
    EXPECT_EQ(device.GetPBParams(nullptr), WAN_RESULT_INVALID_PARAMETER);
}

TEST(DevicePhonebook, ParamsNameTheStoragesAndTheEncoding)
{
    DEVICE_FEATURE_STRUCT features = DefaultFeatures();
    PhonebookDevice plain(&features);
    features.SCCSSupport = 1;
    PhonebookDevice ucs2(&features);
    WAN_PB_PARAMS_STRUCT params{4, sizeof(WAN_PB_PARAMS_STRUCT), 0, 0};

    ASSERT_EQ(plain.GetPBParams(&params), WAN_RESULT_OK);
    EXPECT_EQ(params.dwStorageMask, DWORD{WAN_DEV_MEM_SM | WAN_DEV_MEM_ME});
    EXPECT_EQ(params.dwEncodingKind, 1u);
    ASSERT_EQ(ucs2.GetPBParams(&params), WAN_RESULT_OK);
    EXPECT_EQ(params.dwEncodingKind, 2u);
}
} // namespace
