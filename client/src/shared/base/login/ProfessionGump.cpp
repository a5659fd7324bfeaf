/*
 * Reads the professions from prof.txt into a list and then ties children to their parents.
 * LoadProfessions collects the lines between a Begin and an End line into one record, and
 * applyLine splits each line into a key and its values and stores them. LinkProfessions is a
 * second pass that needs the full list, because a record may name children that come later in the
 * file. Words are compared without regard to case, except Begin and End.
 */
#include "login/ProfessionGump.h"

#include "core/FileManager.h"
#include "core/QXReport.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kLineChars = 254; // longer lines are read in pieces of this many characters

// One key per skill, in skill order.
constexpr std::array<std::string_view, 49> kSkillKeys = {
    "swordplay",  "archery",    "fencing",     "parrying",    "wrestling",   "healing",    "anatomy",
    "zoology",    "beastcraft", "riding",      "tracking",    "hiding",      "stealth",    "disguise",
    "lockpicking", "removetrap", "poisoning",  "sorcery",     "necromancy",  "runecraft",  "scribing",
    "meditation", "astronomy",  "alchemy",     "herblore",    "brewing",     "cooking",    "fishing",
    "forestry",   "mining",     "masonry",     "carpentry",   "blacksmithy", "fletching",  "tailoring",
    "weaving",    "pottery",    "gemcutting",  "knotwork",    "cartography", "navigation", "sailing",
    "camping",    "climbing",   "bargaining",  "heraldry",    "minstrelsy",  "dancing",    "juggling",
};

// Each set fits one use. The key set leaves out the double quote, so the quotes of a true name are
// still there for quoted() to find. Only the list set splits at commas and dots.
constexpr std::string_view kKeySeparators = " \t\r\n";
constexpr std::string_view kWordSeparators = " \t\r\n\"";
constexpr std::string_view kListSeparators = " ,.\t\r\n\"";

// Only the letters A to Z are folded, by adding 32 ('A' 65 becomes 'a' 97), so the result does not
// depend on the locale.
bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Tokens of one line, each taken with its own separators, as the key table asks.
class Tokens {
public:
    // Holds a view, not a copy. The tokens point into the caller's line, so anything kept beyond
    // it must be copied, as text() does.
    explicit Tokens(std::string_view line) : rest_(line) {}

    // The next token, or none at the end of the line; the separator after it is used up.
    std::optional<std::string_view> Next(std::string_view separators) {
        const std::size_t start = rest_.find_first_not_of(separators);
        if (start == std::string_view::npos) {
            rest_ = {};
            return std::nullopt;
        }
        rest_.remove_prefix(start);
        const std::size_t end = rest_.find_first_of(separators);
        const std::string_view token = rest_.substr(0, end);
        // Exactly one separator is dropped. "Skill mining, 30" gives "Skill" and leaves "mining,
        // 30"; the list set then gives "mining", drops the comma and leaves " 30", whose space is
        // skipped by the next call.
        rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
        return token;
    }
    std::string_view Rest() const { return rest_; }

private:
    std::string_view rest_;
};

// A decimal number that fits the field; anything else is 0.
template <typename T> T number(std::optional<std::string_view> token) {
    if (!token) return 0;
    std::string_view digits = *token;
    // from_chars takes a minus sign but no plus, so a plus is removed first. "+30" gives 30, "30x"
    // gives 0 because the whole token must be used, and 40000 gives 0 for a 16-bit field rather
    // than wrapping round.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc{} || end != digits.data() + digits.size()) return 0;
    if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max()) return 0;
    return static_cast<T>(value);
}

std::string text(std::string_view s) { return std::string(s.substr(0, ProfessionRecord::kMaxText)); }

// The text between the first two double quotes after the key (to the line's end when unclosed).
std::string quoted(std::string_view rest) {
    const std::size_t open = rest.find('"');
    if (open != std::string_view::npos) rest.remove_prefix(open + 1);
    return text(rest.substr(0, rest.find_first_of("\"\r\n")));
}

// Unknown skill keys already logged during one read of the file.
using ReportedKeys = std::vector<std::string>;

void reportUnknownSkill(std::string_view key, ReportedKeys& reported) {
    for (const std::string& k : reported)
        if (equalNoCase(k, key)) return;
    // The key is a view without a terminator, so the copy just stored supplies the C string for
    // the log.
    reported.emplace_back(key);
    QXReport::error("ProfessionGump::LoadProfessions: prof.txt names the unknown skill '%s'.\n",
                    reported.back().c_str());
}

void applyLine(ProfessionRecord& r, std::string_view line, ReportedKeys& reported) {
    Tokens tokens(line);
    const auto key = tokens.Next(kKeySeparators);
    if (!key) return;
    if (equalNoCase(*key, "Name")) {
        if (const auto word = tokens.Next(kWordSeparators)) r.name = text(*word);
    } else if (equalNoCase(*key, "TrueName")) {
        r.trueName = quoted(tokens.Rest());
    } else if (equalNoCase(*key, "Desc")) {
        r.desc = number<std::int32_t>(tokens.Next(kWordSeparators));
    } else if (equalNoCase(*key, "TopLevel")) {
        // The line can only set the flag; any other word leaves it as it was.
        if (const auto word = tokens.Next(kWordSeparators); word && equalNoCase(*word, "true")) r.topLevel = 1;
    } else if (equalNoCase(*key, "Gump")) {
        r.gump = number<std::int32_t>(tokens.Next(kWordSeparators));
    } else if (equalNoCase(*key, "Type")) {
        const auto word = tokens.Next(kWordSeparators);
        r.isCategory = word && equalNoCase(*word, "Category") ? 1 : 0;
    } else if (equalNoCase(*key, "Children")) {
        while (const auto child = tokens.Next(kListSeparators)) r.children.push_back(text(*child));
    } else if (equalNoCase(*key, "Skill")) {
        const auto skill = tokens.Next(kListSeparators);
        if (!skill) return;
        const auto id = static_cast<std::int16_t>(SkillIdFromKey(*skill));
        // An unknown skill is logged but still added, with the id -1, so users of the list must
        // expect that id. A missing value becomes 0.
        if (id < 0) reportUnknownSkill(*skill, reported);
        r.skills.push_back({id, number<std::int16_t>(tokens.Next(kListSeparators))});
    } else if (equalNoCase(*key, "Stat")) {
        const auto stat = tokens.Next(kListSeparators);
        if (!stat) return;
        const auto value = number<std::int16_t>(tokens.Next(kListSeparators));
        if (equalNoCase(*stat, "Str")) r.str = value;
        else if (equalNoCase(*stat, "Dex")) r.dex = value;
        else if (equalNoCase(*stat, "Int")) r.intel = value;
    }
}

} // namespace

// The id is the position in the table, counted from 0, so "Mining" gives 29. Moving or inserting a
// key changes the ids after it.
int SkillIdFromKey(std::string_view key) {
    for (std::size_t id = 0; id < kSkillKeys.size(); ++id)
        if (equalNoCase(key, kSkillKeys[id])) return static_cast<int>(id);
    return -1;
}

void ProfessionGump::LoadProfessions(ProfessionList& list) {
    list.clear();
    FILE* file = FileManager::open("prof.txt", "r");
    if (!file) {
        QXReport::error("File:%s, Function:CApp::readConfig: cannot open file ''.\n", __FILE_NAME__);
        return;
    }
    std::optional<ProfessionRecord> current;
    ReportedKeys reported;
    // The extra byte is for the terminator that fgets writes. The rest of a longer line comes back
    // as a line of its own, and its first word is then taken as a key.
    char buffer[kLineChars + 1];
    while (std::fgets(buffer, sizeof buffer, file)) {
        const std::string_view line(buffer);
        // Either word counts anywhere in the line, with exact case, and Begin is tested first.
        // Lines outside a block are ignored.
        if (line.find("Begin") != std::string_view::npos) {
            current.emplace(); // a block left open is dropped
        } else if (line.find("End") != std::string_view::npos) {
            // An End without a Begin adds nothing. A block still open at the end of the file is
            // not added either.
            if (current) list.push_back(std::move(*current));
            current.reset();
        } else if (current) {
            applyLine(*current, line, reported);
        }
    }
    FileManager::close(file);
}

// The parent is stored as an index, so the list must not be sorted, erased from or inserted into
// afterwards. If record 2 lists "Smith", the first record of that name gets parent 2. A child
// listed by two records keeps the later one as its parent, and a name that matches no record is
// passed over.
void ProfessionGump::LinkProfessions(ProfessionList& list) {
    for (std::size_t p = 0; p < list.size(); ++p) {
        for (const std::string& child : list[p].children) {
            for (ProfessionRecord& r : list) {
                if (equalNoCase(r.name, child)) {
                    r.parent = static_cast<int>(p);
                    break;
                }
            }
        }
    }
}
