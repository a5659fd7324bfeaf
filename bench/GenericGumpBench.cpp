// A server gump page of about a hundred elements (texts, cropped texts, frames, entries, buttons and
// check boxes): rendered anew as every press and typed character does, and made from its layout
// (parsed, then rendered once).
#include "gumps/GenericGump.h"

#include "core/FileManager.h"
#include "fixtures/FontWriter.h"
#include "fixtures/InstallWriter.h"
#include "fixtures/PickerArt.h"
#include "fixtures/ServerGumpArt.h"
#include "render/UnicodeFont.h"
#include "support/TestEnvironment.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void Prepare() {
    static const bool prepared = [] {
        qxtest::PrepareProcess();
        const auto install = qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"));
        qxfix::WriteFixedAdvanceFonts(install.folder);
        qxtest::StartInstalledData();
        LoadUnicodeFont();
        return true;
    }();
    (void)prepared;
}

std::string PageLayout() {
    auto n = [](int v) { return std::to_string(v); };
    std::string layout = "{resizepic 0 0 " + n(qxfix::kMenuFrameArt) + " 600 460}";
    for (int i = 0; i < 20; ++i) {
        const std::string x = n(10 + (i % 2) * 300), y = n(10 + (i / 2) * 44);
        layout += "{resizepic " + x + " " + y + " " + n(qxfix::kMenuFrameArt) + " 280 40}";
        layout += "{text " + x + " " + y + " 992 0}";
        layout += "{croppedtext " + x + " " + n(10 + (i / 2) * 44 + 20) + " 120 18 1001 1}";
        layout += "{textentry " + n(10 + (i % 2) * 300 + 130) + " " + y + " 140 18 992 " + n(i) + " 2}";
        layout += i % 2 ? "{checkbox " + x + " " + y + " 5002 5003 " + n(i % 4 / 2) + " " + n(i) + "}"
                        : "{button " + x + " " + y + " 5042 5043 1 0 " + n(i) + "}";
    }
    return layout;
}

const std::vector<std::u16string> kTexts{u"A heading of the page", u"A line too long for the cropped box it sits in",
                                         u"Entry text"};

void BM_GenericGumpRebuild(benchmark::State& state) {
    Prepare();
    GenericGump gump(0, 0, PageLayout(), kTexts, 1, 2);
    for (auto _ : state) {
        gump.Rebuild();
        benchmark::DoNotOptimize(gump.Frame(0));
    }
}
BENCHMARK(BM_GenericGumpRebuild)->Unit(benchmark::kMicrosecond);

void BM_GenericGumpParse(benchmark::State& state) {
    Prepare();
    const std::string layout = PageLayout();
    for (auto _ : state) {
        GenericGump gump(0, 0, layout, kTexts, 1, 2);
        benchmark::DoNotOptimize(gump.elements.size());
    }
}
BENCHMARK(BM_GenericGumpParse)->Unit(benchmark::kMicrosecond);

} // namespace
