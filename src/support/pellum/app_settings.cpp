#include <support/pellum/app_settings.h>

#include <mutex>
#include <string>

namespace
{

struct Settings
{
    std::mutex lock;
    std::string vendor;
    std::string application;
    HKEY root = nullptr;
    bool encryption = false;
};

Settings& State()
{
    static Settings settings;
    return settings;
}

std::wstring ModulePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;)
    {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return std::wstring();
        if (length < path.size())
        {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

} // namespace

CString GetExeDirectory()
{
    std::wstring path = ModulePath();
    size_t separator = path.find_last_of(L"\\/");
    if (separator != std::wstring::npos)
        path.resize(separator);
    return CString(path.c_str());
}

void CAppSettings::SetVendorAppName(const char* vendor, const char* application)
{
    Settings& state = State();
    std::lock_guard guard(state.lock);
    state.vendor = vendor ? vendor : "";
    state.application = application ? application : "";
}

CString CAppSettings::GetVendorName()
{
    Settings& state = State();
    std::lock_guard guard(state.lock);
    return CString(state.vendor.c_str());
}

CString CAppSettings::GetAppName()
{
    Settings& state = State();
    std::lock_guard guard(state.lock);
    return CString(state.application.c_str());
}

void CAppSettings::SetRegistryRoot(HKEY root)
{
    Settings& state = State();
    std::lock_guard guard(state.lock);
    state.root = root;
}

HKEY CAppSettings::RegRoot()
{
    Settings& state = State();
    std::lock_guard guard(state.lock);
    return state.root;
}

bool CAppSettings::EncryptionEnabled()
{
    Settings& state = State();
    std::lock_guard guard(state.lock);
    return state.encryption;
}

void CAppSettings::SetEncryptionEnabled(bool enabled)
{
    Settings& state = State();
    std::lock_guard guard(state.lock);
    state.encryption = enabled;
}
