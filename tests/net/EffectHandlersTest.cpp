// Effect, light, sound, music, weather, time, sequence and quest-arrow packets, decoded into the
// calls their owners receive, and DirectionFromPoints.
#include "support/StatusPackets.h"
#include "support/WorldScene.h"

#include "core/GameClock.h"
#include "gumps/GumpManager.h"
#include "gumps/WaitingGump.h"
#include "net/DispatchTable.h"
#include "net/EffectHandlers.h"
#include "net/HandlerSeams.h"
#include "platform/clock.h"
#include "render/DirtyRect.h"
#include "render/FontManager.h"
#include "render/Lighting.h"
#include "windows/PointerGump.h"
#include "world/ObjectManager.h"
#include "world/WorldSeams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using qxtest::AsHandled;
using qxtest::Bytes;
namespace w = qxfix::world;

// SetUp places a mobile under kGuard but nothing under kNobody, so a packet that names kNobody
// tests a serial without an object.
constexpr std::uint32_t kGuard = 0x2000, kNobody = 0x2999;
constexpr std::uint32_t kItem = 0x40000100;

bool sameLoc(const WorldLoc& a, const WorldLoc& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// One drag-effect creator call.
struct Call {
    // Tells which of the four drag creators ran, as "loc-loc", "loc-obj", "obj-loc" or "obj-obj".
    std::string what;
    int graphic = 0;
    EffectEnds ends;
    // Source and target compare as pointers, so an expected call must name the scene's own objects
    // and not equal copies.
    bool operator==(const Call& o) const {
        return what == o.what && graphic == o.graphic && ends.source == o.ends.source &&
               ends.target == o.ends.target && sameLoc(ends.from, o.ends.from) && sameLoc(ends.to, o.ends.to);
    }
};

// Keeps a copy of what the handlers ask for, so a test can look at the requests after the packet
// is gone.
struct RecordingEffects : EffectMaker {
    std::vector<EffectRequest> effects;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> hues;
    std::vector<Call> drags;
    int sequences = 0;
    std::vector<std::pair<int, Bytes>> steps;
    std::vector<int> plays;
    void CreateEffect(const EffectRequest& e) override { effects.push_back(e); }
    void CreateHuedEffect(const EffectRequest& e, std::uint32_t hue, std::uint32_t mode) override {
        // A hued effect enters both lists. effects counts plain and hued requests together, while
        // hues has entries for the hued ones alone, so the two indexes do not match.
        effects.push_back(e);
        hues.emplace_back(hue, mode);
    }
    // The four creators end here. Speed 5, fixed and not exploding are the same for each drag
    // packet, so they are checked on the spot and Call holds just what varies.
    void drag(const char* what, int graphic, const EffectEnds& ends, int speed, bool fixed, bool explode) {
        EXPECT_EQ(speed, 5);
        EXPECT_TRUE(fixed);
        EXPECT_FALSE(explode);
        drags.push_back({what, graphic, ends});
    }
    void CreateDragEffectLocToLoc(int g, const EffectEnds& e, int s, bool f, bool x) override { drag("loc-loc", g, e, s, f, x); }
    void CreateDragEffectLocToObj(int g, const EffectEnds& e, int s, bool f, bool x) override { drag("loc-obj", g, e, s, f, x); }
    void CreateDragEffectObjToLoc(int g, const EffectEnds& e, int s, bool f, bool x) override { drag("obj-loc", g, e, s, f, x); }
    void CreateDragEffectObjToObj(int g, const EffectEnds& e, int s, bool f, bool x) override { drag("obj-obj", g, e, s, f, x); }
    void BeginSequence() override { ++sequences; }
    void AppendStep(int code, std::span<const std::uint8_t> data) override {
        // The span does not own its bytes, so they are copied before the handler returns.
        steps.emplace_back(code, Bytes(data.begin(), data.end()));
    }
    void PlaySequence(int repeat) override { plays.push_back(repeat); }
};

struct RecordingSound : WorldSound {
    std::vector<int> ambient;
    std::vector<std::pair<int, WorldLoc>> positioned;
    void SetAmbient(int sound) override { ambient.push_back(sound); }
    // The location is recorded, the other arguments are checked at once: full scale, no loop, no
    // variation, no restart.
    void PlaySoundAt(int sound, const WorldLoc& at, float scale, bool loop, int variation, bool restart) override {
        EXPECT_EQ(scale, 1.0f);
        EXPECT_FALSE(loop || variation || restart);
        positioned.emplace_back(sound, at);
    }
};

struct RecordingRadar : WorldWindows {
    int radar = 0;
    void RebuildRadar() override { ++radar; }
};

struct RecordingWeather : WeatherOwner {
    std::vector<std::vector<int>> packets;
    void OnWeatherPacket(int type, int count, int temperature) override { packets.push_back({type, count, temperature}); }
};

struct RecordingSongs : SongPlayer {
    std::vector<std::vector<int>> songs;
    bool PlaySong(int song, bool replaceOpen, bool force) override {
        // The bools become 0 or 1, so {48, 1, 0} reads as song 48 with replaceOpen set and force
        // clear.
        songs.push_back({song, replaceOpen, force});
        return true;
    }
};

// After the id and the mode come five 16-bit values: sound id, a zero, x, y and z. That makes 12
// bytes.
Bytes soundPacket(std::uint8_t mode, std::uint16_t id, std::uint16_t x = 30, std::uint16_t y = 31, std::uint16_t z = 5) {
    Bytes b{0x54, mode};
    for (std::uint16_t v : {id, std::uint16_t{0}, x, y, z}) qxtest::put16(b, v);
    return b;
}

// 0x70 from the source to the target, or 0xC0 with hue and render mode.
Bytes effectPacket(std::uint32_t source, std::uint32_t target, bool hued = false) {
    // The conditional is an int that is not a constant, so without the cast the braces would
    // reject it as narrowing.
    Bytes b{static_cast<std::uint8_t>(hued ? 0xC0 : 0x70), 0};
    qxtest::put32(b, source);
    qxtest::put32(b, target);
    qxtest::put16(b, 0x36D4);
    qxtest::put16(b, 30), qxtest::put16(b, 31), qxtest::put8(b, 0xFE); // z -2
    qxtest::put16(b, 40), qxtest::put16(b, 41), qxtest::put8(b, 7);
    // EffectEndsAreMobilesOrLocations expects these six back as speed 7, duration 20, backwards 1,
    // pingPong 0, fixedDirection 1 and explode 1. Keep the two lists in step.
    for (std::uint8_t v : {7, 20, 1, 0, 1, 1}) qxtest::put8(b, v);
    if (hued) qxtest::put32(b, 0x21), qxtest::put32(b, 3);
    return b;
}

// Both ends carry a serial and a location, whatever the serial names, so the handler has to decide
// which of the two counts.
Bytes dragPacket(std::uint32_t source, std::uint32_t target) {
    Bytes b{0x23};
    qxtest::put16(b, 0x0EED);
    // The increment added to the art: 0x0EED + 2 = 0x0EEF, the graphic the drag cases expect.
    qxtest::put8(b, 2);
    qxtest::put16(b, 0), qxtest::put16(b, 0);
    qxtest::put32(b, source);
    qxtest::put16(b, 10), qxtest::put16(b, 11), qxtest::put8(b, 1);
    qxtest::put32(b, target);
    qxtest::put16(b, 12), qxtest::put16(b, 13), qxtest::put8(b, 2);
    return b;
}

// Gives each test a world with the player, a guard two tiles away along x and an item between
// them, and puts the recorders in the owners' places.
class Effects : public ::testing::Test {
protected:
    void SetUp() override {
        CGumpManager::startup();
        FontManager::startup();
        player = scene.Enter(w::kStartX, w::kStartY, w::kStartZ);
        guard = scene.AddMobile(kGuard, 400, w::kStartX + 2, w::kStartY, w::kStartZ, 4);
        CObjectManager::HandleMove(kItem, 0x0E75, 0, 1, w::kStartX + 1, w::kStartY, w::kStartZ, 0, 0, 0);
        // The setters take the address of fixture members, so the recorders must stay in place
        // while packets are dispatched.
        SetEffectMaker(&effects);
        SetWorldSound(&sound);
        SetWorldWindows(&radar);
        SetWeatherOwner(&weather);
        SetSongPlayer(&songs);
    }
    void TearDown() override {
        // These recorders die with the fixture, and a pointer left behind would dangle into the
        // next test.
        SetEffectMaker(nullptr);
        SetWorldSound(nullptr);
        SetWeatherOwner(nullptr);
        SetSongPlayer(nullptr);
        CGumpManager::shutdown();
    }
    static void Dispatch(const Bytes& packet) {
        // The handled packet is a named local so that its bytes outlive the handler's call.
        const Bytes p = AsHandled(packet);
        GetPacketHandler(p[0])(p);
    }
    static std::string ModalText() {
        // The cast gives null for no modal gump and for one of another type, so both read as an
        // empty text.
        auto* box = dynamic_cast<CWaitingGump*>(CGumpManager::modalGump);
        return box ? box->text8 : "";
    }

    // Declared before the scene, so the fake time is in force while the scene is built and until
    // it is destroyed.
    platform::ScopedFakeClock clock{50000};
    qxtest::WorldScene scene;
    CPlayerMobile* player = nullptr;
    CMobile* guard = nullptr;
    RecordingEffects effects;
    RecordingSound sound;
    RecordingRadar radar;
    RecordingWeather weather;
    RecordingSongs songs;
};

// A packet with the level already set must leave both the redraw flag and the radar alone; the two
// that change it rebuild the radar once each.
TEST_F(Effects, GlobalLightAtTheCurrentLevelRedrawsNothing) {
    Dispatch(qxtest::GlobalLightPacket(12));
    ASSERT_EQ(GetGlobalLightLevel(), 12);
    EXPECT_EQ(radar.radar, 1);
    // The first packet may have left the flag set. Clearing it makes the next check speak for the
    // second packet alone.
    ClearFullRedrawPending();
    Dispatch(qxtest::GlobalLightPacket(12));
    EXPECT_FALSE(IsFullRedrawPending());
    EXPECT_EQ(radar.radar, 1);
    Dispatch(qxtest::GlobalLightPacket(0));
    EXPECT_TRUE(IsFullRedrawPending());
    EXPECT_EQ(GetGlobalLightLevel(), 0);
    EXPECT_EQ(radar.radar, 2);
}

TEST_F(Effects, PersonalLightReachesTheObjectOfTheSerial) {
    Bytes light{0x4E};
    qxtest::put32(light, player->serial);
    qxtest::put8(light, 6);
    ClearFullRedrawPending();
    Dispatch(light);
    EXPECT_EQ(player->personalLight, 6);
    EXPECT_TRUE(IsFullRedrawPending()) << "the placed player's light redraws the play window";
    EXPECT_EQ(GetGlobalLightLevel(), 0);
    // Byte 0 is the id and bytes 1 to 4 are the serial, high byte first, so index 4 is its low
    // byte. The changed serial names nothing, and the player's light must stay at 6.
    light[4] = 0x99; // no such object
    Dispatch(light);
    EXPECT_EQ(player->personalLight, 6);
}

TEST_F(Effects, SoundByModeIdAndSequencing) {
    struct Case {
        const char* what;
        Bytes packet;
        std::vector<int> ambient;
        std::vector<int> positioned;
    };
    // The limit of 653 holds for positioned sounds: 653 plays and 654 is dropped. Mode 0 skips the
    // limit, which is why 0xFFFF still reaches SetAmbient.
    const Case cases[] = {
        {"mode 0 sets the ambient sound", soundPacket(0, 12), {12}, {}},
        {"mode 0 whatever the id", soundPacket(0, 0xFFFF), {0xFFFF}, {}},
        {"mode 1 plays at the location", soundPacket(1, 653), {}, {653}},
        {"above 653 ignored", soundPacket(1, 654), {}, {}},
        {"mode 2", soundPacket(2, 1), {}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigning a fresh value empties the lists in place, so the address given to
        // SetWorldSound stays valid.
        sound = {};
        Dispatch(c.packet);
        EXPECT_EQ(sound.ambient, c.ambient);
        std::vector<int> played;
        for (const auto& [id, at] : sound.positioned) {
            played.push_back(id);
            EXPECT_TRUE(sameLoc(at, {30, 31, 5}));
        }
        EXPECT_EQ(played, c.positioned);
    }
    // While sequencing a positioned sound becomes a step; the ambient sound is still set.
    sound = {};
    Dispatch(Bytes{0x7B, 0});
    Dispatch(soundPacket(1, 40, 1, 2, 3));
    // Above 653, so it must be dropped while recording too. The single step checked below is the
    // one for sound 40.
    Dispatch(soundPacket(1, 700));
    Dispatch(soundPacket(0, 41));
    EXPECT_TRUE(sound.positioned.empty());
    EXPECT_EQ(sound.ambient, std::vector<int>{41});
    ASSERT_EQ(effects.steps.size(), 1u);
    EXPECT_EQ(effects.steps[0].first, kSoundStep);
    SoundStep step;
    ASSERT_EQ(effects.steps[0].second.size(), sizeof step);
    // The step arrives as plain bytes with no promise of alignment, so it is copied into a
    // SoundStep once the size is known to match.
    std::memcpy(&step, effects.steps[0].second.data(), sizeof step);
    EXPECT_EQ(std::vector<int>({step.id, step.x, step.y, step.z}), std::vector<int>({40, 1, 2, 3}));
}

TEST_F(Effects, SequenceStartedTwiceKeepsTheFirstRecording) {
    // Ending a sequence that was not begun shows a message and plays nothing.
    Dispatch(Bytes{0x7B, 2});
    EXPECT_EQ(ModalText(), "not sequencing!");
    EXPECT_TRUE(effects.plays.empty());
    // Closes the first message, so that the next ModalText can only read the one from the second
    // start.
    CGumpManager::DeleteGump(CGumpManager::modalGump);

    Dispatch(Bytes{0x7B, 0});
    EXPECT_TRUE(IsSequencing());
    Dispatch(soundPacket(1, 40));
    // The second start must not call BeginSequence again, or the step recorded just before would
    // be lost.
    Dispatch(Bytes{0x7B, 0});
    EXPECT_EQ(ModalText(), "already sequencing!");
    EXPECT_EQ(effects.sequences, 1);
    EXPECT_EQ(effects.steps.size(), 1u);
    EXPECT_TRUE(IsSequencing());
    // A non-zero byte ends the recording and reaches PlaySequence as the repeat value, here 3.
    Dispatch(Bytes{0x7B, 3});
    EXPECT_FALSE(IsSequencing());
    EXPECT_EQ(effects.plays, std::vector<int>{3});
}

TEST_F(Effects, EffectEndsAreMobilesOrLocations) {
    Dispatch(effectPacket(kItem, kGuard));
    ASSERT_EQ(effects.effects.size(), 1u);
    // This reference points into the vector. The next effect packet may make the vector grow and
    // move, so e must not be used after it; the later checks index again.
    const EffectRequest& e = effects.effects[0];
    EXPECT_EQ(e.ends.source, nullptr) << "an item source starts from its location";
    EXPECT_EQ(e.ends.target, guard);
    EXPECT_TRUE(sameLoc(e.ends.from, {30, 31, -2}));
    EXPECT_TRUE(sameLoc(e.ends.to, {40, 41, 7}));
    EXPECT_EQ(e.graphic, 0x36D4);
    EXPECT_EQ(std::vector<int>({e.speed, e.duration, e.backwards, e.pingPong, e.fixedDirection, e.explode}),
              std::vector<int>({7, 20, 1, 0, 1, 1}));

    // kNobody has no object, so the target is null and the effect has just the location to go to.
    Dispatch(effectPacket(kGuard, kNobody, true));
    ASSERT_EQ(effects.effects.size(), 2u);
    EXPECT_EQ(effects.effects[1].ends.source, guard);
    EXPECT_EQ(effects.effects[1].ends.target, nullptr);
    EXPECT_EQ(effects.hues, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0x21, 3}}));

    // Drag effects choose their creator by which ends are mobiles; the art adds the increment.
    struct Case {
        std::uint32_t source, target;
        Call expected;
    };
    // The same numbers that dragPacket writes for its two ends.
    const WorldLoc from{10, 11, 1}, to{12, 13, 2};
    // An unknown serial, an item and serial 0 all count as locations; a guard or the player counts
    // as an object. The cases cover the four pairings.
    const Case cases[] = {
        {kNobody, kItem, {"loc-loc", 0x0EEF, {nullptr, nullptr, from, to}}},
        {kItem, kGuard, {"loc-obj", 0x0EEF, {nullptr, guard, from, to}}},
        {kGuard, 0, {"obj-loc", 0x0EEF, {guard, nullptr, from, to}}},
        {player->serial, kGuard, {"obj-obj", 0x0EEF, {player, guard, from, to}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.what);
        effects.drags.clear();
        Dispatch(dragPacket(c.source, c.target));
        ASSERT_EQ(effects.drags.size(), 1u);
        EXPECT_TRUE(effects.drags[0] == c.expected);
    }
}

TEST_F(Effects, TimeWeatherMusicAndTheQuestArrow) {
    Dispatch(Bytes{0x5B, 13, 45, 7});
    EXPECT_EQ(std::vector<int>({g_gameClock.hour, g_gameClock.minute, g_gameClock.second}),
              std::vector<int>({13, 45, 7}));
    // 0xF6 is read as a signed byte: 246 - 256 = -10 degrees.
    Dispatch(Bytes{0x65, 2, 40, 0xF6});
    EXPECT_EQ(weather.packets, (std::vector<std::vector<int>>{{2, 40, -10}}));
    // Song 48 is played, while 49 and 0xFFFF must not reach PlaySong, so one entry remains from
    // three packets.
    Dispatch(Bytes{0x6D, 0, 48});
    Dispatch(Bytes{0x6D, 0, 49});
    Dispatch(Bytes{0x6D, 0xFF, 0xFF});
    EXPECT_EQ(songs.songs, (std::vector<std::vector<int>>{{48, 1, 0}}));

    Dispatch(qxtest::QuestArrowPacket(true, 30, 20));
    // The pointer is read again after the second packet, so that packet must hide the arrow gump
    // and not delete it.
    auto* arrow = dynamic_cast<PointerGump*>(CGumpManager::questArrow);
    ASSERT_NE(arrow, nullptr);
    EXPECT_TRUE(arrow->visible);
    EXPECT_EQ(arrow->targetX, 30);
    EXPECT_EQ(arrow->targetY, 20);
    Dispatch(qxtest::QuestArrowPacket(false, 0, 0));
    EXPECT_FALSE(arrow->visible);
}

// A full turn has 256 units: 0 points to smaller y, 64 to larger x, 128 to larger y and 192 to
// smaller x.
TEST(DirectionFromPoints, AxesAndDiagonals) {
    struct Case {
        int dx, dy, direction;
    };
    // The values fit the angle from the x axis plus 64. For (-5, -5) the angle is -96, giving -32
    // and not 224; for (-1, 0) it is 128, giving 192. Equal points have angle 0 and so give 64.
    const Case cases[] = {{1, 0, 64},   {0, -1, 0},   {0, 1, 128}, {-1, 0, 192},
                          {5, 5, 96},   {5, -5, 32},  {-5, 5, 160}, {-5, -5, -32}, {0, 0, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        EXPECT_EQ(DirectionFromPoints(100, 100, 100 + c.dx, 100 + c.dy), c.direction);
    }
    // -0.01 radians is about -0.4 units. Rounding down would give -1.
    EXPECT_EQ(RadiansToAngle256(-0.01), 0) << "truncated toward 0";
}

} // namespace
