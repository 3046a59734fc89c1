// The Ericsson adapter card in the PC, as a caller lives with it: detection finds the card's modem by
// its catalogue entry, the library opens the card's control device (never the port it was found on),
// registers it, and connects it: a profile that names a RAS entry through Remote Access, a packet
// profile through the card's control codes.
#include "card_story.h"
#include "story_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

constexpr wchar_t kCardName[] = L"Sony Ericsson GC83 EGPRS Modem";

class EricssonStory : public CardStory
{
protected:
    rig::CardSlotDescription Description() override
    {
        rig::CardSlotDescription description = CardStory::Description();
        description.FriendlyName = kCardName;
        // The card's driver offers the card's commands under a device name of its own.
        description.PortAlias = "GC75_CTRL0";
        return description;
    }
};

TEST_F(EricssonStory, IsFoundOpenedOnItsControlDeviceRegisteredAndDialledByRemoteAccess)
{
    const StoryLog log;
    OpenUntilRegistered();
    EXPECT_TRUE(log.Contains("OpenPort GC75_CTRL0")) << log.Since();

    CUsrConnProfile profile = PacketProfile("internet", "*99***1#");
    profile.m_dwConnType = 2;
    ConnectWith(profile);
    EXPECT_TRUE(wan->IsConnected());
    RASDIALPARAMSW params = {};
    ASSERT_TRUE(ras.LastDialParams(params));
    EXPECT_STREQ(params.szEntryName, L"Velnor GPRS");

    wan->Disconnect();
    ASSERT_TRUE(caller.WaitFor("Disconnected")) << caller.Story();
    EXPECT_FALSE(wan->IsConnected());
    EXPECT_EQ(ras.Status().dwConnections, 0u) << "Remote Access hung the call up";
}

// Windows hands the card's control codes to the card's own driver; a port without one refuses them, as
// a control device does whose driver is gone. The call fails after its context was defined, the library
// starts over with the card, finds it on the network again, and never reports a connection.
TEST_F(EricssonStory, APacketCallTheControlDeviceRefusesFailsAndTheLibraryStartsOverWithTheCard)
{
    OpenUntilRegistered();
    CUsrConnProfile profile = PacketProfile("internet", "*99#");
    profile.m_strEntryName.Empty();
    profile.m_dwConnType = 1;
    ASSERT_TRUE(wan->SetUsrConnProfile(profile)) << caller.Story();
    wan->Connect();
    ASSERT_TRUE(caller.WaitFor("CardNotDetected")) << caller.Story();
    EXPECT_TRUE(Card().WasReceived("AT+CGDCONT=1,\"IP\",\"internet\"")) << caller.Story();
    // Found once more, and on the network once more after that.
    const std::vector<std::string> again = {"CardNotDetected", "CardDetected", "NetworkAvailable"};
    ASSERT_TRUE(caller.WaitUntil(
        [&]
        {
            const std::vector<std::string> names = Only(caller.Names(), again);
            return std::search(names.begin(), names.end(), again.begin(), again.end()) != names.end();
        }))
        << caller.Story();
    EXPECT_EQ(caller.Count("Connected"), 0u) << caller.Story();
    EXPECT_EQ(ras.Status().dwConnections, 0u) << "no RAS dial for a packet profile";

    const DWORD start = GetTickCount();
    wan->Close();
    EXPECT_LT(GetTickCount() - start, 20000u) << "Close returns";
    DestroyWanInterface(wan);
    wan = nullptr;
}

} // namespace
