#pragma once
// The professions of character creation, read from "prof.txt": records of "Begin" ... "End"
// blocks, linked into a tree of categories by their children's names.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ProfessionRecord {
    static constexpr std::size_t kMaxText = 127;

    struct Skill {
        std::int16_t id = 0; // -1: a key that names no skill
        std::int16_t value = 0;
    };

    std::string name;     // the key categories list their children by, matched ignoring case
    std::string trueName; // the quoted display name; kept, not shown
    std::int32_t desc = 0;
    std::int32_t gump = 0; // the picture; gump + 1 pressed
    std::uint8_t isCategory = 0;
    std::uint8_t topLevel = 0;
    std::int16_t str = 0, dex = 0, intel = 0;
    std::vector<Skill> skills;
    std::vector<std::string> children;
    // Position in the list of the category that lists this one last; -1 on the first level.
    int parent = -1;
};

// In the order of the blocks' "End" lines.
using ProfessionList = std::vector<ProfessionRecord>;

// The profession screen's reading of its list; the screen owns the list and frees it with itself.
class ProfessionGump {
public:
    // Replaces list by the records of "prof.txt"; a missing file leaves it empty.
    static void LoadProfessions(ProfessionList& list);
    // Gives every record the category that lists it last.
    static void LinkProfessions(ProfessionList& list);
};

// The skill id 0 .. 48 of a one-word skill key (any letter case), -1 when no skill has the key.
int SkillIdFromKey(std::string_view key);
