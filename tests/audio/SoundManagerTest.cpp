// The sound module: placing sounds in the world, choosing voices, pitch variation, the master
// volume, the ambient loop's cross-fade, switching, and the callers' seams.
#include "SoundFixture.h"

#include "core/CApp.h"
#include "core/WinApp.h"
#include "platform/clock.h"
#include "platform/menu.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "world/Mobiles.h"
#include "world/WorldSeams.h"

#include <set>

namespace {

using namespace soundtest;

// Read back from the voice's own buffer, so this is the volume after the master volume was
// applied, not the one the caller asked for. 0 is full volume and -2500 the floor.
std::int32_t volumeOf(int voice) {
    std::int32_t v = 0;
    SoundManager::Voice(voice)->Buffer()->GetVolume(&v);
    return v;
}
std::int32_t panOf(int voice) {
    std::int32_t p = 0;
    SoundManager::Voice(voice)->Buffer()->GetPan(&p);
    return p;
}
std::uint32_t frequencyOf(int voice) {
    std::uint32_t f = 0;
    SoundManager::Voice(voice)->Buffer()->GetFrequency(&f);
    return f;
}

// Adds a started module to the install of Sound, and a player that exists once PlacePlayer is
// called. Sound and fades move separately here: Play advances the mixer and calls Update(), which
// refills the voices, while each of the GameSteps calls Update(true), which moves the ambient
// fades one step and leaves the mixer where it is.
class Module : public Sound {
protected:
    void SetUp() override {
        Sound::SetUp();
        StartSound();
    }
    void TearDown() override {
        delete pPlayerObject;
        pPlayerObject = nullptr;
        Sound::TearDown();
    }
    static void PlacePlayer(int x, int y) {
        if (!pPlayerObject) pPlayerObject = new CPlayerMobile(0x1234, 400);
        pPlayerObject->location = WorldLoc{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0};
    }
    static void GameSteps(int n) {
        for (int i = 0; i < n; ++i) SoundManager::Update(true);
    }
    // Every voice from the first busy with a one-shot at full volume.
    static void FillVoices(int from) {
        // Ids 30 to 39 are separate sounds, so each call takes a new voice instead of reusing one.
        // The check on i needs the voices below the first one to be busy and the rest free.
        for (int i = from; i < SoundManager::kVoices; ++i)
            ASSERT_EQ(SoundManager::PlaySound(30 + i, 0, 0, false, 0, false), i);
    }
};

TEST_F(Module, PlaySoundAtTakesVolumeAndPanFromThePlayersPlace) {
    // The numbers fit 2500/18 of volume and 2500/36 of pan per tile, cut at 2500, with east to the
    // right and south to the left: 30 tiles east give pan 2083. Across the seam x 5115 lies 10
    // tiles west of x 5, not 5110 east, hence -1388 and -694.
    const struct {
        const char* name;
        int playerX, playerY, x, y;
        bool reverse;
        int volume, pan;
    } cases[] = {
        {"own tile", 100, 100, 100, 100, false, 0, 0},
        {"nine tiles east", 100, 100, 109, 100, false, -1250, 625},
        {"eighteen tiles south", 100, 100, 100, 118, false, -2500, -1250},
        {"far beyond", 100, 100, 100, 600, false, -2500, -2500},
        {"across the x 5120 border", 5100, 100, 5130, 100, false, -2500, 2083},
        {"just across the map seam", 5, 100, 5115, 100, false, -1388, -694},
        {"reversed speakers", 100, 100, 109, 100, true, -1250, -625},
    };
    int sound = 30;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlacePlayer(c.playerX, c.playerY);
        cfg::ReverseSpeakers = c.reverse;
        const int v = SoundManager::PlaySoundAt(sound++, WorldLoc{static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y), 0},
                                                1.0f, false, 0, false);
        ASSERT_GE(v, 0);
        EXPECT_EQ(volumeOf(v), c.volume);
        EXPECT_EQ(panOf(v), c.pan);
        // Freeing the voice and using a new id for each case keep one case from reusing another's
        // voice.
        SoundManager::Voice(v)->Free();
    }
}

// Without a player there is no place to measure from, so the call gives -1 and takes no voice.
TEST_F(Module, PlaySoundAtWithoutAPlayerPlaysNothing) {
    EXPECT_EQ(SoundManager::PlaySoundAt(30, WorldLoc{10, 10, 0}, 1.0f, false, 0, false), -1);
    for (int i = 0; i < SoundManager::kVoices; ++i) EXPECT_EQ(SoundManager::Voice(i)->Sound(), CStreamBuf::kFree);
}

TEST_F(Module, AVoiceIsReusedRestartedOrTakenFreeFirst) {
    ASSERT_EQ(SoundManager::PlaySound(30, 0, 0, false, 0, false), 0);
    // Sound 30 has 2000 samples, so after 1000 it is still playing and the next request meets a
    // busy voice. Without restart that request gets voice 0 back, and its own volume of -2000 is
    // dropped.
    Play(1000);
    const std::int32_t position = SoundManager::Voice(0)->ReadPosition();
    EXPECT_EQ(SoundManager::PlaySound(30, 0, -2000, false, 0, false), 0); // reused, undisturbed
    EXPECT_EQ(SoundManager::Voice(0)->ReadPosition(), position);
    EXPECT_EQ(volumeOf(0), 0);
    EXPECT_EQ(SoundManager::PlaySound(30, 0, 0, false, 0, true), 1); // restarted beside it
    EXPECT_EQ(SoundManager::PlaySound(31, 0, 0, false, 0, false), 2); // the lowest free voice
    SoundManager::Voice(1)->Free();
    EXPECT_EQ(SoundManager::PlaySound(32, 0, 0, false, 0, false), 1);
}

// With every voice busy the quietest one goes, the ambient loop's excepted; equal volumes give the
// highest index.
TEST_F(Module, WithEveryVoiceBusyTheQuietestNonAmbientVoiceIsCutOff) {
    SoundManager::SetAmbient(kLoopShort);
    ASSERT_EQ(SoundManager::CurrentAmbient().voice, 0); // at -2500, the quietest
    // Entry i - 1 belongs to voice i, so voices 2 and 4 tie at -2000 and the higher index, 4, is
    // taken. They loop, so none comes free by ending.
    const int volumes[] = {-100, -2000, -500, -2000, -300, -100, -50};
    for (int i = 1; i < SoundManager::kVoices; ++i)
        ASSERT_EQ(SoundManager::PlaySound(30 + i, 0, volumes[i - 1], true, 0, false), i);
    EXPECT_EQ(SoundManager::PlaySound(kShort, 0, 0, false, 0, false), 4);
    EXPECT_EQ(SoundManager::Voice(0)->Sound(), kLoopShort);
    EXPECT_EQ(SoundManager::Voice(4)->Sound(), kShort);
}

TEST_F(Module, SoundsWithoutDataOrOutsideTheRangeGiveMinusOne) {
    // Ids run from 0 to 653, so 654, -1 and 70000 fall outside. The others are in range but have
    // nothing to play; 20, for one, is 40 bytes long and holds no samples.
    for (const int sound : {654, -1, 70000, kAbsent, kHeaderOnly, 0, 1, 3, 4, kPastTheEnd, 6, 653}) {
        SCOPED_TRACE(sound);
        EXPECT_EQ(SoundManager::PlaySound(sound, 0, 0, false, 0, true), -1);
    }
    for (int i = 0; i < SoundManager::kVoices; ++i) EXPECT_EQ(SoundManager::Voice(i)->Sound(), CStreamBuf::kFree);
    EXPECT_TRUE(hl::MessageBoxes().empty());
}

// A short "soundidx.mul": the sounds past its end have no record.
TEST(SoundIndex, ASoundPastAShortIndexFileIsNoSound) {
    qxfix::InstallOptions options;
    options.gameData = SoundData();
    // Records 0 to 11 remain, so sound 11 is the last that can play and sound 13 lies past the
    // end.
    options.gameData.items[8].resize(12); // the index ends before the sounds the fixture adds later
    options.frontEndArt = false;
    qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"), options);
    qxtest::StartInstalledData();
    g_pBusyLock = new BusyLock;
    SoundManager::CSoundManager();
    SoundManager::Init(1);
    EXPECT_EQ(SoundManager::PlaySound(kLoopShort, 0, 0, false, 0, false), -1);
    EXPECT_EQ(SoundManager::PlaySound(kMiddle, 0, 0, false, 0, false), 0);
    SoundManager::shutdown();
}

TEST_F(Module, AVariationOf14StaysWithin2866OfTheRate) {
    std::set<int> deltas;
    for (int i = 0; i < 400; ++i) {
        const int v = SoundManager::PlaySound(30, 0, 0, false, 14, true);
        ASSERT_GE(v, 0);
        deltas.insert(static_cast<int>(frequencyOf(v)) - 22048);
    }
    std::set<int> allowed;
    // The 14 steps, 0 to 13, are 1% of 22048 each, so the largest is 2866.24, cut to 2866. With
    // both signs that makes 27 possible values, and the 400 plays must reach more than 20 of them.
    for (int r = 0; r < 14; ++r) {
        const int d = static_cast<int>(r * 0.01 * 22048);
        allowed.insert(d);
        allowed.insert(-d);
    }
    for (const int d : deltas) EXPECT_TRUE(allowed.contains(d)) << d;
    EXPECT_TRUE(deltas.contains(2866) || deltas.contains(-2866));
    EXPECT_GT(deltas.size(), 20u);
    EXPECT_EQ(frequencyOf(SoundManager::PlaySound(31, 0, 0, false, 0, true)), 22048u);
}

TEST_F(Module, TheMasterVolumeScalesEveryVoiceAndZeroSitsAtTheFloor) {
    ASSERT_EQ(SoundManager::PlaySound(30, 0, -1000, true, 0, false), 0);
    SoundManager::SetVolume(128);
    // The factor scales the distance from the floor: -2500 + 1500 * 128 / 255 = -1747. Scaling
    // that result a second time would give -2122, which the check on voice 1 rules out.
    EXPECT_EQ(volumeOf(0), OutputVolume(-1000, 128 / 255.0f)); // rescaled where it plays
    EXPECT_EQ(volumeOf(0), -1747);
    ASSERT_EQ(SoundManager::PlaySound(31, 0, -1000, true, 0, false), 1);
    EXPECT_EQ(volumeOf(1), -1747); // a new start uses the new factor alone
    SoundManager::SetVolume(0);
    for (int i = 0; i < SoundManager::kVoices; ++i) EXPECT_EQ(volumeOf(i), -2500) << i;
    ASSERT_EQ(SoundManager::PlaySound(32, 0, 0, false, 0, false), 2);
    EXPECT_EQ(volumeOf(2), -2500);
}

TEST(SoundDevice, WithoutADeviceEveryPlayGivesMinusOneAndNoBoxShows) {
    hl::SetSoundDeviceMissing(true);
    SoundManager::CSoundManager();
    SoundManager::Init(1);
    // The calls below all meet this null device, so each entry point has to cope with it by
    // itself.
    EXPECT_EQ(SoundManager::GetDevice(), nullptr);
    EXPECT_EQ(SoundManager::PlaySound(30, 0, 0, false, 0, false), -1);
    EXPECT_EQ(SoundManager::PlaySoundAt(30, WorldLoc{}, 1.0f, false, 0, false), -1);
    SoundManager::PlaySimple(30, 0, 0);
    SoundManager::SetAmbient(kLoopShort);
    SoundManager::Update(true);
    SoundManager::Enable(false);
    SoundManager::Enable(true);
    SoundManager::SetVolume(10);
    EXPECT_TRUE(hl::MessageBoxes().empty());
    SoundManager::shutdown();
}

TEST(SoundDevice, FailingDeviceCallsShowTheirBoxesAndTheProgramGoesOn) {
    const struct {
        hl::SoundCall call;
        const char* text;
        bool primary;
    } cases[] = {
        {hl::SoundCall::SetCooperativeLevel, "Failed to set cooperative level (DSERR_INVALIDPARAM) Window Handle == 1", false},
        {hl::SoundCall::CreatePrimaryBuffer, "Failed to create primary sound buffer (DSERR_INVALIDPARAM) ", false},
        {hl::SoundCall::PrimaryPlay, "Failed to start playing primary buffer (DSERR_INVALIDPARAM) ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SoundManager::CSoundManager();
        // The failure is armed before Init, which makes the call. The primary buffer is kept in
        // the last case alone, because it already exists by the time it is told to play.
        hl::FailSoundCall(c.call, platform::DSERR_INVALIDPARAM);
        SoundManager::Init(1);
        ASSERT_FALSE(hl::MessageBoxes().empty());
        EXPECT_EQ(hl::MessageBoxes().back().text, c.text);
        EXPECT_EQ(SoundManager::GetPrimaryBuffer() != nullptr, c.primary);
        SoundManager::Update(true);
        SoundManager::shutdown();
        // A failure during Init must not keep shutdown from releasing the device.
        EXPECT_FALSE(hl::SoundDeviceOpen());
    }
}

// A takes voice 0 and B voice 1; a new sound then takes A's fading voice, and the fade lets it be.
TEST_F(Module, ASoundThatTakesTheFadingVoicePlaysOnAtItsOwnVolume) {
    // The loop climbs 20 a game step from -2500 to -2200, which takes 15 steps, and falls at the
    // same rate. When sound 11 comes, voices 2 and up play at 0, voice 1 holds the protected
    // current loop, and voice 0 has fallen to -2260, the quietest one left to take.
    SoundManager::SetAmbient(kLoopShort);
    GameSteps(15);
    EXPECT_EQ(volumeOf(0), -2200);
    SoundManager::SetAmbient(kLong);
    ASSERT_EQ(SoundManager::CurrentAmbient().voice, 1);
    ASSERT_EQ(SoundManager::FadingAmbient().voice, 0);
    FillVoices(2);
    GameSteps(3);
    ASSERT_EQ(SoundManager::PlaySound(kMiddle, 0, -100, false, 0, false), 0);
    // Twenty steps are more than the old fade had left, so a fade still tied to voice 0 would have
    // lowered the new sound and freed its voice.
    GameSteps(20);
    EXPECT_EQ(SoundManager::Voice(0)->Sound(), kMiddle);
    EXPECT_EQ(volumeOf(0), -100);
    EXPECT_EQ(SoundManager::FadingAmbient().voice, -1);
    EXPECT_EQ(volumeOf(1), -2200);
}

TEST_F(Module, GoingBackToTheFadingSoundSwapsWithoutANewVoice) {
    SoundManager::SetAmbient(kLoopShort);
    GameSteps(15);
    SoundManager::SetAmbient(kLong);
    GameSteps(5);
    EXPECT_EQ(volumeOf(0), -2300);
    EXPECT_EQ(volumeOf(1), -2400);
    // The swap keeps both volumes: voice 0 climbs again from -2300 and voice 1 falls from -2400,
    // so five steps bring voice 1 to -2500 and free it.
    SoundManager::SetAmbient(kLoopShort);
    EXPECT_EQ(SoundManager::CurrentAmbient().voice, 0);
    EXPECT_EQ(SoundManager::CurrentAmbient().volume, -2300);
    EXPECT_EQ(SoundManager::FadingAmbient().voice, 1);
    EXPECT_EQ(SoundManager::Voice(2)->Sound(), CStreamBuf::kFree);
    GameSteps(1);
    EXPECT_EQ(volumeOf(0), -2280);
    EXPECT_EQ(volumeOf(1), -2420);
    GameSteps(4);
    EXPECT_EQ(SoundManager::Voice(1)->Sound(), CStreamBuf::kFree);
    EXPECT_EQ(SoundManager::FadingAmbient().voice, -1);
}

// A one-shot falls silent at its end, so the ambient sound needs a looping voice of its own even
// when the same sound is already playing.
TEST_F(Module, AOneShotOfTheAmbientSoundIsNotAdopted) {
    ASSERT_EQ(SoundManager::PlaySound(kLoopShort, 0, 0, false, 0, false), 0);
    SoundManager::SetAmbient(kLoopShort);
    const int v = SoundManager::CurrentAmbient().voice;
    ASSERT_EQ(v, 1);
    EXPECT_TRUE(SoundManager::Voice(1)->Loops());
    EXPECT_FALSE(SoundManager::Voice(0)->Loops());
    Play(3 * 32768); // the one-shot ends; the loop plays on
    EXPECT_EQ(SoundManager::Voice(0)->Sound(), CStreamBuf::kFree);
    EXPECT_EQ(SoundManager::Voice(1)->Sound(), kLoopShort);
}

TEST_F(Module, AmbientZeroAndFFFFFadeTheLoopOut) {
    for (const int none : {0, 0xFFFF}) {
        SCOPED_TRACE(none);
        SoundManager::SetAmbient(kLoopShort);
        GameSteps(15);
        const int v = SoundManager::CurrentAmbient().voice;
        ASSERT_GE(v, 0);
        SoundManager::SetAmbient(none);
        EXPECT_EQ(SoundManager::CurrentAmbient().voice, -1);
        // From -2200, 14 steps down give -2480; the 15th reaches -2500 and frees the voice.
        GameSteps(14);
        EXPECT_EQ(SoundManager::Voice(v)->Sound(), kLoopShort);
        EXPECT_EQ(volumeOf(v), -2480);
        GameSteps(1);
        EXPECT_EQ(SoundManager::Voice(v)->Sound(), CStreamBuf::kFree);
        EXPECT_EQ(SoundManager::FadingAmbient().voice, -1);
        SoundManager::SetAmbient(kLong); // a fresh loop for the next case
        SoundManager::SetAmbient(none);
        // Gives the loop just dropped time to go, so the next case does not start with a fade
        // under way.
        GameSteps(20);
    }
}

TEST_F(Module, AnAmbientSetWhileSoundIsOffStartsWhenSoundComesOn) {
    SoundManager::Enable(false);
    // The choice is remembered without a voice while sound is off. Enable(true) then starts it at
    // the floor, so it fades in as usual.
    SoundManager::SetAmbient(kLoopShort);
    EXPECT_EQ(SoundManager::CurrentAmbient().voice, -1);
    SoundManager::Enable(true);
    const int v = SoundManager::CurrentAmbient().voice;
    ASSERT_GE(v, 0);
    EXPECT_TRUE(SoundManager::Voice(v)->Loops());
    EXPECT_EQ(volumeOf(v), -2500);
    GameSteps(15);
    EXPECT_EQ(volumeOf(v), -2200);
}

TEST_F(Module, SwitchingOffStopsTheVoicesWhichGoOnWhereTheyStopped) {
    ASSERT_EQ(SoundManager::PlaySound(kLong, 0, 0, false, 0, false), 0);
    Play(4000);
    SoundManager::Enable(false);
    EXPECT_EQ(SoundManager::PlaySound(kShort, 0, 0, false, 0, false), -1);
    const std::uint32_t cursor = PlayCursor(0);
    Play(4000);
    EXPECT_EQ(PlayCursor(0), cursor);
    SoundManager::Enable(true);
    SoundManager::Update(); // the refill sets the voice playing again
    Play(4000);
    // The cursor counts bytes, so 4000 samples of 16 bits move it by 8000. Measuring from the old
    // cursor shows that nothing was skipped while sound was off.
    EXPECT_EQ(PlayCursor(0), cursor + 8000);
    EXPECT_EQ(SoundManager::Voice(0)->Sound(), kLong);
}

// Fades move with the game step (at most once per 76 ms), never with the idle calls.
TEST_F(Module, AFadeSpansItsGameStepsOnTheClockNotTheIdleCalls) {
    platform::ScopedFakeClock clock(100000);
    CApp::Update(true);
    SoundManager::SetAmbient(kLoopShort);
    const int v = SoundManager::CurrentAmbient().voice;
    int steps = 0;
    // Time moves in 50 ms pieces, shorter than the 76 ms between game steps, so some rounds pass
    // without a step; a change in lastGameStep tells them apart. The 5000 ms limit ends the loop
    // if the fade does not arrive.
    for (std::uint32_t elapsed = 0; volumeOf(v) < -2200 && elapsed < 5000; elapsed += 50) {
        for (int i = 0; i < 1000; ++i) SoundManager::Update();
        clock->advance(50);
        const std::uint32_t before = CApp::lastGameStep;
        CApp::Update(true);
        if (CApp::lastGameStep != before) ++steps;
    }
    EXPECT_EQ(steps, 15);
    EXPECT_EQ(volumeOf(v), -2200);
}

TEST_F(Module, TheSoundCommandTogglesSoundAndItsMark) {
    ASSERT_TRUE(CWinApp::CreateMainWindow(0, 0, "", 1));
    platform::CheckMenuItem(g_hMainWnd, IDM_TOGGLE_SOUND, true);
    platform::SendMessage(g_hMainWnd, platform::WM_COMMAND, IDM_TOGGLE_SOUND, 0);
    EXPECT_FALSE(SoundManager::IsEnabled());
    EXPECT_FALSE(platform::IsMenuItemChecked(g_hMainWnd, IDM_TOGGLE_SOUND));
    EXPECT_EQ(SoundManager::PlaySound(30, 0, 0, false, 0, false), -1);
    platform::SendMessage(g_hMainWnd, platform::WM_COMMAND, IDM_TOGGLE_SOUND, 0);
    EXPECT_TRUE(SoundManager::IsEnabled());
    EXPECT_TRUE(platform::IsMenuItemChecked(g_hMainWnd, IDM_TOGGLE_SOUND));
    // Voice 0 is still free because the request refused while sound was off took no voice.
    EXPECT_EQ(SoundManager::PlaySound(30, 0, 0, false, 0, false), 0);
}

// The player's footsteps (pan 0, -1000, variation 14, restart) and the one-argument sounds of the
// world model reach the voices through the seam the module installs.
TEST_F(Module, TheWorldSeamCarriesEveryArgumentToTheVoices) {
    // Each call leaves traces of its arguments: restart puts the second footstep on voice 1, and
    // variation 14 keeps the rate within 13% of 22048. Further down, nine tiles east give -1250,
    // as in the placement test.
    GetWorldSound().PlaySound(297, 0, -1000, false, 14, true);
    GetWorldSound().PlaySound(297, 0, -1000, false, 14, true);
    ASSERT_EQ(SoundManager::Voice(0)->Sound(), 297);
    ASSERT_EQ(SoundManager::Voice(1)->Sound(), 297); // restarted beside the first
    for (const int v : {0, 1}) {
        EXPECT_EQ(volumeOf(v), -1000);
        EXPECT_LE(std::abs(static_cast<int>(frequencyOf(v)) - 22048), 2866);
    }
    PlacePlayer(100, 100);
    GetWorldSound().PlaySoundAt(298, WorldLoc{109, 100, 0}, 1.0f, false, 0, false);
    EXPECT_EQ(SoundManager::Voice(2)->Sound(), 298);
    EXPECT_EQ(volumeOf(2), -1250);
    GetWorldSound().PlaySimple(331, 0, 0);
    EXPECT_EQ(SoundManager::Voice(3)->Sound(), 331);
    GetWorldSound().SetAmbient(kLoopShort);
    EXPECT_EQ(SoundManager::CurrentAmbient().voice, 4);
    // TearDown calls shutdown again, so it has to bear being called twice.
    SoundManager::shutdown();
    GetWorldSound().PlaySimple(331, 0, 0); // the default seam again: nothing
}

TEST_F(Module, TheNameCatalogueHoldsEverySoundIn293Chains) {
    EXPECT_EQ(SoundManager::CatalogueSize(), 654);
    int total = 0;
    // The lengths add up to the catalogue's size when no entry is lost from its chain or linked
    // twice.
    for (int c = 0; c < 293; ++c) total += SoundManager::ChainLength(c);
    EXPECT_EQ(total, 654);
    // h := (h * 64 + c) mod 293 over the bytes.
    EXPECT_EQ(SoundManager::NameChain("ab"), (97 * 64 + 98) % 293);
    EXPECT_EQ(SoundManager::NameChain(""), 0);
}

} // namespace
