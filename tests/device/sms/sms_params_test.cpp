// The SMS parameter block, the storage status records and the stored centre and relay addresses.
#include <gtest/gtest.h>

#include "sms_card.h"

#include <string>

namespace
{
WAN_SMS_PARAMS_STRUCT ParamsRequest(wchar_t* centre, DWORD centreBytes, wchar_t* relay, DWORD relayBytes)
{
    WAN_SMS_PARAMS_STRUCT params{};
    params.dwVersion = 2;
    params.dwSize = sizeof(params);
    params.Current.dwVersion = 2;
    params.Current.dwSize = sizeof(params.Current);
    params.Current.pServiceCentre = centre;
    params.Current.dwServiceCentreSize = centreBytes;
    params.Current.pRelay = relay;
    params.Current.dwRelaySize = relayBytes;
    return params;
}

WAN_SMS_SET_PARAMS_STRUCT Settings(const wchar_t* centre, const wchar_t* relay = nullptr)
{
    WAN_SMS_SET_PARAMS_STRUCT settings{};
    settings.dwVersion = 2;
    settings.dwSize = sizeof(settings);
    settings.dwReceiveStorage = WAN_DEV_MEM_ME;
    settings.pServiceCentre = const_cast<wchar_t*>(centre);
    settings.dwServiceCentreSize = centre ? static_cast<DWORD>((wcslen(centre) + 1) * sizeof(wchar_t)) : 0;
    settings.pRelay = const_cast<wchar_t*>(relay);
    settings.dwRelaySize = relay ? static_cast<DWORD>((wcslen(relay) + 1) * sizeof(wchar_t)) : 0;
    return settings;
}

class SmsParams : public ::testing::Test
{
protected:
    void SetUp() override
    {
        card.SetSmsCenterAddrValue("+491710760000");
        card.SetSmsEmailRelayValue("6245");
        card.SetSmsReadMemsValue(WAN_DEV_MEM_SM | WAN_DEV_MEM_ME);
        card.SetSmsWriteMemsValue(WAN_DEV_MEM_SM);
        card.SetSmsReceiveMemsValue(WAN_DEV_MEM_SM);
    }

    DEVICE_FEATURE_STRUCT features = DefaultFeatures();
    SmsCard card{features};
    wchar_t centre[32] = {};
    wchar_t relay[32] = {};
};

TEST_F(SmsParams, BlockComesBackWithTheStoredAddressesAndTheirSizes)
{
    WAN_SMS_PARAMS_STRUCT params = ParamsRequest(centre, sizeof(centre), relay, sizeof(relay));
    ASSERT_EQ(card.GetSmsParams(&params), WAN_RESULT_OK);
    EXPECT_STREQ(centre, L"+491710760000");
    EXPECT_STREQ(relay, L"6245");
    EXPECT_EQ(params.Current.dwServiceCentreSize, 28u);
    EXPECT_EQ(params.Current.dwRelaySize, 10u);
    EXPECT_EQ(params.Current.pServiceCentre, centre);
    EXPECT_EQ(params.Current.pRelay, relay);
    EXPECT_EQ(params.Current.dwReceiveStorage, WAN_DEV_MEM_SM);
    EXPECT_EQ(params.dwReadableStorages, WAN_DEV_MEM_SM | WAN_DEV_MEM_ME);
    EXPECT_EQ(params.dwWritableStorages, WAN_DEV_MEM_SM);
    EXPECT_EQ(params.dwFixed5, 5u);
    EXPECT_EQ(params.dwFixed2, 2u);
    EXPECT_EQ(card.centreQueries, 0) << "both addresses are known";
    EXPECT_EQ(card.statusQueries, std::vector<WAN_DEV_MEM_ENUM>{WAN_DEV_MEM_NONE});
}

TEST_F(SmsParams, CallersRoomAndPointersDecideWhatIsCopied)
{
    struct
    {
        const char* name;
        wchar_t* centreBuffer;
        DWORD centreBytes;
        DWORD relayBytes;
        WAN_RESULT_ENUM result;
    } cases[] = {
        {"centre buffer one unit short", centre, 26, sizeof(relay), WAN_RESULT_BUFFER_TOO_SMALL},
        {"relay buffer short", centre, sizeof(centre), 8, WAN_RESULT_BUFFER_TOO_SMALL},
        {"room but no buffer", nullptr, sizeof(centre), sizeof(relay), WAN_RESULT_INVALID_PARAMETER},
    };
    for (const auto& c : cases)
    {
        std::fill(std::begin(centre), std::end(centre), L'#');
        WAN_SMS_PARAMS_STRUCT params = ParamsRequest(c.centreBuffer, c.centreBytes, relay, c.relayBytes);
        EXPECT_EQ(card.GetSmsParams(&params), c.result) << c.name;
        EXPECT_EQ(params.Current.dwServiceCentreSize, 28u) << c.name << ": the sizes needed come back";
        EXPECT_EQ(params.Current.dwRelaySize, 10u) << c.name;
        if (c.centreBytes < 28)
        {
            EXPECT_EQ(centre[0], L'#') << c.name << ": nothing is copied into a short buffer";
        }
    }

    // Without a stored relay the card is asked, and an empty text needs no buffer.
    card.SetSmsEmailRelayValue("");
    WAN_SMS_PARAMS_STRUCT params = ParamsRequest(centre, sizeof(centre), nullptr, 0);
    EXPECT_EQ(card.GetSmsParams(&params), WAN_RESULT_OK);
    EXPECT_EQ(card.centreQueries, 1);
    EXPECT_EQ(params.Current.dwRelaySize, 0u);
}

TEST_F(SmsParams, StaleCountsStillGiveTheBlock)
{
    card.statusQueryOk = false;
    WAN_SMS_PARAMS_STRUCT params = ParamsRequest(centre, sizeof(centre), relay, sizeof(relay));
    EXPECT_EQ(card.GetSmsParams(&params), WAN_RESULT_CONNECTION_ACTIVE);
    EXPECT_STREQ(centre, L"+491710760000");
    EXPECT_EQ(params.dwReadableStorages, WAN_DEV_MEM_SM | WAN_DEV_MEM_ME);
}

TEST_F(SmsParams, WrongRecordsAndAnUnreadyCardAreRefused)
{
    WAN_SMS_PARAMS_STRUCT params = ParamsRequest(centre, sizeof(centre), relay, sizeof(relay));
    params.Current.dwSize = 28;
    EXPECT_EQ(card.GetSmsParams(&params), WAN_RESULT_INVALID_VERSION);
    EXPECT_EQ(card.GetSmsParams(nullptr), WAN_RESULT_INVALID_PARAMETER);
    WAN_SMS_SET_PARAMS_STRUCT settings = Settings(L"+4917");
    settings.dwVersion = 1;
    EXPECT_EQ(card.SetSmsParams(&settings), WAN_RESULT_INVALID_VERSION);
    settings = Settings(L"+4917");
    settings.dwRelaySize = 4;
    EXPECT_EQ(card.SetSmsParams(&settings), WAN_RESULT_INVALID_PARAMETER);
    WAN_SMS_STATUS_STRUCT status{2, 16, WAN_DEV_MEM_SM, 0, 0};
    EXPECT_EQ(card.GetSmsStatus(&status), WAN_RESULT_INVALID_VERSION);
    EXPECT_TRUE(card.receiveSelections.empty());

    card.m_bSmsReady = 0;
    EXPECT_EQ(card.GetSmsParams(&params), WAN_RESULT_DEVICE_NOT_OPEN);
    EXPECT_EQ(card.SetSmsParams(&settings), WAN_RESULT_DEVICE_NOT_OPEN);
    EXPECT_EQ(card.GetSmsStatus(&status), WAN_RESULT_DEVICE_NOT_OPEN);
}

TEST_F(SmsParams, SettingsSelectTheReceiveStorageAndStoreTheAddresses)
{
    WAN_SMS_SET_PARAMS_STRUCT settings = Settings(L"+447785016005", L"2000");
    EXPECT_EQ(card.SetSmsParams(&settings), WAN_RESULT_OK);
    EXPECT_EQ(card.receiveSelections, std::vector<WAN_DEV_MEM_ENUM>{WAN_DEV_MEM_ME});
    EXPECT_EQ(card.m_Features.SmsReceiveDefault, WAN_DEV_MEM_ME);
    EXPECT_EQ(card.writtenCentres, std::vector<std::wstring>{L"+447785016005"});
    EXPECT_STREQ(card.GetSmsCenterAddrValue(), "+447785016005");
    EXPECT_STREQ(card.GetSmsEmailRelayValue(), "2000");

    // With no relay size, the relay becomes the centre text.
    settings = Settings(L"+447785016006");
    EXPECT_EQ(card.SetSmsParams(&settings), WAN_RESULT_OK);
    EXPECT_STREQ(card.GetSmsEmailRelayValue(), "+447785016006");

    // No centre: ours is forgotten and the card's read again.
    card.cardCentre = "+491710760000";
    settings = Settings(nullptr);
    EXPECT_EQ(card.SetSmsParams(&settings), WAN_RESULT_OK);
    EXPECT_EQ(card.centreQueries, 1);
    EXPECT_STREQ(card.GetSmsCenterAddrValue(), "+491710760000");
    EXPECT_STREQ(card.GetSmsEmailRelayValue(), "");

    // The card refusing the centre or the storage fails the call.
    card.centreWriteOk = false;
    settings = Settings(L"+4917");
    EXPECT_EQ(card.SetSmsParams(&settings), WAN_RESULT_FAILED);
    card.selectResult = WAN_RESULT_MEMORY_NOT_AVAILABLE;
    card.centreWriteOk = true;
    EXPECT_EQ(card.SetSmsParams(&settings), WAN_RESULT_MEMORY_NOT_AVAILABLE);
}

TEST_F(SmsParams, CallersCentreTextIsReadNoFurtherThanItsSize)
{
    // Six bytes: "+49" without its terminator, followed by what the caller did not give.
    const wchar_t unterminated[] = {L'+', L'4', L'9', L'1', L'7', L'\0'};
    WAN_SMS_SET_PARAMS_STRUCT settings = Settings(unterminated);
    settings.dwServiceCentreSize = 6;
    EXPECT_EQ(card.SetSmsParams(&settings), WAN_RESULT_OK);
    EXPECT_STREQ(card.GetSmsCenterAddrValue(), "+49");
}

TEST_F(SmsParams, StorageStatusComesFromTheMapOfUsableStorages)
{
    WAN_SMS_STATUS_STRUCT stored{2, 20, WAN_DEV_MEM_SM, 30, 12};
    card.SetSmsStatusStruct(WAN_DEV_MEM_SM, &stored);

    WAN_SMS_STATUS_STRUCT status{2, 20, WAN_DEV_MEM_SM, 0, 0};
    EXPECT_EQ(card.GetSmsStatus(&status), WAN_RESULT_OK);
    EXPECT_EQ(status.dwCapacity, 30u);
    EXPECT_EQ(status.dwFree, 12u);
    EXPECT_EQ(card.statusQueries, std::vector<WAN_DEV_MEM_ENUM>{WAN_DEV_MEM_SM});

    status = {2, 20, WAN_DEV_MEM_ME, 0, 0};
    EXPECT_EQ(card.GetSmsStatus(&status), WAN_RESULT_DEVICE_NOT_OPEN) << "usable, but never counted";
    status = {2, 20, WAN_DEV_MEM_MT, 0, 0};
    EXPECT_EQ(card.GetSmsStatus(&status), WAN_RESULT_MEMORY_NOT_AVAILABLE);
    EXPECT_EQ(card.GetSmsStatus(nullptr), WAN_RESULT_INVALID_PARAMETER);
}

TEST(SmsAddresses, DevicesWithoutACardStoreWhatTheyAreGiven)
{
    TestDevice device;
    EXPECT_TRUE(device.SetSmscAddress(L"+491710760000"));
    EXPECT_STREQ(device.GetSmsCenterAddrValue(), "+491710760000");
    EXPECT_FALSE(device.SetSmscAddress(nullptr));
    EXPECT_TRUE(device.SetSmsEmailRelay("6245"));
    DEV_ACCESS_INFO_STRUCT access;
    ASSERT_TRUE(device.GetNetAccessInfo(&access));
    EXPECT_STREQ(access.strSmsEmailRelay, "6245");
}
} // namespace
