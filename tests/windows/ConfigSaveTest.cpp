// Rewriting the whole configuration from the option tables.
#include "core/CApp.h"
#include "core/CharacterFolder.h"
#include "core/Config.h"
#include "fixtures/InstallWriter.h"
#include "support/TestEnvironment.h"
#include "windows/OptionValues.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The current test's install folder. File names are appended to it directly, so it has to end with
// a separator.
std::string g_folder;

// Each call makes a fresh folder, so a test never sees a configuration written by another one.
void install(const std::string& qxcfg) {
    g_folder = qxfix::WriteInstallFolder(qxtest::MakeTempDir("install")).folder;
    qxtest::WriteFile(g_folder + "qx.cfg", qxcfg);
}

// The file's lines, each of which must end in CR LF.
std::vector<std::string> lines(const std::string& path) {
    const std::string text = qxtest::ReadFile(path);
    std::vector<std::string> out;
    std::size_t start = 0;
    // Each round takes the text up to the next CR LF and steps over those two characters. For
    // "a\r\nb" it yields "a" and stops with start at 3 while the size is 4, so the check below
    // fails.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        out.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "a line without CR LF in " << path;
    return out;
}

// Compares whole lines, letter case included, so "Sound=off" and "sound=off" are different
// entries. The result is npos if no line is equal.
std::size_t indexOf(const std::vector<std::string>& v, const std::string& line) {
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] == line) return i;
    return std::string::npos;
}

const std::string kSeparator = ";------------------------------";

} // namespace

TEST(ConfigSave, OtherKeysComeFirstThenTheSeparatorAndTheOptions) {
    // Mixes what a save must sort out: foreign keys, an old separator in the middle, an option's
    // own line, a key that only begins an option's name, the same key in another case, and blank
    // lines at the end. The old separator and the blank lines must not survive as foreign lines.
    install("CacheSize=20\r\n" + kSeparator + "\r\nSound=off\r\nMouse=fast\r\nsound=off\r\nLastServerID=3\r\n\r\n\r\n");
    // The file says off, so a written "Sound=on" shows that the values come from memory and not
    // from the old file.
    cfg::Sound = true;
    // All three channels of 0x7FFF are 31, and 31 * 8 = 248 = 0xf8, which gives "#f8f8f8" in the
    // file. Hues and negative gump numbers are written as plain decimals instead.
    cfg::ChatColorText = 0x7FFF;           // a colour, away from its default
    cfg::HighlightColorEnemy = 1153;       // a hue
    cfg::ChatColorTextBackground = -2001;  // gump art behind the text
    std::strcpy(cfg::GamePlayWindowSize, "800x600");

    SaveConfigOptions();

    const auto v = lines(g_folder + "qx.cfg");
    // The comparison below takes four lines from the start, so the test stops here if there are
    // fewer.
    ASSERT_GE(v.size(), 4u);
    // Foreign lines keep their order above the one separator. A key is the options' own as the
    // getters find it: "Mouse" begins an option's name and is dropped, "sound" (another case) is kept.
    EXPECT_EQ((std::vector<std::string>(v.begin(), v.begin() + 4)),
              (std::vector<std::string>{"CacheSize=20", "sound=off", "LastServerID=3", kSeparator}));
    EXPECT_EQ(indexOf(v, "Sound=off"), std::string::npos);
    EXPECT_EQ(indexOf(v, "Mouse=fast"), std::string::npos);
    for (const char* line : {"Sound=on", "Music=on", "ChatColorText=#f8f8f8", "HighlightColorEnemy=1153",
                             "ChatColorTextBackground=-2001", "GamePlayWindowSize=800x600"})
        EXPECT_GT(indexOf(v, line), 3u) << line;
    // Options at their defaults are not written, booleans always are.
    EXPECT_EQ(indexOf(v, "SoundVol=255"), std::string::npos);
    EXPECT_EQ(indexOf(v, "FullScreenRes=640x480"), std::string::npos);

    // What was written reads back the same.
    cfg::ChatColorText = cfg::HighlightColorEnemy = cfg::ChatColorTextBackground = 0;
    // The three values were set to 0 first, so what is found afterwards can only come from the
    // file. The colour survives because dividing 0xf8 by 8 gives 31 again.
    CApp::readConfig("qx.cfg", false);
    EXPECT_EQ(cfg::ChatColorText, 0x7FFF);
    EXPECT_EQ(cfg::HighlightColorEnemy, 1153);
    EXPECT_EQ(cfg::ChatColorTextBackground, -2001);
}

TEST(ConfigSave, PasswordLinesFollowTheRememberChoiceAndTheCopyNeverHoldsThem) {
    // Three lines that have to do with the password and one, DefaultChar, that does not. The last
    // one shows that the rest of the file is left alone.
    const std::string account = "AcctPassword=kept\r\nRememberAcctPW=yes\r\nNumPassTries=3\r\nDefaultChar=2\r\n";
    install(account);
    std::strcpy(CApp::acctID, "acct");
    std::strcpy(ShardName, "Shard");
    std::strcpy(CApp::name, "Hero");
    // The account, shard and character names set above form the folders of this path, so all three
    // are needed before the save can find the character's copy.
    const std::string copy = g_folder + "Desktop/acct/Shard/Hero/qx.cfg";
    // The copy is written in advance because saving rewrites only files that already exist.
    qxtest::WriteFile(copy, account);

    cfg::RememberAcctPW = true;
    passwordSavingOff = false;
    SaveConfigOptions();
    auto main = lines(g_folder + "qx.cfg");
    // The password was never set in memory. It is carried over from the old file, while
    // RememberAcctPW is written anew as an option, which turns "yes" into "on".
    EXPECT_NE(indexOf(main, "AcctPassword=kept"), std::string::npos);
    EXPECT_NE(indexOf(main, "RememberAcctPW=on"), std::string::npos);
    auto character = lines(copy);
    ASSERT_GE(character.size(), 2u);
    // DefaultChar is the only foreign line left in the copy, directly above the separator, even
    // though remembering is on.
    EXPECT_EQ(character[0], "DefaultChar=2");
    EXPECT_EQ(character[1], kSeparator);
    for (const char* name : {"AcctPassword", "RememberAcctPW", "NumPassTries"})
        for (const std::string& line : character) EXPECT_NE(line.rfind(name, 0), 0u) << line;

    // RememberAcctPW is still true here, so this flag overrides the choice. The second save must
    // also remove the lines that the first one wrote.
    passwordSavingOff = true;
    SaveConfigOptions();
    main = lines(g_folder + "qx.cfg");
    for (const char* name : {"AcctPassword", "RememberAcctPW", "NumPassTries"})
        for (const std::string& line : main) EXPECT_NE(line.rfind(name, 0), 0u) << line;
}

TEST(ConfigSave, MissingFilesAreNotCreated) {
    install("Sound=on\r\n");
    // Removes the file that install() has just written, leaving a folder without a configuration.
    std::filesystem::remove(g_folder + "qx.cfg");
    std::strcpy(ShardName, "Shard");
    std::strcpy(CApp::name, "Hero");
    SaveConfigOptions();
    EXPECT_FALSE(std::filesystem::exists(g_folder + "qx.cfg"));
    // The names set above would give a path for the character's copy, but not even its outermost
    // folder may appear.
    EXPECT_FALSE(std::filesystem::exists(g_folder + "Desktop"));
}
