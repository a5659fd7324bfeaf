// Options by key: the prefix rule, the restart rules, the radio strings, the setters' side effects
// through a recording seam, and a configuration that cannot be rewritten.
#include "core/CApp.h"
#include "core/CharacterFolder.h"
#include "core/Config.h"
#include "core/OptionTables.h"
#include "core/QXReport.h"
#include "fixtures/InstallWriter.h"
#include "support/TestEnvironment.h"
#include "windows/OptionEffects.h"
#include "windows/OptionValues.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// File names are appended directly, so the folder text has to end in a separator. It is empty
// until install() has run.
std::string g_folder;

void install(const std::string& qxcfg) {
    g_folder = qxfix::WriteInstallFolder(qxtest::MakeTempDir("install")).folder;
    // Writing qx.cfg after the install folder is made leaves exactly the given text in it.
    qxtest::WriteFile(g_folder + "qx.cfg", qxcfg);
}

bool hasLine(const std::string& text, const std::string& line) {
    // The line breaks on both sides make this a whole-line match: "Use565=on" is not found inside
    // a longer line. The break put in front lets the first line match too, but a last line without
    // its own break does not.
    return ("\r\n" + text).find("\r\n" + line + "\r\n") != std::string::npos;
}

// Records what the setters ask of the display and the audio modules.
class RecordingEffects : public OptionEffects {
public:
    // The setters reach this object from construction until its destructor passes null. Only one
    // can be registered at a time, so each test keeps a single instance in its scope.
    RecordingEffects() { SetOptionEffects(this); }
    ~RecordingEffects() override { SetOptionEffects(nullptr); }
    bool IsFullScreen() override { return fullScreen; }
    void SetFullScreen(bool on) override {
        calls.push_back(on ? "fullscreen on" : "fullscreen off");
        // Remembering the state lets IsFullScreen() answer as a real display would, which is how a
        // second switch to full screen can be recognised as needless.
        fullScreen = on;
    }
    void EnableSound(bool on) override { calls.push_back(on ? "sound on" : "sound off"); }
    void SetSoundVolume(int v) override { calls.push_back("sound volume " + std::to_string(v)); }
    void EnableMusic(bool on) override { calls.push_back(on ? "music on" : "music off"); }
    void SetMusicVolume(int v) override { calls.push_back("music volume " + std::to_string(v)); }
    void SetCircleRadius(int r) override { calls.push_back("radius " + std::to_string(r)); }

    bool fullScreen = false;
    std::vector<std::string> calls;
};

std::string logSince(std::size_t start) {
    const std::string log = qxtest::ReadFile(QXReport::reportFilePath());
    // The start is a size taken with logSize() before the action under test, so messages from
    // earlier tests cannot satisfy a search. With nothing appended the result is empty.
    return start < log.size() ? log.substr(start) : std::string();
}

std::size_t logSize() { return qxtest::ReadFile(QXReport::reportFilePath()).size(); }

} // namespace

TEST(OptionValues, AKeyNamesTheFirstRowItBegins) {
    // The values differ from one another, so a getter that stops at the wrong row returns a number
    // that gives it away.
    cfg::Sound = true;
    cfg::SoundVol = 77;
    cfg::ChatFontNumber = 1;
    cfg::HighlightColorEnemy = 1153;
    std::strcpy(cfg::FullScreenRes, "800x600");
    CApp::speechHue = 33;
    CApp::emoteHue = 44;
    cfg::PartyMessageColor = 55;
    struct Case {
        const char16_t* key;
        // One expected result for each getter, all asked with the same key. A 0 is also what a
        // getter returns when no row of its table begins with the key.
        int boolean, integer, font, colour;
    };
    const Case cases[] = {
        {u"Sound", 1, 77, 0, 0}, // "SoundVol" is the first integer row beginning so
        {u"Soun", 1, 77, 0, 0},
        {u"", 1, cfg::SkillReportDiff, 1, cfg::CombatHueColor}, // every table's first row
        {u"ChatFont", 0, 0, 1, 0},
        {u"HighlightColorEnemy", 0, 0, 0, 1153},
        {u"%SpeechHue", 0, 0, 0, 33},
        {u"%EmoteHue", 0, 0, 0, 44},
        {u"%PartyMessageColor", 0, 0, 0, 55},
        {u"sound", 0, 0, 0, 0},           // case matters
        {u"SoundVolume", 0, 0, 0, 0},     // longer than every name
        {u"NoSuchOption", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Converting each char16_t to char loses nothing here, because the keys are plain ASCII.
        SCOPED_TRACE(std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key)));
        EXPECT_EQ(GetBoolOption(c.key), c.boolean);
        EXPECT_EQ(GetIntOption(c.key), c.integer);
        EXPECT_EQ(GetFontOption(c.key), c.font);
        EXPECT_EQ(GetColorOption(c.key), c.colour);
    }
    // The string table is searched on its own: the same key names the boolean FullScreen there,
    // but FullScreenRes here.
    EXPECT_EQ(GetStringOption(u"FullScreen"), "800x600");
    EXPECT_EQ(GetStringDefault(u"Lang"), "English");
    EXPECT_EQ(GetStringOption(u"NoSuchOption"), "");
    // The existence checks want the whole name, unlike the getters: "Use565" begins "Use565$" and
    // is still refused.
    EXPECT_TRUE(BoolOptionExists(u"Use565$"));
    EXPECT_FALSE(BoolOptionExists(u"Use565"));
    EXPECT_FALSE(BoolOptionExists(u"NoSuchOption"));
    EXPECT_TRUE(ColorOptionExists(u"%SpeechHue"));
    EXPECT_FALSE(ColorOptionExists(u"%Speech"));
    EXPECT_EQ(GetColorDefault(u"%PartyMessageColor"), 0);
    EXPECT_EQ(GetColorDefault(u"ChatColorText"), 0x7FE0);
}

TEST(OptionValues, KeysNamingNoOptionChangeNothing) {
    std::vector<bool> booleans;
    // A row with a null name ends the table. Copying every value, not just a few, makes a stray
    // write to any boolean show in the comparison.
    for (const BoolOptionRow* r = g_boolOptions; r->name; ++r) booleans.push_back(*r->value);
    const std::int32_t volume = cfg::SoundVol;
    SetBoolOption(u"NoSuchOption", 1);
    // A trailing $ as in "Use565$" must not raise the restart flag by itself when no row has the
    // name.
    SetBoolOption(u"NoSuchOption$", 1);
    SetIntOption(u"NoSuchOption", 3);
    SetColorOption(u"NoSuchOption", 3);
    SetFontOption(u"NoSuchOption", 3);
    SetSavedRadioConfigOption(u"NoSuchOption", u"800x600");
    std::vector<bool> after;
    for (const BoolOptionRow* r = g_boolOptions; r->name; ++r) after.push_back(*r->value);
    EXPECT_EQ(after, booleans);
    EXPECT_EQ(cfg::SoundVol, volume);
    EXPECT_STREQ(cfg::GamePlayWindowSize, "640x480");
    EXPECT_EQ(g_restartNeeded, 0);
}

TEST(OptionValues, ARestartBooleanKeepsItsChangePendingForTheWriters) {
    install("CacheSize=20\r\n");
    cfg::use565 = false;
    g_restartNeeded = 0;
    // The restart flag follows a change of value, not the call.
    SetBoolOption(u"Use565$", 0);
    EXPECT_EQ(g_restartNeeded, 0) << "setting the value it has";

    SetBoolOption(u"Use565$", 1);
    EXPECT_EQ(g_restartNeeded, 1);
    EXPECT_FALSE(cfg::use565) << "the current value waits for the next start";
    // The getter answers with the pending value while cfg::use565 still holds the one in force, so
    // the two disagree until the next start.
    EXPECT_EQ(GetBoolOption(u"Use565$"), 1);
    // The writer takes the pending value as well; writing cfg::use565, which is still false, would
    // lose the change.
    SaveConfigOptionsOldWay();
    EXPECT_TRUE(hasLine(qxtest::ReadFile(g_folder + "qx.cfg"), "Use565=on"));

    // The flag is cleared so that the next call has to raise it again. That call compares 0 with
    // the pending 1, not with the current false.
    g_restartNeeded = 0;
    SetBoolOption(u"Use565$", 0);
    EXPECT_EQ(g_restartNeeded, 1) << "back to the value differs from the pending one";
    EXPECT_EQ(GetBoolOption(u"Use565$"), 0);
    SaveConfigOptionsOldWay();
    const std::string text = qxtest::ReadFile(g_folder + "qx.cfg");
    EXPECT_EQ(text.find("Use565"), std::string::npos) << "a pending value equal to the default is not written";
}

TEST(OptionValues, AWindowSizeOfEightHundredRaisesTheFullScreenResolution) {
    RecordingEffects effects;
    std::strcpy(cfg::FullScreenRes, "640x480");
    std::strcpy(cfg::GamePlayWindowSize, "640x480");
    g_restartNeeded = 0;
    const std::size_t start = logSize();
    // The size is stored just as given, with its capital X, while the raised resolution and the
    // message use the lower-case form.
    SetSavedRadioConfigOption(u"GamePlayWindowSize", u"800X600");
    EXPECT_STREQ(cfg::GamePlayWindowSize, "800X600");
    EXPECT_STREQ(cfg::FullScreenRes, "800x600");
    EXPECT_EQ(g_restartNeeded, 1);
    EXPECT_NE(logSince(start).find("SetSavedRadioConfigOption: cannot set 'GamePlayWindowSize' to '800x600' unless "
                                   "'FullScreenRes' is at least '800x600'. Setting 'FullScreenRes=800x600'"),
              std::string::npos);
    EXPECT_TRUE(effects.calls.empty()) << "in a window nothing changes on screen";

    // The same size in another case is no change.
    g_restartNeeded = 0;
    SetSavedRadioConfigOption(u"GamePlayWindowSize", u"800x600");
    EXPECT_EQ(g_restartNeeded, 0);
}

TEST(OptionValues, AKeyBeginningTheWindowSizeComparesEveryStringRowItNames) {
    RecordingEffects effects;
    // "Game" begins GamePlayWindowSize, so a new size asks for a restart. The empty key begins
    // every name and so also meets the language, which differs from "640x480". FullScreenRes is
    // not the window size, so even a new resolution leaves the flag at 0.
    const struct {
        const char16_t* key;
        const char16_t* text;
        std::uint8_t restart;
    } cases[] = {
        {u"GamePlayWindowSize", u"640X480", 0},
        {u"Game", u"800x600", 1},
        {u"", u"640x480", 1}, // equal to both sizes, but not to the language
        {u"FullScreenRes", u"800x600", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key)));
        // Each case starts from the same sizes, because the one before may have stored others:
        // "Game" leaves 800x600 behind.
        std::strcpy(cfg::FullScreenRes, "640x480");
        std::strcpy(cfg::GamePlayWindowSize, "640x480");
        g_restartNeeded = 0;
        SetSavedRadioConfigOption(c.key, c.text);
        EXPECT_EQ(g_restartNeeded, c.restart);
    }
    std::strcpy(cfg::FullScreenRes, "640x480");
    std::strcpy(cfg::GamePlayWindowSize, "640x480");
}

TEST(OptionValues, TheResolutionReentersFullScreenOnlyWhileFullScreen) {
    RecordingEffects effects;
    std::strcpy(cfg::FullScreenRes, "640x480");
    std::strcpy(cfg::GamePlayWindowSize, "640x480");
    SetSavedRadioConfigOption(u"FullScreenRes", u"800x600");
    EXPECT_TRUE(effects.calls.empty());
    // Setting the field directly puts the recorder in full screen without adding a call to the
    // list.
    effects.fullScreen = true;
    SetSavedRadioConfigOption(u"FullScreenRes", u"1024x768");
    // The new resolution is taken up by leaving full screen and entering it again, in that order.
    EXPECT_EQ(effects.calls, (std::vector<std::string>{"fullscreen off", "fullscreen on"}));
    effects.calls.clear();
    SetSavedRadioConfigOption(u"FullScreenRes", u"1024X768");
    EXPECT_TRUE(effects.calls.empty()) << "the same resolution";
    // A text longer than the buffer is cut to what it holds.
    SetSavedRadioConfigOption(u"Language", std::u16string(700, u'x'));
    // The buffer holds 512 characters, the last of them the terminating null, so 511 of the 700
    // remain.
    EXPECT_EQ(std::strlen(cfg::Language), 511u);
    std::strcpy(cfg::Language, "English");
}

TEST(OptionValues, SettersReachTheirModulesBeforeTheTables) {
    RecordingEffects effects;
    cfg::FullScreen = false;
    SetBoolOption(u"FullScreen", 1);
    SetBoolOption(u"FullScreen", 1); // already full screen: no second switch
    // A key that is only a beginning reaches the sound module too, and then clears cfg::Sound.
    SetBoolOption(u"Soun", 0);
    SetBoolOption(u"Music", 1);
    SetIntOption(u"SoundVol", 100);
    SetIntOption(u"MusicVol", 50);
    SetIntOption(u"CircleTransRadius", 90);
    SetIntOption(u"BarkTimeModifier", 120);
    // Eight calls leave six entries: the repeated FullScreen is dropped, and BarkTimeModifier has
    // no module to tell.
    EXPECT_EQ(effects.calls, (std::vector<std::string>{"fullscreen on", "sound off", "music on", "sound volume 100",
                                                        "music volume 50", "radius 90"}));
    EXPECT_FALSE(cfg::Sound);
    EXPECT_EQ(cfg::CircleTransRadius, 90);
    EXPECT_EQ(cfg::BarkTimeModifier, 120);

    // Clearing the flag first shows that the setter raises it, even when the option is being
    // turned off.
    cfg::PopupHelpEnabledGiven = false;
    SetBoolOption(u"PopupHelpEnabled", 0);
    EXPECT_FALSE(cfg::PopupHelpEnabled);
    EXPECT_TRUE(cfg::PopupHelpEnabledGiven) << "the player's choice outranks the help language";
    SetIntOption(u"PopupHelpPreDelay", 400);
    EXPECT_EQ(cfg::PopupHelpPreDelay, 400);
    SetFontOption(u"ToolTipFont", 2);
    SetColorOption(u"PopupHelpTextColor", 0x001F);
    EXPECT_EQ(cfg::ToolTipFont, 2);
    EXPECT_EQ(cfg::PopupHelpTextColor, 0x001F);

    SetColorOption(u"%PartyMessageColor", 1153);
    // One key fills two variables, and both must hold the new colour.
    EXPECT_EQ(cfg::PartyMessageColor, 1153);
    EXPECT_EQ(cfg::PartyMessageHue, 1153);
}

TEST(OptionValues, TheSpeechHueReachesTheCharacterDataAtTheNextSave) {
    install("Sound=on\r\n");
    // The slot has to be chosen before the setter runs, because the speech hue is also stored in
    // that slot's entry.
    CApp::characterSlot = 2;
    SetColorOption(u"%SpeechHue", 1153);
    SetColorOption(u"%EmoteHue", 34);
    EXPECT_EQ(CApp::speechHue, 1153);
    EXPECT_EQ(CApp::slotSpeechHue[2], 1153);
    EXPECT_EQ(CApp::emoteHue, 34);
    SaveConfigOptions();
    const std::string data = qxtest::ReadFile(g_folder + "chardata.mul");
    // The bytes read below go up to index 15, so a shorter file has to stop the test here.
    ASSERT_GE(data.size(), 20u);
    // The hue is stored low byte first: 1153 is 0x0481, so byte 4 is 0x81 and byte 5 is 0x04.
    // Without the cast to unsigned char, 0x81 could become a negative number and spoil the result.
    EXPECT_EQ(static_cast<unsigned char>(data[4]) | static_cast<unsigned char>(data[5]) << 8, 1153);
    EXPECT_EQ(static_cast<unsigned char>(data[14]) | static_cast<unsigned char>(data[15]) << 8, 34);
    // Defaults of the two hues are new random hues.
    for (int i = 0; i < 20; ++i) {
        // The default is drawn anew on each call, so the range is checked over several draws
        // instead of one expected value.
        const int hue = GetColorDefault(u"%SpeechHue");
        EXPECT_GE(hue, 1);
        EXPECT_LE(hue, 1000);
    }
}

TEST(OptionValues, AConfigurationThatCannotBeRewrittenStaysAsItWas) {
    install("CacheSize=20\r\nSound=off\r\n");
    const std::string before = qxtest::ReadFile(g_folder + "qx.cfg");
    // The temporary file cannot be made beside it (a folder stands in its place), as in a
    // folder that cannot be written.
    const std::string pid = std::filesystem::read_symlink("/proc/self").filename().string();
    std::filesystem::create_directory(g_folder + "qx.cfg.tmp" + pid);
    // The file says off, so a save that did get through would change its text and be noticed.
    cfg::Sound = true;
    const std::size_t start = logSize();
    SaveConfigOptions();
    EXPECT_EQ(qxtest::ReadFile(g_folder + "qx.cfg"), before);
    EXPECT_NE(logSince(start).find("QXReport::error: SaveConfigOptionsOldWay: cannot write"), std::string::npos);
}
