// The skill-name table read from the skills files.
#include "fixtures/CreationFiles.h"
#include "fixtures/InstallWriter.h"
#include "login/SkillNames.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

namespace {

using qxfix::Bytes;
using qxfix::IndexedItem;
using qxfix::SkillRecord;

// Each test writes an install folder holding a chosen list of skill records, starts the data from
// it and lets LoadSkillNames fill the global g_skillNames. The expected slots are given by hand or
// taken from the fixture, and expectTable compares count, names, flags and alphabetical positions
// with them. The positions are checked against a sort done here, so the table is not measured by
// its own result. The folder has to be written and started before the load, since the load takes
// no arguments and finds its input in the started data.
struct Slot {
    std::string name;
    std::uint8_t flags;
};

// PrintTo is found by GoogleTest through argument lookup, so a failing case prints its label
// instead of the raw bytes of the struct.
struct Case {
    const char* label;
    friend void PrintTo(const Case& c, std::ostream* out) { *out << c.label; }
    std::vector<IndexedItem> records;
    std::vector<Slot> expected; // the filled slots in order
};

void install(const std::vector<IndexedItem>& records) {
    qxfix::InstallOptions options;
    options.gameData.items[16] = records;
    qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"), options);
    qxtest::StartInstalledData();
}

// With the default of -1 no index matches and nothing is left out. A skipped record leaves no
// hole: for 49 and 10, slot 10 holds record 11 and the result has 48 slots.
std::vector<Slot> installSlots(std::size_t count, int skipped = -1) {
    std::vector<Slot> out;
    for (std::size_t i = 0; i < count; ++i)
        if (static_cast<int>(i) != skipped) out.push_back({qxfix::InstallSkills()[i].name, qxfix::InstallSkills()[i].flags});
    return out;
}

std::vector<IndexedItem> records(const std::vector<Slot>& slots) {
    std::vector<IndexedItem> out;
    // The flag byte comes first in a record, the reverse of the order in Slot.
    for (const Slot& s : slots) out.push_back(IndexedItem::Of(SkillRecord(s.flags, s.name)));
    return out;
}

std::vector<Case> cases() {
    std::vector<Case> c;
    c.push_back({"49 records", qxfix::SkillRecords(), installSlots(49)});
    auto first46 = qxfix::SkillRecords();
    first46.resize(46);
    c.push_back({"46 records", first46, installSlots(46)});
    auto gap = qxfix::SkillRecords();
    // The absent record keeps its place in the list written to the files, yet it must take no slot
    // in the table.
    gap[10] = IndexedItem::Absent();
    c.push_back({"a missing record moves the later ones down", gap, installSlots(49, 10)});

    // Length 0 has no flag byte and counts as missing; length 1 is a flag and an empty name.
    c.push_back({"lengths 0 and 1",
                 {IndexedItem::Of(SkillRecord(1, "Alpha")), IndexedItem::Raw(0, 0), IndexedItem::Of(Bytes{1}),
                  IndexedItem::Of(SkillRecord(0, "Beta"))},
                 {{"Alpha", 1}, {"", 1}, {"Beta", 0}}});
    // Without its zero the name ends with its record, not in the next one's bytes.
    c.push_back({"no trailing zero", {IndexedItem::Of(Bytes{0, 'C', 'u', 't'}), IndexedItem::Of(SkillRecord(1, "Next"))},
                 {{"Cut", 0}, {"Next", 1}}});
    // 79 is the longest name kept whole; 80 and 200 characters are both cut to 79, and the flag
    // must survive the cut.
    c.push_back({"names over 79 characters",
                 records({{std::string(79, 'a'), 0}, {std::string(80, 'b'), 0}, {std::string(200, 'c'), 1}}),
                 {{std::string(79, 'a'), 0}, {std::string(79, 'b'), 0}, {std::string(79, 'c'), 1}}});
    const std::vector<Slot> sorting{{"apple", 0}, {"Zebra", 0}, {"Same", 1}, {"Mango", 0}, {"Same", 0}, {"Sam", 0},
                                    {"\xE9tude", 0}};
    // The slots stay in file order, so input and expectation are the same list; only the positions
    // are sorted. Here they are 3, 5, 2, 4, 1, 0, 6: Mango, Sam, both Sames, Zebra, apple, and
    // last the name starting with byte 0xE9.
    c.push_back({"byte order", records(sorting), sorting});
    c.push_back({"one record", records({{"Only", 1}}), {{"Only", 1}}});
    c.push_back({"no records", {}, {}});
    return c;
}

// Alphabetical positions as a stable sort of the slots by unsigned bytes.
std::vector<int> referenceOrder(const std::vector<Slot>& slots) {
    std::vector<int> order(slots.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        // strcmp compares as unsigned char, so bytes above 0x7F come after the ASCII letters even
        // where char is signed.
        return std::strcmp(slots[a].name.c_str(), slots[b].name.c_str()) < 0;
    });
    return order;
}

void expectTable(const std::vector<Slot>& expected, const char* label) {
    const SkillNameTable& t = g_skillNames;
    // A wrong count ends this helper at once, before the loops use the expected size as an index
    // into the table.
    ASSERT_EQ(t.count, static_cast<int>(expected.size())) << label;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(t.names[i], expected[i].name) << label << " slot " << i;
        EXPECT_EQ(t.flags[i], expected[i].flags) << label << " slot " << i;
    }
    const std::vector<int> order = referenceOrder(expected);
    // The loop runs over the whole array, not just the filled part: positions from count on must
    // be 0, so entries left by a longer earlier table would fail.
    for (int p = 0; p < SkillNameTable::kSlots; ++p)
        EXPECT_EQ(t.alphabetical[p], p < t.count ? order[static_cast<std::size_t>(p)] : 0) << label << " position " << p;
}

} // namespace

class SkillFiles : public ::testing::TestWithParam<Case> {};

TEST_P(SkillFiles, FillTheTableWithinTheirRecords) {
    const Case& c = GetParam();
    install(c.records);
    LoadSkillNames();
    expectTable(c.expected, c.label);
    // A second load gives the same table: nothing is appended.
    LoadSkillNames();
    expectTable(c.expected, c.label);
}

// Cases are named by index because GoogleTest allows only letters, digits and underscores in these
// names, and the labels contain spaces.
INSTANTIATE_TEST_SUITE_P(SkillNames, SkillFiles, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

TEST(SkillNames, CapitalsSortBeforeSmallLettersAndEqualNamesKeepTheirSlots) {
    install(records({{"apple", 0}, {"Zebra", 0}, {"Same", 1}, {"Mango", 0}, {"Same", 0}, {"Sam", 0}}));
    LoadSkillNames();
    const SkillNameTable& t = g_skillNames;
    std::vector<std::string> sorted;
    for (int p = 0; p < t.count; ++p) sorted.push_back(t.names[t.alphabetical[p]]);
    EXPECT_EQ(sorted, (std::vector<std::string>{"Mango", "Sam", "Same", "Same", "Zebra", "apple"}));
    // The sorted names cannot tell the two equal ones apart, so their slots are checked too: 2
    // before 4.
    EXPECT_EQ(t.alphabetical[2], 2);
    EXPECT_EQ(t.alphabetical[3], 4);
}

TEST(SkillNames, InstallSkillsLoadWithTheirFlags) {
    qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"));
    qxtest::StartInstalledData();
    LoadSkillNames();
    expectTable(installSlots(49), "install");
    // The one name with a small first letter comes last.
    EXPECT_STREQ(g_skillNames.names[g_skillNames.alphabetical[48]], "knotwork");
}
