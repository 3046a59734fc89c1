#include <support/pellum/critical_section_lock.h>
#include <support/pellum/ip_manager.h>
#include <support/pellum/multi_string.h>
#include <support/pellum/os_version.h>

#include <gtest/gtest.h>

#include <iphlpapi.h>

#include <string>
#include <thread>
#include <vector>

TEST(OsVersion, NtSystemsAreSevenAndATestMayPose)
{
    EXPECT_EQ(GetOSVersion(), OS_VERSION_NT);
    EXPECT_EQ(OpSysVersion, OS_VERSION_NT);
    SetOSVersionOverride(OS_VERSION_WINME);
    EXPECT_EQ(GetOSVersion(), OS_VERSION_WINME);
    EXPECT_EQ(OpSysVersion, OS_VERSION_WINME);
    SetOSVersionOverride(0);
    EXPECT_EQ(OpSysVersion, OS_VERSION_NT);
}

TEST(OsVersion, ThreadGetsItsDebuggerName)
{
    using GetDescriptionFn = HRESULT(WINAPI*)(HANDLE, PWSTR*);
    auto getDescription = reinterpret_cast<GetDescriptionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetThreadDescription")));
    if (!getDescription)
        GTEST_SKIP() << "this system keeps no thread names";
    std::wstring name;
    std::thread(
        [&]
        {
            SetDbgThreadName("LaunchActionThread");
            PWSTR text = nullptr;
            if (SUCCEEDED(getDescription(GetCurrentThread(), &text)) && text)
            {
                name = text;
                LocalFree(text);
            }
        })
        .join();
    EXPECT_EQ(name, L"LaunchActionThread");
}

TEST(MultiString, WalksAndMeasuresAList)
{
    const wchar_t list[] = L"USB\\VID_1199\0USB\\Class_02\0";
    std::vector<std::wstring> strings;
    for (const wchar_t* walk = CMultiStringHelper::GetFirstMultiString(list); walk;
         walk = CMultiStringHelper::GetNextMultiString(walk))
        strings.push_back(walk);
    EXPECT_EQ(strings, (std::vector<std::wstring>{L"USB\\VID_1199", L"USB\\Class_02"}));
    EXPECT_EQ(CMultiStringHelper::MultiLen(list), sizeof(list) / sizeof(wchar_t));
    EXPECT_EQ(CMultiStringHelper::MultiLen(L""), 1u);
    EXPECT_EQ(CMultiStringHelper::MultiLen(static_cast<const wchar_t*>(nullptr)), 0u);
    EXPECT_EQ(CMultiStringHelper::GetFirstMultiString(L""), nullptr);
    EXPECT_EQ(CMultiStringHelper::MultiLen("a\0bc\0"), 6u);
}

TEST(CriticalSectionLock, IsReentrantAndHeldUntilTheLastUnlock)
{
    CCriticalSectionLock lock;
    auto otherThreadGetsIt = [&]
    {
        bool got = false;
        std::thread(
            [&]
            {
                got = lock.TryLock();
                if (got)
                    lock.Unlock();
            })
            .join();
        return got;
    };
    lock.Lock();
    {
        CSingleLock again(&lock, TRUE);
        EXPECT_FALSE(otherThreadGetsIt());
    }
    EXPECT_FALSE(otherThreadGetsIt()) << "one Lock is still open";
    lock.Unlock();
    EXPECT_TRUE(otherThreadGetsIt());
}

TEST(IpManager, AnswersTheAddressesOfTheNamedAdapter)
{
    CIPManager* manager = GetIpManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager, GetIpManager());
    EXPECT_EQ(manager->GetIPParams("{00000000-0000-0000-0000-000000000000}", "No Such Adapter"), nullptr);

    ULONG size = 0;
    if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW)
        GTEST_SKIP() << "no network adapter here";
    std::vector<BYTE> buffer(size);
    auto* adapter = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
    ASSERT_EQ(GetAdaptersInfo(adapter, &size), ERROR_SUCCESS);
    std::string expected = adapter->IpAddressList.IpAddress.String;
    if (expected == "0.0.0.0")
        expected.clear();

    for (auto [name, description] : {std::pair<const char*, const char*>{adapter->AdapterName, ""},
                                     std::pair<const char*, const char*>{"", adapter->Description}})
    {
        IP_PARAMS_STRUCT* params = manager->GetIPParams(name, description);
        ASSERT_NE(params, nullptr);
        EXPECT_EQ(std::string(params->IpAddress), expected);
        manager->DestroyIpParams(params);
    }
}
