#pragma once
// Rain, snow and storms over the game view: the server's weather messages become particles, each a
// tiny picture gump relative to the game area that the gump manager draws over the world.
#include "gumps/DumbGump.h"

#include <cstdint>

// One raindrop or snowflake: 3 x 3 pixels, moved once per game step.
class CWeatherParticle final : public CDumbGump {
public:
    CWeatherParticle(int x, int y, bool snow);
    // Empties the particle's slot, whoever deletes it.
    ~CWeatherParticle() override;

    bool IsGameAreaRelative() const override { return true; }

    const bool snow;
    int dx = 0, dy = 0;
    int life = 0;
};

class WeatherManager {
public:
    static constexpr int kMaxParticles = 70;
    static constexpr std::uint8_t kNone = 255, kRain = 0, kSnow = 2;
    // The kind that sets the season and temperature only.
    static constexpr int kSeasonKind = 254;

    static void startup();
    static void shutdown();
    // Packet 0x65 (kind as its unsigned byte).
    static void OnWeatherPacket(int kind, int count, int temperature);
    static void Update();
    // Packet 0x20: no weather, no particle.
    static void Clear();
    // The view scrolled: every particle moves with the world.
    static void Shift(int dx, int dy);

    static std::uint8_t Kind();
    static int ParticleCount();
    static int RequestedCount();
    static int Intensity();
    static int Season();
    static int Temperature();
    // The particle in a slot (0 to 69), or null.
    static CWeatherParticle* Particle(int slot);

private:
    friend class CWeatherParticle;
    static void ForgetParticle(const CWeatherParticle* particle);
};
