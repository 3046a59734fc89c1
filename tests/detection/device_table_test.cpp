// The driver table read by both device factories: every device type a catalogue may name builds its
// own driver class, the probe refuses the types that only the connection manager opens, and the
// unused numbers build nothing.
#include "detection_fixture.h"

#include "cdma/airprime/cdma_modem_airprime.h"
#include "cdma/cdma_modem_generic.h"
#include "cdma/cdma_variants.h"
#include "cdma/growell/cdma_modem_growell.h"
#include "cdma/novatel/cdma_modem_novatel.h"
#include "cdma/rim/cdma_modem_rim.h"
#include "cdma/sierra/cdma_modem_sierra_sms.h"
#include "cdmasdk/novatel/cdma_modem_nwt_evdo.h"
#include "cdmasdk/sierra/cdma_modem_sierra.h"
#include "cdmasdk/sierra_evdo/cdma_modem_sierra_evdo.h"
#include "detection/device_manager.h"
#include "detection/device_table.h"
#include "gsm/benq/gprs_modem_benq.h"
#include "gsm/ericsson/gprs_modem_ericsson.h"
#include "gsm/foma/foma_drivers.h"
#include "gsm/gprs_modem_generic.h"
#include "gsm/htc/gprs_modem_htc.h"
#include "gsm/huawei/gprs_modem_huawei_generic.h"
#include "gsm/novatel/gprs_modem_novatel.h"
#include "gsm/option/gprs_modem_option.h"
#include "gsm/phs/phs_generic.h"
#include "gsm/rim/gprs_modem_rim.h"
#include "gsm/seiko/gprs_modem_seiko.h"
#include "gsmsdk/huawei/gprs_modem_huawei.h"
#include "gsmsdk/nokia/gprs_modem_nokia.h"
#include "gsmsdk/novatel/gprs_modem_nwt_phoenix.h"
#include "gsmsdk/sierra/gprs_modem_sierra.h"
#include "plugin/dynamic_device.h"

#include <support/sondrel/log_capture.h>

#include <typeindex>

namespace
{

// The class is held as a type_index because a type_info cannot be copied into a table row.
struct EXPECTED_DRIVER
{
    DWORD type;
    std::type_index driver;
    bool managerOnly;
};

// Several numbers may share a driver: 1 and 4 build the same class, as do 2 and 31, and 24 and 26.
// Only 27 and 70 are closed to the probe. A row added to the driver table needs an entry here as
// well, or the test for unknown rows fails.
const EXPECTED_DRIVER kExpected[] = {
    {1, typeid(GprsModemGeneric), false},
    {2, typeid(GprsModemNovatel), false},
    {3, typeid(GprsModemSierra), false},
    {4, typeid(GprsModemGeneric), false},
    {5, typeid(GprsOptionDev), false},
    {6, typeid(GprsModemBenQ), false},
    {7, typeid(GprsModemEricsson), false},
    {8, typeid(GprsModemSeiko), false},
    {9, typeid(GprsModemOption), false},
    {10, typeid(GprsModemRim), false},
    {11, typeid(CdmaModemGeneric), false},
    {12, typeid(CdmaModemNovatel), false},
    {13, typeid(CdmaModemSierra), false},
    {14, typeid(CdmaModemSierraSMS), false},
    {16, typeid(CdmaModemAirPrime), false},
    {17, typeid(CdmaModemGrowell), false},
    {19, typeid(CdmaModemNwtEvdo), false},
    {20, typeid(CdmaModemType20), false},
    {21, typeid(CPhsGeneric), false},
    {22, typeid(PhsModemPin), false},
    {23, typeid(CPhsModemAirH), false},
    {24, typeid(CFomaGeneric), false},
    {25, typeid(CPhsModemAstel), false},
    {26, typeid(CFomaGeneric), false},
    {27, typeid(FomaModemMotorola), true},
    {31, typeid(GprsModemNovatel), false},
    {32, typeid(GprsModemHuaweiGeneric), false},
    {50, typeid(GprsModemHuawei), false},
    {51, typeid(GprsModemNwtPhoenix), false},
    {52, typeid(GprsModemNokia), false},
    {53, typeid(GprsModemHtc), false},
    {60, typeid(CdmaModemRim), false},
    {62, typeid(CdmaModemType62), false},
    {63, typeid(CdmaModemType63), false},
    {64, typeid(CdmaModemSierraEvdo), false},
    {70, typeid(CDynamicDevice), true},
};

// Null means that the number is not a known type; the test that walks the driver table relies on
// this to catch surplus rows.
const EXPECTED_DRIVER* Expected(DWORD type)
{
    for (const EXPECTED_DRIVER& expected : kExpected)
    {
        if (expected.type == type)
            return &expected;
    }
    return nullptr;
}

// Drivers are released through DeleteDevice instead of a plain delete. unique_ptr does not call
// its deleter for a null pointer, so a refused type needs no special handling.
struct DEVICE_DELETER
{
    void operator()(CBaseDevice* device) const { CBaseDevice::DeleteDevice(device); }
};
using OWNED_DEVICE = std::unique_ptr<CBaseDevice, DEVICE_DELETER>;

// A record that names only its device type, as the probe receives one for an unlisted port.
WAN_DEVICE_INFO_STRUCT RecordOfType(DWORD type)
{
    WAN_DEVICE_INFO_STRUCT record{};
    record.Version = 3;
    record.Size = sizeof(WAN_DEVICE_INFO_STRUCT);
    // InitDevice chooses the driver by this number. The strings stay null, so a driver must be
    // buildable without a port or a name.
    record.Interface = type;
    return record;
}

using DeviceTable = DetectionTest;

// Each type is built twice, once straight from its table row and once through InitDevice, and both
// must give the same class. This covers types missing from the table; the next test covers rows
// that should not be there.
TEST_F(DeviceTable, EveryTypeBuildsItsDriverInTheManagersFactoryAndInTheProbeUnlessManagerOnly)
{
    for (const EXPECTED_DRIVER& expected : kExpected)
    {
        // The loop repeats the same checks for every type, so the trace adds the number to a
        // failure message.
        SCOPED_TRACE(expected.type);
        const DEVICE_DRIVER_ROW* row = FindDeviceDriver(expected.type);
        // The row is dereferenced next, so a missing one has to stop here. That ends the whole
        // test and leaves later types unchecked.
        ASSERT_NE(nullptr, row);
        EXPECT_EQ(expected.managerOnly, row->ManagerOnly);
        DEVICE_FEATURE_STRUCT features{};
        OWNED_DEVICE managers(row->Create(nullptr, &features));
        ASSERT_NE(nullptr, managers);
        // typeid of the object gives its actual class, not CBaseDevice, and the comparison is
        // exact: a class derived from the expected one would fail.
        EXPECT_EQ(expected.driver, std::type_index(typeid(*managers)));

        WAN_DEVICE_INFO_STRUCT record = RecordOfType(expected.type);
        OWNED_DEVICE probed(CDeviceManager::GetInstance()->InitDevice(&record));
        // The row's Create has just built this driver, so a null from InitDevice shows that the
        // flag held the probe back and not that the driver is missing.
        if (expected.managerOnly)
        {
            EXPECT_EQ(nullptr, probed);
        }
        else
        {
            ASSERT_NE(nullptr, probed);
            EXPECT_EQ(expected.driver, std::type_index(typeid(*probed)));
        }
    }
}

TEST_F(DeviceTable, TheTableHoldsNoRowBeyondTheKnownTypesAndTheUnusedNumbersBuildNothing)
{
    for (const DEVICE_DRIVER_ROW& row : GetDeviceDriverTable())
    {
        EXPECT_NE(nullptr, Expected(row.Type)) << row.Type;
    }
    CLogCapture log;
    // The numbers take both ends of the wider gaps, such as 33 and 49 or 54 and 59, the single
    // holes 15, 18 and 61, and 0 and 71 just outside the table.
    for (DWORD type : {0u, 15u, 18u, 28u, 30u, 33u, 49u, 54u, 59u, 61u, 65u, 69u, 71u})
    {
        SCOPED_TRACE(type);
        EXPECT_EQ(nullptr, FindDeviceDriver(type));
        WAN_DEVICE_INFO_STRUCT record = RecordOfType(type);
        EXPECT_EQ(nullptr, CDeviceManager::GetInstance()->InitDevice(&record));
    }
    // The capture starts before the loop, so it covers each refusal; the wording is checked for
    // type 61 only.
    EXPECT_TRUE(log.HasLine("WAN DM", "CDeviceManager: InitDevice: Unknown device type (61)"));
}

// The two Novatel GSM types reach their card through the gateway library whatever the record says.
TEST_F(DeviceTable, OnlyTheNovatelGsmTypesAreForcedOntoTheGateway)
{
    // Serial is requested for each row, so a gateway answer can come only from the row's own flag.
    // Type 31, for example, must turn COMM_TYPE_SERIAL into COMM_TYPE_GATEWAY, while type 1 must
    // leave it alone.
    for (const DEVICE_DRIVER_ROW& row : GetDeviceDriverTable())
    {
        const bool gateway = row.Type == WAN_DEV_GPRS_NOVATEL || row.Type == WAN_DEV_GPRS_NOVATEL_31;
        EXPECT_EQ(gateway, row.GatewayComm) << row.Type;
        EXPECT_EQ(gateway ? COMM_TYPE_GATEWAY : COMM_TYPE_SERIAL, ResolveCommType(row, COMM_TYPE_SERIAL))
            << row.Type;
    }
}

} // namespace
