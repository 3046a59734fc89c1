// The connection manager's registration, roaming, names, diagnostics, traffic and caller status
// operations, told with a scripted card whose answers each story sets.
#include "core/fsm_implementation.h"
#include "core/operator_names.h"
#include "device/gprs_device.h"
#include "support/marrowin/translator.h"
#include "support/quillet/feature_manager.h"
#include "support/sondrel/log_capture.h"

#include "../dll/recording_caller.h"
#include "manager_access.h"

#include <gtest/gtest.h>

#include <ras.h>

#include <cstdio>
#include <string>
#include <vector>

namespace VelnorFsmGprs
{

namespace
{

// The card's answers; it outlives the card, which the manager deletes.
struct CARD_SCRIPT
{
    DEV_NET_INFO_STRUCT net{CUsrConnProfile::SERVICE_TYPE_PACKET, -70, 60, 0, 0, 0, 0};
    DEV_CARRIER_INFO_STRUCT carrier{"Network", "26201", 1000, 77};
    DEV_ACCESS_INFO_STRUCT access;
    DEV_CONN_STATUS_STRUCT connection{};
    DWORD simStatus = DEV_SIM_READY;
    bool imeiAnswers = true;
    bool rasConnect = false;
    WAN_RESULT_ENUM gpsResult = WAN_RESULT_OK;
    int handedProfile = -100;
    CString triplet;
    bool batteryAnswers = true;
    int batteryQueries = 0;
    std::vector<std::pair<int, OP_INFO_ACT_ENUM>> selections;
    DWORD batteryLevel = 0;
    bool devInfoValid = true;
    CString imsiWhenAsked;               // the IMSI the card gives once asked for it
    std::vector<std::string> pinChanges; // "new current which" of every PIN change the card was asked
};

class ScriptedCard : public GprsDevice
{
public:
    explicit ScriptedCard(CARD_SCRIPT& script) : GprsDevice(nullptr, nullptr), m_script(script) {}

    bool IsDeviceReady() override { return true; }
    bool IsDevInfoValid() override { return m_script.devInfoValid; }
    bool QueryIMSI() override
    {
        m_script.access.strImsi = m_script.imsiWhenAsked;
        return true;
    }
    bool IsInRasConnect() override { return m_script.rasConnect; }
    DWORD GetSimStatus() override { return m_script.simStatus; }
    bool QueryRegStatus() override { return true; }
    bool QueryGprsRegStatus() override { return true; }
    bool QueryNetworkInfo() override { return true; }
    bool QueryImei() override { return m_script.imeiAnswers; }
    bool GetNetworkInfo(DEV_NET_INFO_STRUCT* info) override
    {
        *info = m_script.net;
        return true;
    }
    bool GetCarrierInfo(DEV_CARRIER_INFO_STRUCT* info) override
    {
        *info = m_script.carrier;
        return true;
    }
    bool GetNetAccessInfo(DEV_ACCESS_INFO_STRUCT* info) override
    {
        *info = m_script.access;
        return true;
    }
    bool GetConnectionStatus(DEV_CONN_STATUS_STRUCT* status) override
    {
        *status = m_script.connection;
        return true;
    }
    WAN_RESULT_ENUM GetGPSData(WAN_DEV_GPS_DATA*) override { return m_script.gpsResult; }
    bool QueryBatteryStatus() override
    {
        ++m_script.batteryQueries;
        return m_script.batteryAnswers;
    }
    bool GetDevStatus(DEV_STATUS_STRUCT* status) override
    {
        *status = DEV_STATUS_STRUCT{};
        status->dwBatteryLevel = m_script.batteryLevel;
        return true;
    }
    bool SetUsrConnProfile(CUsrConnProfile* profile) override
    {
        m_script.handedProfile = profile->m_nProfile;
        return true;
    }
    bool GetTriplet(GSM_TRIPLET* triplet) override
    {
        m_script.triplet = triplet->pszRand;
        triplet->dwStatus = CWanUiInterface::TRIPLET_RESPONSE_OK;
        triplet->pszSres = _strdup("SRES");
        triplet->pszKc = _strdup("KC");
        return true;
    }
    bool SelectOperator(int operatorId, OP_INFO_ACT_ENUM act) override
    {
        m_script.selections.emplace_back(operatorId, act);
        return true;
    }
    bool ChgPin(CString newPin, CString currentPin, DWORD which) override
    {
        m_script.pinChanges.push_back(std::string(newPin.GetString()) + " " + currentPin.GetString() + " " +
                                      std::to_string(which));
        return true;
    }
    using GprsDevice::GetConnectionStatus;

private:
    CARD_SCRIPT& m_script;
};

class StatusCaller : public RecordingCaller
{
public:
    bool allowRoaming = true;
    std::vector<bool> roaming;
    std::vector<CWanImplementation::CONNECT_STATS_STRUCT> stats;
    std::string sres;
    bool IsRoamingAllowed(int) override { return allowRoaming; }
    void SetRoaming(bool on) override { roaming.push_back(on); }
    void UpdateConnectionStats(CWanImplementation::CONNECT_STATS_STRUCT* record) override
    {
        stats.push_back(*record);
    }
    void TripletResponse(TRIPLET_RESPONSE, const char* text, const char*) override
    {
        sres = text ? text : "";
        Notice("TripletResponse");
    }
    void GpsInfo(WAN_DEV_GPS_DATA*) override { Notice("GpsInfo"); }
    void PPPStatus(DWORD error, tagRASCONNSTATE state) override
    {
        ppp.push_back({static_cast<DWORD>(state), error});
    }
    void NetworkAvailable(bool roamingNow, DWORD) override { available.push_back(roamingNow); }
    void UpdateBattery(int level) override { battery.push_back(level); }
    std::vector<int> battery;
    void DeviceInfoReady(const CWanDeviceData* data) override
    {
        reportedImsi.push_back(data ? data->m_strImsi.GetString() : "(none)");
    }
    std::vector<std::string> reportedImsi;
    std::vector<std::pair<DWORD, DWORD>> ppp;
    std::vector<bool> available;
};

// Writes a file beside the test program, where the manager looks for its data files, and removes
// it again.
class CExeDirFile
{
public:
    CExeDirFile(const char* name, const std::string& bytes) : m_path(CBaseXML::GetExeDir() + "\\" + name)
    {
        FILE* file = std::fopen(m_path.GetString(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    ~CExeDirFile() { DeleteFileA(m_path.GetString()); }

private:
    CString m_path;
};

// UTF-16 little-endian with its byte-order mark, as the country files are saved.
std::string Utf16File(const std::wstring& text)
{
    std::string bytes = "\xFF\xFE";
    for (wchar_t character : text)
    {
        bytes.push_back(static_cast<char>(character & 0xFF));
        bytes.push_back(static_cast<char>(character >> 8));
    }
    return bytes;
}

class Status : public ::testing::Test
{
protected:
    CGprsFsmImplementation& Manager() { return *m_pManager; }
    void InsertCard() { CFsmTestAccess::SetDevice(Manager(), new ScriptedCard(script)); }
    // Runs the requests that need the event processor: Open finds no card, then the card goes in.
    void OpenWithCard(FSM_STATE state)
    {
        Manager().Open();
        ASSERT_TRUE(caller.WaitFor("CardNotDetected"));
        InsertCard();
        Manager().SetState(state);
    }
    void Register(DWORD circuit, DWORD packet)
    {
        script.net.dwRegStatus = circuit;
        script.net.dwGprsRegStatus = packet;
        CFsmTestAccess::QueryRegistration(Manager());
    }
    void TearDown() override
    {
        Manager().Close();
        CFsmTestAccess::DeleteDevice(Manager());
        m_pManager.reset();
    }

    CARD_SCRIPT script;
    StatusCaller caller;
    std::unique_ptr<CGprsFsmImplementation> m_pManager = std::make_unique<CGprsFsmImplementation>(&caller);
};

// --- registration and roaming -----------------------------------------------------------------------------

TEST_F(Status, RegistrationAnswersGiveRegistrationAndRoaming)
{
    struct CASE
    {
        DWORD circuit, packet;
        DWORD registration, roaming;
    };
    const CASE cases[] = {
        {REG_HOME, 0, 1, 1}, // circuit only
        {REG_ROAMING, REG_ROAMING, 2, 2},
        {REG_HOME, REG_HOME, 2, 1},
        {0, 0, 0, 0},
        {3, REG_HOME, 2, 0}, // packet without circuit still counts as packet service
        {REG_IOTA, REG_IOTA, 0, 0},
    };
    InsertCard();
    for (const CASE& c : cases)
    {
        CLogCapture log;
        Register(c.circuit, c.packet);
        EXPECT_EQ(CFsmTestAccess::RegStatus(Manager()), c.registration) << c.circuit << "," << c.packet;
        EXPECT_EQ(CFsmTestAccess::RoamingStatus(Manager()), c.roaming) << c.circuit << "," << c.packet;
        if (c.circuit == REG_HOME && c.packet == 0)
        {
            EXPECT_TRUE(log.HasLine("WAN FSM", "No GPRS detected. Registrations status == 0"));
        }
    }
}

// The registration poll completes the record once the card gives its IMSI, and reports it with it.
TEST_F(Status, TheRecordReportedWhenTheImsiArrivesCarriesIt)
{
    script.devInfoValid = false;
    script.imsiWhenAsked = "262019876543210";
    InsertCard();
    Register(REG_HOME, REG_HOME);
    EXPECT_EQ(caller.reportedImsi, std::vector<std::string>{"262019876543210"});
    EXPECT_STREQ(Manager().GetIMSI(), "262019876543210");
}

TEST_F(Status, AFourthFailedRegistrationProbesTheCardAndAMuteCardIsRemoved)
{
    InsertCard();
    script.imeiAnswers = false;
    for (int tolerated = 0; tolerated < 3; ++tolerated)
    {
        CFsmTestAccess::ClearQueue(Manager());
        Register(7, REG_HOME);
        EXPECT_EQ(CFsmTestAccess::QueuedIds(Manager()).size(), 1u) << "only the service change";
    }
    CLogCapture log;
    Register(7, REG_HOME);
    EXPECT_TRUE(log.HasLine("WAN FSM", "Device not responding"));
    const std::vector<UINT> queued = CFsmTestAccess::QueuedIds(Manager());
    EXPECT_NE(std::find(queued.begin(), queued.end(), ACTION_CARD_REMOVED), queued.end());
}

TEST_F(Status, RefusedRoamingKeepsSearchingAndHidesTheCarrier)
{
    InsertCard();
    Register(REG_ROAMING, REG_ROAMING);
    CFsmTestAccess::SetPendingSelection(Manager(), false);
    CFsmTestAccess::ClearQueue(Manager());

    caller.allowRoaming = false;
    CFsmTestAccess::SetRoamingStatus(Manager());
    EXPECT_EQ(CFsmTestAccess::QueuedIds(Manager()), std::vector<UINT>{ACTION_SEARCH_CARRIER});
    EXPECT_EQ(caller.roaming, std::vector<bool>{true});
    EXPECT_TRUE(Manager().IsRoaming());
    EXPECT_STREQ(Manager().GetCarrierName(), "");

    CFsmTestAccess::ClearQueue(Manager());
    caller.allowRoaming = true;
    CFsmTestAccess::SetRoamingStatus(Manager());
    EXPECT_EQ(CFsmTestAccess::QueuedIds(Manager()), std::vector<UINT>{ACTION_NETWORK_AVAILABLE});
    EXPECT_STREQ(Manager().GetCarrierName(), "Network");
}

TEST_F(Status, SimStatusMaskMapsToTheFirstStateThatIsSet)
{
    EXPECT_EQ(Manager().GetSimStatus(), CWanImplementation::E_SIM_NO_INFORMATION);
    EXPECT_EQ(Manager().GetSimStatusBm(), static_cast<DWORD>(DEV_SIM_MISSING));
    InsertCard();
    struct CASE
    {
        DWORD mask;
        CWanImplementation::E_SIM_STATUS status;
    };
    const CASE cases[] = {
        {DEV_SIM_READY | DEV_SIM_PIN_REQUIRED, CWanImplementation::E_SIM_PIN_REQUIRED},
        {DEV_SIM_PUK_REQUIRED | DEV_SIM_PIN_REQUIRED, CWanImplementation::E_SIM_PUK_REQUIRED},
        {DEV_SIM_PIN2_REQUIRED | DEV_SIM_PUK2_REQUIRED, CWanImplementation::E_SIM_PUK2_REQUIRED},
        {DEV_SIM_READY, CWanImplementation::E_SIM_READY},
        {DEV_SIM_LOCKED, CWanImplementation::E_SIM_LOCKED},
        {DEV_SIM_MISSING, CWanImplementation::E_SIM_NO_INFORMATION},
        {DEV_SIM_PIN_ENABLED, CWanImplementation::E_SIM_OTHER},
    };
    for (const CASE& c : cases)
    {
        script.simStatus = c.mask;
        EXPECT_EQ(Manager().GetSimStatus(), c.status) << c.mask;
    }
}

TEST_F(Status, RoamingOnBothServicesIsReportedAsRoaming)
{
    InsertCard();
    Register(REG_ROAMING, REG_ROAMING);
    CFsmTestAccess::SetServiceIndication(Manager());
    EXPECT_EQ(caller.available, std::vector<bool>{true});
}

// Operator-name entries decide the name shown and, with the feature on, the roaming kind.
TEST_F(Status, OperatorNameEntriesNameTheCarrierAndJudgeRoaming)
{
    CExeDirFile eons("EONS.xml", R"(<eons><eonsentry><mcc>310</mcc><mnc>260</mnc><lacupper>65534</lacupper>
<name>Partner</name><roamingstatus>3</roamingstatus><roamingstatustext>[R]</roamingstatustext>
</eonsentry></eons>)");
    CExeDirFile features("Features.ini",
                         "[WWAN]\r\nUseEONSForRoamingStatus = yes\r\nCarrierNameFormat = 1\r\n");
    CFeatureManager::Reload();
    CFsmTestAccess::LoadOperatorNames(Manager());
    InsertCard();
    CFsmTestAccess::SetPendingSelection(Manager(), false);
    script.carrier = {"Net", "310260", 100, 1};

    Register(REG_ROAMING, REG_ROAMING);
    EXPECT_EQ(CFsmTestAccess::RoamingStatus(Manager()), 3u) << "the entry's kind";
    EXPECT_STREQ(Manager().GetCarrierName(), "[R]Net");

    // The home network of the SIM stays home, also under its five-digit id.
    script.carrier.strNwkOprId = "31026";
    script.access.dwHomeNetwork = 310260;
    Register(REG_ROAMING, REG_ROAMING);
    EXPECT_EQ(CFsmTestAccess::RoamingStatus(Manager()), 1u);

    DeleteFileA((CBaseXML::GetExeDir() + "\\Features.ini").GetString());
    CFeatureManager::Reload();
    script.carrier.strNwkOprId = "310260";
    Register(REG_ROAMING, REG_ROAMING);
    EXPECT_EQ(CFsmTestAccess::RoamingStatus(Manager()), 2u) << "without the feature the network decides";
    EXPECT_STREQ(Manager().GetCarrierName(), "Net");
}

TEST_F(Status, TheCarrierNameTakesTheFormatOfTheFeatureKey)
{
    CExeDirFile eons("EONS.xml", R"(<eons><eonsentry><mcc>310</mcc><mnc>260</mnc><lacupper>65534</lacupper>
<name>Partner</name><roamingstatustext>[R]</roamingstatustext></eonsentry></eons>)");
    CFsmTestAccess::LoadOperatorNames(Manager());
    InsertCard();
    CFsmTestAccess::SetPendingSelection(Manager(), false);
    script.carrier = {"Net", "310260", 100, 1};
    struct CASE
    {
        const char* key;
        const char* name;
    };
    const CASE cases[] = {
        {"CarrierNameFormat = 0\r\n", "Partner"},    {"CarrierNameFormat = 1\r\n", "[R]Net"},
        {"CarrierNameFormat = 2\r\n", "[R]Partner"}, {"CarrierNameFormat = 9\r\n", "Net"},
        {"CarrierNameFormat =\r\n", "Net"},          {"", "Net"}, // a feature file without the key
    };
    for (const CASE& c : cases)
    {
        CExeDirFile features("Features.ini", std::string("[WWAN]\r\n") + c.key);
        CFeatureManager::Reload();
        EXPECT_STREQ(Manager().GetCarrierName(), c.name) << c.key;
    }
    CFeatureManager::Reload();
}

// --- battery
// -------------------------------------------------------------------------------------------------

// The signal poll keeps the caller's record current; a card that goes away is reported as an unknown
// level, so the next card's level is reported even when it equals the last card's.
TEST_F(Status, TheBatteryLevelIsReportedAndRecordedForEveryCard)
{
    InsertCard();
    script.batteryLevel = 70;
    CFsmTestAccess::SetSignalLevel(Manager());
    EXPECT_EQ(caller.battery, std::vector<int>{70});
    EXPECT_EQ(Manager().GetWanDeviceData().m_nBatteryLevel, 70);
    CFsmTestAccess::SetSignalLevel(Manager());
    EXPECT_EQ(caller.battery, std::vector<int>{70}) << "an unchanged level is not reported again";

    CFsmTestAccess::EnterNoCard(Manager());
    EXPECT_EQ(Manager().GetWanDeviceData().m_nBatteryLevel, -1);
    InsertCard();
    CFsmTestAccess::SetSignalLevel(Manager());
    EXPECT_EQ(caller.battery, (std::vector<int>{70, -1, 70}));
}

// The caller's record shows the card status as soon as a state sets it, not only at the next poll.
TEST_F(Status, TheRecordShowsTheCardStatusAtOnce)
{
    InsertCard();
    Manager().NoSimDetected();
    EXPECT_EQ(Manager().GetWanDeviceData().m_nCardStatus, CARD_STATUS_NO_SIM);
    CFsmTestAccess::EnterNoCard(Manager());
    EXPECT_EQ(Manager().GetWanDeviceData().m_nCardStatus, CARD_STATUS_NO_CARD);
}

// --- dial progress -----------------------------------------------------------------------------------------

TEST_F(Status, DialProgressReachesTheCallerByStateAndError)
{
    InsertCard();
    struct CASE
    {
        DWORD state, error;
        bool reported;
        std::vector<UINT> posted;
    };
    const std::vector<CASE> cases = {
        {RASCS_OpenPort, 0, true, {}},
        {RASCS_Authenticated, 0, true, {}},
        {RASCS_PrepareForCallback, 0, false, {}},
        {RASCS_Projected, 0, false, {}},
        {RASCS_Projected, 691, true, {ACTION_SEARCH_CARRIER}},
        {RASCS_Connected, 0, true, {ACTION_CONNECTED}},
        {RASCS_Disconnected, 0, true, {ACTION_DISCONNECTED}},
        {RASCS_Disconnected, 619, true, {ACTION_SEARCH_CARRIER}},
    };
    for (const CASE& c : cases)
    {
        caller.ppp.clear();
        CFsmTestAccess::ClearQueue(Manager());
        CFsmTestAccess::ProcessPpp(Manager(), c.state, c.error);
        EXPECT_EQ(caller.ppp.size(), c.reported ? 1u : 0u) << c.state << "," << c.error;
        EXPECT_EQ(CFsmTestAccess::QueuedIds(Manager()), c.posted) << c.state << "," << c.error;
    }
}

TEST_F(Status, AGpsAnswerThatFailedIsNotReported)
{
    InsertCard();
    script.gpsResult = WAN_RESULT_FAILED;
    CFsmTestAccess::QueryGpsData(Manager());
    EXPECT_EQ(caller.Count("GpsInfo"), 0u);
    script.gpsResult = WAN_RESULT_OK;
    CFsmTestAccess::QueryGpsData(Manager());
    EXPECT_EQ(caller.Count("GpsInfo"), 1u);
}

// --- operator and country names --------------------------------------------------------------------------

TEST_F(Status, OperatorNameEntriesMatchByOperatorAndArea)
{
    CExeDirFile eons("EONS.xml", R"(<?xml version="1.0"?>
<eons>
  <eonsentry><mcc>310</mcc><mnc>260</mnc><laclower>100</laclower><lacupper>200</lacupper>
    <name>Area</name><roamingstatus>3</roamingstatus><bearerservicetype>71</bearerservicetype></eonsentry>
  <group><eonsentry><mcc>310</mcc><mnc>260</mnc><lacupper>65534</lacupper><name>Everywhere</name></eonsentry></group>
  <eonsentry><mcc>262</mcc><name>Default range</name></eonsentry>
  <eonsentry><name>Any</name><laclower>5</laclower><lacupper>6</lacupper></eonsentry>
</eons>)");
    CEonsTable table;
    ASSERT_TRUE(table.LoadFile("EONS.xml"));
    EXPECT_EQ(table.GetCount(), 4u);
    struct CASE
    {
        const char* id;
        DWORD lac;
        const char* name; // null: no entry
    };
    const CASE cases[] = {
        {"310260", 150, "Area"},
        {"31026", 150, "Area"}, // a five-digit id looks for MNC 260
        {"31026", 300, "Everywhere"},
        {"310260", CEonsTable::kUnknownLac, "Everywhere"},
        {"26201", CEonsTable::kUnknownLac, nullptr}, // the default upper bound is not "every area"
        {"26201", 7, "Default range"},
        {"99999", 5, "Any"},
        {"9999", 5, nullptr}, // too short for an operator id
    };
    for (const CASE& c : cases)
    {
        CEonsEntry entry;
        const bool found = table.FindEntry(c.id, entry, c.lac);
        EXPECT_EQ(found, c.name != nullptr) << c.id << " " << c.lac;
        if (found && c.name)
        {
            EXPECT_STREQ(entry.m_strName, c.name) << c.id;
        }
    }
    EXPECT_FALSE(CEonsTable().LoadFile("missing EONS.xml"));
}

// Every Open reads the operator names again: they replace the table's, and a file gone since leaves the
// table as it was.
TEST_F(Status, OperatorNamesReadAgainReplaceTheTable)
{
    {
        CExeDirFile eons("EONS.xml", R"(<eons><eonsentry><mcc>310</mcc><name>One</name></eonsentry>
<eonsentry><mcc>262</mcc><name>Two</name></eonsentry></eons>)");
        for (int open = 0; open < 3; ++open)
            CFsmTestAccess::LoadOperatorNames(Manager());
        EXPECT_EQ(CFsmTestAccess::OperatorNames(Manager()), 2u);
    }
    CFsmTestAccess::LoadOperatorNames(Manager());
    EXPECT_EQ(CFsmTestAccess::OperatorNames(Manager()), 2u);
}

TEST_F(Status, CountryNamesComeFromTheFileOfTheLanguage)
{
    CGsmCountryTable::ResetFailure();
    gTranslator.SetLanguage("xx");
    CExeDirFile countries("GsmMccCodesxx.csv",
                          Utf16File(L"GsmMccCodes\r\nFormat,1\r\nCount,4\r\n262,Germany\r\nno comma\r\n"
                                    L"310,United States, of America\r\n234,Out of order\r\nEND\r\n"));
    CGsmCountryTable table;
    EXPECT_STREQ(table.GetCountryName("262"), L"Germany");
    EXPECT_STREQ(table.GetCountryName("262"), L"Germany") << "from the cache";
    EXPECT_STREQ(table.GetCountryName("310"), L"United States, of America");
    EXPECT_STREQ(table.GetCountryName("234"), L"") << "a larger MCC stands before it";
    EXPECT_STREQ(table.GetCountryName("999"), L"") << "never past the last entry";
    gTranslator.SetLanguage("");
}

TEST_F(Status, ACountryFileWithoutEntriesGivesNoNames)
{
    struct CASE
    {
        const char* what;
        std::string bytes;
    };
    const CASE cases[] = {
        {"count 0", Utf16File(L"GsmMccCodes\r\nFormat,1\r\nCount,0\r\n262,Germany\r\n")},
        {"count not a number", Utf16File(L"GsmMccCodes\r\nFormat,1\r\nCount,x\r\n262,Germany\r\n")},
        {"a count far beyond its lines", Utf16File(L"GsmMccCodes\r\nFormat,1\r\nCount,2000000000\r\n")},
        {"an 8-bit file", "GsmMccCodes\r\nFormat,1\r\nCount,1\r\n262,Germany\r\n"},
    };
    gTranslator.SetLanguage("xx");
    for (const CASE& c : cases)
    {
        CGsmCountryTable::ResetFailure();
        CExeDirFile countries("GsmMccCodesxx.csv", c.bytes);
        CGsmCountryTable table;
        EXPECT_STREQ(table.GetCountryName("262"), L"") << c.what;
        EXPECT_STREQ(table.GetCountryName("0"), L"") << c.what;
    }
    gTranslator.SetLanguage("");
    CGsmCountryTable::ResetFailure();
}

// --- diagnostics -------------------------------------------------------------------------------------------

TEST_F(Status, DiagnosticsShowUnknownCellsAndAreasAsEmpty)
{
    InsertCard();
    struct CASE
    {
        DWORD lac, cell;
        const char* id;
        const char *lacText, *cellText, *mcc, *mnc;
    };
    const CASE cases[] = {
        {65535, 0, "23415", "", "", "234", "150"},
        {0xFFFFFFFF, 0xFFFFFFFF, "26201", "", "", "262", "010"},
        {4660, 3000000000u, "310260", "4660", "3000000000", "310", "260"},
    };
    for (const CASE& c : cases)
    {
        script.carrier = {"Network", c.id, c.lac, c.cell};
        CFsmTestAccess::UpdateDiagnostics(Manager());
        CWanDeviceData data;
        Manager().GetDiagnosticsData(data);
        EXPECT_STREQ(data.m_strLac, c.lacText) << c.id;
        EXPECT_STREQ(data.m_strCellId, c.cellText) << c.id;
        EXPECT_STREQ(data.m_strMcc, c.mcc) << c.id;
        EXPECT_STREQ(data.m_strMnc, c.mnc) << c.id;
    }
    CFsmTestAccess::DeleteDevice(Manager());
    CFsmTestAccess::UpdateDiagnostics(Manager());
    EXPECT_EQ(Manager().GetWanDeviceData().m_nBatteryLevel, -1);
}

TEST_F(Status, TheFirstCardIsAskedForAutomaticSelectionAndTheNextForTheCallersChoice)
{
    InsertCard();
    Register(REG_HOME, REG_HOME);
    Register(REG_HOME, REG_HOME);
    using SELECTION = std::pair<int, OP_INFO_ACT_ENUM>;
    EXPECT_EQ(script.selections, (std::vector<SELECTION>{{0, OP_INFO_ACT_NONE}})) << "once, then not again";

    GENERIC_SELECT_OPERATOR_REQUEST choice{26202, OP_INFO_ACT_UTRAN};
    CFsmTestAccess::SelectOperator(Manager(), choice);
    script.selections.clear();
    CFsmTestAccess::EnterCard(Manager());
    Register(REG_HOME, REG_HOME);
    EXPECT_EQ(script.selections, (std::vector<SELECTION>{{26202, OP_INFO_ACT_UTRAN}}));
}

TEST_F(Status, ACardThatStoppedAnsweringIsAskedAgainOnceAnotherCardIsIn)
{
    InsertCard();
    script.batteryAnswers = false;
    for (int poll = 0; poll < 7; ++poll)
        CFsmTestAccess::UpdateDiagnostics(Manager());
    EXPECT_EQ(script.batteryQueries, 5) << "five failures in a row end the battery queries";

    // The next card starts with its own tries.
    CFsmTestAccess::EnterCard(Manager());
    const int beforePoll = script.batteryQueries;
    CFsmTestAccess::UpdateDiagnostics(Manager());
    EXPECT_GT(script.batteryQueries, beforePoll);
}

// --- traffic
// -------------------------------------------------------------------------------------------------

TEST_F(Status, ASteadyThousandBytesASecondReadsEightThousandBitsASecond)
{
    InsertCard();
    CFsmTestAccess::StartRates(Manager(), 5);
    for (DWORD second = 1; second <= 8; ++second)
    {
        script.connection.dwBytesSent = second * 1000;
        script.connection.dwBytesReceived = second * 500;
        CFsmTestAccess::ConnectedSecondsAgo(Manager(), second);
        CFsmTestAccess::UpdateTime(Manager());
        ASSERT_FALSE(caller.stats.empty());
        EXPECT_EQ(caller.stats.back().dwTransmitRate, 8000u) << second;
        EXPECT_EQ(caller.stats.back().dwReceiveRate, 4000u) << second;
        EXPECT_EQ(caller.stats.back().dwConnectionSeconds, second);
    }

    // Two seconds without a tick: the window keeps the right average over the whole gap.
    script.connection.dwBytesSent = 10 * 1000;
    CFsmTestAccess::ConnectedSecondsAgo(Manager(), 10);
    CFsmTestAccess::UpdateTime(Manager());
    EXPECT_EQ(caller.stats.back().dwTransmitRate, 8000u);
}

TEST_F(Status, ByteCountsPastTwoGibibytesStayPositive)
{
    InsertCard();
    script.connection.dwBytesSent = 3000000000u;
    script.connection.dwBytesReceived = 2147483648u;
    CFsmTestAccess::UpdateTime(Manager());
    // Not connected: the record shows 0; connected it shows the counts themselves.
    EXPECT_STREQ(Manager().GetWanDeviceData().m_strTxBytes, "0");
    Manager().SetState(FSM_STATE::st_Connected);
    script.connection.dwBytesSent += 1;
    CFsmTestAccess::UpdateTime(Manager());
    EXPECT_STREQ(Manager().GetWanDeviceData().m_strTxBytes, "3000000001");
    EXPECT_STREQ(Manager().GetWanDeviceData().m_strRxBytes, "2147483648");
    CWanImplementation::CONNECT_STATS_STRUCT stats{};
    EXPECT_TRUE(Manager().GetConnectStatistics(&stats));
    EXPECT_EQ(stats.dwBytesTransmitted, 3000000001u);
    EXPECT_FALSE(Manager().GetConnectStatistics(nullptr));
}

TEST_F(Status, ConnectAlwaysAnswersTrue)
{
    EXPECT_TRUE(Manager().Connect());
    EXPECT_TRUE(Manager().Connect()) << "already queued";
    EXPECT_EQ(CFsmTestAccess::QueuedIds(Manager()), std::vector<UINT>{ACTION_CONNECT});
}

// --- profiles
// -------------------------------------------------------------------------------------------------

TEST_F(Status, OnlyTheTwoArgumentManagerStartsWithTheEmptyProfileName)
{
    EXPECT_EQ(CFsmTestAccess::ProfileName(Manager()), nullptr);
    m_pManager.reset();
    m_pManager = std::make_unique<CGprsFsmImplementation>(&caller, 0);
    EXPECT_STREQ(CFsmTestAccess::ProfileName(Manager()), "");
}

TEST_F(Status, ProfileNamesPostASearchOnlyWhenTheyChange)
{
    Manager().SetUsrConnProfile("Work", false);
    EXPECT_EQ(CFsmTestAccess::QueuedIds(Manager()), std::vector<UINT>{ACTION_SEARCH_CARRIER});
    CFsmTestAccess::ClearQueue(Manager());
    Manager().SetUsrConnProfile("Work", false);
    EXPECT_TRUE(CFsmTestAccess::QueuedIds(Manager()).empty());
    Manager().SetUsrConnProfile("Work", true);
    EXPECT_EQ(CFsmTestAccess::QueuedIds(Manager()), std::vector<UINT>{ACTION_SEARCH_CARRIER});

    // A null name chooses no name at all.
    Manager().SetUsrConnProfile(static_cast<const char*>(nullptr), false);
    EXPECT_EQ(CFsmTestAccess::ProfileName(Manager()), nullptr);
}

TEST_F(Status, ProfilesWithoutADeviceRecordErrorSix)
{
    CUsrConnProfile profile;
    profile.m_bValid = true;
    EXPECT_FALSE(Manager().GetUsrConnProfile(profile));
    EXPECT_FALSE(profile.m_bValid);
    EXPECT_EQ(Manager().GetLastWanError(), CWanImplementation::WAN_ERR_NO_DEVICE);
    EXPECT_FALSE(Manager().SetUsrConnProfile(profile));
    EXPECT_EQ(Manager().GetActiveProfile(), -1);
    for (bool (CGprsFsmImplementation::*set)(int) :
         {&CGprsFsmImplementation::SetActiveProfile, &CGprsFsmImplementation::SetActiveNam})
    {
        Manager().SetWanError(CWanImplementation::WAN_ERR_NONE, "");
        EXPECT_FALSE((Manager().*set)(1));
        EXPECT_EQ(Manager().GetLastWanError(), CWanImplementation::WAN_ERR_NO_DEVICE);
    }
    EXPECT_FALSE(Manager().SetAdvancedConnectionOptions(nullptr));
    CFsmTestAccess::ObsoleteGetProfile(Manager());
    CString text;
    EXPECT_EQ(Manager().GetLastWanError(text), CWanImplementation::WAN_ERR_NOT_SUPPORTED);
    EXPECT_STREQ(text, "GetUsrConnProfile() is obsolete.");
}

TEST_F(Status, AProfileHandedOverWithANumberReachesTheCardWithIt)
{
    OpenWithCard(FSM_STATE::st_AvailableNetwork);
    Manager().SetUsrConnProfile("Named", false);
    CUsrConnProfile profile;
    EXPECT_TRUE(Manager().SetUsrConnProfile(3, profile));
    EXPECT_EQ(script.handedProfile, 3);
    EXPECT_EQ(CFsmTestAccess::ProfileName(Manager()), nullptr) << "a whole profile replaces the name";
}

// --- caller status and provisioning
// -------------------------------------------------------------------------

TEST_F(Status, TripletsTakeOnlyThirtyTwoHexadecimalDigits)
{
    const char* refused[] = {
        nullptr,
        "0123456789abcdef0123456789abcde",   // 31
        "0123456789abcdef0123456789abcdef0", // 33
        "0123456789abcdef 123456789abcdef",  // a blank
        "0123456789abcdefg123456789abcdef",
    };
    for (const char* rand : refused)
        EXPECT_EQ(Manager().TripletRequest(rand, CWanImplementation::TRIPLET_REQUEST_GSM),
                  CWanImplementation::TRIPLET_REQUEST_INVALID_RAND)
            << (rand ? rand : "null");

    OpenWithCard(FSM_STATE::st_AvailableNetwork);
    EXPECT_EQ(
        Manager().TripletRequest("0123456789abcdef0123456789abcdef", CWanImplementation::TRIPLET_REQUEST_GSM),
        CWanImplementation::TRIPLET_REQUEST_SENT);
    EXPECT_STREQ(script.triplet, "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(caller.sres, "SRES");
}

TEST_F(Status, GpsChecksTheRecordAndTheConnection)
{
    WAN_DEV_GPS_DATA data{};
    data.dwVersion = 1;
    data.dwSize = 52;
    EXPECT_EQ(Manager().GetGPSData(&data), WAN_RESULT_NO_DEVICE);
    OpenWithCard(FSM_STATE::st_AvailableNetwork);
    EXPECT_EQ(Manager().GetGPSData(&data), WAN_RESULT_INVALID_VERSION);
    data.dwSize = sizeof(data);
    EXPECT_EQ(Manager().GetGPSData(&data), WAN_RESULT_OK);
    script.rasConnect = true;
    EXPECT_EQ(Manager().GetGPSData(&data), WAN_RESULT_CONNECTION_ACTIVE);
    EXPECT_EQ(Manager().GetSupportedGPSInfoType(nullptr), WAN_RESULT_FAILED);
    EXPECT_EQ(Manager().SetGPSInfoType(static_cast<WAN_DEV_GPS_INFO_TYPE>(0)), WAN_RESULT_FAILED);
}

// Only the PIN and the PIN2 change: the card is asked with the SIM status bit of the one named, and
// any other code is refused before a request is made, with the card there to take one.
TEST_F(Status, PinChangesOnlyForPinAndPinTwo)
{
    OpenWithCard(FSM_STATE::st_SearchingForCarrier);
    using W = CWanImplementation;
    EXPECT_TRUE(Manager().ChangePin(CString("1234"), CString("0000"), W::E_SIM_PIN_REQUIRED));
    EXPECT_TRUE(Manager().ChangePin(CString("5678"), CString("1111"), W::E_SIM_PIN2_REQUIRED));
    EXPECT_FALSE(Manager().ChangePin(CString("2222"), CString("0000"), W::E_SIM_PUK_REQUIRED));
    EXPECT_TRUE(Manager().ChangePin(CString("4321"), CString("0000"), SIM_PIN2_REQUIRED));
    EXPECT_FALSE(Manager().ChangePin(CString("3333"), CString("0000"), SIM_PUK_REQUIRED));
    EXPECT_EQ(script.pinChanges, (std::vector<std::string>{"1234 0000 4", "5678 1111 32", "4321 0000 32"}));
}

TEST_F(Status, AutoOverrideWithTheStoredValuePostsNothing)
{
    Manager().SetAutoOverride(false);
    EXPECT_TRUE(CFsmTestAccess::QueuedIds(Manager()).empty());
    Manager().SetAutoOverride(true);
    EXPECT_EQ(CFsmTestAccess::QueuedIds(Manager()), std::vector<UINT>{ACTION_QUERY_DEVICE});
    EXPECT_TRUE(Manager().IsEnabled());
}

} // namespace
} // namespace VelnorFsmGprs
