/*
 * Server messages set a target number of raindrops or flakes, and Update moves the live number
 * toward it by one particle a call, then ages the weather and moves every particle. A first
 * message starts the weather, later ones adjust it, and without renewal its intensity runs down
 * until it ends. All of it works on one shared state whose slots point to gumps that are also
 * deleted through the gump windows, so slot and count must change together. Startup has to come
 * before the first message, shutdown after the last.
 */
#include "world/WeatherManager.h"

#include "core/CApp.h"
#include "core/Config.h"
#include "core/QXReport.h"
#include "render/Blitters.h"
#include "render/GraphicManager.h"
#include "render/MissileGump.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <array>

namespace {

constexpr int kSide = 3;
constexpr Color16 kRainPicture[kSide * kSide] = {0x01A5, 0x001E, 0x001E, 0x01A5, 0x001E,
                                                 0x01A5, 0x001E, 0x001E, 0x01A5};
constexpr Color16 kSnowPicture[kSide * kSide] = {0x001E, 0x7FFF, 0x001E, 0x7FFF, 0x7FFF,
                                                 0x7FFF, 0x001E, 0x7FFF, 0x001E};
// A reborn snowflake takes its picture from this art; flakes are made only while the other exists.
constexpr int kRebornSnowArt = 6000, kSnowArt = 6001;
constexpr int kRainStartIntensity = 23;
// Both limits are compared with "greater than", so the action comes on Update call 361 or 91 after
// a reset.
constexpr int kDecaySteps = 360, kStormSteps = 90;
constexpr int kThunderSound = 40, kLightningSound = 41, kSnowSound = 22, kFirstWindSound = 20;
constexpr int kGustChance = 25000, kGustStepCounts = 100;

// The counter and duration count flake moves, not Update calls, because stepGust runs once for
// every particle moved: with 50 flakes, a duration of 15000 lasts 300 calls.
struct Gust {
    bool on = false;
    int speed = 0, step = 0, maximum = 0, duration = 0, counter = 0;
};

// particleCount equals the number of non-null slots. requested is the number Update works toward,
// while intensity is the strength that decays, so the two drift apart between messages.
struct State {
    std::array<CWeatherParticle*, WeatherManager::kMaxParticles> particles{};
    int particleCount = 0;
    std::uint8_t kind = WeatherManager::kNone;
    int requested = 0;
    std::int8_t intensity = 0;
    int season = 0, temperature = 72;
    int decaySteps = 0, stormSteps = 0;
    Gust gust;
};

State g_weather;

int playWidth() { return GraphicManager::getGameplayWindowPixelWidth(); }
int playHeight() { return GraphicManager::getGameplayWindowPixelHeight(); }

// Where the storm's flashes and sounds happen.
WorldLoc stormLocation() { return {static_cast<std::int16_t>(22 + Random(30)), 103, 0}; }

void soundAt(int sound, const WorldLoc& at) { GetWorldSound().PlaySoundAt(sound, at, 1.0f, false, 0, false); }
void thunder() { soundAt(kThunderSound, stormLocation()); }
void wind() { soundAt(kFirstWindSound + Random(3), stormLocation()); }

void lightningFlash() {
    const WorldLoc at = stormLocation();
    new CMissileGump(at);
    soundAt(kLightningSound, at);
}

void systemMessage(const char* text) { GetWorldWindows().SystemMessage(text, 0, 3); }

// A width of zero is taken to mean that the art is missing.
bool snowArtExists() {
    int width = 0, height = 0;
    GetGumpArtSize(kSnowArt, width, height);
    return width != 0;
}

void newSnowSpeeds(CWeatherParticle& p) {
    p.dx = 2 + Random(4);
    p.dy = 2 + Random(4);
    p.life = 40 + Random(40);
}

// Quietly makes nothing when every slot is taken or the snow art is missing, so callers can't
// count on a new particle. Update tries again on its next call while the number is too low.
void makeParticle(bool snow) {
    if (g_weather.intensity > WeatherManager::kMaxParticles) return;
    auto free = std::find(g_weather.particles.begin(), g_weather.particles.end(), nullptr);
    if (free == g_weather.particles.end()) return;
    if (snow && !snowArtExists()) return;
    const int x = Random(playWidth());
    const int y = Random(playHeight());
    auto* p = new CWeatherParticle(x, y, snow);
    if (snow) {
        newSnowSpeeds(*p);
    } else {
        p->dx = p->dy = 16;
        p->life = 10 + Random(10);
    }
    p->AddToParent(nullptr);
    *free = p;
    ++g_weather.particleCount;
}

// Empties the slot first, so the particle's own destructor finds nothing left to forget.
void deleteSlot(CWeatherParticle*& slot) {
    CWeatherParticle* p = slot;
    slot = nullptr;
    --g_weather.particleCount;
    GetWorldWindows().DeleteGump(p);
}

// Frees the lowest filled slots first and stops early when none are left, so n may exceed the live
// count.
void deleteParticles(int n) {
    for (auto& slot : g_weather.particles) {
        if (n <= 0) return;
        if (!slot) continue;
        deleteSlot(slot);
        --n;
    }
}

void deleteAll() { deleteParticles(WeatherManager::kMaxParticles); }

void startWeather(int kind, int count) {
    auto& w = g_weather;
    switch (kind) {
    case 0:
        // Plain rain begins with 23 drops whatever the count: for a count of 40, Update adds the
        // other 17 one a call; for 10, it removes 13 the same way.
        systemMessage("It begins to rain.");
        w.kind = WeatherManager::kRain;
        w.intensity = kRainStartIntensity;
        for (int i = 0; i < kRainStartIntensity; ++i) makeParticle(false);
        break;
    case 1:
        systemMessage("A fierce storm approaches.");
        thunder();
        // A storm is kept as rain from here on, so Update treats both alike, thunder and lightning
        // included.
        w.kind = WeatherManager::kRain;
        w.intensity = static_cast<std::int8_t>(count);
        for (int i = 0; i < count; ++i) makeParticle(false);
        break;
    case 2:
        systemMessage("It begins to snow.");
        GetWorldSound().PlaySound(kSnowSound, 0, 0, false, 0, false);
        w.kind = WeatherManager::kSnow;
        w.intensity = static_cast<std::int8_t>(count);
        for (int i = 0; i < count; ++i) makeParticle(true);
        break;
    case 3:
        // Only the message and the thunder: the kind stays kNone, so the next message is again
        // handled as a start.
        systemMessage("A storm is brewing.");
        thunder();
        break;
    default: break;
    }
}

void changeWeather(int kind, int count) {
    auto& w = g_weather;
    // During running weather this kind is a single flash; kind and intensity stay as they are.
    if (kind == 3) {
        lightningFlash();
        return;
    }
    // The end comes as the byte 0xFF, the signed -1.
    if (static_cast<std::int8_t>(kind) == -1) {
        w.kind = WeatherManager::kNone;
        deleteAll();
        return;
    }
    // Added particles are of the weather running (raindrops for rain, flakes for snow).
    if (w.intensity < count)
        for (int i = w.intensity; i < count; ++i) makeParticle(w.kind != WeatherManager::kRain);
    else if (w.intensity > count)
        deleteParticles(w.intensity - count);
    w.intensity = static_cast<std::int8_t>(count);
}

// A gust comes now and then to the snow and blows every flake sideways.
void stepGust() {
    auto& g = g_weather.gust;
    if (Random(kGustChance) == 0) {
        // A new gust may replace one still blowing, which starts the speed again from 0.
        g = {true, 0, 2, Random(10), 15000 + Random(500), 0};
        wind();
    }
    if (!g.on) return;
    ++g.counter;
    // Past the halfway point the speed falls instead of rising. With maximum 7 and duration 15000
    // it goes 2, 4, 6, 7 at counts 100 to 400, holds, then drops to 5 at 7600 and reaches 0 at
    // 7900.
    if (g.counter > g.duration / 2) g.step = -2;
    if (g.counter % kGustStepCounts == 0) g.speed = std::clamp(g.speed + g.step, 0, g.maximum);
    if (g.counter > g.duration) g = {};
}

bool insidePlayWindow(const CWeatherParticle& p) {
    return p.x >= 0 && p.y >= 0 && p.x < playWidth() && p.y < playHeight();
}

// Reuses the same gump and slot instead of deleting and making one, so the particle count stays
// unchanged while the particles are being walked through.
void rebirth(CWeatherParticle& p) {
    p.x = Random(playWidth());
    p.y = Random(playHeight());
    if (!p.snow) {
        p.life = 10 + Random(10);
        return;
    }
    newSnowSpeeds(p);
    if (FrameBitmap* frame = p.Frame(0))
        DrawGumpArt(BlitSpanCopyWords, kRebornSnowArt, 0, 0, frame->Pixels(), frame->width, frame->height);
}

void moveParticle(CWeatherParticle& p) {
    const bool snow = g_weather.kind == WeatherManager::kSnow;
    if (snow) stepGust();
    --p.life;
    // Particles fall down and to the left; rain moves 16 pixels on both axes, a straight diagonal.
    p.x -= p.dx;
    p.y += p.dy;
    if (snow) {
        p.x -= g_weather.gust.speed;
        // Wears down the leftward speed little by little; it may pass zero, and the flake then
        // drifts right until its rebirth sets new speeds.
        if (Random(10) == 0) p.dx -= Random(2);
    }
    if (p.life <= 0 || !insidePlayWindow(p)) rebirth(p);
}

} // namespace

CWeatherParticle::CWeatherParticle(int px, int py, bool isSnow)
    : CDumbGump(px, py, kSide, kSide, 0, isSnow ? kSnowPicture : kRainPicture, -1), snow(isSnow) {}

CWeatherParticle::~CWeatherParticle() { WeatherManager::ForgetParticle(this); }

// Keeps the slots free of dangling pointers when something other than deleteSlot deletes the gump.
// After deleteSlot no slot matches, so the count isn't lowered twice.
void WeatherManager::ForgetParticle(const CWeatherParticle* particle) {
    for (auto& slot : g_weather.particles)
        if (slot == particle) {
            slot = nullptr;
            --g_weather.particleCount;
        }
}

void WeatherManager::startup() {
    QXReport::message("WeatherManager::startup: begin.\n");
    // Drops the slot pointers without deleting the gumps, so no particle may be alive here.
    g_weather = {};
}

void WeatherManager::shutdown() {
    QXReport::message("WeatherManager::shutdown: begin.\n");
    deleteAll();
}

void WeatherManager::OnWeatherPacket(int kind, int count, int temperature) {
    // With the filter on, the message changes nothing, season and temperature included.
    if (cfg::FilterWeather) return;
    auto& w = g_weather;
    // Any message that gets this far, even one for the season, puts off the next decay and the
    // next storm sound.
    w.decaySteps = w.stormSteps = 0;
    if (kind == kSeasonKind) {
        w.season = count;
        w.temperature = temperature;
        return;
    }
    // Keeps the count within the slots and within the signed byte that stores the intensity.
    count = std::clamp(count, 0, kMaxParticles);
    w.requested = count;
    if (w.kind == kNone)
        startWeather(kind, count);
    else
        changeWeather(kind, count);
}

void WeatherManager::Update() {
    auto& w = g_weather;
    // Also clears what is left after the decay below has ended the weather, one call later.
    if (w.kind == kNone) {
        deleteAll();
        return;
    }
    if (w.particleCount < w.requested)
        makeParticle(w.kind == kSnow);
    else if (w.particleCount > w.requested)
        deleteParticles(1);

    if (++w.decaySteps > kDecaySteps) {
        w.decaySteps = 0;
        // Rain starting at 23 reaches -1 at the twelfth decay, after 4332 calls without a message.
        w.intensity = static_cast<std::int8_t>(w.intensity - 2);
        if (w.intensity <= 0) w.kind = kNone;
    }
    if (++w.stormSteps > kStormSteps) {
        w.stormSteps = 0;
        if (w.kind == kRain) {
            // Values from 20 to 90 stay silent.
            const int r = Random(100);
            if (r < 20)
                lightningFlash();
            else if (r > 90)
                thunder();
        }
    }
    for (CWeatherParticle* p : w.particles)
        if (p) moveParticle(*p);
}

// Season and temperature are kept.
void WeatherManager::Clear() {
    g_weather.kind = kNone;
    deleteAll();
    g_weather.requested = 0;
}

// Doesn't check the window's edges; a particle pushed outside is reborn at its next move unless
// that brings it back in.
void WeatherManager::Shift(int dx, int dy) {
    for (CWeatherParticle* p : g_weather.particles)
        if (p) {
            p->x += dx;
            p->y += dy;
        }
}

std::uint8_t WeatherManager::Kind() { return g_weather.kind; }
int WeatherManager::ParticleCount() { return g_weather.particleCount; }
int WeatherManager::RequestedCount() { return g_weather.requested; }
int WeatherManager::Intensity() { return g_weather.intensity; }
int WeatherManager::Season() { return g_weather.season; }
int WeatherManager::Temperature() { return g_weather.temperature; }

CWeatherParticle* WeatherManager::Particle(int slot) {
    return slot >= 0 && slot < kMaxParticles ? g_weather.particles[static_cast<std::size_t>(slot)] : nullptr;
}
