// A Sierra Wireless GSM card on its vendor library that fails its caller in every way a card can:
// pulled out (its port gone and every library call failing), fallen silent (every call timing out,
// no notification), answering noise (codes that mean nothing, notifications of noise), the PC put to
// sleep or the library closed, at each point of the manager's life and in the middle of a request, a
// dial and a message. Each time the library survives and the card works again once mended.
#include "fault_matrix.h"
#include "sierra/sierra_card.h"

#include "rig/program_folder.h"
#include "rig/setup_device.h"
#include "rig/swi_gsm/swi_rig_access.h"

namespace
{

constexpr wchar_t kPortName[] = L"COM31";
// Noise notifications sent when the card turns to garbage: every id the library knows, twice.
constexpr DWORD kNonsenseNotifications = 200;

// The SIM as the stand-in takes it.
constexpr DWORD kSimReady = 0;
constexpr DWORD kSimPinRequired = 1;

class SdkCardFaults : public ::testing::TestWithParam<FAULT_CASE>, public CFaultStory
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(rig::WriteBesideProgram("DeviceManager.xml", kSierraCatalogue));
        ASSERT_TRUE(rig::WriteBesideProgram("Features.ini", "[WWAN]\nUseSierraPowerApi = true\n"));
    }
    void SetUp() override
    {
        ASSERT_TRUE(m_standIns.Loaded());
        SWI(SwiRigSetSim)(GetParam().point == FAULT_POINT::PinNeeded ? kSimPinRequired : kSimReady);
        caller.onCall = [this](const std::string& name) { OnCall(name); };
        PlugPort();
        Create();
    }
    void TearDown() override
    {
        LetGo();
        m_inFlight.reset();
        if (wan)
        {
            wan->Close();
            DestroyWanInterface(wan);
        }
        m_port.reset();
    }

    StoryCaller& Caller() override { return caller; }
    CWanImplementation*& Wan() override { return wan; }
    void Create() override
    {
        wan = CreateWanInterface(&caller, nullptr, HKEY_CURRENT_USER, "Velnor", "WanTest");
        ASSERT_NE(wan, nullptr);
    }
    CUsrConnProfile Profile() override { return SierraInternetProfile(); }

    void PlugPort()
    {
        rig::DeviceDescription port;
        port.Class = rig::DeviceClass::Ports;
        port.FriendlyName = std::wstring(kSierraModuleName) + L" (" + kPortName + L")";
        port.Description = port.FriendlyName;
        port.HardwareIds = {L"WANRIG\\SIERRA"};
        port.PortName = kPortName;
        m_port = std::make_unique<rig::CSimulatedDevice>(port);
        rig::BroadcastPortChange(DBT_DEVICEARRIVAL, kPortName);
    }
    void UnplugPort()
    {
        m_port.reset();
        rig::BroadcastPortChange(DBT_DEVICEREMOVECOMPLETE, kPortName);
    }
    void SetProfile()
    {
        CUsrConnProfile profile = Profile();
        ASSERT_TRUE(wan->SetUsrConnProfile(profile));
    }
    void Connect()
    {
        SetProfile();
        EXPECT_TRUE(wan->Connect());
        ASSERT_TRUE(caller.WaitFor("Connected", kCallLimitMs)) << caller.Story();
    }
    // Stalls the next call of entry, once call (on a thread of its own) has made it.
    void Stall(const char* entry, std::function<void()> call)
    {
        SWI(SwiRigStallNextCall)(entry);
        StartCall(std::move(call));
        ASSERT_TRUE(SWI(SwiRigWaitStalled)(kCallLimitMs)) << "no call of " << entry;
    }

    void Reach(FAULT_POINT point) override
    {
        if (point == FAULT_POINT::Detecting)
        {
            SWI(SwiRigStallNextCall)("SwiGetAirCardType");
            wan->Open();
            ASSERT_TRUE(SWI(SwiRigWaitStalled)(kCallLimitMs)) << "the card was never opened";
            return;
        }
        wan->Open();
        if (point == FAULT_POINT::PinNeeded)
        {
            ASSERT_TRUE(caller.WaitFor("CardLocked")) << caller.Story();
            return;
        }
        ASSERT_TRUE(caller.WaitFor("NetworkAvailable")) << caller.Story();
        switch (point)
        {
        case FAULT_POINT::Connecting:
            SetProfile();
            Stall("SwiActivateProfile", [this] { wan->Connect(); });
            break;
        case FAULT_POINT::Connected:
            Connect();
            break;
        case FAULT_POINT::Disconnecting:
            Connect();
            Stall("SwiActivateProfile", [this] { wan->Disconnect(); });
            break;
        case FAULT_POINT::MidCommand:
            Stall("SwiSetSimPassword", ChangePinCall());
            break;
        case FAULT_POINT::MidDial:
            SetProfile();
            Stall("SwiSetGsmProfileBasic", [this] { wan->Connect(); });
            break;
        case FAULT_POINT::MidSms:
            ASSERT_TRUE(caller.WaitFor("SmsStorageReady", kCallLimitMs)) << caller.Story();
            Stall("SwiStoreSMSMessageExp", SendSmsCall());
            break;
        default:
            break;
        }
    }

    void StrikeCard(FAULT fault, FAULT_POINT) override
    {
        if (fault == FAULT::Unplug)
        {
            SWI(SwiRigSetFault)(SWI_RIG_FAULT_GONE);
            UnplugPort();
        }
        else if (fault == FAULT::Silence)
            SWI(SwiRigSetFault)(SWI_RIG_FAULT_SILENT);
        else
        {
            SWI(SwiRigSetFault)(SWI_RIG_FAULT_GARBLED);
            SWI(SwiRigNotifyNonsense)(kNonsenseNotifications);
            EXPECT_TRUE(SWI(SwiRigWaitDelivered)(kCallLimitMs)) << "the library took no notification";
        }
    }

    void LetGo() override { SWI(SwiRigReleaseStalled)(); }

    void PullOut(FAULT fault) override
    {
        SWI(SwiRigSetFault)(SWI_RIG_FAULT_NONE);
        if (fault == FAULT::Silence || fault == FAULT::Garbage)
            UnplugPort();
    }
    void PutBack() override
    {
        if (!m_port)
            PlugPort();
    }

    rig::CSwiStandIns m_standIns;
    std::unique_ptr<rig::CSimulatedDevice> m_port;
    StoryCaller caller;
    CWanImplementation* wan = nullptr;
};

TEST_P(SdkCardFaults, TheLibrarySurvivesAndTheCardWorksAgain)
{
    Tell(GetParam());
}

// The stand-in registers at once, so the card is never seen searching.
INSTANTIATE_TEST_SUITE_P(Matrix, SdkCardFaults,
                         ::testing::ValuesIn(FaultCases(
                             {FAULT_POINT::Detecting, FAULT_POINT::PinNeeded, FAULT_POINT::Registered,
                              FAULT_POINT::Connecting, FAULT_POINT::Connected, FAULT_POINT::Disconnecting,
                              FAULT_POINT::MidCommand, FAULT_POINT::MidDial, FAULT_POINT::MidSms})),
                         FaultCaseName);

} // namespace
