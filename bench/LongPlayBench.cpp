// Ten minutes of game time in the world with sound on, the process's resident memory taken after the
// first minute and at the end: flat when nothing the client keeps grows with the time played.
#include "platform/sysinfo.h"
#include "support/LongPlay.h"
#include "support/TestEnvironment.h"

#include <benchmark/benchmark.h>

namespace {

void BM_LongPlayResidentMemory(benchmark::State& state) {
    static const bool prepared = (qxtest::PrepareProcess(), true);
    (void)prepared;
    constexpr double kMB = 1024.0 * 1024.0;
    for (auto _ : state) {
        qxtest::LongPlay play;
        play.Play(60);
        const double first = static_cast<double>(platform::ResidentMemoryBytes()) / kMB;
        play.Play(9 * 60);
        const double last = static_cast<double>(platform::ResidentMemoryBytes()) / kMB;
        state.counters["RSS_1min_MB"] = first;
        state.counters["RSS_10min_MB"] = last;
        state.counters["growth_MB_per_min"] = (last - first) / 9;
    }
}
BENCHMARK(BM_LongPlayResidentMemory)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
