// Skill groups in "skillgrp.mul": the file's valid and malformed forms, the save and load round
// trip under the character's folder and the plain name, and folders that cannot be written. Also
// the lock buttons and the skill-change reports.
#include "core/CApp.h"
#include "core/CharacterFolder.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "core/QXReport.h"
#include "fixtures/SkillFiles.h"
#include "gumps/GumpManager.h"
#include "gumps/TextManager.h"
#include "login/SkillNames.h"
#include "net/StatusHandlers.h"
#include "platform/paths.h"
#include "support/GumpTestSupport.h"
#include "windows/SkillGroups.h"
#include "windows/SkillStateButton.h"
#include "world/WorldSeams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Packets that reach the sink, oldest first. The fixture empties the list before each test, so a
// test can check its size as the number of packets sent since it began.
std::vector<Bytes> g_sent;
// Copies the bytes, because a span only refers to the sender's buffer and the tests read the
// packets after the send has returned.
void capture(std::span<std::uint8_t> p) { g_sent.emplace_back(p.begin(), p.end()); }

// The skill and state of a skill-lock packet of 6 bytes; (-1, -1) for any other.
std::pair<int, int> lockSent(const Bytes& p) {
    // The size is tested first, so an empty or short packet is never indexed. The skill number
    // stands high byte first: bytes 0x00 0x04 give skill 4.
    if (p.size() != 6 || p[0] != 0x3A) return {-1, -1};
    return {(p[3] << 8) | p[4], p[5]};
}

// A file that is missing or cannot be opened reads as an empty vector, so comparing it with
// expected contents fails instead of throwing.
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces what the file held. The stream is a temporary that closes at the end of the statement,
// so the bytes are in the file before the caller loads it.
void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Runs each test with the packet sink attached and no shard or character name. Tests that need the
// character's own file call UseCharacterFolder first.
class SkillFiles : public ::testing::Test {
protected:
    void SetUp() override {
        gumptest::Start();
        LoadSkillNames();
        install = FileManager::getHDPath();
        // Both names are globals that outlive a test. With them empty, a test starts out on the
        // plain file in the install folder.
        ShardName[0] = '\0';
        CApp::name[0] = '\0';
        g_sent.clear();
        SetWorldPacketSink(&capture);
    }
    void TearDown() override {
        SetWorldPacketSink(nullptr);
        ShardName[0] = '\0';
        CApp::name[0] = '\0';
        gumptest::CloseWindowsAndWorld();
    }
    void UseCharacterFolder() {
        std::strcpy(ShardName, "Test Shard");
        std::strcpy(CApp::name, "Hero");
    }
    // Built anew on each call from the names set at that moment, so call it after
    // UseCharacterFolder. The parts are joined without adding a separator.
    std::string characterFile() const { return install + CharacterFilePath(kSkillGroupsFile); }

    std::string install;
};

TEST_F(SkillFiles, FilesBecomeGroups) {
    struct Case {
        const char* what;
        Bytes file;
        // Includes group 0, whose name is not in the file: count 3 goes with two stored names.
        int count;
        std::vector<std::string> names; // groups 1 onwards
        std::vector<int> groups;        // of slots 0, 1, 2
    };
    // The order matters. The cases expected to be ignored follow ones that load groups, so their
    // count of 1 also shows that a refused file puts the defaults back and does not leave the
    // previous groups standing. In the first case, count 3 allows group numbers 0 to 2, so slot
    // 2's number 3 becomes 0.
    const std::vector<Case> cases = {
        {"valid, a group number outside the count goes to group 0",
         qxfix::SkillGroupsFile(3, {"Fighting", "Magic"}, {2, 1, 3}), 3, {"Fighting", "Magic"}, {2, 1, 0}},
        {"a negative group number goes to group 0", qxfix::SkillGroupsFile(2, {"Fighting"}, {-1, 1, 0}), 2,
         {"Fighting"}, {0, 1, 0}},
        {"count 0 is ignored", qxfix::SkillGroupsFile(0, {}, {}), 1, {}, {0, 0, 0}},
        {"count 13 is ignored", qxfix::SkillGroupsFile(13, std::vector<std::string>(12, "G"), {5, 5, 5}), 1, {},
         {0, 0, 0}},
        {"names without a zero end after 16 characters", qxfix::SkillGroupsWithUnterminatedNames(), 3,
         {"ABCDEFGHIJKLMNOP", "0123456789abcdef"}, {1, 2, 1}},
        {"a file shorter than its count says is ignored", qxfix::SkillGroupsCutShort(), 1, {}, {0, 0, 0}},
        {"three bytes are ignored", Bytes{2, 0, 0}, 1, {}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(install + kSkillGroupsFile, c.file);
        LoadSkillGroups();
        EXPECT_EQ(g_skillGroups.count, c.count);
        EXPECT_STREQ(g_skillGroups.names[0], "Miscellaneous");
        // Compares up to the zero end. The 16-character names therefore match only if the loader
        // ends them itself, since that file has no zero after them.
        for (std::size_t g = 0; g < c.names.size(); ++g) EXPECT_EQ(g_skillGroups.names[g + 1], c.names[g]);
        for (std::size_t s = 0; s < c.groups.size(); ++s) EXPECT_EQ(g_skillGroups.groupOf[s], c.groups[s]) << s;
        // A slot beyond the three that the cases list, which must stay in group 0 whatever file
        // was loaded.
        EXPECT_EQ(g_skillGroups.groupOf[49], 0);
    }
}

TEST_F(SkillFiles, SavedGroupsComeBackAndGoToTheCharactersOwnFile) {
    writeFile(install + kSkillGroupsFile, qxfix::SkillGroupsFile(2, {"Plain"}, {1}));
    UseCharacterFolder();
    LoadSkillGroups();
    EXPECT_STREQ(g_skillGroups.names[1], "Plain") << "no character file yet: the plain one";
    g_skillGroups.count = 3;
    // Exactly 16 characters, the longest name that fits a 17-byte field with its zero end.
    std::strcpy(g_skillGroups.names[2], "Sixteen chars ok");
    g_skillGroups.groupOf[7] = 2;
    std::strcpy(g_skillGroups.names[0], "Renamed");
    ASSERT_TRUE(SaveSkillGroups());
    const Bytes saved = readFile(characterFile());
    // The count takes 4 bytes, each of the two named groups 17, and the slots' group numbers 200:
    // 238 in all. A third name field for group 0 would make it 255.
    ASSERT_EQ(saved.size(), 4u + 2 * 17 + 200);
    EXPECT_EQ(readFile(install + kSkillGroupsFile), qxfix::SkillGroupsFile(2, {"Plain"}, {1})) << "plain file kept";

    // Puts the defaults in memory first, so that what is checked below can only have come from the
    // saved file.
    g_skillGroups = DefaultSkillGroups();
    LoadSkillGroups();
    EXPECT_EQ(g_skillGroups.count, 3);
    EXPECT_STREQ(g_skillGroups.names[0], "Miscellaneous") << "group 0's name is not stored";
    EXPECT_STREQ(g_skillGroups.names[2], "Sixteen chars ok");
    EXPECT_EQ(g_skillGroups.groupOf[7], 2);
    // This 1 came from the plain file and was carried into the character's file by the save.
    EXPECT_EQ(g_skillGroups.groupOf[0], 1);
}

TEST_F(SkillFiles, FoldersThatCannotBeWrittenAreLoggedAndTheOldFilesStay) {
    UseCharacterFolder();
    // The same old contents go into both files, so a write to either one would show.
    const Bytes old = qxfix::SkillGroupsFile(2, {"Old"}, {1});
    std::filesystem::create_directories(std::filesystem::path(characterFile()).parent_path());
    writeFile(characterFile(), old);
    writeFile(install + kSkillGroupsFile, old);
    // The temporary file of each write (the name and ".tmp<process id>") cannot be made: a folder
    // stands in its way, which stops root as well.
    const std::string tmp = ".tmp" + std::filesystem::read_symlink("/proc/self").string();
    // The save writes to a temporary name first. A folder of that name makes opening it fail even
    // for root, whom file permissions would not stop. Both possible targets are blocked.
    std::filesystem::create_directory(characterFile() + tmp);
    std::filesystem::create_directory(install + kSkillGroupsFile + tmp);
    // Differs from the count of 2 in the old files, so a save that got through would change their
    // bytes.
    g_skillGroups.count = 1;
    EXPECT_FALSE(SaveSkillGroups());
    EXPECT_NE(QXReport::lastLine().find("SaveSkillGroups: cannot open file 'skillgump.mul' for writing."),
              std::string::npos);
    EXPECT_EQ(readFile(characterFile()), old);
    EXPECT_EQ(readFile(install + kSkillGroupsFile), old);
}

TEST_F(SkillFiles, LocksCycleAndTellTheServer) {
    g_skills.values[4].lock = 0;
    // The button works through the pointer it is given, so its clicks change the player's table
    // directly.
    SkillStateButton button(4, 0, &g_skills.values[4].lock, false);
    EXPECT_EQ(button.normalArt, SkillStateButton::kRisingArt);
    // State 0 steps to 1, then 2, then back to 0. Each click sends one packet, which carries the
    // new state, not the one before the click.
    for (int expected : {1, 2, 0}) {
        button.OnLButtonUp(5, 5);
        EXPECT_EQ(g_skills.values[4].lock, expected);
        ASSERT_FALSE(g_sent.empty());
        EXPECT_EQ(lockSent(g_sent.back()), std::make_pair(4, expected));
    }
    // Refresh picks the art from the state again and sends nothing, so the count stays at the
    // three clicks.
    button.Refresh();
    EXPECT_EQ(button.normalArt, SkillStateButton::kRisingArt);
    EXPECT_EQ(g_sent.size(), 3u);
}

TEST_F(SkillFiles, AStateOutsideTheCycleShowsNoArtAndIsKept) {
    std::uint8_t lock = 7;
    SkillStateButton button(9, 7, &lock, false);
    EXPECT_EQ(button.normalArt, 0);
    EXPECT_EQ(button.width, 0);
    // The click leaves 7 as it is but still sends a packet with that state.
    button.OnLButtonUp(1, 1);
    EXPECT_EQ(lock, 7);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(lockSent(g_sent[0]), std::make_pair(9, 7));
}

// The button gets its own byte, set differently from the player's table, so a click that changed
// either one would be noticed.
TEST_F(SkillFiles, AReadOnlyLockShowsItsStateAndSendsNothing) {
    std::uint8_t own = 1;
    g_skills.values[3].lock = 0;
    SkillStateButton button(3, 1, &own, true);
    EXPECT_EQ(button.normalArt, SkillStateButton::kFallingArt);
    button.OnLButtonUp(1, 1);
    EXPECT_EQ(own, 1);
    EXPECT_EQ(g_skills.values[3].lock, 0);
    EXPECT_TRUE(g_sent.empty());
}

// The journal's newest line, which every system message leaves.
std::string newestLine() {
    // There is no newest entry while the journal is empty, and that reads as an empty line.
    const JournalEntry* e = TextManager::Newest();
    return e ? e->text : "";
}

TEST_F(SkillFiles, SkillChangesAreReportedOnceTheyAddUpToTheSetting) {
    ASSERT_GT(g_skillNames.count, 0);
    const std::string name = g_skillNames.names[2];
    struct Step {
        int newValue;
        const char* report; // empty: silent
    };
    struct Case {
        int threshold;
        int start;
        std::vector<Step> steps;
    };
    const std::string up = "Your skill in " + name + " has increased by ";
    const std::string down = "Your skill in " + name + " has decreased by ";
    // Values are in tenths of a percent, so 501 is 50.1%. With threshold 5, the fifth rise of 0.1
    // brings the sum to 5 and is reported, yet the text gives only that last change. In the third
    // case +1, +1 and -3 sum to -1, which stays silent; adding sizes without signs would reach 5.
    // The last case changes by 256, more than one byte holds.
    const std::vector<Case> cases = {
        {1, 500, {{501, "0.1%.  It is now 50.1%."}, {500, "-0.1%.  It is now 50.0%."}, {500, ""}}},
        {5, 500, {{501, ""}, {502, ""}, {503, ""}, {504, ""}, {505, "0.1%.  It is now 50.5%."}}},
        {5, 500, {{501, ""}, {502, ""}, {499, ""}}},
        {100, 100, {{300, "20.0%.  It is now 30.0%."}}},
        {1, 100, {{356, "25.6%.  It is now 35.6%."}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold);
        cfg::SkillReportDiff = c.threshold;
        // The sums live on between calls, so those of the previous case would bring the first
        // report here too early.
        ResetSkillChangeSums();
        g_skills.values[2].value = static_cast<std::uint16_t>(c.start);
        for (const Step& s : c.steps) {
            const std::string before = newestLine();
            // Called while the table still holds the old value, from which the change is measured.
            // The new value is stored only afterwards, as the next step's starting point.
            ShowSkillChange(2, s.newValue);
            const int change = s.newValue - g_skills.values[2].value;
            g_skills.values[2].value = static_cast<std::uint16_t>(s.newValue);
            if (!*s.report) {
                EXPECT_EQ(newestLine(), before) << s.newValue;
                continue;
            }
            // The minus sign only marks a decrease in the table above. The message says "decreased
            // by" and gives the amount without a sign.
            const std::string text = s.report[0] == '-' ? s.report + 1 : s.report;
            EXPECT_EQ(newestLine(), (change > 0 ? up : down) + text) << s.newValue;
            EXPECT_EQ(TextManager::Newest()->hue, 88);
        }
    }
}

} // namespace
