// Streams of 2,000 packets that each open a window, through the dispatch: server gumps of the
// largest frame (distinct or one serial and type id), server gumps that draw much into a small
// frame, tips, notices and the smaller windows. Each iteration is one stream and the closing of
// what it opened; "open" is the windows it left open. Besides: server gumps that a click turns to a
// page of the largest frame, and a stream of 0x55. Peak memory: run one benchmark alone under
// /usr/bin/time -v (--benchmark_filter) and compare with BM_Start.
#include "BenchPackets.h"
#include "CourseWorld.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "fixtures/FontWriter.h"
#include "gumps/Gump.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "net/ClientSock.h"
#include "net/DispatchTable.h"
#include "render/UnicodeFont.h"
#include "support/GumpTestSupport.h"
#include "support/ShardGumps.h"
#include "support/TestEnvironment.h"
#include "support/WorldPackets.h"
#include "support/WorldScene.h"
#include "world/ObjectManager.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using qxbench::Dispatch;
using qxbench::TopLevelCount;

using qxtest::Bytes;
constexpr int kStream = 2000;
constexpr int kFrame = 7010; // nine 16 x 16 pieces
constexpr int kButton = 7001; // 30 x 10

void Prepare() {
    static const bool prepared = [] {
        qxtest::PrepareProcess();
        std::vector<gumptest::Art> arts;
        for (int i = 0; i < 9; ++i) arts.push_back({kFrame + i, 16, 16, {}, 0x0E0E});
        arts.push_back({kButton, 30, 10, {}, 0x2222});
        gumptest::Start(arts);
        std::string folder = FileManager::getHDPath();
        if (!folder.empty() && folder.back() != '/') folder += '/';
        qxfix::WriteFixedAdvanceFonts(folder, 5, 5, 5);
        LoadUnicodeFont();
        return true;
    }();
    (void)prepared;
}

// Sends packet(i) for i below kStream, counts what stays open, then closes it all.
void Stream(benchmark::State& state, const std::function<Bytes(int)>& packet) {
    Prepare();
    std::vector<Bytes> packets;
    for (int i = 0; i < kStream; ++i) packets.push_back(packet(i));
    int open = 0;
    for (auto _ : state) {
        for (const Bytes& p : packets) Dispatch(p);
        open = TopLevelCount();
        CGumpManager::CloseAllGumps();
        CGumpManager::DrainDeferredDeletes();
    }
    state.counters["open"] = open;
}

Bytes Gump(std::uint32_t serial, const std::string& layout) {
    return qxtest::GenericGumpPacket(serial, 0x77, 0, 0, layout, {});
}

Bytes Tip(int kind, std::uint32_t number) {
    Bytes b;
    qxtest::put8(b, static_cast<std::uint32_t>(kind));
    qxtest::put32(b, number);
    const std::string text = "A tip of the day";
    qxtest::put16(b, static_cast<std::uint32_t>(text.size()));
    b.insert(b.end(), text.begin(), text.end());
    return qxtest::Variable(0xA6, b);
}

// Frames one pixel apart: each shows a column no later one covers, so each is charged its whole
// part of a 1,039 x 1,024 frame.
std::string StaggeredFrames() {
    std::string layout;
    for (int i = 0; i < 16; ++i) layout += "{resizepic " + std::to_string(i) + " 0 " + std::to_string(kFrame) + " 1024 1024}";
    return layout;
}

const std::string kLargest = "{resizepic 0 0 " + std::to_string(kFrame) + " 4096 4096}";

void BM_Start(benchmark::State& state) {
    Prepare();
    for (auto _ : state) benchmark::DoNotOptimize(TopLevelCount());
}
BENCHMARK(BM_Start)->Iterations(1);

void BM_ServerGumpsOfTheLargestFrame(benchmark::State& state) {
    Stream(state, [](int i) { return Gump(static_cast<std::uint32_t>(i + 1), kLargest); });
}
BENCHMARK(BM_ServerGumpsOfTheLargestFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ServerGumpsOfOneSerialAndType(benchmark::State& state) {
    Stream(state, [](int) { return Gump(1, kLargest); });
}
BENCHMARK(BM_ServerGumpsOfOneSerialAndType)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ServerGumpsDrawingMuchIntoASmallFrame(benchmark::State& state) {
    const std::string layout = StaggeredFrames();
    Stream(state, [&](int i) { return Gump(static_cast<std::uint32_t>(i + 1), layout); });
}
BENCHMARK(BM_ServerGumpsDrawingMuchIntoASmallFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ServerGumpsOf1024x1024Frames(benchmark::State& state) {
    const std::string layout = "{resizepic 0 0 " + std::to_string(kFrame) + " 1024 1024}";
    Stream(state, [&](int i) { return Gump(static_cast<std::uint32_t>(i + 1), layout); });
}
BENCHMARK(BM_ServerGumpsOf1024x1024Frames)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SmallServerGumps(benchmark::State& state) {
    const std::string layout = "{resizepic 0 0 " + std::to_string(kFrame) + " 400 300}";
    Stream(state, [&](int i) { return Gump(static_cast<std::uint32_t>(i + 1), layout); });
}
BENCHMARK(BM_SmallServerGumps)->Unit(benchmark::kMillisecond)->Iterations(3);

// As many server gumps as may open, each a page button whose second page is a frame of the largest
// size, and a click on each that turns it; "open" is the gumps open after the clicks.
void BM_ServerGumpsTurnedToALargestPage(benchmark::State& state) {
    Prepare();
    const std::string layout =
        "{button 0 0 " + std::to_string(kButton) + " " + std::to_string(kButton) + " 0 2 0}{page 2}" + kLargest;
    std::vector<Bytes> packets;
    for (int i = 0; i < 32; ++i)
        packets.push_back(qxtest::GenericGumpPacket(static_cast<std::uint32_t>(i + 1), 0x77,
                                                    static_cast<std::uint32_t>(1 + i % 16 * 32),
                                                    static_cast<std::uint32_t>(1 + i / 16 * 12), layout, {}));
    int open = 0;
    for (auto _ : state) {
        for (const Bytes& p : packets) Dispatch(p);
        // Newest first: a turned gump covers only those right of and below it, turned already.
        std::vector<const CGump*> gumps;
        for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling)
            if (g->IsGenericGump()) gumps.push_back(g);
        for (const CGump* g : gumps) {
            MouseManager::OnMouseMove(g->x + 1, g->y + 1);
            MouseManager::OnLButtonDown(g->x + 1, g->y + 1);
            MouseManager::OnLButtonUp(g->x + 1, g->y + 1);
        }
        open = static_cast<int>(gumps.size());
        CGumpManager::CloseAllGumps();
        CGumpManager::DrainDeferredDeletes();
    }
    state.counters["open"] = open;
}
BENCHMARK(BM_ServerGumpsTurnedToALargestPage)->Unit(benchmark::kMillisecond)->Iterations(3);

// 65,536 bytes of 0x55 from a client whose log-in has not completed yet: the first completes it.
void BM_LoginCompletes(benchmark::State& state) {
    Prepare();
    const Bytes complete{0x55};
    for (auto _ : state) {
        g_bLoggedIn = false;
        for (int i = 0; i < 65536; ++i) Dispatch(complete);
    }
    g_bLoggedIn = false;
    CGumpManager::CloseAllGumps();
    CGumpManager::DrainDeferredDeletes();
}
BENCHMARK(BM_LoginCompletes)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TipsOfDistinctNumbers(benchmark::State& state) {
    Stream(state, [](int i) { return Tip(0, static_cast<std::uint32_t>(i + 1)); });
}
BENCHMARK(BM_TipsOfDistinctNumbers)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NoticesOfRisingNumbers(benchmark::State& state) {
    cfg::CurrentVer = 0;
    Stream(state, [](int i) { return Tip(1, static_cast<std::uint32_t>(1000000 + i)); });
}
BENCHMARK(BM_NoticesOfRisingNumbers)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SeenNoticesOfFallingNumbers(benchmark::State& state) {
    Stream(state, [](int i) { return Tip(1, static_cast<std::uint32_t>(kStream - i)); });
}
BENCHMARK(BM_SeenNoticesOfFallingNumbers)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SignsWithoutAnOwner(benchmark::State& state) {
    Stream(state, [](int) {
        Bytes b;
        qxtest::put32(b, 0);
        qxtest::put16(b, 100);
        for (const char* text : {"Ye Olde Inn", "Rooms"}) {
            const std::string s = text;
            qxtest::put16(b, static_cast<std::uint32_t>(s.size() + 1));
            b.insert(b.end(), s.begin(), s.end());
            b.push_back(0);
        }
        return qxtest::Variable(0x8B, b);
    });
}
BENCHMARK(BM_SignsWithoutAnOwner)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HuePickers(benchmark::State& state) {
    Stream(state, [](int i) {
        Bytes b{0x95};
        qxtest::put32(b, static_cast<std::uint32_t>(i));
        qxtest::put16(b, 1);
        qxtest::put16(b, 0x0EED);
        return b;
    });
}
BENCHMARK(BM_HuePickers)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StringQueries(benchmark::State& state) {
    Stream(state, [](int i) {
        Bytes b;
        qxtest::put32(b, static_cast<std::uint32_t>(i));
        qxtest::put16(b, 1);
        const std::string prompt = "Name?";
        qxtest::put16(b, static_cast<std::uint32_t>(prompt.size() + 1));
        b.insert(b.end(), prompt.begin(), prompt.end());
        b.push_back(0);
        qxtest::put8(b, 1);
        qxtest::put8(b, 1);
        qxtest::put32(b, 30);
        qxtest::put16(b, 0);
        b.push_back(0);
        return qxtest::Variable(0xAB, b);
    });
}
BENCHMARK(BM_StringQueries)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TextMenus(benchmark::State& state) {
    Stream(state, [](int i) {
        Bytes b;
        qxtest::put32(b, static_cast<std::uint32_t>(i));
        qxtest::put16(b, 1);
        qxtest::put8(b, 4);
        b.insert(b.end(), {'M', 'e', 'n', 'u'});
        qxtest::put8(b, 2);
        for (const char* text : {"First", "Second"}) {
            qxtest::put16(b, 0);
            qxtest::put16(b, 0);
            const std::string s = text;
            qxtest::put8(b, static_cast<std::uint32_t>(s.size()));
            b.insert(b.end(), s.begin(), s.end());
        }
        return qxtest::Variable(0x7C, b);
    });
}
BENCHMARK(BM_TextMenus)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ArtGumpsWithoutAnOwner(benchmark::State& state) {
    Stream(state, [](int) {
        Bytes b{0x24};
        qxtest::put32(b, 0xFFFFFFFF);
        qxtest::put16(b, kFrame);
        return b;
    });
}
BENCHMARK(BM_ArtGumpsWithoutAnOwner)->Unit(benchmark::kMillisecond)->Iterations(3);

// Last: its world replaces the install the others share.
void BM_CourseMapsOfTheLargestSize(benchmark::State& state) {
    constexpr std::uint32_t kMapSerial = 0x40000300;
    qxtest::WorldScene scene;
    qxbench::EnterCourseWorld(scene, kMapSerial);
    Bytes map{0x90};
    qxtest::put32(map, kMapSerial);
    for (int v : {5021, 0, 0, 5120, 4096, 4096 - 44, 4096 - 61}) qxtest::put16(map, static_cast<std::uint32_t>(v));
    int open = 0;
    for (auto _ : state) {
        for (int i = 0; i < kStream; ++i) Dispatch(map);
        open = TopLevelCount();
        CGumpManager::CloseAllGumps();
        CGumpManager::DrainDeferredDeletes();
    }
    state.counters["open"] = open;
    CGumpManager::shutdown();
}
BENCHMARK(BM_CourseMapsOfTheLargestSize)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
