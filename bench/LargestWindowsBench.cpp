// The largest windows the bounds allow, through the dispatch: one opening of a course map of the
// largest size (0x90, a 4096 x 4096 frame) and of a server gump at the work bound (0xB0 with one
// resizable frame of 4096 x 4096), each closed again untimed, after a first opening untimed that
// takes the frames fresh; beside them the clearing of as many frames of that size once in memory
// kept mapped and in fresh memory. Then five rounds of opening and closing each by the server's
// ways (the map's item deleted and made again, 0xBF 4, 0x2C), and the server's pin edits on an open
// map of the largest size, a frame after each.
#include "BenchPackets.h"
#include "CourseWorld.h"
#include "fixtures/CourseArt.h"
#include "gumps/Gump.h"
#include "gumps/GumpManager.h"
#include "support/ShardCourse.h"
#include "support/ShardGumps.h"
#include "support/StatusPackets.h"
#include "support/WorldPackets.h"
#include "support/WorldScene.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using qxbench::CloseAll;
using qxbench::Dispatch;
using qxbench::TopLevelCount;
using qxtest::Bytes;
namespace w = qxfix::world;

constexpr std::uint32_t kMap = 0x40000500, kGumpSerial = 0x00000BEF, kGumpType = 0x77;
constexpr std::size_t kLargestFrameBytes = 4 + 2 * std::size_t{4096} * 4096;

void Frame() {
    CGumpManager::Update();
    CGumpManager::DrawAllGumps({0, 0, 640, 480}, true);
}

// The largest map the bound allows: its frame 4096 x 4096, the whole world.
const Bytes& LargestMap() {
    static const Bytes map = qxtest::CourseMapPacket(kMap, 5021, 0, 0, 5120, 4096, 4096 - 44, 4096 - 61);
    return map;
}

Bytes MapItem() {
    qxtest::WorldItem item;
    item.serial = kMap;
    item.graphic = static_cast<std::uint16_t>(qxfix::course::kMapGraphic);
    item.x = static_cast<std::uint16_t>(w::kStartX + 1);
    item.y = static_cast<std::uint16_t>(w::kStartY + 1);
    return qxtest::WorldItemPacket(item);
}

// The course world, with the map item beside the player; server gumps draw its frame art.
struct CourseWorld {
    qxtest::WorldScene scene;
    CourseWorld() { qxbench::EnterCourseWorld(scene, kMap); }
    ~CourseWorld() { CGumpManager::shutdown(); }
};

const Bytes& LargestGump() {
    static const Bytes gump = qxtest::GenericGumpPacket(
        kGumpSerial, kGumpType, 0, 0, "{resizepic 0 0 " + std::to_string(qxfix::course::kFrameArt) + " 4096 4096}", {});
    return gump;
}

Bytes CloseGump() {
    Bytes b;
    qxtest::put16(b, 4);
    qxtest::put32(b, kGumpType);
    qxtest::put32(b, 0);
    return qxtest::Variable(0xBF, b);
}

// Opens and closes the window of `packet` once untimed (its frames are taken fresh), then times
// each opening after it.
void Openings(benchmark::State& state, const Bytes& packet) {
    Dispatch(packet);
    CloseAll();
    for (auto _ : state) {
        Dispatch(packet);
        state.PauseTiming();
        CloseAll();
        state.ResumeTiming();
    }
}

void BM_OpenTheLargestCourseMap(benchmark::State& state) {
    CourseWorld world;
    Openings(state, LargestMap());
}
BENCHMARK(BM_OpenTheLargestCourseMap)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_OpenAServerGumpAtTheWorkBound(benchmark::State& state) {
    CourseWorld world;
    Openings(state, LargestGump());
}
BENCHMARK(BM_OpenAServerGumpAtTheWorkBound)->Unit(benchmark::kMillisecond)->Iterations(10);

// Clearing range(0) frames of the largest size once: in memory kept mapped, and in fresh memory
// taken and given back each time.
void BM_ClearLargestFramesInMappedMemory(benchmark::State& state) {
    std::vector<std::unique_ptr<std::uint8_t[]>> frames;
    for (int i = 0; i < state.range(0); ++i) {
        frames.emplace_back(new std::uint8_t[kLargestFrameBytes]);
        std::memset(frames.back().get(), 1, kLargestFrameBytes);
    }
    for (auto _ : state)
        for (auto& f : frames) {
            std::memset(f.get(), 0, kLargestFrameBytes);
            benchmark::DoNotOptimize(f.get());
        }
}
BENCHMARK(BM_ClearLargestFramesInMappedMemory)->Unit(benchmark::kMillisecond)->Arg(1)->Arg(3)->Iterations(10);

void BM_ClearLargestFramesInFreshMemory(benchmark::State& state) {
    for (auto _ : state)
        for (int i = 0; i < state.range(0); ++i) {
            std::unique_ptr<std::uint8_t[]> f(new std::uint8_t[kLargestFrameBytes]);
            std::memset(f.get(), 0, kLargestFrameBytes);
            benchmark::DoNotOptimize(f.get());
        }
}
BENCHMARK(BM_ClearLargestFramesInFreshMemory)->Unit(benchmark::kMillisecond)->Arg(1)->Arg(3)->Iterations(10);

// Five rounds, each packet followed by a frame; one iteration is the five rounds.
// "open" is the windows the last round left open. One round untimed first takes the frames fresh.
void FiveRounds(benchmark::State& state, const std::vector<Bytes>& round) {
    for (const Bytes& p : round) Dispatch(p);
    int open = 0;
    for (auto _ : state) {
        for (int i = 0; i < 5; ++i)
            for (const Bytes& p : round) {
                Dispatch(p);
                Frame();
            }
        state.PauseTiming();
        open = TopLevelCount();
        CloseAll();
        state.ResumeTiming();
    }
    state.counters["open"] = open;
}

void BM_FiveLargestMapsByDeletion(benchmark::State& state) {
    CourseWorld world;
    Dispatch(LargestMap());
    FiveRounds(state, {qxtest::DeletePacket(kMap), MapItem(), LargestMap()});
}
BENCHMARK(BM_FiveLargestMapsByDeletion)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FiveLargestMapsByDeath(benchmark::State& state) {
    CourseWorld world;
    FiveRounds(state, {LargestMap(), qxtest::DeathStatePacket(0)});
}
BENCHMARK(BM_FiveLargestMapsByDeath)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FiveLargestServerGumpsClosedByType(benchmark::State& state) {
    CourseWorld world;
    FiveRounds(state, {LargestGump(), CloseGump()});
}
BENCHMARK(BM_FiveLargestServerGumpsClosedByType)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FiveLargestServerGumpsByDeath(benchmark::State& state) {
    CourseWorld world;
    FiveRounds(state, {LargestGump(), qxtest::DeathStatePacket(0)});
}
BENCHMARK(BM_FiveLargestServerGumpsByDeath)->Unit(benchmark::kMillisecond)->Iterations(5);

// One pin edit of the server on an open map of the largest size and the frame that shows it.
void BM_PinEditOnTheLargestMap(benchmark::State& state) {
    CourseWorld world;
    Dispatch(LargestMap());
    for (int i = 0; i < 5; ++i)
        Dispatch(qxtest::CourseEditPacket(kMap, 1, 0, static_cast<std::uint16_t>(100 * i),
                                          static_cast<std::uint16_t>(80 * i)));
    Frame();
    int i = 0;
    for (auto _ : state) {
        Dispatch(qxtest::CourseEditPacket(kMap, 3, 0, static_cast<std::uint16_t>(i % 4000),
                                          static_cast<std::uint16_t>(i * 7 % 4000)));
        Frame();
        ++i;
    }
}
BENCHMARK(BM_PinEditOnTheLargestMap)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
