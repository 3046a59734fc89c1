// Looks for a caller's secret in what the library wrote: its log file and what it sent to a debugger.
// A secret may leak in many spellings, so each is looked for: as it is (which also finds it quoted),
// as hexadecimal of its characters in either case (how a SIM command or a library dump carries it),
// as UCS2 hexadecimal (how a card in UCS2 mode takes a text), as raw 16-bit characters, and for a code
// of digits as swapped semi-octets (how a SIM stores digits) as well. A code of digits is found only as
// a number of its own, so that a time or a count whose digits happen to contain it is no match.
#pragma once

#include "rig/stand_in/slim_lock.h"
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace endurance
{

struct SECRET_FORM
{
    std::string name;
    std::string text;
    bool wholeNumber; // a match must not be part of a longer run of digits
};

inline std::string Hex(const std::string& bytes, bool upper)
{
    std::string hex;
    char pair[3];
    for (unsigned char c : bytes)
    {
        std::snprintf(pair, sizeof pair, upper ? "%02X" : "%02x", c);
        hex += pair;
    }
    return hex;
}

inline bool AllDigits(const std::string& text)
{
    if (text.empty())
        return false;
    for (unsigned char c : text)
        if (!std::isdigit(c))
            return false;
    return true;
}

inline std::vector<SECRET_FORM> FormsOf(const std::string& secret)
{
    const bool digits = AllDigits(secret);
    std::string wide;      // little-endian, as a 16-bit string lies in memory
    std::string bigEndian; // as UCS2 hexadecimal spells it
    for (char c : secret)
    {
        wide += c;
        wide += '\0';
        bigEndian += '\0';
        bigEndian += c;
    }
    std::vector<SECRET_FORM> forms = {
        {"plain", secret, digits},
        {"hexadecimal", Hex(secret, true), false},
        {"lower-case hexadecimal", Hex(secret, false), false},
        {"UCS2 hexadecimal", Hex(bigEndian, true), false},
        {"lower-case UCS2 hexadecimal", Hex(bigEndian, false), false},
        {"16-bit characters", wide, false},
    };
    if (digits)
    {
        std::string swapped;
        for (size_t i = 0; i < secret.size(); i += 2)
        {
            swapped += i + 1 < secret.size() ? secret[i + 1] : 'F';
            swapped += secret[i];
        }
        forms.push_back({"swapped semi-octets", swapped, true});
    }
    return forms;
}

inline bool Contains(const std::string& text, const SECRET_FORM& form)
{
    for (size_t at = text.find(form.text); at != std::string::npos; at = text.find(form.text, at + 1))
    {
        if (!form.wholeNumber)
            return true;
        const size_t end = at + form.text.size();
        const bool digitBefore = at > 0 && std::isdigit(static_cast<unsigned char>(text[at - 1]));
        const bool digitAfter = end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]));
        if (!digitBefore && !digitAfter)
            return true;
    }
    return false;
}

// The forms in which text holds secret, one a line with the place it was found; empty when none.
inline std::string FindSecret(const std::string& text, const std::string& secret, const char* where)
{
    std::string found;
    for (const SECRET_FORM& form : FormsOf(secret))
        if (Contains(text, form))
            found += "\"" + secret + "\" as " + form.name + " in " + where + "\n";
    return found;
}

// Catches what the process sends to a debugger (OutputDebugString raises an exception that a
// debugger takes; a vectored handler sees it first and lets it pass on). One at a time.
class CDebugOutput
{
public:
    CDebugOutput()
    {
        s_active = this;
        m_handler = AddVectoredExceptionHandler(1, &CDebugOutput::OnException);
    }
    ~CDebugOutput()
    {
        RemoveVectoredExceptionHandler(m_handler);
        s_active = nullptr;
    }
    CDebugOutput(const CDebugOutput&) = delete;
    CDebugOutput& operator=(const CDebugOutput&) = delete;

    std::string Text() const
    {
        std::lock_guard<rig::CSlimLock> lock(m_lock);
        return m_text;
    }

private:
    static constexpr DWORD kNarrowText = 0x40010006; // DBG_PRINTEXCEPTION_C
    static constexpr DWORD kWideText = 0x4001000A;   // DBG_PRINTEXCEPTION_WIDE_C

    static LONG CALLBACK OnException(EXCEPTION_POINTERS* exception)
    {
        const EXCEPTION_RECORD* record = exception->ExceptionRecord;
        CDebugOutput* self = s_active;
        if (self == nullptr || record->NumberParameters < 2)
            return EXCEPTION_CONTINUE_SEARCH;
        const size_t length = size_t(record->ExceptionInformation[0]);
        const ULONG_PTR text = record->ExceptionInformation[1];
        if (record->ExceptionCode == kNarrowText && text)
        {
            std::lock_guard<rig::CSlimLock> lock(self->m_lock);
            self->m_text.append(reinterpret_cast<const char*>(text), length ? length - 1 : 0);
        }
        else if (record->ExceptionCode == kWideText && text)
        {
            // Kept as the 16-bit characters' bytes, where the 16-bit form of a secret is looked for, and
            // narrowed, where the others are.
            const wchar_t* wide = reinterpret_cast<const wchar_t*>(text);
            const size_t characters = length ? length - 1 : 0;
            std::lock_guard<rig::CSlimLock> lock(self->m_lock);
            self->m_text.append(reinterpret_cast<const char*>(wide), characters * sizeof(wchar_t));
            for (size_t i = 0; i < characters; ++i)
                self->m_text += char(wide[i] < 0x80 ? wide[i] : '?');
        }
        return EXCEPTION_CONTINUE_SEARCH;
    }

    static inline CDebugOutput* s_active = nullptr;
    PVOID m_handler = nullptr;
    mutable rig::CSlimLock m_lock;
    std::string m_text;
};

} // namespace endurance
