/*
 * Keeps the list of keyboard macros, turns it to and from the text of macros.txt, and steps the
 * running macro. Loading reads the key names first, parses the text into a linked list and hands
 * it to ReplaceMacros; saving writes the list in the same format. A key press is matched by
 * FindMacro to an index, StartMacro sets the shared run state to that macro, and each UpdateMacros
 * call then advances it by at most one action through RunMacroAction. The run state points into
 * the list, so the list must be exchanged through ReplaceMacros.
 */
#include "gumps/Macros.h"

#include "core/CApp.h"
#include "core/CharacterFolder.h"
#include "core/FileManager.h"
#include "core/LineReader.h"
#include "core/QXReport.h"
#include "login/SkillNames.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/paths.h"
#include "windows/SpellTables.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kMacroFile = "macros.txt";
constexpr std::size_t kKeyNameLimit = 20;

// Indexed by action type and also the first word of an action line, so the order must follow the
// types. No name may hold a space, as lines are split at spaces. The first entry stands in for an
// unknown type.
constexpr std::array<const char*, kMacroActionTypes> kActionNames{
    "NULL",       "Say",        "Emote",      "Whisper",     "Yell",        "Walk",       "War/Peace",
    "Paste",      "Open",       "Close",      "Minimize",    "Maximize",    "OpenDoor",   "UseSkill",
    "LastSkill",  "CastSpell",  "LastSpell",  "LastObject",  "Bow",         "Salute",     "QuitGame",
    "AllNames",   "LastTarget", "TargetSelf", "Arm/Disarm",  "WaitForTarg", "TargetNext", "AttackLast",
    "Delay",      "CircleTrans", "Command",   "CloseGumps",  "AlwaysRun",   "SaveDesktop", "KillGumpOpen",
    "WresDisarm", "WresStun",
};
// The position is the direction a walk action stores: "NW" is 0 and "E" is 3.
constexpr std::array<const char*, kMacroDirections> kDirectionNames{"NW", "N", "NE", "E", "SE", "S", "SW", "W"};
constexpr std::array<const char*, kMacroWindowKinds> kWindowNames{
    "Configuration", "Paperdoll", "Status", "Journal",       "Skills",   "Spellbook",
    "Chat",          "Backpack",  "Overview", "Mail",        "PartyManifest", "PartyChat",
};

// The place in the array is the scan code; an empty string is a key without a name.
std::array<std::string, platform::kScanCodeCount> g_keyNames;
// Owns the first record, and each record owns the next, so resetting this frees the whole list.
std::unique_ptr<MacroRecord> g_macros;
MacroRunState g_run;

// Parser and formatter both ask this, so a type's text survives saving and loading. A delay counts
// as text because its length is kept as typed.
bool hasText(int type) { return (type >= MacroSay && type <= MacroYell) || type == MacroDelay; }

// Splits at spaces only, and runs of them give no empty words. The results are views into the
// line, which must outlive them.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// Puts single spaces between the words, so "Say hello   there" is kept as "hello there". A start
// beyond the last word gives an empty string.
std::string joined(const std::vector<std::string_view>& w, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < w.size(); ++i) {
        if (!out.empty()) out += ' ';
        out += w[i];
    }
    return out;
}

// The match is exact, including case; -1 means the word is not in the table.
template <std::size_t N> int indexOf(const std::array<const char*, N>& names, std::string_view word) {
    for (std::size_t i = 0; i < N; ++i)
        if (word == names[i]) return static_cast<int>(i);
    return -1;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

int skillOfName(std::string_view name) {
    // The count is capped at the table's slots, so the loop cannot run past the names.
    const int count = std::min<int>(g_skillNames.count, SkillNameTable::kSlots);
    for (int i = 0; i < count; ++i)
        if (name == g_skillNames.names[i]) return i;
    return -1;
}

int spellOfName(std::string_view name) {
    for (int i = 0; i < kSpellCount; ++i)
        if (name == SpellDisplayName(i)) return i;
    return -1;
}

// The key name and the three flags of a macro's first line; false for a line without them.
bool splitKeyLine(std::string_view line, std::string& name, int flags[3]) {
    // Looks for the flags from the end of the line, so a key name may itself hold spaces and
    // digits. In "F1 0 1 0" the three digits found are the last three; the 1 of "F1" is never
    // reached and the name comes out as "F1".
    std::size_t found = 0, first = std::string_view::npos;
    for (std::size_t i = line.size(); i-- > 0 && found < 3;)
        if (line[i] == '0' || line[i] == '1') {
            first = i;
            ++found;
        }
    if (found < 3) return false;
    const std::size_t space = line.rfind(' ', first);
    if (space == std::string_view::npos) return false;
    name.assign(line.substr(0, space));
    const std::string numbers(line.substr(first));
    int values[3] = {};
    // Digits that are not set apart fail here: "A 110" has three of them but reads as one number.
    if (std::sscanf(numbers.c_str(), "%d %d %d", &values[0], &values[1], &values[2]) != 3) return false;
    for (int i = 0; i < 3; ++i) flags[i] = values[i] != 0 ? 1 : 0;
    return true;
}

// Accepts any of the usual line ends. Blank lines come out as empty strings, and a last line
// without an end is kept.
std::vector<std::string> splitLines(std::string_view contents) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        const char c = contents[i];
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        // CR LF and LF CR end one line.
        if (i + 1 < contents.size() && (contents[i + 1] == '\r' || contents[i + 1] == '\n') && contents[i + 1] != c)
            ++i;
        lines.push_back(std::move(line));
        // A string that was moved from has no certain contents, so it is cleared before it is
        // filled again.
        line.clear();
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

std::string readFile(std::FILE* file) {
    std::string contents, line;
    while (ReadLine(file, line)) contents.append(line).append("\n");
    return contents;
}

// An empty path counts as a failed write, which lets SaveMacros go on to its next choice of place.
bool writeMacroFile(const std::string& path, const std::string& text) {
    return !path.empty() && platform::WriteFileAtomically(path, text.data(), text.size());
}

// Empty when there is no character folder or it cannot be made.
std::string characterMacroPath() {
    if (!HasCharacterFolder()) return {};
    const std::string path = std::string(FileManager::getHDPath()) + CharacterFilePath(kMacroFile);
    const std::string folder = path.substr(0, path.rfind('/'));
    if (!platform::MakeDirectories(folder)) return {};
    // A file already there under another spelling of upper and lower case is used again, so saving
    // does not leave two side by side.
    return platform::FindPathNoCase(path, true).value_or(path);
}

} // namespace

MacroRecord* MacroHead() { return g_macros.get(); }

// Makes a list that shares nothing with the original. The tail points at the link to be filled
// next, which keeps the order without walking the copy each time.
std::unique_ptr<MacroRecord> CopyMacroList(const MacroRecord* head) {
    std::unique_ptr<MacroRecord> out;
    std::unique_ptr<MacroRecord>* tail = &out;
    for (const MacroRecord* m = head; m; m = m->next.get()) {
        auto copy = std::make_unique<MacroRecord>();
        copy->virtualKey = m->virtualKey;
        copy->keyLParam = m->keyLParam;
        copy->ctrl = m->ctrl, copy->alt = m->alt, copy->shift = m->shift;
        copy->actionCount = m->actionCount;
        for (int i = 0; i < kMaxMacroActions; ++i) copy->actions[i] = m->actions[i];
        *tail = std::move(copy);
        tail = &(*tail)->next;
    }
    return out;
}

// The running macro is stopped before the old list is freed, because g_run.current points into it.
// A null head leaves no macros.
void ReplaceMacros(std::unique_ptr<MacroRecord> head) {
    g_run.running = false;
    g_run.current = nullptr;
    g_run.delaying = false;
    g_run.targetWait = 0;
    g_macros = std::move(head);
}

// An index past the end runs out of records and gives null. A negative one skips the loop, so it
// is caught at the return.
MacroRecord* MacroAt(int index) {
    MacroRecord* m = g_macros.get();
    for (int i = 0; m && i < index; ++i) m = m->next.get();
    return index >= 0 ? m : nullptr;
}

// All three modifiers must match exactly: a macro on F1 alone is not found while Ctrl is held. The
// first match wins, and its index is the one MacroAt and StartMacro take.
int FindMacro(int key, bool ctrl, bool alt, bool shift) {
    int index = 0;
    for (const MacroRecord* m = g_macros.get(); m; m = m->next.get(), ++index)
        if (m->virtualKey == key && (m->ctrl != 0) == ctrl && (m->alt != 0) == alt && (m->shift != 0) == shift)
            return index;
    return -1;
}

void LoadKeyNames() {
    // Cleared first, so a missing file leaves every name empty, the state SaveMacros tests for. A
    // file that is too short leaves the remaining keys unnamed.
    for (std::string& n : g_keyNames) n.clear();
    std::FILE* file = FileManager::open("keynames.txt", "r");
    if (!file) return;
    std::string line;
    // Line order is scan code order, so a blank line still takes up its key's place.
    for (std::string& n : g_keyNames) {
        if (!ReadLine(file, line)) break;
        n = line;
    }
    FileManager::close(file);
}

const std::string& KeyNameOfScanCode(int scan) {
    static const auto* none = new std::string; // outlives the exit list
    return scan >= 0 && scan < platform::kScanCodeCount ? g_keyNames[static_cast<std::size_t>(scan)] : *none;
}

int ScanCodeOfKeyName(std::string_view name) {
    for (std::size_t i = 0; i < g_keyNames.size(); ++i)
        if (g_keyNames[i] == name) return static_cast<int>(i);
    return -1;
}

// The scan code sits in bits 16 to 23: 0x003B0000 gives 0x3B. A name from keynames.txt goes before
// the platform's own. Bit 30, the previous key state in a Windows key message, is cleared before
// the platform is asked.
std::string MacroKeyName(std::uint32_t keyLParam) {
    const std::string& own = KeyNameOfScanCode(static_cast<int>((keyLParam >> 16) & 0xFF));
    std::string name = own.empty() ? platform::KeyNameText(keyLParam & ~(1u << 30)) : own;
    if (name.size() > kKeyNameLimit) name.resize(kKeyNameLimit);
    return name;
}

const char* MacroActionName(int type) {
    return type >= 0 && type < kMacroActionTypes ? kActionNames[static_cast<std::size_t>(type)] : kActionNames[0];
}
const char* MacroDirectionName(int direction) {
    return direction >= 0 && direction < kMacroDirections ? kDirectionNames[static_cast<std::size_t>(direction)] : "";
}
const char* MacroWindowName(int kind) {
    return kind >= 0 && kind < kMacroWindowKinds ? kWindowNames[static_cast<std::size_t>(kind)] : "";
}

// The slot is reset first, so nothing of an earlier action remains. An unknown action becomes
// MacroNull, and an unknown direction, window, skill or spell becomes 0: "Walk E" gives 3, while
// "Walk Up" gives 0, which is NW.
void ParseMacroAction(std::string_view line, MacroAction& slot) {
    slot = MacroAction{};
    const std::vector<std::string_view> w = words(line);
    if (w.empty()) return;
    const int type = indexOf(kActionNames, w[0]);
    slot.type = type < 0 ? MacroNull : type;
    const std::string_view next = w.size() > 1 ? w[1] : std::string_view();
    const auto atLeastZero = [](int v) { return v < 0 ? 0 : v; };
    if (hasText(slot.type))
        slot.text = joined(w, 1);
    else if (slot.type == MacroWalk)
        slot.parameter = atLeastZero(indexOf(kDirectionNames, next));
    else if (slot.type >= MacroOpen && slot.type <= MacroMaximize)
        slot.parameter = atLeastZero(indexOf(kWindowNames, next));
    else if (slot.type == MacroUseSkill)
        slot.parameter = atLeastZero(skillOfName(joined(w, 1)));
    else if (slot.type == MacroCastSpell)
        slot.parameter = atLeastZero(spellOfName(joined(w, 1)));
    else if (slot.type == MacroArmDisarm)
        slot.parameter = equalsNoCase(next, "LeftHand") ? 1 : 2;
}

// The counterpart of ParseMacroAction. An action without a parameter ends in a space, as in "Paste
// ", which words() drops on reading.
std::string FormatMacroAction(int type, int parameter, std::string_view text) {
    std::string line = MacroActionName(type);
    line += ' ';
    if (hasText(type)) line += text;
    else if (type == MacroWalk) line += MacroDirectionName(parameter);
    else if (type >= MacroOpen && type <= MacroMaximize) line += MacroWindowName(parameter);
    else if (type == MacroUseSkill && parameter >= 0 && parameter < std::min<int>(g_skillNames.count, SkillNameTable::kSlots))
        line += g_skillNames.names[parameter];
    else if (type == MacroCastSpell && parameter >= 0 && parameter < kSpellCount) line += SpellDisplayName(parameter);
    else if (type == MacroArmDisarm) line += parameter == 1 ? "LeftHand" : "RightHand";
    return line;
}

// Each macro is a key line, its action lines and a line starting with '#'. While current is null a
// key line is awaited; once it is set, lines are taken as actions until the '#'.
std::unique_ptr<MacroRecord> ParseMacroFile(std::string_view contents) {
    std::unique_ptr<MacroRecord> head;
    std::unique_ptr<MacroRecord>* tail = &head;
    MacroRecord* current = nullptr;
    bool skipping = false;
    for (const std::string& line : splitLines(contents)) {
        if (line.empty()) continue;
        if (line[0] == '#') {
            current = nullptr;
            skipping = false;
            continue;
        }
        if (skipping) continue;
        if (current) {
            // Actions beyond the limit are dropped, and the macro keeps the ones before them.
            if (current->actionCount < kMaxMacroActions) ParseMacroAction(line, current->actions[current->actionCount++]);
            continue;
        }
        std::string name;
        int flags[3];
        if (!splitKeyLine(line, name, flags)) continue;
        const int scan = ScanCodeOfKeyName(name);
        if (scan < 0) {
            // The actions of an unknown key must be passed over up to the '#'. Otherwise a line
            // such as "Say 1 0 1" could itself be taken for a key line.
            skipping = true;
            continue;
        }
        auto macro = std::make_unique<MacroRecord>();
        macro->virtualKey = platform::VirtualKeyOfScanCode(scan);
        // Puts the scan code where MacroKeyName reads it, so the key is written back under its
        // name.
        macro->keyLParam = static_cast<std::uint32_t>(scan) << 16;
        macro->ctrl = flags[0], macro->alt = flags[1], macro->shift = flags[2];
        // Taken before the record is moved into the list. Moving the owner does not move the
        // record, so the pointer stays good.
        current = macro.get();
        *tail = std::move(macro);
        tail = &(*tail)->next;
    }
    return head;
}

std::string ComposeMacroFile(const MacroRecord* head) {
    std::string out;
    // The key name is cut to 20 bytes, so with three one-digit flags, the spaces and the newline
    // the line takes at most 27.
    char header[64];
    for (const MacroRecord* m = head; m; m = m->next.get()) {
        std::snprintf(header, sizeof header, "%s %d %d %d\n", MacroKeyName(m->keyLParam).c_str(), m->ctrl, m->alt,
                      m->shift);
        out += header;
        for (int i = 0; i < m->actionCount && i < kMaxMacroActions; ++i) {
            const MacroAction& a = m->actions[i];
            out.append(FormatMacroAction(a.type, a.parameter, a.text)).append("\n");
        }
        out += "########\n";
    }
    return out;
}

// The actions reach the run state through this reference: delays, target waits and the last skill
// are set there and counted or read here.
MacroRunState& MacroState() { return g_run; }

void CApp::LoadMacros() {
    if (g_skillNames.count > 0) LoadSkillNames();
    LoadKeyNames();
    std::FILE* file = nullptr;
    // The character's own file goes first, and the common one is read when that cannot be opened.
    if (HasCharacterFolder()) file = FileManager::open(CharacterFilePath(kMacroFile).c_str(), "rt");
    if (!file) file = FileManager::open(kMacroFile, "rt");
    std::string contents;
    if (file) {
        contents = readFile(file);
        FileManager::close(file);
    }
    // Parsing looks up key, skill and spell names, so the name tables are loaded before this. With
    // no file the text is empty and so is the new list.
    ReplaceMacros(ParseMacroFile(contents));
}

void CApp::SaveMacros() {
    // Without key names every macro was dropped at loading; writing would lose the file's macros.
    if (std::all_of(g_keyNames.begin(), g_keyNames.end(), [](const std::string& n) { return n.empty(); })) {
        QXReport::warning("CApp::SaveMacros: no key names are loaded. 'macros.txt' is kept as it is.\n");
        return;
    }
    const std::string text = ComposeMacroFile(g_macros.get());
    // The character's folder is tried first, then the common place; an error is reported when both
    // fail.
    if (writeMacroFile(characterMacroPath(), text)) return;
    if (writeMacroFile(FileManager::pathForWriting(kMacroFile), text)) return;
    QXReport::error("CApp::SaveMacros: cannot open file 'macros.txt' for writing.\n");
}

// While a macro runs, the index is ignored: the call cuts short its delay or target wait, and it
// goes on with its next action.
void CApp::StartMacro(int index) {
    if (g_run.running) {
        g_run.delaying = false;
        g_run.delayCount = 0;
        g_run.targetWait = 0;
        return;
    }
    MacroRecord* macro = MacroAt(index);
    if (!macro) return;
    g_run.current = macro;
    g_run.nextAction = 0;
    g_run.failures = 0;
    g_run.running = true;
}

// Each call does one thing: it counts a delay, counts a target wait, or runs one action. A wait
// that ends uses up its call, so the next action runs on the following one.
void CApp::UpdateMacros() {
    if (g_run.delaying) {
        if (++g_run.delayCount > g_run.delayLength) {
            g_run.delaying = false;
            g_run.delayCount = 0;
        }
        return;
    }
    if (!g_run.running || !g_run.current) return;
    if (g_run.targetWait > 0) {
        // The wait ends when the cursor appears or the steps run out. The macro goes on in both
        // cases.
        if (++g_run.targetWait > kTargetWaitSteps || CApp::IsTargeting()) g_run.targetWait = 0;
        return;
    }
    // Kept for comparison after the action. If the action replaced the list, this record is freed;
    // running is false by then and is tested first, so the record is not read.
    MacroRecord* macro = g_run.current;
    if (g_run.nextAction < macro->actionCount) {
        // A 0 leaves nextAction where it is, so the same action is tried again on the next call.
        // Success clears the count, so it takes more than kMaxMacroFailures failures in a row to
        // stop the macro.
        if (RunMacroAction(macro, g_run.nextAction)) {
            ++g_run.nextAction;
            g_run.failures = 0;
        } else if (++g_run.failures > kMaxMacroFailures) {
            g_run.running = false;
            g_run.failures = 0;
        }
    }
    // The action may have replaced the list (a desktop load), which stops the macro.
    if (g_run.running && g_run.current == macro && g_run.nextAction >= macro->actionCount) g_run.running = false;
}
