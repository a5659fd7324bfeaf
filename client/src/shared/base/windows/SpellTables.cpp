/*
 * Holds the fixed texts of the spells and looks them up by spell index, reagent digit or circle
 * number. Three parallel tables share one index, and their last entry is an empty text that the
 * accessors return for an index out of range, so callers get a valid pointer and need no null
 * check. Reagents are stored as strings of digits, which ReagentName turns into words one at a
 * time. The one variable here is the last cast spell, which the spellbook reads and writes.
 */
#include "windows/SpellTables.h"

#include "core/TextFunctions.h"

namespace {

// A reagent digit less '1' is the index here, so reordering these names would change what the
// reagents table means.
constexpr const char* kReagentNames[8] = {"Emberleaf",   "Frost Lichen", "Grave Dust",  "Moonpetal",
                                          "Quicksilver", "Raven Feather", "Salt Crystal", "Wyrm Scale"};

constexpr const char* kCircleNames[8] = {"First Circle", "Second Circle",  "Third Circle",   "Fourth Circle",
                                         "Fifth Circle", "Sixth Circle", "Seventh Circle", "Eighth Circle"};

// kSpellCount itself is refused although the tables have an entry there: that is the end entry,
// which the accessors pick on their own.
bool inTable(int index) { return index >= 0 && index < kSpellCount; }

} // namespace

// An index, not a SpellId: casting the first spell stores 0 here while the command sent to the
// server carries 1.
int LastCastSpell = -1;

// The order carries meaning: each run of eight entries is one circle, so index 8, Warding Rune,
// opens the second. Moving an entry changes its spell number, its circle and the initials and
// reagents paired with it.
const SpellTable::NameEntry SpellTable::names[kSpellCount + 1] = {
    {"Glimmer (Lum Ori)", 0},
    {"Mend Scratch (Vel Tor)", 0},
    {"Chill Touch (Fro Kas)", 0},
    {"Feather Step (Ael Pes)", 0},
    {"Spark (Ign Ti)", 0},
    {"Hush (Sil Om)", 0},
    {"Keen Eye (Vis Aku)", 0},
    {"Dull Blade (Heb Fer)", 0},
    {"Warding Rune (Cus Ru Na)", 0},
    {"Frost Dart (Gel Sag)", 0},
    {"Soothe (Pax Mor)", 0},
    {"Open Lock (Cla Ape)", 0},
    {"Seal Door (Cla Fir)", 0},
    {"Cleanse Venom (Pur Ven)", 0},
    {"Stone Skin (Lap Cut)", 0},
    {"Wisp (Lum Vag)", 0},
    {"Fireball (Ign Glo Bu)", 0},
    {"Blink (Sal Bre)", 0},
    {"Mind Fog (Neb Men)", 0},
    {"Shard Burst (Cri Rum Pa)", 0},
    {"Bind Shadow (Umb Lig)", 0},
    {"Thornwall (Spi Mur)", 0},
    {"Restore (Res Ta Vi)", 0},
    {"Ember Ward (Ign Cus)", 0},
    {"Lightning Lance (Ful Has)", 0},
    {"Greater Mend (Mag Vel Tor)", 0},
    {"Curse of Ages (Mal Sen Ev)", 0},
    {"Arcane Lock (Arc Cla Fir)", 0},
    {"Summon Hound (Voc Can)", 0},
    {"Rot (Put Ca)", 0},
    {"Quake (Ter Mo)", 0},
    {"Veil (Vel Ob)", 0},
    {"Mirror Self (Spe Ego Du)", 0},
    {"Drain Will (Hau Vol)", 0},
    {"Ice Prison (Gel Car)", 0},
    {"Gust (Ven Im)", 0},
    {"Paralyse (Ste Cor)", 0},
    {"Dispel Ward (Sol Cus)", 0},
    {"Poison Cloud (Ven Neb)", 0},
    {"Recall (Red Ia)", 0},
    {"Chain Bolt (Ful Cat Ser)", 0},
    {"Reveal (Rev Ela)", 0},
    {"Mass Soothe (Mul Pax Mor)", 0},
    {"Flame Pillar (Ign Col)", 0},
    {"Unmake (Dis Fac Nu Ra)", 0},
    {"Shadow Walk (Umb Amb)", 0},
    {"Energy Net (Vis Ret)", 0},
    {"Greater Ward (Mag Cus Ru)", 0},
    {"Meteor (Cae Lap Ca)", 0},
    {"Gate (Ost Ia Ap)", 0},
    {"Mind Rend (Men Fra)", 0},
    {"Storm Call (Tem Voc)", 0},
    {"Wither (Mar Sic)", 0},
    {"Polymorph (Mu Ta For)", 0},
    {"Mass Unmake (Mul Dis Fac)", 0},
    {"Chill Wind (Gel Ven Sa)", 0},
    {"Earth Titan (Ter Gig Voc)", 0},
    {"Fire Titan (Ign Gig Voc)", 0},
    {"Sky Titan (Aer Gig Voc)", 0},
    {"Sea Titan (Aqu Gig Voc)", 0},
    {"Cataclysm (Ca Ta Cly)", 0},
    {"Soul Harvest (Ani Met Ra)", 0},
    {"Starfall (Ast Ca Da Ra)", 0},
    {"Final Word (Ul Ti Mo Ve Ra)", 0},
    {"", 0},
};

// Must keep the order of names: index 8 holds C R N for Cus Ru Na.
const char* const SpellTable::initials[kSpellCount + 1] = {
    "L O", "V T", "F K", "A P", "I T", "S O", "V A", "H F", "C R N", "G S", "P M", "C A", "C F", "P V", "L C",
    "L V", "I G B", "S B", "N M", "C R P", "U L", "S M", "R T V", "I C", "F H", "M V T", "M S E", "A C F",
    "V C", "P C", "T M", "V O", "S E D", "H V", "G C", "V I", "S C", "S C", "V N", "R I", "F C S", "R E",
    "M P M", "I C", "D F N R", "U A", "V R", "M C R", "C L C", "O I A", "M F", "T V", "M S", "M T F", "M D F",
    "G V S", "T G V", "I G V", "A G V", "A G V", "C T C", "A M R", "A C D R", "UTMVR",
    "",
};

// One digit per reagent, shown in this order. Index 3, Feather Step, has 8472: Wyrm Scale,
// Moonpetal, Salt Crystal, Frost Lichen.
const char* const SpellTable::reagents[kSpellCount + 1] = {
    "3", "8", "5", "8472", "8", "6", "726", "4", "14", "85", "25", "65", "5", "73", "31", "5348", "146",
    "137", "126", "126", "342", "16", "487", "342", "4", "1645", "4738", "7483", "1746", "5234", "517",
    "8254", "3", "85", "6", "5", "6", "5", "1", "2534", "74", "72", "738", "84", "28", "64", "58", "34", "6",
    "562", "563", "2418", "287", "453", "327", "637", "4283", "25", "1872", "5746", "6", "8312", "1546",
    "3214",
    "",
};

const char* SpellNameText(int index) { return SpellTable::names[inTable(index) ? index : kSpellCount].text; }
const char* SpellInitials(int index) { return SpellTable::initials[inTable(index) ? index : kSpellCount]; }
const char* SpellReagents(int index) { return SpellTable::reagents[inTable(index) ? index : kSpellCount]; }
// The buffer is shared, so use or copy one name before asking for the next.
const char* SpellDisplayName(int index) { return CopyNameUpToParen(SpellNameText(index)); }

// The bound is tested before the text is read, so the walk stays inside the table even if no entry
// were empty. With this table it stops at the end entry and gives 64.
int SpellNameCount() {
    int n = 0;
    while (n < kSpellCount + 1 && SpellTable::names[n].text[0] != '\0') ++n;
    return n;
}

// The range test keeps the subtraction within 0 to 7; '4' gives index 3, Moonpetal.
const char* ReagentName(char digit) { return digit >= '1' && digit <= '8' ? kReagentNames[digit - '1'] : "Bad reagent"; }

// Gives one entry per character, bad ones included, so positions match those in the text. The
// pointers refer to constant strings and stay valid after digits is gone.
std::vector<const char*> ReagentNames(std::string_view digits) {
    std::vector<const char*> out;
    for (const char d : digits) out.push_back(ReagentName(d));
    return out;
}

// Circles count from 1, so 3 reads index 2, and 0 is already out of range.
const char* CircleName(int circle) { return circle >= 1 && circle <= 8 ? kCircleNames[circle - 1] : "Bad Circle"; }
