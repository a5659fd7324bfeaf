// Deaths and corpses that a busy or hostile server sends, through the dispatch and the frame:
// mobiles killed (or one killed over and over) and their death actions played to the end, items
// put into a corpse that names what it wore, items replacing one another on a mobile's layers
// until the mobile goes, and many dying mobiles of one serial taking what they wear from a corpse.
// Each should grow about linearly with the stream; "left" counts the server objects a run left.
#include "core/CApp.h"
#include "fixtures/WorldWriter.h"
#include "gumps/GumpManager.h"
#include "platform/clock.h"
#include "render/DrawManager.h"
#include "render/FontManager.h"
#include "support/TestEnvironment.h"
#include "support/WorldPackets.h"
#include "support/WorldScene.h"
#include "world/ObjectManager.h"

#include "BenchPackets.h"

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

namespace {

using qxbench::Dispatch;

using namespace qxfix::world;
using qxtest::Bytes;
using qxtest::DeathPacket;

constexpr std::uint32_t kFirstMobile = 0x2000, kFirstCorpse = 0x40100000, kFirstItem = 0x40010000;
constexpr std::size_t kMegabyte = 1 << 20;
constexpr std::uint16_t kShirt = 0x1517, kCorpse = 0x2006;

qxtest::WorldScene& Scene() { return qxbench::SharedScene(); }

using qxbench::ReleaseAll;

Bytes CorpsePacket(std::uint32_t serial, int x, int y) {
    return qxtest::WorldItemPacket({serial, kCorpse, 0, static_cast<std::uint16_t>(kHumanBody),
                                    static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                                    static_cast<std::int8_t>(kStartZ)});
}

// Runs the stream once an iteration, then what the game does afterwards; reports what was left.
void Run(benchmark::State& state, const std::vector<Bytes>& packets, void (*afterwards)()) {
    std::size_t left = 0;
    for (auto _ : state) {
        for (const Bytes& p : packets) Dispatch(p);
        afterwards();
        state.PauseTiming();
        left = ReleaseAll();
        state.ResumeTiming();
    }
    state.counters["left"] = static_cast<double>(left);
}

// n human mobiles about the player, each killed, then the frames of their death actions until
// every one has ended. With range 1 the server sends each one's corpse too, which takes over.
void BM_MobilesKilled(benchmark::State& state) {
    Scene();
    const bool corpses = state.range(1) != 0;
    std::vector<Bytes> packets;
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(state.range(0)); ++i) {
        const int x = kStartX - 8 + static_cast<int>(i % 16), y = kStartY - 8 + static_cast<int>(i / 16 % 16);
        packets.push_back(qxtest::MobileIncomingPacket(
            {kFirstMobile + i, static_cast<std::uint16_t>(kHumanBody), static_cast<std::uint16_t>(x),
             static_cast<std::uint16_t>(y), static_cast<std::int8_t>(kStartZ), static_cast<std::uint8_t>(i % 8)},
            {}));
        packets.push_back(DeathPacket(kFirstMobile + i, kFirstCorpse + i));
        if (corpses) packets.push_back(CorpsePacket(kFirstCorpse + i, x, y));
    }
    std::size_t bytes = 0;
    for (const Bytes& p : packets) bytes += p.size();
    state.counters["bytes"] = static_cast<double>(bytes);
    Run(state, packets, [] {
        // Each frame advances the actions, as presenting one does.
        for (int frame = 0; frame < 16; ++frame) {
            DrawManager::UpdateAnimations();
            Scene().Draw();
        }
    });
}
BENCHMARK(BM_MobilesKilled)
    ->ArgsProduct({{1000, 4000, 10000, 16000, 29125}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// One mobile killed n times over (each death names the dying serial and a corpse of its own), then
// the frames until its death action has ended and every corpse has taken over.
void BM_OneMobileKilledOver(benchmark::State& state) {
    Scene();
    std::vector<Bytes> packets{qxtest::MobileIncomingPacket(
        {kFirstMobile, static_cast<std::uint16_t>(kHumanBody), static_cast<std::uint16_t>(kStartX + 1),
         static_cast<std::uint16_t>(kStartY), static_cast<std::int8_t>(kStartZ)},
        {})};
    packets.push_back(DeathPacket(kFirstMobile, kFirstCorpse));
    for (std::uint32_t i = 1; i < static_cast<std::uint32_t>(state.range(0)); ++i)
        packets.push_back(DeathPacket(kFirstMobile | 0x80000000u, kFirstCorpse + i));
    Run(state, packets, [] {
        for (int frame = 0; frame < 16; ++frame) {
            DrawManager::UpdateAnimations();
            Scene().Draw();
        }
    });
}
BENCHMARK(BM_OneMobileKilledOver)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(80000)->Unit(benchmark::kMillisecond);

// A corpse beside the player that names 24 worn items, then n items put into it (the named ones
// first), then one frame drawn.
void BM_ItemsIntoCorpse(benchmark::State& state) {
    Scene();
    std::vector<std::pair<std::uint8_t, std::uint32_t>> worn;
    for (std::uint8_t layer = 1; layer <= 24; ++layer) worn.emplace_back(layer, kFirstItem + layer);
    std::vector<Bytes> packets{CorpsePacket(kFirstCorpse, kStartX + 1, kStartY),
                               qxtest::CorpseEquipmentPacket(kFirstCorpse, worn)};
    for (std::uint32_t i = 1; i <= static_cast<std::uint32_t>(state.range(0)); ++i)
        packets.push_back(qxtest::ContainerAddPacket({kFirstItem + i, kShirt, 0, 1, 0, 0, kFirstCorpse}));
    Run(state, packets, [] { Scene().Redraw(); });
}
BENCHMARK(BM_ItemsIntoCorpse)->Arg(1000)->Arg(4000)->Arg(5000)->Arg(16000)->Arg(20000)->Unit(benchmark::kMillisecond);

// One mobile, n items equipped on it round its 24 layers (each past the first 24 replaces one),
// then the mobile deleted: nothing of it is left.
void BM_WornItemsReplacedUntilTheMobileGoes(benchmark::State& state) {
    Scene();
    std::vector<Bytes> packets{qxtest::MobileIncomingPacket(
        {kFirstMobile, static_cast<std::uint16_t>(kHumanBody), static_cast<std::uint16_t>(kStartX + 1),
         static_cast<std::uint16_t>(kStartY), static_cast<std::int8_t>(kStartZ)},
        {})};
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(state.range(0)); ++i)
        packets.push_back(
            qxtest::EquipPacket(kFirstItem + i, kShirt, static_cast<std::uint8_t>(1 + i % 24), kFirstMobile));
    packets.push_back(qxtest::DeletePacket(kFirstMobile));
    Run(state, packets, [] {});
}
BENCHMARK(BM_WornItemsReplacedUntilTheMobileGoes)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(70000)
    ->Unit(benchmark::kMillisecond);

// A corpse beside the player naming one mobile's dying serial on 24 layers, then that mobile made
// and killed into the corpse n times over, so that n dying mobiles share the serial and take their
// worn items from the corpse; the stream in five parts, a tick and a frame after each. The last
// argument is one megabyte of the stream, run once: run it alone under /usr/bin/time -v for the
// whole process's CPU time and peak memory.
void BM_DeathsOfOneSerialNamedByACorpse(benchmark::State& state) {
    Scene();
    platform::ScopedFakeClock clock{50000};
    constexpr std::uint32_t kDying = kFirstMobile | 0x80000000u;
    std::vector<std::pair<std::uint8_t, std::uint32_t>> named;
    for (std::uint8_t layer = 1; layer <= 24; ++layer) named.emplace_back(layer, kDying);
    const std::vector<Bytes> opening{CorpsePacket(kFirstCorpse, kStartX + 1, kStartY),
                                     qxtest::CorpseEquipmentPacket(kFirstCorpse, named)};
    const Bytes mobile = qxtest::MobileIncomingPacket(
        {kFirstMobile, static_cast<std::uint16_t>(kHumanBody), static_cast<std::uint16_t>(kStartX + 1),
         static_cast<std::uint16_t>(kStartY), static_cast<std::int8_t>(kStartZ)},
        {});
    const Bytes death = DeathPacket(kFirstMobile, kFirstCorpse);
    const std::size_t deathBytes = mobile.size() + death.size();
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::size_t deaths = n < kMegabyte ? n : (n - opening[0].size() - opening[1].size()) / deathBytes;
    std::size_t left = 0;
    for (auto _ : state) {
        for (const Bytes& p : opening) Dispatch(p);
        for (std::size_t part = 0; part < 5; ++part) {
            for (std::size_t i = deaths * part / 5; i < deaths * (part + 1) / 5; ++i) {
                Dispatch(mobile);
                Dispatch(death);
            }
            clock->advance(100);
            CApp::Update(true);
            DrawManager::UpdateAnimations();
            Scene().Draw();
        }
        state.PauseTiming();
        left = ReleaseAll();
        state.ResumeTiming();
    }
    state.counters["deaths"] = static_cast<double>(deaths);
    state.counters["bytes"] = static_cast<double>(deaths * deathBytes);
    state.counters["left"] = static_cast<double>(left);
}
BENCHMARK(BM_DeathsOfOneSerialNamedByACorpse)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeathsOfOneSerialNamedByACorpse)
    ->Arg(static_cast<std::int64_t>(kMegabyte))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
