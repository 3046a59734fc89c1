#include "platform/library.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace
{
constexpr char kVersionedLibrary[] = "wan_test_library.dll";
constexpr char kPlainLibrary[] = "wan_test_library_plain.dll";
constexpr char kAbsentLibrary[] = "wan_absent_library.dll";

struct CTestApi
{
    int(__cdecl* m_WanTestAdd)(int, int) = nullptr;
    const char*(__cdecl* m_WanTestName)() = nullptr;
    int(__cdecl* m_WanTestAbsent)() = nullptr;
    int(__cdecl* m_Optional)() = nullptr;
};

constexpr LIBRARY_ENTRY<CTestApi> kCompleteTable[] = {
    WAN_LIBRARY_ENTRY(CTestApi, WanTestAdd),
    WAN_LIBRARY_ENTRY(CTestApi, WanTestName),
    LibraryEntry<&CTestApi::m_Optional>("WanTestOptional", false),
};

constexpr LIBRARY_ENTRY<CTestApi> kTableWithAbsentEntry[] = {
    WAN_LIBRARY_ENTRY(CTestApi, WanTestAdd),
    LibraryEntry<&CTestApi::m_Optional>("WanTestOptional", false),
    WAN_LIBRARY_ENTRY(CTestApi, WanTestAbsent),
    WAN_LIBRARY_ENTRY(CTestApi, WanTestName),
};

TEST(LibraryTest, ABoundLibraryReportsItsPathVersionAndEntries)
{
    CLibrary library;
    ASSERT_TRUE(library.Load(kVersionedLibrary));
    const std::string path(library.GetFileName());
    EXPECT_EQ(path.substr(path.size() - std::string(kVersionedLibrary).size()), kVersionedLibrary);
    EXPECT_EQ(library.GetVersionText(), "v2.60.2.7");

    CTestApi api;
    std::string missing;
    const LIBRARY_RESOLVE_RESULT result = library.ResolveEntries(
        api, kCompleteTable, [&](const LIBRARY_ENTRY<CTestApi>& e) { missing += e.pszName; });
    EXPECT_TRUE(result.AllRequiredFound());
    EXPECT_EQ(result.nMissing, 1);
    EXPECT_EQ(missing, "WanTestOptional");
    ASSERT_NE(api.m_WanTestAdd, nullptr);
    EXPECT_EQ(api.m_WanTestAdd(2, 3), 5);
    EXPECT_STREQ(api.m_WanTestName(), "wan test library");
}

TEST(LibraryTest, AMissingRequiredEntryIsNamedAndLeftNull)
{
    CLibrary library;
    ASSERT_TRUE(library.Load(kVersionedLibrary));
    CTestApi api;
    api.m_WanTestAbsent = reinterpret_cast<int(__cdecl*)()>(reinterpret_cast<void (*)()>(&GetTickCount));
    std::string missing;
    const LIBRARY_RESOLVE_RESULT result = library.ResolveEntries(
        api, kTableWithAbsentEntry,
        [&](const LIBRARY_ENTRY<CTestApi>& e) { missing += std::string(e.pszName) + ";"; });
    EXPECT_FALSE(result.AllRequiredFound());
    EXPECT_EQ(result.nMissingRequired, 1);
    EXPECT_EQ(result.nMissing, 2);
    EXPECT_STREQ(result.pszFirstMissingRequired, "WanTestAbsent");
    EXPECT_EQ(missing, "WanTestOptional;WanTestAbsent;");
    EXPECT_EQ(api.m_WanTestAbsent, nullptr);
    EXPECT_NE(api.m_WanTestName, nullptr) << "resolution goes on past a missing entry";
}

TEST(LibraryTest, AbsentLibrariesAndVersionsAreSaidSo)
{
    CLibrary absent;
    EXPECT_FALSE(absent.Load(kAbsentLibrary));
    EXPECT_TRUE(absent.GetFileName().IsEmpty());
    EXPECT_EQ(absent.GetVersionText(), "version unknown");
    CTestApi api;
    const LIBRARY_RESOLVE_RESULT result = absent.ResolveEntries(api, kCompleteTable);
    EXPECT_EQ(result.nMissingRequired, 2);

    CLibrary plain;
    ASSERT_TRUE(plain.Load(kPlainLibrary));
    FILE_VERSION version{};
    EXPECT_FALSE(plain.GetFileVersion(version));
    EXPECT_EQ(plain.GetVersionText(), "version unknown");
    plain.Free();
    EXPECT_FALSE(plain.IsLoaded());
    EXPECT_EQ(GetModuleHandleA(kPlainLibrary), nullptr);
}

// A binding shared by the process, as a vendor binding is.
class CTestBinding : public CSharedLibraryBinding<CTestBinding>
{
public:
    static inline int s_nAlive = 0;

    explicit CTestBinding(const char* pszName)
    {
        ++s_nAlive;
        m_library.Load(pszName);
    }
    ~CTestBinding() { --s_nAlive; }
    bool IsBound() const { return m_library.IsLoaded(); }

private:
    CLibrary m_library;
};

TEST(LibraryTest, ASharedBindingLivesWhileItHasUsers)
{
    EXPECT_EQ(CTestBinding::GetInstance(kAbsentLibrary), nullptr);
    EXPECT_EQ(CTestBinding::s_nAlive, 0) << "a binding that did not bind is dropped";
    CTestBinding::AddRef(); // without an instance nothing is counted
    EXPECT_EQ(CTestBinding::GetUserCount(), 0);

    CTestBinding* pFirst = CTestBinding::GetInstance(kVersionedLibrary);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(CTestBinding::GetInstance(kAbsentLibrary), pFirst) << "the first call's arguments hold";
    CTestBinding::AddRef();
    CTestBinding::AddRef();
    pFirst->Release();
    EXPECT_EQ(CTestBinding::s_nAlive, 1);
    EXPECT_NE(GetModuleHandleA(kVersionedLibrary), nullptr);
    pFirst->Release();
    EXPECT_EQ(CTestBinding::s_nAlive, 0);
    EXPECT_EQ(CTestBinding::GetUserCount(), 0);

    CTestBinding* pSecond = CTestBinding::GetInstance(kVersionedLibrary);
    ASSERT_NE(pSecond, nullptr);
    CTestBinding::AddRef();
    pSecond->Release();
    EXPECT_EQ(CTestBinding::s_nAlive, 0);
}
} // namespace
