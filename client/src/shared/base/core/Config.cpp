/*
 * Keeps the game settings in the variables of cfg and CApp and moves them to and from "qx.cfg".
 * CApp::readConfig splits each line with ParseConfigLine and hands key and value to
 * ApplyConfigDirective, which looks the key up in a few tables and leaves the rest to
 * applySpecial. Saving runs apart from that: saveDirective rewrites one line of the file and does
 * not touch the variables. getQXCfgDirective and getQXCfgSetting also go to the file itself. A
 * character's own copy is used in place of the shared file where it exists and is allowed.
 */
#include "core/Config.h"

#include "core/CApp.h"
#include "core/CharacterFolder.h"
#include "core/FileManager.h"
#include "core/LineReader.h"
#include "core/QXReport.h"
#include "core/StoredPassword.h"
#include "core/TranslationServer.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "render/CircleTrans.h"
#include "render/GraphicManager.h"
#include "render/HueManager.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cfg {
bool Sound = true, Music = true, ObscenityFilter = true, GDIFullScreen = false, FrameCounter = false,
     FullScreen = false, ShowIntroAnim = false, autoLogIn = false, OrderCacheOnStartup = false, RememberAcctPW = false,
     UseVerData = true, JournalSaveUnicode = false, NotorietyQuery = true, UseCircleTrans = false, FilterPWOn = false,
     Footsteps = true, ShowTips = true, ScaleBarkTimes = true, FrameSkipping = false, AllowPathfind = true,
     HoldTabForCombat = true, OffsetGumps = true, AutoArrangeMinimized = true, UnicodeSpeech = false,
     Sound8Bit = false, ReverseSpeakers = false, ChatAntiAlias = false, AssumePlayAsGhost = true, UseToolTips = true,
     CensorFlesh = false, CensorBlood = false, ColoredLighting = true, ShadedFonts = false, ClientFirstLaunch = true,
     ShowIncomingNames = true, StatReport = true, DarkNights = false, AlwaysRun = false, FilterWeather = false,
     TreeCanopies = false, Desolation = true;
// Set once a GDIFullScreen line has been applied; from then on a PageFlip line leaves
// GDIFullScreen alone.
bool GDIFullScreenGiven = false;
// Tells a value that came from a line apart from the default.
bool PopupHelpEnabledGiven = false;
bool PageFlip = true, use565 = false, EnableMessenger = true, QXMessengerPing = true, GlobalQueue = false,
     MouseThread = true, PopupHelpEnabled = true, PopupHelpSticky = false, PopupHelpPersistant = true,
     TranslationServer = true, TranslationServerAutomatic = true, AllowWindowResize = true, SaveJournal = false;

std::int32_t CacheSize = 0, SoundVol = 255, MusicVol = 255, CircleTransRadius = 64, LastTip = -1, CurrentVer = -1,
             BarkTimeModifier = 100, AltKeyModNum = -1, ChatFontNumber = 2, ChatSpaceWidth = 6, BarkFontNumber = 0,
             ToolTipFont = 1, ToolTipPreDelay = 1000, PopupHelpPreDelay = 1000, PopupHelpTextFont = 1,
             PartyMessageColor = 368, SpamLimit = 30, SkillReportDiff = 1, LastServerID = 0;
// The low 16 bits of PartyMessageColor, filled when its line is applied; 0 until then.
std::uint16_t PartyMessageHue = 0;
std::uint8_t NextLoginKey = 0;
// Empty until a line gives two numbers, so no centre is set from a default.
std::optional<Point> CircleTransPos;

std::int32_t CombatHueColor = 0, ChatColorSelfText = 0x7FFF, ChatColorSelfName = 0x3DEF, ChatColorOpsText = 0x7C1F,
             ChatColorOpsName = 0x3C0F, ChatColorMutedText = 0x001F, ChatColorMutedName = 0x000F,
             ChatColorText = 0x7FE0, ChatColorName = 0x3DE0, ChatColorMenuOption = 0x7FE0, ChatColorInput = 0x7BDE,
             ChatColorSystemMessage = 0x03E0, ChatColorConferenceMenuBackground = 0x0C63,
             ChatColorCommandMenuBackground = 0x0C63, ChatColorUserListBackground = 0, ChatColorTextBackground = 0,
             ChatColorInputBackground = 0, ChatColorDialogBackground = 0, ProfileColor1 = 0x0860,
             ProfileColor2 = 0x0860, ToolTipTextColor = 0x7FFF, PopupHelpTextColor = 0x7FFF,
             CensoredBloodColor = 0x03E0;
std::int32_t HighlightColorInnocent = 89, HighlightColorFriend = 63, HighlightColorCanAttack = 946,
             HighlightColorCriminal = 946, HighlightColorEnemy = 144, HighlightColorMurderer = 34;
// Indexed by notoriety 1 to 6; ApplyConfigDirective leaves element 0 alone.
std::uint16_t NotorietyHighlightColor[7] = {};

char CdRomDataPath[261] = "";
char Password[32] = "";
char FilterPassword[32] = "";
char FullScreenRes[512] = "640x480";
char GamePlayWindowSize[512] = "640x480";
char Language[512] = "English";
char LoginServerFile[260] = "";
char JournalSaveFile[260] = "";
std::string UserCentral;
std::string TranslationServerIPAddress, TranslationServerTranslatorName, TranslationServerEngineNFWMarker,
    TranslationServerEngineTopicalGlossaries, TranslationServerEngineDocumentType;

std::vector<std::string> LoginServer, BackupLoginServer;
// -1 while no server is listed; the first one added from a file makes it 0.
int LoginServerIndex = -1;
} // namespace cfg

// While true, a stored account password is not read, and saving a password-saving key removes its
// line from the file.
bool passwordSavingOff = false;

namespace {

constexpr const char* kConfigFile = "qx.cfg";
// With "=" among them, "Sound=off" and "Sound off" split the same way.
constexpr const char* kDelimiters = " \t\n\r\f=";

// ---- the key table ----------------------------------------------------------------------------

#define QX_KEY(k) {ConfigKey::k, #k}
// QX_KEY makes the text from the enumerator itself, so the name looked for in the file cannot
// drift from the one in the code.
struct NamedKey {
    ConfigKey key;
    const char* name;
};
constexpr NamedKey kNamedKeys[] = {
    QX_KEY(CdRomDataPath), QX_KEY(CacheSize), QX_KEY(HdUsage), QX_KEY(PlayerName), QX_KEY(Password), QX_KEY(Sound),
    QX_KEY(SoundVol), QX_KEY(Music), QX_KEY(MusicVol), QX_KEY(ObscenityFilter), QX_KEY(ObsceneWord),
    QX_KEY(FilterPassword), QX_KEY(PageFlip), QX_KEY(GDIFullScreen), QX_KEY(FrameCounter), QX_KEY(SavePassword),
    QX_KEY(FullScreen), QX_KEY(FullScreenRes), QX_KEY(GamePlayWindowSize), QX_KEY(UserLanguageCodeString),
    QX_KEY(UserCentral), QX_KEY(ShowIntroAnim), QX_KEY(use565), QX_KEY(EnableMessenger), QX_KEY(QXMessengerPing),
    QX_KEY(autoLogIn), QX_KEY(OrderCacheOnStartup), QX_KEY(OrderCache), QX_KEY(RememberAcctPW), QX_KEY(GlobalQueue),
    QX_KEY(LoginServerFile), QX_KEY(LoginServer), QX_KEY(BackupLoginServer), QX_KEY(AcctID), QX_KEY(AcctLastName),
    QX_KEY(AcctPassword), QX_KEY(NextLoginKey), QX_KEY(DefaultChar), QX_KEY(MouseThread), QX_KEY(Mouse),
    QX_KEY(UseVerData), QX_KEY(SaveJournal), QX_KEY(JournalSaveFile), QX_KEY(JournalSaveUnicode),
    QX_KEY(NotorietyQuery), QX_KEY(UseCircleTrans), QX_KEY(CircleTransRadius), QX_KEY(CircleTransPos),
    QX_KEY(FilterPWOn), QX_KEY(Footsteps), QX_KEY(ShowTips), QX_KEY(LastTip), QX_KEY(CurrentVer),
    QX_KEY(BarkTimeModifier), QX_KEY(ScaleBarkTimes), QX_KEY(CombatHueColor), QX_KEY(FrameSkipping),
    QX_KEY(AllowPathfind), QX_KEY(HoldTabForCombat), QX_KEY(OffsetGumps), QX_KEY(AutoArrangeMinimized),
    QX_KEY(UnicodeSpeech), QX_KEY(AltKeyModNum), QX_KEY(Sound8Bit), QX_KEY(ReverseSpeakers),
    QX_KEY(ChatColorSelfText), QX_KEY(ChatColorSelfName), QX_KEY(ChatColorOpsText), QX_KEY(ChatColorOpsName),
    QX_KEY(ChatColorMutedText), QX_KEY(ChatColorMutedName), QX_KEY(ChatColorText), QX_KEY(ChatColorName),
    QX_KEY(ChatColorMenuOption), QX_KEY(ChatColorInput), QX_KEY(ChatColorSystemMessage),
    QX_KEY(ChatColorConferenceMenuBackground), QX_KEY(ChatColorCommandMenuBackground),
    QX_KEY(ChatColorUserListBackground), QX_KEY(ChatColorTextBackground), QX_KEY(ChatColorInputBackground),
    QX_KEY(ChatColorDialogBackground), QX_KEY(ChatFontNumber), QX_KEY(ChatSpaceWidth), QX_KEY(ChatAntiAlias),
    QX_KEY(BarkFontNumber), QX_KEY(ProfileColor1), QX_KEY(ProfileColor2), QX_KEY(HighlightColorInnocent),
    QX_KEY(HighlightColorFriend), QX_KEY(HighlightColorCanAttack), QX_KEY(HighlightColorCriminal),
    QX_KEY(HighlightColorEnemy), QX_KEY(HighlightColorMurderer), QX_KEY(AssumePlayAsGhost), QX_KEY(UseToolTips),
    QX_KEY(ToolTipFont), QX_KEY(ToolTipPreDelay), QX_KEY(ToolTipTextColor), QX_KEY(PopupHelpEnabled),
    QX_KEY(PopupHelpPreDelay), QX_KEY(PopupHelpTextColor), QX_KEY(PopupHelpTextFont), QX_KEY(PopupHelpSticky),
    QX_KEY(PopupHelpPersistant), QX_KEY(PartyMessageColor), QX_KEY(CensorFlesh), QX_KEY(CensorBlood),
    QX_KEY(CensoredBloodColor), QX_KEY(TranslationServer), QX_KEY(TranslationServerIPAddress),
    QX_KEY(TranslationServerTranslatorName), QX_KEY(TranslationServerEngineNFWMarker),
    QX_KEY(TranslationServerEngineTopicalGlossaries), QX_KEY(TranslationServerEngineDocumentType),
    QX_KEY(TranslationServerAutomatic), QX_KEY(SpamLimit), QX_KEY(AllowWindowResize),
    QX_KEY(FileManagerAddSearchPath), QX_KEY(GMHelpQueueLinesPerRequest), QX_KEY(GMHelpQueueMaxCharactersPerLine),
    QX_KEY(ColoredLighting), QX_KEY(ShadedFonts), QX_KEY(ClientFirstLaunch), QX_KEY(SkillReportDiff),
    QX_KEY(ShowIncomingNames), QX_KEY(StatReport), QX_KEY(LastServerID), QX_KEY(DarkNights), QX_KEY(AlwaysRun),
    QX_KEY(SaveDesktop), QX_KEY(CancelGumpOpen), QX_KEY(FilterWeather), QX_KEY(Season), QX_KEY(NumPassTries),
    QX_KEY(TreeCanopies), QX_KEY(Desolation),
};
#undef QX_KEY

// ConfigKey::None has to stay behind the real keys: its value sizes the name table and bounds the
// search loop.
constexpr int kKeyCount = static_cast<int>(ConfigKey::None);

// Built at compile time and placed by key value, so the order of kNamedKeys is free. A key without
// a row keeps a null name, which FindConfigKey skips.
constexpr std::array<const char*, kKeyCount> makeNameTable() {
    std::array<const char*, kKeyCount> names{};
    for (const auto& k : kNamedKeys) names[static_cast<int>(k.key)] = k.name;
    return names;
}
constexpr auto kKeyNames = makeNameTable();

// std::tolower is undefined for most negative values, and a plain char above 127 may be negative,
// hence the casts.
bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

template <typename... Words>
bool isOneOf(std::string_view value, Words... words) {
    return (equalNoCase(value, words) || ...);
}

// "on" or "yes".
bool isTrue(std::string_view v) { return isOneOf(v, "on", "yes"); }
// isTrueOrOne and isFalseWord are not opposites: a word such as "maybe" is neither, and each key
// decides what happens then.
bool isTrueOrOne(std::string_view v) { return isOneOf(v, "on", "yes", "true", "1"); }
bool isFalseWord(std::string_view v) { return isOneOf(v, "off", "no", "false", "0"); }

// ---- applying values --------------------------------------------------------------------------

int toInt(const char* v) {
    // Text without a leading number gives 0 and "12abc" gives 12. Where long is wider than int,
    // the clamp keeps a huge number at the int limit instead of letting the cast change it.
    const long n = std::strtol(v, nullptr, 10);
    return static_cast<int>(std::clamp<long>(n, INT_MIN, INT_MAX));
}

// Clears the whole buffer, then copies at most size - 1 bytes, so the text ends with a zero and
// nothing of a longer earlier value remains. A 32-byte buffer takes 31 characters; the rest is
// cut. size must be at least 1.
void copyText(char* dst, std::size_t size, std::string_view text) {
    std::memset(dst, 0, size);
    // An empty view may carry no pointer at all.
    if (!text.empty()) std::memcpy(dst, text.data(), std::min(text.size(), size - 1));
}

template <std::size_t N>
void copyText(char (&dst)[N], std::string_view text) {
    copyText(dst, N, text);
}

struct BoolKey {
    ConfigKey key;
    bool* value;
};
// These go through isTrue, so a value other than "on" or "yes" switches the setting off, "true"
// and "1" included.
constexpr BoolKey kOnOffKeys[] = {
    {ConfigKey::Sound, &cfg::Sound},
    {ConfigKey::Music, &cfg::Music},
    {ConfigKey::ObscenityFilter, &cfg::ObscenityFilter},
    {ConfigKey::FrameCounter, &cfg::FrameCounter},
    {ConfigKey::FullScreen, &cfg::FullScreen},
    {ConfigKey::ShowIntroAnim, &cfg::ShowIntroAnim},
    {ConfigKey::autoLogIn, &cfg::autoLogIn},
    {ConfigKey::OrderCacheOnStartup, &cfg::OrderCacheOnStartup},
    {ConfigKey::RememberAcctPW, &cfg::RememberAcctPW},
    {ConfigKey::UseVerData, &cfg::UseVerData},
    {ConfigKey::JournalSaveUnicode, &cfg::JournalSaveUnicode},
    {ConfigKey::NotorietyQuery, &cfg::NotorietyQuery},
    {ConfigKey::UseCircleTrans, &cfg::UseCircleTrans},
    {ConfigKey::FilterPWOn, &cfg::FilterPWOn},
    {ConfigKey::Footsteps, &cfg::Footsteps},
    {ConfigKey::ShowTips, &cfg::ShowTips},
    {ConfigKey::ScaleBarkTimes, &cfg::ScaleBarkTimes},
    {ConfigKey::FrameSkipping, &cfg::FrameSkipping},
    {ConfigKey::AllowPathfind, &cfg::AllowPathfind},
    {ConfigKey::HoldTabForCombat, &cfg::HoldTabForCombat},
    {ConfigKey::OffsetGumps, &cfg::OffsetGumps},
    {ConfigKey::AutoArrangeMinimized, &cfg::AutoArrangeMinimized},
    {ConfigKey::UnicodeSpeech, &cfg::UnicodeSpeech},
    {ConfigKey::Sound8Bit, &cfg::Sound8Bit},
    {ConfigKey::ReverseSpeakers, &cfg::ReverseSpeakers},
    {ConfigKey::ChatAntiAlias, &cfg::ChatAntiAlias},
    {ConfigKey::AssumePlayAsGhost, &cfg::AssumePlayAsGhost},
    {ConfigKey::UseToolTips, &cfg::UseToolTips},
    {ConfigKey::CensorFlesh, &cfg::CensorFlesh},
    {ConfigKey::CensorBlood, &cfg::CensorBlood},
    {ConfigKey::ColoredLighting, &cfg::ColoredLighting},
    {ConfigKey::ShadedFonts, &cfg::ShadedFonts},
    {ConfigKey::ClientFirstLaunch, &cfg::ClientFirstLaunch},
    {ConfigKey::ShowIncomingNames, &cfg::ShowIncomingNames},
    {ConfigKey::StatReport, &cfg::StatReport},
    {ConfigKey::DarkNights, &cfg::DarkNights},
    {ConfigKey::AlwaysRun, &cfg::AlwaysRun},
    {ConfigKey::FilterWeather, &cfg::FilterWeather},
    {ConfigKey::TreeCanopies, &cfg::TreeCanopies},
    {ConfigKey::Desolation, &cfg::Desolation},
};

// On/off keys that also take "true" and "1".
constexpr BoolKey kTrueOrOneKeys[] = {
    {ConfigKey::PopupHelpEnabled, &cfg::PopupHelpEnabled},
    {ConfigKey::PopupHelpSticky, &cfg::PopupHelpSticky},
    {ConfigKey::TranslationServerAutomatic, &cfg::TranslationServerAutomatic},
};

// min and max are inclusive; INT_MIN and INT_MAX mean no limit on that side.
struct NumberKey {
    ConfigKey key;
    std::int32_t* value;
    int min, max;
};
// A value outside the range is moved to the nearer limit, not refused: ToolTipFont=7 stores 2 and
// ToolTipPreDelay=50 stores 100.
constexpr NumberKey kNumberKeys[] = {
    {ConfigKey::CacheSize, &cfg::CacheSize, INT_MIN, INT_MAX},
    {ConfigKey::SoundVol, &cfg::SoundVol, INT_MIN, INT_MAX},
    {ConfigKey::MusicVol, &cfg::MusicVol, INT_MIN, INT_MAX},
    {ConfigKey::CircleTransRadius, &cfg::CircleTransRadius, INT_MIN, INT_MAX},
    {ConfigKey::LastTip, &cfg::LastTip, INT_MIN, INT_MAX},
    {ConfigKey::CurrentVer, &cfg::CurrentVer, INT_MIN, INT_MAX},
    {ConfigKey::BarkTimeModifier, &cfg::BarkTimeModifier, INT_MIN, INT_MAX},
    {ConfigKey::AltKeyModNum, &cfg::AltKeyModNum, INT_MIN, INT_MAX},
    {ConfigKey::ChatFontNumber, &cfg::ChatFontNumber, INT_MIN, INT_MAX},
    {ConfigKey::ChatSpaceWidth, &cfg::ChatSpaceWidth, INT_MIN, INT_MAX},
    {ConfigKey::BarkFontNumber, &cfg::BarkFontNumber, INT_MIN, INT_MAX},
    {ConfigKey::ToolTipFont, &cfg::ToolTipFont, 0, 2},
    {ConfigKey::ToolTipPreDelay, &cfg::ToolTipPreDelay, 100, INT_MAX},
    {ConfigKey::PopupHelpPreDelay, &cfg::PopupHelpPreDelay, 100, INT_MAX},
    {ConfigKey::PopupHelpTextFont, &cfg::PopupHelpTextFont, 0, 2},
    {ConfigKey::SpamLimit, &cfg::SpamLimit, INT_MIN, INT_MAX},
    {ConfigKey::SkillReportDiff, &cfg::SkillReportDiff, INT_MIN, 100},
    {ConfigKey::LastServerID, &cfg::LastServerID, 0, INT_MAX},
};

// Values of these keys are read by ParseColorString, not by toInt.
struct ColorKey {
    ConfigKey key;
    std::int32_t* value;
};
constexpr ColorKey kColorKeys[] = {
    {ConfigKey::CombatHueColor, &cfg::CombatHueColor},
    {ConfigKey::ChatColorSelfText, &cfg::ChatColorSelfText},
    {ConfigKey::ChatColorSelfName, &cfg::ChatColorSelfName},
    {ConfigKey::ChatColorOpsText, &cfg::ChatColorOpsText},
    {ConfigKey::ChatColorOpsName, &cfg::ChatColorOpsName},
    {ConfigKey::ChatColorMutedText, &cfg::ChatColorMutedText},
    {ConfigKey::ChatColorMutedName, &cfg::ChatColorMutedName},
    {ConfigKey::ChatColorText, &cfg::ChatColorText},
    {ConfigKey::ChatColorName, &cfg::ChatColorName},
    {ConfigKey::ChatColorMenuOption, &cfg::ChatColorMenuOption},
    {ConfigKey::ChatColorInput, &cfg::ChatColorInput},
    {ConfigKey::ChatColorSystemMessage, &cfg::ChatColorSystemMessage},
    {ConfigKey::ChatColorConferenceMenuBackground, &cfg::ChatColorConferenceMenuBackground},
    {ConfigKey::ChatColorCommandMenuBackground, &cfg::ChatColorCommandMenuBackground},
    {ConfigKey::ChatColorUserListBackground, &cfg::ChatColorUserListBackground},
    {ConfigKey::ChatColorTextBackground, &cfg::ChatColorTextBackground},
    {ConfigKey::ChatColorInputBackground, &cfg::ChatColorInputBackground},
    {ConfigKey::ChatColorDialogBackground, &cfg::ChatColorDialogBackground},
    {ConfigKey::ProfileColor1, &cfg::ProfileColor1},
    {ConfigKey::ProfileColor2, &cfg::ProfileColor2},
    {ConfigKey::ToolTipTextColor, &cfg::ToolTipTextColor},
    {ConfigKey::PopupHelpTextColor, &cfg::PopupHelpTextColor},
    {ConfigKey::CensoredBloodColor, &cfg::CensoredBloodColor},
};

// The notoriety classes 1 to 6, in key order from HighlightColorInnocent.
std::int32_t* const kHighlightHues[] = {&cfg::HighlightColorInnocent, &cfg::HighlightColorFriend,
                                        &cfg::HighlightColorCanAttack, &cfg::HighlightColorCriminal,
                                        &cfg::HighlightColorEnemy, &cfg::HighlightColorMurderer};

// Null means the key is not in this table, and ApplyConfigDirective then tries the next one. A key
// put in two tables would be served by the first alone.
template <typename Row, std::size_t N>
const Row* rowOf(const Row (&rows)[N], ConfigKey key) {
    for (const auto& r : rows)
        if (r.key == key) return &r;
    return nullptr;
}

// Passes the key's name with the stored text, the same name saveDirective gives to
// ProtectPassword.
template <std::size_t N>
void copyPassword(char (&dst)[N], ConfigKey key, const char* stored) {
    copyText(dst, RevealPassword(stored, ConfigKeyName(key)));
}

void addLoginServer(std::vector<std::string>& list, const char* value) {
    // Servers past MaxLoginServers are dropped without a message.
    if (list.size() < cfg::MaxLoginServers) list.emplace_back(value);
}

// Configured search paths are folders: a missing separator is added, and a path already on the
// list (the file is read again after login) is not added twice.
void addConfiguredSearchPath(const char* value) {
    std::string path = platform::NativeSeparators(value);
    if (path.empty()) return;
    if (path.back() != '/') path += '/';
    // The comparison is exact and runs after the separator is added, so "data" and "data/" count
    // as one folder while a different case counts as another.
    for (const auto& p : FileManager::searchPaths())
        if (path == p.path) return;
    FileManager::addSearchPath(path.c_str(), 1, 0);
}

// The group-2 and group-5 keys: each with a rule of its own.
void applySpecial(ConfigKey key, const char* value, bool perCharacterAllowed) {
    // The view serves the word tests; sscanf and strtol need the zero-terminated value.
    // ApplyConfigDirective has already turned away null.
    const std::string_view v = value;
    switch (key) {
    case ConfigKey::GDIFullScreen:
        cfg::GDIFullScreen = isTrue(v);
        cfg::GDIFullScreenGiven = true;
        break;
    case ConfigKey::PageFlip:
        // Without a GDIFullScreen line this key decides both settings: "on" gives page flipping
        // alone, "gdi" gives GDIFullScreen alone, and "off" gives neither. With such a line
        // already applied, only PageFlip changes.
        if (!cfg::GDIFullScreenGiven) cfg::GDIFullScreen = false;
        cfg::PageFlip = isTrue(v);
        if (!cfg::PageFlip && equalNoCase(v, "gdi") && !cfg::GDIFullScreenGiven) cfg::GDIFullScreen = true;
        break;
    case ConfigKey::use565: cfg::use565 = isTrue(v); break;
    case ConfigKey::EnableMessenger: cfg::EnableMessenger = isOneOf(v, "on", "yes", "true"); break;
    case ConfigKey::QXMessengerPing: cfg::QXMessengerPing = isOneOf(v, "on", "yes", "true"); break;
    case ConfigKey::OrderCache: {
        cfg::OrderCacheOnStartup = false;
        // Walks a comma-separated list in which one matching item is enough. In "map,startup" the
        // items span positions 0 to 3 and 4 to 11, and the second sets the flag; start then
        // becomes 12, past the size of 11, and the loop ends. Blanks are not trimmed.
        for (std::size_t start = 0; start <= v.size();) {
            std::size_t end = v.find(',', start);
            if (end == std::string_view::npos) end = v.size();
            if (equalNoCase(v.substr(start, end - start), "startup")) cfg::OrderCacheOnStartup = true;
            start = end + 1;
        }
        break;
    }
    case ConfigKey::GlobalQueue:
        // A line can switch the queue on but not off.
        if (isTrue(v)) cfg::GlobalQueue = true;
        break;
    case ConfigKey::MouseThread: cfg::MouseThread = isOneOf(v, "on", "yes", "fast"); break;
    case ConfigKey::Mouse:
        // Other words leave MouseThread as it was, unlike the MouseThread key, where they mean
        // false.
        if (equalNoCase(v, "slow")) cfg::MouseThread = false;
        else if (equalNoCase(v, "fast")) cfg::MouseThread = true;
        break;
    // Stays on unless the value is plainly a no, the reverse of the other popup on/off keys.
    case ConfigKey::PopupHelpPersistant: cfg::PopupHelpPersistant = !isFalseWord(v); break;
    case ConfigKey::TranslationServer:
        cfg::TranslationServer = isTrueOrOne(v);
        // enable runs only for a true value; a false one changes just the flag.
        if (cfg::TranslationServer) LanguageTranslationServer::enable();
        break;
    case ConfigKey::AllowWindowResize:
        if (isTrueOrOne(v)) cfg::AllowWindowResize = true;
        else if (isFalseWord(v)) cfg::AllowWindowResize = false;
        break;
    case ConfigKey::CircleTransPos: {
        int x = 0, y = 0;
        // Both numbers are required: "100" alone fills one field, and the old position stays.
        if (std::sscanf(value, "%d,%d", &x, &y) == 2) cfg::CircleTransPos = cfg::Point{x, y};
        break;
    }
    case ConfigKey::PartyMessageColor:
        cfg::PartyMessageColor = toInt(value);
        cfg::PartyMessageHue = static_cast<std::uint16_t>(cfg::PartyMessageColor);
        break;
    // Keeps the low byte, so 300 becomes 44.
    case ConfigKey::NextLoginKey: cfg::NextLoginKey = static_cast<std::uint8_t>(toInt(value) & 0xFF); break;
    case ConfigKey::DefaultChar:
        // A slot outside 0 to 4 is ignored; text without a number reads as 0 and picks slot 0.
        if (const int slot = toInt(value); slot >= 0 && slot <= 4) CApp::characterSlot = slot;
        break;
    case ConfigKey::CdRomDataPath: copyText(cfg::CdRomDataPath, v); break;
    // A word other than "max" selects the CD.
    case ConfigKey::HdUsage: CApp::hdConfig = equalNoCase(v, "max") ? HDConfig::MaxHD : HDConfig::CD; break;
    case ConfigKey::PlayerName: copyText(CApp::name, v); break;
    case ConfigKey::Password: copyPassword(cfg::Password, key, value); break;
    case ConfigKey::FilterPassword: copyPassword(cfg::FilterPassword, key, value); break;
    case ConfigKey::AcctPassword:
        if (!passwordSavingOff) copyPassword(CApp::acctPassword, key, value);
        break;
    case ConfigKey::FullScreenRes: copyText(cfg::FullScreenRes, v); break;
    case ConfigKey::GamePlayWindowSize: {
        copyText(cfg::GamePlayWindowSize, v);
        int width = 0, height = 0;
        // A part that does not parse stays 0: "800x600" gives both sizes, "800" a height of 0.
        std::sscanf(value, "%dx%d", &width, &height);
        GraphicManager::setGameplayWindowPixelWidthAndHeight(width, height);
        break;
    }
    case ConfigKey::UserCentral: cfg::UserCentral = v; break;
    case ConfigKey::LoginServerFile: copyText(cfg::LoginServerFile, v); break;
    case ConfigKey::LoginServer:
        // The server lists grow only from reads that do not allow a character's copy, so repeating
        // the read with that allowed does not add the same servers twice.
        if (perCharacterAllowed) break;
        if (cfg::LoginServer.empty()) cfg::LoginServerIndex = 0;
        addLoginServer(cfg::LoginServer, value);
        break;
    case ConfigKey::BackupLoginServer:
        if (!perCharacterAllowed) addLoginServer(cfg::BackupLoginServer, value);
        break;
    case ConfigKey::AcctID: copyText(CApp::acctID, v); break;
    case ConfigKey::AcctLastName: copyText(CApp::acctLastName, v); break;
    case ConfigKey::JournalSaveFile:
        copyText(cfg::JournalSaveFile, v);
        // Naming a file is what turns journal saving on.
        cfg::SaveJournal = true;
        break;
    case ConfigKey::TranslationServerIPAddress: {
        cfg::TranslationServerIPAddress = v;
        std::uint32_t address = 0;
        std::uint16_t port = 0;
        ParseTranslationServerAddress(value, address, port);
        LanguageTranslationServer::setServerAddress(address);
        LanguageTranslationServer::setServerPort(port);
        break;
    }
    case ConfigKey::TranslationServerTranslatorName:
        cfg::TranslationServerTranslatorName = v;
        LanguageTranslationServer::setTranslatorName(value);
        break;
    case ConfigKey::TranslationServerEngineNFWMarker:
        cfg::TranslationServerEngineNFWMarker = v;
        LanguageTranslationServer::setNFWMarker(value);
        break;
    case ConfigKey::TranslationServerEngineTopicalGlossaries:
        cfg::TranslationServerEngineTopicalGlossaries = v;
        LanguageTranslationServer::setTopicalGlossaries(value);
        break;
    case ConfigKey::TranslationServerEngineDocumentType:
        cfg::TranslationServerEngineDocumentType = v;
        LanguageTranslationServer::setDocumentType(value);
        break;
    case ConfigKey::FileManagerAddSearchPath: addConfiguredSearchPath(value); break;
    default: break; // recognised, without effect of its own
    }
}

// ---- files ------------------------------------------------------------------------------------

// Keys a per-character copy does not set.
bool skippedInCharacterCopy(ConfigKey key) {
    // The last test is a range over enumerator values, so a key placed between TranslationServer
    // and TranslationServerEngineDocumentType in ConfigKey is skipped as well.
    const int k = static_cast<int>(key);
    return key == ConfigKey::FullScreen || key == ConfigKey::RememberAcctPW || key == ConfigKey::GlobalQueue ||
           key == ConfigKey::AcctPassword || key == ConfigKey::NextLoginKey || key == ConfigKey::NumPassTries ||
           (k >= static_cast<int>(ConfigKey::TranslationServer) &&
            k <= static_cast<int>(ConfigKey::TranslationServerEngineDocumentType));
}

// With password saving off, or when writing to a character's copy, the line of such a key is
// removed instead of written.
bool isPasswordSavingKey(ConfigKey key) {
    return key == ConfigKey::RememberAcctPW || key == ConfigKey::AcctPassword || key == ConfigKey::NumPassTries;
}

// saveDirective protects the values of these keys before they reach the file; applySpecial reveals
// them again through copyPassword.
bool isPasswordKey(ConfigKey key) {
    return key == ConfigKey::Password || key == ConfigKey::FilterPassword || key == ConfigKey::AcctPassword;
}

// The per-character copy opened for reading when there is one, else the given file. A file removed
// while the game runs is only missing.
FILE* openConfig(const char* name, bool perCharacterAllowed, bool* perCharacter) {
    *perCharacter = false;
    // perCharacter reports which file was really opened; readConfig and saveDirective treat some
    // keys differently in the character's copy.
    if (perCharacterAllowed && HasCharacterFolder()) {
        if (FILE* f = FileManager::openIfPresent(CharacterFilePath(kConfigFile).c_str(), "rb")) {
            *perCharacter = true;
            return f;
        }
    }
    return FileManager::openIfPresent(name, "rb");
}

struct LoadedFile {
    std::string bytes;
    std::string path; // where the file is, or where a new one goes
};

// Reads from the current position, so saveDirective goes back to the start first.
std::string readRest(FILE* f) {
    std::string bytes;
    char buffer[4096];
    std::size_t n;
    while ((n = FileManager::read(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    return bytes;
}

// One key written into a configuration file: its line rewritten in place, or appended.
void saveDirective(ConfigKey key, const char* value, bool global) {
    const char* name = ConfigKeyName(key);
    if (!name) {
        QXReport::error("saveConfigDirective: no key with index %d.\n", static_cast<int>(key));
        return;
    }
    bool perCharacter = false;
    // A global save goes to the shared file; the other kind prefers the character's copy when it
    // can be opened.
    FILE* f = global ? FileManager::openIfPresent(kConfigFile, "rb") : openConfig(kConfigFile, true, &perCharacter);
    const bool drop = (perCharacter || passwordSavingOff) && isPasswordSavingKey(key);

    std::string text = value ? value : "";
    // Text that is already protected goes through unchanged, so saving a stored value does not
    // protect it twice. If protection fails, the line is written with an empty value and the
    // readable password stays out of the file.
    if (isPasswordKey(key) && !text.empty() && !IsProtectedPassword(text)) {
        text = ProtectPassword(text, name);
        if (text.empty()) QXReport::error("saveConfigDirective: the password of '%s' is not saved.\n", name);
    }
    const std::string line = std::string(name) + "=" + text + "\r\n";

    std::string bytes, path;
    std::size_t lineStart = 0, lineEnd = 0;
    bool found = false;
    if (f) {
        path = FileManager::actualPath(f);
        std::string content;
        // ftell before and after ReadLine brackets the line in bytes, which works because the file
        // is open in binary mode. The search ends at the first line of the key.
        for (long start = std::ftell(f); ReadLine(f, content); start = std::ftell(f)) {
            if (ParseConfigLine(content).key == key) {
                lineStart = static_cast<std::size_t>(start);
                lineEnd = static_cast<std::size_t>(std::ftell(f));
                found = true;
                break;
            }
        }
        // Rewinding also clears the end-of-file mark left by a search that found nothing.
        std::fseek(f, 0, SEEK_SET);
        bytes = readRest(f);
        FileManager::close(f);
    } else {
        // With no file to open, the line goes to the shared file in the hard-disk folder, not to
        // the character's folder. The exact name is used when the case-blind search finds nothing.
        path = platform::FindPathNoCase(std::string(FileManager::getHDPath()) + kConfigFile, true)
                   .value_or(std::string(FileManager::getHDPath()) + kConfigFile);
    }

    std::string out;
    if (found) {
        // In the lines "A=1", "Sound=on" and "B=2", each ended by CR LF, the second spans bytes 5
        // to 15, so the new text goes between the first 5 bytes and the part from 15 on. substr
        // throws for a start beyond the end, hence the min.
        out = bytes.substr(0, lineStart) + (drop ? "" : line) + bytes.substr(std::min(lineEnd, bytes.size()));
    } else {
        out = bytes;
        // A last line without its line end would run into the new one.
        if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += "\r\n";
        if (!drop) out += line;
    }
    // An unchanged file is not written again.
    if (out == bytes) return;
    if (!platform::WriteFileAtomically(path, out.data(), out.size())) {
        // Failing to replace an existing line is reported as fatal, failing to add one as an
        // error.
        if (found) QXReport::fatal("saveConfigDirective: cannot open 'qx.cfg'. why? mode is 'wb'.\n");
        QXReport::error("saveConfigDirective: cannot open 'qx.cfg'.\n");
    }
}

} // namespace

// Null for None, for a value out of range and for a key without a name, so callers with an
// arbitrary key must test the result.
const char* ConfigKeyName(ConfigKey key) {
    const int k = static_cast<int>(key);
    return k >= 0 && k < kKeyCount ? kKeyNames[k] : nullptr;
}

// Compares without regard to case. An unknown name gives None, which readConfig skips and
// getQXCfgSetting looks for.
ConfigKey FindConfigKey(std::string_view name) {
    for (int k = 0; k < kKeyCount; ++k)
        if (kKeyNames[k] && equalNoCase(name, kKeyNames[k])) return static_cast<ConfigKey>(k);
    return ConfigKey::None;
}

// Takes the first run of non-delimiters as the token, skips one separator and takes the value up
// to a tab or line end. From "ObsceneWord=a b" the value is "a b", or "a" with stopAtBlank.
ConfigLine ParseConfigLine(std::string_view line, bool stopAtBlank) {
    ConfigLine result;
    const std::size_t start = line.find_first_not_of(kDelimiters);
    if (start == std::string_view::npos) return result;
    std::size_t end = line.find_first_of(kDelimiters, start);
    if (end == std::string_view::npos) end = line.size();
    result.token = line.substr(start, end - start);
    result.key = FindConfigKey(result.token);
    // A key without a value reads as an empty value within the line.
    result.value = line.substr(end, 0);
    if (end < line.size()) {
        const std::string_view rest = line.substr(end + 1);
        result.value = rest.substr(0, rest.find_first_of(stopAtBlank ? " \t\n\r\f" : "\t\n\r\f"));
    }
    return result;
}

// The tables are tried in turn, and applySpecial gets what none of them holds. Null is ignored,
// which leaves the old value; an empty string is not, and switches a key of kOnOffKeys off.
void ApplyConfigDirective(ConfigKey key, const char* value, bool perCharacterAllowed) {
    if (!value) return;
    if (const auto* r = rowOf(kOnOffKeys, key)) {
        *r->value = isTrue(value);
    } else if (const auto* t = rowOf(kTrueOrOneKeys, key)) {
        *t->value = isTrueOrOne(value);
        if (key == ConfigKey::PopupHelpEnabled) cfg::PopupHelpEnabledGiven = true;
    } else if (const auto* n = rowOf(kNumberKeys, key)) {
        *n->value = std::clamp(toInt(value), n->min, n->max);
    } else if (const auto* c = rowOf(kColorKeys, key)) {
        *c->value = ParseColorString(value);
    } else if (key >= ConfigKey::HighlightColorInnocent && key <= ConfigKey::HighlightColorMurderer) {
        // HighlightColorEnemy is the fifth from HighlightColorInnocent, so it gives 5 and fills
        // entry 4 of kHighlightHues. Both depend on the six enumerators standing together in that
        // order.
        const int notoriety = static_cast<int>(key) - static_cast<int>(ConfigKey::HighlightColorInnocent) + 1;
        *kHighlightHues[notoriety - 1] = toInt(value);
        // The low bit is forced on, so the stored hue is odd and never 0: a parsed 946 becomes
        // 947.
        cfg::NotorietyHighlightColor[notoriety] = static_cast<std::uint16_t>(ParseColorString(value) | 1);
    } else {
        applySpecial(key, value, perCharacterAllowed);
    }
    // Runs after the number table has stored the value, so the circle gets the new radius.
    if (key == ConfigKey::CircleTransRadius) CircleTrans::SetRadius(cfg::CircleTransRadius);
    // The optional is tested because text that did not parse may have left it empty.
    if (key == ConfigKey::CircleTransPos && cfg::CircleTransPos)
        CircleTrans::SetCenter(cfg::CircleTransPos->x, cfg::CircleTransPos->y);
}

// Applies lines in file order, so for a setting that is simply stored the last line wins. Nothing
// is reset first: a key missing from the file keeps what an earlier read gave it.
void CApp::readConfig(const char* name, bool perCharacterAllowed) {
    bool perCharacter = false;
    FILE* f = openConfig(name, perCharacterAllowed, &perCharacter);
    if (!f) {
        QXReport::error("File:%s, Function:CApp::readConfig: cannot open file ''.\n", __FILE_NAME__);
        return;
    }
    QXReport::message("CApp::readConfig: '%s'.\n", perCharacter ? CharacterFilePath(kConfigFile).c_str() : name);
    std::string line;
    while (ReadLine(f, line)) {
        const ConfigLine l = ParseConfigLine(line);
        // An empty value is skipped here, so "Sound=" leaves Sound as it is rather than turning it
        // off.
        if (l.key == ConfigKey::None || l.value.empty()) continue;
        if (perCharacter && skippedInCharacterCopy(l.key)) continue;
        ApplyConfigDirective(l.key, std::string(l.value).c_str(), perCharacterAllowed);
    }
    FileManager::close(f);
}

void saveConfigDirective(ConfigKey key, const char* value) { saveDirective(key, value, false); }

void saveConfigDirectiveGlobal(ConfigKey key, const char* value) { saveDirective(key, value, true); }

namespace {

// The value of the last line whose token the test picks, cut to the buffer.
template <typename Pick> bool lastConfigValue(const char* caption, Pick pick, char* out, std::size_t outSize) {
    bool perCharacter = false;
    FILE* f = openConfig(kConfigFile, true, &perCharacter);
    // Without a file the answer is false and out is left as it was.
    if (!f) return false;
    bool found = false;
    std::string line;
    while (ReadLine(f, line)) {
        // The value ends at the first blank here, unlike in readConfig.
        const ConfigLine l = ParseConfigLine(line, true);
        if (l.token.empty()) continue;
        QXReport::output("%s: found '%.*s'.\n", caption, static_cast<int>(l.token.size()), l.token.data());
        if (!pick(l)) continue;
        // Each match overwrites the one before, so the last line stays. A null out or a zero size
        // only asks whether the line exists, and an empty value counts as found.
        if (out && outSize > 0) copyText(out, outSize, l.value);
        found = true;
    }
    FileManager::close(f);
    return found;
}

} // namespace

// Reads the file again at each call, so it sees what was saved and not what the variables hold.
bool getQXCfgDirective(ConfigKey key, char* out, std::size_t outSize) {
    return lastConfigValue("getQXCfgDirective", [key](const ConfigLine& l) { return l.key == key; }, out, outSize);
}

// Finds only names that are no ConfigKey: asking for "Sound" returns false even when the line is
// there.
bool getQXCfgSetting(std::string_view name, char* out, std::size_t outSize) {
    return lastConfigValue(
        "getQXCfgSetting",
        [name](const ConfigLine& l) { return l.key == ConfigKey::None && equalNoCase(l.token, name); },
        out, outSize);
}
