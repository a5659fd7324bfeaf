/*
 * Remembers the program's globals as they stand before the first test and puts them back after
 * each test, so that one test's changes don't reach the next. A GoogleTest listener fills a
 * Snapshot at program start through the three keep functions. When a test ends, it first closes
 * what the test left open, then clears the window handle, resets the platform and restores the
 * snapshot last. That order matters: the closing calls run on the state the test left, and
 * whatever they write to a kept global is overwritten afterwards. A global that is neither kept
 * nor closed here carries its value into the next test.
 */
#include "support/TestStateReset.h"

#include "comm/HtmlBox.h"
#include "core/CApp.h"
#include "core/CDHDCache.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "core/LanguageManager.h"
#include "core/MemoryManager.h"
#include "core/WinApp.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "login/Credits.h"
#include "render/DirtyRect.h"
#include "render/DrawManager.h"
#include "render/GraphicManager.h"
#include "render/Surfaces.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "platform/backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace qxtest {
namespace {

// Each kept global with the value it had before the first test.
class Snapshot {
public:
    // Saves the value now and adds a restorer that writes it back later. T is deduced for each
    // call, so settings of different types go into one snapshot; T has to be default-constructible
    // and assignable, or an array of assignable elements.
    template <typename T>
    void keep(T& value) {
        // The wrapper makes an array an ordinary member, so arrays and single values are stored
        // and copied the same way.
        struct Held {
            T value;
        };
        // std::function needs a copyable callable, so the saved value sits behind a shared_ptr:
        // copies of the restorer, such as those made when the vector grows, refer to one saved
        // value.
        auto first = std::make_shared<Held>();
        copy(value, first->value);
        // The reference is to the global itself, even when the caller reached it through a loop's
        // pointer, so the global must outlive the snapshot.
        restorers_.push_back([&value, first] { copy(first->value, value); });
    }
    // Copies out of the saved values without using them up, so it can run after each test.
    void restore() const {
        for (const auto& r : restorers_) r();
    }

private:
    template <typename T>
    static void copy(const T& from, T& to) {
        // A built-in array can't be assigned, so its elements are copied one by one. The branch
        // has to be chosen at compile time, because the assignment wouldn't compile for an array
        // type.
        if constexpr (std::is_array_v<T>)
            std::copy(std::begin(from), std::end(from), std::begin(to));
        else
            to = from;
    }
    std::vector<std::function<void()>> restorers_;
};

// Settings of the same type are kept through lists of pointers, the others by a call each. A new
// setting that tests change has to be added here, or its value leaks from one test into the next.
void keepSettings(Snapshot& s) {
    using namespace cfg;
    // A pointer list holds one exact type: a setting that isn't a plain bool doesn't compile here
    // and needs its own keep call or another list.
    for (bool* b : {&Sound, &Music, &ObscenityFilter, &GDIFullScreen, &FrameCounter, &FullScreen, &ShowIntroAnim,
                    &autoLogIn, &OrderCacheOnStartup, &RememberAcctPW, &UseVerData, &JournalSaveUnicode,
                    &NotorietyQuery, &UseCircleTrans, &FilterPWOn, &Footsteps, &ShowTips, &ScaleBarkTimes,
                    &FrameSkipping, &AllowPathfind, &HoldTabForCombat, &OffsetGumps, &AutoArrangeMinimized,
                    &UnicodeSpeech, &Sound8Bit, &ReverseSpeakers, &ChatAntiAlias, &AssumePlayAsGhost, &UseToolTips,
                    &CensorFlesh, &CensorBlood, &ColoredLighting, &ShadedFonts, &ClientFirstLaunch,
                    &ShowIncomingNames, &StatReport, &DarkNights, &AlwaysRun, &FilterWeather, &TreeCanopies,
                    &Desolation, &GDIFullScreenGiven, &PopupHelpEnabledGiven, &PageFlip, &use565, &EnableMessenger,
                    &QXMessengerPing, &GlobalQueue, &MouseThread, &PopupHelpEnabled, &PopupHelpSticky,
                    &PopupHelpPersistant, &TranslationServer, &TranslationServerAutomatic, &AllowWindowResize,
                    &SaveJournal, &passwordSavingOff})
        s.keep(*b);
    for (std::int32_t* n :
         {&CacheSize, &SoundVol, &MusicVol, &CircleTransRadius, &LastTip, &CurrentVer, &BarkTimeModifier,
          &AltKeyModNum, &ChatFontNumber, &ChatSpaceWidth, &BarkFontNumber, &ToolTipFont, &ToolTipPreDelay,
          &PopupHelpPreDelay, &PopupHelpTextFont, &PartyMessageColor, &SpamLimit, &SkillReportDiff, &LastServerID,
          &CombatHueColor, &ChatColorSelfText, &ChatColorSelfName, &ChatColorOpsText, &ChatColorOpsName,
          &ChatColorMutedText, &ChatColorMutedName, &ChatColorText, &ChatColorName, &ChatColorMenuOption,
          &ChatColorInput, &ChatColorSystemMessage, &ChatColorConferenceMenuBackground,
          &ChatColorCommandMenuBackground, &ChatColorUserListBackground, &ChatColorTextBackground,
          &ChatColorInputBackground, &ChatColorDialogBackground, &ProfileColor1, &ProfileColor2, &ToolTipTextColor,
          &PopupHelpTextColor, &CensoredBloodColor, &HighlightColorInnocent, &HighlightColorFriend,
          &HighlightColorCanAttack, &HighlightColorCriminal, &HighlightColorEnemy, &HighlightColorMurderer})
        s.keep(*n);
    // These are kept singly, so that each may have its own type; a fixed-size array needs no
    // special call, as keep copies its elements.
    s.keep(PartyMessageHue);
    s.keep(NextLoginKey);
    s.keep(CircleTransPos);
    s.keep(NotorietyHighlightColor);
    s.keep(CdRomDataPath);
    s.keep(Password);
    s.keep(FilterPassword);
    s.keep(FullScreenRes);
    s.keep(GamePlayWindowSize);
    s.keep(Language);
    s.keep(LoginServerFile);
    s.keep(JournalSaveFile);
    for (std::string* t : {&UserCentral, &TranslationServerIPAddress, &TranslationServerTranslatorName,
                           &TranslationServerEngineNFWMarker, &TranslationServerEngineTopicalGlossaries,
                           &TranslationServerEngineDocumentType})
        s.keep(*t);
    s.keep(LoginServer);
    s.keep(BackupLoginServer);
    s.keep(LoginServerIndex);
}

void keepApplication(Snapshot& s) {
    s.keep(CApp::name);
    s.keep(CApp::installPath);
    s.keep(CApp::acctID);
    s.keep(CApp::acctLastName);
    s.keep(CApp::acctPassword);
    s.keep(CApp::chosenServerAddress);
    s.keep(CApp::chosenServerPort);
    s.keep(CApp::characterSlot);
    s.keep(CApp::hdConfig);
    s.keep(CApp::tickPeriod);
    s.keep(CApp::currentTick);
    s.keep(CApp::currentTime);
    for (std::uint16_t* v : {&CApp::speechFont, &CApp::speechHue, &CApp::emoteFont, &CApp::emoteHue}) s.keep(*v);
    s.keep(CApp::fightingStyle);
    s.keep(CApp::speechBudget);
    s.keep(CApp::speechBudgetBase);
    s.keep(CApp::speechBudgetRemainder);
    s.keep(CApp::warModeRequest);
    s.keep(CApp::macroWaitCounter);
    s.keep(CApp::obsceneWords);
    s.keep(CApp::ignoreList);
    s.keep(CApp::slotSpeechHue);
    s.keep(CApp::slotEmoteHue);
    s.keep(CApp::lastFastStep);
    s.keep(CApp::lastSecond);
    s.keep(CApp::lastGameStep);
    s.keep(CApp::lastKeepAlive);
}

void keepWindow(Snapshot& s) {
    s.keep(g_platformKind);
    s.keep(g_systemCursorShown);
    s.keep(g_modeSwitchInProgress);
    s.keep(g_rememberedPlayWidth);
    s.keep(g_rememberedPlayHeight);
    s.keep(g_closing);
    s.keep(g_screenWidth);
    s.keep(g_screenHeight);
    s.keep(g_drawBase);
    s.keep(g_gameAreaX);
    s.keep(g_gameAreaY);
    s.keep(g_viewX);
    s.keep(g_viewY);
    s.keep(HTMLBox::EditCutBuffer);
    s.keep(g_creditsDefaultColor);
    s.keep(g_creditsDefaultFont);
}

// What a test opened goes as the client's shutdown takes it: the gumps, the back buffer, the cursor
// images, the world objects and the player.
void closeWindowsAndWorld() {
    // Targeting ends while the test's callback is still set; only then is the callback cleared, so
    // the next test doesn't inherit it.
    CApp::EndTargeting();
    CApp::SetTargetCallback(nullptr);
    CApp::shutdown();
    CGumpManager::shutdown();
    MouseManager::shutdown();
    CObjectManager::DeleteAll();
    // Runs after DeleteAll, when the player's object may already be gone. The pointer alone can't
    // tell, so the memory manager is asked first; without that check the object could be deleted
    // twice.
    if (pPlayerObject && MemoryManager::isLive(pPlayerObject)) delete pPlayerObject;
    // Cleared whether or not the delete ran, so no dangling pointer reaches the next test.
    pPlayerObject = nullptr;
    GraphicManager::pMapGump = nullptr;
    GraphicManager::setGameplayWindowPixelWidthAndHeight(640, 480);
    ResetRingAndScroll();
    DrawManager::ClearTable();
}

// The language sections and the data files are read again from the next test's install.
void closeData() {
    LanguageManager::shutdown();
    // The cache and the file manager are shut down only if the test started the file manager; the
    // language sections above are dropped either way.
    if (FileManager::started()) {
        CDHDCache::shutdown();
        FileManager::shutdown();
    }
}

// Derives from the empty listener, so only the two events it needs are overridden.
class StateReset : public ::testing::EmptyTestEventListener {
public:
    // Runs once, before the first test, so the snapshot holds the program's initial values and not
    // those a test left behind.
    void OnTestProgramStart(const ::testing::UnitTest&) override {
        keepSettings(first_);
        keepApplication(first_);
        keepWindow(first_);
    }

    // GoogleTest sends this event after TearDown and after the fixture is destroyed, so a fixture
    // can still use its windows and data while it cleans up.
    void OnTestEnd(const ::testing::TestInfo&) override {
        // The window goes with its cursor timer; the next test's window starts at its first size.
        CWinApp::StopCursorTimer();
        closeWindowsAndWorld();
        closeData();
        // Cleared only now, so the closing calls above still ran with the handle the test left.
        g_hMainWnd = 0;
        platform::ResetPlatformState();
        // Has to stay last: a restore before the closing calls would let them change the kept
        // globals again.
        first_.restore();
    }

private:
    Snapshot first_;
};

} // namespace

// GoogleTest takes ownership of an appended listener and deletes it, so it is created with new and
// not deleted here. A second call would add another listener and repeat the whole clean-up after
// each test.
void ResetStateAfterEachTest() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new StateReset);
}

} // namespace qxtest
