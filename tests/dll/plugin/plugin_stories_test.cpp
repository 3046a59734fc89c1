// A card driven by a plug-in library, as a caller lives with it: detection finds the card's modem by its
// catalogue entry, which names the plug-in; the library loads the plug-in beside the program, opens the
// card through it, hears it registered, connects and disconnects, and passes on what the plug-in's
// network says by USSD. A plug-in that is not there, or that lacks an entry it must have, leaves the
// card unopened, says why in the log, and the library still closes.
#include "card_story.h"
#include "story_log.h"

#include "plugin_device/stand_in_records.h"
#include "rig/kept_library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

constexpr wchar_t kPlugin[] = L"plugin_device.dll";
constexpr wchar_t kIncompletePlugin[] = L"plugin_device_without_init.dll";
// The plug-in's callback code of a USSD message: value 1 its length, value 2 its status, value 3 its
// coding; the text follows as the record's data.
constexpr DWORD kUssdCallback = 16;

// The plug-ins are held from the program's start: the library loads them after ports were used.
const rig::CKeptLibrary kKeptPlugin(kPlugin);
const rig::CKeptLibrary kKeptIncompletePlugin(kIncompletePlugin);

// The test's side of the stand-in plug-in, through its control entries.
class CPluginControl
{
public:
    CPluginControl() : m_hModule(::GetModuleHandleW(kPlugin)) {}
    DWORD CallCount(const char* entry) const
    {
        return Get<DWORD(__cdecl*)(const char*)>("StandInCallCount")(entry);
    }
    // Calls the host back from the plug-in's own thread and waits for the answer.
    DWORD Callback(DWORD code, const stand_in::CALLBACK_DATA& data, const std::string& text) const
    {
        Get<void(__cdecl*)(DWORD, const void*, const BYTE*, DWORD)>("StandInCallback")(
            code, &data, reinterpret_cast<const BYTE*>(text.data()), DWORD(text.size()));
        return Get<DWORD(__cdecl*)()>("StandInWaitCallbacks")();
    }

private:
    template <typename FN> FN Get(const char* entry) const
    {
        return reinterpret_cast<FN>(reinterpret_cast<void (*)()>(::GetProcAddress(m_hModule, entry)));
    }
    HMODULE m_hModule;
};

class PluginStory : public CardStory
{
protected:
    rig::CardSlotDescription Description() override
    {
        rig::CardSlotDescription description = CardStory::Description();
        description.FriendlyName = FriendlyName();
        return description;
    }
    virtual const wchar_t* FriendlyName() { return L"Velnor Test Plugin Modem"; }

    // A card that cannot be opened is no card to the caller: it hears that none is there, and the
    // library keeps looking until it is closed.
    void ExpectCleanFailure(const char* logged)
    {
        const StoryLog log;
        wan->Open();
        ASSERT_TRUE(caller.WaitFor("CardNotDetected")) << caller.Story();
        ASSERT_TRUE(caller.WaitUntil([&] { return log.Contains(logged); })) << log.Since();
        EXPECT_EQ(caller.Count("CardDetected"), 0u) << caller.Story();
        EXPECT_EQ(caller.Count("NetworkAvailable"), 0u) << caller.Story();
        const DWORD start = GetTickCount();
        wan->Close();
        EXPECT_LT(GetTickCount() - start, 20000u) << "Close returns";
        DestroyWanInterface(wan);
        wan = nullptr;
    }
};

TEST_F(PluginStory, IsOpenedThroughThePluginRegisteredConnectedAndHearsTheNetworksUssd)
{
    ASSERT_TRUE(kKeptPlugin.IsLoaded());
    const CPluginControl plugin;
    OpenUntilRegistered();
    EXPECT_GE(plugin.CallCount("OpenDevice"), 1u);
    EXPECT_EQ(plugin.CallCount("InitInterface"), 1u);

    CUsrConnProfile profile = PacketProfile("internet", "*99***1#");
    ConnectWith(profile);
    EXPECT_TRUE(wan->IsConnected());
    EXPECT_EQ(plugin.CallCount("Connect"), 1u);

    const std::string text = "Balance: 12 EUR";
    stand_in::CALLBACK_DATA ussd{};
    ussd.Header = {1, sizeof ussd};
    ussd.dwValue1 = DWORD(text.size());
    ussd.dwValue2 = 1;
    ussd.bValue3 = 15;
    plugin.Callback(kUssdCallback, ussd, text);
    ASSERT_TRUE(caller.WaitFor("UssdMessage")) << caller.Story();
    const auto reported = caller.Reported();
    ASSERT_FALSE(reported.ussd.empty());
    EXPECT_EQ(reported.ussd.back(), text);

    wan->Disconnect();
    ASSERT_TRUE(caller.WaitFor("Disconnected")) << caller.Story();
    EXPECT_FALSE(wan->IsConnected());
    EXPECT_EQ(plugin.CallCount("Disconnect"), 1u);
}

class MissingPluginStory : public PluginStory
{
protected:
    const wchar_t* FriendlyName() override { return L"Velnor Test Missing Plugin Modem"; }
};

TEST_F(MissingPluginStory, LeavesTheCardUnopenedAndTheLogSaysWhy)
{
    ExpectCleanFailure("Dynamic Device module not found: no_such_plugin.dll");
}

class IncompletePluginStory : public PluginStory
{
protected:
    const wchar_t* FriendlyName() override { return L"Velnor Test Incomplete Plugin Modem"; }
};

TEST_F(IncompletePluginStory, LeavesTheCardUnopenedAndTheLogSaysWhy)
{
    ASSERT_TRUE(kKeptIncompletePlugin.IsLoaded());
    ExpectCleanFailure(
        "Dynamic Device module lacks a required entry, not used: plugin_device_without_init.dll");
}

} // namespace
