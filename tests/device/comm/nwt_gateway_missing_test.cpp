// A gateway library that is missing, then one that lacks entries the port calls: each open fails
// cleanly with its log line, and no missing entry is called.
#include "device/comm/at_modem_comm.h"
#include "device/comm/nwt_gateway_loader.h"

#include "support/sondrel/log_capture.h"

#include <gtest/gtest.h>

namespace
{

// Where the build puts the stand-in without IsModemInserted_DLL and SendingATCmdsAllowed_DLL.
constexpr char PARTIAL_FOLDER[] = "nwt_partial";

std::string ProgramFolder()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    return folder.substr(0, folder.find_last_of("\\/"));
}

TEST(NwtGatewayMissingTest, AMissingLibraryAndMissingEntriesFailTheOpenWithTheirLines)
{
    CLogCapture log;
    CDiagnostic::AddSink(&log);
    CEvent abort(FALSE, TRUE);
    CCriticalSection lock;
    LINE_END_STRUCT lineEnd{"\r\n", 2};
    CAtModemComm comm(abort, lock);
    comm.SetCommType(COMM_TYPE_GATEWAY);
    comm.SetLineCompleteFn(CAtModemComm::IsLineComplete, &lineEnd);

    EXPECT_EQ(comm.OpenComm("NOVATEL", false, 115200, 8, 0, 1), DWORD(ERROR_OPEN_FAILED));
    EXPECT_TRUE(log.Contains("Missing Novatel NwtGatewayDLL.dll"));
    EXPECT_EQ(CNwtGatewayLoader::GetInstance(), nullptr);

    ASSERT_TRUE(SetDllDirectoryA((ProgramFolder() + "\\" + PARTIAL_FOLDER).c_str()));
    EXPECT_EQ(comm.OpenComm("NOVATEL", false, 115200, 8, 0, 1), DWORD(ERROR_OPEN_FAILED));
    EXPECT_TRUE(log.Contains("CNwtGatewayLoader: IsModemInserted_DLL missing, not called"));
    EXPECT_TRUE(log.Contains("CNwtGatewayLoader: SendingATCmdsAllowed_DLL missing, not called"));
    EXPECT_TRUE(log.Contains("CAtModemComm: IsModemInserted failed"));
    EXPECT_EQ(CNwtGatewayLoader::GetUserCount(), 0);
    SetDllDirectoryA(nullptr);
    CDiagnostic::RemoveSink(&log);
}

} // namespace
