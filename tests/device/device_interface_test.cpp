// A driver that overrides nothing answers "not supported" on every slot; the event sink is shared by all
// devices of the process; a device is destroyed only after the driver let go of its card.
#include <gtest/gtest.h>

#include "test_device.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace
{
constexpr DWORD kConnectedEvent = 32;
constexpr DWORD kDisconnectedEvent = 33;

struct SlotAnswer
{
    const char* name;
    std::function<long long(CBaseDevice&, GprsDevice&)> call;
    long long expected;
};

TEST(DeviceInterface, DriverThatOverridesNothingAnswersNotSupported)
{
    const DEVICE_FEATURE_STRUCT features = DefaultFeatures();
    TestDevice device(&features);
    CSmsMessageArray messages;
    COperatorInfoArray operators;
    CPhonebook phonebook;
    CString text;
    bool flag = false;
    DWORD word = 0;
    const long long kFalse = 0;
    const long long kNotSupported = WAN_RESULT_NOT_SUPPORTED;
    const long long kSmsFailure = SMS_STATUS_FAILURE;

    const SlotAnswer answers[] = {
        {"SendSms", [](CBaseDevice& d, GprsDevice&) { return d.SendSms(nullptr); }, kNotSupported},
        {"SetPowerLevel", [](CBaseDevice& d, GprsDevice&) { return d.SetPowerLevel(WAN_DEV_POWER_ON); },
         kNotSupported},
        {"SetUSSD", [](CBaseDevice& d, GprsDevice&) { return d.SetUSSD(true); }, kNotSupported},
        {"SendUSSD", [](CBaseDevice& d, GprsDevice&) { return d.SendUSSD(nullptr, 0, 0); }, kNotSupported},
        {"GetGPSData", [](CBaseDevice& d, GprsDevice&) { return d.GetGPSData(nullptr); }, kNotSupported},
        {"GetSupportedGPSInfoType",
         [&](CBaseDevice& d, GprsDevice&) { return d.GetSupportedGPSInfoType(&word); }, kNotSupported},
        {"SetGPSInfoType",
         [](CBaseDevice& d, GprsDevice&) { return d.SetGPSInfoType(WAN_DEV_GPS_INFO_BASE_STATION); },
         kNotSupported},
        {"SelectSmsMemory",
         [](CBaseDevice&, GprsDevice& g)
         { return g.SelectSmsMemory(WAN_DEV_MEM_SM, WAN_DEV_MEM_SM, WAN_DEV_MEM_SM); },
         kNotSupported},
        {"SmsReadMessages",
         [&](CBaseDevice& d, GprsDevice&) { return d.SmsReadMessages(messages, flag, flag); }, kSmsFailure},
        {"SmsParsePdu",
         [&](CBaseDevice&, GprsDevice& g) { return g.SmsParsePdu(messages, nullptr, nullptr, 0); },
         kSmsFailure},
        {"SmsParseText",
         [&](CBaseDevice&, GprsDevice& g) { return g.SmsParseText(messages, nullptr, nullptr); },
         kSmsFailure},
        {"GetActiveProfile", [](CBaseDevice& d, GprsDevice&) { return d.GetActiveProfile(); }, -1},
        {"GetActiveNam", [](CBaseDevice&, GprsDevice& g) { return g.GetActiveNam(); }, -1},
        {"GetLastMipError", [](CBaseDevice& d, GprsDevice&) { return d.GetLastMipError(); }, 0},
        {"GetPhonebookMems", [](CBaseDevice& d, GprsDevice&) { return d.GetPhonebookMems(); }, 0},
        {"RequestDevicePresence", [](CBaseDevice& d, GprsDevice&) { return d.RequestDevicePresence(); },
         DEVICE_PRESENCE_UNKNOWN},
        {"GetServiceSelection", [&](CBaseDevice& d, GprsDevice&) { return d.GetServiceSelection(&word); }, 0},
        {"GetDeviceChangeTimer", [](CBaseDevice&, GprsDevice& g) { return g.GetDeviceChangeTimer(); }, 2000},
        {"DriverWindowProc", [](CBaseDevice& d, GprsDevice&) { return d.DriverWindowProc(0, 0, 0); }, 0},
        {"QueryURC", [](CBaseDevice&, GprsDevice& g) { return g.QueryURC(); }, 1},
        {"GetNumProfiles", [](CBaseDevice&, GprsDevice& g) { return g.GetNumProfiles(); }, 1},
        {"GetNumNams", [](CBaseDevice&, GprsDevice& g) { return g.GetNumNams(); }, 0},
        {"GetSimStatus", [](CBaseDevice& d, GprsDevice&) { return d.GetSimStatus(); }, DEV_SIM_MISSING},
        {"QueryCapabilities", [](CBaseDevice& d, GprsDevice&) { return d.QueryCapabilities(); }, 13},
        {"GetDeviceOpenErrorCode", [](CBaseDevice& d, GprsDevice&) { return d.GetDeviceOpenErrorCode(); },
         OPEN_DEV_NO_ERROR},
        {"IsSmsFull", [](CBaseDevice& d, GprsDevice&) { return d.IsSmsFull(); }, kFalse},
        {"OpenDevice", [](CBaseDevice& d, GprsDevice&) { return d.OpenDevice("COM7", nullptr, 115200); },
         kFalse},
        {"QuerySimPinInfo", [](CBaseDevice& d, GprsDevice&) { return d.QuerySimPinInfo(true); }, kFalse},
        {"IsDeviceReady", [](CBaseDevice& d, GprsDevice&) { return d.IsDeviceReady(); }, kFalse},
        {"StartNotification", [](CBaseDevice& d, GprsDevice&) { return d.StartNotification(true); }, kFalse},
        {"QueryCardInfo", [](CBaseDevice& d, GprsDevice&) { return d.QueryCardInfo(true); }, kFalse},
        {"QueryIMSI", [](CBaseDevice& d, GprsDevice&) { return d.QueryIMSI(); }, kFalse},
        {"Disconnect", [](CBaseDevice& d, GprsDevice&) { return d.Disconnect(nullptr, true); }, kFalse},
        {"QueryConnectionStatus", [](CBaseDevice& d, GprsDevice&) { return d.QueryConnectionStatus(true); },
         kFalse},
        {"IsSmsOkDuringRasConn", [](CBaseDevice& d, GprsDevice&) { return d.IsSmsOkDuringRasConn(); },
         kFalse},
        {"QueryIccId", [](CBaseDevice& d, GprsDevice&) { return d.QueryIccId(); }, kFalse},
        {"QueryPlmnLock", [](CBaseDevice& d, GprsDevice&) { return d.QueryPlmnLock(); }, kFalse},
        {"QueryAvailableOperators",
         [&](CBaseDevice& d, GprsDevice&) { return d.QueryAvailableOperators(operators); }, kFalse},
        {"SelectOperator",
         [](CBaseDevice& d, GprsDevice&) { return d.SelectOperator(26201, OP_INFO_ACT_GSM); }, kFalse},
        {"QueryBatteryStatus", [](CBaseDevice& d, GprsDevice&) { return d.QueryBatteryStatus(); }, kFalse},
        {"QuerySubNumber", [](CBaseDevice& d, GprsDevice&) { return d.QuerySubNumber(); }, kFalse},
        {"CompareHandle", [](CBaseDevice& d, GprsDevice&) { return d.CompareHandle(nullptr); }, kFalse},
        {"DialStatus", [](CBaseDevice& d, GprsDevice&) { return d.DialStatus(RAS_STATE_CONNECTED, 0); },
         kFalse},
        {"SmsDelete", [&](CBaseDevice& d, GprsDevice&) { return d.SmsDelete(messages, 1); }, kFalse},
        {"SmsSend", [](CBaseDevice& d, GprsDevice&) { return d.SmsSend(L"+4917", L"hello", false); }, kFalse},
        {"QueryManufacturersIdentity",
         [](CBaseDevice& d, GprsDevice&) { return d.QueryManufacturersIdentity(); }, kFalse},
        {"QueryModemIdentity", [](CBaseDevice& d, GprsDevice&) { return d.QueryModemIdentity(); }, kFalse},
        {"QueryImei", [](CBaseDevice& d, GprsDevice&) { return d.QueryImei(); }, kFalse},
        {"GetSupportCircuitData", [](CBaseDevice& d, GprsDevice&) { return d.GetSupportCircuitData(); },
         kFalse},
        {"Connect", [](CBaseDevice& d, GprsDevice&) { return d.Connect(nullptr); }, kFalse},
        {"SetActiveNam", [](CBaseDevice& d, GprsDevice&) { return d.SetActiveNam(0); }, kFalse},
        {"InitiateIOTA", [](CBaseDevice& d, GprsDevice&) { return d.InitiateIOTA(); }, kFalse},
        {"VerifyMSL", [](CBaseDevice& d, GprsDevice&) { return d.VerifyMSL("000000"); }, kFalse},
        {"SetDeviceLock", [](CBaseDevice& d, GprsDevice&) { return d.SetDeviceLock("1234"); }, kFalse},
        {"SetPhoneNum", [](CBaseDevice& d, GprsDevice&) { return d.SetPhoneNum("5551234"); }, kFalse},
        {"SetMSID", [](CBaseDevice& d, GprsDevice&) { return d.SetMSID("5551234"); }, kFalse},
        {"QuerySmsCenterAddr", [](CBaseDevice& d, GprsDevice&) { return d.QuerySmsCenterAddr(); }, kFalse},
        {"SelectService", [](CBaseDevice& d, GprsDevice&) { return d.SelectService(SERVICE_FEATURES_NONE); },
         kFalse},
        {"GetTriplet", [](CBaseDevice& d, GprsDevice&) { return d.GetTriplet(nullptr); }, kFalse},
        {"GetPhonebookInfo",
         [](CBaseDevice& d, GprsDevice&) { return d.GetPhonebookInfo(WAN_DEV_MEM_SM, nullptr); }, kFalse},
        {"GetPhonebookEntries",
         [&](CBaseDevice& d, GprsDevice&) { return d.GetPhonebookEntries(WAN_DEV_MEM_SM, phonebook); },
         kFalse},
        {"WritePhonebookEntry",
         [](CBaseDevice& d, GprsDevice&) { return d.WritePhonebookEntry(nullptr, nullptr); }, kFalse},
        {"QueryPowerLevel", [](CBaseDevice& d, GprsDevice&) { return d.QueryPowerLevel(); }, kFalse},
        {"QuerySupportedPowerLevel", [](CBaseDevice& d, GprsDevice&) { return d.QuerySupportedPowerLevel(); },
         kFalse},
        {"QueryRegStatus", [](CBaseDevice& d, GprsDevice&) { return d.QueryRegStatus(); }, kFalse},
        {"QueryGprsRegStatus", [](CBaseDevice& d, GprsDevice&) { return d.QueryGprsRegStatus(); }, kFalse},
        {"QueryNetworkInfo", [](CBaseDevice& d, GprsDevice&) { return d.QueryNetworkInfo(); }, kFalse},
        {"QueryRssi", [](CBaseDevice& d, GprsDevice&) { return d.QueryRssi(); }, kFalse},
        {"QueryRevisionNumber", [](CBaseDevice& d, GprsDevice&) { return d.QueryRevisionNumber(); }, kFalse},
        {"QuerySerialNumber", [](CBaseDevice& d, GprsDevice&) { return d.QuerySerialNumber(); }, kFalse},
        {"SetPin", [](CBaseDevice& d, GprsDevice&) { return d.SetPin("1234", ""); }, kFalse},
        {"SetSimSecurity", [](CBaseDevice& d, GprsDevice&) { return d.SetSimSecurity("1234", true); },
         kFalse},
        {"ChgPin", [](CBaseDevice& d, GprsDevice&) { return d.ChgPin("4321", "1234", DEV_SIM_PIN_REQUIRED); },
         kFalse},
        {"SetMonitor", [](CBaseDevice& d, GprsDevice&) { return d.SetMonitor(nullptr, nullptr); }, kFalse},
        {"SendRawData", [](CBaseDevice& d, GprsDevice&) { return d.SendRawData(nullptr, 0); }, kFalse},
        {"QueryGenericCommand", [&](CBaseDevice& d, GprsDevice&) { return d.QueryGenericCommand(text); },
         kFalse},
        {"SetActiveProfile", [](CBaseDevice& d, GprsDevice&) { return d.SetActiveProfile(1); }, kFalse},
        {"IsDevInfoValid", [](CBaseDevice& d, GprsDevice&) { return d.IsDevInfoValid(); }, kFalse},
        {"IsInRasConnect", [](CBaseDevice& d, GprsDevice&) { return d.IsInRasConnect(); }, kFalse},
        {"IgnoreRascsConnected", [](CBaseDevice& d, GprsDevice&) { return d.IgnoreRascsConnected(); },
         kFalse},
        {"QueryActivityStatus", [](CBaseDevice&, GprsDevice& g) { return g.QueryActivityStatus(); }, kFalse},
        {"QueryCarrier", [](CBaseDevice&, GprsDevice& g) { return g.QueryCarrier(); }, kFalse},
        {"QueryGsmBand", [](CBaseDevice&, GprsDevice& g) { return g.QueryGsmBand(); }, kFalse},
        {"QueryPinEnabled", [](CBaseDevice&, GprsDevice& g) { return g.QueryPinEnabled(); }, kFalse},
        {"SetGsmBand", [](CBaseDevice&, GprsDevice& g) { return g.SetGsmBand(FREQ_BAND_ALL); }, kFalse},
        {"IsCdmaDevice", [](CBaseDevice&, GprsDevice& g) { return g.IsCdmaDevice(); }, kFalse},
        {"VoiceConnect", [](CBaseDevice&, GprsDevice& g) { return g.VoiceConnect("5551234"); }, kFalse},
        {"VoiceAnswer", [](CBaseDevice&, GprsDevice& g) { return g.VoiceAnswer(0); }, kFalse},
        {"VoiceDisconnect", [](CBaseDevice&, GprsDevice& g) { return g.VoiceDisconnect(0, true); }, kFalse},
        {"VoiceHold", [](CBaseDevice&, GprsDevice& g) { return g.VoiceHold(0); }, kFalse},
        {"VoiceResume", [](CBaseDevice&, GprsDevice& g) { return g.VoiceResume(0); }, kFalse},
        {"VoiceConference", [](CBaseDevice&, GprsDevice& g) { return g.VoiceConference(0); }, kFalse},
        {"SendDtmf", [](CBaseDevice&, GprsDevice& g) { return g.SendDtmf(1); }, kFalse},
        {"QuerySmsMemStatus", [](CBaseDevice&, GprsDevice& g) { return g.QuerySmsMemStatus(WAN_DEV_MEM_SM); },
         kFalse},
    };
    for (const SlotAnswer& answer : answers)
        EXPECT_EQ(answer.call(device, device), answer.expected) << answer.name;

    EXPECT_TRUE(device.GetPhoneNum().IsEmpty());
    EXPECT_TRUE(device.GetMSID().IsEmpty());
    EXPECT_TRUE(device.GetIMSI().IsEmpty());
}

TEST(DeviceInterface, OpenedDeviceReportsDialEventsWithTheirPair)
{
    RecordingSink sink;
    TestDevice device;
    device.OpenDevice("COM7", &sink, 115200);

    device.PostRasDialEvent(kConnectedEvent, RAS_STATE_CONNECTED, 0);
    device.PostRasDialEvent(kDisconnectedEvent, RAS_STATE_DISCONNECTED, 629);

    ASSERT_EQ(sink.events.size(), 2u);
    EXPECT_EQ(sink.events[0].dwId, kConnectedEvent);
    ASSERT_TRUE(sink.events[0].bHasPair);
    EXPECT_EQ(sink.events[0].pair.dwFirst, RAS_STATE_CONNECTED);
    EXPECT_EQ(sink.events[0].pair.dwSecond, 0u);
    EXPECT_EQ(sink.events[1].dwId, kDisconnectedEvent);
    EXPECT_EQ(sink.events[1].pair.dwFirst, RAS_STATE_DISCONNECTED);
    EXPECT_EQ(sink.events[1].pair.dwSecond, 629u);
}

TEST(DeviceInterface, SecondDeviceSilencesTheFirstUntilItOpensAgain)
{
    RecordingSink sink;
    TestDevice first;
    first.OpenDevice("COM7", &sink, 115200);
    ASSERT_EQ(GprsDevice::m_pDeviceNotify, &sink);

    TestDevice probed;
    EXPECT_EQ(GprsDevice::m_pDeviceNotify, nullptr);
    first.PostRasDialEvent(kConnectedEvent, RAS_STATE_CONNECTED, 0);
    EXPECT_TRUE(sink.events.empty());

    first.OpenDevice("COM7", &sink, 115200);
    first.PostRasDialEvent(kConnectedEvent, RAS_STATE_CONNECTED, 0);
    EXPECT_EQ(sink.events.size(), 1u);
}

TEST(DeviceInterface, ConstructorTakesTheWindowAndTheReceiveStorage)
{
    DEVICE_FEATURE_STRUCT features = DefaultFeatures();
    features.SmsReceiveDefault = WAN_DEV_MEM_ME;
    features.CardType = 0x21;
    const HWND window = reinterpret_cast<HWND>(0x1234);
    TestDevice device(&features, window);

    EXPECT_EQ(GprsDevice::m_hWnd, window);
    EXPECT_EQ(device.GetSmsReceiveMemValue(), WAN_DEV_MEM_ME);
    EXPECT_EQ(device.m_Features.CardType, 0x21u);
    EXPECT_EQ(device.m_SmsParams.dwSize, sizeof(WAN_SMS_PARAMS_STRUCT));
    EXPECT_EQ(device.m_SmsParams.Current.dwSize, sizeof(WAN_SMS_SET_PARAMS_STRUCT));
    EXPECT_EQ(device.m_SmsParams.dwFixed5, 5u);
    EXPECT_EQ(device.m_SmsParams.dwFixed2, 2u);

    TestDevice probed(&features);
    EXPECT_EQ(GprsDevice::m_hWnd, nullptr);
}

TEST(DeviceInterface, DeviceKeepsItsOwnCopiesOfTheBuildersStrings)
{
    DEVICE_FEATURE_STRUCT features = DefaultFeatures();
    char* profileText = _strdup("Profile");
    char* secondaryPort = _strdup("COM9");
    features.GprsProfileUIText = profileText;
    features.SecondaryPort = secondaryPort;
    TestDevice device(&features);

    // The builder reuses its buffers once the device is built.
    std::strcpy(profileText, "Reused!");
    std::free(profileText);
    std::free(secondaryPort);

    ASSERT_NE(device.m_Features.GprsProfileUIText, nullptr);
    ASSERT_NE(device.m_Features.SecondaryPort, nullptr);
    EXPECT_STREQ(device.m_Features.GprsProfileUIText, "Profile");
    EXPECT_STREQ(device.m_Features.SecondaryPort, "COM9");

    TestDevice withoutStrings;
    EXPECT_EQ(withoutStrings.m_Features.GprsProfileUIText, nullptr);
    EXPECT_EQ(withoutStrings.m_Features.SecondaryPort, nullptr);
}

TEST(DeviceInterface, CircuitDataSupportKeepsItsCapabilityBit)
{
    TestDevice device;
    device.SetSupportCircuitData(true);
    EXPECT_TRUE(device.GetSupportCircuitData());
    EXPECT_EQ(device.QueryCapabilities(), 13u | GprsDevice::DEV_CAP_CIRCUIT_DATA);

    device.SetSupportCircuitData(false);
    EXPECT_FALSE(device.GetSupportCircuitData());
    EXPECT_EQ(device.QueryCapabilities(), 13u);
}

// Records the order in which a driver is let go of and destroyed.
class OrderedDevice : public GprsDevice
{
public:
    explicit OrderedDevice(std::string& log) : GprsDevice(nullptr, nullptr), m_log(log) {}
    ~OrderedDevice() override { m_log += "destroyed;"; }
    void PreDelete() override { m_log += "PreDelete;"; }

private:
    std::string& m_log;
};

TEST(DeviceInterface, DeleteDeviceLetsTheDriverGoBeforeDestroyingIt)
{
    std::string log;
    CBaseDevice::DeleteDevice(new OrderedDevice(log));
    EXPECT_EQ(log, "PreDelete;destroyed;");

    log.clear();
    GprsDevice::DeleteDevice(new OrderedDevice(log));
    EXPECT_EQ(log, "PreDelete;destroyed;");

    CBaseDevice::DeleteDevice(nullptr);
}
} // namespace
