/*
 * Turns the locale named in the environment into a three-letter language code by walking a table
 * in order. "de_AT.UTF-8" is cut to "de_AT" and gives "dea", while "de_LU" passes the Austrian and
 * Swiss entries and ends at plain "de" with "deu". A name that matches no entry, such as "C",
 * gives an empty string.
 */
#include "platform/locale.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

struct Abbreviation {
    std::string_view locale; // "ll" for the language's usual country, or "ll_CC"
    std::string_view code;
};

// Specific countries first: the first entry whose locale is a match wins.
constexpr Abbreviation kAbbreviations[] = {
    {"en_GB", "eng"}, {"en_AU", "ena"}, {"en_CA", "enc"}, {"en_NZ", "enz"}, {"en_IE", "eni"}, {"en", "enu"},
    {"de_AT", "dea"}, {"de_CH", "des"}, {"de", "deu"}, {"fr_CA", "frc"}, {"fr_BE", "frb"}, {"fr_CH", "frs"},
    {"fr", "fra"},    {"es_MX", "esm"}, {"es", "esp"},  {"it", "ita"},    {"ja", "jpn"},    {"ko", "kor"},
    {"zh_TW", "cht"}, {"zh_HK", "zhh"}, {"zh", "chs"},  {"pt_BR", "ptb"}, {"pt", "ptg"},    {"nl", "nld"},
    {"sv", "sve"},    {"da", "dan"},    {"fi", "fin"},  {"nb", "nor"},    {"no", "nor"},    {"pl", "plk"},
    {"ru", "rus"},    {"cs", "csy"},    {"hu", "hun"},  {"tr", "trk"},    {"el", "ell"},
};

// A variable that is set but empty counts as unset, and the next one is tried.
std::string_view localeName() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return v;
    }
    return {};
}

} // namespace

std::string UserLanguageAbbreviation() {
    std::string_view name = localeName();
    name = name.substr(0, name.find_first_of(".@")); // drop the encoding and the modifier
    for (const auto& a : kAbbreviations) {
        const std::string_view lang = a.locale.substr(0, 2);
        if (name.size() < 2 || std::tolower(name[0]) != lang[0] || std::tolower(name[1]) != lang[1]) continue;
        // Without this "fil_PH" would match the entry for "fi".
        if (name.size() > 2 && std::isalpha(static_cast<unsigned char>(name[2]))) continue; // a longer language code
        if (a.locale.size() == 2) return std::string(a.code);
        const std::string_view country = a.locale.substr(3);
        // Either separator and any letter case will do for the country, so "en-gb" also finds
        // "en_GB".
        if (name.size() == 5 && (name[2] == '_' || name[2] == '-') && std::toupper(name[3]) == country[0] &&
            std::toupper(name[4]) == country[1])
            return std::string(a.code);
    }
    return {};
}

} // namespace platform
