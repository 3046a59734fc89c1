// What a stand-in library keeps of the calls made to it: how often each entry was called, and the
// result that a test scripted for an entry in place of the card's own answer. The stand-in guards it
// with its own lock and holds that lock around every use.
#pragma once

#include <windows.h>

#include <map>
#include <string>

namespace stand_in
{

template <typename CODE = DWORD> class CCallRecorder
{
public:
    void Count(const char* entry) { ++m_Calls[entry]; }

    // The result scripted for entry, or null where the card answers on its own.
    const CODE* Scripted(const char* entry) const
    {
        const auto it = m_Results.find(entry);
        return it == m_Results.end() ? nullptr : &it->second;
    }

    // Counts the call; true, with the scripted result in code, where a test scripted one.
    bool Enter(const char* entry, CODE& code)
    {
        Count(entry);
        const CODE* scripted = Scripted(entry);
        if (!scripted)
            return false;
        code = *scripted;
        return true;
    }

    void Script(const char* entry, CODE code) { m_Results[entry] = code; }
    void Unscript(const char* entry) { m_Results.erase(entry); }
    // A control entry's "set result": the code unscripted takes the scripted result away again.
    void Script(const char* entry, CODE code, CODE unscripted)
    {
        if (code == unscripted)
            Unscript(entry);
        else
            Script(entry, code);
    }

    DWORD Calls(const char* entry) const
    {
        const auto it = m_Calls.find(entry);
        return it == m_Calls.end() ? 0 : it->second;
    }

    void Clear()
    {
        m_Results.clear();
        m_Calls.clear();
    }

private:
    std::map<std::string, CODE> m_Results;
    std::map<std::string, DWORD> m_Calls;
};

} // namespace stand_in

// Returns from the entry with the scripted code where scripted(name, code), the stand-in's own look-up
// that counts the call, gives one.
#define STAND_IN_RETURN_SCRIPTED(scripted, name)                                                             \
    do                                                                                                       \
    {                                                                                                        \
        DWORD scriptedCode;                                                                                  \
        if (scripted(name, scriptedCode))                                                                    \
            return scriptedCode;                                                                             \
    } while (0)
