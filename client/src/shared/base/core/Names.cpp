/*
 * Decides whether a character name must be refused. The checks run from cheap to costly: first
 * letter, allowed characters and separator spacing, then forbidden beginnings, then four word
 * lists. Letter case is ignored in the beginnings, and list words count only where they stand
 * alone between separators or the ends of the name.
 */
#include "core/Names.h"

#include "core/TextSearch.h"

#include <cstring>
#include <iterator>
#include <span>

namespace {

bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A name shorter than the prefix fails at its terminator, so nothing is read past its end.
bool startsWithNoCase(const char* name, const char* prefix) {
    for (; *prefix; ++prefix, ++name) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(*name) != lower(*prefix)) return false;
    }
    return true;
}

constexpr const char* kTitles[] = {
    "Adept", "Alchemist", "Apprentice", "Archer", "Assassin", "Bard", "Beggar", "Bowyer", "Carpenter", "Chef",
    "Expert", "Fisherman", "Grandmaster", "Healer", "Journeyman", "Mage", "Master", "Medium", "Merchant",
    "Neophyte", "Novice", "Ranger", "Rogue", "Scholar", "Smith", "Tailor", "Tinker", "Warrior",
    // Characters of the world's own story.
    "Oswyn", "Maelis", "Torvald", "Ysolde",
};
constexpr const char* kReserved[] = {"invulnerable", "squelched", "frozen", "Harrowfen", "Quendaro"};
constexpr const char* kOffensive1[] = {
    "fuck", "fucker", "shit", "cunt", "bitch", "bastard", "asshole", "arse", "dick", "cock", "pussy", "whore",
    "slut", "piss", "crap", "wank", "wanker", "twat", "bollocks", "prick", "tits", "dildo", "jackass",
};
constexpr const char* kOffensive2[] = {
    "penis", "vagina", "anus", "rectum", "rape", "rapist", "nazi", "porn", "semen", "orgasm", "boob",
    "boobs", "horny", "nude", "naked", "molest", "incest", "pedo", "erotic", "scrotum", "testicle",
};
// Fixes the list sizes, so adding or dropping a word stops the build until the count here is
// changed too.
static_assert(std::size(kTitles) == 32 && std::size(kReserved) == 5);
static_assert(std::size(kOffensive1) == 23 && std::size(kOffensive2) == 21);

// Whether the word stands alone anywhere in the name: at its start or after a separator, and at its
// end or before a separator. Every occurrence counts, not only the first.
bool containsWholeWord(const char* name, const char* word) {
    const std::size_t length = std::strlen(word);
    for (const char* from = name;;) {
        const int at = SearchNoCase(word, from);
        if (at < 0) return false;
        const char* hit = from + at;
        // The character before the hit is read only when the hit is not at the start of the name.
        const bool startOk = hit == name || IsNameSeparator(static_cast<unsigned char>(hit[-1]));
        const bool endOk = hit[length] == '\0' || IsNameSeparator(static_cast<unsigned char>(hit[length]));
        if (startOk && endOk) return true;
        // Moves on by one character after a failed hit. In "Bardo Bard" the hit at 0 is followed
        // by a letter, and the one at 6 stands alone.
        from = hit + 1;
    }
}

bool anyWholeWord(const char* name, std::span<const char* const> words) {
    for (const char* word : words)
        if (containsWholeWord(name, word)) return true;
    return false;
}

} // namespace

bool IsNameSeparator(int c) { return c == ' ' || c == '-' || c == '.' || c == '\''; }

bool IsBadNameChar(int c) { return !isLetter(c) && !IsNameSeparator(c); }

bool IsUnacceptableName(const char* name) {
    // Requiring a letter first also refuses an empty name and one that begins with a separator.
    if (!name || !isLetter(static_cast<unsigned char>(name[0]))) return true;
    for (const char* p = name; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (IsBadNameChar(c)) return true;
        // Two separators in a row are refused, so "O'Brien" passes this loop and "O' Brien" does
        // not. A single separator at the end is accepted.
        if (IsNameSeparator(c) && p[1] != '\0' && IsNameSeparator(static_cast<unsigned char>(p[1]))) return true;
    }
    // These match as mere beginnings, so "Ladybird" is refused, while "Masterson" passes although
    // "Master" is in the title list.
    for (const char* title : {"Lord", "Lady", "GM", "Counselor", "Seer"})
        if (startsWithNoCase(name, title)) return true;
    return anyWholeWord(name, kTitles) || anyWholeWord(name, kReserved) || anyWholeWord(name, kOffensive1) ||
           anyWholeWord(name, kOffensive2);
}
