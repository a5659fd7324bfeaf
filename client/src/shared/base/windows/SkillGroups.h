#pragma once
// The player's skill groups: up to 12 named groups, each skill slot in one of them. Every skills
// window shares them; "skillgrp.mul" keeps them per character (else as the plain file).
#include <cstdint>
#include <span>
#include <vector>

struct SkillGroups {
    static constexpr int kMaxGroups = 12, kNameBytes = 17, kSlots = 50;
    std::int32_t count = 1;
    char names[kMaxGroups][kNameBytes] = {};
    std::int32_t groupOf[kSlots] = {};
};
extern SkillGroups g_skillGroups;

inline constexpr const char* kSkillGroupsFile = "skillgrp.mul";
inline constexpr const char* kFirstGroupName = "Miscellaneous";

// One group, "Miscellaneous", holding every skill.
SkillGroups DefaultSkillGroups();
// The groups of a file's bytes over the default ones; nothing of a file with a group count outside
// 1 to 12 or shorter than its count says. False when the file was refused.
bool ParseSkillGroups(std::span<const std::uint8_t> file, SkillGroups& groups);
// The file's bytes: the count, the names of groups 1 onwards, the group of each slot.
std::vector<std::uint8_t> ComposeSkillGroups(const SkillGroups& groups);

// Resets the groups and reads the character's file, else the plain one through the search paths.
void LoadSkillGroups();
// Writes the groups to the character's file, else the plain one; a file that cannot be written is
// logged and the old one stays.
bool SaveSkillGroups();
