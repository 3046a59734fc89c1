#include <support/marrowin/translator.h>

CTranslator gTranslator;

CString CTranslator::LanguageOf(LANGID language)
{
    char code[16] = {};
    LCID locale = MAKELCID(language, SORT_DEFAULT);
    if (!GetLocaleInfoA(locale, LOCALE_SISO639LANGNAME, code, sizeof(code)))
        return CString();
    return CString(code);
}

CString CTranslator::GetLanguage() const
{
    {
        std::lock_guard guard(m_lock);
        if (!m_strChosen.empty())
            return CString(m_strChosen.c_str());
    }
    return LanguageOf(GetUserDefaultUILanguage());
}

void CTranslator::SetLanguage(const char* language)
{
    std::lock_guard guard(m_lock);
    m_strChosen = language ? language : "";
}
