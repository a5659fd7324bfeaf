/*
 * Checks the language code read from the locale variables, setting them in the process environment
 * and asking again after each change. The settings outlast a test, so both tests fix LC_ALL,
 * LC_MESSAGES and LANG themselves.
 */
#include "platform/locale.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(Locale, NamesTheUserLanguageByItsAbbreviation) {
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    struct Case {
        const char* lang;
        const char* code;
    };
    // The territory picks the variant, as de_AT gives dea but de_DE deu; unknown names give an
    // empty code.
    const Case cases[] = {
        {"en_US.UTF-8", "enu"}, {"en_GB.UTF-8", "eng"}, {"de_DE.UTF-8", "deu"}, {"de_AT", "dea"},
        {"fr_CA.UTF-8@euro", "frc"}, {"fr", "fra"}, {"ja_JP.eucJP", "jpn"}, {"zh_TW.UTF-8", "cht"},
        {"zh_CN.UTF-8", "chs"}, {"pt_BR", "ptb"}, {"C", ""}, {"POSIX", ""}, {"C.UTF-8", ""}, {"", ""},
        {"fil_PH.UTF-8", ""}, {"xx_YY", ""},
    };
    for (const auto& c : cases) {
        ::setenv("LANG", c.lang, 1);
        EXPECT_EQ(platform::UserLanguageAbbreviation(), c.code) << c.lang;
    }
}

TEST(Locale, MessagesCategoryOverridesLangAndAllOverridesBoth) {
    ::setenv("LANG", "fr_FR.UTF-8", 1);
    ::setenv("LC_MESSAGES", "de_DE.UTF-8", 1);
    ::unsetenv("LC_ALL");
    EXPECT_EQ(platform::UserLanguageAbbreviation(), "deu");
    ::setenv("LC_ALL", "it_IT.UTF-8", 1);
    EXPECT_EQ(platform::UserLanguageAbbreviation(), "ita");
}
