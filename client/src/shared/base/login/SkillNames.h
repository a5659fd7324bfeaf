#pragma once
// The process's skill tables: the names, flags and alphabetical order read from the skills data
// files, and beside them the values, base values and lock states the skills packet fills.
#include <cstdint>

struct SkillNameTable {
    static constexpr int kSlots = 50;
    static constexpr int kNameSize = 80; // 79 characters and the zero
    // Records 0 .. kRecords - 1 of the skills files are read.
    static constexpr int kRecords = 49;

    std::int32_t count = 0;
    char names[kSlots][kNameSize] = {};
    // Byte 0 of the skill's record; bit 0 set: the skill can be used directly.
    std::uint8_t flags[kSlots] = {};
    // The slot number at each alphabetical position 0 .. count - 1; the rest 0.
    std::uint8_t alphabetical[kSlots] = {};
};
extern SkillNameTable g_skillNames;

enum SkillLockState : std::uint8_t { SkillRising = 0, SkillFalling = 1, SkillLocked = 2 };

// Values in tenths of a percent, by skill id.
struct SkillValueTable {
    std::int16_t value[SkillNameTable::kSlots] = {};
    std::int16_t baseValue[SkillNameTable::kSlots] = {};
    std::uint8_t lockState[SkillNameTable::kSlots] = {};
};
extern SkillValueTable g_skillValues;

// (Re)fills g_skillNames from the skills files through the data cache.
void LoadSkillNames();
