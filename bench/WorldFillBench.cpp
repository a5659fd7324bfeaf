// A server that fills the world, through the dispatch: mobiles wearing 24 items each, containers
// nested in one another, items equipped on one mobile, mobiles and items piled on one tile, and
// items put into a container that is open or closed. The argument is the number of objects (with
// the largest cases a busy server was seen to send); each iteration builds them on the generated
// world and deletes them again. Peak memory: run one benchmark alone under /usr/bin/time -v.
#include "core/CApp.h"
#include "fixtures/ContainerArt.h"
#include "fixtures/WorldWriter.h"
#include "gumps/GumpManager.h"
#include "net/DispatchTable.h"
#include "render/FontManager.h"
#include "support/ShardItems.h"
#include "support/TestEnvironment.h"
#include "support/WorldPackets.h"
#include "support/WorldScene.h"
#include "world/ObjectManager.h"

#include "BenchPackets.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using qxbench::Dispatch;

using namespace qxfix::world;
using qxtest::Bytes;

constexpr std::uint32_t kFirstMobile = 0x2000, kFirstItem = 0x40010000;
constexpr std::uint16_t kShirt = 0x1517, kBackpack = qxfix::containers::kBackpack, kBottle = qxfix::containers::kBottle;

qxtest::WorldScene& Scene() { return qxbench::SharedScene(); }

using qxbench::ReleaseAll;

// Dispatches the packets once an iteration, then deletes every object they made.
void Run(benchmark::State& state, const std::vector<Bytes>& packets, void (*afterwards)() = nullptr) {
    for (auto _ : state) {
        for (const Bytes& p : packets) Dispatch(p);
        if (afterwards) afterwards();
        state.PauseTiming();
        ReleaseAll();
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(state.range(0));
    state.counters["objects/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
}

qxtest::MobileRecord Mobile(std::uint32_t serial, int x, int y) {
    return {serial, static_cast<std::uint16_t>(kHumanBody), static_cast<std::uint16_t>(x),
            static_cast<std::uint16_t>(y), static_cast<std::int8_t>(kStartZ), 0, 0, 0, 1};
}

// Mobiles about the player, each wearing 24 items (one mobile for every 25 objects).
void BM_MobilesWearing24(benchmark::State& state) {
    Scene();
    std::vector<Bytes> packets;
    std::uint32_t item = kFirstItem;
    for (int i = 0; i < state.range(0) / 25; ++i) {
        std::vector<qxtest::WornItem> worn;
        for (int layer = 1; layer <= 24; ++layer) worn.push_back({item++, kShirt, static_cast<std::uint8_t>(layer)});
        packets.push_back(qxtest::MobileIncomingPacket(
            Mobile(kFirstMobile + static_cast<std::uint32_t>(i), kStartX - 10 + i % 20, kStartY - 10 + (i / 20) % 20),
            worn));
    }
    Run(state, packets);
}
BENCHMARK(BM_MobilesWearing24)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(25000)->Unit(benchmark::kMillisecond);

// A backpack on the ground, then each container put into the one before.
void BM_NestedContainers(benchmark::State& state) {
    Scene();
    std::vector<Bytes> packets{qxtest::GroundItemPacket(kFirstItem, kBackpack, kStartX + 1, kStartY, kStartZ)};
    for (std::uint32_t i = 1; i < static_cast<std::uint32_t>(state.range(0)); ++i)
        packets.push_back(qxtest::ContainerAddPacket({kFirstItem + i, kBackpack, 0, 1, 50, 50, kFirstItem + i - 1}));
    Run(state, packets);
}
BENCHMARK(BM_NestedContainers)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(40000)->Unit(benchmark::kMillisecond);

// One mobile, then item after item equipped on it, round its 24 layers.
void BM_EquippedOnOneMobile(benchmark::State& state) {
    Scene();
    std::vector<Bytes> packets{qxtest::MobileIncomingPacket(Mobile(kFirstMobile, kStartX + 1, kStartY), {})};
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(state.range(0)); ++i)
        packets.push_back(
            qxtest::EquipPacket(kFirstItem + i, kShirt, static_cast<std::uint8_t>(1 + i % 24), kFirstMobile));
    Run(state, packets);
}
BENCHMARK(BM_EquippedOnOneMobile)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(70000)->Unit(benchmark::kMillisecond);

// Mobiles all standing on the tile beside the player, then one frame drawn.
void BM_MobilesOnOneTile(benchmark::State& state) {
    Scene();
    std::vector<Bytes> packets;
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(state.range(0)); ++i)
        packets.push_back(qxtest::MobileIncomingPacket(Mobile(kFirstMobile + i, kStartX + 1, kStartY + 1), {}));
    Run(state, packets, [] { Scene().Redraw(); });
}
BENCHMARK(BM_MobilesOnOneTile)->Arg(1000)->Arg(4000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond);

// Items all lying on the tile beside the player, then one frame drawn.
void BM_ItemsOnOneTile(benchmark::State& state) {
    Scene();
    std::vector<Bytes> packets;
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(state.range(0)); ++i)
        packets.push_back(qxtest::GroundItemPacket(kFirstItem + i, kShirt, kStartX + 1, kStartY + 1, kStartZ));
    Run(state, packets, [] { Scene().Redraw(); });
}
BENCHMARK(BM_ItemsOnOneTile)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// Items put into a backpack beside the player, its window open (range 1) or closed (0), then one
// frame drawn.
void BM_ItemsIntoContainer(benchmark::State& state) {
    Scene();
    const bool open = state.range(1) != 0;
    std::vector<Bytes> packets{qxtest::GroundItemPacket(kFirstItem, kBackpack, kStartX + 1, kStartY, kStartZ)};
    if (open) packets.push_back(qxtest::OpenContainerPacket(kFirstItem, qxfix::containers::kBackpackArt));
    for (std::uint32_t i = 1; i <= static_cast<std::uint32_t>(state.range(0)); ++i) {
        const auto x = static_cast<std::uint16_t>(44 + i % 100), y = static_cast<std::uint16_t>(65 + i % 60);
        packets.push_back(qxtest::ContainerAddPacket({kFirstItem + i, kBottle, 0, 1, x, y, kFirstItem}));
    }
    Run(state, packets, [] {
        Scene().Redraw();
        CGumpManager::DrawAllGumps({0, 0, 800, 600}, true);
    });
}
BENCHMARK(BM_ItemsIntoContainer)
    ->ArgsProduct({{1000, 4000, 10000, 16000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace
