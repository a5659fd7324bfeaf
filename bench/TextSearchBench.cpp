// Masking a speech line against a full word list: every word rebuilds its search tables.
#include "core/CApp.h"
#include "core/TextSearch.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_MaskFullWordList(benchmark::State& state) {
    CApp::obsceneWords.clear();
    for (int i = 0; i < 80; ++i) CApp::obsceneWords.push_back(u"word" + std::u16string(1, char16_t(u'a' + i % 26)) + u"xyz");
    const std::u16string line = u"Hail and well met, traveller! Have you seen the wordqxyz in the market square today?";
    for (auto _ : state) {
        std::u16string text = line;
        MaskObscenities(text.data());
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_MaskFullWordList);

} // namespace
