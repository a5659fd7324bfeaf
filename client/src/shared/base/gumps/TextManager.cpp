/*
 * Keeps one process-wide journal behind static functions, together with the bark kind and speaker
 * name left for the next bark. AddJournalLine and AddJournalLineWide both end in add(), which
 * drops the oldest line when the list is full, measures and appends the new one, writes it to the
 * log and then tells the journal views. Callers walk the list through raw entry pointers; list
 * nodes do not move, so a pointer holds until its entry is dropped or the list is cleared.
 */
#include "gumps/TextManager.h"

#include "core/Config.h"
#include "core/FileManager.h"
#include "core/QXReport.h"
#include "gumps/BarkGump.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/TextGump.h"
#include "render/FontManager.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <list>
#include <vector>

namespace {

struct Journal {
    std::list<JournalEntry> entries;
    int barkKind = TextManager::System;
    std::string speaker;
    bool suspended = false;
    std::FILE* log = nullptr;
    bool logFailed = false;
};

// Never destroyed: the exit list's TextManager::shutdown runs after static objects made later than
// its registration have died.
Journal& journal() {
    static auto* j = new Journal;
    return *j;
}

// Matches by address and does not dereference the argument, so null gives end(). The search is
// linear, which the entry limit keeps short.
std::list<JournalEntry>::iterator find(const JournalEntry* entry) {
    auto& list = journal().entries;
    return std::find_if(list.begin(), list.end(), [entry](const JournalEntry& e) { return &e == entry; });
}

// The log is opened on first use, for binary append: its bytes are exactly the lines below.
std::FILE* logFile() {
    Journal& j = journal();
    // A failed open is remembered so that the error is reported once and not for each line;
    // CloseJournalLog clears the mark.
    if (!cfg::SaveJournal || !cfg::JournalSaveFile[0] || j.logFailed) return nullptr;
    if (!j.log) {
        j.log = FileManager::openAbsolute(cfg::JournalSaveFile, "ab");
        if (!j.log) {
            j.logFailed = true;
            QXReport::error("TextManager::AddJournalLine: cannot open the journal log '%s'. continuing without it.\n",
                            cfg::JournalSaveFile);
        }
    }
    return j.log;
}

// Writes each unit low byte first, whatever the machine's own order: 0x0041 becomes 41 00. The
// line ends with LF and then CR, in that order, as 0A 00 0D 00.
void writeUnits(std::FILE* f, const std::vector<char16_t>& units) {
    std::vector<unsigned char> bytes;
    bytes.reserve(units.size() * 2 + 4);
    for (char16_t u : units) {
        bytes.push_back(static_cast<unsigned char>(u & 0xFF));
        bytes.push_back(static_cast<unsigned char>(u >> 8));
    }
    for (char16_t end : {u'\n', u'\r'}) {
        bytes.push_back(static_cast<unsigned char>(end));
        bytes.push_back(0);
    }
    FileManager::write(bytes.data(), 1, bytes.size(), f);
}

void writeLog(const JournalEntry& e) {
    std::FILE* f = logFile();
    if (!f) return;
    if (cfg::JournalSaveUnicode) {
        std::vector<char16_t> units;
        // 8-bit text is widened through unsigned char, so byte 0xE9 becomes 0x00E9 and not a
        // sign-extended 0xFFE9.
        if (e.unicode)
            units.assign(e.wide.begin(), e.wide.end());
        else
            for (unsigned char c : e.text) units.push_back(c);
        writeUnits(f, units);
    } else {
        std::string line;
        if (e.unicode) {
            // Units of 128 and above are left out of the 8-bit log, not replaced.
            for (char16_t c : e.wide)
                if (c < 128) line.push_back(static_cast<char>(c));
        } else {
            line = e.text;
        }
        line.push_back('\n');
        FileManager::write(line.data(), 1, line.size(), f);
    }
    // Flushed after each line, so lines already added do not wait in the stdio buffer if the
    // program ends abruptly.
    std::fflush(f);
}

void add(JournalEntry entry) {
    Journal& j = journal();
    if (j.suspended) return;
    // At 100 entries the 101st line pushes out the first. The views are told before pop_front,
    // while both pointers are still valid, so that one resting on the oldest entry can move to the
    // next; next is null if there is none.
    if (static_cast<int>(j.entries.size()) >= TextManager::kMaxEntries) {
        const JournalEntry* oldest = &j.entries.front();
        const JournalEntry* next = j.entries.size() > 1 ? &*std::next(j.entries.begin()) : nullptr;
        ForEachJournal([&](CTextGump* view) { view->EntryDropped(oldest, next); });
        j.entries.pop_front();
    }
    int width = 0;
    // Only line height and baseline are kept; the width is discarded. A UTF-16 line is measured as
    // an empty string, because this call takes 8-bit text.
    FontManager::GetStringExtent(9, entry.unicode ? "" : entry.text.c_str(), width, entry.lineHeight, entry.baseline);
    // The entry is moved from here, so the log reads the stored copy. Views are notified last,
    // when Newest() already returns the new line.
    j.entries.push_back(std::move(entry));
    writeLog(j.entries.back());
    ForEachJournal([](CTextGump* view) { view->LineAdded(); });
}

} // namespace

// Clears the list without calling EntryDropped, so no view may carry an entry pointer across this
// call.
void TextManager::startup() {
    QXReport::message("TextManager::startup: begin.\n");
    Journal& j = journal();
    j.entries.clear();
    j.suspended = false;
    ResetHandOver();
}

void TextManager::shutdown() {
    QXReport::message("TextManager::shutdown: begin.\n");
    journal().entries.clear();
    CloseJournalLog();
}

// Also forgets a failed open, so the next journal line tries the configured file again.
void TextManager::CloseJournalLog() {
    Journal& j = journal();
    if (j.log) FileManager::close(j.log);
    j.log = nullptr;
    j.logFailed = false;
}

CBarkGump* TextManager::AddSystemMessage(int hue, int font, const char* text) {
    if (!FontManager::FontExists(font)) {
        QXReport::warning("TextManager::AddSystemMessage: font %d does not exist. not shown: %s\n", font,
                          text ? text : "");
        return nullptr;
    }
    // Must come before the bark is created, because the bark takes its kind from the hand-over
    // state.
    SetBarkKind(System);
    auto* bark = new CBarkGump(nullptr, text ? text : "", static_cast<std::uint16_t>(hue),
                               static_cast<std::uint16_t>(font), nullptr, 0);
    return bark;
}

void TextManager::AddJournalLine(const char* text, int hue) {
    JournalEntry e;
    e.text = text ? text : "";
    e.hue = static_cast<std::uint16_t>(hue);
    add(std::move(e));
}

void TextManager::AddJournalLineWide(const char16_t* text, int hue) {
    JournalEntry e;
    e.unicode = true;
    e.wide = text ? text : u"";
    e.hue = static_cast<std::uint16_t>(hue);
    add(std::move(e));
}

void TextManager::SetBarkKind(int kind) { journal().barkKind = kind; }
int TextManager::GetBarkKind() { return journal().barkKind; }
void TextManager::SetSpeakerName(const char* name) { journal().speaker = name ? name : ""; }
// Points into the stored string: valid only until the next SetSpeakerName or ResetHandOver.
const char* TextManager::GetSpeakerName() { return journal().speaker.c_str(); }

void TextManager::ResetHandOver() {
    journal().barkKind = System;
    journal().speaker.clear();
}

void TextManager::SetSuspended(bool on) { journal().suspended = on; }
bool TextManager::IsSuspended() { return journal().suspended; }

const JournalEntry* TextManager::Oldest() {
    auto& list = journal().entries;
    return list.empty() ? nullptr : &list.front();
}

const JournalEntry* TextManager::Newest() {
    auto& list = journal().entries;
    return list.empty() ? nullptr : &list.back();
}

// Null for the last entry and also for a pointer that is not in the list. The end test comes first
// because end() must not be incremented.
const JournalEntry* TextManager::Next(const JournalEntry* entry) {
    auto it = find(entry);
    if (it == journal().entries.end() || ++it == journal().entries.end()) return nullptr;
    return &*it;
}

const JournalEntry* TextManager::Previous(const JournalEntry* entry) {
    auto it = find(entry);
    if (it == journal().entries.end() || it == journal().entries.begin()) return nullptr;
    return &*std::prev(it);
}

int TextManager::Count() { return static_cast<int>(journal().entries.size()); }
