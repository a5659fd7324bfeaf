// One letter typed at the start of a writable book held whole, through the book window's key path
// (the text flow and the spread drawn again), in a book of one full page and in one of 300 full
// pages, each followed by an empty page that takes what the full pages pass on: every full page
// holds 20 lines of 79 characters, each wider than the page. Each iteration types one letter into
// the book as the server sent it; "pages" is the pages the letter changed.
#include "gumps/GumpManager.h"
#include "support/GumpTestSupport.h"
#include "support/TestEnvironment.h"
#include "windows/BookGump.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void Prepare() {
    static const bool prepared = [] {
        qxtest::PrepareProcess();
        gumptest::Start();
        return true;
    }();
    (void)prepared;
}

std::vector<std::string> FullPage(int page) {
    std::vector<std::string> lines;
    for (int line = 0; line < BookPage::kLines; ++line) {
        std::string s;
        const std::string words = "Page " + std::to_string(page) + " line " + std::to_string(line) + ". ";
        while (s.size() < BookPage::kLineChars) s += words;
        lines.push_back(s.substr(0, BookPage::kLineChars));
    }
    return lines;
}

void KeyInFullBook(benchmark::State& state) {
    Prepare();
    const int pages = static_cast<int>(state.range(0));
    auto* book = new CBookGump(0, 0, CBookGump::kBookArt, nullptr, "Notes", "Anon", pages + 1, true, true);
    book->AddToParent(nullptr);
    std::vector<std::vector<std::string>> sent;
    for (int page = 1; page <= pages; ++page) sent.push_back(FullPage(page));
    sent.emplace_back();
    for (int page = 1; page <= pages + 1; ++page) book->SetPage(page, sent[static_cast<std::size_t>(page) - 1]);
    BookText* text = book->Text();
    int changed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& [number, record] : text->Records())
            if (record.changed) {
                book->SetPage(number, sent[static_cast<std::size_t>(number) - 1]);
                record.changed = false;
            }
        text->caret = {false, 0, 0};
        state.ResumeTiming();
        book->OnKey('y');
        state.PauseTiming();
        changed = 0;
        for (const auto& [number, record] : text->Records()) changed += record.changed;
        state.ResumeTiming();
    }
    state.counters["pages"] = changed;
    CGumpManager::CloseAllGumps();
    CGumpManager::DrainDeferredDeletes();
}

void BM_BookKeyOnePage(benchmark::State& state) { KeyInFullBook(state); }
BENCHMARK(BM_BookKeyOnePage)->Arg(1);

void BM_BookKey300FullPages(benchmark::State& state) { KeyInFullBook(state); }
BENCHMARK(BM_BookKey300FullPages)->Arg(300);

} // namespace
