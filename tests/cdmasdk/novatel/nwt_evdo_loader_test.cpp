// The binding of the EV-DO library against the stand-in nwv620.dll: the time-out of each entry from
// "Wan\Timeouts", and the watchdog that gives up on the card when a call hangs.
#include "cdmasdk/novatel/nwt_evdo_loader.h"

#include "nwv_rig.h"
#include "support/sondrel/log_capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using rig::CTimeoutValues;

namespace
{

class NwtEvdoLoaderTest : public ::testing::Test
{
protected:
    NwtEvdoLoaderTest() { CDiagnostic::AddSink(&m_log); }
    ~NwtEvdoLoaderTest() override { CDiagnostic::RemoveSink(&m_log); }

    std::unique_ptr<CNwtEvdoLoader> Bind()
    {
        auto loader = std::make_unique<CNwtEvdoLoader>();
        EXPECT_TRUE(loader->IsBound());
        return loader;
    }

    CTimeoutValues m_timeouts;
    CLogCapture m_log;
    rig::CNwvRig m_nwv; // holds the module, so that its state outlives each binding
};

TEST_F(NwtEvdoLoaderTest, EachEntryIsWatchedWithItsOwnTimeoutOrTheDefault)
{
    m_timeouts.Set(HKEY_LOCAL_MACHINE, "Default", "9000");
    m_timeouts.Set(HKEY_CURRENT_USER, "Default", "2000");
    m_timeouts.Set(HKEY_LOCAL_MACHINE, "Diag_SPC", "5000,1");
    m_timeouts.Set(HKEY_LOCAL_MACHINE, "Diag_Mode_Change", "0x1388");
    m_timeouts.Set(HKEY_LOCAL_MACHINE, "nam_min1_min2_read", ",100");
    m_timeouts.Set(HKEY_LOCAL_MACHINE, "min_checksum_write", "0");
    m_timeouts.Set(HKEY_LOCAL_MACHINE, "OpenSecondaryPort", "700");
    m_timeouts.Set(HKEY_CURRENT_USER, "OpenSecondaryPort", "800"); // the application's root wins
    const auto loader = Bind();

    EXPECT_EQ(loader->GetDefaultTimeout(), 2000u);
    struct CASE
    {
        const char* entry;
        DWORD timeout;
    };
    for (const CASE& c : {CASE{"Diag_SPC", 5000}, CASE{"Diag_Mode_Change", 5000},
                          CASE{"nam_min1_min2_read", 2000}, CASE{"min_checksum_write", 2000},
                          CASE{"OpenSecondaryPort", 800}, CASE{"GetNetworkServiceInfo", 2000}})
    {
        EXPECT_EQ(loader->TimeoutFor(c.entry), c.timeout) << c.entry;
    }
}

TEST_F(NwtEvdoLoaderTest, WithoutValuesTheDefaultIsThreeSeconds)
{
    const auto loader = Bind();
    EXPECT_EQ(loader->TimeoutFor("Diag_SPC"), CNwtEvdoLoader::DEFAULT_TIMEOUT_MS);
    EXPECT_EQ(m_nwv.Calls("Loader_Initialize"), 1);
}

TEST_F(NwtEvdoLoaderTest, AHungCallGetsExactlyOneRemovalAndAQuickOneNone)
{
    m_timeouts.Set(HKEY_CURRENT_USER, "Switch_To_Offline_Mode", "300");
    m_timeouts.Set(HKEY_CURRENT_USER, "Diag_Mode_Change", "5000");
    const auto loader = Bind();

    // Slower than usual, yet within its time.
    m_nwv.HangNext("Diag_Mode_Change", 600);
    EXPECT_EQ(loader->Diag_Mode_Change(2), 0);
    EXPECT_EQ(m_nwv.Calls("NotifyDeviceRemoval"), 0);

    // Hangs until the library gives up on the card: only the watchdog can release it.
    m_nwv.HangNext("Switch_To_Offline_Mode");
    EXPECT_EQ(loader->Switch_To_Offline_Mode(), NWVRIG_STATUS_REMOVED);
    EXPECT_EQ(m_nwv.Calls("NotifyDeviceRemoval"), 1);

    // The removal was for that call alone: the next calls are watched afresh and run free.
    EXPECT_EQ(loader->Switch_To_Offline_Mode(), 0);
    EXPECT_EQ(loader->Diag_Mode_Change(2), 0);
    EXPECT_EQ(m_nwv.Calls("NotifyDeviceRemoval"), 1);
    EXPECT_FALSE(m_log.Contains("Already waiting"));
}

TEST_F(NwtEvdoLoaderTest, BackToBackCallsAreEachWatched)
{
    m_timeouts.Set(HKEY_CURRENT_USER, "Switch_To_Offline_Mode", "300");
    const auto loader = Bind();
    // Many calls in a row, each ending just before the next starts, and then one that hangs: the end of
    // the call before it must not have disarmed its watch.
    for (int round = 0; round < 3; ++round)
    {
        for (int quick = 0; quick < 20; ++quick)
        {
            ASSERT_EQ(loader->Switch_To_Offline_Mode(), 0);
        }
        m_nwv.HangNext("Switch_To_Offline_Mode");
        EXPECT_EQ(loader->Switch_To_Offline_Mode(), NWVRIG_STATUS_REMOVED) << "round " << round;
        EXPECT_EQ(m_nwv.Calls("NotifyDeviceRemoval"), round + 1);
    }
}

TEST_F(NwtEvdoLoaderTest, AnOverlappingCallFromAnotherThreadKeepsTheNewerOneWatched)
{
    m_timeouts.Set(HKEY_CURRENT_USER, "Diag_Mode_Change", "10000");
    m_timeouts.Set(HKEY_CURRENT_USER, "Switch_To_Offline_Mode", "300");
    const auto loader = Bind();
    // The window thread's call hangs, watched for 10 s; the event processor's quick call overtakes it.
    m_nwv.HangNext("Diag_Mode_Change");
    int hungStatus = -1;
    std::thread window([&] { hungStatus = loader->Diag_Mode_Change(2); });
    ASSERT_TRUE(m_nwv.WaitUntilHanging("Diag_Mode_Change", 5000));
    m_nwv.HangNext("Switch_To_Offline_Mode");
    // The newer call hangs too and overruns its 300 ms: one removal releases both.
    EXPECT_EQ(loader->Switch_To_Offline_Mode(), NWVRIG_STATUS_REMOVED);
    window.join();
    EXPECT_EQ(hungStatus, NWVRIG_STATUS_REMOVED);
    EXPECT_EQ(m_nwv.Calls("NotifyDeviceRemoval"), 1);
    EXPECT_TRUE(m_log.Contains("CNwtEvdoLoader : ERROR Already waiting on NVT Func when start Wait called: "
                               "Switch_To_Offline_Mode"));
}

TEST_F(NwtEvdoLoaderTest, ACallHungAtShutdownIsReleasedBeforeTheLibraryGoes)
{
    auto loader = Bind();
    m_nwv.HangNext("Diag_Mode_Change");
    int status = -1;
    std::thread window([&] { status = loader->Diag_Mode_Change(2); });
    ASSERT_TRUE(m_nwv.WaitUntilHanging("Diag_Mode_Change", 5000));
    // The library is cleaned up under the watch, then the watchdog stops while that call is still
    // timed: it gives up on the card before it ends, and only then is the library freed.
    loader.reset();
    window.join();
    EXPECT_EQ(status, NWVRIG_STATUS_REMOVED);
    EXPECT_EQ(m_nwv.Calls("NotifyDeviceRemoval"), 1);
    EXPECT_EQ(m_nwv.Calls("Loader_Cleanup"), 1);
}

TEST_F(NwtEvdoLoaderTest, AFailedInitialisationLeavesNoBinding)
{
    m_nwv.Force("Loader_Initialize", 7);
    CNwtEvdoLoader loader;
    EXPECT_FALSE(loader.IsBound());
    EXPECT_TRUE(m_log.Contains("Loader_Initialize failed (7)"));
    EXPECT_EQ(CNwtEvdoLoader::GetInstance(), nullptr);
    // The next use tries again.
    m_nwv.Unforce("Loader_Initialize");
    EXPECT_NE(CNwtEvdoLoader::GetInstance(), nullptr);
}

TEST_F(NwtEvdoLoaderTest, StatusesAreTheLowSixteenBits)
{
    const auto loader = Bind();
    m_nwv.Force("CloseSecondaryPort", 0x10005);
    EXPECT_EQ(loader->CloseSecondaryPort(), 5);
}

} // namespace
