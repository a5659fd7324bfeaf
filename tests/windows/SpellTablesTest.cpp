// The spell tables: forms that hold for every spell, and the labels.
#include "windows/SpellTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

// Capital initials of the words between the parentheses.
std::string wordInitials(const std::string& name) {
    // The name must hold both parentheses: their positions bound the loop, which reads only the
    // characters between them.
    const std::size_t open = name.find('('), close = name.find(')');
    std::string out;
    bool wordStart = true;
    for (std::size_t i = open + 1; i < close; ++i) {
        // A blank only arms the flag, so several blanks in a row add nothing: "(Ab Cd)" gives
        // "AC". The letter is taken as it stands; the spell test checks that it is a capital.
        if (name[i] == ' ') {
            wordStart = true;
        } else if (wordStart) {
            out += name[i];
            wordStart = false;
        }
    }
    return out;
}

} // namespace

TEST(SpellTables, WalkingTheNamesStopsAtTheEndEntryAfter64Spells) {
    EXPECT_EQ(SpellNameCount(), 64);
    // Index 64 is the end entry, an empty text in all three tables, so each has one entry more
    // than there are spells.
    EXPECT_STREQ(SpellTable::names[64].text, "");
    EXPECT_STREQ(SpellTable::initials[64], "");
    EXPECT_STREQ(SpellTable::reagents[64], "");
    for (int i = 0; i <= 64; ++i) EXPECT_EQ(SpellTable::names[i].reserved, 0);
}

TEST(SpellTables, EverySpellHasTheFormsOfItsTables) {
    for (int i = 0; i < kSpellCount; ++i) {
        const std::string name = SpellNameText(i);
        SCOPED_TRACE(name);
        // Name, blank, then the words in one pair of parentheses that ends the text.
        EXPECT_LE(name.size(), 34u);
        EXPECT_EQ(std::count(name.begin(), name.end(), '('), 1);
        EXPECT_EQ(std::count(name.begin(), name.end(), ')'), 1);
        const std::size_t open = name.find('(');
        // At least one character and the blank come before the parenthesis, so open - 1 is a valid
        // index here and in the substr below.
        ASSERT_GT(open, 1u);
        EXPECT_EQ(name[open - 1], ' ');
        EXPECT_EQ(name.back(), ')');

        const std::string display = SpellDisplayName(i);
        EXPECT_EQ(display.find('('), std::string::npos);
        // An assertion that stops the test, because back() on an empty string is undefined.
        ASSERT_FALSE(display.empty());
        EXPECT_NE(display.back(), ' ');
        EXPECT_EQ(display, name.substr(0, open - 1));

        // The initials are those of the words: capitals with single blanks, the last spell's five
        // without blanks.
        const std::string initials = SpellInitials(i);
        const std::string letters = wordInitials(name);
        if (i == kSpellCount - 1) {
            EXPECT_EQ(initials, letters);
            EXPECT_EQ(initials.size(), 5u);
        } else {
            // n letters with single blanks between them take 2n - 1 characters, so 3, 5 and 7
            // stand for two, three and four words.
            EXPECT_TRUE(initials.size() == 3 || initials.size() == 5 || initials.size() == 7) << initials;
            std::string joined;
            for (char c : letters) joined += std::string(joined.empty() ? "" : " ") + c;
            EXPECT_EQ(initials, joined);
        }
        // The cast is needed because isupper is undefined for a negative char.
        for (char c : letters) EXPECT_TRUE(std::isupper(static_cast<unsigned char>(c))) << initials;

        const std::string reagents = SpellReagents(i);
        EXPECT_TRUE(reagents.size() >= 1 && reagents.size() <= 4) << reagents;
        // Each character is a digit that ReagentName knows, so every listed reagent has a label.
        for (char c : reagents) EXPECT_TRUE(c >= '1' && c <= '8') << reagents;
    }
}

TEST(SpellTables, LabelsAndOutsideIndexes) {
    const std::vector<const char*> listed = ReagentNames("358");
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_STREQ(listed[0], ReagentName('3'));
    EXPECT_STREQ(listed[1], ReagentName('5'));
    EXPECT_STREQ(listed[2], ReagentName('8'));
    std::vector<std::string> reagentNames;
    for (char d = '1'; d <= '8'; ++d) {
        EXPECT_STRNE(ReagentName(d), "Bad reagent");
        reagentNames.push_back(ReagentName(d));
    }
    std::sort(reagentNames.begin(), reagentNames.end());
    // Sorting puts equal names side by side, so unique returns the end only when no two digits
    // share a name.
    EXPECT_EQ(std::unique(reagentNames.begin(), reagentNames.end()), reagentNames.end());
    for (char bad : {'0', '9', ' ', '\0'}) EXPECT_STREQ(ReagentName(bad), "Bad reagent");

    const char* circles[] = {"First Circle", "Second Circle", "Third Circle",   "Fourth Circle",
                             "Fifth Circle", "Sixth Circle",  "Seventh Circle", "Eighth Circle"};
    // Circles count from 1 and the array from 0.
    for (int c = 1; c <= 8; ++c) EXPECT_STREQ(CircleName(c), circles[c - 1]);
    for (int bad : {0, 9, -1, 1000}) EXPECT_STREQ(CircleName(bad), "Bad Circle");

    struct Circle {
        SpellId spell;
        int circle;
    };
    // Spells 8 and 9 lie on either side of the first border between circles, and 64 is the last
    // spell.
    for (const Circle c : {Circle{1, 1}, {8, 1}, {9, 2}, {64, 8}}) EXPECT_EQ(SpellCircle(c.spell), c.circle) << c.spell;
    EXPECT_EQ(SpellIndex(1), 0);
    EXPECT_EQ(SpellIndex(64), 63);

    // 64 is refused like the others although the tables have an entry there; -1 and 64 are the
    // nearest indexes outside.
    for (int bad : {-1, 64, 1000, -1000}) {
        EXPECT_STREQ(SpellNameText(bad), "") << bad;
        EXPECT_STREQ(SpellInitials(bad), "") << bad;
        EXPECT_STREQ(SpellReagents(bad), "") << bad;
        EXPECT_STREQ(SpellDisplayName(bad), "") << bad;
    }
    // No cast is -1, since 0 is the index of the first spell.
    EXPECT_EQ(LastCastSpell, -1);
}
