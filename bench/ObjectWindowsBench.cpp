// Streams of packets that open the windows of bulletin boards and shops, each for an object of its
// own, through the dispatch: 4,000 boards (0x71 0), 4,000 messages (0x71 2), 6,000 lines on one
// board (0x71 1) and its closing, 4,000 sell lists (0x9E) of as many vendors, and 4,000 mobiles
// (0x78) coming again while those windows are open. "open" is the windows a stream left open.
// Peak memory: run one benchmark alone under /usr/bin/time -v (--benchmark_filter) and compare
// with BM_ObjectWindowsStart.
#include "fixtures/BoardArt.h"
#include "fixtures/WorldWriter.h"
#include "gumps/Gump.h"
#include "gumps/GumpManager.h"
#include "net/DispatchTable.h"
#include "render/FontManager.h"
#include "support/ShardBoard.h"
#include "support/ShardShop.h"
#include "support/WorldPackets.h"
#include "support/WorldScene.h"
#include "windows/BulletinBoard.h"
#include "world/ObjectManager.h"

#include "BenchPackets.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using qxbench::CloseAll;
using qxbench::Dispatch;
using qxbench::World;
using qxbench::TopLevelCount;

using qxtest::Bytes;
namespace w = qxfix::world;
namespace b = qxfix::boards;

// Measures what long runs of incoming packets cost when they open windows or arrive while many are
// open. A benchmark builds a World, puts in it the boards, messages or vendors that its packets
// name, and then times the Dispatch calls. Where a stream opens its windows anew in each
// iteration, CloseAll clears them before the next, so window counts and line counts are read ahead
// of it.
constexpr int kObjects = 4000, kLines = 6000;
// The bases lie far enough apart that the runs never meet: the last board is 0x40100F9F and the
// last message 0x4020176F.
constexpr std::uint32_t kBoards = 0x40100000, kMessages = 0x40200000, kVendors = 0x00010000;

Bytes Board(std::uint32_t serial) { return qxtest::BoardOpenPacket(serial, "Town Board"); }

// A parent of 0 makes the note a post of its own; any other value is the serial of the note it
// answers.
qxtest::BoardNote Note(std::uint32_t serial, std::uint32_t parent) {
    return {serial, parent, "Aldric", "Lost cat", "Day 3", {"Seen by the pond", "at dusk"}};
}

void PutMessage(std::uint32_t board, std::uint32_t message) {
    Dispatch(qxtest::ContainerAddPacket({message, static_cast<std::uint16_t>(b::kMessageGraphic), 0, 1, 40, 40, board, 0}));
}

Bytes Vendor(std::uint32_t serial) {
    qxtest::MobileRecord m;
    m.serial = serial;
    m.body = 400;
    m.x = static_cast<std::uint16_t>(w::kStartX + 1);
    m.y = static_cast<std::uint16_t>(w::kStartY);
    return qxtest::MobileIncomingPacket(m, {});
}

// The single item offered is the same for every vendor, so the lists differ in the vendor's serial
// alone.
Bytes SellList(std::uint32_t vendor) {
    return qxtest::SellListPacket(vendor, {{0x40300000, 0x0EED, 5, 0, 10, "a sword"}});
}

// Runs once with a world and no windows, giving the memory figure that the other benchmarks are
// held against.
void BM_ObjectWindowsStart(benchmark::State& state) {
    World world;
    for (auto _ : state) benchmark::DoNotOptimize(TopLevelCount());
}
BENCHMARK(BM_ObjectWindowsStart)->Iterations(1);

void BM_BoardsOfDistinctObjects(benchmark::State& state) {
    World world;
    // All boards stand on the one tile beside the player, and are placed before the loop so that
    // their creation is not timed.
    for (int i = 0; i < kObjects; ++i) Dispatch(qxtest::GroundItemPacket(kBoards + i, b::kBoardGraphic, w::kStartX + 1, w::kStartY));
    int open = 0;
    for (auto _ : state) {
        for (int i = 0; i < kObjects; ++i) Dispatch(Board(kBoards + i));
        // Counted before CloseAll, which is itself part of the measured time here.
        open = TopLevelCount();
        CloseAll();
    }
    state.counters["open"] = open;
}
BENCHMARK(BM_BoardsOfDistinctObjects)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BoardMessagesOfDistinctObjects(benchmark::State& state) {
    World world;
    Dispatch(qxtest::GroundItemPacket(kBoards, b::kBoardGraphic, w::kStartX + 1, w::kStartY));
    std::vector<Bytes> messages;
    // Built ahead of the loop, so the timed part holds the handling of the packets and not their
    // making.
    for (int i = 0; i < kObjects; ++i) messages.push_back(qxtest::BoardMessagePacket(kBoards, Note(kMessages + i, 0)));
    int open = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kObjects; ++i) PutMessage(kBoards, kMessages + i);
        state.ResumeTiming();
        for (const Bytes& m : messages) Dispatch(m);
        open = TopLevelCount();
        CloseAll();
    }
    state.counters["open"] = open;
}
BENCHMARK(BM_BoardMessagesOfDistinctObjects)->Unit(benchmark::kMillisecond)->Iterations(3);

// The lines of one open board, every second one a reply to the post before it.
std::vector<Bytes> Lines() {
    std::vector<Bytes> lines;
    // Number 0 is a post, 1 answers 0, 2 is a post, 3 answers 2: 3,000 posts with one reply each,
    // a post always preceding its reply.
    for (int i = 0; i < kLines; ++i)
        lines.push_back(qxtest::BoardSummaryPacket(kBoards, Note(kMessages + i, i % 2 ? kMessages + i - 1 : 0)));
    return lines;
}

// The board's window is opened first, so the message items arrive while it is already up.
void OpenBoardWithItems() {
    Dispatch(Board(kBoards));
    for (int i = 0; i < kLines; ++i) PutMessage(kBoards, kMessages + i);
}

void BM_LinesOnOneBoard(benchmark::State& state) {
    World world;
    Dispatch(qxtest::GroundItemPacket(kBoards, b::kBoardGraphic, w::kStartX + 1, w::kStartY));
    const std::vector<Bytes> lines = Lines();
    std::size_t shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        OpenBoardWithItems();
        state.ResumeTiming();
        for (const Bytes& l : lines) Dispatch(l);
        state.PauseTiming();
        // The type is tested before the cast because the list can hold other kinds of window. The
        // walk and the closing happen with the clock paused.
        for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling)
            if (g->IsBBGump()) shown = static_cast<CBBGump*>(g)->Lines().size();
        CloseAll();
        // The clock has to run again here, since the next iteration begins by pausing it.
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(shown);
}
BENCHMARK(BM_LinesOnOneBoard)->Unit(benchmark::kMillisecond)->Iterations(3);

// The board closes and its message items go with it.
void BM_ABoardOfManyLinesCloses(benchmark::State& state) {
    World world;
    Dispatch(qxtest::GroundItemPacket(kBoards, b::kBoardGraphic, w::kStartX + 1, w::kStartY));
    const std::vector<Bytes> lines = Lines();
    for (auto _ : state) {
        // Closing takes the items away, so board, items and lines are all set up again each time,
        // off the clock; CloseAll alone is timed.
        state.PauseTiming();
        OpenBoardWithItems();
        for (const Bytes& l : lines) Dispatch(l);
        state.ResumeTiming();
        CloseAll();
    }
}
BENCHMARK(BM_ABoardOfManyLinesCloses)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SellListsOfDistinctVendors(benchmark::State& state) {
    World world;
    for (int i = 0; i < kObjects; ++i) Dispatch(Vendor(kVendors + i));
    int open = 0;
    for (auto _ : state) {
        for (int i = 0; i < kObjects; ++i) Dispatch(SellList(kVendors + i));
        open = TopLevelCount();
        CloseAll();
    }
    state.counters["open"] = open;
}
BENCHMARK(BM_SellListsOfDistinctVendors)->Unit(benchmark::kMillisecond)->Iterations(3);

// The vendors come again while the sell lists' windows are open.
void BM_MobilesAgainOverOpenShops(benchmark::State& state) {
    World world;
    for (int i = 0; i < kObjects; ++i) Dispatch(Vendor(kVendors + i));
    // Opened once, before timing: all three iterations send their 4,000 mobiles over this same set
    // of windows.
    for (int i = 0; i < kObjects; ++i) Dispatch(SellList(kVendors + i));
    for (auto _ : state)
        for (int i = 0; i < kObjects; ++i) Dispatch(Vendor(kVendors + i));
    // Read after the repeats, so it shows how many windows are still open once the vendors have
    // come again.
    state.counters["open"] = TopLevelCount();
    CloseAll();
}
BENCHMARK(BM_MobilesAgainOverOpenShops)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
