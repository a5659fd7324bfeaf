// Streams of packets that ask open windows for work, through the dispatch, at 1,000 / 4,000 /
// 16,000 packets (and at the lengths of the streams once found slow), each followed by one frame:
// separate skill lists (0x3A type 1), spells put one at a time into an open spellbook (0x25) and in
// full contents packets (0x3C, each replacing the book's contents), and pin moves (0x56) on a course
// map of the largest size the window bound allows. "open" is the windows a stream left open.
// Peak memory: run one benchmark alone under /usr/bin/time -v (--benchmark_filter).
#include "CourseWorld.h"
#include "fixtures/SpellbookArt.h"
#include "fixtures/WorldWriter.h"
#include "gumps/GumpManager.h"
#include "render/FontManager.h"
#include "support/ShardCourse.h"
#include "support/ShardSkills.h"
#include "support/WorldPackets.h"
#include "support/WorldScene.h"
#include "world/ObjectManager.h"

#include "BenchPackets.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using qxbench::CloseAll;
using qxbench::Dispatch;
using qxbench::World;
using qxbench::TopLevelCount;
using qxtest::Bytes;
namespace w = qxfix::world;

constexpr std::uint32_t kBook = 0x40000300, kSpells = 0x40100000, kMap = 0x40000400;

void Frame() { CGumpManager::DrawAllGumps({0, 0, 640, 480}, true); }

void BM_SeparateSkillLists(benchmark::State& state) {
    World world;
    const qxtest::ShardSkill one[] = {{500, 500, 0}};
    const Bytes list = qxtest::SkillListPacket(1, one);
    int open = 0;
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); ++i) Dispatch(list);
        Frame();
        open = TopLevelCount();
        state.PauseTiming();
        CloseAll();
        state.ResumeTiming();
    }
    state.counters["open"] = open;
}
BENCHMARK(BM_SeparateSkillLists)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(3000)->Arg(4000)->Arg(10000)->Arg(16000)->Iterations(3);

qxtest::ContainedItem Spell(int i) {
    return {kSpells + static_cast<std::uint32_t>(i), 0x1F2E, 0, static_cast<std::uint16_t>(1 + i % 64), 0, 0, kBook, 0};
}

Bytes OpenBook() {
    Bytes b{0x24};
    qxtest::put32(b, kBook);
    qxtest::put16(b, 0xFFFF);
    return b;
}

// The book lies by the player, open on its index; `put` fills it, then one frame shows it.
template <class Put>
void SpellsIntoOpenBook(benchmark::State& state, Put put) {
    World world;
    for (auto _ : state) {
        state.PauseTiming();
        CObjectManager::HandleMove(kBook, qxfix::spellbooks::kSpellbookGraphic, 0, 1, w::kStartX + 1, w::kStartY, 0,
                                   0, 0, 0);
        Dispatch(OpenBook());
        state.ResumeTiming();
        put(static_cast<int>(state.range(0)));
        Frame();
        state.PauseTiming();
        Dispatch(qxtest::DeletePacket(kBook));
        CloseAll();
        state.ResumeTiming();
    }
}

void BM_SpellsOneByOneIntoAnOpenBook(benchmark::State& state) {
    std::vector<Bytes> packets;
    for (int i = 0; i < state.range(0); ++i) packets.push_back(qxtest::ContainerAddPacket(Spell(i)));
    SpellsIntoOpenBook(state, [&](int) {
        for (const Bytes& p : packets) Dispatch(p);
    });
}
BENCHMARK(BM_SpellsOneByOneIntoAnOpenBook)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(1500)->Arg(4000)->Arg(16000)->Iterations(3);

// A contents packet holds at most 3,448 items: the larger streams are several full ones.
void BM_SpellsInFullContentsIntoAnOpenBook(benchmark::State& state) {
    constexpr int kMostItems = 3448;
    std::vector<Bytes> packets;
    std::vector<qxtest::ContainedItem> items;
    for (int i = 0; i < state.range(0); ++i) {
        items.push_back(Spell(i));
        if (static_cast<int>(items.size()) == kMostItems || i + 1 == state.range(0)) {
            packets.push_back(qxtest::ContentsPacket(items));
            items.clear();
        }
    }
    SpellsIntoOpenBook(state, [&](int) {
        for (const Bytes& p : packets) Dispatch(p);
    });
}
BENCHMARK(BM_SpellsInFullContentsIntoAnOpenBook)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(3448)->Arg(4000)->Arg(16000)->Iterations(3);

// The largest map: its frame 4096 x 4096, the whole world, five pins; each move takes the first pin
// somewhere else.
void BM_PinMovesOnTheLargestCourseMap(benchmark::State& state) {
    qxtest::WorldScene scene;
    qxbench::EnterCourseWorld(scene, kMap);
    Dispatch(qxtest::CourseMapPacket(kMap, 5021, 0, 0, 5120, 4096, 4096 - 44, 4096 - 61));
    for (int i = 0; i < 5; ++i)
        Dispatch(qxtest::CourseEditPacket(kMap, 1, 0, static_cast<std::uint16_t>(100 * i), static_cast<std::uint16_t>(80 * i)));
    std::vector<Bytes> moves;
    for (int i = 0; i < state.range(0); ++i)
        moves.push_back(qxtest::CourseEditPacket(kMap, 3, 0, static_cast<std::uint16_t>(i % 4000),
                                                 static_cast<std::uint16_t>(i * 7 % 4000)));
    Frame();
    for (auto _ : state) {
        for (const Bytes& m : moves) Dispatch(m);
        Frame();
    }
    state.counters["open"] = TopLevelCount();
    CGumpManager::shutdown();
}
BENCHMARK(BM_PinMovesOnTheLargestCourseMap)->Unit(benchmark::kMillisecond)->Arg(100)->Arg(1000)->Arg(4000)->Arg(16000)->Iterations(3);

} // namespace
