// The test side of the stand-in automation server: sets up its card before it starts, and reads back
// the calls it answered. Both go through the keys the server shares with the test (phoenix_rig_keys.h).
#pragma once

#include "phoenix_rig_keys.h"

#include <windows.h>

#include <shlwapi.h>

#include <string>

class PhoenixRig
{
public:
    PhoenixRig() { ::SHDeleteKeyW(HKEY_CURRENT_USER, phoenix_rig::kRigKey); }
    ~PhoenixRig() { ::SHDeleteKeyW(HKEY_CURRENT_USER, phoenix_rig::kRigKey); }
    PhoenixRig(const PhoenixRig&) = delete;
    PhoenixRig& operator=(const PhoenixRig&) = delete;

    void Set(const wchar_t* name, DWORD value)
    {
        HKEY key = nullptr;
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, phoenix_rig::kRigKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &key, nullptr) != ERROR_SUCCESS)
            return;
        ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        ::RegCloseKey(key);
    }
    // How often the server answered a call: "17" for the client's DISPID 17, "Blaze3" for a Blaze
    // method, "Regserver" for a registration.
    DWORD Calls(const std::wstring& name) const { return Read(phoenix_rig::kCallsKey, name.c_str()); }
    // A value the server wrote, such as "putQoS3", the last number written to the QoS object's DISPID 3.
    DWORD Value(const wchar_t* name) const { return Read(phoenix_rig::kRigKey, name); }
    // A text the server wrote, such as "Contact0", the name in the SIM's first slot.
    std::wstring Text(const wchar_t* name) const
    {
        wchar_t text[256] = {};
        DWORD size = sizeof text - sizeof(wchar_t);
        HKEY key = nullptr;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, phoenix_rig::kRigKey, 0, KEY_QUERY_VALUE, &key) !=
            ERROR_SUCCESS)
            return {};
        if (::RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) !=
            ERROR_SUCCESS)
            text[0] = 0;
        ::RegCloseKey(key);
        return text;
    }
    DWORD ServerProcess() const { return Read(phoenix_rig::kRigKey, phoenix_rig::kProcessId); }
    // Whether the server's process has ended (or never ran).
    bool ServerEnded() const
    {
        HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, ServerProcess());
        if (!process)
            return true;
        const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
        ::CloseHandle(process);
        return ended;
    }

private:
    static DWORD Read(const wchar_t* keyName, const wchar_t* name)
    {
        DWORD value = 0;
        DWORD size = sizeof value;
        HKEY key = nullptr;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, keyName, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
            return 0;
        if (::RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS)
            value = 0;
        ::RegCloseKey(key);
        return value;
    }
};
