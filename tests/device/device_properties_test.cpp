// The property store as the connection manager sees it through the snapshots: the values of a card that
// has reported nothing, and records that always belong to one moment while drivers write.
#include <gtest/gtest.h>

#include "test_device.h"

#include <atomic>
#include <thread>

namespace
{
// Nothing is written between construction and the three snapshots, so the expected values are the
// ones a new device starts with. SnapshotsNeverMixTwoUpdates relies on two of them, the signal of
// -110 and the empty operator id, to recognise a snapshot taken before the first update.
TEST(DeviceProperties, CardThatReportedNothingYet)
{
    TestDevice device;
    DEV_NET_INFO_STRUCT network{};
    DEV_CARRIER_INFO_STRUCT carrier;
    DEV_STATUS_STRUCT status{};
    ASSERT_TRUE(device.GetNetworkInfo(&network));
    ASSERT_TRUE(device.GetCarrierInfo(&carrier));
    ASSERT_TRUE(device.GetDevStatus(&status));

    EXPECT_EQ(network.nRssiDbm, -110);
    EXPECT_EQ(network.dwRegStatus, DWORD{REG_SEARCHING});
    EXPECT_EQ(network.dwGprsRegStatus, DWORD{REG_SEARCHING});
    EXPECT_EQ(network.dwServiceType, 1u);
    EXPECT_EQ(carrier.dwLac, 0xFFFFFFFFu);
    EXPECT_EQ(carrier.dwCellId, 0xFFFFFFFFu);
    EXPECT_EQ(status.dwPowerLevel, DWORD{WAN_DEV_POWER_NONE});
    EXPECT_TRUE(device.IsRadioOn());
}

// An unknown level counts as on, so a card that has not yet reported its power state is not
// treated as switched off. One device goes through all four rows, so a row also shows that its
// level replaced the one before it.
TEST(DeviceProperties, RadioIsOnOnlyWhileNotKnownOrOn)
{
    const struct
    {
        WAN_DEV_POWER_LEVEL_ENUM level;
        bool on;
    } cases[] = {{WAN_DEV_POWER_NONE, true},
                 {WAN_DEV_POWER_ON, true},
                 {WAN_DEV_POWER_OFF, false},
                 {WAN_DEV_POWER_DISABLED, false}};
    TestDevice device;
    for (const auto& c : cases)
    {
        device.SetPowerLevelValue(c.level);
        EXPECT_EQ(device.IsRadioOn(), c.on) << c.level;
    }
}

TEST(DeviceProperties, AccessInfoWithoutServiceCentreHasEmptyTexts)
{
    TestDevice device;
    DEV_ACCESS_INFO_STRUCT access;
    ASSERT_TRUE(device.GetNetAccessInfo(&access));
    EXPECT_TRUE(access.strSmsCenterAddr.IsEmpty());
    EXPECT_TRUE(access.strSmsEmailRelay.IsEmpty());
    EXPECT_EQ(access.dwNumProfiles, 1u);
    EXPECT_EQ(access.dwActiveProfile, 0xFFFFFFFFu);
    EXPECT_EQ(access.dwActiveNam, 0xFFFFFFFFu);
}

TEST(DeviceProperties, ServiceCentreIsKeptWideAndReadBackNarrow)
{
    TestDevice device;
    device.SetSmsCenterAddrValue("+491710760000");
    device.SetSmsEmailRelayValue("6245");
    DEV_ACCESS_INFO_STRUCT access;
    ASSERT_TRUE(device.GetNetAccessInfo(&access));
    EXPECT_STREQ(access.strSmsCenterAddr, "+491710760000");
    EXPECT_STREQ(access.strSmsEmailRelay, "6245");
    // The parameter block carries the byte size of each wide text, terminator included.
    EXPECT_EQ(device.m_SmsParams.Current.dwServiceCentreSize, 28u);
    EXPECT_EQ(device.m_SmsParams.Current.dwRelaySize, 10u);

    // An empty text sets the size to 0 and not to the 2 bytes of a lone terminator, so a size of 0
    // means that there is no service centre.
    device.SetSmsCenterAddrValue("");
    EXPECT_TRUE(device.GetSmsCenterAddrValue().IsEmpty());
    EXPECT_EQ(device.m_SmsParams.Current.dwServiceCentreSize, 0u);
}

TEST(DeviceProperties, RegistryIdentityAndHardwareSnapshot)
{
    TestDevice device;
    DEV_REG_INFO_STRUCT reg;
    reg.strDeviceName = "Velnor Card";
    reg.strDriverKey = "{4D36E96D-E325-11CE-BFC1-08002BE10318}\\0003";
    reg.strDeviceInstanceId = "USB\\VID_1199&PID_6812\\5&1";
    ASSERT_TRUE(device.SetDeviceRegInfo(&reg));

    DEV_HW_INFO_STRUCT hardware;
    ASSERT_TRUE(device.GetHardwareInfo(&hardware));
    EXPECT_EQ(hardware.cParity, 'N');
    EXPECT_EQ(hardware.dwBaudRate, 0u);
    // A null pointer is answered with false by the setter and by both getters, even though the
    // device holds values by now.
    EXPECT_FALSE(device.SetDeviceRegInfo(nullptr));
    EXPECT_FALSE(device.GetHardwareInfo(nullptr));
    EXPECT_FALSE(device.GetNetworkInfo(nullptr));
}

TEST(DeviceProperties, SmsStatusRecordsAreKeptPerStorage)
{
    TestDevice device;
    WAN_SMS_STATUS_STRUCT status{2, sizeof(WAN_SMS_STATUS_STRUCT), WAN_DEV_MEM_SM, 30, 12};
    // The read of a storage with no record must fail and also leave the caller's record alone: the
    // same variable is stored on the next line, and the 30 and 12 expected further down come from
    // it.
    EXPECT_FALSE(device.GetSmsStatusStruct(WAN_DEV_MEM_SM, &status));
    device.SetSmsStatusStruct(WAN_DEV_MEM_SM, &status);

    WAN_SMS_STATUS_STRUCT read{};
    ASSERT_TRUE(device.GetSmsStatusStruct(WAN_DEV_MEM_SM, &read));
    EXPECT_EQ(read.dwCapacity, 30u);
    EXPECT_EQ(read.dwFree, 12u);
    // The record stored for WAN_DEV_MEM_SM must not answer for another storage.
    EXPECT_FALSE(device.GetSmsStatusStruct(WAN_DEV_MEM_ME, &read));
}

// A driver thread writes the signal and the operator as groups under the device lock while the
// connection manager's thread takes snapshots: every snapshot must hold one group, never parts of two.
TEST(DeviceProperties, SnapshotsNeverMixTwoUpdates)
{
    constexpr int kUpdates = 20000;
    TestDevice device;
    // Written by the driver thread and read by the snapshot loop without the device lock, so it
    // has to be atomic.
    std::atomic<bool> done{false};

    std::thread driver(
        [&]
        {
            // Update i writes values that can be checked against each other: update 5 gives -5, 5,
            // "Operator 5" and "5". The count starts at 1 and runs far past a real percentage,
            // because the numbers serve as marks of the update they came from.
            for (int i = 1; i <= kUpdates; ++i)
            {
                // The lock spans all four writes. If it were taken for single writes, a snapshot
                // could fall between the signal and its percentage and be counted as mixed.
                device.FastLock();
                device.m_nRssiDbm = -i;
                device.m_dwSignalPercent = static_cast<DWORD>(i);
                CString id;
                id.Format("%d", i);
                device.SetCarrierValue("Operator " + id);
                device.SetNwkOprIdValue(id);
                device.FastUnlock();
            }
            done = true;
        });

    int mixed = 0;
    int snapshots = 0;
    // The second condition forces at least one snapshot when the driver thread finishes before
    // this loop starts; without it the test could pass having looked at nothing.
    while (!done || snapshots == 0)
    {
        DEV_NET_INFO_STRUCT network{};
        DEV_CARRIER_INFO_STRUCT carrier;
        device.GetNetworkInfo(&network);
        device.GetCarrierInfo(&carrier);
        // -110 is the starting value, which has no matching percentage, so such a snapshot is
        // passed over.
        if (network.nRssiDbm != -110 && network.nRssiDbm != -static_cast<int>(network.dwSignalPercent))
            ++mixed;
        // An empty id means that no operator was written yet. The two records are checked
        // separately, because the driver may complete an update between the two calls.
        if (!carrier.strNwkOprId.IsEmpty() && carrier.strCarrier != "Operator " + carrier.strNwkOprId)
            ++mixed;
        ++snapshots;
    }
    // The thread uses the device and the flag by reference, so it must have ended before they go
    // out of scope; destroying a thread that was not joined would also end the process.
    driver.join();
    EXPECT_EQ(mixed, 0) << "of " << snapshots << " snapshots";
}
} // namespace
