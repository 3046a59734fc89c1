// Getting ready for a packet-data call: the card's contexts, the context that fits the profile, the
// dial string, quality of service and "UserInit", and the AT port given to RAS and taken back.
#include "gsm_modem_fixture.h"

#include "gsm/modem_internal.h"
#include "support/pellum/os_version.h"
#include "support/pellum/reg_entry.h"

#include "ras_rig.h"

#include <cstdio>
#include <string>

using namespace gsmtest;

namespace
{

constexpr char DRIVER_KEY[] = "{4D36E96D-E325-11CE-BFC1-08002BE10318}\\0007";
constexpr char CLASS_KEY[] =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E96D-E325-11CE-BFC1-08002BE10318}\\0007";

CUsrConnProfile PacketProfile(const char* apn)
{
    CUsrConnProfile profile;
    profile.m_bValid = true;
    profile.m_strEntryName = "Velnor GPRS";
    profile.m_dwServiceType = CUsrConnProfile::SERVICE_TYPE_PACKET;
    profile.m_strApn = apn;
    return profile;
}

CString UserInit()
{
    CString value;
    CQDRegEntry(CLASS_KEY, HKEY_LOCAL_MACHINE).GetValue("UserInit", value);
    return value;
}

} // namespace

class GsmDialTest : public GsmModemTest
{
protected:
    void Prepare(CUsrConnProfile& profile)
    {
        ASSERT_TRUE(Open());
        m_device->SetDriverKeyValue(DRIVER_KEY);
        m_device->m_pActiveProfile = &profile;
    }
};

TEST_F(GsmDialTest, WithContextOneOnAnotherApnContextTwoIsDefinedAndDialled)
{
    CUsrConnProfile profile = PacketProfile("web.velnor");
    Prepare(profile);
    CString entry;
    ASSERT_TRUE(m_device->SetRasDialParams(entry));
    EXPECT_STREQ(entry, "Velnor GPRS");
    EXPECT_TRUE(m_card.WasReceived("AT+CGDCONT=2,\"IP\",\"web.velnor\""));
    EXPECT_EQ(m_card.State().data.contexts.at(2).apn, "web.velnor");
    EXPECT_STREQ(m_device->m_rasEntry.m_strDialNumber, "*99***2#");
    EXPECT_STREQ(UserInit(), "AT+CGDCONT=2,\"IP\",\"web.velnor\"\r");
    EXPECT_TRUE(m_card.WasReceived("AT+CGEQREQ=1,4,0,0,0,0,1,1500,\"0E0\",\"0E0\",3,0,0"));
}

TEST_F(GsmDialTest, AContextWithTheProfilesApnIsUsedAsItIs)
{
    CUsrConnProfile profile = PacketProfile("INTERNET");
    Prepare(profile);
    CString entry;
    ASSERT_TRUE(m_device->SetRasDialParams(entry));
    EXPECT_FALSE(m_card.WasReceived("AT+CGDCONT=1,"));
    EXPECT_STREQ(m_device->m_rasEntry.m_strDialNumber, "*99***1#");
    EXPECT_STREQ(UserInit(), "");
    EXPECT_TRUE(m_log.Contains("Found matching PDP context: 1, 2, internet"));
}

TEST_F(GsmDialTest, TheDialStringNamesTheChosenContext)
{
    struct CASE
    {
        const char* number;
        const char* dialled;
    };
    const CASE cases[] = {
        {"", "*99***2#"},
        {"*99#", "*99***2#"},
        {"*99***1#", "*99***2#"},
        {"*99*123*PPP*1#", "*99*123*PPP*2#"},
        // As people write a number: the separators that group its digits are dropped.
        {"*99 *** 1 #", "*99***2#"},
        {"(030) 123-45.67", "0301234567*2#"},
    };
    for (const CASE& c : cases)
    {
        CUsrConnProfile profile = PacketProfile("web.velnor");
        profile.m_strDialNumber = c.number;
        Prepare(profile);
        CString entry;
        ASSERT_TRUE(m_device->SetRasDialParams(entry)) << c.number;
        EXPECT_STREQ(m_device->m_rasEntry.m_strDialNumber, c.dialled) << c.number;
        SetEvent(m_abort.get());
        m_device.reset();
        ResetEvent(m_abort.get());
        m_card.WithState([](rig::CSimCardState& s) { s.data.contexts.erase(2); });
    }
    // A letter outside the dial alphabet still stops the dial.
    CUsrConnProfile profile = PacketProfile("web.velnor");
    profile.m_strDialNumber = "*99#x";
    Prepare(profile);
    CString entry;
    EXPECT_FALSE(m_device->SetRasDialParams(entry));
}

TEST_F(GsmDialTest, EveryContextTakenGivesUpTheHighestOne)
{
    m_card.WithState(
        [](rig::CSimCardState& s)
        {
            s.data.contexts[2] = {2, "IP", "two", "", false};
            s.data.contexts[3] = {3, "IP", "three", "", false};
        });
    CUsrConnProfile profile = PacketProfile("web.velnor");
    Prepare(profile);
    CString entry;
    ASSERT_TRUE(m_device->SetRasDialParams(entry));
    EXPECT_TRUE(m_card.WasReceived("AT+CGDCONT=3\r") || m_card.WasReceived("AT+CGDCONT=3"));
    EXPECT_EQ(m_card.State().data.contexts.at(3).apn, "web.velnor");
    EXPECT_STREQ(m_device->m_rasEntry.m_strDialNumber, "*99***3#");
}

TEST_F(GsmDialTest, QualityOfServiceAndAuthenticationGoToTheDevicesContext)
{
    CUsrConnProfile profile = PacketProfile("internet");
    profile.m_strQos = "2,4,3,9,31";
    Prepare(profile);
    CString entry;
    ASSERT_TRUE(m_device->SetRasDialParams(entry));
    EXPECT_TRUE(m_card.WasReceived("AT+CGQREQ=1,2,4,3,9,31"));
    EXPECT_EQ(m_card.State().data.qos, "1,2,4,3,9,31");
}

TEST_F(GsmDialTest, QualityOfServiceGoesAsTheProfileWritesIt)
{
    for (const char* qos : {"2, 4,3", "1 2 3", "2,,3"})
    {
        CUsrConnProfile profile = PacketProfile("internet");
        profile.m_strQos = qos;
        Prepare(profile);
        CString entry;
        ASSERT_TRUE(m_device->SetRasDialParams(entry)) << qos;
        EXPECT_TRUE(m_card.WasReceived(std::string("AT+CGQREQ=1,") + qos)) << qos;
        SetEvent(m_abort.get());
        m_device.reset();
        ResetEvent(m_abort.get());
        m_card.ClearReceived();
    }
}

TEST_F(GsmDialTest, ProfileTextsThatWouldChangeTheCommandAreRefused)
{
    struct CASE
    {
        const char* apn;
        const char* qos;
        const char* address;
        const char* refused;
    };
    const CASE cases[] = {
        {"web\",\"x", "", "", "AT+CGDCONT=2"},
        {"web\r+CFUN=0", "", "", "AT+CGDCONT=2"},
        {"internet", "1;+CFUN=0", "", "AT+CGQREQ"},
        {"web.velnor", "", "10.0.0.1\"", "AT+CGDCONT=2"},
    };
    for (const CASE& c : cases)
    {
        CUsrConnProfile profile = PacketProfile(c.apn);
        profile.m_strQos = c.qos;
        profile.m_strIpAddress = c.address;
        Prepare(profile);
        CString entry;
        EXPECT_FALSE(m_device->SetRasDialParams(entry)) << c.apn << c.qos << c.address;
        EXPECT_FALSE(m_card.WasReceived(c.refused)) << c.apn << c.qos << c.address;
        EXPECT_FALSE(m_card.WasReceived("+CFUN"));
        SetEvent(m_abort.get());
        m_device.reset();
        ResetEvent(m_abort.get());
        m_card.ClearReceived();
    }
}

// The bearer goes to the card only through "UserInit", which the NT systems have: only there can a
// bearer that would change the command stop the dial.
TEST_F(GsmDialTest, ACircuitBearerIsCheckedWhereItIsSentAndNowhereElse)
{
    struct CASE
    {
        int os;
        const char* bearer;
        bool dials;
        const char* sent;
    };
    const CASE cases[] = {
        {OS_VERSION_NT, "7", true, "AT+CBST=7,0,1"},
        {OS_VERSION_NT, "7;+CFUN=0", false, nullptr},
        {OS_VERSION_NT, "", false, nullptr},
        {OS_VERSION_WIN9X, "", true, nullptr},
        {OS_VERSION_WIN9X, "7;+CFUN=0", true, nullptr},
    };
    for (const CASE& c : cases)
    {
        SetOSVersionOverride(c.os);
        CUsrConnProfile profile;
        profile.m_bValid = true;
        profile.m_strEntryName = "Velnor CSD";
        profile.m_dwServiceType = CUsrConnProfile::SERVICE_TYPE_CIRCUIT;
        profile.m_strDialNumber = "0570123456";
        profile.m_strBearerServiceType = c.bearer;
        Prepare(profile);
        CString entry;
        EXPECT_EQ(m_device->SetRasDialParams(entry), c.dials) << c.os << " " << c.bearer;
        EXPECT_EQ(m_card.WasReceived("AT+CBST"), c.sent != nullptr) << c.os << " " << c.bearer;
        if (c.sent)
        {
            EXPECT_TRUE(m_card.WasReceived(c.sent));
        }
        EXPECT_FALSE(m_card.WasReceived("+CFUN"));
        SetOSVersionOverride(0);
        SetEvent(m_abort.get());
        m_device.reset();
        ResetEvent(m_abort.get());
        m_card.ClearReceived();
    }
}

TEST_F(GsmDialTest, NoFreeContextTellsTheCallerAndDialsNothing)
{
    m_card.WithState(
        [](rig::CSimCardState& s)
        {
            s.data.contexts[2] = {2, "IP", "two", "", false};
            s.data.contexts[3] = {3, "IP", "three", "", false};
        });
    m_card.Answer("AT+CGDCONT=3", "ERROR");
    CUsrConnProfile profile = PacketProfile("web.velnor");
    Prepare(profile);
    CString entry;
    EXPECT_FALSE(m_device->SetRasDialParams(entry));
    ASSERT_TRUE(m_sink.WaitFor(VelnorFsmGprs::ACTION_GENERIC_REQUEST));
    EXPECT_EQ(m_sink.Events().back().pair.dwFirst, gsm::GENERIC_NO_PDP_CONTEXT);
    EXPECT_TRUE(m_log.Contains("Unable to find any free context (CGDCONT)."));
}

TEST_F(GsmDialTest, ThePortGoesToRasAndComesBackAfterHangUp)
{
    CUsrConnProfile profile = PacketProfile("internet");
    Prepare(profile);
    ASSERT_TRUE(m_device->m_bReleasePortForDial);
    // What Ras_Dial does before it dials: the AT port is given up.
    m_device->CloseDevice();
    EXPECT_FALSE(m_device->IsDeviceReady());
    m_device->m_bInRasConnect = 1;
    m_card.ClearReceived();

    ASSERT_TRUE(m_device->Disconnect(nullptr, true));
    EXPECT_TRUE(m_device->IsDeviceReady());
    EXPECT_FALSE(m_device->IsInRasConnect());
    EXPECT_TRUE(m_card.WasReceived("ATE0"));
    EXPECT_TRUE(m_card.WasReceived("AT+CGACT?"));
    EXPECT_TRUE(m_log.Contains("RasHangUp failed."));
}

TEST_F(GsmDialTest, AHangUpWithoutReopeningMarksTheDeviceOpen)
{
    CUsrConnProfile profile = PacketProfile("internet");
    Prepare(profile);
    m_device->CloseDevice();
    m_card.ClearReceived();
    EXPECT_TRUE(m_device->Ras_HangUp(false));
    EXPECT_TRUE(m_device->IsDeviceReady());
    EXPECT_TRUE(m_log.Contains("Ras_HangUp: There is no connection"));
    EXPECT_TRUE(m_card.Received().empty());
}

TEST_F(GsmDialTest, TheActivationStateIsTheDevicesContextsOrActive)
{
    Create();
    EXPECT_EQ(m_device->ParseCGACT("+CGACT: 1,0\r+CGACT: 2,1\rOK\r", AT_RESPONSE_OK), AT_PARSER_DONE);
    ASSERT_TRUE(Open());
    EXPECT_EQ(m_device->GetPdpState(), 0);
    m_card.Answer("AT+CGACT?", "+CGACT: 2,0\nOK");
    EXPECT_EQ(m_device->GetPdpState(), 1);
}

TEST_F(GsmDialTest, AContextOutsideTheCardsRangeChangesNoRecord)
{
    CUsrConnProfile profile = PacketProfile("seven");
    Prepare(profile);
    m_card.Answer("AT+CGDCONT?",
                  "+CGDCONT: 1,\"IP\",\"internet\",\"\",0,0\n+CGDCONT: 7,\"IP\",\"seven\",\"\",0,0\nOK");
    CString entry;
    ASSERT_TRUE(m_device->SetRasDialParams(entry));
    // Context 7 is no context of the card, so "seven" gets a free one.
    EXPECT_TRUE(m_card.WasReceived("AT+CGDCONT=2,\"IP\",\"seven\""));
    EXPECT_TRUE(m_log.Contains("GprsModemGeneric: CGDCONT? missing context type"));
}

TEST_F(GsmDialTest, AContextAnswerThatDoesNotReadOrOverreachesIsRefused)
{
    Create();
    // A range that takes in -1, then a line whose fields do not read: it names no context (it was taken
    // for context -1 and read as fields it did not have).
    EXPECT_EQ(m_device->ParseCGDCONT("+CGDCONT: (-1-1),\"IP\",,,(0-2),(0-4)\r", AT_RESPONSE_OK),
              AT_PARSER_DONE);
    EXPECT_EQ(m_device->ParseCGDCONT("+CGDCONT: 1,\"IP\r+CGDCONT: 0,\"IP\",\"web\",,0,0\r", AT_RESPONSE_OK),
              AT_PARSER_ERROR);
    // A range beyond what a context id names would take millions of records.
    for (const char* range : {"(1-2147483647)", "(0-65535)", "(0-256)"})
    {
        m_log.Clear();
        const CString answer = CString("+CGDCONT: ") + range + ",\"IP\",,,(0-2),(0-4)\r";
        m_device->ParseCGDCONT(answer, AT_RESPONSE_OK);
        EXPECT_EQ(m_device->ParseCGDCONT("+CGDCONT: 1,\"IP\",\"web\",,0,0\r", AT_RESPONSE_OK),
                  AT_PARSER_ERROR)
            << range;
        EXPECT_TRUE(m_log.Contains("GprsModemGeneric: Memory alloc failure for PDP contexts.")) << range;
    }
}

TEST_F(GsmDialTest, TheContextTestGivesTheCardsPdpTypesAndKeepsTheSecurityMask)
{
    CUsrConnProfile profile = PacketProfile("internet");
    Prepare(profile);
    CUsrConnProfile out;
    m_device->SetUsrConnProfile(&profile);
    EXPECT_TRUE(m_card.WasReceived("AT+CGDCONT=?"));
    EXPECT_EQ(m_device->m_dwSupportedPdpTypes,
              DWORD(WAN_PROFILE_PDP_IP | WAN_PROFILE_PDP_IPV6 | WAN_PROFILE_PDP_PPP));
    EXPECT_EQ(m_device->m_dwSupportedDataCompression, 0x3u);
    EXPECT_EQ(m_device->m_dwSupportedHeaderCompression, 0xFu);
    EXPECT_EQ(m_device->m_dwSupportedSecurity, DWORD(CUsrConnProfile::SECURITY_ALL));
}

TEST_F(GsmDialTest, APdpTypeInParenthesesIsReadAsItsType)
{
    m_card.Answer("AT+CGDCONT=?", "+CGDCONT: (1-3),(\"IP\"),,,(0-2),(0-4)\n"
                                  "+CGDCONT: (1-3),(\"PPP\"),,,(0-2),(0-4)\nOK");
    CUsrConnProfile profile = PacketProfile("internet");
    Prepare(profile);
    m_device->SetUsrConnProfile(&profile);
    EXPECT_EQ(m_device->m_dwSupportedPdpTypes, DWORD(WAN_PROFILE_PDP_IP | WAN_PROFILE_PDP_PPP));
    EXPECT_FALSE(m_log.Contains("unknown PDP type"));
}

namespace
{

constexpr char PHONE_BOOK_FOLDERS[][96] = {
    "C:\\Documents and Settings",
    "C:\\Documents and Settings\\All Users",
    "C:\\Documents and Settings\\All Users\\Application Data",
    "C:\\Documents and Settings\\All Users\\Application Data\\Microsoft",
    "C:\\Documents and Settings\\All Users\\Application Data\\Microsoft\\Network",
    "C:\\Documents and Settings\\All Users\\Application Data\\Microsoft\\Network\\Connections",
    "C:\\Documents and Settings\\All Users\\Application Data\\Microsoft\\Network\\Connections\\Pbk",
};
constexpr char PHONE_BOOK[] = "C:\\Documents and Settings\\All Users\\Application "
                              "Data\\Microsoft\\Network\\Connections\\Pbk\\rasphone.pbk";

std::string ReadPhoneBook()
{
    std::string text;
    if (FILE* file = std::fopen(PHONE_BOOK, "rb"))
    {
        char buffer[512];
        size_t read;
        while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, read);
        std::fclose(file);
    }
    return text;
}

void WritePhoneBook(const std::string& text)
{
    for (const char* folder : PHONE_BOOK_FOLDERS)
        CreateDirectoryA(folder, nullptr);
    FILE* file = std::fopen(PHONE_BOOK, "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

} // namespace

TEST_F(GsmDialTest, TheBearerProtocolOfOneEntryIsRewrittenAndTheRestOfTheBookKept)
{
    const std::string book =
        "[Other]\r\nMdmProtocol=0\r\n\r\n[Velnor GPRS]\r\nDevice=modem\r\nMdmProtocol=0\r\n"
        "Phone=*99#\r\n";
    ASSERT_NO_FATAL_FAILURE(WritePhoneBook(book));
    Create();
    const std::string updated =
        "[Other]\r\nMdmProtocol=0\r\n\r\n[Velnor GPRS]\r\nDevice=modem\r\nMdmProtocol=12\r\n"
        "Phone=*99#\r\n";
    m_device->UpdatePhonebookBearerType("Velnor GPRS", 12);
    EXPECT_EQ(ReadPhoneBook(), updated);
    // The same value again, or an entry the book does not hold, leaves the file alone.
    m_device->UpdatePhonebookBearerType("Velnor GPRS", 12);
    m_device->UpdatePhonebookBearerType("Missing", 3);
    EXPECT_EQ(ReadPhoneBook(), updated);

    // An entry without the key leaves the next entry's value alone.
    const std::string withoutKey = "[Velnor GPRS]\r\nDevice=modem\r\n\r\n[Other]\r\nMdmProtocol=0\r\n";
    ASSERT_NO_FATAL_FAILURE(WritePhoneBook(withoutKey));
    m_device->UpdatePhonebookBearerType("Velnor GPRS", 12);
    EXPECT_EQ(ReadPhoneBook(), withoutKey);
    DeleteFileA(PHONE_BOOK);
}

TEST_F(GsmDialTest, PdpTypesAndAddressesTranslateBothWays)
{
    Create();
    const WAN_PROFILE_PDP_TYPES_ENUM types[] = {WAN_PROFILE_PDP_IP, WAN_PROFILE_PDP_IPV6,
                                                WAN_PROFILE_PDP_PPP};
    for (WAN_PROFILE_PDP_TYPES_ENUM type : types)
        EXPECT_EQ(m_device->TranslatePdpType(m_device->TranslatePdpType(type).GetString()), type);
    EXPECT_STREQ(m_device->TranslatePdpType(WAN_PROFILE_PDP_X25), "");
    EXPECT_EQ(m_device->TranslatePdpType("IP"), WAN_PROFILE_PDP_NONE);
    EXPECT_TRUE(m_log.Contains("GprsModemGeneric: unknown PDP type IP"));

    struct CASE
    {
        const char* text;
        BYTE a, b, c, d;
    };
    const CASE cases[] = {
        {"10.1.2", 10, 1, 2, 0},
        // An empty part keeps its place.
        {"10..1.2", 10, 0, 1, 2},
        {".1.2.3", 0, 1, 2, 3},
        {"", 0, 0, 0, 0},
    };
    for (const CASE& c : cases)
    {
        WAN_RASIPADDR address = {9, 9, 9, 9};
        m_device->iGetIp(c.text, address);
        EXPECT_EQ(address.a, c.a) << c.text;
        EXPECT_EQ(address.b, c.b) << c.text;
        EXPECT_EQ(address.c, c.c) << c.text;
        EXPECT_EQ(address.d, c.d) << c.text;
    }
}

class GsmRasDialTest : public GsmDialTest
{
protected:
    // The driver ready to dial through Remote Access on the port that its AT commands used.
    void PrepareRasDial(const char* apn)
    {
        m_hWnd = m_window.Handle();
        m_profile = PacketProfile(apn);
        Prepare(m_profile);
        m_device->SetDeviceNameValue(PortName(CARD_PORT));
        m_device->m_bWriteRasEntry = true;
    }

    rig::CRasRig m_ras;
    rig::CRasDialWindow m_window;
    CUsrConnProfile m_profile;
};

TEST_F(GsmRasDialTest, TheCallDialsContextTwoOnThePortTheDriverGaveUpAndTheDriverTakesItBack)
{
    PrepareRasDial("web.velnor");

    ASSERT_TRUE(m_device->Connect(nullptr));
    ASSERT_TRUE(m_window.WaitForState(RASCS_Connected, EVENT_TIMEOUT_MS));
    EXPECT_FALSE(m_device->IsDeviceReady());
    EXPECT_TRUE(m_device->IsInRasConnect());
    RASDIALPARAMSW params = {};
    ASSERT_TRUE(m_ras.LastDialParams(params));
    EXPECT_STREQ(params.szPhoneNumber, L"*99***2#");
    EXPECT_STREQ(params.szEntryName, L"Velnor GPRS");
    EXPECT_STREQ(m_ras.Status().szDialPort, L"COM5");
    EXPECT_TRUE(m_card.WasReceived("AT+CGDCONT=2,\"IP\",\"web.velnor\""));
    EXPECT_EQ(m_device->GetServiceTypeValue() & gsm::SERVICE_PACKET, DWORD(gsm::SERVICE_PACKET));

    m_card.ClearReceived();
    ASSERT_TRUE(m_device->Disconnect(nullptr, true));
    EXPECT_EQ(m_ras.Status().dwConnections, 0u);
    EXPECT_TRUE(m_device->IsDeviceReady());
    EXPECT_TRUE(m_card.WasReceived("ATE0"));
}

TEST_F(GsmRasDialTest, ADriverDeletedDuringACallHangsTheCallUpAlthoughRasHasItsPort)
{
    PrepareRasDial("internet");
    ASSERT_TRUE(m_device->Connect(nullptr));
    ASSERT_TRUE(m_window.WaitForState(RASCS_Connected, EVENT_TIMEOUT_MS));
    ASSERT_EQ(m_ras.Status().dwConnections, 1u);

    m_device->PreDelete();
    EXPECT_EQ(m_ras.Status().dwConnections, 0u);
    EXPECT_FALSE(m_device->IsInRasConnect());
}

TEST_F(GsmRasDialTest, ADialRefusedAtOnceIsReportedAsADisconnectionWithTheRasError)
{
    PrepareRasDial("internet");
    // A driver that keeps the AT port leaves Remote Access no port to dial on.
    m_device->m_bReleasePortForDial = 0;

    EXPECT_FALSE(m_device->Connect(nullptr));
    ASSERT_TRUE(m_sink.WaitFor(VelnorFsmGprs::ACTION_DISCONNECTED));
    const CEventSink::EVENT event = m_sink.Events().back();
    EXPECT_EQ(event.pair.dwFirst, gsm::RAS_DISCONNECTED_STATE);
    EXPECT_NE(event.pair.dwSecond, 0u);
    EXPECT_FALSE(m_device->IsInRasConnect());
    EXPECT_TRUE(m_device->IsDeviceReady());
}
