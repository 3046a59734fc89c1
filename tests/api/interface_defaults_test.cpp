#include <gtest/gtest.h>

#include <wan/wan_callbacks.h>

#include <atomic>
#include <thread>

namespace
{
// Overrides only what the interface leaves pure, so that every other slot answers by default.
class BareImplementation : public CWanImpInternal
{
public:
    BareImplementation() : CWanImpInternal(nullptr) {}
    void Open() override {}
    void Close() override {}
    void Enable() override {}
    void Disable() override {}
    bool IsEnabled() override { return true; }
    bool Connect() override { return true; }
    bool IsConnected() override { return false; }
    void Disconnect() override {}
    bool IsRoaming() override { return false; }
    CString GetCarrierName() override { return CString(); }
    int GetRssi() override { return 0; }
    CString GetAdapterName() override { return CString(); }
    CString GetAdapterDescription() override { return CString(); }
    bool QueryAvailableOperators() override { return false; }
    bool SelectOperator(int, OP_INFO_ACT_ENUM) override { return false; }
    OPERATOR_SELECTION_ENUM GetOperatorSelectionMode() override { return OPERATOR_SELECTION_AUTOMATIC; }
    bool SelectService(SERVICE_FEATURES_ENUM) override { return false; }
    SERVICE_FEATURES_ENUM GetServiceSelection(DWORD*) override { return SERVICE_FEATURES_NONE; }
    CString GetCarrierId() override { return CString(); }
    void GetDiagnosticsData(CWanDeviceData&) override {}
    CWanDeviceData GetWanDeviceData() override { return CWanDeviceData(); }
    bool SetUsrConnProfile(CUsrConnProfile&) override { return false; }
    void OnSms() override {}
    void SmsShowWindow(int) override {}
    void ShowSettings(CWnd*) override {}
    int SmsGetNumberFolders() override { return 0; }
    CString SmsGetFolderName(int) override { return CString(); }
    bool SmsCreateFolder(const char*) override { return false; }
    bool SmsDeleteFolder(const char*) override { return false; }
    bool SmsSendMessage(const char*, const char*) override { return false; }
    int SmsGetNumberMessages(const char*) override { return 0; }
    CString SmsGetMessageText(const char*, int) override { return CString(); }
    CString SmsGetMessageAddress(const char*, int) override { return CString(); }
    bool SmsDeleteMessage(const char*, int) override { return false; }
    bool SmsMoveMessage(const char*, int, const char*) override { return false; }
    bool SmsUpdateMessage(const char*, int, const char*, const char*) override { return false; }
    CString GetSmsCenterAddr() override { return CString(); }
    DWORD GetSmsMailStatus() override { return 0; }
    void SetUsrConnProfile(const char*, bool) override {}
    PROFILESTATUS CheckConnProfile(const char*) override { return PROFILE_OK; }
};

CWanImplementation::ERROR_CODE LastError(CWanImplementation& wan, CString* text = nullptr)
{
    CString ignored;
    return wan.GetLastWanError(text ? *text : ignored);
}
} // namespace

TEST(InterfaceDefaults, NewObjectHasNoError)
{
    BareImplementation wan;
    CString text("stale");
    EXPECT_EQ(LastError(wan, &text), CWanImplementation::WAN_ERR_NONE);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_STREQ(wan.GetSdkVersion(), "2.60.02.0");
    EXPECT_EQ(wan.GetPbInterfaceVersion(), 4u);
    EXPECT_EQ(wan.GetSmsInterfaceVersion(), 2u);
}

TEST(InterfaceDefaults, UnsupportedSlotsRecordErrorOneWithTheirAnswers)
{
    BareImplementation wan;
    EXPECT_EQ(wan.GetNumNams(), -1);
    EXPECT_EQ(LastError(wan), CWanImplementation::WAN_ERR_NOT_SUPPORTED);
    wan.SetWanError(CWanImplementation::WAN_ERR_NONE, nullptr);
    EXPECT_EQ(wan.GetSimStatusBm(), 0x8000u);
    EXPECT_EQ(wan.GetServiceType(), 1u);
    EXPECT_EQ(wan.TripletRequest("00", CWanImplementation::TRIPLET_REQUEST_GSM),
              CWanImplementation::TRIPLET_REQUEST_NOT_SUPPORTED);
    CString text("x");
    EXPECT_EQ(LastError(wan, &text), CWanImplementation::WAN_ERR_NOT_SUPPORTED);
    EXPECT_TRUE(text.IsEmpty());
}

TEST(InterfaceDefaults, SlotsThatRecordNothing)
{
    BareImplementation wan;
    EXPECT_FALSE(wan.ChangePin("1234", "0000", CWanImplementation::E_SIM_PIN_REQUIRED));
    EXPECT_EQ(wan.SetUssd(true), WAN_RESULT_NOT_SUPPORTED);
    DWORD supported = 7;
    EXPECT_EQ(wan.GetPowerLevel(&supported), WAN_DEV_POWER_NONE);
    EXPECT_EQ(supported, 0u);
    EXPECT_EQ(wan.GetPowerLevel(nullptr), WAN_DEV_POWER_NONE);
    CString device("COM3");
    EXPECT_FALSE(wan.GetSelectedDevice(device));
    EXPECT_TRUE(device.IsEmpty());
    EXPECT_EQ(wan.GetSupportedServiceTypes(), 1u);
    EXPECT_EQ(wan.GetPbParams(nullptr), WAN_RESULT_NOT_SUPPORTED);
    EXPECT_EQ(wan.ReadSms(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), WAN_RESULT_NOT_SUPPORTED);
    EXPECT_EQ(wan.GetGPSData(nullptr), WAN_RESULT_NOT_SUPPORTED);
    EXPECT_EQ(LastError(wan), CWanImplementation::WAN_ERR_NONE);
}

TEST(InterfaceDefaults, AssignmentCopiesTheLastError)
{
    BareImplementation a, b;
    a.SetWanError(CWanImplementation::WAN_ERR_NO_DEVICE, "No device detected.");
    b = a;
    CString text;
    EXPECT_EQ(LastError(b, &text), CWanImplementation::WAN_ERR_NO_DEVICE);
    EXPECT_STREQ(text, "No device detected.");
}

// A getter on the caller's thread records "no device" while the event processor records its own
// errors and another thread reads the text: each reads a whole text that one of them wrote.
TEST(InterfaceDefaults, ErrorsRecordedAndReadOnSeveralThreadsAtOnceStayWhole)
{
    BareImplementation wan;
    const char* const texts[] = {
        "No device detected.",
        "A longer text, so that each write may need a larger block than the last one."};
    constexpr int kRounds = 50000;
    wan.SetWanError(CWanImplementation::WAN_ERR_NO_DEVICE, texts[0]);
    std::atomic<bool> torn{false};
    const auto writer = [&](int first)
    {
        for (int round = 0; round < kRounds; ++round)
            wan.SetWanError(CWanImplementation::WAN_ERR_NO_DEVICE, texts[(round + first) % 2]);
    };
    std::thread one(writer, 0), two(writer, 1);
    for (int round = 0; round < kRounds; ++round)
    {
        CString text;
        wan.GetLastWanError(text);
        if (text != texts[0] && text != texts[1])
            torn = true;
    }
    one.join();
    two.join();
    EXPECT_FALSE(torn);
}

TEST(CallbackDefaults, AnImplementationThatOverridesNothingAllowsRoamingAndDeclines)
{
    CWanUiInterface ui;
    EXPECT_TRUE(ui.IsRoamingAllowed(1));
    EXPECT_FALSE(ui.SpecialPasswordRequired(nullptr));
    EXPECT_FALSE(ui.DeviceMonitor(nullptr, 0, DEV_MON_DATA_RX, 0));
    CWanUiInterfaceInternal internal;
    EXPECT_EQ(internal.ReqCheckUsrConnProfile("any"), CWanImpInternal::PROFILE_OK);
}
