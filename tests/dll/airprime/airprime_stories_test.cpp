// The AirPrime card as a caller lives with it: found by the shipped catalogue, its access application
// started beside it, registered, dialled up and hung up; its MSL checked by the application; and the
// port lent to the application for provisioning and taken back, after which the card takes commands
// again. Closing the library tells the application to quit.
#include "card_story.h"

#include "access_app_rig.h"
#include "sim_cdma/sim_cdma_modem.h"

#include <tlhelp32.h>

#include <thread>

namespace
{

constexpr UINT CONTROL_PORT = 8;
constexpr DWORD APPLICATION_TIMEOUT_MS = 30000;

// The running access application, to wait for its end.
HANDLE OpenApplicationProcess()
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    HANDLE process = nullptr;
    for (BOOL more = Process32First(snapshot, &entry); more && !process;
         more = Process32Next(snapshot, &entry))
        if (std::string(entry.szExeFile) == "diamond.exe")
            process = OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID);
    CloseHandle(snapshot);
    return process;
}

class AirPrimeStory : public CardStory
{
protected:
    void SetUp() override
    {
        // The application's installation: its folder (this program's) and its settings.
        char path[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, path, MAX_PATH);
        std::string folder(path);
        folder.erase(folder.find_last_of('\\') + 1);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, ACCESS_APP_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        const auto set = [&](const char* name, const std::string& value)
        {
            RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           DWORD(value.size() + 1));
        };
        set("path", folder);
        set(ACCESS_APP_MSL_VALUE, "123456");
        set(ACCESS_APP_PORT_VALUE, "COM" + std::to_string(CARD_PORT));
        RegCloseKey(key);
        CardStory::SetUp();
    }
    rig::CardSlotDescription Description() override
    {
        rig::CardSlotDescription description = CardStory::Description();
        description.FriendlyName = L"AirPrime CDMA Wireless Modem";
        description.ControlPort = CONTROL_PORT;
        description.ControlPortDescription = L"AirPrime Control Port";
        description.MakeCard = [](UINT port, UINT) { return std::make_unique<rig::CSimCdmaModem>(port); };
        return description;
    }

    // A request that the event processor answers, made while this thread dispatches the messages of
    // the library's window, as the application's answers arrive there.
    bool Request(const std::function<bool()>& call)
    {
        bool result = false;
        bool done = false;
        std::thread requester(
            [&]
            {
                result = call();
                done = true;
            });
        caller.WaitUntil([&] { return done; }, APPLICATION_TIMEOUT_MS);
        requester.join();
        return result;
    }

    void TearDown() override
    {
        CardStory::TearDown();
        CloseHandle(ready);
    }

    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, ACCESS_APP_READY_EVENT);
};

TEST_F(AirPrimeStory, TheCardLendsItsPortToItsApplicationAndTakesItBack)
{
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardDetected")) << caller.Story();
    ASSERT_TRUE(caller.WaitFor("IotaStatus(1)")) << caller.Story();
    ASSERT_TRUE(caller.WaitUntil([&] { return WaitForSingleObject(ready, 0) == WAIT_OBJECT_0; },
                                 APPLICATION_TIMEOUT_MS))
        << "the access application did not start";
    ASSERT_TRUE(caller.WaitFor("NetworkAvailable")) << caller.Story();
    EXPECT_EQ(caller.Reported().serviceType, 0x106u);

    CUsrConnProfile profile;
    ASSERT_TRUE(wan->GetUsrConnProfile(profile)) << caller.Story();
    ASSERT_TRUE(wan->SetUsrConnProfile(profile)) << caller.Story();
    ASSERT_TRUE(wan->Connect()) << caller.Story();
    ASSERT_TRUE(caller.WaitFor("Connected")) << caller.Story();
    wan->Disconnect();
    ASSERT_TRUE(caller.WaitFor("Disconnected")) << caller.Story();

    // The application knows the card's MSL; text that is no number never reaches it.
    EXPECT_TRUE(Request([&] { return wan->VerifyMSL("123456"); }));
    EXPECT_FALSE(Request([&] { return wan->VerifyMSL("654321"); }));
    EXPECT_FALSE(Request([&] { return wan->VerifyMSL("12345a"); }));

    // Provisioning: the port goes to the application, which uses it, and comes back; the card is then
    // registered again over the driver's AT commands.
    slot->Card().ClearReceived();
    const size_t registered = caller.Count("NetworkAvailable");
    EXPECT_TRUE(Request([&] { return wan->InitiateIOTA(); }));
    ASSERT_TRUE(caller.WaitFor("IotaStatus(2)", APPLICATION_TIMEOUT_MS)) << caller.Story();
    ASSERT_TRUE(caller.WaitFor("IotaStatus(4)", APPLICATION_TIMEOUT_MS)) << caller.Story();
    EXPECT_TRUE(slot->Card().WasReceived(ACCESS_APP_PROVISIONING_COMMAND_TEXT));
    ASSERT_TRUE(caller.WaitUntil([&] { return caller.Count("NetworkAvailable") > registered; },
                                 APPLICATION_TIMEOUT_MS))
        << caller.Story();

    // Closing the library tells the application to quit.
    const HANDLE application = OpenApplicationProcess();
    ASSERT_NE(application, nullptr);
    wan->Close();
    EXPECT_EQ(WaitForSingleObject(application, APPLICATION_TIMEOUT_MS), WAIT_OBJECT_0);
    CloseHandle(application);
}

} // namespace
