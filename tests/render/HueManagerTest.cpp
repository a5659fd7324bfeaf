/*
 * Checks how the hue table is filled from a file image, repaired and looked up, and how colour
 * texts become 15-bit colours. LoadImage fills the shared records and returns how many were whole,
 * FixUpColors then rewrites unusable colours in place, and Find gives access by index. startup
 * does the load and the repair on the file found through FileManager, which must be started first.
 * The records are global, so some tests plant an old value to prove that loading clears it.
 */
#include "render/HueManager.h"

#include "core/FileManager.h"
#include "core/QXReport.h"
#include "fixtures/ArtWriter.h"
#include "fixtures/InstallWriter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Colour c is base + c, so a record read from the wrong place shows at once: Ramp(0x100) has 0x104
// at index 4 and 0x11F at index 31, which is also its table end.
qxfix::HueFixture Ramp(std::uint16_t base) {
    qxfix::HueFixture hue;
    for (int c = 0; c < 32; ++c) hue.colors[c] = static_cast<std::uint16_t>(base + c);
    hue.tableStart = static_cast<std::uint16_t>(base);
    hue.tableEnd = static_cast<std::uint16_t>(base + 31);
    hue.name = "ramp";
    return hue;
}

TEST(HueTable, RecordsFillTheTableInFileOrderPastEachGroupHeader) {
    std::vector<qxfix::HueFixture> hues(3000);
    // Eight records form a group behind a 4-byte header. Records 7 and 8 lie on either side of the
    // second header, so a header not skipped would shift record 8, and 2999 is the last record.
    for (int i : {0, 7, 8, 9, 2999}) hues[i] = Ramp(static_cast<std::uint16_t>(100 + i));
    hues[9].name = std::string(20, 'n'); // a name filling all 20 bytes, unterminated
    ASSERT_EQ(HueManager::LoadImage(qxfix::MakeHuesFile(hues)), 3000);

    for (int i : {0, 7, 8, 9, 2999}) {
        const HueRecord* hue = HueManager::Find(i);
        ASSERT_NE(hue, nullptr);
        EXPECT_EQ(hue->colors[0], 100 + i) << i;
        EXPECT_EQ(hue->colors[31], 131 + i) << i;
        EXPECT_EQ(hue->tableStart, 100 + i);
        EXPECT_EQ(hue->tableEnd, 131 + i);
    }
    // The name has no terminator, so its 20 bytes are compared by length and not as a string.
    EXPECT_EQ(std::memcmp(HueManager::Find(9)->name, "nnnnnnnnnnnnnnnnnnnn", 20), 0);
    EXPECT_STREQ(HueManager::Find(0)->name, "ramp");
    EXPECT_EQ(HueManager::Find(3000), nullptr);
    EXPECT_EQ(HueManager::Find(-1), nullptr);
}

TEST(HueTable, FixUpMakesTransparentAndHighBitColoursOne) {
    // 0x7FE0 is the highest base whose ramp stays within 15 bits: its last colour is 0x7FFF. So
    // only the colours planted below need repair.
    std::vector<qxfix::HueFixture> hues(2, Ramp(0x7FE0));
    hues[0].colors[5] = 0;
    hues[0].colors[6] = 0x8001;
    hues[0].colors[7] = 0x7FFF;
    hues[1].tableStart = 0; // table words are not colours
    HueManager::LoadImage(qxfix::MakeHuesFile(hues));
    HueManager::FixUpColors();

    const HueRecord& hue = *HueManager::Find(0);
    EXPECT_EQ(hue.colors[5], 1);
    EXPECT_EQ(hue.colors[6], 1);
    EXPECT_EQ(hue.colors[7], 0x7FFF);
    EXPECT_EQ(hue.colors[8], 0x7FE8);
    EXPECT_EQ(HueManager::Find(1)->tableStart, 0);
    EXPECT_EQ(HueManager::Find(2)->colors[0], 1); // an all-zero record from the file
}

TEST(HueTable, TruncatedImageKeepsTheWholeRecordsAndClearsTheRest) {
    std::vector<qxfix::HueFixture> hues(20, Ramp(500));
    qxfix::Bytes image = qxfix::MakeHuesFile(hues);
    // The first group gives records 0 to 7, the next header and two records give 8 and 9, and 10
    // stray bytes begin record 10 without completing it.
    image.resize(HueManager::kGroupBytes + 4 + 2 * HueManager::kRecordBytes + 10); // records 0-9 and part of 10
    // An old value in the cut record shows that loading clears it instead of leaving the earlier
    // contents.
    HueManager::Records()[10].colors[0] = 77;
    EXPECT_EQ(HueManager::LoadImage(image), 10);
    EXPECT_EQ(HueManager::Find(9)->colors[3], 503);
    EXPECT_EQ(HueManager::Find(10)->colors[0], 0);
}

TEST(HueManagerStartup, LoadsHuesMulFromTheSearchPathsAndFixesItUp) {
    qxfix::InstallOptions options;
    options.hues = {Ramp(0x100), Ramp(0x200)};
    options.hues[0].colors[5] = 0;
    options.hues[1].colors[31] = 0x8001;
    qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"), options);
    FileManager::startup();
    HueManager::startup();

    EXPECT_EQ(HueManager::Find(0)->colors[4], 0x104);
    EXPECT_EQ(HueManager::Find(0)->colors[5], 1);
    EXPECT_EQ(HueManager::Find(1)->colors[30], 0x21E);
    EXPECT_EQ(HueManager::Find(1)->colors[31], 1);
    EXPECT_EQ(HueManager::Find(2999)->colors[0], 1);
    EXPECT_EQ(qxtest::ReadFile(QXReport::reportFilePath()).find("cannot open file"), std::string::npos);
}

TEST(HueManagerStartup, MissingFileLogsAndPaintsEveryHueColourOne) {
    qxfix::InstallOptions options;
    options.hues.clear();
    qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"), options);
    FileManager::startup();
    // The old colour must go even when no file can be read. The cleared records then pass through
    // the repair, which turns 0 into 1.
    HueManager::Records()[7].colors[3] = 0x1234;
    HueManager::startup();

    for (int i : {0, 7, 2999})
        for (int c : {0, 3, 31}) EXPECT_EQ(HueManager::Find(i)->colors[c], 1);
    EXPECT_NE(qxtest::ReadFile(QXReport::reportFilePath())
                  .find("QXReport::error: File:HueManager.cpp, Function:HueManager::CHueManager(): cannot open file ''. "
                        "in-game colours may no be correct.\n"),
              std::string::npos);
}

TEST(ParseColorString, Forms) {
    // Each 8-bit channel keeps its top five bits, so 0x08 becomes 1 and "#080808" gives 0x0421.
    // Missing hex digits count as 0 on the right: "#F" is red 0xF0, then 30, then 0x7800. Decimal
    // texts hold the same 24-bit value, so 16711680 is 0xFF0000. Negative numbers come back
    // unchanged, and a number too large gives white.
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"#FFFFFF", 0x7FFF}, {"#ffffff", 0x7FFF}, {"#000000", 0}, {"#FF0000", 0x7C00}, {"#00ff00", 0x03E0},
        {"#0000FF", 0x001F}, {"#080808", 0x0421}, {"#zzFF00", 0x03E0}, // non-hex digits count as 0
        {"#F", 0x7800}, {"#", 0}, {"#FFFF", 0x7FE0},                     // short texts: missing digits are 0
        {"16711680", 0x7C00}, {"65280", 0x03E0}, {"255", 0x001F}, {"0", 0}, {"", 0}, {"abc", 0},
        {"-20", -20}, {"-0", 0}, {"-", 0}, {"99999999999999", 0x7FFF},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseColorString(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ParseColorString, NeverReadsPastTheGivenLength) {
    const char text[] = {'#', 'F', 'F', 'F', 'F', 'F', 'F'}; // the view ends before the last digits
    // The three characters are "#FF", which is full red alone. Reading on into the array would
    // give white, 0x7FFF.
    EXPECT_EQ(ParseColorString(std::string_view(text, 3)), 0x7C00);
}

} // namespace
