/*
 * Puts the process back to its starting state after each test, so that tests can share one
 * process. At installation the start values of the globals, environment variables and packet
 * handlers are copied into a list of restoring functions. When a test ends, the client is shut
 * down, the list is run, the platform is reset and the scratch folder is emptied. The list stays
 * for the next test, so the start values must be taken before the first test changes anything.
 */
#include "support/ProcessReset.h"

#include "audio/MusicManager.h"
#include "comm/HtmlBox.h"
#include "audio/SoundManager.h"
#include "core/CApp.h"
#include "core/CDHDCache.h"
#include "core/CharacterFolder.h"
#include "core/Config.h"
#include "core/ExitList.h"
#include "core/FileManager.h"
#include "core/LanguageManager.h"
#include "core/MemoryManager.h"
#include "core/OptionTables.h"
#include "core/QXReport.h"
#include "core/TextFunctions.h"
#include "core/TranslationServer.h"
#include "core/WinApp.h"
#include "gumps/GumpManager.h"
#include "gumps/InputWindow.h"
#include "gumps/MouseManager.h"
#include "gumps/TextManager.h"
#include "login/Credits.h"
#include "login/FrontEndLists.h"
#include "net/ClientSock.h"
#include "net/DispatchTable.h"
#include "net/EffectHandlers.h"
#include "net/GMSSock.h"
#include "net/TargetHandlers.h"
#include "platform/backend.h"
#include "platform/sysinfo.h"
#include "render/AnimatedArt.h"
#include "render/DirtyRect.h"
#include "render/DrawManager.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "render/Lighting.h"
#include "render/Surfaces.h"
#include "render/UnicodeFont.h"
#include "windows/ContainerGump.h"
#include "windows/CourseGump.h"
#include "windows/OptionValues.h"
#include "support/TestEnvironment.h"
#include "windows/PartyList.h"
#include "world/MapManager.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/PathManager.h"
#include "world/Walking.h"
#include "world/WeatherManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qxtest {
namespace {

// Built on first use, so it does not depend on the order in which globals are set up.
// ResetProcessState runs the entries in the order they were added and leaves them in place.
std::vector<std::function<void()>>& restorers() {
    static std::vector<std::function<void()>> r;
    return r;
}

// Holds a reference to the variable and a copy of its present value. The variable must therefore
// live as long as the process, as a global does. The copy is only read when restoring, so the same
// entry serves after each test.
template <class T> void keep(T& value) { restorers().push_back([&value, start = value] { value = start; }); }

// Arrays can't be assigned as a whole, so their elements are copied out and back. Overload
// resolution prefers this template for an array, and callers write keep the same way for both.
template <class T, std::size_t N> void keep(T (&value)[N]) {
    std::vector<T> start(value, value + N);
    restorers().push_back([&value, start] { std::copy(start.begin(), start.end(), value); });
}

// Variables the tests set; restored, or unset when they were not set.
constexpr const char* kEnvironment[] = {"QX_REGISTRY_FILE", "QX_SOUNDFONT", "QX_LOG_STDERR", "QX_HEADLESS_SCRIPT",
                                        "QX_HEADLESS_AWAIT_DIR", "LANG", "LC_ALL", "LC_MESSAGES", "PATH"};

void keepEnvironment() {
    for (const char* name : kEnvironment) {
        const char* v = std::getenv(name);
        // The text is copied because the pointer from getenv may no longer hold once the variable
        // is changed. The optional tells a variable that was not set, which is unset again, from
        // one that was set to empty text.
        std::optional<std::string> start = v ? std::optional<std::string>(v) : std::nullopt;
        restorers().push_back([name, start] { platform::SetEnvironmentVariable(name, start ? start->c_str() : nullptr); });
    }
}

// Only what is named here is put back: a new setting or CApp variable that tests change needs its
// own keep, or its value carries over into the next test.
void keepSettings() {
    keep(cfg::Sound); keep(cfg::Music); keep(cfg::ObscenityFilter); keep(cfg::GDIFullScreen);
    keep(cfg::FrameCounter); keep(cfg::FullScreen); keep(cfg::ShowIntroAnim); keep(cfg::autoLogIn);
    keep(cfg::OrderCacheOnStartup); keep(cfg::RememberAcctPW); keep(cfg::UseVerData); keep(cfg::JournalSaveUnicode);
    keep(cfg::NotorietyQuery); keep(cfg::UseCircleTrans); keep(cfg::FilterPWOn); keep(cfg::Footsteps);
    keep(cfg::ShowTips); keep(cfg::ScaleBarkTimes); keep(cfg::FrameSkipping); keep(cfg::AllowPathfind);
    keep(cfg::HoldTabForCombat); keep(cfg::OffsetGumps); keep(cfg::AutoArrangeMinimized); keep(cfg::UnicodeSpeech);
    keep(cfg::Sound8Bit); keep(cfg::ReverseSpeakers); keep(cfg::ChatAntiAlias); keep(cfg::AssumePlayAsGhost);
    keep(cfg::UseToolTips); keep(cfg::CensorFlesh); keep(cfg::CensorBlood); keep(cfg::ColoredLighting);
    keep(cfg::ShadedFonts); keep(cfg::ClientFirstLaunch); keep(cfg::ShowIncomingNames); keep(cfg::StatReport);
    keep(cfg::DarkNights); keep(cfg::AlwaysRun); keep(cfg::FilterWeather); keep(cfg::TreeCanopies);
    keep(cfg::Desolation); keep(cfg::GDIFullScreenGiven); keep(cfg::PopupHelpEnabledGiven); keep(cfg::PageFlip);
    keep(cfg::use565); keep(cfg::EnableMessenger); keep(cfg::QXMessengerPing); keep(cfg::GlobalQueue);
    keep(cfg::MouseThread); keep(cfg::PopupHelpEnabled); keep(cfg::PopupHelpSticky); keep(cfg::PopupHelpPersistant);
    keep(cfg::TranslationServer); keep(cfg::TranslationServerAutomatic); keep(cfg::AllowWindowResize);
    keep(cfg::SaveJournal); keep(cfg::CacheSize); keep(cfg::SoundVol); keep(cfg::MusicVol);
    keep(cfg::CircleTransRadius); keep(cfg::LastTip); keep(cfg::CurrentVer); keep(cfg::BarkTimeModifier);
    keep(cfg::AltKeyModNum); keep(cfg::ChatFontNumber); keep(cfg::ChatSpaceWidth); keep(cfg::BarkFontNumber);
    keep(cfg::ToolTipFont); keep(cfg::ToolTipPreDelay); keep(cfg::PopupHelpPreDelay); keep(cfg::PopupHelpTextFont);
    keep(cfg::PartyMessageColor); keep(cfg::SpamLimit); keep(cfg::SkillReportDiff); keep(cfg::LastServerID);
    keep(cfg::PartyMessageHue); keep(cfg::NextLoginKey); keep(cfg::CircleTransPos); keep(cfg::CombatHueColor);
    keep(cfg::ChatColorSelfText); keep(cfg::ChatColorSelfName); keep(cfg::ChatColorOpsText);
    keep(cfg::ChatColorOpsName); keep(cfg::ChatColorMutedText); keep(cfg::ChatColorMutedName);
    keep(cfg::ChatColorText); keep(cfg::ChatColorName); keep(cfg::ChatColorMenuOption); keep(cfg::ChatColorInput);
    keep(cfg::ChatColorSystemMessage); keep(cfg::ChatColorConferenceMenuBackground);
    keep(cfg::ChatColorCommandMenuBackground); keep(cfg::ChatColorUserListBackground);
    keep(cfg::ChatColorTextBackground); keep(cfg::ChatColorInputBackground); keep(cfg::ChatColorDialogBackground);
    keep(cfg::ProfileColor1); keep(cfg::ProfileColor2); keep(cfg::ToolTipTextColor); keep(cfg::PopupHelpTextColor);
    keep(cfg::CensoredBloodColor); keep(cfg::HighlightColorInnocent); keep(cfg::HighlightColorFriend);
    keep(cfg::HighlightColorCanAttack); keep(cfg::HighlightColorCriminal); keep(cfg::HighlightColorEnemy);
    keep(cfg::HighlightColorMurderer); keep(cfg::NotorietyHighlightColor); keep(cfg::CdRomDataPath);
    keep(cfg::Password); keep(cfg::FilterPassword); keep(cfg::FullScreenRes); keep(cfg::GamePlayWindowSize);
    keep(cfg::Language); keep(cfg::LoginServerFile); keep(cfg::JournalSaveFile); keep(cfg::UserCentral);
    keep(cfg::TranslationServerIPAddress); keep(cfg::TranslationServerTranslatorName);
    keep(cfg::TranslationServerEngineNFWMarker); keep(cfg::TranslationServerEngineTopicalGlossaries);
    keep(cfg::TranslationServerEngineDocumentType); keep(cfg::LoginServer); keep(cfg::BackupLoginServer);
    keep(cfg::LoginServerIndex);
    keep(passwordSavingOff);
    keep(shutdownSequenceStarted);
    keep(CApp::name); keep(CApp::installPath); keep(CApp::acctID); keep(CApp::acctLastName);
    keep(CApp::acctPassword); keep(CApp::chosenServerAddress); keep(CApp::chosenServerPort);
    keep(CApp::characterSlot); keep(CApp::hdConfig); keep(CApp::tickPeriod); keep(CApp::currentTick);
    keep(CApp::currentTime); keep(CApp::speechFont); keep(CApp::speechHue); keep(CApp::emoteFont);
    keep(CApp::emoteHue); keep(CApp::fightingStyle); keep(CApp::speechBudget); keep(CApp::speechBudgetBase);
    keep(CApp::speechBudgetRemainder); keep(CApp::warModeRequest); keep(CApp::macroWaitCounter);
    keep(CApp::obsceneWords); keep(CApp::ignoreList); keep(CApp::slotSpeechHue); keep(CApp::slotEmoteHue);
    keep(CApp::lastFastStep); keep(CApp::lastSecond); keep(CApp::lastGameStep); keep(CApp::lastKeepAlive);
    keep(g_lastTarget); keep(g_pendingTarget);
    keep(g_season);
}

// The window and screen globals: the next test's window starts at its first size.
void keepWindow() {
    keep(g_platformKind); keep(g_systemCursorShown); keep(g_modeSwitchInProgress); keep(g_rememberedPlayWidth);
    keep(g_rememberedPlayHeight); keep(g_closing); keep(g_screenWidth); keep(g_screenHeight); keep(g_drawBase);
    keep(g_gameAreaX); keep(g_gameAreaY); keep(g_viewX); keep(g_viewY); keep(HTMLBox::EditCutBuffer);
    keep(g_creditsDefaultColor); keep(g_creditsDefaultFont);
    keep(g_deathFadeFrame);
    keep(CCourseGump::mapFileFailed); keep(CContainerGump::AnimationInterval); keep(CContainerGump::ContainerDrawLock);
    // The unicode text settings, which callers set and put back around each step, and the feature
    // word a log-in sets.
    restorers().push_back([space = UnicodeGetSpaceWidth(), outline = UnicodeGetOutline(),
                           features = GetFeatureFlags()] {
        // These values are reached through functions and not as variables, so keep can't take
        // them. They were read when the entry was made and go back through their setters.
        UnicodeSetSpaceWidth(space);
        UnicodeSetOutline(outline);
        SetFeatureFlags(features);
    });
}

// A test's own packet handlers go with it.
void keepDispatchTable() {
    // The counter is wider than a byte on purpose: a std::uint8_t would wrap from 0xFF to 0 and
    // the loop would not end. Ids below kFirstDispatchedId are left alone.
    for (unsigned id = kFirstDispatchedId; id <= 0xFF; ++id) {
        const auto packetId = static_cast<std::uint8_t>(id);
        restorers().push_back([packetId, start = GetPacketHandler(packetId)] { SetPacketHandler(packetId, start); });
    }
}

// Land tiles live in their pool only while listed: emptying the table would leave them taken.
void releaseListedLand() {
    // Goes through the list of each table cell and releases only the land items, leaving the
    // others for ClearTable, which must run after this. The isLive check ends a list at an item
    // that has already been given back to its pool.
    for (auto& row : DrawMapThingie::table)
        for (CDrawItem*& head : row)
            for (CDrawItem* e = head; e && MemoryManager::isLive(e);) {
                // Read before the item is unlinked and released, because its next pointer can't be
                // relied on afterwards.
                CDrawItem* following = e->next;
                if (e->IsLand()) {
                    e->RemoveFromDrawList();
                    e->Release();
                }
                e = following;
            }
}

// The session: the next test's client is not logged in, in the world or on a shard.
void keepConnection() {
    keep(g_bConnectionExpected); keep(g_bQuitting); keep(g_bLoggedIn); keep(g_bOnGameServer); keep(g_bInWorld);
    keep(LoginSeed); keep(ShardName); keep(g_serverTable); keep(g_characterSlots);
}

// Restart options changed by a test stay pending no longer than the test.
void keepPendingOptions() {
    keep(g_restartNeeded);
    std::vector<RestartOptionRow> start;
    // The table ends at a row without a name. That row is not copied, so restoring writes over the
    // rows before it and leaves the end mark as it is.
    for (const RestartOptionRow* r = g_restartOptions; r->name; ++r) start.push_back(*r);
    restorers().push_back([start] { std::copy(start.begin(), start.end(), g_restartOptions); });
}

// The client's exit: what a start-up registered, then every manager in reverse start-up order.
void shutDownClient() {
    // The window goes with its cursor timer, and a test's target with its callback.
    CWinApp::StopCursorTimer();
    CApp::EndTargeting();
    CApp::SetTargetCallback(nullptr);
    // A test left in full screen leaves it, as the switch to a window does.
    if (IsFullScreenActive()) ReleasePrimarySurface();
    // Runs before the managers below are shut down, while what the registered functions may use is
    // still there.
    ExitList::run();
    LanguageManager::shutdown();
    LanguageTranslationServer::reset();
    // A test may have freed the player already and left the pointer behind, so it is deleted only
    // while live. The pointer is cleared in both cases.
    if (pPlayerObject && MemoryManager::isLive(pPlayerObject)) delete pPlayerObject;
    pPlayerObject = nullptr;
    // Deleting null does nothing, so a test that never made this window or the sockets below
    // passes through as well. Clearing each pointer afterwards keeps the next reset from deleting
    // the same object twice.
    delete g_pInputWindow;
    g_pInputWindow = nullptr;
    delete g_pClientSock;
    g_pClientSock = nullptr;
    delete g_pOldClientSock;
    g_pOldClientSock = nullptr;
    CClientSock::DeleteRetired();
    ResetSequencing();
    delete g_pGMSSock;
    g_pGMSSock = nullptr;
    thelightthingie::shutdown();
    WeatherManager::shutdown();
    PathManager::shutdown();
    SoundManager::shutdown();
    MusicManager::Shutdown();
    CApp::shutdown();
    CDHDCache::shutdown();
    CGumpManager::shutdown();
    // Comes before the loop over g_objects.dynamic below, which then releases what is still listed
    // there. That loop takes the head anew each time, so it ends only because a release removes
    // the object from the list.
    CObjectManager::DeleteAll();
    // Parked party members are in no world list: they go with the party.
    g_partyList = PartyList();
    while (CDynamicObj* parked = g_objects.dynamic.head) parked->Release();
    // A log-in resets the walk; a test that walks without one starts from the process's start.
    g_walk = WalkState{};
    // A test's own draw items are gone by now: the table is emptied, not culled.
    releaseListedLand();
    // Follows the release of the land items, since the table is the only way releaseListedLand
    // finds them.
    DrawManager::ClearTable();
    MapManager::Reset();
    // The gump manager has shut down by now, so the pointer is only cleared and not deleted.
    GraphicManager::pMapGump = nullptr;
    GraphicManager::setGameplayWindowPixelWidthAndHeight(640, 480);
    // Scroll and redraw state is cleared too, so a redraw left pending by one test does not show
    // up in the first frame of the next.
    ResetRingAndScroll();
    ClearDirtyRects();
    ClearFullRedrawPending();
    SetDirtyBulk(false);
    CObjectManager::shutdown();
    FontManager::shutdown();
    TextManager::shutdown();
    GraphicManager::shutdown();
    MouseManager::shutdown();
    // Closes the row of managers, after the fonts, texts, graphics and mouse have shut down.
    FileManager::shutdown();
    QXReport::reset();
    g_hMainWnd = 0;
}

// The report log (state) and the markers (runtime) live as long as the process.
void emptyScratchFolder() {
    // With the error code, a folder that can't be opened gives no entries instead of throwing, and
    // a failed removal is passed over. A reset thus goes on when the scratch folder has not been
    // made yet.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(ScratchDir(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name != "state" && name != "runtime") std::filesystem::remove_all(entry.path(), ec);
    }
    // Both folders were removed above with their contents, so the next test finds them present and
    // empty.
    for (const char* sub : {"config", "cache"}) std::filesystem::create_directories(ScratchDir() + "/" + sub, ec);
}

// GoogleTest calls OnTestEnd after the fixture has been torn down and destroyed, so objects a test
// owns are gone before the client is shut down around them.
class ProcessReset final : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { ResetProcessState(); }
};

} // namespace

// Call this once, before any test has run. A second call would add entries with the values of that
// moment, and since they run after the first ones, those values would win.
void KeepProcessStartState() {
    keepSettings();
    keepWindow();
    keepEnvironment();
    keepDispatchTable();
    keepConnection();
    keepPendingOptions();
}

// The order matters. Shutting down writes to globals itself, so the start values are put back
// after it and stand whatever it left behind. The scratch folder is emptied last, when the file
// manager has already shut down.
void ResetProcessState() {
    shutDownClient();
    for (const auto& restore : restorers()) restore();
    platform::ResetPlatformState();
    emptyScratchFolder();
}

// Call it before RUN_ALL_TESTS, from which point the listener acts after each test. The listener
// list takes ownership of the object, so nothing here deletes it.
void InstallProcessReset() {
    KeepProcessStartState();
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessReset);
}

} // namespace qxtest
