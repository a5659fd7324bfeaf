// Weather driven by packet sequences and game steps: rain, snow and storms, their particles over
// the game view, the decay and storm events, the end, the view scroll and particles closed by the
// gump manager.
#include "support/GumpTestSupport.h"
#include "support/WorldPackets.h"
#include "support/WorldScene.h"

#include "core/CApp.h"
#include "core/Config.h"
#include "fixtures/WeatherFiles.h"
#include "fixtures/WorldWriter.h"
#include "gumps/GumpManager.h"
#include "net/DispatchTable.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "render/MissileGump.h"
#include "render/Surfaces.h"
#include "world/WeatherManager.h"
#include "world/WorldSeams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace w = qxfix::world;
using qxtest::Bytes;

// The fields are plain ints so that a row can say -4 or 0xFF; Send cuts them down to bytes. For
// kind 254 the count carries the season.
struct Packet {
    int kind, count, temperature;
};

// Stands in for the game's sound output. It checks that the weather plays plain, unrepeated sounds
// and keeps those with a place in the world apart from those without one.
struct RecordingSound : WorldSound {
    std::vector<int> at, simple;
    // Filled together with at, so the same index gives a sound and its place.
    std::vector<WorldLoc> where;
    void PlaySoundAt(int sound, const WorldLoc& loc, float scale, bool loop, int variation, bool restart) override {
        EXPECT_EQ(scale, 1.0f);
        EXPECT_FALSE(loop || variation || restart);
        at.push_back(sound);
        where.push_back(loc);
    }
    void PlaySound(int sound, int pan, int volume, bool loop, int variation, bool restart) override {
        EXPECT_EQ(pan, 0);
        EXPECT_EQ(volume, 0);
        EXPECT_FALSE(loop || variation || restart);
        simple.push_back(sound);
    }
};

// Collects the system messages and checks that they come in hue 0 and font 3.
struct RecordingMessages : WorldWindows {
    std::vector<std::string> lines;
    void SystemMessage(const char* text, std::uint16_t hue, std::uint16_t font) override {
        EXPECT_EQ(hue, 0);
        EXPECT_EQ(font, 3);
        lines.emplace_back(text);
    }
};

qxfix::InstallOptions withSnowArt(bool art) {
    qxfix::InstallOptions options;
    if (art) qxfix::AddWeatherArt(options.gameData);
    return options;
}

// Counts the flashes, which are missile gumps in the top-level list. The walk stops at the first
// gump that is no longer live, so it does not read on through a deleted one.
int liveEffects() {
    int n = 0;
    for (CGump* g = CGumpManager::frontGump; g && MemoryManager::isLive(g); g = g->nextSibling) n += g->IsMissileGump();
    return n;
}

class Weather : public ::testing::Test {
protected:
    // Called first by each test and not from SetUp, because a test has to choose beforehand
    // whether the snow art is installed. The scene comes before the managers, and the weather
    // starts last, when its recorders are in place.
    void Start(bool snowArt = true) {
        // A fixed seed makes the random draws repeat from run to run. Another C library may still
        // draw other numbers, so the checks on chance use ranges.
        std::srand(38);
        scene.emplace(withSnowArt(snowArt));
        CGumpManager::startup();
        FontManager::startup();
        scene->Enter(w::kStartX, w::kStartY, w::kStartZ);
        SetWorldSound(&sound);
        SetWorldWindows(&messages);
        WeatherManager::startup();
    }
    void TearDown() override {
        // The particles are gumps, so the weather is shut down while the gump manager is still
        // running. The recorders are taken out as well, because they are members of this fixture
        // and end with it.
        WeatherManager::shutdown();
        SetWorldSound(nullptr);
        SetWorldWindows(nullptr);
        CGumpManager::shutdown();
    }
    // Goes through the dispatch table like a packet from the server. A temperature of -12 travels
    // as the byte 0xF4, so the handler has to read it as signed.
    static void Send(const Packet& p) {
        const Bytes packet{0x65, static_cast<std::uint8_t>(p.kind), static_cast<std::uint8_t>(p.count),
                           static_cast<std::uint8_t>(p.temperature)};
        GetPacketHandler(0x65)(qxtest::AsHandled(packet));
    }
    static void Steps(int n) {
        for (int i = 0; i < n; ++i) WeatherManager::Update();
    }
    // Gathers the filled slots in slot order. Empty slots can lie between them, for instance after
    // particles have been closed from outside.
    static std::vector<CWeatherParticle*> Particles() {
        std::vector<CWeatherParticle*> out;
        for (int i = 0; i < WeatherManager::kMaxParticles; ++i)
            if (CWeatherParticle* p = WeatherManager::Particle(i)) out.push_back(p);
        return out;
    }
    // Every particle is a live top-level gump of the game area, and the count says how many.
    static void ExpectParticlesListed(int expected) {
        // The same number is reached in three ways, by slots, by the manager's own count and by
        // the gump list, so a particle lost from one of them is noticed.
        const auto particles = Particles();
        EXPECT_EQ(static_cast<int>(particles.size()), expected);
        EXPECT_EQ(WeatherManager::ParticleCount(), expected);
        int listed = 0;
        // The list also holds other gumps, so the particles are told apart by their real type.
        for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling)
            listed += dynamic_cast<CWeatherParticle*>(g) != nullptr;
        EXPECT_EQ(listed, expected);
        for (const CWeatherParticle* p : particles) {
            EXPECT_TRUE(p->IsGameAreaRelative());
            EXPECT_FALSE(p->IsClosable());
            EXPECT_EQ(p->width, 3);
            EXPECT_EQ(p->height, 3);
        }
    }

    // Optional, because the scene can be built only once Start knows which art to install.
    std::optional<qxtest::WorldScene> scene;
    RecordingSound sound;
    RecordingMessages messages;
};

// The steps run after all the packets of the row. Intensity and number of particles are listed
// separately, since they can differ: a rain of 5 keeps intensity 23 while its drops go down to 5.
struct Sequence {
    const char* name;
    std::vector<Packet> packets;
    int steps = 0;
    bool filter = false;
    std::uint8_t kind;
    int particles;
    int intensity;
    std::vector<std::string> lines = {};
    std::vector<int> soundsAt = {}, simpleSounds = {};
    int flashes = 0;
};

TEST_F(Weather, PacketSequencesStartChangeAndEndTheWeather) {
    constexpr std::uint8_t none = WeatherManager::kNone, rain = WeatherManager::kRain, snow = WeatherManager::kSnow;
    const std::string rainLine = "It begins to rain.", snowLine = "It begins to snow.";
    // New rain starts with 23 drops and then moves toward the requested count by one a step: with
    // 5 requested there are 13 after 10 steps and 5 from step 18 on, and with 40 requested the
    // count is reached after 17. A second packet of the running kind sets the number at once,
    // gives no second message and is held to 70.
    const std::vector<Sequence> cases = {
        {"rain starts 23 drops whatever the count", {{0, 5, 10}}, 0, false, rain, 23, 23, {rainLine}},
        {"then one goes a step", {{0, 5, 10}}, 10, false, rain, 13, 23, {rainLine}},
        {"down to the count", {{0, 5, 10}}, 40, false, rain, 5, 23, {rainLine}},
        {"and rain fills up to it", {{0, 40, 10}}, 30, false, rain, 40, 23, {rainLine}},
        {"a fierce storm thunders", {{1, 30, 0}}, 0, false, rain, 30, 30, {"A fierce storm approaches."}, {40}},
        {"snow of 100 makes 70 flakes", {{2, 100, -4}}, 0, false, snow, 70, 70, {snowLine}, {}, {22}},
        {"a brewing storm thunders without particles", {{3, 20, 0}}, 3, false, none, 0, 0,
         {"A storm is brewing."}, {40}},
        {"the filter shows nothing", {{0, 20, 0}, {2, 20, 0}}, 3, true, none, 0, 0, {}},
        {"0xFF ends the weather", {{0, 40, 0}, {0xFF, 0, 0}}, 0, false, none, 0, 23, {rainLine}},
        {"and the end with no weather is nothing", {{0xFF, 0, 0}}, 0, false, none, 0, 0, {}},
        {"more of the running weather adds particles", {{0, 40, 0}, {0, 50, 0}}, 0, false, rain, 50, 50,
         {rainLine}},
        {"less deletes them", {{0, 40, 0}, {0, 10, 0}}, 0, false, rain, 10, 10, {rainLine}},
        {"a count above 70 is 70", {{1, 10, 0}, {1, 200, 0}}, 0, false, rain, 70, 70,
         {"A fierce storm approaches."}, {40}},
        {"3 while running flashes", {{0, 40, 0}, {3, 0, 0}}, 0, false, rain, 23, 23, {rainLine}, {41}, {}, 1},
        {"season and temperature only", {{0, 40, 0}, {254, 3, -12}}, 0, false, rain, 23, 23, {rainLine}},
    };
    Start();
    for (const Sequence& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the packets go out, since the filter must also keep back their messages and
        // sounds.
        cfg::FilterWeather = c.filter;
        for (const Packet& p : c.packets) Send(p);
        Steps(c.steps);
        EXPECT_EQ(WeatherManager::Kind(), c.kind);
        ExpectParticlesListed(c.particles);
        EXPECT_EQ(WeatherManager::Intensity(), c.intensity);
        EXPECT_EQ(messages.lines, c.lines);
        EXPECT_EQ(sound.at, c.soundsAt);
        EXPECT_EQ(sound.simple, c.simpleSounds);
        EXPECT_EQ(liveEffects(), c.flashes);
        // Thunder and flashes come from a random column, x from 22 to 51, on the fixed row 103.
        for (const WorldLoc& loc : sound.where) {
            EXPECT_GE(loc.x, 22);
            EXPECT_LT(loc.x, 52);
            EXPECT_EQ(loc.y, 103);
        }
        cfg::FilterWeather = false;
        // The rows share one scene, so all state is reset here. The 0xFF row leaves an intensity
        // of 23, for example, and the row after it expects 0.
        WeatherManager::Clear();
        CGumpManager::CloseAllEffects();
        WeatherManager::startup();
        // Empties the three lists but keeps the same object, so the pointer given to SetWorldSound
        // stays valid.
        sound = {};
        messages.lines.clear();
    }
}

// A missing picture costs the flakes and nothing else: the kind, the message and the sound are the
// same as with the art.
TEST_F(Weather, NoSnowflakeIsMadeWithoutArt6001) {
    Start(false);
    Send({2, 100, -4});
    Steps(5);
    EXPECT_EQ(WeatherManager::Kind(), WeatherManager::kSnow);
    ExpectParticlesListed(0);
    EXPECT_EQ(messages.lines, std::vector<std::string>{"It begins to snow."});
    EXPECT_EQ(sound.simple, std::vector<int>{22});
}

TEST_F(Weather, TheSeasonKindKeepsSeasonAndTemperatureOnly) {
    Start();
    EXPECT_EQ(WeatherManager::Season(), 0);
    // The temperature before a packet sets one.
    EXPECT_EQ(WeatherManager::Temperature(), 72);
    Send({254, 3, -12});
    EXPECT_EQ(WeatherManager::Season(), 3);
    EXPECT_EQ(WeatherManager::Temperature(), -12);
    EXPECT_EQ(WeatherManager::Kind(), WeatherManager::kNone);
    // The 3 was taken as the season and must not turn up as a number of particles.
    EXPECT_EQ(WeatherManager::RequestedCount(), 0);
    EXPECT_TRUE(messages.lines.empty());
}

TEST_F(Weather, TheIntensityDecaysByTwoAfter360StepsAndTheWeatherEndsAtZero) {
    Start();
    Send({1, 4, 0});
    // The change comes on step 361, not on step 360. From 4 the intensity reaches 2 after 361
    // steps and 0 after 722.
    Steps(360);
    EXPECT_EQ(WeatherManager::Intensity(), 4);
    Steps(1);
    EXPECT_EQ(WeatherManager::Intensity(), 2);
    EXPECT_EQ(WeatherManager::Kind(), WeatherManager::kRain);
    // The number of drops follows the requested count and not the intensity, so all 4 are still
    // there.
    ExpectParticlesListed(4);
    Steps(360);
    EXPECT_EQ(WeatherManager::Intensity(), 2);
    Steps(1);
    EXPECT_EQ(WeatherManager::Intensity(), 0);
    EXPECT_EQ(WeatherManager::Kind(), WeatherManager::kNone);
    // The next step takes the particles away.
    Steps(1);
    ExpectParticlesListed(0);
}

TEST_F(Weather, StormEventsComeEvery91StepsInRainOnly) {
    Start();
    Send({1, 70, 0});
    // Drops the thunder of the storm's arrival, so that the first interval starts out silent.
    sound = {};
    // 130 events take 11830 steps. Starting at 70, the intensity would need 35 decays of 361
    // steps, 12635 in all, to reach zero, so the rain lasts through the whole loop.
    constexpr int kEvents = 130;
    int flashes = 0, thunders = 0;
    for (int event = 1; event <= kEvents; ++event) {
        Steps(90);
        ASSERT_TRUE(sound.at.empty()) << "between events, at event " << event;
        Steps(1);
        // One event makes at most one sound, either the thunder 40 or the flash 41.
        ASSERT_LE(sound.at.size(), 1u);
        if (!sound.at.empty()) {
            ASSERT_TRUE(sound.at[0] == 40 || sound.at[0] == 41);
            (sound.at[0] == 41 ? flashes : thunders)++;
        }
        sound = {};
        CGumpManager::Update(); // flashes last a few ticks
    }
    ASSERT_EQ(WeatherManager::Kind(), WeatherManager::kRain);
    // A draw from 0 to 99: 20 in 100 flash, 9 in 100 thunder.
    EXPECT_GT(flashes, 13);
    EXPECT_LT(flashes, 45);
    EXPECT_GT(thunders, 3);
    EXPECT_LT(thunders, 25);

    // Snow has no storm.
    Send({0xFF, 0, 0});
    Steps(1);
    Send({2, 70, 0});
    sound = {};
    // Twenty storm intervals long. The sounds allowed in that time are those of the wind, 20 to
    // 22.
    Steps(91 * 20);
    for (int s : sound.at) EXPECT_TRUE(s >= 20 && s <= 22) << s;
}

TEST_F(Weather, RaindropsFallAndAreBornAgainInsideThePlayWindow) {
    Start();
    Send({0, 40, 0});
    const int width = GraphicManager::getGameplayWindowPixelWidth();
    const int height = GraphicManager::getGameplayWindowPixelHeight();
    for (int step = 0; step < 50; ++step) {
        // Holds a drop's values from before the step. A drop is born again in the same object, so
        // the pointer can be compared with them afterwards.
        struct Before {
            CWeatherParticle* p;
            int x, y, life;
        };
        std::vector<Before> before;
        for (CWeatherParticle* p : Particles()) before.push_back({p, p->x, p->y, p->life});
        Steps(1);
        for (const Before& b : before) {
            const CWeatherParticle& p = *b.p;
            EXPECT_EQ(p.dx, 16);
            EXPECT_EQ(p.dy, 16);
            const bool inside = p.x >= 0 && p.x < width && p.y >= 0 && p.y < height;
            // An ordinary step moves 16 left and 16 down and uses up one unit of life.
            const bool fell = p.x == b.x - 16 && p.y == b.y + 16 && p.life == b.life - 1;
            // A drop that fell, is still inside the window and has life left is done. All others
            // must have started again, at a place inside and with a life from 10 to 19.
            if (fell && inside && p.life > 0) continue;
            EXPECT_TRUE(inside && p.life >= 10 && p.life < 20) << "reborn at step " << step;
        }
    }
}

TEST_F(Weather, RebornSnowflakesTakeTheirPictureFromArt6000) {
    Start();
    Send({2, 10, 0});
    const auto flakes = Particles();
    ASSERT_EQ(flakes.size(), 10u);
    // The nine pixels of a new flake, row by row. After its rebirth the same frame is expected to
    // hold a single colour.
    const Color16 snowPicture[9] = {0x001E, 0x7FFF, 0x001E, 0x7FFF, 0x7FFF, 0x7FFF, 0x001E, 0x7FFF, 0x001E};
    for (const CWeatherParticle* f : flakes) {
        EXPECT_TRUE(f->snow);
        EXPECT_GE(f->dx, 2);
        EXPECT_LT(f->dx, 6);
        EXPECT_GE(f->life, 40);
        EXPECT_LT(f->life, 80);
        EXPECT_TRUE(std::equal(snowPicture, snowPicture + 9, f->Frame(0)->Pixels()));
    }
    // Every flake has lived out its life by then.
    Steps(80);
    // The longest life is 79 steps, and the requested 10 equals the number made, so no flake was
    // deleted and the pointers taken before are still good.
    for (const CWeatherParticle* f : flakes)
        for (int i = 0; i < 9; ++i) EXPECT_EQ(f->Frame(0)->Pixels()[i], qxfix::kRebornSnowColour);
}

TEST_F(Weather, SnowGustsBlowWithTheWindSound) {
    Start();
    Send({2, 70, 0});
    // Cleared after the packet, so that what is found below was played during the steps.
    sound = {};
    Steps(3000);
    ASSERT_FALSE(sound.at.empty());
    for (int s : sound.at) EXPECT_TRUE(s >= 20 && s <= 22) << s;
}

TEST_F(Weather, ParticlesMoveWithTheViewAndAreDrawnOverTheGameView) {
    Start();
    Send({0, 40, 0});
    const auto drops = Particles();
    std::vector<std::pair<int, int>> before;
    for (const CWeatherParticle* p : drops) before.emplace_back(p->x, p->y);
    // The same 22 pixels a walking step scrolls the view by; the drops must take the shift over
    // exactly, sign included.
    WeatherManager::Shift(22, -22);
    for (std::size_t i = 0; i < drops.size(); ++i) {
        EXPECT_EQ(drops[i]->x, before[i].first + 22);
        EXPECT_EQ(drops[i]->y, before[i].second - 22);
    }

    CWeatherParticle* drop = drops.front();
    drop->x = 100;
    drop->y = 60;
    // The world is painted first and the gumps over it. The other way round, the drop would be
    // covered.
    scene->Redraw();
    CGumpManager::DrawAllGumps(ScreenRect{0, 0, g_screenWidth, g_screenHeight}, false);
    const Color16 rainPicture[9] = {0x01A5, 0x001E, 0x001E, 0x01A5, 0x001E, 0x01A5, 0x001E, 0x001E, 0x01A5};
    // A particle's position counts from the corner of the game area, so that corner is added to
    // get the screen pixel.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(scene->Pixel(100 + column + g_gameAreaX, 60 + row + g_gameAreaY), rainPicture[row * 3 + column]);
}

// Each drop goes to the front of the top-level list when it is made: over the windows open at that
// moment; a window opened later lies over the drops.
TEST_F(Weather, DropsLieOverTheWindowsOpenBeforeThemAndUnderThoseOpenedAfter) {
    Start();
    gumptest::TestGump* before = gumptest::TopLevel("before", 40, 40, 200, 200); // every pixel 0x7C00
    Send({0, 40, 0});
    const auto drops = Particles();
    ASSERT_EQ(drops.size(), 23u);
    int ahead = 0;
    // Counts from the front of the list up to the window. The drops are the gumps placed relative
    // to the game area, so all 23 must be met before it.
    for (CGump* g = CGumpManager::frontGump; g && g != before; g = g->nextSibling) ahead += g->IsGameAreaRelative();
    EXPECT_EQ(ahead, 23) << "every drop ahead of the window";
    CWeatherParticle* drop = drops.front();
    // Taking off the game area's corner puts the drop at screen position (100, 100). Its middle
    // pixel is then (101, 101), which lies inside both windows.
    drop->x = 100 - g_gameAreaX;
    drop->y = 100 - g_gameAreaY;
    scene->Redraw();
    CGumpManager::DrawAllGumps(ScreenRect{0, 0, g_screenWidth, g_screenHeight}, false);
    EXPECT_EQ(scene->Pixel(101, 101), 0x001E) << "the drop's middle over the window";

    auto* after = new gumptest::TestGump("after", 60, 60, 100, 100, [](int, int) { return Color16{0x03E0}; });
    // A null parent makes it a top-level window, and it goes in at the front, ahead of the drops.
    after->AddToParent(nullptr);
    EXPECT_EQ(CGumpManager::frontGump, after);
    scene->Redraw();
    CGumpManager::DrawAllGumps(ScreenRect{0, 0, g_screenWidth, g_screenHeight}, false);
    EXPECT_EQ(scene->Pixel(101, 101), 0x03E0) << "the later window over the drop";
}

TEST_F(Weather, ThePlayerUpdateClearsTheWeather) {
    Start();
    Send({0, 40, 0});
    ASSERT_EQ(WeatherManager::ParticleCount(), 23);
    // The record repeats the serial and the starting place, so the player does not move and it is
    // the packet itself that ends the weather.
    qxtest::MobileRecord player{pPlayerObject->serial, 400, w::kStartX, w::kStartY, w::kStartZ};
    GetPacketHandler(0x20)(qxtest::AsHandled(qxtest::PlayerUpdatePacket(player)));
    EXPECT_EQ(WeatherManager::Kind(), WeatherManager::kNone);
    EXPECT_EQ(WeatherManager::RequestedCount(), 0);
    ExpectParticlesListed(0);
}

TEST_F(Weather, AParticleClosedWithAllGumpsLeavesItsSlotForANewOne) {
    Start();
    Send({0, 40, 0});
    ExpectParticlesListed(23);
    // This deletes the particles without asking the weather manager. Their slots must become empty
    // at that moment, or the next step would move deleted objects.
    CGumpManager::CloseAllGumps();
    ExpectParticlesListed(0);
    // The weather goes on: the next steps make drops in the emptied slots and move them.
    Steps(3);
    // One drop is made per step, so three steps give three, and the lowest slot is among those
    // filled again.
    ExpectParticlesListed(3);
    EXPECT_NE(WeatherManager::Particle(0), nullptr);
    Send({0xFF, 0, 0});
    ExpectParticlesListed(0);
}

TEST_F(Weather, ShutdownDeletesTheParticles) {
    Start();
    Send({2, 30, 0});
    ExpectParticlesListed(30);
    // TearDown shuts the weather down once more, so a second call with no particles left has to do
    // no harm.
    WeatherManager::shutdown();
    ExpectParticlesListed(0);
}

} // namespace
