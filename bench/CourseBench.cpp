// The course map's redraw: a 400 x 300 density map decoded again from a file covering the whole
// world grid, and the redraw a mouse move onto another leg of the course causes.
#include "CourseWorld.h"
#include "gumps/GumpManager.h"
#include "support/WorldScene.h"
#include "windows/CourseGump.h"
#include "world/ObjectManager.h"
#include "world/Objects.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>

namespace {

constexpr std::uint32_t kMapSerial = 0x40000300;

struct CourseSetup {
    CourseSetup() {
        qxbench::EnterCourseWorld(scene, kMapSerial);
        item = static_cast<CGumpItemObj*>(CObjectManager::FindObject(kMapSerial));
        for (auto [x, y] : {std::pair{40, 50}, {200, 60}, {380, 200}, {120, 300}})
            item->EditCoursePins(1, 0, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
        gump = new CCourseGump(0, 0, CCourseGump::kGeneratedArt, item, 0, 0, 5120, 4096, 400, 300);
        gump->AddToParent(nullptr);
        gump->SetEditMode(true);
    }
    ~CourseSetup() { CGumpManager::shutdown(); }

    qxtest::WorldScene scene;
    CGumpItemObj* item = nullptr;
    CCourseGump* gump = nullptr;
};

void BM_CourseDrawMap400x300WholeWorld(benchmark::State& state) {
    CourseSetup s;
    for (auto _ : state) {
        s.gump->DrawMap();
        benchmark::DoNotOptimize(s.gump->Frame(0)->Pixels());
    }
    state.counters["redraws/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CourseDrawMap400x300WholeWorld)->Unit(benchmark::kMillisecond);

// Between the midpoints of two legs: each move changes the highlight and redraws.
void BM_CourseHoverRedraw(benchmark::State& state) {
    CourseSetup s;
    bool first = true;
    for (auto _ : state) {
        s.gump->HandleMouseMove(first ? 120 : 290, first ? 57 : 130);
        first = !first;
        benchmark::DoNotOptimize(s.gump->Frame(0)->Pixels());
    }
    state.counters["redraws/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CourseHoverRedraw)->Unit(benchmark::kMillisecond);

} // namespace
