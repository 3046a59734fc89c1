// The library as a caller meets it: loaded as a DLL, reached only through the public headers.
#include <gtest/gtest.h>

#include <wan/wan.h>

namespace
{
// Overrides just three callbacks; the others keep the interface's own default bodies, which is why
// this class can be instantiated.
class RecordingUi : public CWanUiInterface
{
public:
    std::vector<std::string> events;
    void Initializing() override { events.push_back("Initializing"); }
    void CardNotDetected() override { events.push_back("CardNotDetected"); }
    void Closed() override { events.push_back("Closed"); }
};
} // namespace

TEST(Dll, CreateTwiceGivesTheSameObjectAndErrorTwo)
{
    // Must outlive every object created with its address, so it is declared before the first
    // create call.
    RecordingUi ui;
    CWanImplementation* first = CreateWanInterface(&ui, nullptr, HKEY_CURRENT_USER, "Velnor", "WanTest");
    ASSERT_NE(first, nullptr);
    // Filled beforehand so that the empty check proves GetLastWanError overwrites the text even
    // when there is no error.
    CString text("stale");
    EXPECT_EQ(first->GetLastWanError(text), CWanImplementation::WAN_ERR_NONE);
    EXPECT_TRUE(text.IsEmpty());

    // The refused creation is recorded on the existing object, so the error is read through first.
    CWanImplementation* second = CreateWanInterface(&ui, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->GetLastWanError(text), CWanImplementation::WAN_ERR_ALREADY_EXISTS);
    EXPECT_STREQ(text, "WAN interface already exists.");
    EXPECT_STREQ(first->GetSdkVersion(), "2.60.02.0");

    DestroyWanInterface(nullptr); // whatever pointer is given, the one object goes
    DestroyWanInterface(nullptr); // and a second call does nothing

    // The earlier ALREADY_EXISTS must not carry over: after the destroy, creation starts again at
    // WAN_ERR_NONE.
    CWanImplementation* fresh = CreateWanInterface(&ui, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetLastWanError(), CWanImplementation::WAN_ERR_NONE);
    DestroyWanInterface(fresh);
}

TEST(Dll, RecordsCrossTheBoundary)
{
    CWanDeviceData data;
    data.SetModemModel("VM-1");
    CWanDeviceData copy(data);
    EXPECT_STREQ(copy.GetModemModel(), "VM-1");
    // Nobody set the battery level, so -1 is the constructor's default, seen here through the
    // copy.
    EXPECT_EQ(copy.m_nBatteryLevel, -1);

    CUsrConnProfile profile;
    profile.m_strApn = "internet";
    CUsrConnProfile other = profile;
    EXPECT_STREQ(other.m_strApn, "internet");
    EXPECT_EQ(other.m_nProfile, -1);

    // A phonebook nobody has filled must already answer with a count of 0.
    CPhonebook book;
    EXPECT_EQ(book.GetCount(), 0);
}
