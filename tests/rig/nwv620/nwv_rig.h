// The test's side of the stand-in nwv620.dll: its control entries, reached on the module that the
// driver's binding loads (the same file, so the same instance).
#pragma once

#include "nwv_rig_control.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace rig
{

class CNwvRig
{
public:
    CNwvRig() : m_hModule(LoadLibraryA("nwv620.dll"))
    {
        if (m_hModule == nullptr || Entry<decltype(&NwvRigReset)>("NwvRigReset") == nullptr)
            throw std::runtime_error("the stand-in nwv620.dll is not beside the test");
        Entry<decltype(&NwvRigReset)>("NwvRigReset")();
    }
    ~CNwvRig() { FreeLibrary(m_hModule); }
    CNwvRig(const CNwvRig&) = delete;
    CNwvRig& operator=(const CNwvRig&) = delete;

    void SetService(DWORD service, DWORD signal, DWORD roaming)
    {
        Entry<decltype(&NwvRigSetService)>("NwvRigSetService")(service, signal, roaming);
    }
    void SetMipError(BYTE error) { Entry<decltype(&NwvRigSetMipError)>("NwvRigSetMipError")(error); }
    void Force(const char* entry, int status)
    {
        Entry<decltype(&NwvRigForceStatus)>("NwvRigForceStatus")(entry, status, TRUE);
    }
    void Unforce(const char* entry)
    {
        Entry<decltype(&NwvRigForceStatus)>("NwvRigForceStatus")(entry, 0, FALSE);
    }
    void RefuseSpcFromCall(int nth)
    {
        Entry<decltype(&NwvRigRefuseSpcFromCall)>("NwvRigRefuseSpcFromCall")(nth);
    }
    void HangNext(const char* entry, DWORD delayMs = 0)
    {
        Entry<decltype(&NwvRigHangNext)>("NwvRigHangNext")(entry, delayMs);
    }
    bool WaitUntilHanging(const char* entry, DWORD timeoutMs)
    {
        return Entry<decltype(&NwvRigWaitUntilHanging)>("NwvRigWaitUntilHanging")(entry, timeoutMs) != FALSE;
    }
    int Calls(const char* entry) { return Entry<decltype(&NwvRigCallCount)>("NwvRigCallCount")(entry); }
    struct NAM
    {
        std::string number;
        std::string msid;
        bool offLine;
        int checksums;
    };
    NAM Nam()
    {
        char number[32] = {};
        char msid[32] = {};
        BOOL offLine = FALSE;
        int checksums = 0;
        Entry<decltype(&NwvRigGetNam)>("NwvRigGetNam")(number, msid, &offLine, &checksums);
        return {number, msid, offLine != FALSE, checksums};
    }

private:
    template <typename FUNCTION> FUNCTION Entry(const char* name)
    {
        return reinterpret_cast<FUNCTION>(reinterpret_cast<void (*)()>(GetProcAddress(m_hModule, name)));
    }
    HMODULE m_hModule;
};

// The "Wan\Timeouts" values that a story gives the library's entries, set for the story's span and
// removed after it (they lie outside the keys that the rig's registry sandbox watches).
class CTimeoutValues
{
public:
    CTimeoutValues() = default;
    ~CTimeoutValues()
    {
        for (const auto& [root, name] : m_written)
        {
            HKEY key = nullptr;
            if (RegOpenKeyExA(root, "Wan\\Timeouts", 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS)
            {
                RegDeleteValueA(key, name.c_str());
                RegCloseKey(key);
            }
        }
    }
    CTimeoutValues(const CTimeoutValues&) = delete;
    CTimeoutValues& operator=(const CTimeoutValues&) = delete;

    void Set(HKEY root, const char* name, const char* text)
    {
        HKEY key = nullptr;
        if (RegCreateKeyExA(root, "Wan\\Timeouts", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            return;
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD(strlen(text) + 1));
        RegCloseKey(key);
        m_written.emplace_back(root, name);
    }

private:
    std::vector<std::pair<HKEY, std::string>> m_written;
};

} // namespace rig
