#include "core/CApp.h"
#include "core/CharacterFolder.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "core/OptionTables.h"
#include "core/StoredPassword.h"
#include "core/WinApp.h"
#include "fixtures/InstallWriter.h"
#include "platform/messages.h"
#include "render/GraphicManager.h"
#include "render/Surfaces.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace {

// An install folder whose qx.cfg holds exactly the given bytes.
std::string installWith(const std::string& qxcfg) {
    const std::string folder = qxfix::WriteInstallFolder(qxtest::MakeTempDir("install")).folder;
    qxtest::WriteFile(folder + "qx.cfg", qxcfg);
    return folder;
}

void readLines(const std::string& lines) {
    const std::string folder = installWith(lines);
    (void)folder;
    CApp::readConfig("qx.cfg", true);
}

TEST(ConfigReader, KeysAndLineSyntax) {
    struct Case {
        const char* lines;
        std::function<bool()> holds;
    } cases[] = {
        {"Music=no\r\n", [] { return !cfg::Music; }},
        {"music=YES\r\n", [] { return cfg::Music; }},
        {"Music =on\r\n", [] { return !cfg::Music; }}, // the value read is "=on"
        {"  =Music=on\r\n", [] { return cfg::Music; }},
        {"Sound=off\tcomment\r\n", [] { return !cfg::Sound; }},
        {";------------------------------\r\n# Sound=on\r\nSound=\r\n\r\n", [] { return !cfg::Sound; }},
        {"Sound=on\nSound=off\n", [] { return !cfg::Sound; }},
        {"FullScreenRes=1024x768 = big\r\n", [] { return std::string(cfg::FullScreenRes) == "1024x768 = big"; }},
        {"ObsceneWord=x\r\nSeason=1\r\n", [] { return true; }},
        {"ToolTipPreDelay=50\r\nPopupHelpPreDelay=99999\r\n",
         [] { return cfg::ToolTipPreDelay == 100 && cfg::PopupHelpPreDelay == 99999; }},
        {"SkillReportDiff=500\r\nLastServerID=-5\r\n", [] { return cfg::SkillReportDiff == 100 && cfg::LastServerID == 0; }},
        {"ToolTipFont=7\r\nPopupHelpTextFont=-3\r\n", [] { return cfg::ToolTipFont == 2 && cfg::PopupHelpTextFont == 0; }},
        {"SoundVol=99999999999999\r\n", [] { return cfg::SoundVol == 2147483647; }},
        {"DefaultChar=3\r\nDefaultChar=7\r\n", [] { return CApp::characterSlot == 3; }},
        {"NextLoginKey=258\r\n", [] { return cfg::NextLoginKey == 2; }},
        {"MouseThread=off\r\nMouse=medium\r\n", [] { return !cfg::MouseThread; }},
        {"Mouse=fast\r\n", [] { return cfg::MouseThread; }},
        {"MouseThread=medium\r\n", [] { return !cfg::MouseThread; }},
        {"MouseThread=FAST\r\nMouse=slow\r\nMouse=other\r\n", [] { return !cfg::MouseThread; }},
        {"PageFlip=gdi\r\n", [] { return !cfg::PageFlip && cfg::GDIFullScreen; }},
        {"GDIFullScreen=off\r\nPageFlip=gdi\r\n", [] { return !cfg::PageFlip && !cfg::GDIFullScreen; }},
        {"use565=on\r\n", [] { return cfg::use565; }},
        {"OrderCache=sound,STARTUP\r\n", [] { return cfg::OrderCacheOnStartup; }},
        {"OrderCache=sound\r\n", [] { return !cfg::OrderCacheOnStartup; }},
        {"GlobalQueue=yes\r\nGlobalQueue=no\r\n", [] { return cfg::GlobalQueue; }},
        {"EnableMessenger=TRUE\r\nQXMessengerPing=1\r\n", [] { return cfg::EnableMessenger && !cfg::QXMessengerPing; }},
        {"PopupHelpSticky=1\r\nPopupHelpEnabled=true\r\n", [] { return cfg::PopupHelpSticky && cfg::PopupHelpEnabled; }},
        {"PopupHelpPersistant=false\r\n", [] { return !cfg::PopupHelpPersistant; }},
        {"PopupHelpPersistant=maybe\r\n", [] { return cfg::PopupHelpPersistant; }},
        {"AllowWindowResize=0\r\nAllowWindowResize=perhaps\r\n", [] { return !cfg::AllowWindowResize; }},
        {"TranslationServer=1\r\nTranslationServerAutomatic=no\r\n",
         [] { return cfg::TranslationServer && !cfg::TranslationServerAutomatic; }},
        {"ChatColorText=#ff0000\r\nChatColorUserListBackground=-5\r\n",
         [] { return cfg::ChatColorText == 0x7C00 && cfg::ChatColorUserListBackground == -5; }},
        {"HighlightColorEnemy=38\r\n",
         [] { return cfg::HighlightColorEnemy == 38 && cfg::NotorietyHighlightColor[5] == ((38 >> 3) | 1); }},
        {"PartyMessageColor=200\r\n", [] { return cfg::PartyMessageColor == 200 && cfg::PartyMessageHue == 200; }},
        {"CircleTransPos=10,20\r\n", [] { return cfg::CircleTransPos && cfg::CircleTransPos->y == 20; }},
        {"HdUsage=cd\r\n", [] { return CApp::hdConfig == HDConfig::CD; }},
        {"HdUsage=MAX\r\n", [] { return CApp::hdConfig == HDConfig::MaxHD; }},
        {"PlayerName=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\r\n",
         [] { return std::string(CApp::name) == "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"; }},
        {"JournalSaveFile=journal.txt\r\n", [] { return cfg::SaveJournal && std::string(cfg::JournalSaveFile) == "journal.txt"; }},
        {"AcctID=player\r\nAcctLastName=Smith\r\n", [] { return std::string(CApp::acctLastName) == "Smith"; }},
    };
    // One install; each case only rewrites its qx.cfg.
    const std::string folder = installWith("");
    for (const auto& c : cases) {
        ASSERT_TRUE(qxtest::WriteFile(folder + "qx.cfg", c.lines));
        CApp::readConfig("qx.cfg", true);
        EXPECT_TRUE(c.holds()) << c.lines;
    }
}

TEST(ConfigReader, PlayWindowSizeChangesTheScreenBuffer) {
    readLines("GamePlayWindowSize=800x600\r\n");
    EXPECT_EQ(GraphicManager::getGameplayWindowPixelWidth(), 800);
    EXPECT_EQ(GraphicManager::getGameplayWindowPixelHeight(), 600);
    CWinApp::WndProc(1, platform::WM_SIZE, platform::SIZE_RESTORED, platform::MakeLParam(640, 480));
    EXPECT_EQ(g_screenWidth, 800);
    EXPECT_EQ(g_screenHeight, 600);

    readLines("GamePlayWindowSize=1024x768\r\n"); // unsupported: falls back to 640x480
    EXPECT_EQ(GraphicManager::getGameplayWindowPixelWidth(), 640);
    EXPECT_EQ(GraphicManager::getGameplayWindowPixelHeight(), 480);
    EXPECT_EQ(std::string(cfg::GamePlayWindowSize), "1024x768");
}

TEST(ConfigReader, LoginServersComeOnlyFromTheLoginList) {
    std::string lines;
    for (int i = 0; i < 10; ++i) lines += "LoginServer=10.0.0." + std::to_string(i) + ",7775\r\n";
    const std::string folder = installWith("LoginServer=1.2.3.4,7775\r\nBackupLoginServer=x,1\r\n");
    qxtest::WriteFile(folder + "login.cfg", lines + "BackupLoginServer=backup.example,7776\r\n");
    CApp::readConfig("qx.cfg", true);
    EXPECT_TRUE(cfg::LoginServer.empty());
    EXPECT_EQ(cfg::LoginServerIndex, -1);
    CApp::readConfig("login.cfg", false);
    ASSERT_EQ(cfg::LoginServer.size(), 8u);
    EXPECT_EQ(cfg::LoginServer[0], "10.0.0.0,7775");
    EXPECT_EQ(cfg::LoginServer[7], "10.0.0.7,7775");
    EXPECT_EQ(cfg::LoginServerIndex, 0);
    ASSERT_EQ(cfg::BackupLoginServer.size(), 1u);
}

TEST(ConfigReader, ConfiguredSearchPathsAreAddedOnce) {
    const std::string extra = qxtest::MakeTempDir("extra");
    qxtest::WriteFile(extra + "/extra.txt", "found");
    readLines("FileManagerAddSearchPath=" + extra + "\r\n");
    CApp::readConfig("qx.cfg", true); // read again after login
    // The install folder and its tutorial folder (no CD folder here), then the configured one.
    ASSERT_EQ(FileManager::searchPaths().size(), 3u);
    EXPECT_EQ(std::string(FileManager::searchPaths()[2].path), extra + "/");
    FILE* f = FileManager::open("extra.txt", "rb");
    EXPECT_NE(f, nullptr);
    FileManager::close(f);
}

// The names the server gave, set for the per-character folder.
void setCharacter(const char* account, const char* shard, const char* character) {
    std::snprintf(CApp::acctID, sizeof CApp::acctID, "%s", account);
    std::snprintf(ShardName, sizeof ShardName, "%s", shard);
    std::snprintf(CApp::name, sizeof CApp::name, "%s", character);
}

TEST(ConfigReader, PerCharacterCopySkipsAccountAndDisplayKeys) {
    const std::string folder = installWith("Music=on\r\n");
    setCharacter("acct", "Shard One", "Hero");
    qxtest::WriteFile(folder + "Desktop/acct/Shard One/Hero/qx.cfg",
                      "Music=off\r\nFullScreen=on\r\nRememberAcctPW=on\r\nGlobalQueue=on\r\nAcctPassword=pw\r\n"
                      "NextLoginKey=9\r\nTranslationServer=off\r\nTranslationServerTranslatorName=t\r\n"
                      "TranslationServerEngineDocumentType=d\r\nNumPassTries=3\r\nLoginServer=1.2.3.4,7775\r\n");
    CApp::readConfig("qx.cfg", true);
    EXPECT_FALSE(cfg::Music);
    EXPECT_FALSE(cfg::FullScreen);
    EXPECT_FALSE(cfg::RememberAcctPW);
    EXPECT_FALSE(cfg::GlobalQueue);
    EXPECT_STREQ(CApp::acctPassword, "");
    EXPECT_EQ(cfg::NextLoginKey, 0);
    EXPECT_TRUE(cfg::TranslationServer);
    EXPECT_TRUE(cfg::TranslationServerTranslatorName.empty());
    EXPECT_TRUE(cfg::TranslationServerEngineDocumentType.empty());
    EXPECT_TRUE(cfg::LoginServer.empty());

    // Without the copy, or with per-character reading off, the main file is read.
    CApp::readConfig("qx.cfg", false);
    EXPECT_TRUE(cfg::Music);
}

TEST(CharacterFolder, ServerNamesStayOneFolderEach) {
    struct {
        const char* name;
        const char* component;
    } cases[] = {{"Hero", "Hero"}, {"..", "_"}, {".", "_"}, {"", "_"}, {"a/b\\c", "a_b_c"}, {"x\ty\x7f", "x_y_"},
                 {"...", "..."}};
    for (const auto& c : cases) EXPECT_EQ(SafePathComponent(c.name), c.component) << c.name;

    // The copy read is the one inside the Desktop folder, whatever the names say.
    const std::string folder = installWith("Music=on\r\n");
    setCharacter("..", "..\\..", "../qx.cfg");
    EXPECT_EQ(CharacterFilePath("qx.cfg"), "Desktop/_/.._../.._qx.cfg/qx.cfg");
    qxtest::WriteFile(folder + "Desktop/_/.._../.._qx.cfg/qx.cfg", "Music=off\r\n");
    CApp::readConfig("qx.cfg", true);
    EXPECT_FALSE(cfg::Music);
    saveConfigDirective(ConfigKey::Sound, "off");
    EXPECT_EQ(qxtest::ReadFile(folder + "Desktop/_/.._../.._qx.cfg/qx.cfg"), "Music=off\r\nSound=off\r\n");
    EXPECT_EQ(qxtest::ReadFile(folder + "qx.cfg"), "Music=on\r\n");
}

std::string fileAfterSave(const std::string& before, ConfigKey key, const char* value, bool global = false) {
    const std::string folder = installWith(before);
    if (global) saveConfigDirectiveGlobal(key, value);
    else saveConfigDirective(key, value);
    return qxtest::ReadFile(folder + "qx.cfg");
}

TEST(ConfigWriter, RewritesOneLineOrAppends) {
    struct {
        const char* before;
        ConfigKey key;
        const char* value;
        const char* after;
    } cases[] = {
        {"A=1\r\nSound=on\r\nB=2\n", ConfigKey::Sound, "off", "A=1\r\nSound=off\r\nB=2\n"},
        {"Music=on\nsound=on\nX", ConfigKey::Sound, "off", "Music=on\nSound=off\r\nX"},
        {"Sound=on\n\rMusic=on", ConfigKey::Sound, "off", "Sound=off\r\nMusic=on"},
        {"Sound=on", ConfigKey::Sound, "off", "Sound=off\r\n"},
        {"Sound=on\r\n", ConfigKey::Music, "off", "Sound=on\r\nMusic=off\r\n"},
        {"Sound=on", ConfigKey::Music, "off", "Sound=on\r\nMusic=off\r\n"},
        {"", ConfigKey::ClientFirstLaunch, "no", "ClientFirstLaunch=no\r\n"},
        {"Sound=on\r\n", ConfigKey::RememberAcctPW, "yes", "Sound=on\r\nRememberAcctPW=yes\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(fileAfterSave(c.before, c.key, c.value), c.after) << c.before;

    // No temporary file is left beside it.
    const std::string folder = installWith("Sound=on\r\n");
    saveConfigDirective(ConfigKey::Sound, "off");
    for (const auto& e : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST(ConfigWriter, ForgetPasswordStateDropsTheAccountLines) {
    passwordSavingOff = true;
    const std::string before = "AcctPassword=xx\r\nRememberAcctPW=yes\r\nSound=on\r\nNumPassTries=3\r\n";
    EXPECT_EQ(fileAfterSave(before, ConfigKey::AcctPassword, ""), "RememberAcctPW=yes\r\nSound=on\r\nNumPassTries=3\r\n");
    EXPECT_EQ(fileAfterSave(before, ConfigKey::NumPassTries, "-1", true), "AcctPassword=xx\r\nRememberAcctPW=yes\r\nSound=on\r\n");
    EXPECT_EQ(fileAfterSave("Sound=on\r\n", ConfigKey::RememberAcctPW, "no"), "Sound=on\r\n");

    // The account password is not read either.
    readLines("AcctPassword=abc\r\n");
    EXPECT_STREQ(CApp::acctPassword, "");
}

TEST(ConfigWriter, PerCharacterCopyIsTheTargetWhenItExists) {
    const std::string folder = installWith("Sound=on\r\nRememberAcctPW=yes\r\n");
    setCharacter("acct", "Shard", "Hero");
    const std::string copy = folder + "Desktop/acct/Shard/Hero/qx.cfg";
    qxtest::WriteFile(copy, "Sound=on\r\nRememberAcctPW=yes\r\n");

    saveConfigDirective(ConfigKey::Sound, "off");
    saveConfigDirective(ConfigKey::RememberAcctPW, "no");
    EXPECT_EQ(qxtest::ReadFile(copy), "Sound=off\r\n");
    saveConfigDirectiveGlobal(ConfigKey::RememberAcctPW, "no");
    EXPECT_EQ(qxtest::ReadFile(folder + "qx.cfg"), "Sound=on\r\nRememberAcctPW=no\r\n");

    // Without a copy the main file is the target.
    setCharacter("acct", "Other", "Hero");
    saveConfigDirective(ConfigKey::Music, "off");
    EXPECT_EQ(qxtest::ReadFile(folder + "qx.cfg"), "Sound=on\r\nRememberAcctPW=no\r\nMusic=off\r\n");
}

TEST(ConfigWriter, SingleKeyRead) {
    installWith("Language=ENU\r\nUserLanguageCodeString=DEU extra\r\nUserLanguageCodeString=FRA\r\n");
    char out[4] = "zzz";
    EXPECT_TRUE(getQXCfgDirective(ConfigKey::UserLanguageCodeString, out, sizeof out));
    EXPECT_STREQ(out, "FRA");
    char small[3];
    EXPECT_TRUE(getQXCfgDirective(ConfigKey::UserLanguageCodeString, small, sizeof small));
    EXPECT_STREQ(small, "FR");
    EXPECT_FALSE(getQXCfgDirective(ConfigKey::Season, out, sizeof out));

    installWith("UserCentral=DEU extra\r\n");
    char value[32];
    EXPECT_TRUE(getQXCfgDirective(ConfigKey::UserCentral, value, sizeof value));
    EXPECT_STREQ(value, "DEU");

    // A key with no value, then the line end (or the file's end): an empty value.
    for (const char* lines : {"UserLanguageCodeString\r\n", "UserLanguageCodeString"}) {
        installWith(lines);
        std::strcpy(out, "zzz");
        EXPECT_TRUE(getQXCfgDirective(ConfigKey::UserLanguageCodeString, out, sizeof out)) << lines;
        EXPECT_STREQ(out, "") << lines;
    }
}

TEST(StoredPasswords, ProtectedFormRoundTripsAndNeverHoldsTheSecret) {
    const std::string folder = installWith("Sound=on\r\n");
    saveConfigDirective(ConfigKey::AcctPassword, "hunter2");
    const std::string file = qxtest::ReadFile(folder + "qx.cfg");
    EXPECT_EQ(file.find("hunter2"), std::string::npos);
    ASSERT_EQ(file.find("Sound=on\r\nAcctPassword={QXP1}"), 0u);

    CApp::readConfig("qx.cfg", true);
    EXPECT_STREQ(CApp::acctPassword, "hunter2");

    const auto perms = std::filesystem::status(PasswordKeyPath()).permissions();
    EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // Another user's key (or a changed value) opens nothing.
    std::filesystem::remove(PasswordKeyPath());
    CApp::acctPassword[0] = '\0';
    CApp::readConfig("qx.cfg", true);
    EXPECT_STREQ(CApp::acctPassword, "");
}

TEST(StoredPasswords, LegacyScrambledFormIsReadAndUpgradedAtTheNextSave) {
    char scrambled[] = "old pass~1";
    ScrambleText(scrambled);
    EXPECT_EQ(std::string(scrambled).find(' '), std::string::npos);
    const std::string folder = installWith(std::string("Password=") + scrambled + "\r\nFilterPassword=" + scrambled + "\r\n");
    CApp::readConfig("qx.cfg", true);
    EXPECT_STREQ(cfg::Password, "old pass~1");
    EXPECT_STREQ(cfg::FilterPassword, "old pass~1");

    saveConfigDirective(ConfigKey::Password, cfg::Password);
    const std::string file = qxtest::ReadFile(folder + "qx.cfg");
    EXPECT_EQ(file.find(scrambled), file.find("FilterPassword=") + std::strlen("FilterPassword="));
    EXPECT_EQ(file.find("Password={QXP1}"), 0u);
    cfg::Password[0] = '\0';
    CApp::readConfig("qx.cfg", true);
    EXPECT_STREQ(cfg::Password, "old pass~1");

    // A value bound to one key does not open under another.
    const std::string stored = ProtectPassword("x", "Password");
    EXPECT_EQ(RevealPassword(stored, "Password"), "x");
    EXPECT_EQ(RevealPassword(stored, "AcctPassword"), "");
}

TEST(OptionTables, RowsPointAtTheSettingsAndHoldTheirDefaults) {
    int rows = 0;
    for (const BoolOptionRow* r = g_boolOptions; r->name; ++r, ++rows) {
        EXPECT_NE(FindConfigKey(r->name), ConfigKey::None) << r->name;
        if (std::string(r->name) != "AssumePlayAsGhost" && std::string(r->name) != "TranslationServer") {
            EXPECT_EQ(*r->value, r->defaultValue) << r->name;
        }
    }
    EXPECT_EQ(rows, 35);
    for (const RestartOptionRow* r = g_restartOptions; r->name; ++r) EXPECT_EQ(*r->value, r->defaultValue) << r->name;
    for (const IntOptionRow* r = g_intOptions; r->name; ++r) EXPECT_EQ(*r->value, r->defaultValue) << r->name;
    for (const IntOptionRow* r = g_fontOptions; r->name; ++r) EXPECT_EQ(*r->value, r->defaultValue) << r->name;
    for (const ColorOptionRow* r = g_colorOptions; r->name; ++r) {
        if (std::string(r->name) != "PartyMessageColor") {
            EXPECT_EQ(*r->value, r->defaultValue) << r->name;
        }
    }
    for (const StringOptionRow* r = g_stringOptions; r->name; ++r) EXPECT_STREQ(r->value, r->defaultValue);
}

} // namespace
