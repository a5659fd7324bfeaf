/*
 * Chooses the user's language and serves localised text from sections that are loaded on demand
 * and cached. startup builds the code table, settles the user's code from the system locale or the
 * configuration, and preloads common sections. getMessage turns a number into a file name and a
 * line index, gets the section through loadSection and falls back to the default language;
 * formatMessage then fills in tokens and may call getMessage for nested numbers. All of it works
 * on one shared State without locking, and shutdown destroys the codes and sections that returned
 * pointers refer to.
 */
#include "core/LanguageManager.h"

#include "Iff.h"
#include "LanguageSection.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "core/QXReport.h"
#include "core/TranslationServer.h"
#include "platform/locale.h"
#include "platform/text.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

constexpr IffTag DATA = MakeIffTag("DATA");
constexpr IffTag LANG = MakeIffTag("LANG");
constexpr IffTag WIN3 = MakeIffTag("WIN3");
constexpr IffTag CODE = MakeIffTag("CODE");

constexpr const char* kPreloaded[] = {"intro",   "gt_0000", "gt_1010",  "gt_2000", "gt_2310", "gt_2400",
                                      "gt_5000", "gt_5400", "skilname", "chat",    "options"};

struct State {
    bool started = false;
    // Nodes are held by pointer, so defaultCode and userNode stay valid while the vector grows.
    std::vector<std::unique_ptr<LanguageCode>> codes; // oldest first; newest wins a lookup
    LanguageCode* defaultCode = nullptr;
    char userCode[4] = "";
    LanguageCode* userNode = nullptr;
    std::vector<std::unique_ptr<LanguageSection>> sections; // oldest first
};

State& state() {
    static auto* s = new State(); // outlives the exit list
    return *s;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Searching from the newest end lets an entry read from the table override the built-in "enu",
// although defaultCode keeps pointing at the built-in node.
LanguageCode* findCode(std::string_view code) {
    auto& codes = state().codes;
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        if (equalsNoCase((*it)->code, code)) return it->get();
    return nullptr;
}

LanguageCode* addCode(std::string_view code, std::int32_t number, std::string name, std::string country) {
    auto node = std::make_unique<LanguageCode>();
    std::snprintf(node->code, sizeof node->code, "%.3s", std::string(code).c_str());
    node->number = number == '?' ? 0 : static_cast<std::uint8_t>(number);
    node->name = std::move(name);
    node->country = std::move(country);
    state().codes.push_back(std::move(node));
    return state().codes.back().get();
}

// The four fields are read into locals first because the evaluation order of function arguments is
// unspecified, and they must be read in file order. An entry is added only if no read failed.
void readCodeChunk(Iff& iff) {
    const std::string code = iff.readString();
    const std::int32_t number = iff.readInt32(false);
    std::string name = iff.readString();
    std::string country = iff.readString();
    if (!iff.failed()) addCode(code, number, std::move(name), std::move(country));
}

std::u16string decimal(long long n) { return platform::Utf8ToUtf16(std::to_string(n)); }

// Error texts that stand in for a message, followed by the asked number.
CWideString errorText(const char16_t* text, int number) {
    const std::u16string s = text + decimal(number);
    return CWideString(s.c_str());
}

// A null text becomes an empty view. The view does not own its characters, so the string must
// outlive it.
std::u16string_view view(const CWideString& s) { return s.c_str() ? std::u16string_view(s.c_str()) : std::u16string_view(); }

} // namespace

void LanguageManager::startup() {
    State& s = state();
    if (s.started) return;
    QXReport::message("LanguageManager::startup: begin.\n");
    // Comes before the table is loaded, so a default exists even when the file is missing;
    // setLanguageDefaults relies on it.
    s.defaultCode = addCode("enu", 101, "English", "United States");
    loadLanguageCodes();
    setLanguageDefaults();
    if (char configured[64] = ""; getQXCfgDirective(ConfigKey::UserLanguageCodeString, configured, sizeof configured) &&
                                  configured[0]) {
        setUserLanguageCodeString(configured);
        // The setter changes only the string. This second pass finds the matching node, or returns
        // to the default if the configured language is unknown.
        setLanguageDefaults();
    }
    LanguageTranslationServer::install();
    LanguageTranslationServer::setUserLanguageCode(s.userCode);
    QXReport::message("LanguageManager::findSupportedLanguages.\n");
    s.started = true;
    preLoad();
    QXReport::message("LanguageManager::startup: user language set to '%s'.\n", s.userCode);
}

void LanguageManager::shutdown() {
    State& s = state();
    QXReport::message("LanguageManager::shutdown: begin.\n");
    if (!s.started) return;
    LanguageTranslationServer::shutdown();
    s.sections.clear();
    s.codes.clear();
    s.defaultCode = nullptr;
    // Both node pointers referred into the list just cleared. Emptying userCode as well makes a
    // later startup ask the system for its language again.
    s.userNode = nullptr;
    s.userCode[0] = '\0';
    s.started = false;
}

bool LanguageManager::loadLanguageCodes() {
    static const char* const caption = "LanguageManager::loadLanguageCodes:";
    std::vector<std::uint8_t> image;
    int bytes = FileManager::load("language\\langcode.iff", image);
    if (bytes <= 0) bytes = FileManager::load("langcode.iff", image);
    if (bytes <= 0) {
        QXReport::warning("LanguageManager::loadLanguageCodes: file 'langcode.iff'. no bytes read.\n");
        QXReport::message("LanguageManager::loadLanguageCodes: loaded language codes.\n");
        return false;
    }
    QXReport::message("LanguageManager::loadLanguageCodes: loaded %d bytes from file 'langcode.iff'.\n", bytes);
    Iff iff(image);
    iff.setName("langcode.iff");
    // Counts the nested forms really entered, so that the loop at the end leaves exactly as many,
    // and chunks are read only when all three were found.
    int entered = 0;
    for (IffTag form : {DATA, LANG, WIN3}) {
        if (!iff.enterForm(form)) break;
        ++entered;
    }
    while (entered == 3 && !iff.atEndOfForm() && !iff.failed()) {
        if (!iff.isChunk(CODE)) {
            if (!LanguageSection::skipUnexpectedItem(iff, caption)) break;
            continue;
        }
        if (!iff.enterChunk(CODE)) break;
        // A chunk of 1024 bytes is still read; from 1025 on it is reported and left without adding
        // an entry.
        if (iff.lastChunkSize() < 1025) readCodeChunk(iff);
        else iff.reportError(caption, "Ignoring Unusually large CHUNK CODE.", false);
        iff.exitChunk(CODE, false);
    }
    while (entered-- > 0) iff.exitForm(0);
    QXReport::message("LanguageManager::loadLanguageCodes: loaded language codes.\n");
    return true;
}

// Null becomes an empty code and longer input is cut to three characters. userNode is not updated
// here, so it matches the new code only after setLanguageDefaults has run.
void LanguageManager::setUserLanguageCodeString(const char* code) {
    State& s = state();
    std::snprintf(s.userCode, sizeof s.userCode, "%.3s", code ? code : "");
    QXReport::message("LanguageManager::setUserLanguageCodeString: userLanguageCodeString='%s'.\n", s.userCode);
}

void LanguageManager::setLanguageDefaults() {
    State& s = state();
    QXReport::message("LanguageManager::setLanguageDefaults: start...\n");
    // A code that is already set is kept, so the system locale is asked only when there is none.
    if (!s.userCode[0]) {
        // The system's language, "def" (of "default") when the locale names none.
        std::string system = platform::UserLanguageAbbreviation();
        if (system.empty()) system = "default";
        system.resize(std::min<std::size_t>(system.size(), 3));
        setUserLanguageCodeString(!system.empty() ? system.c_str() : s.defaultCode->code);
    }
    s.userNode = findCode(s.userCode);
    if (!s.userNode) {
        QXReport::warning("LanguageManager::setLanguageDefaults: Your O.S. is currently running in a language not "
                          "supported by the Translation Server. Text may not be translated for you.\n");
        setUserLanguageCodeString(s.defaultCode->code);
        // This lookup succeeds because startup added the default code first, so userNode is never
        // null after this method.
        s.userNode = findCode(s.userCode);
    }
    QXReport::message("LanguageManager::setLanguageDefaults: stop...\n");
}

void LanguageManager::preLoad() {
    QXReport::message("LanguageManager::preLoad.\n");
    QXReport::message("LanguageManager::preLoad: user language set to '%s'.\n", state().userCode);
    // Each name serves as both file and section. A failed load is ignored here, and a later
    // request simply tries again.
    for (const char* name : kPreloaded) loadSection(name, state().userNode, name);
}

// Tries the languages in order of preference, and within each one the newest section first. A null
// languageCode means the user's language, and an empty section name matches any section of the
// file.
LanguageSection* LanguageManager::findSection(const char* file, const char* languageCode, const char* sectionName,
                                              bool thisLanguageOnly) {
    State& s = state();
    const std::string_view fileName = file ? file : "";
    const std::string_view name = sectionName ? sectionName : "";
    std::vector<std::string_view> candidates{languageCode ? languageCode : s.userCode};
    if (!thisLanguageOnly) {
        candidates.push_back(s.userCode);
        if (s.defaultCode) candidates.push_back(s.defaultCode->code);
    }
    for (std::string_view code : candidates) {
        for (auto it = s.sections.rbegin(); it != s.sections.rend(); ++it) {
            const LanguageSection& sec = **it;
            if (equalsNoCase(sec.fileName(), fileName) && equalsNoCase(sec.languageCode(), code) &&
                (name.empty() || equalsNoCase(sec.sectionName(), name)))
                return it->get();
        }
    }
    return nullptr;
}

// The cache is searched with the same fallbacks as findSection, so a section already loaded in the
// user's or default language can be returned without trying the requested one. A failed load is
// not remembered, so the next call tries the file again. The manager keeps ownership of the
// result.
LanguageSection* LanguageManager::loadSection(const char* file, const LanguageCode* language, const char* sectionName,
                                              bool thisLanguageOnly) {
    State& s = state();
    const char* code = language ? language->code : s.userCode;
    if (LanguageSection* hit = findSection(file, code, sectionName, thisLanguageOnly)) return hit;
    auto section = std::make_unique<LanguageSection>();
    if (!section->load(file, code, sectionName)) return nullptr;
    s.sections.push_back(std::move(section));
    return s.sections.back().get();
}

const LanguageCode* LanguageManager::getUserLanguageCode() { return state().userNode; }

const char* LanguageManager::getUserLanguageCodeString() { return state().userCode; }

const char* LanguageManager::getDefaultFileExtension() {
    if (!state().defaultCode)
        QXReport::fatal("LanguageManager::getDefaultFileExtension: shouldn't really be here. perhaps "
                        "'defaultLanguageCode' was not set?\n");
    return state().defaultCode->code;
}

const char* LanguageManager::getLanguageName() {
    const State& s = state();
    if (s.userNode) return s.userNode->name.c_str();
    if (s.defaultCode) return s.defaultCode->name.c_str();
    QXReport::fatal("LanguageManager::getLanguageName: cannot get language name. would be returning NULL.\n");
}

int LanguageManager::getLanguageNumber(const char* code) {
    const State& s = state();
    // Null asks for the user's language, with 0 if none is set; an unknown code gets the default's
    // number.
    if (!code) return s.userNode ? s.userNode->number : 0;
    if (const LanguageCode* node = findCode(code)) return node->number;
    return s.defaultCode ? s.defaultCode->number : 101;
}

CWideString LanguageManager::getMessage(int number) {
    // The wider type keeps the subtraction below from overflowing for very negative numbers.
    const std::int64_t n = number;
    char file[32];
    std::int64_t index;
    if (n < 1000000) {
        std::snprintf(file, sizeof file, "cliloc-1");
        index = n - 500000;
    } else {
        std::snprintf(file, sizeof file, "cliloc%.2d", static_cast<int>((n - 1000000) / 1000));
        index = (n - 1000000) % 1000;
    }
    if (index < 0) return errorText(u"Error (TID): Line number less than zero : ", number);

    const State& s = state();
    const LanguageSection* section = loadSection(file, s.userNode, file);
    const CWideString* text = section ? section->getStr(static_cast<int>(index), true) : nullptr;
    if (!text && !equalsNoCase(s.userCode, "enu")) {
        // Restricting the search to the default language matters: otherwise the user's section,
        // which has just failed to supply the text, could be returned again.
        section = loadSection(file, s.defaultCode, file, true);
        text = section ? section->getStr(static_cast<int>(index), true) : nullptr;
    }
    if (!text) return errorText(u"Error (TID): Null string : ", number);
    if (view(*text).size() >= 1024) return errorText(u"Error (TID): String too Long : ", number);
    return *text;
}

void LanguageManager::formatMessage(CWideString& text, const char16_t* arguments, int number) {
    // Without arguments the text is left as it is, tokens included.
    if (!arguments || !*arguments) return;
    constexpr std::size_t limit = kMessageBufferUnits - 1; // one unit stays for the terminator

    std::vector<std::u16string_view> args;
    // Empty arguments between two tabs count, so "Ann\t\t5" gives three, but a single trailing tab
    // adds none.
    for (std::u16string_view rest = arguments; !rest.empty();) {
        const std::size_t tab = rest.find(u'\t');
        args.push_back(rest.substr(0, tab));
        rest = tab == std::u16string_view::npos ? std::u16string_view() : rest.substr(tab + 1);
    }

    const std::u16string message(view(text).substr(0, limit));
    std::u16string out;
    // Cuts each part to the room left. Since out never grows beyond limit, the subtraction cannot
    // wrap around.
    auto append = [&out, limit](std::u16string_view part) { out.append(part.substr(0, limit - out.size())); };
    for (std::size_t i = 0; i < message.size(); ++i) {
        // A tilde after a backslash is copied as plain text, and the backslash stays in the output
        // too.
        if (message[i] != u'~' || (i > 0 && message[i - 1] == u'\\')) {
            append(std::u16string_view(&message[i], 1));
            continue;
        }
        const std::size_t close = message.find(u'~', i + 1);
        if (close == std::u16string::npos) { // an unterminated token stays as it is
            append(std::u16string_view(message).substr(i));
            break;
        }
        const std::u16string_view token = std::u16string_view(message).substr(i + 1, close - i - 1);
        // A token starting with '#' names another message by number; any other token names an
        // argument, counted from 1.
        const bool isMessage = !token.empty() && token[0] == u'#';
        long long value = 0;
        // Only leading digits count, so "1_NAME" means argument 1. The cap keeps a long run of
        // digits from overflowing and is still out of range for both kinds.
        for (std::size_t j = isMessage ? 1 : 0; j < token.size() && token[j] >= u'0' && token[j] <= u'9'; ++j)
            value = std::min(value * 10 + (token[j] - u'0'), 9999999999LL);
        const bool inRange = isMessage ? value >= 500000 && value <= 1999999
                                       : value >= 1 && value <= static_cast<long long>(args.size());
        // One bad token replaces the whole text with the error, dropping what was already built. A
        // token without leading digits has value 0 and ends here too.
        if (!inRange) {
            char numbers[48];
            std::snprintf(numbers, sizeof numbers, "%lld : %d", value, number);
            const std::u16string error = u"Error (TID): Token Out of Range : " + platform::Utf8ToUtf16(numbers);
            text = CWideString(error.c_str());
            return;
        }
        // The temporary message lives until the end of this statement, long enough for append to
        // copy it. Its own tokens are not expanded.
        if (isMessage) append(view(getMessage(static_cast<int>(value))));
        else append(args[value - 1]);
        // Continues after the closing tilde, so that it is not taken as the start of another
        // token.
        i = close;
    }
    text = CWideString(out.c_str());
}
