// The EV-DO library's binding when the library lacks one entry: no binding, the entry named in the log,
// and the library unloaded again.
#include "cdmasdk/sierra_evdo/sierra_evdo_api.h"

#include "support/sondrel/log_capture.h"

#include <gtest/gtest.h>

namespace
{

TEST(SierraEvdoApiMissing, ALibraryWithoutAnEntryGivesNoBinding)
{
    CLogCapture log;
    EXPECT_EQ(CSierraEvdoApi::GetInstance(), nullptr);
    EXPECT_TRUE(log.HasLine("CDMA DEVICE", "Sierra EVDO API entry SwiGetTechBSInfo not found"));
    EXPECT_EQ(::GetModuleHandleA("swi_evdomx.dll"), nullptr) << "unloaded again";
    EXPECT_EQ(CSierraEvdoApi::GetModule(), nullptr);
}

} // namespace
