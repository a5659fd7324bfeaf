// An HTML document laid out and drawn whole, as the boxes do on every change: a long formatted page
// with many runs and links that wraps, and a plain first run of 30,000 characters, into 800 x 600;
// and one key typed into an editing box of 30,000 characters.
#include "comm/HtmlBox.h"
#include "comm/HtmlDocument.h"

#include "core/FileManager.h"
#include "core/TextFunctions.h"
#include "fixtures/FontWriter.h"
#include "fixtures/InstallWriter.h"
#include "render/UnicodeFont.h"
#include "support/TestEnvironment.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// The static's initialiser runs on the first call only, so later benchmarks in the same process
// reuse the install folder and the loaded font. The order inside it matters: the font files are
// written into the folder before FileManager starts and LoadUnicodeFont runs.
void PrepareFonts() {
    static const bool prepared = [] {
        qxtest::PrepareProcess();
        const auto install = qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"));
        qxfix::WriteFixedAdvanceFonts(install.folder);
        FileManager::startup();
        LoadUnicodeFont();
        UnicodeSetSpaceWidth(6);
        return true;
    }();
    (void)prepared;
}

// Builds 300 paragraphs, each with a heading, a styled word, a link and a quoted passage. The
// link's target varies by one letter that repeats after 26: i = 0 and i = 26 both give pagea.html,
// i = 27 gives pageb.html.
std::u16string FormattedPage() {
    std::u16string page = u"<HTML><HEAD><TITLE>News</TITLE></HEAD><BODY LEFTMARGIN=8 TOPMARGIN=8>";
    for (int i = 0; i < 300; ++i) {
        page += u"<CENTER><B>Heading</B></CENTER>Some <I>styled</I> words of a paragraph that runs on and wraps, "
                u"with <A HREF=\"page";
        page += static_cast<char16_t>(u'a' + i % 26);
        page += u".html\">a link that wraps across the line end</A> and <BQ>a quoted passage</BQ> after it.<BR>";
    }
    return page + u"</BODY>";
}

// The pixel buffer and the document outlive the loop, so each pass draws over the last one's
// pixels and neither allocation nor construction of the document is timed.
void RenderInto(benchmark::State& state, HTMLDocument& document) {
    std::vector<Color16> pixels(800 * 600);
    for (auto _ : state) {
        benchmark::DoNotOptimize(document.Render(pixels.data(), 800, 600, nullptr, 0, -1, -1, true));
        benchmark::ClobberMemory();
    }
}

void BM_HtmlFormattedPage(benchmark::State& state) {
    PrepareFonts();
    const std::u16string page = FormattedPage();
    HTMLDocument document(page.c_str(), 0, 0x7FFF);
    RenderInto(state, document);
}
BENCHMARK(BM_HtmlFormattedPage)->Unit(benchmark::kMillisecond);

void BM_HtmlPlainFirstRun(benchmark::State& state) {
    PrepareFonts();
    std::u16string text;
    while (text.size() < 30000) text += u"plain words typed into an editing box ";
    // The phrase is 38 characters long, so the loop stops at 790 copies, 30,020 characters, and
    // this cuts the last 20.
    text.resize(30000);
    HTMLDocument document(text.c_str(), HTMLBoxFlags::PlainText, 0x7FFF);
    RenderInto(state, document);
}
BENCHMARK(BM_HtmlPlainFirstRun)->Unit(benchmark::kMillisecond);

void BM_HtmlBoxTypeOneKey(benchmark::State& state) {
    PrepareFonts();
    std::u16string text;
    while (text.size() < 30000) text += u"plain words typed into an editing box ";
    text.resize(30000);
    HTMLBox box(nullptr, 0, HTMLBoxFlags::NoScrollBar | HTMLBoxFlags::NoBorder | HTMLBoxFlags::PlainText, 0, false);
    box.SetRect(0, 0, 400, 300);
    box.SetHTML(text.c_str(), 0x7FFF);
    box.placeholder = false;
    for (auto _ : state) {
        // Equal anchor and end leave nothing selected, so the key inserts in the middle of the
        // text and replaces nothing. Setting both on every pass gives each key the same starting
        // place.
        box.anchor = box.end = 15000;
        box.OnKey(u'x'); // insert, redraw, scroll to the caret
        state.PauseTiming();
        // These two keys are sent with the clock stopped, so the time covers the typed x alone.
        box.OnKey(0xE025);
        box.OnKey(0xE02E);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HtmlBoxTypeOneKey)->Unit(benchmark::kMillisecond);

} // namespace
