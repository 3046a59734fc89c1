// The Huawei host API driver told as the connection manager lives it, against the stand-in host API:
// open once the card says it is ready, unlock, register, scan and select; a blocked SIM that is locked,
// not ready; a second instance that is refused while the first goes on hearing the card.
#include "gsmsdk/huawei/gprs_modem_huawei.h"

#include "../rig/huawei_hostapi/host_rig_control.h"

#include <wan/wan_phonebook.h>

#include "recording_sink.h"
#include "support/sondrel/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace
{

using sdktest::kEventWaitMs;
using sdktest::RecordingSink;

template <typename FN> FN Control(const char* name)
{
    return reinterpret_cast<FN>(
        reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleA("HostAPI.dll"), name)));
}
#define HOST(name) Control<decltype(&name)>(#name)

class TestableHuawei : public GprsModemHuawei
{
public:
    using GprsModemHuawei::GetCarrierValue;
    using GprsModemHuawei::GetImeiValue;
    using GprsModemHuawei::GetNwkOprIdValue;
    using GprsModemHuawei::GetServiceTypeValue;
    using GprsModemHuawei::GprsModemHuawei;
    using GprsModemHuawei::HandleEventNotification;
    DWORD RegStatus() { return GetLocked(m_dwRegStatus); }
    DWORD GprsRegStatus() { return GetLocked(m_dwGprsRegStatus); }
    int Rssi() { return GetLocked(m_nRssiDbm); }
    HANDLE AbortEvent() { return m_hAbortEvent; }
};

class HuaweiModem : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Loaded once and kept, as the stand-in's thread runs for the process's life.
        static const HMODULE hHost = ::LoadLibraryA("Hostapi\\HostAPI.dll");
        ASSERT_TRUE(hHost);
        HOST(HostRigReset)();
        m_hWnd = ::CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        Delete(m_driver);
        ::DestroyWindow(m_hWnd);
    }
    static void Delete(TestableHuawei*& driver)
    {
        CBaseDevice::DeleteDevice(driver);
        driver = nullptr;
    }
    TestableHuawei* Make() { return new TestableHuawei(m_hWnd, &m_features); }
    bool Open(TestableHuawei* driver) { return driver->OpenDevice("", &m_sink, 0); }

    HWND m_hWnd = nullptr;
    DEVICE_FEATURE_STRUCT m_features = {};
    RecordingSink m_sink;
    TestableHuawei* m_driver = nullptr;
};

TEST_F(HuaweiModem, OpensUnlocksRegistersScansAndSelects)
{
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    EXPECT_EQ(HOST(HostRigCallCount)("DEVPowerManagement"), 1u);
    ASSERT_TRUE(m_driver->IsDeviceReady());

    ASSERT_TRUE(m_driver->QuerySimPinInfo(true));
    EXPECT_TRUE(m_sink.WaitFor(14));
    EXPECT_EQ(m_driver->GetSimStatus(), DWORD(DEV_SIM_READY | DEV_SIM_PIN_REQUIRED));
    EXPECT_FALSE(m_driver->SetPin(CString("0000"), CString()));
    EXPECT_TRUE(m_driver->SetPin(CString("1234"), CString()));
    EXPECT_TRUE(m_sink.WaitFor(16));
    EXPECT_EQ(m_driver->GetSimStatus(), DWORD(DEV_SIM_READY | DEV_SIM_PIN_ENABLED));

    EXPECT_TRUE(m_driver->QueryCardInfo(true));
    EXPECT_EQ(m_driver->GetImeiValue(), "358709000000017");
    EXPECT_TRUE(m_driver->QueryRssi());
    EXPECT_EQ(m_driver->Rssi(), -73);
    EXPECT_TRUE(m_driver->QueryGprsRegStatus());
    EXPECT_EQ(m_driver->RegStatus(), 1u);
    EXPECT_EQ(m_driver->GprsRegStatus(), 1u);
    EXPECT_EQ(m_driver->GetNwkOprIdValue(), "26201");
    EXPECT_EQ(m_driver->GetCarrierValue(), "Velnor Home");

    COperatorInfoArray operators;
    ASSERT_TRUE(m_driver->QueryAvailableOperators(operators));
    ASSERT_EQ(operators.GetSize(), 2);
    EXPECT_EQ(operators[0].dwOperatorId, 26201u);
    EXPECT_EQ(operators[0].AcT, OP_INFO_ACT_GSM);
    EXPECT_EQ(operators[1].dwOperatorId, 262077u) << "a six-digit code is read in full";
    EXPECT_EQ(operators[1].AcT, OP_INFO_ACT_UTRAN);

    EXPECT_FALSE(m_driver->SelectOperator(262099, OP_INFO_ACT_NONE)) << "a network the scan does not show";
    ASSERT_TRUE(m_driver->SelectOperator(262077, OP_INFO_ACT_NONE));
    char code[8] = {};
    EXPECT_EQ(HOST(HostRigSelected)(code, sizeof(code)), 1u);
    EXPECT_STREQ(code, "262077");
    ASSERT_TRUE(m_driver->SelectOperator(0, OP_INFO_ACT_NONE)) << "automatic selection is restored";
    EXPECT_EQ(HOST(HostRigSelected)(code, sizeof(code)), 0u);
    EXPECT_STREQ(code, "0");
    const DWORD selections = HOST(HostRigCallCount)("SRVSelectCurPlmn");
    EXPECT_TRUE(m_driver->SelectOperator(0, OP_INFO_ACT_NONE));
    EXPECT_EQ(HOST(HostRigCallCount)("SRVSelectCurPlmn"), selections) << "already automatic";
}

TEST_F(HuaweiModem, ABlockedSimIsLockedAndThePukGoesFirst)
{
    HOST(HostRigSetSim)(3);
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    ASSERT_TRUE(m_driver->QuerySimPinInfo(true));
    EXPECT_TRUE(m_sink.WaitFor(14));
    const std::vector<DWORD> events = m_sink.Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), 16), 0) << "a SIM waiting for its PUK is not ready";
    EXPECT_EQ(m_driver->GetSimStatus(), DWORD(DEV_SIM_READY | DEV_SIM_PIN_ENABLED | DEV_SIM_PUK_REQUIRED));

    EXPECT_TRUE(m_driver->SetPin(CString("4321"), CString("12345678")));
    char first[16] = {};
    char second[16] = {};
    HOST(HostRigLastUnblock)(first, second, sizeof(first));
    EXPECT_STREQ(first, "12345678");
    EXPECT_STREQ(second, "4321");
    EXPECT_TRUE(m_sink.WaitFor(16));
}

TEST_F(HuaweiModem, RefusedPinChangesReportFailure)
{
    HOST(HostRigSetSim)(1);
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    EXPECT_FALSE(m_driver->SetSimSecurity(CString("9999"), true)) << "a wrong PIN does not switch the check";
    EXPECT_TRUE(m_driver->SetSimSecurity(CString("1234"), true));
    EXPECT_FALSE(m_driver->ChgPin(CString("123"), CString("1234"), 0x4));
    EXPECT_FALSE(m_driver->ChgPin(CString("123456789"), CString("1234"), 0x4));
    EXPECT_EQ(HOST(HostRigCallCount)("SRVChangePin"), 0u);
    EXPECT_TRUE(m_driver->ChgPin(CString("5678"), CString("1234"), 0x4));
}

TEST_F(HuaweiModem, ARefusedSecondInstanceLeavesTheFirstHearingTheCard)
{
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    TestableHuawei* second = Make();
    EXPECT_FALSE(Open(second));
    Delete(second);

    const BYTE domain = 0;
    HOST(HostRigNotify)(50055, &domain, 1);
    ASSERT_TRUE(HOST(HostRigWaitDelivered)(kEventWaitMs));
    HOST(HostRigNotify)(50030, nullptr, 0);
    EXPECT_TRUE(m_sink.WaitFor(29)) << "the first instance still gets events";
}

TEST_F(HuaweiModem, AFailedOpenGivesTheLibraryBackWithNoObserverLeft)
{
    HOST(HostRigSetResult)("SRVGetFirmwareVersion", 10003);
    m_driver = Make();
    EXPECT_FALSE(Open(m_driver));
    EXPECT_EQ(HOST(HostRigCallCount)("DEVUnRegisterObserver"), 1u);
    EXPECT_EQ(CHuaweiGsmApi::GetUserCount(), 0);
}

TEST_F(HuaweiModem, AScanEndsWhenTheManagerAborts)
{
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    HOST(HostRigSetResult)("SRVGetPLMNList", 0xFFFFFFFF);
    // The abort event comes from the card itself here: event 50121 sets it.
    HOST(HostRigNotify)(50121, nullptr, 0);
    ASSERT_EQ(::WaitForSingleObject(m_driver->AbortEvent(), kEventWaitMs), WAIT_OBJECT_0);
    COperatorInfoArray operators;
    EXPECT_FALSE(m_driver->QueryAvailableOperators(operators));
    EXPECT_EQ(operators.GetSize(), 0);
}

TEST_F(HuaweiModem, AMessageArrivesOnceOverTwoPollsAndTextsGoOutAsSeptets)
{
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    ASSERT_TRUE(m_sink.WaitFor(39));
    const DWORD id = HOST(HostRigReceive)("+4917012345", "Hello there");

    CSmsMessageArray messages;
    bool first = true;
    bool all = true;
    EXPECT_EQ(m_driver->SmsReadMessages(messages, first, all), SMS_STATUS_UNREAD);
    EXPECT_EQ(m_driver->SmsReadMessages(messages, first, all), SMS_STATUS_UNREAD);
    ASSERT_EQ(messages.GetSize(), 1) << "the second poll does not list it again";
    EXPECT_EQ(messages[0].m_strText, L"Hello there");
    EXPECT_EQ(messages[0].m_strOriginAddress, L"+4917012345");
    EXPECT_EQ(messages[0].m_strTimeStamp, L"26/12/29,06:05:09+00");
    EXPECT_EQ(messages[0].m_dwStatus, DWORD(WAN_SMS_STATUS_UNREAD));
    EXPECT_EQ(messages[0].m_nStorageIndex, static_cast<int>(id));
    EXPECT_TRUE(m_driver->SmsDelete(messages, messages[0].m_nMessageId));
    EXPECT_EQ(messages.GetSize(), 0);
    EXPECT_EQ(HOST(HostRigStoredCount)(0), 0u);

    EXPECT_FALSE(m_driver->SmsSend(L"0170123", L"\x0416", false)) << "only 7-bit text goes this way";
    ASSERT_TRUE(m_driver->SmsSend(L"017012345678", L"a{b", false));
    BYTE sent[267] = {};
    ASSERT_EQ(HOST(HostRigSent)(0, sent, sizeof(sent)), 1u);
    const BYTE digits[] = {0, 1, 7, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(std::vector<BYTE>(sent, sent + 12), std::vector<BYTE>(digits, digits + 12));
    EXPECT_STREQ(reinterpret_cast<const char*>(sent + 33), "+491710760000");
    EXPECT_EQ(sent[55], 4) << "the escaped brace counts two septets";
    EXPECT_EQ(std::vector<BYTE>(sent + 59, sent + 63), (std::vector<BYTE>{'a', 0x1B, 0x28, 'b'}));

    std::wstring longText(71, L'\x0416');
    WAN_SMS_HEADER_STRUCT header = {};
    header.dwVersion = 2;
    header.dwSize = sizeof(header);
    header.dwType = WAN_SMS_TYPE_SMS;
    header.dwCoding = WAN_SMS_CODING_UCS2;
    header.pSecondAddress = const_cast<wchar_t*>(L"+4917012345");
    header.pText = longText.data();
    header.dwTextSize = static_cast<DWORD>((longText.size() + 1) * sizeof(wchar_t));
    EXPECT_EQ(m_driver->SendSms(&header), WAN_RESULT_FAILED) << "141 bytes and more do not fit";
    header.dwCoding = WAN_SMS_CODING_8BIT;
    EXPECT_EQ(m_driver->SendSms(&header), WAN_RESULT_CODING_NOT_SUPPORTED);
    header.dwCoding = WAN_SMS_CODING_DEFAULT;
    header.dwStorage = WAN_DEV_MEM_SM;
    EXPECT_EQ(m_driver->SendSms(&header), WAN_RESULT_INVALID_VALUE) << "a storage without a save flag";

    std::wstring hi = L"\x0416i";
    header.pText = hi.data();
    header.dwTextSize = static_cast<DWORD>((hi.size() + 1) * sizeof(wchar_t));
    header.dwStatus = WAN_SMS_STATUS_STORE_UNSENT;
    ASSERT_EQ(m_driver->SendSms(&header), WAN_RESULT_OK);
    ASSERT_EQ(HOST(HostRigSent)(1, sent, sizeof(sent)), 2u);
    EXPECT_EQ(sent[54], 1) << "UCS2";
    EXPECT_EQ(std::vector<BYTE>(sent + 59, sent + 63), (std::vector<BYTE>{0x04, 0x16, 0x00, 'i'}));
    CSmsMessageArray stored;
    EXPECT_EQ(m_driver->SmsReadMessages(stored, first, all), SMS_STATUS_UNREAD);
    ASSERT_EQ(stored.GetSize(), 1);
    EXPECT_EQ(stored[0].m_strText, hi.c_str()) << "the saved copy reads back as sent";
    EXPECT_EQ(stored[0].m_strOriginAddress, L"+4917012345");

    HOST(HostRigSetResult)("SMSSendMsg", 10003);
    header.dwStorage = WAN_DEV_MEM_ME;
    EXPECT_EQ(m_driver->SendSms(&header), WAN_RESULT_FAILED);
    EXPECT_EQ(HOST(HostRigStoredCount)(1), 0u) << "the copy of a message that did not go is deleted";
}

TEST_F(HuaweiModem, ThePhonebookIsWrittenAndReadBack)
{
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    ASSERT_TRUE(m_sink.WaitFor(29));
    EXPECT_EQ(m_driver->GetPhonebookMems(), DWORD(WAN_DEV_MEM_SM));
    PHONEBOOK_INFO info = {};
    ASSERT_TRUE(m_driver->GetPhonebookInfo(WAN_DEV_MEM_SM, &info));
    EXPECT_EQ(info.dwHighestIndex, 250u);
    EXPECT_EQ(info.dwNumberLength, 32u);

    CPhonebookNumberArray numbers;
    PHONEBOOK_NUMBER number = {};
    lstrcpyW(number.szNumber, L"+4917099");
    numbers.Add(number);
    PHONEBOOK_ENTRY entry = {};
    entry.dwStorage = WAN_DEV_MEM_SM;
    lstrcpyW(entry.szName, std::wstring(70, L'x').c_str());
    entry.pNumbers = &numbers;
    ASSERT_TRUE(m_driver->WritePhonebookEntry(&entry, &info));
    EXPECT_NE(numbers[0].dwTag, 0u) << "the new item's id is kept for later edits";

    CPhonebook phonebook;
    ASSERT_TRUE(m_driver->GetPhonebookEntries(WAN_DEV_MEM_SM, phonebook));
    ASSERT_EQ(phonebook.GetCount(), 1);
    CPhonebookNumberArray readNumbers;
    PHONEBOOK_ENTRY read = {};
    read.pNumbers = &readNumbers;
    ASSERT_TRUE(phonebook.GetEntry(0, &read));
    EXPECT_EQ(std::wstring(read.szName), std::wstring(66, L'x')) << "a long name is cut to the field";
    ASSERT_EQ(readNumbers.GetSize(), 1);
    EXPECT_STREQ(readNumbers[0].szNumber, L"+4917099");

    entry.dwStorage = WAN_DEV_MEM_ME;
    EXPECT_FALSE(m_driver->WritePhonebookEntry(&entry, &info));
    EXPECT_TRUE(entry.bMerged);

    entry.dwStorage = WAN_DEV_MEM_SM;
    entry.bMerged = 0;
    numbers.Add(number);
    HOST(HostRigSetResult)("PBInsertItem", 10001);
    EXPECT_FALSE(m_driver->WritePhonebookEntry(&entry, &info)) << "a refused record is not hidden";

    // A delete whose records the card never stored deletes nothing, and says so.
    CPhonebookNumberArray unstored;
    unstored.Add(number);
    unstored.Add(number);
    PHONEBOOK_ENTRY gone = {};
    gone.dwStorage = WAN_DEV_MEM_SM;
    gone.bDelete = 1;
    gone.pNumbers = &unstored;
    EXPECT_FALSE(m_driver->WritePhonebookEntry(&gone, &info));
    EXPECT_TRUE(gone.bMerged);
    EXPECT_EQ(HOST(HostRigCallCount)("PBDeleteItem"), 0u);
}

struct SERVICE_CASE
{
    DWORD systemMode;
    DWORD domain;
    DWORD serviceType; // after every poll
};

// The library's answers set bits of the service type: a poll that gets the same answers as the last one
// leaves the same value, whatever the system mode. Modes 2 and 3 keep the bits already there.
TEST_F(HuaweiModem, TheSameAnswersGiveTheSameServiceTypeAtEveryPoll)
{
    const SERVICE_CASE cases[] = {
        {1, 3, 0x16},    // GSM, circuit and packet (the network configuration says both as well)
        {2, 3, 0x10017}, // from the driver's first 0x11, whose no-service bit stays
        {3, 1, 0x17},
    };
    for (const SERVICE_CASE& c : cases)
    {
        HOST(HostRigSetService)(c.systemMode, c.domain);
        m_driver = Make();
        ASSERT_TRUE(Open(m_driver));
        std::vector<DWORD> polls;
        for (int poll = 0; poll < 3; ++poll)
        {
            m_driver->QueryRegStatus();
            m_driver->QueryGprsRegStatus();
            m_driver->QueryNetworkInfo();
            polls.push_back(m_driver->GetServiceTypeValue());
        }
        EXPECT_EQ(polls, std::vector<DWORD>(3, c.serviceType)) << "mode " << c.systemMode;
        Delete(m_driver);
    }
}

struct DOMAIN_CHANGE_CASE
{
    DWORD systemMode;
    DWORD domain;      // the card's service domain from now on, reported by its event
    DWORD serviceType; // after the event, and after the next registration poll
    DWORD gprsRegStatus;
};

// A card that leaves a domain says so by its event: the service type drops that domain's bit at once,
// and the next poll, which gets the same answer, keeps the value; without the packet bit the packet
// registration reads searching.
TEST_F(HuaweiModem, ACardThatLeavesADomainLosesItsBit)
{
    const DOMAIN_CHANGE_CASE cases[] = {
        {1, 1, 0x14, 2},    // from both domains to circuit only
        {2, 1, 0x10015, 2}, // mode 2 keeps the other bits, but not the packet one
        {1, 2, 0x12, 1},    // to packet only
    };
    for (const DOMAIN_CHANGE_CASE& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.systemMode << ", domain " << c.domain);
        HOST(HostRigSetService)(c.systemMode, 3);
        m_driver = Make();
        ASSERT_TRUE(Open(m_driver));
        m_driver->QueryRegStatus();
        HOST(HostRigSetService)(c.systemMode, c.domain);
        const DWORD domain = c.domain;
        m_sink.Clear();
        HOST(HostRigNotify)(50055, &domain, sizeof(domain));
        HOST(HostRigNotify)(50030, nullptr, 0); // handled after it: its event tells when
        ASSERT_TRUE(m_sink.WaitFor(29));
        EXPECT_EQ(m_driver->GetServiceTypeValue(), c.serviceType)
            << std::hex << m_driver->GetServiceTypeValue();
        m_driver->QueryGprsRegStatus();
        EXPECT_EQ(m_driver->GetServiceTypeValue(), c.serviceType)
            << std::hex << m_driver->GetServiceTypeValue();
        EXPECT_EQ(m_driver->GprsRegStatus(), c.gprsRegStatus);
        Delete(m_driver);
    }
}

// A text longer than a message goes out cut to the message's 160 septets, with the truncation line; an
// escaped character that no longer fits whole ends the text a septet early.
TEST_F(HuaweiModem, ALongTextGoesOutCutTo160Septets)
{
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    ASSERT_TRUE(m_sink.WaitFor(39));
    const std::wstring longText(170, L'a');
    const std::wstring escapedLast = std::wstring(159, L'a') + L"{";
    WAN_SMS_HEADER_STRUCT header = {};
    header.dwVersion = 2;
    header.dwSize = sizeof(header);
    header.dwType = WAN_SMS_TYPE_SMS;
    header.pSecondAddress = const_cast<wchar_t*>(L"+4917012345");
    header.pText = const_cast<wchar_t*>(escapedLast.c_str());
    header.dwTextSize = static_cast<DWORD>((escapedLast.size() + 1) * sizeof(wchar_t));

    CLogCapture log;
    EXPECT_TRUE(m_driver->SmsSend(L"017012345678", longText.c_str(), false));
    EXPECT_EQ(m_driver->SendSms(&header), WAN_RESULT_OK);
    BYTE sent[267] = {};
    ASSERT_EQ(HOST(HostRigSent)(0, sent, sizeof(sent)), 2u);
    DWORD septets = 0;
    std::memcpy(&septets, sent + 55, sizeof septets);
    EXPECT_EQ(septets, 160u);
    ASSERT_EQ(HOST(HostRigSent)(1, sent, sizeof(sent)), 2u);
    std::memcpy(&septets, sent + 55, sizeof septets);
    EXPECT_EQ(septets, 159u) << "the brace needs two septets, and one is left";
    EXPECT_EQ(sent[59 + 158], 'a');
    size_t truncated = 0;
    for (const CLogCapture::LINE& line : log.GetLines())
        truncated += line.text == "GprsModemHuawei: SMS exceeds max length (160), truncated";
    EXPECT_EQ(truncated, 2u);
}

// A start that the library refuses hands out no binding, and the driver does not open; once the library
// starts again, a new driver opens.
TEST_F(HuaweiModem, ARefusedStartHandsOutNoBinding)
{
    HOST(HostRigSetResult)("EWAPILoad", 10005);
    CLogCapture log;
    EXPECT_EQ(CHuaweiGsmApi::GetInstance(), nullptr);
    EXPECT_TRUE(log.HasLine("GSM DEVICE", "EWAPILoad failed, error 10005"));
    m_driver = Make();
    EXPECT_FALSE(Open(m_driver));
    EXPECT_TRUE(log.HasLine("GSM DEVICE", "GprsModemHuawei: Failed to get Huawei GSM API"));
    EXPECT_EQ(HOST(HostRigCallCount)("SRVRegisterObserver"), 0u);
    Delete(m_driver);

    HOST(HostRigSetResult)("EWAPILoad", 0);
    m_driver = Make();
    EXPECT_TRUE(Open(m_driver));
}

} // namespace
