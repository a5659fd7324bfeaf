#include "windows/OptionValues.h"

#include "core/CApp.h"
#include "core/CharacterFolder.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "core/LineReader.h"
#include "core/OptionTables.h"
#include "core/QXReport.h"
#include "platform/paths.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

int g_macroKeyCode = 0;
long g_macroKeyLParam = 0;

bool IsOptionsMacroKeyField(const CGump*) { return false; }

namespace {

constexpr std::string_view kSeparator = ";------------------------------";
constexpr const char* kConfigFile = "qx.cfg";
constexpr std::string_view kPasswordLines[] = {"AcctPassword", "RememberAcctPW", "NumPassTries"};

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y)) return false;
    }
    return true;
}

template <typename Row>
bool inTable(const Row* rows, std::string_view token) {
    for (const Row* r = rows; r->name; ++r)
        if (equalNoCase(r->name, token)) return true;
    return false;
}

// The first token, as the configuration reader delimits keys.
std::string_view firstToken(std::string_view line) {
    constexpr std::string_view delimiters = " \t\n\r\f=";
    const std::size_t start = line.find_first_not_of(delimiters);
    if (start == std::string_view::npos) return {};
    const std::size_t end = line.find_first_of(delimiters, start);
    return line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

bool isPasswordLine(std::string_view line) {
    for (std::string_view name : kPasswordLines)
        if (line.starts_with(name)) return true;
    return false;
}

// A line the writers regenerate. Only whole option names count (in any case, as the reader takes
// them), so a key that merely begins an option's name, such as "Mouse", is kept.
bool IsManagedConfigLine(std::string_view line) {
    if (line == kSeparator) return true;
    const std::string_view token = firstToken(line);
    if (token.empty()) return false;
    if (token == "%SpeechHue" || token == "%EmoteHue" || token == "%PartyMessageColor") return true;
    return inTable(g_boolOptions, token) || inTable(g_restartOptions, token) || inTable(g_colorOptions, token) ||
           inTable(g_intOptions, token) || inTable(g_fontOptions, token) || inTable(g_stringOptions, token);
}

struct KeptLines {
    bool exists = false;
    std::string path;
    std::vector<std::string> lines;
};

KeptLines readKeptLines(const char* name) {
    KeptLines kept;
    FILE* f = FileManager::open(name, "rb");
    if (!f) return kept;
    kept.exists = true;
    kept.path = FileManager::actualPath(f);
    std::string line;
    while (ReadLine(f, line))
        if (!IsManagedConfigLine(line)) kept.lines.push_back(line);
    FileManager::close(f);
    return kept;
}

void dropTrailingEmptyLines(std::vector<std::string>& lines) {
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
}

void addLine(std::string& out, std::string_view name, std::string_view value) {
    out.append(name).append("=").append(value).append("\r\n");
}

std::string colorText(std::int32_t c, bool isHue) {
    char text[16];
    // A negative colour names gump art; it stays a number so that it reads back the same.
    if (isHue || c < 0)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(c));
    else
        std::snprintf(text, sizeof text, "#%02x%02x%02x", (c >> 7) & 0xF8, (c >> 2) & 0xF8, (c & 0x1F) << 3);
    return text;
}

void appendOptionRows(std::string& out, bool withRememberPassword) {
    for (const BoolOptionRow* r = g_boolOptions; r->name; ++r) {
        if (!withRememberPassword && std::string_view(r->name) == "RememberAcctPW") continue;
        addLine(out, r->name, *r->value ? "on" : "off");
    }
    for (const RestartOptionRow* r = g_restartOptions; r->name; ++r) {
        const bool value = r->pending ? r->pendingValue : *r->value;
        if (value != r->defaultValue) addLine(out, r->name, value ? "on" : "off");
    }
    for (const ColorOptionRow* r = g_colorOptions; r->name; ++r)
        if (*r->value != r->defaultValue) addLine(out, r->name, colorText(*r->value, r->isHue));
    for (const IntOptionRow* table : {g_intOptions, g_fontOptions})
        for (const IntOptionRow* r = table; r->name; ++r)
            if (*r->value != r->defaultValue) addLine(out, r->name, std::to_string(*r->value));
    for (const StringOptionRow* r = g_stringOptions; r->name; ++r)
        if (std::string_view(r->value) != r->defaultValue) addLine(out, r->name, r->value);
}

// The kept lines, the separator and the option rows.
std::string composeFile(const std::vector<std::string>& kept, bool dropPasswordLines) {
    std::string out;
    for (const std::string& line : kept)
        if (!dropPasswordLines || !isPasswordLine(line)) out.append(line).append("\r\n");
    out.append(kSeparator).append("\r\n");
    appendOptionRows(out, !dropPasswordLines);
    return out;
}

} // namespace

void SaveConfigOptionsOldWay() {
    KeptLines kept = readKeptLines(kConfigFile);
    if (!kept.exists) return;
    QXReport::output("SaveConfigOptionsOldWay: strip any trailing empty lines.\n");
    dropTrailingEmptyLines(kept.lines);
    const std::string out = composeFile(kept.lines, passwordSavingOff);
    platform::WriteFileAtomically(kept.path, out.data(), out.size());
}

void SaveConfigOptions() {
    QXReport::output("SaveConfigOptionsOldWay Start ---.\n");
    SaveConfigOptionsOldWay();
    QXReport::output("SaveConfigOptionsOldWay End ---.\n");
    QXReport::output("SaveConfigOptions: save character specific info.\n");
    CApp::SaveCharData();
    QXReport::output("SaveConfigOptions: saved character specific info.\n");
    if (!HasCharacterFolder()) {
        QXReport::output("Servername or CApp::name no good, returning.\n");
        return;
    }
    // This writer never creates the per-character copy.
    KeptLines kept = readKeptLines(CharacterFilePath(kConfigFile).c_str());
    if (!kept.exists) return;
    QXReport::output("SaveConfigOptions: strip any trailing empty lines.\n");
    dropTrailingEmptyLines(kept.lines);
    const std::string out = composeFile(kept.lines, true);
    platform::WriteFileAtomically(kept.path, out.data(), out.size());
}
