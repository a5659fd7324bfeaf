#pragma once
// The configuration keys of "qx.cfg" and "login.cfg", and the settings they set. Settings are
// process globals named after their keys, in namespace cfg.
#include <cstdint>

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
extern bool UnicodeSpeech;
extern bool MouseThread;
extern bool FullScreen;
extern bool AllowWindowResize;
extern char GamePlayWindowSize[512];
extern bool FrameSkipping;
extern bool ShowIntroAnim;
extern bool ClientFirstLaunch;
extern bool HoldTabForCombat;
extern bool Footsteps;
extern int SpamLimit;
extern int CacheSize;
extern char LoginServerFile[260];
extern bool use565;
extern int CensoredBloodColor;
extern int NextLoginKey;
} // namespace cfg

// Applies one configuration file; see CApp::readConfig.
void ApplyConfigDirective(ConfigKey key, const char* value, bool perCharacterAllowed);
// Rewrites one key in the per-character copy when it exists, else in "qx.cfg".
void saveConfigDirective(ConfigKey key, const char* value);
