// A RasApi32.dll that lacks a required entry (here RasDeleteEntryW) leaves the helper not ready: every
// operation refuses with its "not ready" line, and no dial-event message is handed out.
#include "device/ras/ras_helper.h"

#include "ras_rig.h"
#include "support/sondrel/log_capture.h"

#include <gtest/gtest.h>

namespace
{

constexpr char kCategory[] = "RAS";

TEST(RasNotReadyTest, EveryOperationRefusesWhenAnEntryIsMissing)
{
    CLogCapture log;
    rig::CRasRig rig; // the stand-in without RasDeleteEntryW is the one beside this program
    CRasHelper helper;
    EXPECT_TRUE(log.HasLine(kCategory, "RAS API entry RasDeleteEntryW not found"));
    EXPECT_TRUE(log.HasLine(kCategory, "RasApi32.dll missing function(s)!"));

    WAN_RASENTRY entry = {};
    entry.dwSize = sizeof(entry);
    RASCREDENTIALSW credentials = {};
    credentials.dwSize = sizeof(credentials);
    constexpr UINT kUntouched = 0x1234;
    UINT messageId = kUntouched;
    EXPECT_EQ(helper.SetEntry(L"", L"Velnor", &entry, &credentials, &messageId),
              static_cast<DWORD>(ERROR_NOT_READY));
    EXPECT_EQ(messageId, kUntouched) << "no message id while not ready";
    EXPECT_EQ(helper.GetEntry(L"", L"Velnor", &entry, nullptr), static_cast<DWORD>(ERROR_NOT_READY));
    EXPECT_FALSE(helper.DeleteEntry(L"", L"Velnor"));
    EXPECT_EQ(helper.Dial(::GetDesktopWindow(), nullptr), static_cast<DWORD>(ERROR_NOT_READY));
    EXPECT_EQ(helper.HangUp(), static_cast<DWORD>(ERROR_NOT_READY));
    DWORD error = 0;
    EXPECT_FALSE(helper.IsConnected(&error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_READY));
    DWORD sent = 0;
    EXPECT_FALSE(helper.GetStatistics(nullptr, nullptr, &sent, nullptr, nullptr, 0));

    for (const char* line : {"SetEntry: RAS helper not ready!", "GetEntry: RAS helper not ready!",
                             "DeleteEntry: RAS helper not ready!", "Dial: RAS helper not ready!",
                             "HangUp: RAS helper not ready!", "IsConnected: RAS helper not ready!",
                             "GetStatistics: RAS helper not ready!"})
        EXPECT_TRUE(log.HasLine(kCategory, line)) << line;
    EXPECT_EQ(rig.Status().dwDials, 0u);
    EXPECT_EQ(rig.CallCount("RasSetEntryPropertiesW"), 0u);

    // A later helper tries the binding again, and finds the same library.
    log.Clear();
    CRasHelper second;
    EXPECT_TRUE(log.HasLine(kCategory, "RasApi32.dll missing function(s)!"));
}

} // namespace
