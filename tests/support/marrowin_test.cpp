#include <support/marrowin/translator.h>

#include <gtest/gtest.h>

TEST(Translator, AnswersTheUserLanguageOrTheChosenOne)
{
    CString system = gTranslator.GetLanguage();
    EXPECT_EQ(system, CTranslator::LanguageOf(GetUserDefaultUILanguage()));
    EXPECT_EQ(system.GetLength(), 2) << static_cast<const char*>(system);

    EXPECT_STREQ(CTranslator::LanguageOf(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN)), "de");
    EXPECT_STREQ(CTranslator::LanguageOf(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)), "en");

    gTranslator.SetLanguage("fr");
    EXPECT_STREQ(gTranslator.GetLanguage(), "fr");
    gTranslator.SetLanguage("");
    EXPECT_EQ(gTranslator.GetLanguage(), system);
}
