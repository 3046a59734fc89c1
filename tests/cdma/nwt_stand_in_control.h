// The test's side of the stand-in nwtcdmaloader.dll: its control entries, reached on the module that
// the driver's loader loads (the same file, so the same instance).
#pragma once

#include "nwt_rig_control.h"

#include <stdexcept>
#include <string>

namespace cdmatest
{

class CNwtRig
{
public:
    CNwtRig() : m_hModule(LoadLibraryA("nwtcdmaloader.dll"))
    {
        if (m_hModule == nullptr || Entry<decltype(&NwtRigReset)>("NwtRigReset") == nullptr)
            throw std::runtime_error("the stand-in nwtcdmaloader.dll is not beside the test");
        Entry<decltype(&NwtRigReset)>("NwtRigReset")();
    }
    ~CNwtRig() { FreeLibrary(m_hModule); }
    CNwtRig(const CNwtRig&) = delete;
    CNwtRig& operator=(const CNwtRig&) = delete;

    void SetModeDetectDelay(int calls)
    {
        Entry<decltype(&NwtRigSetModeDetectDelay)>("NwtRigSetModeDetectDelay")(calls);
    }
    void SetRssiLevel(int level) { Entry<decltype(&NwtRigSetRssiLevel)>("NwtRigSetRssiLevel")(level); }
    void SetSnapshot(const char* text) { Entry<decltype(&NwtRigSetSnapshot)>("NwtRigSetSnapshot")(text); }
    void Force(const char* entry, int result)
    {
        Entry<decltype(&NwtRigForceResult)>("NwtRigForceResult")(entry, result, TRUE);
    }
    void Unforce(const char* entry)
    {
        Entry<decltype(&NwtRigForceResult)>("NwtRigForceResult")(entry, 0, FALSE);
    }
    int Calls(const char* entry) { return Entry<decltype(&NwtRigCallCount)>("NwtRigCallCount")(entry); }
    struct NAM
    {
        std::string number;
        std::string msid;
        bool offLine;
        bool serviceMode;
    };
    NAM Nam()
    {
        char number[16] = {};
        char msid[16] = {};
        BOOL offLine = FALSE;
        BOOL serviceMode = FALSE;
        Entry<decltype(&NwtRigGetNam)>("NwtRigGetNam")(number, msid, &offLine, &serviceMode);
        return {number, msid, offLine != FALSE, serviceMode != FALSE};
    }

private:
    template <typename FUNCTION> FUNCTION Entry(const char* name)
    {
        return reinterpret_cast<FUNCTION>(reinterpret_cast<void (*)()>(GetProcAddress(m_hModule, name)));
    }
    HMODULE m_hModule;
};

} // namespace cdmatest
