#pragma once
// The configuration keys of "qx.cfg" and "login.cfg", and the settings they set. Settings are
// process globals named after their keys, in namespace cfg.
//
// File syntax: one "Key=value" a line. The key is the first token (delimited by blanks, tabs, line
// ends, form feeds and "="); the value is the rest of the line after the one character that ended
// the key, up to a tab, line end or form feed. Writers end lines with CR LF.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class ConfigKey : int {
    CdRomDataPath = 0, CacheSize = 1, HdUsage = 2, PlayerName = 3, Password = 4, Sound = 5, SoundVol = 6,
    Music = 7, MusicVol = 8, ObscenityFilter = 9, ObsceneWord = 10, FilterPassword = 11, PageFlip = 12,
    GDIFullScreen = 13, FrameCounter = 14, SavePassword = 15, FullScreen = 16, FullScreenRes = 17,
    GamePlayWindowSize = 18, UserLanguageCodeString = 19, UserCentral = 20, ShowIntroAnim = 22, use565 = 23,
    EnableMessenger = 24, QXMessengerPing = 25, autoLogIn = 26, OrderCacheOnStartup = 27, OrderCache = 28,
    RememberAcctPW = 29, GlobalQueue = 30, LoginServerFile = 31, LoginServer = 32, BackupLoginServer = 33,
    AcctID = 34, AcctLastName = 35, AcctPassword = 36, NextLoginKey = 37, DefaultChar = 38, MouseThread = 39,
    Mouse = 40, UseVerData = 41, SaveJournal = 42, JournalSaveFile = 43, JournalSaveUnicode = 44,
    NotorietyQuery = 45, UseCircleTrans = 46, CircleTransRadius = 47, CircleTransPos = 48, FilterPWOn = 49,
    Footsteps = 50, ShowTips = 51, LastTip = 52, CurrentVer = 53, BarkTimeModifier = 54, ScaleBarkTimes = 55,
    CombatHueColor = 56, FrameSkipping = 57, AllowPathfind = 58, HoldTabForCombat = 59, OffsetGumps = 60,
    AutoArrangeMinimized = 61, UnicodeSpeech = 62, AltKeyModNum = 63, Sound8Bit = 64, ReverseSpeakers = 65,
    ChatColorSelfText = 66, ChatColorSelfName = 67, ChatColorOpsText = 68, ChatColorOpsName = 69,
    ChatColorMutedText = 70, ChatColorMutedName = 71, ChatColorText = 72, ChatColorName = 73,
    ChatColorMenuOption = 74, ChatColorInput = 75, ChatColorSystemMessage = 76,
    ChatColorConferenceMenuBackground = 77, ChatColorCommandMenuBackground = 78, ChatColorUserListBackground = 79,
    ChatColorTextBackground = 80, ChatColorInputBackground = 81, ChatColorDialogBackground = 82,
    ChatFontNumber = 83, ChatSpaceWidth = 84, ChatAntiAlias = 85, BarkFontNumber = 86, ProfileColor1 = 87,
    ProfileColor2 = 88, HighlightColorInnocent = 89, HighlightColorFriend = 90, HighlightColorCanAttack = 91,
    HighlightColorCriminal = 92, HighlightColorEnemy = 93, HighlightColorMurderer = 94, AssumePlayAsGhost = 95,
    UseToolTips = 96, ToolTipFont = 97, ToolTipPreDelay = 98, ToolTipTextColor = 99, PopupHelpEnabled = 100,
    PopupHelpPreDelay = 101, PopupHelpTextColor = 102, PopupHelpTextFont = 103, PopupHelpSticky = 104,
    PopupHelpPersistant = 105, PartyMessageColor = 106, CensorFlesh = 107, CensorBlood = 108,
    CensoredBloodColor = 109, TranslationServer = 110, TranslationServerIPAddress = 111,
    TranslationServerTranslatorName = 112, TranslationServerEngineNFWMarker = 113,
    TranslationServerEngineTopicalGlossaries = 114, TranslationServerEngineDocumentType = 115,
    TranslationServerAutomatic = 116, SpamLimit = 117, AllowWindowResize = 118, FileManagerAddSearchPath = 119,
    GMHelpQueueLinesPerRequest = 120, GMHelpQueueMaxCharactersPerLine = 121, ColoredLighting = 122,
    ShadedFonts = 123, ClientFirstLaunch = 124, SkillReportDiff = 125, ShowIncomingNames = 126, StatReport = 127,
    LastServerID = 128, DarkNights = 129, AlwaysRun = 130, SaveDesktop = 131, CancelGumpOpen = 132,
    FilterWeather = 133, Season = 134, NumPassTries = 135, TreeCanopies = 136, Desolation = 137,
    None = 138,
};

namespace cfg {

// On/off settings.
extern bool Sound, Music, ObscenityFilter, GDIFullScreen, FrameCounter, FullScreen, ShowIntroAnim, autoLogIn,
    OrderCacheOnStartup, RememberAcctPW, UseVerData, JournalSaveUnicode, NotorietyQuery, UseCircleTrans, FilterPWOn,
    Footsteps, ShowTips, ScaleBarkTimes, FrameSkipping, AllowPathfind, HoldTabForCombat, OffsetGumps,
    AutoArrangeMinimized, UnicodeSpeech, Sound8Bit, ReverseSpeakers, ChatAntiAlias, AssumePlayAsGhost, UseToolTips,
    CensorFlesh, CensorBlood, ColoredLighting, ShadedFonts, ClientFirstLaunch, ShowIncomingNames, StatReport,
    DarkNights, AlwaysRun, FilterWeather, TreeCanopies, Desolation;
// Set once a GDIFullScreen line was read; PageFlip then leaves GDIFullScreen alone.
extern bool GDIFullScreenGiven;
// Set once a PopupHelpEnabled line was read; the help language then leaves the pop-up help alone.
extern bool PopupHelpEnabledGiven;
extern bool PageFlip, use565, EnableMessenger, QXMessengerPing, GlobalQueue, MouseThread, PopupHelpEnabled,
    PopupHelpSticky, PopupHelpPersistant, TranslationServer, TranslationServerAutomatic, AllowWindowResize,
    SaveJournal;

// Numbers.
extern std::int32_t CacheSize, SoundVol, MusicVol, CircleTransRadius, LastTip, CurrentVer, BarkTimeModifier,
    AltKeyModNum, ChatFontNumber, ChatSpaceWidth, BarkFontNumber, ToolTipFont, ToolTipPreDelay, PopupHelpPreDelay,
    PopupHelpTextFont, PartyMessageColor, SpamLimit, SkillReportDiff, LastServerID;
// The hue of party text: PartyMessageColor once it was read or set, 0 before.
extern std::uint16_t PartyMessageHue;
extern std::uint8_t NextLoginKey;
struct Point {
    int x, y;
};
// The centre given for the circle of transparency, when one was given.
extern std::optional<Point> CircleTransPos;

// Colours (15-bit; a negative value is a number the user gave, e.g. gump art behind chat text).
extern std::int32_t CombatHueColor, ChatColorSelfText, ChatColorSelfName, ChatColorOpsText, ChatColorOpsName,
    ChatColorMutedText, ChatColorMutedName, ChatColorText, ChatColorName, ChatColorMenuOption, ChatColorInput,
    ChatColorSystemMessage, ChatColorConferenceMenuBackground, ChatColorCommandMenuBackground,
    ChatColorUserListBackground, ChatColorTextBackground, ChatColorInputBackground, ChatColorDialogBackground,
    ProfileColor1, ProfileColor2, ToolTipTextColor, PopupHelpTextColor, CensoredBloodColor;
// Hue numbers of the notoriety classes 1 to 6 ...
extern std::int32_t HighlightColorInnocent, HighlightColorFriend, HighlightColorCanAttack, HighlightColorCriminal,
    HighlightColorEnemy, HighlightColorMurderer;
// ... and their highlight colours, by notoriety class (index 0 unused).
extern std::uint16_t NotorietyHighlightColor[7];

// Texts.
extern char CdRomDataPath[261];
extern char Password[32];       // the character password
extern char FilterPassword[32]; // locks the options window's filter page
extern char FullScreenRes[512];
extern char GamePlayWindowSize[512];
extern char Language[512];
extern char LoginServerFile[260];
extern char JournalSaveFile[260];
extern std::string UserCentral;
// Translation link settings, kept for the link to the local translation program.
extern std::string TranslationServerIPAddress, TranslationServerTranslatorName, TranslationServerEngineNFWMarker,
    TranslationServerEngineTopicalGlossaries, TranslationServerEngineDocumentType;

// The login-server lists from the login list file: at most 8 values each ("address,port" or
// "host,port"), and the main list's current index (-1 until the first LoginServer line).
constexpr std::size_t MaxLoginServers = 8;
extern std::vector<std::string> LoginServer, BackupLoginServer;
extern int LoginServerIndex;

} // namespace cfg

// While set (the player chose not to save the account password) the account password is neither
// read from nor written to the configuration.
extern bool passwordSavingOff;

// The key's name in the files ("Sound"), or null for an index without a key.
const char* ConfigKeyName(ConfigKey key);
// The key named by the text, ignoring case; ConfigKey::None when there is none.
ConfigKey FindConfigKey(std::string_view name);

struct ConfigLine {
    ConfigKey key = ConfigKey::None;
    std::string_view token; // the first token
    std::string_view value; // empty when the line has none
};
// Splits a line into its key and value; stopAtBlank also ends the value at a blank.
ConfigLine ParseConfigLine(std::string_view line, bool stopAtBlank = false);

// Applies one key; perCharacterAllowed is set while reading "qx.cfg" or its per-character copy,
// which give no login servers.
void ApplyConfigDirective(ConfigKey key, const char* value, bool perCharacterAllowed);
// Rewrites one key in the per-character copy when it exists, else in "qx.cfg"; the line is added
// when the key is absent. Passwords are written in their protected form.
void saveConfigDirective(ConfigKey key, const char* value);
// The same, always in "qx.cfg".
void saveConfigDirectiveGlobal(ConfigKey key, const char* value);
// The raw value of the key's last line (the per-character copy when it exists, else "qx.cfg"), cut
// to the caller's buffer; false when no line has the key.
bool getQXCfgDirective(ConfigKey key, char* out, std::size_t outSize);
// The same for a setting of this client that is not among the keys, named ignoring case.
bool getQXCfgSetting(std::string_view name, char* out, std::size_t outSize);
