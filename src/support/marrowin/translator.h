// Marrowin: the user's language, as the text that names the language's files (the country-name file
// "GsmMccCodes" + language + ".csv").
//
// The language is the ISO 639-1 code of the user's interface language (GetUserDefaultUILanguage):
// "en", "de", "fr", ... A host that lets the user choose another language sets it; an empty text goes
// back to the system's. Thread-safe.
#pragma once

#include <wan/wan_export.h>
#include <wan/wan_string.h>

#include <windows.h>

#include <mutex>
#include <string>

class CTranslator
{
public:
    CString GetLanguage() const;
    void SetLanguage(const char* language);

    // The ISO 639-1 code of a language id; empty when the system knows none.
    static CString LanguageOf(LANGID language);

private:
    mutable std::mutex m_lock;
    std::string m_strChosen; // empty: the system's
};

extern CTranslator gTranslator;
