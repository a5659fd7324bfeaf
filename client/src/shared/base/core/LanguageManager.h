#pragma once
// Localised text: the supported languages ("langcode.iff"), the user's language, the language
// sections loaded so far (kept until shutdown) and the numbered messages.
#include "core/WideString.h"

#include <cstdint>
#include <string>

class LanguageSection;

struct LanguageCode {
    char code[4];        // three letters and a NUL
    std::uint8_t number; // '?' in the table becomes 0
    std::string name;
    std::string country;
};

class LanguageManager {
public:
    // Longest message that formatMessage works on and produces, in UTF-16 units.
    static constexpr int kMessageBufferUnits = 504;

    static void startup();
    static void shutdown();

    // The section of that file and name in the language, loaded on first use: an already loaded one
    // in the language, else (unless thisLanguageOnly) in the user's or the default language.
    static LanguageSection* loadSection(const char* file, const LanguageCode* language, const char* sectionName,
                                        bool thisLanguageOnly = false);
    static LanguageSection* findSection(const char* file, const char* languageCode, const char* sectionName,
                                        bool thisLanguageOnly = false);

    static const LanguageCode* getUserLanguageCode();
    static const char* getUserLanguageCodeString();
    static const char* getDefaultFileExtension();
    static const char* getLanguageName();
    static int getLanguageNumber(const char* code);
    static void setUserLanguageCodeString(const char* code);
    static void preLoad();

    // The text of a numbered message in the user's language ("enu" when it has none), or an error text.
    static CWideString getMessage(int number);
    // Fills the tokens of text (the message of number) from the TAB-separated arguments.
    static void formatMessage(CWideString& text, const char16_t* arguments, int number);

private:
    static bool loadLanguageCodes();
    static void setLanguageDefaults();
};
