// A Novatel library that lacks the service-mode, reset, NAM-write and number entries: nothing that
// needs them may count as done.
#include "cdma_modem_fixture.h"

#include "cdma/novatel/cdma_modem_novatel.h"
#include "device/action_ids.h"
#include "nwt_stand_in_control.h"
#include "sim_cdma/sim_novatel_cdma.h"

using namespace cdmatest;
using namespace VelnorFsmGprs;

class NovatelLeanTest : public CdmaFixture<CdmaModemNovatel>
{
protected:
    NovatelLeanTest() { m_card.SetSilent(true); }
    CNwtRig m_nwt;
    rig::CNullModemCable m_novatelCable{SECOND_CARD_PORT};
    rig::CSimNovatelCdmaModem m_novatel{SECOND_CARD_PORT};
};

TEST_F(NovatelLeanTest, MissingEntriesFailTheirOperations)
{
    Create();
    ASSERT_TRUE(m_device->OpenDevice(PortName(SECOND_CARD_PORT), &m_events, CALLER_BAUD));
    m_events.Clear();
    EXPECT_FALSE(m_device->SetDeviceLock("000000"));
    EXPECT_TRUE(m_log.Contains("CdmaModemNovatel: Offline failed."));
    EXPECT_FALSE(m_device->SetPhoneNum("5559876543"));
    EXPECT_FALSE(m_device->SetMSID("5559870000"));
    EXPECT_FALSE(m_device->SetDeviceLock(nullptr));
    std::vector<DWORD> ids;
    for (const CCdmaEvents::EVENT& e : m_events.Events())
        ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<DWORD>{ACTION_DETACH, ACTION_ATTACH}));
    EXPECT_STREQ(m_device->GetPhoneNum(), "");
    EXPECT_STREQ(m_device->GetMSID(), "5551239999");
    // Without the version label the versions are stored empty.
    ASSERT_TRUE(m_device->QueryRevisionNumber());
    EXPECT_STREQ(m_device->GetRevisionNumberIdentityValue(), "0, ");
}
