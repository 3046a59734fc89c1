#include "registry_sandbox.h"

#include "owned.h"

#include <shlwapi.h>

#include <vector>

namespace rig
{

namespace
{

struct SandboxRoot
{
    HKEY Hive;
    const wchar_t* Name;
};

// Where the library and the vendors' libraries keep their settings.
const SandboxRoot SANDBOX_ROOTS[] = {
    {HKEY_CURRENT_USER, L"Software"},
    {HKEY_LOCAL_MACHINE, L"Software"},
};

// Software\Vendor and Software\Vendor\Product: deep enough for a key made under one of Wine's own.
constexpr int SANDBOX_DEPTH = 2;

// Registry key names are at most 255 characters.
constexpr DWORD MAX_KEY_NAME_CHARS = 256;

void CollectKeys(HKEY parent, const std::wstring& path, int depth, size_t root,
                 std::vector<std::wstring>& keys)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(parent, path.c_str(), 0, KEY_ENUMERATE_SUB_KEYS, &opened) != ERROR_SUCCESS)
        return;
    CRegKey key(opened);
    wchar_t name[MAX_KEY_NAME_CHARS];
    for (DWORD index = 0;; ++index)
    {
        DWORD length = MAX_KEY_NAME_CHARS;
        if (RegEnumKeyExW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        const std::wstring child = path + L"\\" + name;
        keys.push_back(std::to_wstring(root) + L":" + child);
        if (depth > 1)
            CollectKeys(parent, child, depth - 1, root, keys);
    }
}

std::vector<std::wstring> CurrentKeys()
{
    std::vector<std::wstring> keys;
    for (size_t root = 0; root < std::size(SANDBOX_ROOTS); ++root)
        CollectKeys(SANDBOX_ROOTS[root].Hive, SANDBOX_ROOTS[root].Name, SANDBOX_DEPTH, root, keys);
    return keys;
}

} // namespace

CRegistrySandbox::CRegistrySandbox()
{
    for (std::wstring& key : CurrentKeys())
        m_before.insert(std::move(key));
}

CRegistrySandbox::~CRegistrySandbox()
{
    Clean();
}

void CRegistrySandbox::Clean()
{
    // Parents come before their children in the enumeration, so a new parent takes its new
    // children with it, and those are then simply missing.
    for (const std::wstring& key : CurrentKeys())
    {
        if (m_before.count(key))
            continue;
        const size_t colon = key.find(L':');
        const SandboxRoot& root = SANDBOX_ROOTS[std::stoul(key.substr(0, colon))];
        SHDeleteKeyW(root.Hive, key.substr(colon + 1).c_str());
    }
}

} // namespace rig
