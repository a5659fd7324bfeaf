#pragma once
// The 64 spells: each one's name with its words of power, the initials of those words and the
// reagents it needs, with the names of the eight circles and the eight reagents. Constant data.
#include <cstdint>
#include <string_view>
#include <vector>

// 1 .. 64; the tables' index of a spell is SpellId - 1.
using SpellId = int;

constexpr int kSpellCount = 64;
constexpr int kSpellsPerCircle = 8;

constexpr int SpellIndex(SpellId id) { return id - 1; }
constexpr int SpellCircle(SpellId id) { return (id - 1) / kSpellsPerCircle + 1; }

// Three parallel tables of 65 entries: the spells in index order, then an end entry of empty text.
struct SpellTable {
    struct NameEntry {
        const char* text; // "Name (Words Of Power)"
        std::int32_t reserved;
    };
    static const NameEntry names[kSpellCount + 1];
    static const char* const initials[kSpellCount + 1];
    static const char* const reagents[kSpellCount + 1];
};

// By spell index 0 .. 63; any other index gives the end entry's empty text.
const char* SpellNameText(int index);
const char* SpellInitials(int index);
const char* SpellReagents(int index);
// The name without its words of power, in a buffer shared with CopyNameUpToParen.
const char* SpellDisplayName(int index);
// Entries of the name table before its first empty text.
int SpellNameCount();

// '1' .. '8' give the eight reagent names; any other character "Bad reagent".
const char* ReagentName(char digit);
// The reagent names of a reagent text, in its order.
std::vector<const char*> ReagentNames(std::string_view digits);
// "First Circle" .. "Eighth Circle" for 1 .. 8; any other number "Bad Circle".
const char* CircleName(int circle);

// The spell index of the last cast, -1 until one is cast.
extern int LastCastSpell;
