/*
 * Finds options by key in tables that end with a row whose name is null, reads and changes their
 * values, and writes them back to the configuration text. Each lookup goes through one prefix
 * search, so the getters, the setters and the test for managed lines agree on what a key means.
 * Setters run side effects such as sound or full screen, and raise g_restartNeeded when a change
 * must wait for the next start. Saving reads the old file, keeps the lines that belong to no
 * option, and appends a separator and fresh option lines.
 */
#include "windows/OptionValues.h"

#include "core/CApp.h"
#include "core/CharacterFolder.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "core/LineReader.h"
#include "core/OptionTables.h"
#include "core/QXReport.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "windows/OptionEffects.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// The setters only raise this flag; OptionsGump::Apply clears it before applying the items and
// reads it afterwards.
std::uint8_t g_restartNeeded = 0;
int g_macroKeyCode = 0;
long g_macroKeyLParam = 0;

namespace {

// Written by composeFile and recognised by IsManagedConfigLine. If the text changes, separators in
// existing files no longer match and stay behind as kept lines.
constexpr std::string_view kSeparator = ";------------------------------";
constexpr const char* kConfigFile = "qx.cfg";
constexpr std::string_view kPasswordLines[] = {"AcctPassword", "RememberAcctPW", "NumPassTries"};

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // Folds ASCII letters only, so the result does not depend on the locale. "640X480" equals
        // "640x480", while accented letters must match exactly.
        if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y)) return false;
    }
    return true;
}

// The first token, as the configuration reader delimits keys.
std::string_view firstToken(std::string_view line) {
    // The equals sign is a delimiter too, so "  Sound=on" and "Sound = on" both give "Sound". A
    // line of delimiters alone gives an empty token.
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

struct KeptLines {
    // Kept apart from the list of lines because a file holding nothing but managed lines gives an
    // empty list and must still be rewritten.
    bool exists = false;
    std::string path;
    std::vector<std::string> lines;
};

// A file that has gone or cannot be read since start-up gives nothing to keep, so nothing is written.
KeptLines readKeptLines(const char* name) {
    KeptLines kept;
    FILE* f = FileManager::openIfPresent(name, "rb");
    if (!f) return kept;
    kept.exists = true;
    // The path is asked for while the file is open, because the handle is gone after the close
    // below.
    kept.path = FileManager::actualPath(f);
    std::string line;
    // Managed lines are dropped here because composeFile writes them anew; keeping them would
    // repeat each option at every save.
    while (ReadLine(f, line))
        if (!IsManagedConfigLine(line)) kept.lines.push_back(line);
    FileManager::close(f);
    return kept;
}

// Only blank lines at the end go, so that no gap builds up before the separator. Blank lines
// between kept lines stay.
void dropTrailingEmptyLines(std::vector<std::string>& lines) {
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
}

void addLine(std::string& out, std::string_view name, std::string_view value) {
    out.append(name).append("=").append(value).append("\r\n");
}

std::string colorText(std::int32_t c, bool isHue) {
    // The longest result is "-2147483648", 11 characters and the terminator, so 16 bytes are
    // enough.
    char text[16];
    // A negative colour names gump art; it stays a number so that it reads back the same.
    if (isHue || c < 0)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(c));
    else
        std::snprintf(text, sizeof text, "#%02x%02x%02x", (c >> 7) & 0xF8, (c >> 2) & 0xF8, (c & 0x1F) << 3);
    return text;
}

void appendOptionRows(std::string& out, bool withRememberPassword) {
    // Plain booleans are written even at their default value. The tables below write a row only
    // when it differs from its default, so there a missing line means the default.
    for (const BoolOptionRow* r = g_boolOptions; r->name; ++r) {
        if (!withRememberPassword && std::string_view(r->name) == "RememberAcctPW") continue;
        addLine(out, r->name, *r->value ? "on" : "off");
    }
    for (const RestartOptionRow* r = g_restartOptions; r->name; ++r) {
        // A pending choice is written in place of the running value; this is how a restart option
        // reaches the next start.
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
    // The separator goes out even when no line was kept. IsManagedConfigLine removes it at the
    // next read, so the file never gathers a second one.
    out.append(kSeparator).append("\r\n");
    appendOptionRows(out, !dropPasswordLines);
    return out;
}

// Rewrites the file; a failure leaves the old one and says so.
void rewrite(const char* writer, const std::string& path, const std::string& text) {
    if (!platform::WriteFileAtomically(path, text.data(), text.size()))
        QXReport::error("%s: cannot write '%s'; the file is left as it was.\n", writer, path.c_str());
}

} // namespace

void SaveConfigOptionsOldWay() {
    KeptLines kept = readKeptLines(kConfigFile);
    if (!kept.exists) return;
    QXReport::output("SaveConfigOptionsOldWay: strip any trailing empty lines.\n");
    dropTrailingEmptyLines(kept.lines);
    // With passwordSavingOff set, the kept password lines and the RememberAcctPW row are both left
    // out.
    rewrite("SaveConfigOptionsOldWay", kept.path, composeFile(kept.lines, passwordSavingOff));
}

// Writes the shared file first, then the character's data, then the per-character copy. The first
// two steps do not need a character folder, so they happen even when the last one is given up.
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
    // Password lines are left out of the per-character copy whatever passwordSavingOff says.
    rewrite("SaveConfigOptions", kept.path, composeFile(kept.lines, true));
}

// ---- Values by key ----

namespace {

// These keys keep their percent sign and are compared whole, unlike table keys, which may be just
// the beginning of a name.
constexpr std::u16string_view kSpeechHueKey = u"%SpeechHue", kEmoteHueKey = u"%EmoteHue",
                              kPartyColorKey = u"%PartyMessageColor";
// storeString clears this many bytes, so the buffer of each string row must be at least this
// large.
constexpr std::size_t kStringBytes = 512;

// The row's name begins with the whole key.
bool names(const char* rowName, std::u16string_view key) {
    // Running out of key is a match, running out of row name is not: "Sou" matches "Sound", but
    // "Sounds" does not. An empty key matches at once.
    std::size_t i = 0;
    for (; i < key.size(); ++i)
        if (!rowName[i] || static_cast<unsigned char>(rowName[i]) != key[i]) return false;
    return true;
}

// The first match wins, so when one name begins another in the same table, their order decides
// which row the shorter key reaches.
template <typename Row>
Row* findRow(Row* rows, std::u16string_view key) {
    for (Row* r = rows; r->name; ++r)
        if (names(r->name, key)) return r;
    return nullptr;
}

// Side effects need the exact row name; a prefix test would let "Sound" and "SoundVol" be
// confused.
bool isNamed(const char* rowName, const char* name) { return std::strcmp(rowName, name) == 0; }

RestartOptionRow* findRestart(std::u16string_view key) {
    // The empty test must come first, since back() may not be called on an empty key. The final
    // "$" is cut off before the search, so "Name$" looks for "Name".
    if (key.empty() || key.back() != u'$') return nullptr;
    return findRow(g_restartOptions, key.substr(0, key.size() - 1));
}

bool effective(const RestartOptionRow& r) { return r.pending ? r.pendingValue : *r.value; }

// Gives null when the character slot is outside 0 to 4; callers then change the current hue alone.
std::uint16_t* slotHue(std::uint16_t* hues) {
    return CApp::characterSlot >= 0 && CApp::characterSlot < 5 ? &hues[CApp::characterSlot] : nullptr;
}

// Narrowed through code page 1252 and cut to what a string row's buffer holds.
std::string narrow(std::u16string_view text) {
    // Each UTF-16 unit becomes one byte, so limiting the units to 511 also limits the bytes. A
    // text of 600 units loses its last 89.
    std::string out;
    for (char16_t c : text.substr(0, std::min(text.size(), kStringBytes - 1))) out.push_back(platform::UnitToCp1252(c));
    return out;
}

void storeString(StringOptionRow& row, const std::string& text) {
    // Clearing the whole buffer removes the tail of a longer earlier value, and copying at most
    // 511 bytes leaves the terminator in place.
    std::memset(row.value, 0, kStringBytes);
    std::memcpy(row.value, text.data(), std::min(text.size(), kStringBytes - 1));
}

// The side effects go with the row that is written, so a key only beginning a name acts as it.
void boolEffect(const char* name, bool on) {
    OptionEffects& fx = GetOptionEffects();
    if (isNamed(name, "FullScreen")) {
        // Full screen is switched only when the state really differs, so applying an unchanged
        // page does not switch the display mode.
        if (on != fx.IsFullScreen()) fx.SetFullScreen(on);
    } else if (isNamed(name, "PopupHelpEnabled")) {
        // The player chose: the help language no longer decides.
        cfg::PopupHelpEnabledGiven = true;
    } else if (isNamed(name, "Sound")) {
        fx.EnableSound(on);
    } else if (isNamed(name, "Music")) {
        fx.EnableMusic(on);
    }
}

void intEffect(const char* name, std::int32_t value) {
    OptionEffects& fx = GetOptionEffects();
    if (isNamed(name, "CircleTransRadius"))
        fx.SetCircleRadius(value);
    else if (isNamed(name, "SoundVol"))
        fx.SetSoundVolume(value);
    else if (isNamed(name, "MusicVol"))
        fx.SetMusicVolume(value);
}

// Serves both the integer and the font table. An unknown key gives 0, which the caller cannot tell
// from a stored 0.
template <typename Row>
std::int32_t valueOf(Row* rows, std::u16string_view key) {
    const Row* r = findRow(rows, key);
    return r ? *r->value : 0;
}

template <typename Row>
std::int32_t defaultOf(Row* rows, std::u16string_view key) {
    const Row* r = findRow(rows, key);
    return r ? r->defaultValue : 0;
}

} // namespace

bool BoolOptionExists(std::u16string_view key) { return findRow(g_boolOptions, key) || findRestart(key); }

std::uint8_t GetBoolOption(std::u16string_view key) {
    if (const BoolOptionRow* r = findRow(g_boolOptions, key)) return *r->value ? 1 : 0;
    // Reports the pending choice when there is one, so a reopened window shows what the player
    // picked and not what is still running.
    if (const RestartOptionRow* r = findRestart(key)) return effective(*r) ? 1 : 0;
    return 0;
}

std::uint8_t GetBoolDefault(std::u16string_view key) {
    if (const BoolOptionRow* r = findRow(g_boolOptions, key)) return r->defaultValue ? 1 : 0;
    if (const RestartOptionRow* r = findRestart(key)) return r->defaultValue ? 1 : 0;
    return 0;
}

void SetBoolOption(std::u16string_view key, std::uint8_t value) {
    const bool on = value != 0;
    if (BoolOptionRow* r = findRow(g_boolOptions, key)) {
        boolEffect(r->name, on);
        *r->value = on;
    } else if (RestartOptionRow* r = findRestart(key)) {
        // Compared with the pending value if there is one, so applying the same choice twice
        // raises the flag only the first time. The running value stays untouched until the next
        // start.
        if (on != effective(*r)) g_restartNeeded = 1;
        r->pending = true;
        r->pendingValue = on;
    }
}

bool ColorOptionExists(std::u16string_view key) {
    return findRow(g_colorOptions, key) || key == kSpeechHueKey || key == kEmoteHueKey || key == kPartyColorKey;
}

std::int32_t GetColorOption(std::u16string_view key) {
    if (const ColorOptionRow* r = findRow(g_colorOptions, key)) return *r->value;
    if (key == kSpeechHueKey) return CApp::speechHue;
    if (key == kEmoteHueKey) return CApp::emoteHue;
    if (key == kPartyColorKey) return cfg::PartyMessageColor;
    return 0;
}

std::int32_t GetColorDefault(std::u16string_view key) {
    if (const ColorOptionRow* r = findRow(g_colorOptions, key)) return r->defaultValue;
    if (key == kSpeechHueKey || key == kEmoteHueKey) return 1 + Random(1000);
    return 0;
}

void SetColorOption(std::u16string_view key, std::int32_t value) {
    if (ColorOptionRow* r = findRow(g_colorOptions, key)) {
        *r->value = value;
        return;
    }
    // Table rows above take the full 32-bit value; the hues below keep its low 16 bits, so 70000
    // would become 4464.
    const auto hue = static_cast<std::uint16_t>(value);
    if (key == kSpeechHueKey) {
        CApp::speechHue = hue;
        // The hue is also stored for the current character slot, next to the one in use.
        if (std::uint16_t* slot = slotHue(CApp::slotSpeechHue)) *slot = hue;
    } else if (key == kEmoteHueKey) {
        CApp::emoteHue = hue;
        if (std::uint16_t* slot = slotHue(CApp::slotEmoteHue)) *slot = hue;
    } else if (key == kPartyColorKey) {
        cfg::PartyMessageColor = value;
        cfg::PartyMessageHue = hue;
    }
}

std::int32_t GetIntOption(std::u16string_view key) { return valueOf(g_intOptions, key); }
std::int32_t GetIntDefault(std::u16string_view key) { return defaultOf(g_intOptions, key); }

void SetIntOption(std::u16string_view key, std::int32_t value) {
    if (IntOptionRow* r = findRow(g_intOptions, key)) {
        // The effect gets the new value as an argument and runs before the row is changed, as in
        // SetBoolOption.
        intEffect(r->name, value);
        *r->value = value;
    }
}

std::int32_t GetFontOption(std::u16string_view key) { return valueOf(g_fontOptions, key); }
std::int32_t GetFontDefault(std::u16string_view key) { return defaultOf(g_fontOptions, key); }

// The pop-up help and the tooltips read their fonts from the rows themselves.
void SetFontOption(std::u16string_view key, std::int32_t value) {
    if (IntOptionRow* r = findRow(g_fontOptions, key)) *r->value = value;
}

std::string GetStringOption(std::u16string_view key) {
    const StringOptionRow* r = findRow(g_stringOptions, key);
    return r ? std::string(r->value) : std::string();
}

std::string GetStringDefault(std::u16string_view key) {
    const StringOptionRow* r = findRow(g_stringOptions, key);
    return r ? std::string(r->defaultValue) : std::string();
}

void SetSavedRadioConfigOption(std::u16string_view key, std::u16string_view text) {
    const std::string value = narrow(text);
    // This comparison must come before storeString; afterwards the row already holds the new text
    // and no change would be seen.
    if (names("GamePlayWindowSize", key))
        for (const StringOptionRow* r = g_stringOptions; r->name; ++r)
            if (names(r->name, key) && !equalNoCase(value, r->value)) g_restartNeeded = 1;
    StringOptionRow* row = findRow(g_stringOptions, key);
    // Remembered before the store for the same reason. It is used below, once the new resolution
    // is in its row.
    const bool changed = row && names("FullScreenRes", key) && !equalNoCase(value, row->value);
    if (row) storeString(*row, value);
    OptionEffects& fx = GetOptionEffects();
    // The new resolution is used at once.
    if (changed && fx.IsFullScreen()) {
        // Leaving and entering again makes the mode switch pick up the resolution just stored.
        fx.SetFullScreen(false);
        fx.SetFullScreen(true);
    }
    // Tested after each call, whichever key was set, because either of the two sizes can complete
    // the bad pair.
    if (equalNoCase(cfg::FullScreenRes, "640x480") && equalNoCase(cfg::GamePlayWindowSize, "800x600")) {
        QXReport::warning("SetSavedRadioConfigOption: cannot set 'GamePlayWindowSize' to '800x600' unless "
                          "'FullScreenRes' is at least '800x600'. Setting 'FullScreenRes=800x600'\n");
        // The inner call stores "800x600", so its own test of the pair fails and the recursion
        // ends after one level. This relies on the FullScreenRes row writing to
        // cfg::FullScreenRes.
        SetSavedRadioConfigOption(u"FullScreenRes", u"800x600");
    }
}

// A line is the writers' own when its first token names an option as the getters' keys do.
bool IsManagedConfigLine(std::string_view line) {
    if (line == kSeparator) return true;
    const std::string_view token = firstToken(line);
    // An empty key would match the first row of a table, so without this test blank lines would be
    // taken for options and lost.
    if (token.empty()) return false;
    const std::u16string key(token.begin(), token.end());
    // Restart names stand in the file without the "$" that findRestart demands, so it is added for
    // the last lookup.
    return BoolOptionExists(key) || ColorOptionExists(key) || findRow(g_intOptions, key) ||
           findRow(g_fontOptions, key) || findRow(g_stringOptions, key) || findRestart(key + u'$');
}
