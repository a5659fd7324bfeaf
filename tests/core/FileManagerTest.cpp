/*
 * Runs the static FileManager and the mapped-file classes CMMF and CMMF_Wr against folders made
 * for the test. A Tree writes an install folder and names a CD folder in the registry, so it is
 * made before startup() or the first open(). Tests then place files there, open them by name, and
 * compare contents, open-file records and log lines. Fatal errors end the process, so they run in
 * death tests, after echoLog() has let the child's stderr carry the message. A failed mapping
 * shows a message box, which the headless platform records.
 */
#include "core/FileManager.h"

#include "core/QXReport.h"
#include "fixtures/InstallWriter.h"
#include "platform/headless.h"
#include "platform/registry.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

constexpr const char* kInstallKey = "SOFTWARE\\Harrowfen Worlds Online\\Quendaro Online\\1.0";

std::string logText() { return qxtest::ReadFile(QXReport::reportFilePath()); }

// Fatal lines reach stderr, where the death tests match them.
void echoLog() { ::setenv("QX_LOG_STDERR", "1", 1); }

// An install folder and a CD folder ("<cd>/client/") named in the registry.
struct Tree {
    std::string install, cdClient;
    Tree() {
        const std::string root = qxtest::MakeTempDir("fm");
        install = qxfix::WriteInstallFolder(root + "/install").folder;
        const std::string cd = root + "/cd/";
        cdClient = cd + "client/";
        std::filesystem::create_directories(cdClient);
        platform::RegSetString(platform::RegRoot::LocalMachine, kInstallKey, "InstCDPath", cd);
    }
};

// Reads from the current position until fread returns 0, so an error looks like the end of the
// file; f stays open for the caller.
std::string readAll(FILE* f) {
    std::string s;
    char buf[256];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    return s;
}

TEST(FileManager, SearchPathsInOrderWithCaseAndSeparatorMapping) {
    Tree t;
    qxtest::WriteFile(t.install + "both.txt", "install");
    qxtest::WriteFile(t.cdClient + "both.txt", "cd");
    qxtest::WriteFile(t.cdClient + "cdonly.txt", "cd only");
    qxtest::WriteFile(t.install + "tutorial/tut.txt", "tutorial");
    qxtest::WriteFile(t.cdClient + "Language/CdLang.IFF", "lang");
    FileManager::startup();

    const auto& paths = FileManager::searchPaths();
    ASSERT_EQ(paths.size(), 4u);
    EXPECT_EQ(std::string(paths[0].path), t.install);
    EXPECT_EQ(std::string(paths[1].path), t.cdClient);
    EXPECT_EQ(std::string(paths[2].path), t.install + "tutorial/");
    EXPECT_EQ(std::string(paths[3].path), t.cdClient + "tutorial/");

    // both.txt lies in both folders and the install copy wins; tut.txt is found through the third
    // path. In the CdLang case the backslash becomes a separator and letter case is ignored, yet
    // the actual path has the spelling on disk.
    struct Case {
        const char* name;
        std::string content, actual;
    } cases[] = {
        {"both.txt", "install", t.install + "both.txt"},
        {"cdonly.txt", "cd only", t.cdClient + "cdonly.txt"},
        {"tut.txt", "tutorial", t.install + "tutorial/tut.txt"},
        {"language\\cdlang.iff", "lang", t.cdClient + "Language/CdLang.IFF"},
        {"BOTH.TXT", "install", t.install + "both.txt"},
    };
    for (const auto& c : cases) {
        FILE* f = FileManager::open(c.name, "rb");
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_EQ(readAll(f), c.content) << c.name;
        EXPECT_EQ(FileManager::actualPath(f), c.actual) << c.name;
        FileManager::close(f);
    }
    EXPECT_EQ(FileManager::open("missing.txt", "rb"), nullptr);
    EXPECT_NE(logText().find("even by ignoring case"), std::string::npos);
}

TEST(FileManager, ConfiguredPathsComeLastAndTheEleventhIsFatal) {
    Tree t;
    const std::string extra = qxtest::MakeTempDir("extra") + "/";
    qxtest::WriteFile(extra + "only.txt", "extra");
    qxtest::WriteFile(t.install + "tutorial/only.txt", "tutorial");
    FileManager::startup();
    // This becomes the fifth path, behind the install folder's tutorial/, so the tutorial copy of
    // only.txt still wins.
    FileManager::addSearchPath(extra.c_str(), 1, 0);
    FILE* f = FileManager::open("only.txt", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(readAll(f), "tutorial");
    FileManager::close(f);

    // Four paths from startup() and the one above make five; i = 5 to 9 adds five more and fills
    // the list at ten. The same folder added again takes a new entry.
    for (int i = 5; i < 10; ++i) FileManager::addSearchPath(extra.c_str(), 1, 0);
    EXPECT_EQ(FileManager::searchPaths().size(), 10u);
    echoLog();
    EXPECT_EXIT(FileManager::addSearchPath(extra.c_str(), 1, 0), testing::ExitedWithCode(1),
                "numSearchPaths >= MAX_SEARCH_PATHS");
    // The exit above happened in a child process, so the list here still holds ten. The length
    // message shows that a name of 512 characters is refused before the count is looked at.
    EXPECT_EXIT(FileManager::addSearchPath(std::string(512, 'a').c_str(), 1, 0), testing::ExitedWithCode(1),
                "strlen\\(new_path\\) >= SearchPathInfo::MAX_PATH_LENGTH");
}

TEST(FileManager, ReopeningANameKeepsOneRecordAndClosesTheOldFile) {
    Tree t;
    qxtest::WriteFile(t.install + "a.txt", "abc");
    FILE* first = FileManager::open("a.txt", "rb");
    ASSERT_NE(first, nullptr);
    // Names are matched without regard to case, so this reuses the record of a.txt and moves it to
    // the new handle; first must not be used afterwards.
    FILE* second = FileManager::open("A.TXT", "rb");
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(FileManager::openFiles().size(), 1u);
    const auto& r = FileManager::openFiles()[0];
    EXPECT_EQ(r.timesOpened, 2);
    EXPECT_EQ(r.size, 3);
    EXPECT_TRUE(r.open);
    EXPECT_EQ(r.file, second);

    char buf[3];
    EXPECT_EQ(FileManager::read(buf, 1, 3, second), 3u);
    // At the end of the file read returns 0 but still counts as a read, hence reads == 2.
    EXPECT_EQ(FileManager::read(buf, 1, 3, second), 0u);
    EXPECT_EQ(r.reads, 2);

    FileManager::close(nullptr);
    FileManager::close(second);
    EXPECT_FALSE(r.open);
    EXPECT_EQ(r.timesOpened, 2);
    // The record outlives the close, marked as not open, and a second close is just logged. A seek
    // on the same handle is fatal instead.
    FileManager::close(second);
    EXPECT_EQ(QXReport::lastLine(), "FileManager::close: trying to close unopened or unknown file!\n");
    echoLog();
    EXPECT_EXIT(FileManager::seek(second, 0, SEEK_SET), testing::ExitedWithCode(1), "unopened or unknown file");
}

TEST(FileManager, WritingCreatesInTheInstallFolderAndFindsFoldersIgnoringCase) {
    Tree t;
    std::filesystem::create_directories(t.install + "Desktop/Acct");
    FILE* f = FileManager::open("desktop\\acct\\new.txt", "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(FileManager::write("xy", 1, 2, f), 2u);
    FileManager::close(f);
    EXPECT_EQ(qxtest::ReadFile(t.install + "Desktop/Acct/new.txt"), "xy");
}

TEST(FileManager, LoadChecksSizeAgainstTheBuffer) {
    Tree t;
    qxtest::WriteFile(t.install + "four.bin", "1234");
    qxtest::WriteFile(t.install + "empty.bin", "");

    // No length is passed: load takes the buffer's size from the array type, and an exact fit is
    // accepted.
    std::uint8_t exact[4] = {};
    EXPECT_EQ(FileManager::load("four.bin", exact), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(exact), 4), "1234");

    // Four bytes do not fit in three: load returns 0, leaves the first byte at 9 and closes the
    // file.
    std::uint8_t small[3] = {9, 9, 9};
    EXPECT_EQ(FileManager::load("four.bin", small), 0);
    EXPECT_EQ(small[0], 9);
    EXPECT_FALSE(FileManager::openFiles()[0].open);

    std::vector<std::uint8_t> whole;
    EXPECT_EQ(FileManager::load("four.bin", whole), 4);
    EXPECT_EQ(whole.size(), 4u);

    // An empty file and a missing one both return 0; the log tells them apart.
    EXPECT_EQ(FileManager::load("empty.bin", whole), 0);
    EXPECT_NE(logText().find("QXReport::error: FileManager::load: len=0.\n"), std::string::npos);
    EXPECT_EQ(FileManager::load("missing.bin", whole), 0);
    EXPECT_EQ(QXReport::lastLine(), "FileManager::load: failed to load 'missing.bin'.\n");
}

TEST(FileManager, MissingInstallIsFatal) {
    qxtest::MakeTempDir("none");
    ::setenv("QX_REGISTRY_FILE", (qxtest::ScratchDir() + "/none/registry.txt").c_str(), 1);
    echoLog();
    EXPECT_EXIT(FileManager::startup(), testing::ExitedWithCode(1), "does not appear to be installed correctly");
}

TEST(CMMF, MapsWholeFilesAndReportsFailures) {
    Tree t;
    qxtest::WriteFile(t.install + "Sample.MUL", "0123456789");
    {
        CMMF map((t.install + "sample.mul").c_str());
        const std::uint8_t* view = map.Open();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(map.size(), 10);
        char out[8] = {};
        // Eight bytes are asked for at offset 7 of 10, so the copy is cut to three, and the zeroed
        // buffer ends the string. At offset 10 nothing is left and out keeps its old text.
        map.Read(7, 8, out);
        EXPECT_EQ(std::string(out), "789");
        map.Read(10, 1, out);
        EXPECT_EQ(std::string(out), "789");
    }

    const std::string missing = t.install + "missing.mul";
    CMMF none(missing.c_str());
    EXPECT_EQ(none.Open(), nullptr);
    const auto& boxes = platform::headless::MessageBoxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, "Failed to open mmf " + missing + ": Error 2.");
    EXPECT_EQ(boxes.back().caption, "MMF Error");

    echoLog();
    EXPECT_EXIT(CMMF(nullptr), testing::ExitedWithCode(1), "CMMF::setName: new_name == NULL");
}

TEST(CMMF, WritableMapHasTheFixedSizeAndPersists) {
    Tree t;
    const std::string path = t.install + "cache0.qx";
    {
        // The file is created with the size given. The map goes out of scope before the bytes are
        // read back, and the marks at both ends show that the full length persists.
        CMMF_Wr map(path.c_str(), 4096);
        std::uint8_t* view = map.Open();
        ASSERT_NE(view, nullptr);
        view[0] = 'Q';
        view[4095] = 'X';
    }
    const std::string bytes = qxtest::ReadFile(path);
    ASSERT_EQ(bytes.size(), 4096u);
    EXPECT_EQ(bytes.front(), 'Q');
    EXPECT_EQ(bytes.back(), 'X');

    CMMF_Wr bad((t.install + "no/such/folder/cache1.qx").c_str(), 16);
    EXPECT_EQ(bad.Open(), nullptr);
    ASSERT_FALSE(platform::headless::MessageBoxes().empty());
    EXPECT_EQ(platform::headless::MessageBoxes().back().caption, "MMF Error");
}

} // namespace
