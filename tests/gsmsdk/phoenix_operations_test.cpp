// The automation-server driver's operations against a small in-process client object: what the card's
// answers become, and which requests never reach the card.
#include "gsmsdk/novatel/gprs_modem_nwt_phoenix.h"
#include "gsmsdk/novatel/phoenix_internal.h"
#include "recording_sink.h"
#include "support/sondrel/log_capture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <oleauto.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

using sdktest::RecordingSink;

// The card's client object: each DISPID answers from the test's table with a status, and may fill the
// caller's by-reference variants. Arguments are handed over in the method's own order.
class CFakeClient final : public IDispatch
{
public:
    using METHOD = std::function<long(const std::vector<VARIANT*>& args)>;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch))
        {
            *ppv = static_cast<IDispatch*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The test owns the object; it outlives the driver.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        releasedAt = ::GetTickCount();
        return 1;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO*, UINT*) override
    {
        calls.push_back(dispid);
        if (dispid == stallOn && !stalledOnce)
        {
            // The card answers this call late, once.
            stalledOnce = true;
            stalled.SetEvent();
            ::WaitForSingleObject(release, kStallLimitMs);
        }
        std::vector<VARIANT*> args;
        for (UINT i = params ? params->cArgs : 0; i > 0; --i)
            args.push_back(&params->rgvarg[i - 1]);
        const auto method = methods.find(dispid);
        const long status = method == methods.end() ? 0 : method->second(args);
        if (result)
        {
            ::VariantInit(result);
            result->vt = VT_I4;
            result->lVal = status;
        }
        return S_OK;
    }

    static void SetText(VARIANT* slot, const wchar_t* text)
    {
        VARIANT* target = slot->vt == (VT_BYREF | VT_VARIANT) ? slot->pvarVal : slot;
        ::VariantClear(target);
        target->vt = VT_BSTR;
        target->bstrVal = ::SysAllocString(text);
    }
    static void SetBytes(VARIANT* slot, const void* bytes, UINT count)
    {
        VARIANT* target = slot->vt == (VT_BYREF | VT_VARIANT) ? slot->pvarVal : slot;
        ::VariantClear(target);
        target->vt = VT_BSTR;
        target->bstrVal = ::SysAllocStringByteLen(static_cast<const char*>(bytes), count);
    }
    static void SetLong(VARIANT* slot, long value)
    {
        VARIANT* target = slot->vt == (VT_BYREF | VT_VARIANT) ? slot->pvarVal : slot;
        ::VariantClear(target);
        target->vt = VT_I4;
        target->lVal = value;
    }
    size_t Count(DISPID dispid) const
    {
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), dispid));
    }

    static constexpr DWORD kStallLimitMs = 60000; // never reached by a passing test

    std::map<DISPID, METHOD> methods;
    std::vector<DISPID> calls;
    DISPID stallOn = DISPID_UNKNOWN;
    bool stalledOnce = false;
    CEvent stalled{FALSE, TRUE};
    CEvent release{FALSE, TRUE};
    DWORD releasedAt = 0;
};

// The codec's formatted record holds a part's text at byte 144; this stand-in keeps the text alone in the
// raw record.
constexpr size_t kFormattedTextOffset = 144;
constexpr size_t kRawTextBytes = 161 * sizeof(wchar_t);
constexpr UINT kRawBytes = 500;
int __stdcall DecodeTextOnly(const BYTE* raw, BYTE* formatted, int* part, int* total, int)
{
    std::memcpy(formatted + kFormattedTextOffset, raw, kRawTextBytes);
    *part = 1;
    *total = 1;
    return 1;
}

class TestablePhoenix : public GprsModemNwtPhoenix
{
public:
    using GprsModemNwtPhoenix::DoChgPin;
    using GprsModemNwtPhoenix::GprsModemNwtPhoenix;
    using GprsModemNwtPhoenix::MergeReadMessages;
    using GprsModemNwtPhoenix::ReadOperatorList;

    void UseClient(IDispatch* client, int technology)
    {
        m_pClient = std::make_unique<CDispatchDriver>();
        m_pClient->AttachDispatch(client);
        m_nDeviceTechnology = technology;
    }
    DWORD SimStatus() { return GetLocked(m_dwSimStatus); }
    void SetSmsReady() { SetLocked(m_bSmsReady, BYTE(1)); }
    void SetPhonebookReady() { SetLocked(m_bPhonebookReady, BYTE(1)); }
    void UseTextCodec() { m_Codec.m_DecodeToFormatedData = &DecodeTextOnly; }
    void SetOwnerAbort() { ::SetEvent(m_hAbortEvent); }
    void SetConnected() { m_bConnected = true; }
    void AddCardProfile(const CUsrConnProfile& profile) { m_Profiles.Add(profile); }
    std::vector<DWORD> Counters()
    {
        return {GetLocked(m_dwBytesSent), GetLocked(m_dwBytesReceived), GetLocked(m_dwBps)};
    }
};

constexpr int kGsm = 5;
constexpr int kCdma = 4;

class PhoenixOperations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_hWnd = ::CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        m_features.CardType = 99; // no server identifiers: only the test's client answers
        m_driver = new TestablePhoenix(m_hWnd, &m_features);
        m_driver->OpenDevice("", &m_sink, 0);
    }
    void TearDown() override
    {
        CBaseDevice::DeleteDevice(m_driver);
        ::DestroyWindow(m_hWnd);
    }

    CFakeClient m_client;
    HWND m_hWnd = nullptr;
    DEVICE_FEATURE_STRUCT m_features = {};
    RecordingSink m_sink;
    TestablePhoenix* m_driver = nullptr;
};

struct OPERATOR_SEEN
{
    DWORD status;
    std::string longName;
    DWORD id;
    int act;
    bool operator==(const OPERATOR_SEEN&) const = default;
};

void PrintTo(const OPERATOR_SEEN& o, std::ostream* os)
{
    *os << "{" << o.status << ", " << o.longName << ", " << o.id << ", " << o.act << "}";
}

struct OPERATOR_LIST_CASE
{
    const char* name;
    const wchar_t* answer;
    std::vector<OPERATOR_SEEN> expected;
};

// Ids of five digits (two-digit network codes) gain a digit so that every id the caller gets has six;
// entries with fewer than four fields are left out; the empty entry before the mode lists ends the list.
TEST_F(PhoenixOperations, TheOperatorListBecomesSixDigitIds)
{
    const OPERATOR_LIST_CASE cases[] = {
        {"two networks, then the mode lists",
         L"+COPS: (2,\"Rig Net\",\"Rig\",\"26201\",0),(1,\"Other\",\"Oth\",\"310410\",2),,(0,1,2),(0,1,2)",
         {{2, "Rig Net", 262010, 0}, {1, "Other", 310410, 2}}},
        {"a short entry and one without technology",
         L"+COPS: (2,\"A\",\"A\"),(3,\"Barred\",\"B\",\"23415\")\r\n",
         {{3, "Barred", 234150, OP_INFO_ACT_NONE}}},
        {"a second answer after the first one's end",
         L"+COPS: (1,\"One\",\"O\",\"20801\",0),,(0,1),(0,2)\r\n+COPS: (1,\"Two\",\"T\",\"208150\",2),,",
         {{1, "One", 208010, 0}, {1, "Two", 208150, 2}}},
        {"no networks", L"+COPS: ,,(0,1,2),(0,1,2)", {}},
    };
    m_driver->UseClient(&m_client, kGsm);
    for (const OPERATOR_LIST_CASE& c : cases)
    {
        m_client.methods[26] = [&](const std::vector<VARIANT*>& args)
        {
            CFakeClient::SetText(args.at(0), c.answer);
            return 0L;
        };
        COperatorInfoArray operators;
        EXPECT_TRUE(m_driver->ReadOperatorList(operators)) << c.name;
        std::vector<OPERATOR_SEEN> seen;
        for (INT_PTR i = 0; i < operators.GetSize(); ++i)
            seen.push_back({operators[i].nStatus, operators[i].strLongName.GetString(),
                            operators[i].dwOperatorId, static_cast<int>(operators[i].AcT)});
        EXPECT_EQ(seen, c.expected) << c.name;
    }

    m_client.methods[26] = [](const std::vector<VARIANT*>&) { return 5L; };
    COperatorInfoArray operators;
    EXPECT_FALSE(m_driver->ReadOperatorList(operators)) << "a refused list";
    EXPECT_EQ(operators.GetSize(), 0);
}

struct CHANGE_PIN_CASE
{
    const char* name;
    int technology;
    const char* newPin;
    DWORD which;
    long status;  // the card's answer
    bool reaches; // the request reaches the card
    bool result;
};

// A PIN change goes to the card only for the PIN it may change and with PINs short enough for the
// card's technology; the card's refusal is the caller's false.
TEST_F(PhoenixOperations, APinChangeReachesTheCardOnlyWithinItsLimits)
{
    constexpr DWORD kPin = 0x4;
    const CHANGE_PIN_CASE cases[] = {
        {"GSM, eight digits", kGsm, "12345678", kPin, 0, true, true},
        {"GSM, nine digits", kGsm, "123456789", kPin, 0, false, false},
        {"CDMA, four digits", kCdma, "1234", kPin, 0, true, true},
        {"CDMA, five digits", kCdma, "12345", kPin, 0, false, false},
        {"another code than the PIN", kGsm, "1234", 0x2, 0, false, false},
        {"the card refuses", kGsm, "1234", kPin, 12, true, false},
    };
    for (const CHANGE_PIN_CASE& c : cases)
    {
        m_driver->UseClient(&m_client, c.technology);
        m_client.calls.clear();
        std::wstring newSent;
        std::wstring oldSent;
        m_client.methods[24] = [&](const std::vector<VARIANT*>& args)
        {
            oldSent = args.at(0)->bstrVal;
            newSent = args.at(1)->bstrVal;
            return c.status;
        };
        PHOENIX_TWO_STRINGS_PARAM pins;
        pins.first = c.newPin;
        pins.second = "0000";
        pins.number = c.which;
        EXPECT_EQ(m_driver->DoChgPin(&pins), c.result) << c.name;
        EXPECT_EQ(m_client.Count(24), c.reaches ? 1u : 0u) << c.name;
        if (c.reaches)
        {
            EXPECT_EQ(oldSent, L"0000") << c.name;
            EXPECT_EQ(newSent, std::wstring(CStringW(c.newPin).GetString())) << c.name;
        }
    }
}

struct SET_PIN_CASE
{
    const char* name;
    long lockStatus; // the lock query's own status
    long lock;       // the lock value it gives: 1 PIN, 5 PUK, 6 PUK2
    long unlockStatus;
    long changeStatus; // the new PIN's answer after an unblock
    long kind;         // the code kind the card is given, -1 when nothing is unlocked
    const wchar_t* code;
    bool changes; // a new PIN is set after the unblock
    bool result;
};

// The lock value chooses which of the caller's codes unlocks the card; an unblocked SIM must take the
// new PIN as well, and a lock that cannot be read unlocks nothing.
TEST_F(PhoenixOperations, SetPinUnlocksWithTheCodeTheLockAsksFor)
{
    const SET_PIN_CASE cases[] = {
        {"the PIN", 0, 1, 0, 0, 0, L"1234", false, true},
        {"a wrong PIN", 0, 1, 12, 0, 0, L"1234", false, false},
        {"the PUK, then the new PIN", 0, 5, 0, 0, 4, L"87654321", true, true},
        {"the PUK, but the new PIN is refused", 0, 5, 0, 12, 4, L"87654321", true, false},
        {"the PUK2", 0, 6, 0, 0, 5, L"87654321", false, true},
        {"a lock that cannot be read", 1, 0, 0, 0, -1, L"", false, false},
    };
    m_driver->UseClient(&m_client, kGsm);
    for (const SET_PIN_CASE& c : cases)
    {
        m_client.calls.clear();
        long kind = -1;
        std::wstring code;
        std::wstring changedFrom;
        std::wstring changedTo;
        m_client.methods[23] = [&](const std::vector<VARIANT*>& args)
        {
            if (c.lockStatus == 0)
            {
                CFakeClient::SetLong(args.at(0), c.lock);
                CFakeClient::SetLong(args.at(1), 1);
            }
            return c.lockStatus;
        };
        m_client.methods[21] = [&](const std::vector<VARIANT*>& args)
        {
            kind = args.at(0)->lVal;
            code = args.at(1)->bstrVal;
            return c.unlockStatus;
        };
        m_client.methods[24] = [&](const std::vector<VARIANT*>& args)
        {
            changedFrom = args.at(0)->bstrVal;
            changedTo = args.at(1)->bstrVal;
            return c.changeStatus;
        };
        EXPECT_EQ(m_driver->SetPin("1234", "87654321"), c.result) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(m_client.Count(24), c.changes ? 1u : 0u) << c.name;
        if (c.changes)
        {
            EXPECT_EQ(changedFrom, L"5182") << c.name << ": the built-in unblock PIN";
            EXPECT_EQ(changedTo, L"1234") << c.name;
        }
    }
}

struct SIM_STATE_CASE
{
    const char* name;
    long status; // the lock query's own status
    long lock;
    long check;
    bool result;
    DWORD bits; // of ready, PIN required and PUK required
};

// What the lock query makes of the SIM, in the order a card goes through; a query that fails says
// nothing of the SIM and must not report it ready.
TEST_F(PhoenixOperations, TheLockQuerySetsTheSimState)
{
    constexpr DWORD kShown = DEV_SIM_READY | DEV_SIM_PIN_REQUIRED | DEV_SIM_PUK_REQUIRED;
    const SIM_STATE_CASE cases[] = {
        {"the PIN asked", 0, 1, 1, true, DEV_SIM_PIN_REQUIRED},
        {"a query that fails", 1, 0, 0, false, 0},
        {"the PUK asked", 0, 5, 1, true, DEV_SIM_PUK_REQUIRED},
        {"open, PIN check on", 0, 0, 1, true, DEV_SIM_READY},
        {"open, PIN check off", 0, 0, 0, true, DEV_SIM_READY},
    };
    m_driver->UseClient(&m_client, kGsm);
    for (const SIM_STATE_CASE& c : cases)
    {
        m_client.methods[23] = [&](const std::vector<VARIANT*>& args)
        {
            if (c.status == 0)
            {
                CFakeClient::SetLong(args.at(0), c.lock);
                CFakeClient::SetLong(args.at(1), c.check);
            }
            return c.status;
        };
        EXPECT_EQ(m_driver->QuerySimPinInfo(false), c.result) << c.name;
        EXPECT_EQ(m_driver->SimStatus() & kShown, c.bits) << c.name;
    }
}

struct CONNECT_STATUS_CASE
{
    const char* name;
    long status; // the status query's own status
    long rasError;
    std::vector<RecordingSink::DIAL> dials;
    std::vector<DWORD> counters; // sent, received, rate
};

// While connected, the card's status carries a RAS error that ends the connection for the manager,
// and the byte counters and rate that the statistics show; a refused query changes nothing.
TEST_F(PhoenixOperations, TheConnectionStatusReportsTheCardsErrorAndCounters)
{
    constexpr DWORD kDisconnected = 33;
    constexpr DWORD kRasDisconnectedState = 0x2001;
    const CONNECT_STATUS_CASE cases[] = {
        {"a running connection", 0, 0, {}, {2000, 1000, 236800}},
        {"a refused query", 1, 0, {}, {0, 0, 0}},
        {"the card reports a RAS error",
         0,
         691,
         {{kDisconnected, kRasDisconnectedState, 691}},
         {2000, 1000, 236800}},
    };
    for (const CONNECT_STATUS_CASE& c : cases)
    {
        // Each case starts from a new driver, with no counters and no dial events yet.
        TearDown();
        SetUp();
        m_driver->UseClient(&m_client, kGsm);
        m_driver->SetConnected();
        m_client.methods[8] = [&](const std::vector<VARIANT*>& args)
        {
            if (c.status == 0)
            {
                CFakeClient::SetLong(args.at(0), 1);
                CFakeClient::SetLong(args.at(1), c.rasError);
                CFakeClient::SetLong(args.at(2), 1000);
                CFakeClient::SetLong(args.at(3), 2000);
                CFakeClient::SetLong(args.at(4), 0);
            }
            return c.status;
        };
        m_client.methods[79] = [](const std::vector<VARIANT*>& args)
        {
            CFakeClient::SetLong(args.at(1), 236800);
            return 0L;
        };
        EXPECT_TRUE(m_driver->QueryConnectionStatus(false)) << c.name;
        if (!c.dials.empty())
        {
            EXPECT_TRUE(m_sink.WaitForDial(kRasDisconnectedState)) << c.name;
        }
        EXPECT_EQ(m_sink.Dials(), c.dials) << c.name;
        EXPECT_EQ(m_driver->Counters(), c.counters) << c.name;
    }
}

struct STORED_SEND_CASE
{
    const char* name;
    DWORD status; // the header's status bits
    WAN_RESULT_ENUM result;
};

// A message to be stored is refused before it reaches the card: with the caller's request to store it
// (its status bits, where every driver reads them) as not supported, without one as an invalid value.
TEST_F(PhoenixOperations, AMessageToBeStoredIsRefusedByItsStatusBits)
{
    const STORED_SEND_CASE cases[] = {
        {"stored as sent", WAN_SMS_STATUS_SENT, WAN_RESULT_NOT_SUPPORTED},
        {"stored as unsent", WAN_SMS_STATUS_STORE_UNSENT, WAN_RESULT_NOT_SUPPORTED},
        {"a storage without a request to store", 0, WAN_RESULT_INVALID_VALUE},
    };
    m_driver->UseClient(&m_client, kGsm);
    m_driver->SetSmsReady();
    wchar_t number[] = L"+4912345";
    wchar_t text[] = L"Hi";
    for (const STORED_SEND_CASE& c : cases)
    {
        WAN_SMS_HEADER_STRUCT header = {};
        header.dwVersion = 2;
        header.dwSize = sizeof(header);
        header.dwType = WAN_SMS_TYPE_SMS;
        header.dwTextSize = sizeof(text);
        header.dwStatus = c.status;
        header.dwStorage = WAN_DEV_MEM_SM;
        header.pSecondAddress = number;
        header.pText = text;
        EXPECT_EQ(m_driver->SendSms(&header), c.result) << c.name;
    }
    EXPECT_EQ(m_client.Count(37), 0u) << "nothing was sent";
}

// Deleting a message closes the gap in the server's storage: a second delete names the next message
// where it now stands, so that it takes that message and no other.
TEST_F(PhoenixOperations, ADeleteNamesLaterMessagesWhereTheServerMovedThem)
{
    m_driver->UseClient(&m_client, kGsm);
    m_driver->SetSmsReady();
    std::vector<std::pair<long, long>> deleted; // storage, index
    m_client.methods[33] = [&](const std::vector<VARIANT*>& args)
    {
        deleted.emplace_back(args.at(0)->lVal, args.at(1)->lVal);
        return 0L;
    };
    CSmsMessageArray messages;
    for (int i = 0; i < 3; ++i)
    {
        CGsmSmsMsg message;
        message.m_dwStorage = WAN_DEV_MEM_ME;
        message.m_nStorageIndex = i;
        message.m_nMessageId = 2000 + i; // the card's third storage
        messages.Add(message);
    }
    ASSERT_TRUE(m_driver->SmsDelete(messages, 2000));
    ASSERT_TRUE(m_driver->SmsDelete(messages, 2001));
    EXPECT_EQ(deleted, (std::vector<std::pair<long, long>>{{2, 0}, {2, 0}}));
    ASSERT_EQ(messages.GetSize(), 1);
    EXPECT_EQ(messages[0].m_nMessageId, 2002);
    EXPECT_EQ(messages[0].m_nStorageIndex, 0) << "the last message now stands first";
}

// After a delete the server's later messages move down a place and keep their numbers; a message that
// arrives next takes the last place, whose number a held message has: it is given the storage's next
// free number (the parts of one message alike), so that a delete by its number takes it alone.
TEST_F(PhoenixOperations, AMessageArrivingAfterADeleteGetsANumberOfItsOwn)
{
    const auto make = [](int place, int number, const wchar_t* text, int part = 0, int parts = 0)
    {
        CGsmSmsMsg message;
        message.m_dwStorage = WAN_DEV_MEM_ME;
        message.m_nStorageIndex = place;
        message.m_nMessageId = number;
        message.m_strUserData = text;
        message.m_nPartNumber = part;
        message.m_nPartCount = parts;
        return message;
    };
    CSmsMessageArray held; // B and C, moved down after A (1000) was deleted
    held.Add(make(0, 1001, L"B"));
    held.Add(make(1, 1002, L"C"));
    CSmsMessageArray found; // as the next read numbers them by place
    found.Add(make(0, 1000, L"B"));
    found.Add(make(1, 1001, L"C"));
    found.Add(make(2, 1002, L"D", 1, 2));
    found.Add(make(3, 1002, L"D", 2, 2));
    found.Add(make(4, 1003, L"E"));
    TestablePhoenix::MergeReadMessages(held, found);

    std::vector<std::pair<std::wstring, int>> numbers;
    for (INT_PTR i = 0; i < held.GetSize(); ++i)
        numbers.emplace_back(held[i].m_strUserData.GetString(), held[i].m_nMessageId);
    EXPECT_EQ(numbers, (std::vector<std::pair<std::wstring, int>>{
                           {L"B", 1001}, {L"C", 1002}, {L"D", 1003}, {L"D", 1003}, {L"E", 1004}}));
}

// The search for the connection's adapter is the driver's own: its failures are logged in its words, so
// that a log of a Phoenix card never reads as another driver's.
TEST_F(PhoenixOperations, TheAdapterSearchLogsInTheDriversWords)
{
    CLogCapture log;
    // No adapter of a server-dialled connection exists here, so the search ends in one of its failures.
    EXPECT_FALSE(m_driver->GetIpAddress());
    bool own = false;
    bool other = false;
    for (const CLogCapture::LINE& line : log.GetLines())
    {
        own = own || (line.category == "GSM DEVICE" &&
                      line.text.rfind("GprsModemNwtPhoenix::GetIpAddress ", 0) == 0);
        other = other || line.text.rfind("GprsDevice::GetIpAddress", 0) == 0;
    }
    EXPECT_TRUE(own);
    EXPECT_FALSE(other);
}

// What a caller holds while one of its operations runs: the manager's message list, the phonebook's
// limits, its book and an entry it writes.
struct CALLER_DATA
{
    CALLER_DATA()
    {
        PHONEBOOK_NUMBER number = {};
        lstrcpyW(number.szNumber, L"+4930222");
        numbers.Add(number);
        lstrcpyW(entry.szName, L"Bob");
        entry.dwStorage = WAN_DEV_MEM_SM;
        entry.pNumbers = &numbers;
    }
    CSmsMessageArray messages;
    PHONEBOOK_INFO info = {};
    CPhonebook book;
    CPhonebookNumberArray numbers;
    PHONEBOOK_ENTRY entry = {}; // new: the card gives it its place
};

struct LATE_CASE
{
    const char* name;
    DISPID answeredLate; // the server call that the card answers late
    std::function<void(CALLER_DATA&)> prepare;
    std::function<bool(TestablePhoenix&, CALLER_DATA&)> run;
    std::function<bool(const CALLER_DATA&)> answered; // the card's answer is in the caller's data
};

// The card's answers to every call the cases make: one unread message in the first storage, one contact
// in slot 0 of the SIM, and every write taken.
void AnswerAsACard(CFakeClient& client)
{
    client.methods[36] = [](const std::vector<VARIANT*>& args) { return args.at(0)->lVal == 0 ? 1L : 0L; };
    client.methods[32] = [](const std::vector<VARIANT*>& args)
    {
        BYTE raw[kRawBytes] = {};
        std::memcpy(raw, L"Hi", sizeof(L"Hi"));
        CFakeClient::SetLong(args.at(2), 0xEA61);
        CFakeClient::SetBytes(args.at(3), raw, kRawBytes);
        return 0L;
    };
    client.methods[39] = [](const std::vector<VARIANT*>& args)
    {
        CFakeClient::SetLong(args.at(0), 250);
        CFakeClient::SetLong(args.at(1), 14);
        CFakeClient::SetLong(args.at(2), 40);
        return 0L;
    };
    client.methods[40] = [](const std::vector<VARIANT*>& args)
    {
        if (args.at(0)->lVal != 0)
            return 1L;
        CFakeClient::SetText(args.at(1), L"Alice");
        CFakeClient::SetText(args.at(2), L"+4930111");
        return 0L;
    };
}

// A card that answers after the caller stopped waiting: the caller's operation has failed and returned,
// and what the late answer brings must not reach the caller's memory, which may be gone; a caller that
// is still waiting gets it.
TEST_F(PhoenixOperations, ALateAnswerReachesOnlyACallerStillWaiting)
{
    const LATE_CASE cases[] = {
        {"a read", 36, [](CALLER_DATA&) {},
         [](TestablePhoenix& d, CALLER_DATA& c)
         {
             bool first = true;
             bool all = true;
             return d.SmsReadMessages(c.messages, first, all) == SMS_STATUS_UNREAD;
         },
         [](const CALLER_DATA& c) { return c.messages.GetSize() == 1; }},
        {"a delete", 33,
         [](CALLER_DATA& c)
         {
             CGsmSmsMsg message;
             message.m_dwStorage = WAN_DEV_MEM_ME;
             message.m_nMessageId = 2000;
             c.messages.Add(message);
         },
         [](TestablePhoenix& d, CALLER_DATA& c) { return d.SmsDelete(c.messages, 2000); },
         [](const CALLER_DATA& c) { return c.messages.GetSize() == 0; }},
        {"the phonebook's limits", 39, [](CALLER_DATA&) {},
         [](TestablePhoenix& d, CALLER_DATA& c) { return d.GetPhonebookInfo(WAN_DEV_MEM_SM, &c.info); },
         [](const CALLER_DATA& c) { return c.info.dwHighestIndex == 250; }},
        {"the phonebook's entries", 40, [](CALLER_DATA&) {},
         [](TestablePhoenix& d, CALLER_DATA& c) { return d.GetPhonebookEntries(WAN_DEV_MEM_SM, c.book); },
         [](const CALLER_DATA& c) { return const_cast<CPhonebook&>(c.book).GetCount() == 1; }},
        {"a new entry", 41, [](CALLER_DATA&) {},
         [](TestablePhoenix& d, CALLER_DATA& c) { return d.WritePhonebookEntry(&c.entry, &c.info); },
         [](const CALLER_DATA& c) { return c.entry.nIndex == 2; }},
    };
    constexpr size_t kCases = 5;
    static_assert(std::size(cases) == kCases);

    struct CARD
    {
        CFakeClient client;
        TestablePhoenix* driver = nullptr;
        CALLER_DATA late;
        CALLER_DATA waiting;
        bool lateResult = true;
    };
    std::unique_ptr<CARD[]> cards(new CARD[kCases]);
    for (size_t i = 0; i < kCases; ++i)
    {
        CARD& card = cards[i];
        AnswerAsACard(card.client);
        card.client.stallOn = cases[i].answeredLate;
        card.driver = new TestablePhoenix(m_hWnd, &m_features);
        card.driver->OpenDevice("", &m_sink, 0);
        card.driver->UseClient(&card.client, kGsm);
        card.driver->SetSmsReady();
        card.driver->SetPhonebookReady();
        card.driver->UseTextCodec();
        cases[i].prepare(card.late);
        cases[i].prepare(card.waiting);
    }

    // Each caller gives up on its card, all at once, as the manager does after twice the action's time.
    std::vector<std::thread> callers;
    for (size_t i = 0; i < kCases; ++i)
        callers.emplace_back([&, i] { cards[i].lateResult = cases[i].run(*cards[i].driver, cards[i].late); });
    for (std::thread& caller : callers)
        caller.join();
    for (size_t i = 0; i < kCases; ++i)
    {
        CARD& card = cards[i];
        EXPECT_EQ(::WaitForSingleObject(card.client.stalled, 0), WAIT_OBJECT_0) << cases[i].name;
        EXPECT_FALSE(card.lateResult) << cases[i].name;
        // The card answers now; the service centre's read queues behind the late operation and ends
        // after it.
        card.client.release.SetEvent();
        EXPECT_TRUE(card.driver->QuerySmsCenterAddr()) << cases[i].name;
        EXPECT_FALSE(cases[i].answered(card.late)) << cases[i].name << ": the late answer reached the caller";

        EXPECT_TRUE(cases[i].run(*card.driver, card.waiting)) << cases[i].name;
        EXPECT_TRUE(cases[i].answered(card.waiting)) << cases[i].name << ": a waiting caller gets the answer";
        CBaseDevice::DeleteDevice(card.driver);
    }
}

// The server's calls for the service centre's number and for a profile's NAI.
constexpr DISPID kGetSmsc = 71;
constexpr DISPID kSetNai = 76;

struct PROFILE_CASE
{
    const char* name;
    int technology;
    long naiStatus; // the card's answer to the NAI write
    // What a caller still waiting is told, and its profile after the call.
    bool waitingResult;
    const char* entryName;
    const char* dialNumber;
};

// A profile made active while the card is busy: the caller gives up at the action's time, is told true
// as for any profile the driver does not refuse itself, and its profile stays as it gave it however the
// action ends later; a caller still waiting gets the action's profile and the card's refusal.
TEST_F(PhoenixOperations, AProfileTakenLateLeavesTheCallersProfileAlone)
{
    const PROFILE_CASE cases[] = {
        {"a GSM card renames the entry", kGsm, 0, true, "3G Connection", ""},
        {"a CDMA card fills in the dial number", kCdma, 0, true, "", "#777"},
        {"a CDMA card that refuses the NAI", kCdma, 1, false, "", "#777"},
    };
    for (const PROFILE_CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFakeClient client;
        client.methods[kGetSmsc] = [](const std::vector<VARIANT*>&) { return 0L; };
        client.methods[kSetNai] = [&](const std::vector<VARIANT*>&) { return c.naiStatus; };
        client.stallOn = kGetSmsc;
        auto* driver = new TestablePhoenix(m_hWnd, &m_features);
        driver->OpenDevice("", &m_sink, 0);
        driver->UseClient(&client, c.technology);
        CUsrConnProfile stored;
        stored.m_bValid = true;
        stored.m_nProfile = 0;
        stored.m_strMipNai = L"old@cdma.example";
        driver->AddCardProfile(stored);
        const auto callersProfile = [&c]
        {
            CUsrConnProfile profile;
            profile.m_bValid = true;
            profile.m_nProfile = 0;
            profile.m_strMipNai = L"new@cdma.example";
            profile.m_dwMipNaiFlags = 1;
            if (c.technology == kGsm)
                profile.m_strEntryName = "Office";
            return profile;
        };

        // The card is busy with an earlier request, so the profile's action waits behind it.
        std::thread busy([&] { driver->QuerySmsCenterAddr(); });
        ASSERT_EQ(::WaitForSingleObject(client.stalled, 20000), WAIT_OBJECT_0);
        CUsrConnProfile late = callersProfile();
        EXPECT_TRUE(driver->SetUsrConnProfile(&late));
        busy.join();
        client.release.SetEvent();
        EXPECT_TRUE(driver->QuerySmsCenterAddr()) << "queued behind the profile's action, so done after it";
        EXPECT_EQ(late.m_strEntryName, callersProfile().m_strEntryName)
            << "the late action reached the caller";
        EXPECT_TRUE(late.m_strDialNumber.IsEmpty()) << "the late action reached the caller";

        CUsrConnProfile waiting = callersProfile();
        EXPECT_EQ(driver->SetUsrConnProfile(&waiting), c.waitingResult);
        EXPECT_STREQ(waiting.m_strEntryName, c.entryName);
        EXPECT_STREQ(waiting.m_strDialNumber, c.dialNumber);
        CBaseDevice::DeleteDevice(driver);
    }
}

// Between releasing the server's client object and letting it go, the close pauses: for the server to
// finish its work for the client. Every close comes with the manager's abort event set, and the pause
// is kept all the same.
TEST_F(PhoenixOperations, TheCloseLeavesTheServerItsPauseAfterAnAbort)
{
    m_driver->UseClient(&m_client, kGsm);
    m_driver->SetOwnerAbort();
    m_driver->CloseDevice();
    const DWORD sinceRelease = ::GetTickCount() - m_client.releasedAt;
    EXPECT_NE(m_client.releasedAt, 0u);
    EXPECT_GE(sinceRelease, 2900u);
}

} // namespace
