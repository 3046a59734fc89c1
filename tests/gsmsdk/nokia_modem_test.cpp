// The Nokia WWAN SDK driver told as the connection manager lives it, against the stand-in library: the
// library's session opened and closed whole, a second instance refused while the first goes on
// hearing the card, connections confirmed by the card, the network polled, the PIN states, and the
// records of sent and received messages.
#include "gsmsdk/nokia/gprs_modem_nokia.h"

#include "../rig/wwan_sdk/wwan_rig_control.h"

#include "recording_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

using sdktest::RecordingSink;

template <typename FN> FN Control(const char* name)
{
    return reinterpret_cast<FN>(
        reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleA("WwanSDK.dll"), name)));
}
#define RIG(name) Control<decltype(&name)>(#name)

constexpr DWORD kFail = 0xC4110001;
constexpr DWORD kRasConnected = 0x2000;
constexpr DWORD kRasDisconnected = 0x2001;

class TestableNokia : public GprsModemNokia
{
public:
    using GprsModemNokia::GetCarrierValue;
    using GprsModemNokia::GetIccIdValue;
    using GprsModemNokia::GetImeiValue;
    using GprsModemNokia::GetManufacturerValue;
    using GprsModemNokia::GetModemIdentifyValue;
    using GprsModemNokia::GetPowerLevelValue;
    using GprsModemNokia::GetRevisionNumberIdentityValue;
    using GprsModemNokia::GprsModemNokia;
    DWORD RegStatus() { return GetLocked(m_dwRegStatus); }
    int Rssi() { return GetLocked(m_nRssiDbm); }
    DWORD ServiceType() { return GetServiceTypeValue(); }
    DWORD HomeNetwork() { return GetLocked(m_dwAccessValue); }
    DWORD BytesSent() { return GetLocked(m_dwBytesSent); }
    DWORD BytesReceived() { return GetLocked(m_dwBytesReceived); }
    bool InRasConnect() { return GetLocked(m_bInRasConnect) != 0; }
};

// One message as the stand-in recorded it.
struct SENT_MESSAGE
{
    BYTE record[56] = {};
    std::vector<BYTE> userData;
    BYTE Coding() const { return record[10]; }
    BYTE AddressBytes() const { return record[11]; }
    BYTE ValidityBytes() const { return record[37]; }
    const BYTE* Validity() const { return record + 38; }
    WORD UserDataLength() const { return static_cast<WORD>(record[48] | (record[49] << 8)); }
};

class NokiaModem : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Kept loaded, so that the card's state lives from one open to the next.
        static const HMODULE hLibrary = ::LoadLibraryA("WwanSDK.dll");
        ASSERT_TRUE(hLibrary);
        RIG(WwanRigReset)();
        m_hWnd = ::CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        Delete(m_driver);
        ::DestroyWindow(m_hWnd);
    }
    static void Delete(TestableNokia*& driver)
    {
        CBaseDevice::DeleteDevice(driver);
        driver = nullptr;
    }
    TestableNokia* Make() { return new TestableNokia(m_hWnd, &m_features); }
    // A driver opened on a card whose SIM is unlocked, as the manager leaves it.
    void OpenUnlocked()
    {
        RIG(WwanRigSetPinState)(0);
        m_driver = Make();
        ASSERT_TRUE(m_driver->OpenDevice("", &m_sink, 0));
        ASSERT_TRUE(m_driver->IsDeviceReady());
    }
    static CUsrConnProfile Profile()
    {
        CUsrConnProfile profile;
        profile.m_bValid = true;
        profile.m_dwConnType = 1;
        profile.m_nProfile = 0;
        profile.m_strApn = "internet.velnor";
        profile.m_strUserName = "user";
        profile.m_strPassword = "secret";
        return profile;
    }
    static SENT_MESSAGE Sent(DWORD index)
    {
        SENT_MESSAGE message;
        DWORD bytes = 0;
        RIG(WwanRigSent)(index, message.record, nullptr, 0, &bytes);
        message.userData.resize(bytes);
        RIG(WwanRigSent)(index, message.record, message.userData.data(), bytes, &bytes);
        return message;
    }
    static WAN_SMS_HEADER_STRUCT Header(const wchar_t* to, const wchar_t* text)
    {
        WAN_SMS_HEADER_STRUCT header = {};
        header.dwVersion = 2;
        header.dwSize = sizeof(header);
        header.dwTextSize = static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t));
        header.pSecondAddress = const_cast<wchar_t*>(to);
        header.pText = const_cast<wchar_t*>(text);
        return header;
    }

    HWND m_hWnd = nullptr;
    DEVICE_FEATURE_STRUCT m_features = {};
    RecordingSink m_sink;
    TestableNokia* m_driver = nullptr;
};

TEST_F(NokiaModem, OpensTheLibrarysSessionAndClosesItWhole)
{
    OpenUnlocked();
    EXPECT_TRUE(RIG(WwanRigInitialized)());
    EXPECT_EQ(RIG(WwanRigSubscribedCount)(), 13u);
    EXPECT_EQ(RIG(WwanRigCallCount)("WwanEnableRadio"), 1u);
    EXPECT_EQ(RIG(WwanRigCallCount)("WwanDeviceReset"), 0u) << "the SIM was usable at once";
    EXPECT_EQ(CNokiaGsmApi::GetUserCount(), 1);

    m_driver->CloseDevice();
    EXPECT_EQ(RIG(WwanRigSubscribedCount)(), 0u) << "no callback is left with the library";
    EXPECT_FALSE(RIG(WwanRigInitialized)());
    EXPECT_EQ(CNokiaGsmApi::GetUserCount(), 0);
    EXPECT_EQ(GprsModemNokia::GetQueuedNotificationCount(), 0u);
}

TEST_F(NokiaModem, AFailingSubscriptionClosesTheSessionAgain)
{
    RIG(WwanRigSetResult)("WwanSubscribeEvents", kFail);
    m_driver = Make();
    EXPECT_FALSE(m_driver->OpenDevice("", &m_sink, 0));
    EXPECT_FALSE(RIG(WwanRigInitialized)());
    EXPECT_EQ(CNokiaGsmApi::GetUserCount(), 0);
}

TEST_F(NokiaModem, ARefusedSecondInstanceLeavesTheFirstHearingTheCard)
{
    OpenUnlocked();
    TestableNokia* second = Make();
    EXPECT_FALSE(second->OpenDevice("", &m_sink, 0));
    Delete(second);
    EXPECT_TRUE(RIG(WwanRigInitialized)()) << "the first instance's session goes on";

    CUsrConnProfile profile = Profile();
    ASSERT_TRUE(m_driver->SetUsrConnProfile(&profile));
    ASSERT_TRUE(m_driver->Connect(nullptr));
    ASSERT_TRUE(m_sink.WaitForDial(kRasConnected)) << "the connect's return still reaches the first";
}

TEST_F(NokiaModem, TakesOnlyProfilesWithoutRasEntriesAndKeepsItsOwnCopy)
{
    OpenUnlocked();
    EXPECT_FALSE(m_driver->SetUsrConnProfile(nullptr));
    CUsrConnProfile named = Profile();
    named.m_strEntryName = "Velnor GPRS";
    EXPECT_FALSE(m_driver->SetUsrConnProfile(&named));
    CUsrConnProfile unnumbered = Profile();
    unnumbered.m_nProfile = -1;
    EXPECT_FALSE(m_driver->SetUsrConnProfile(&unnumbered));
    {
        auto passing = std::make_unique<CUsrConnProfile>(Profile());
        ASSERT_TRUE(m_driver->SetUsrConnProfile(passing.get()));
    }
    ASSERT_TRUE(m_driver->Connect(nullptr)) << "the caller's profile is gone, the driver's copy is not";
    ASSERT_TRUE(m_sink.WaitForDial(kRasConnected));
    char connect[128] = {};
    RIG(WwanRigLastConnect)(connect, sizeof(connect));
    EXPECT_STREQ(connect, "internet.velnor|user|secret");
}

TEST_F(NokiaModem, AConnectionIsUpOnlyWhenTheCardSaysSo)
{
    OpenUnlocked();
    CUsrConnProfile profile = Profile();
    ASSERT_TRUE(m_driver->SetUsrConnProfile(&profile));

    RIG(WwanRigSetConnectAnswer)(2);
    ASSERT_TRUE(m_driver->Connect(nullptr));
    ASSERT_TRUE(m_sink.WaitForDial(kRasDisconnected));
    EXPECT_EQ(m_sink.Dials().back(), (RecordingSink::DIAL{33, kRasDisconnected, 718}))
        << "the library returned, but without a connection";

    m_sink.Clear();
    RIG(WwanRigSetConnectAnswer)(0);
    RIG(WwanRigSetCounters)(5000, 1200, 384000);
    ASSERT_TRUE(m_driver->Connect(nullptr));
    ASSERT_TRUE(m_sink.WaitForDial(kRasConnected));
    EXPECT_EQ(m_driver->ServiceType(), 0x20000u) << "the faster 3G bearer";
    RIG(WwanRigSetCounters)(9000, 1500, 384000);
    ASSERT_TRUE(m_driver->QueryConnectionStatus(false));
    EXPECT_EQ(m_driver->BytesSent(), 1500u);
    EXPECT_EQ(m_driver->BytesReceived(), 9000u);
    m_driver->GetConnectionStatistics();
    EXPECT_EQ(m_driver->BytesSent(), 300u) << "since the connect";
    EXPECT_EQ(m_driver->BytesReceived(), 4000u);

    RIG(WwanRigDropConnection)();
    EXPECT_FALSE(m_driver->QueryConnectionStatus(false));
    EXPECT_FALSE(m_driver->InRasConnect()) << "a dropped connection is no longer being dialled";
    m_sink.Clear();
    EXPECT_TRUE(m_driver->Disconnect(nullptr, false));
    EXPECT_TRUE(m_sink.Dials().empty()) << "nothing was up to disconnect";
}

TEST_F(NokiaModem, ClosingDuringTheConnectWaitReportsTheFailureAtOnce)
{
    OpenUnlocked();
    CUsrConnProfile profile = Profile();
    ASSERT_TRUE(m_driver->SetUsrConnProfile(&profile));
    RIG(WwanRigSetConnectAnswer)(1);
    ASSERT_TRUE(m_driver->Connect(nullptr));
    m_driver->CloseDevice();
    ASSERT_EQ(m_sink.Dials().size(), 1u);
    EXPECT_EQ(m_sink.Dials().front(), (RecordingSink::DIAL{33, kRasDisconnected, 718}));
}

TEST_F(NokiaModem, PollsRegistrationSignalAndNetwork)
{
    OpenUnlocked();
    const struct
    {
        DWORD library;
        DWORD status;
    } registrations[] = {{0, 1}, {1, 5}, {5, 2}, {3, 0}, {9, 1}};
    for (const auto& row : registrations)
    {
        RIG(WwanRigSetRegistration)(row.library);
        ASSERT_TRUE(m_driver->QueryRegStatus());
        EXPECT_EQ(m_driver->RegStatus(), row.status) << row.library;
    }
    EXPECT_EQ(m_driver->ServiceType(), 0x10012u) << "UMTS while no connection is up";
    EXPECT_EQ(m_driver->GetCarrierValue(), "Velnor Net");
    RIG(WwanRigSetRegistration)(3);
    ASSERT_TRUE(m_driver->QueryRegStatus());
    EXPECT_EQ(m_driver->ServiceType(), 0x13u);

    RIG(WwanRigSetResult)("WwanGetNetworkRegistrationStatus", kFail);
    RIG(WwanRigSetRegistration)(0);
    EXPECT_FALSE(m_driver->QueryRegStatus());
    EXPECT_NE(m_driver->RegStatus(), 1u) << "a failed query is no registration";

    ASSERT_TRUE(m_driver->QueryRssi());
    EXPECT_EQ(m_driver->Rssi(), -70);
}

TEST_F(NokiaModem, ScansSelectsLocksAndSwitchesTheRadio)
{
    OpenUnlocked();
    COperatorInfoArray operators;
    ASSERT_TRUE(m_driver->QueryAvailableOperators(operators));
    ASSERT_EQ(operators.GetSize(), 2);
    EXPECT_EQ(operators[0].strLongName, "Velnor Net");
    EXPECT_EQ(operators[0].nStatus, 2u);
    EXPECT_EQ(operators[0].dwOperatorId, static_cast<DWORD>(-1));
    EXPECT_EQ(operators[1].strShortName, "Other Net");
    EXPECT_EQ(operators[1].nStatus, 1u);

    RIG(WwanRigSetResult)("WwanGetOperatorsList", kFail);
    COperatorInfoArray none;
    EXPECT_FALSE(m_driver->QueryAvailableOperators(none)) << "a refused scan is no empty network";
    EXPECT_EQ(none.GetSize(), 0);

    const auto anyAct = static_cast<OP_INFO_ACT_ENUM>(-1);
    EXPECT_FALSE(m_driver->SelectOperator(26201, static_cast<OP_INFO_ACT_ENUM>(0)));
    ASSERT_TRUE(m_driver->SelectOperator(26201, anyAct));
    EXPECT_EQ(RIG(WwanRigOperatorSelectionMode)(), 1u);
    EXPECT_EQ(RIG(WwanRigSelectedOperator)(), 26201u);
    ASSERT_TRUE(m_driver->SelectOperator(0, anyAct));
    EXPECT_EQ(RIG(WwanRigOperatorSelectionMode)(), 0u) << "automatic selection is restored";

    DWORD supported = 0;
    EXPECT_EQ(m_driver->GetServiceSelection(&supported), static_cast<SERVICE_FEATURES_ENUM>(1));
    EXPECT_EQ(supported, 7u);
    EXPECT_TRUE(m_driver->SelectService(static_cast<SERVICE_FEATURES_ENUM>(2)));
    EXPECT_EQ(RIG(WwanRigSystemLock)(), 1u);
    RIG(WwanRigIgnoreSystemLock)(TRUE);
    EXPECT_FALSE(m_driver->SelectService(static_cast<SERVICE_FEATURES_ENUM>(4))) << "the card kept its lock";
    RIG(WwanRigSetResult)("WwanSetSystemLock", kFail);
    EXPECT_FALSE(m_driver->SelectService(static_cast<SERVICE_FEATURES_ENUM>(4)));

    EXPECT_EQ(m_driver->SetPowerLevel(WAN_DEV_POWER_OFF), WAN_RESULT_OK);
    EXPECT_EQ(RIG(WwanRigRadioStatus)(), 0u);
    EXPECT_EQ(m_driver->GetPowerLevelValue(), WAN_DEV_POWER_OFF);
    EXPECT_EQ(m_driver->SetPowerLevel(static_cast<WAN_DEV_POWER_LEVEL_ENUM>(5)), WAN_RESULT_FAILED);
}

TEST_F(NokiaModem, ReportsPinStatesAndUnblocksWithThePukFirst)
{
    m_driver = Make();
    ASSERT_TRUE(m_driver->OpenDevice("", &m_sink, 0));
    const struct
    {
        DWORD state;
        DWORD simStatus;
        DWORD event; // 0: none
    } states[] = {{4, DEV_SIM_READY | DEV_SIM_PIN_ENABLED | DEV_SIM_PIN_REQUIRED, 14},
                  {2, DEV_SIM_MISSING, 0},
                  {3, DEV_SIM_READY, 16},
                  {1, DEV_SIM_PIN_ENABLED | DEV_SIM_PUK_REQUIRED, 14}};
    for (const auto& row : states)
    {
        m_sink.Clear();
        RIG(WwanRigSetPinState)(row.state);
        ASSERT_TRUE(m_driver->QuerySimPinInfo(true));
        EXPECT_EQ(m_driver->GetSimStatus(), row.simStatus) << row.state;
        EXPECT_EQ(m_sink.Events(), row.event ? std::vector<DWORD>{row.event} : std::vector<DWORD>{})
            << row.state;
    }
    EXPECT_FALSE(m_driver->SetPin(CString("4321"), CString("00000000"))) << "a wrong PUK";
    EXPECT_EQ(RIG(WwanRigCallCount)("WwanAuthenticatePin"), 0u);
    EXPECT_TRUE(m_driver->SetPin(CString("4321"), CString("12345678")));
    EXPECT_EQ(RIG(WwanRigCallCount)("WwanUnblockPin"), 2u);
    EXPECT_TRUE(m_sink.WaitFor(16));

    RIG(WwanRigIgnorePinEnable)(TRUE);
    EXPECT_FALSE(m_driver->SetSimSecurity(CString("4321"), false)) << "the card kept its PIN check";
    RIG(WwanRigIgnorePinEnable)(FALSE);
    EXPECT_TRUE(m_driver->SetSimSecurity(CString("4321"), false));
    EXPECT_FALSE(m_driver->SetSimSecurity(CString("9999"), true));
}

TEST_F(NokiaModem, ReadsItsIdentityAndMakesSmsReadyOnce)
{
    OpenUnlocked();
    ASSERT_TRUE(m_driver->QueryCardInfo(true));
    EXPECT_EQ(m_driver->GetManufacturerValue(), "Nokia");
    EXPECT_EQ(m_driver->GetModemIdentifyValue(), "EMEA and APAC");
    EXPECT_EQ(m_driver->GetRevisionNumberIdentityValue(), "V 2.10");
    EXPECT_EQ(m_driver->GetImeiValue(), "356938035643809");
    EXPECT_EQ(m_driver->HomeNetwork(), 262010u) << "Germany's networks have two digits";
    EXPECT_TRUE(m_driver->QueryIMSI());
    const std::vector<DWORD> events = m_sink.Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), 39), 1);
    ASSERT_TRUE(m_driver->QueryIccId());
    EXPECT_EQ(m_driver->GetIccIdValue(), "8949011234567890123");
}

TEST_F(NokiaModem, BuildsTheOutgoingRecordsAndRefusesWhatDoesNotFit)
{
    OpenUnlocked();
    ASSERT_TRUE(m_driver->QueryIMSI());
    const wchar_t* to = L"+4917612345678";

    WAN_SMS_HEADER_STRUCT hello = Header(to, L"Hello");
    hello.Validity.dwSeconds = 3600;
    ASSERT_EQ(m_driver->SendSms(&hello), WAN_RESULT_OK);
    const SENT_MESSAGE septets = Sent(0);
    EXPECT_EQ(septets.record[8], 1);
    EXPECT_EQ(septets.Coding(), 0);
    const BYTE address[] = {0x0D, 0x91, 0x94, 0x71, 0x16, 0x32, 0x54, 0x76, 0xF8};
    ASSERT_EQ(septets.AddressBytes(), sizeof(address));
    EXPECT_TRUE(std::equal(address, address + sizeof(address), septets.record + 12));
    EXPECT_EQ(septets.ValidityBytes(), 1);
    EXPECT_EQ(septets.Validity()[0], 11);
    EXPECT_EQ(septets.UserDataLength(), 5) << "septets, not the header's bytes";
    EXPECT_EQ(septets.userData, (std::vector<BYTE>{0xC8, 0x32, 0x9B, 0xFD, 0x06}));

    WAN_SMS_HEADER_STRUCT dated = Header(to, L"Hello");
    dated.Validity = {2007, 12, 31, 23, 59, 45, 0, 0};
    ASSERT_EQ(m_driver->SendSms(&dated), WAN_RESULT_OK);
    const SENT_MESSAGE absolute = Sent(1);
    ASSERT_EQ(absolute.ValidityBytes(), 7);
    const BYTE stamp[] = {0x70, 0x21, 0x13, 0x32, 0x95, 0x54, 0x00};
    EXPECT_TRUE(std::equal(stamp, stamp + 7, absolute.Validity()));

    WAN_SMS_HEADER_STRUCT wide = Header(to, L"Hi");
    wide.dwCoding = WAN_SMS_CODING_UCS2;
    ASSERT_EQ(m_driver->SendSms(&wide), WAN_RESULT_OK);
    const SENT_MESSAGE ucs2 = Sent(2);
    EXPECT_EQ(ucs2.Coding(), 8);
    EXPECT_EQ(ucs2.userData, (std::vector<BYTE>{0x00, 0x48, 0x00, 0x69, 0x00}));

    const std::wstring longText(600, L'\x4E2D');
    WAN_SMS_HEADER_STRUCT tooLong = Header(to, longText.c_str());
    WAN_SMS_HEADER_STRUCT longNumber = Header(L"+491761234567890123456789", L"Hello");
    WAN_SMS_HEADER_STRUCT eightBit = Header(to, L"Hello");
    eightBit.dwCoding = WAN_SMS_CODING_8BIT;
    WAN_SMS_HEADER_STRUCT small = Header(to, L"Hello");
    small.dwSize = 100;
    WAN_SMS_HEADER_STRUCT class2 = Header(to, L"Hello");
    class2.dwClass = 1 << 2;
    WAN_SMS_HEADER_STRUCT flash = Header(to, L"Hello");
    flash.dwClass = 1;
    const struct
    {
        const WAN_SMS_HEADER_STRUCT* header;
        WAN_RESULT_ENUM result;
    } refused[] = {{&tooLong, WAN_RESULT_ENCODE_FAILED},         {&longNumber, WAN_RESULT_INVALID_PARAMETER},
                   {&eightBit, WAN_RESULT_CODING_NOT_SUPPORTED}, {&small, WAN_RESULT_INVALID_VERSION},
                   {&class2, WAN_RESULT_MEMORY_NOT_AVAILABLE},   {&flash, WAN_RESULT_INVALID_VALUE}};
    for (const auto& row : refused)
        EXPECT_EQ(m_driver->SendSms(row.header), row.result);
    EXPECT_EQ(RIG(WwanRigSent)(0, nullptr, nullptr, 0, nullptr), 3u) << "nothing was cut and sent";

    RIG(WwanRigSetSendStatus)(0);
    EXPECT_EQ(m_driver->SendSms(&hello), WAN_RESULT_FAILED) << "the card reported the send failed";
}

TEST_F(NokiaModem, AReceivedMessageIsListedOnceAndTheListKeepsItsMarks)
{
    OpenUnlocked();
    ASSERT_TRUE(m_driver->QueryIMSI());
    const BYTE origin[] = {0x0B, 0x91, 0x94, 0x71, 0x10, 0x32, 0x54, 0xF6};
    const BYTE stamp[] = {7, 12, 31, 23, 59, 45, 0x80};
    const BYTE ab[] = {0x00, 0x41, 0x00, 0x42};
    RIG(WwanRigReceive)(0x08, origin, sizeof(origin), stamp, ab, sizeof(ab), 2);

    CSmsMessageArray list;
    bool first = false, all = false;
    ASSERT_EQ(m_driver->SmsReadMessages(list, first, all), SMS_STATUS_UNREAD);
    ASSERT_EQ(list.GetSize(), 1);
    EXPECT_EQ(list[0].m_strText, L"AB");
    EXPECT_EQ(list[0].m_nCoding, WAN_SMS_CODING_UCS2);
    EXPECT_EQ(list[0].m_strOriginAddress, L"+49170123456");
    EXPECT_EQ(list[0].m_strTimeStamp, L"07/12/31,23:59:45+08");
    list[0].m_bReported = true; // as the viewer marks what it was handed

    EXPECT_EQ(m_driver->SmsReadMessages(list, first, all), SMS_STATUS_MESSAGES) << "the same message again";
    ASSERT_EQ(list.GetSize(), 1);

    const BYTE hi[] = {0xC8, 0x34};
    RIG(WwanRigReceive)(0x00, origin, sizeof(origin), stamp, hi, sizeof(hi), 1);
    ASSERT_EQ(m_driver->SmsReadMessages(list, first, all), SMS_STATUS_UNREAD);
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_TRUE(list[0].m_bReported) << "the first message is not handed out again";
    EXPECT_EQ(list[1].m_strText, L"Hi");
    EXPECT_EQ(m_driver->SmsReadMessages(list, first, all), SMS_STATUS_NO_MESSAGE);

    EXPECT_TRUE(m_driver->SmsDelete(list, list[0].m_nMessageId));
    EXPECT_EQ(list.GetSize(), 1);
}

} // namespace
