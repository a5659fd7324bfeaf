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

// Hostile layouts as large as one packet, each made as the dispatch makes it, and presses on them:
// the worst cases within the bounds of one gump.
std::u16string LongText(std::size_t units) {
    std::u16string text;
    while (text.size() < units) text += u"Words of a long text ";
    text.resize(units);
    return text;
}

std::string Repeat(const std::string& command, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += command;
    return out;
}

void Open(benchmark::State& state, const std::string& layout, const std::vector<std::u16string>& texts) {
    Prepare();
    for (auto _ : state) {
        GenericGump gump(0, 0, layout, texts, 1, 2);
        benchmark::DoNotOptimize(gump.rebuildWork);
    }
}

// Texts under one another, and texts wholly past the largest frame.
void BM_GenericGumpOpenLongTexts(benchmark::State& state) {
    Open(state, Repeat("{text 0 0 0 0}", 1770), {LongText(20292)});
}
BENCHMARK(BM_GenericGumpOpenLongTexts)->Unit(benchmark::kMillisecond);

void BM_GenericGumpOpenTextsPastTheFrame(benchmark::State& state) {
    Open(state, Repeat("{text 5000 0 0 0}", 1500), {LongText(20000)});
}
BENCHMARK(BM_GenericGumpOpenTextsPastTheFrame)->Unit(benchmark::kMillisecond);

void BM_GenericGumpOpenCroppedTexts(benchmark::State& state) {
    Open(state, Repeat("{croppedtext 0 0 4096 20 0 0}", 900), {LongText(18800)});
}
BENCHMARK(BM_GenericGumpOpenCroppedTexts)->Unit(benchmark::kMillisecond);

void BM_GenericGumpOpenTextEntries(benchmark::State& state) {
    Open(state, Repeat("{textentry 0 0 4096 20 0 1 0}", 900), {LongText(18800)});
}
BENCHMARK(BM_GenericGumpOpenTextEntries)->Unit(benchmark::kMillisecond);

// HTML boxes: many tiny ones over one long text, and many of 200 x 200 over short words.
void BM_GenericGumpOpenTinyHtmlBoxes(benchmark::State& state) {
    Open(state, Repeat("{htmlgump 0 0 1 1 0 0 0}", 640), {LongText(25074)});
}
BENCHMARK(BM_GenericGumpOpenTinyHtmlBoxes)->Unit(benchmark::kMillisecond);

void BM_GenericGumpOpenHtmlBoxesOfWords(benchmark::State& state) {
    std::u16string words;
    for (int i = 0; i < 8118; ++i) words += u"ab ";
    Open(state, Repeat("{htmlgump 0 0 200 200 0 0 1}", 600), {words});
}
BENCHMARK(BM_GenericGumpOpenHtmlBoxesOfWords)->Unit(benchmark::kMillisecond);

// A press and release on an entry of the largest frame, and the focus taken away again.
void BM_GenericGumpPressEntryOnTheLargestFrame(benchmark::State& state) {
    Prepare();
    const std::vector<std::u16string> texts{u"A name"};
    GenericGump gump(0, 0, "{resizepic 0 6 2600 4096 4090}{textentry 10 10 200 20 0 1 0}", texts, 1, 2);
    for (auto _ : state) {
        gump.OnLButtonDown(15, 15);
        gump.OnLButtonUp(15, 15);
        gump.OnFocusLost();
    }
}
BENCHMARK(BM_GenericGumpPressEntryOnTheLargestFrame)->Unit(benchmark::kMillisecond);

// A press on a check box over texts that fill the work of a rebuild.
void BM_GenericGumpPressCheckBoxOverLongTexts(benchmark::State& state) {
    Prepare();
    const std::vector<std::u16string> texts{LongText(20292)};
    GenericGump gump(0, 0, Repeat("{text 0 0 0 0}", 1770) + "{checkbox 10 10 5002 5003 0 1}", texts, 1, 2);
    for (auto _ : state) {
        gump.OnLButtonDown(12, 12);
        gump.OnLButtonUp(12, 12);
    }
}
BENCHMARK(BM_GenericGumpPressCheckBoxOverLongTexts)->Unit(benchmark::kMillisecond);

// A page button that turns between two pages of frames of missing art, each at the work bound.
void BM_GenericGumpTurnPagesAtTheWorkBound(benchmark::State& state) {
    Prepare();
    const std::string frames = Repeat("{resizepic 0 0 1 4096 4096}", 4);
    GenericGump gump(0, 0, "{button 0 0 5042 5043 0 2 0}{button 0 0 5042 5043 0 1 0}" + std::string("{page 1}") + frames +
                               "{page 2}" + frames, std::span<const std::u16string>{}, 1, 2);
    for (auto _ : state) {
        gump.OnLButtonDown(5, 5);
        gump.OnLButtonUp(5, 5);
    }
}
BENCHMARK(BM_GenericGumpTurnPagesAtTheWorkBound)->Unit(benchmark::kMillisecond);

// The same with pages of long texts one under another, and of pictures with holes.
void TurnPages(benchmark::State& state, const std::string& page, const std::vector<std::u16string>& texts) {
    Prepare();
    GenericGump gump(0, 0, "{button 0 0 5042 5043 0 2 0}{button 0 0 5042 5043 0 1 0}{page 1}" + page + "{page 2}" + page,
                     texts, 1, 2);
    for (auto _ : state) {
        gump.OnLButtonDown(5, 5);
        gump.OnLButtonUp(5, 5);
    }
    state.counters["work"] = static_cast<double>(gump.rebuildWork);
}

void BM_GenericGumpTurnPagesOfLongTexts(benchmark::State& state) {
    TurnPages(state, Repeat("{text 0 0 0 0}", 300), {LongText(20292)});
}
BENCHMARK(BM_GenericGumpTurnPagesOfLongTexts)->Unit(benchmark::kMillisecond);

void BM_GenericGumpTurnPagesOfCroppedTexts(benchmark::State& state) {
    TurnPages(state, Repeat("{croppedtext 0 0 4096 38 0 0}", 300), {LongText(20292)});
}
BENCHMARK(BM_GenericGumpTurnPagesOfCroppedTexts)->Unit(benchmark::kMillisecond);

void BM_GenericGumpTurnPagesOfTilePictures(benchmark::State& state) {
    TurnPages(state, Repeat("{tilepic 0 0 3821}", 3000), {});
}
BENCHMARK(BM_GenericGumpTurnPagesOfTilePictures)->Unit(benchmark::kMillisecond);

} // namespace
