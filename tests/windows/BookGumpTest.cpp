// The book window on the generated install's book art: opening from the header packet, pages from
// the pages packet, the spreads with their corners and numbers, the click timing on the fake
// clock, the page sound, and the changes it sends to the test peer in order.
#include "audio/SoundManager.h"
#include "audio/StreamBuf.h"
#include "core/BusyLock.h"
#include "core/CApp.h"
#include "fixtures/BookArt.h"
#include "fixtures/TileDataWriter.h"
#include "fixtures/WorldWriter.h"
#include "gumps/GumpManager.h"
#include "gumps/InputControlGump.h"
#include "gumps/MouseManager.h"
#include "net/ClientSock.h"
#include "net/DispatchTable.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "render/DrawManager.h"
#include "render/FontManager.h"
#include "support/ClientLogin.h"
#include "support/GumpTestSupport.h"
#include "support/ShardBook.h"
#include "support/TestShard.h"
#include "support/WorldPackets.h"
#include "windows/BookGump.h"
#include "world/MapManager.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/Objects.h"
#include "world/TileData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace qxfix::books;
using qxtest::Bytes;

constexpr std::uint32_t kBook = 0x40000120;

class Book : public ::testing::Test {
protected:
    void SetUp() override {
        gumptest::Start();
        TileData::LoadImage(qxfix::MakeTileDataFile(qxfix::WorldTileData()));
        g_pBusyLock = new BusyLock;
        SoundManager::CSoundManager();
        SoundManager::Init(1);
        pPlayerObject = new CPlayerMobile(0x1000, 400, 0);
        MapManager::position = {100, 100, 0};
        pPlayerObject->AddToWorld(100, 100, 0);
        DrawManager::RecenterTable();
        CObjectManager::HandleMove(kBook, kBookGraphic, 0, 1, 101, 100, 0, 0, 0, 0);
    }
    void TearDown() override {
        gumptest::CloseWindowsAndWorld();
        ForgetBookLineEnds();
        delete g_pClientSock;
        g_pClientSock = nullptr;
        SoundManager::shutdown();
    }

    static void Dispatch(const Bytes& packet) {
        const Bytes p = qxtest::AsHandled(packet);
        GetPacketHandler(p[0])(p);
    }
    static CBookGump* Open(int pages, bool whole = true, bool writable = true, const std::string& title = "Travels") {
        Dispatch(qxtest::BookHeaderPacket(kBook, whole, writable, static_cast<std::uint16_t>(pages), title, "Anon"));
        CGump* g = CGumpManager::frontGump;
        return g && g->IsBookGump() ? static_cast<CBookGump*>(g) : nullptr;
    }
    // The page sounds started since the last call: a sound still playing is not started again.
    static int TakePageSounds() {
        int n = 0;
        for (int i = 0; i < SoundManager::kVoices; ++i)
            if (SoundManager::Voice(i)->Sound() == kPageSound) {
                ++n;
                SoundManager::Voice(i)->Free();
            }
        return n;
    }
    static Color16 Pixel(CBookGump* g, int x, int y) {
        const FrameBitmap* f = g->Frame(0);
        return f->Pixels()[y * f->width + x];
    }
    // Anything but the bare page in the box: text or a number was drawn there.
    static bool Inked(CBookGump* g, int left, int top, int right, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (Pixel(g, x, y) != kPageColour) return true;
        return false;
    }
    static void Click(CBookGump* g, int x, int y) {
        g->OnLButtonDown(x, y);
        g->OnLButtonUp(x, y);
    }

    platform::ScopedFakeClock clock{100000};
};

TEST_F(Book, TheHeaderOpensTheBookAtTheOriginWithItsSoundAndASecondHeaderRenamesIt) {
    CBookGump* book = Open(4);
    ASSERT_NE(book, nullptr);
    EXPECT_STREQ(book->name, "book gump");
    EXPECT_EQ(book->x, 0);
    EXPECT_EQ(book->y, 0);
    EXPECT_EQ(book->art, -kBookArt);
    EXPECT_EQ(book->width, kBookWidth);
    auto* item = CObjectManager::FindObject(kBook);
    EXPECT_EQ(item->linkedGump[0], book);
    EXPECT_EQ(TakePageSounds(), 1);
    EXPECT_STREQ(book->titleField->text, "Travels");
    EXPECT_FALSE(book->titleField->locked);

    book->headerChanged = true;
    EXPECT_EQ(Open(4, true, true, "Journeys"), book) << "no second window for the same book";
    EXPECT_STREQ(book->titleField->text, "Journeys");
    EXPECT_EQ(book->title, "Journeys");
    EXPECT_FALSE(book->headerChanged) << "the server's header is not sent back";
    int windows = 0;
    for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling) windows += g->IsBookGump();
    EXPECT_EQ(windows, 1);

    // A book the player cannot write in keeps its fields locked.
    CGumpManager::CloseAllGumps();
    EXPECT_EQ(item->linkedGump[0], nullptr);
    EXPECT_TRUE(Open(2, true, false)->titleField->locked);
}

TEST_F(Book, PagesAreBoundedAndOnlyThoseTheBookHoldsAreStored) {
    Bytes payload;
    const auto page = [&](int number, const std::vector<std::string>& lines) {
        qxtest::put16(payload, static_cast<std::uint32_t>(number));
        qxtest::put16(payload, static_cast<std::uint32_t>(lines.size()));
        for (const auto& l : lines) {
            payload.insert(payload.end(), l.begin(), l.end());
            payload.push_back(0);
        }
    };
    const auto pages = [&] {
        Bytes p;
        qxtest::put32(p, kBook);
        qxtest::put16(p, 3);
        p.insert(p.end(), payload.begin(), payload.end());
        return qxtest::Variable(0x66, p);
    };
    std::vector<std::string> many(25, "line");
    many[0] = std::string(200, 'x');
    page(1, many);
    page(0, {"zero"});
    page(5, {"past the end"});
    Dispatch(pages()); // no window yet: nothing happens

    CBookGump* book = Open(4);
    ASSERT_NE(book, nullptr);
    EXPECT_FALSE(Inked(book, 224, 32, 380, 200));
    Dispatch(pages());
    BookText* text = book->Text();
    ASSERT_NE(text->Find(1), nullptr);
    EXPECT_EQ(text->Find(1)->LineCount(), 20);
    EXPECT_EQ(text->Find(1)->lines[0].text, std::string(79, 'x'));
    EXPECT_EQ(text->Records().size(), 1u) << "pages 0 and 5 are not the book's";
    EXPECT_TRUE(Inked(book, 224, 32, 380, 200)) << "page 1 is in view: drawn at once";
    EXPECT_FALSE(text->Find(1)->changed);
}

TEST_F(Book, AHeaderOf65535PagesOpensWithoutMakingItsPages) {
    CBookGump* book = Open(65535);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->pageCount, 65535);
    EXPECT_TRUE(book->Text()->Records().empty());
    book->OnDoubleClick(kBookWidth - 2, 2);
    EXPECT_EQ(book->currentPage, 65534);
    EXPECT_TRUE(book->Text()->Records().empty());
}

struct Spread {
    int pages;
    int last; // the left page after a double click on the right corner
};

void PrintTo(const Spread& s, std::ostream* os) { *os << s.pages << " pages"; }

class Spreads : public Book, public ::testing::WithParamInterface<Spread> {};

TEST_P(Spreads, CornersNumbersAndJumps) {
    const Spread s = GetParam();
    CBookGump* book = Open(s.pages);
    ASSERT_NE(book, nullptr);
    const auto check = [&](const char* where) {
        const int current = book->currentPage;
        EXPECT_EQ(Pixel(book, 2, 2) == kLeftCornerColour, current > 0) << where;
        EXPECT_EQ(Pixel(book, kBookWidth - 3, 2) == kRightCornerColour, current + 1 < s.pages) << where;
        EXPECT_EQ(Inked(book, 100, 203, 132, 212), current >= 1 && current <= s.pages) << where;
        EXPECT_EQ(Inked(book, 286, 203, 318, 212), current + 1 <= s.pages) << where;
        EXPECT_EQ(book->titleField->visible != 0, current == 0) << where;
    };
    check("title spread");
    book->NextPage();
    EXPECT_EQ(book->currentPage, s.pages >= 2 ? 2 : 0);
    book->PrevPage();
    EXPECT_EQ(book->currentPage, 0);
    book->OnDoubleClick(kBookWidth - 2, 2);
    EXPECT_EQ(book->currentPage, s.last);
    check("last spread");
    book->OnDoubleClick(2, 2);
    EXPECT_EQ(book->currentPage, 0);
    check("back to the title");
}

INSTANTIATE_TEST_SUITE_P(Counts, Spreads, ::testing::Values(Spread{0, 0}, Spread{1, 0}, Spread{4, 4}, Spread{5, 4}),
                         [](const ::testing::TestParamInfo<Spread>& i) { return std::to_string(i.param.pages) + "Pages"; });

TEST_F(Book, ClicksWaitForTheDoubleClickTimeAndEveryTurnSounds) {
    CBookGump* book = Open(6);
    ASSERT_NE(book, nullptr);
    TakePageSounds();
    const int right = kBookWidth - 3;
    Click(book, right, 3);
    book->HandleMouseTick();
    EXPECT_EQ(book->currentPage, 0) << "a single click waits for the double-click time";
    clock->advance(600);
    book->HandleMouseTick();
    EXPECT_EQ(book->currentPage, 2);
    EXPECT_EQ(TakePageSounds(), 1);

    clock->advance(1000);
    Click(book, right, 3);
    clock->advance(600);
    book->HandleMouseTick();
    EXPECT_EQ(book->currentPage, 4);
    EXPECT_EQ(TakePageSounds(), 1);

    clock->advance(1000);
    Click(book, 3, 3);
    clock->advance(50);
    Click(book, 3, 3);
    EXPECT_EQ(book->currentPage, 0) << "a double click on the left corner goes back to the title spread";
    clock->advance(1000);
    book->HandleMouseTick();
    EXPECT_EQ(book->currentPage, 0);
    EXPECT_EQ(TakePageSounds(), 1);

    // A press held past the double-click time is no click.
    book->OnLButtonDown(right, 3);
    clock->advance(600);
    book->HandleMouseTick();
    book->OnLButtonUp(right, 3);
    clock->advance(600);
    book->HandleMouseTick();
    EXPECT_EQ(book->currentPage, 0);
    EXPECT_EQ(TakePageSounds(), 0);
}

TEST_F(Book, ChangesGoToTheServerHeaderFirstThenPagesInOrderBeforeATurnAndAtClose) {
    qxtest::TestShard shard;
    ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
    CBookGump* book = Open(4);
    ASSERT_NE(book, nullptr);
    // The title field, then page 1 on the right of the title spread.
    book->titleField->OnLButtonDown(5, 5);
    book->titleField->OnKey(0xE023);
    book->titleField->OnKey('!');
    book->OnLButtonDown(230, 40);
    EXPECT_EQ(CGumpManager::textFocusGump, book);
    for (char c : std::string("hi")) book->OnKey(c);
    book->OnLButtonUp(230, 40);
    clock->advance(1000);
    book->HandleMouseTick();
    book->NextPage();
    // Page 3, then page 2: they go in page order.
    book->OnLButtonDown(230, 40);
    book->OnKey('c');
    book->OnLButtonUp(230, 40);
    clock->advance(1000);
    book->HandleMouseTick();
    book->OnLButtonDown(40, 40);
    book->OnKey('b');
    book->OnLButtonUp(40, 40);
    CGumpManager::DeleteGump(book);
    CGumpManager::DrainDeferredDeletes();

    const auto pagePacket = [](int page, const std::string& line) {
        Bytes b{0x66, 0, 0};
        qxtest::put32(b, kBook);
        qxtest::put16(b, 1);
        qxtest::put16(b, static_cast<std::uint32_t>(page));
        qxtest::put16(b, 1);
        b.insert(b.end(), line.begin(), line.end());
        b.push_back(0);
        b[2] = static_cast<std::uint8_t>(b.size());
        return b;
    };
    std::vector<Bytes> expected{qxtest::BookHeaderPacket(kBook, false, false, 0, "Travels!", "Anon"), pagePacket(1, "hi"),
                                pagePacket(2, "b"), pagePacket(3, "c")};
    ASSERT_TRUE(qxtest::PollClientUntil([&] { return shard.ReceivedPackets().size() >= expected.size(); }));
    EXPECT_EQ(shard.ReceivedPackets(), expected);
}

TEST_F(Book, ABookLoadedByPageAsksForTheSpreadInView) {
    qxtest::TestShard shard;
    ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
    CBookGump* book = Open(3, false, false);
    ASSERT_NE(book, nullptr);
    book->NextPage();
    const auto request = [](int page) {
        Bytes b{0x66, 0, 13};
        qxtest::put32(b, kBook);
        qxtest::put16(b, 1);
        qxtest::put16(b, static_cast<std::uint32_t>(page));
        qxtest::put16(b, 0xFFFF);
        return b;
    };
    const std::vector<Bytes> expected{request(1), request(2), request(3)};
    ASSERT_TRUE(qxtest::PollClientUntil([&] { return shard.ReceivedPackets().size() >= expected.size(); }));
    EXPECT_EQ(shard.ReceivedPackets(), expected);
    Dispatch(qxtest::BookPagesPacket(kBook, {{1, {"one"}}, {3, {"three"}}}));
    EXPECT_EQ(book->Text()->Find(1), nullptr) << "page 1 is no longer in view";
    EXPECT_EQ(book->Text()->RightPage()->Sent(), std::vector<std::string>{"three"});
}

TEST_F(Book, TheWindowGoesWithItsItemAndLosingTheFocusRemovesTheCaret) {
    CBookGump* book = Open(2);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(TakePageSounds(), 1);
    book->OnLButtonDown(230, 40);
    ASSERT_EQ(CGumpManager::textFocusGump, book);
    const auto caretShown = [&] { return Inked(book, 224, 32, 240, 50); };
    EXPECT_TRUE(caretShown());
    CGumpManager::ReleaseTextFocus();
    EXPECT_FALSE(caretShown());
    Dispatch(qxtest::DeletePacket(kBook));
    CGumpManager::DrainDeferredDeletes();
    EXPECT_FALSE(MemoryManager::isLive(book));
    EXPECT_EQ(TakePageSounds(), 1) << "the closing sound";
}

// Input as the main window receives it: queued by the headless backend, then translated (a key's
// character) and dispatched to the window procedure, which hands it to the mouse manager or the
// focused window.
void Pump() {
    platform::Msg msg;
    while (platform::PeekMessage(&msg, true)) {
        platform::TranslateMessage(msg);
        platform::DispatchMessage(msg);
    }
}
void PressAt(int x, int y, bool left = true) {
    namespace hl = platform::headless;
    left ? hl::PushLButton(true, x, y) : hl::PushRButton(true, x, y);
    left ? hl::PushLButton(false, x, y) : hl::PushRButton(false, x, y);
    Pump();
}
void Type(const std::string& text) {
    for (char c : text) platform::headless::PushChar(static_cast<unsigned char>(c));
    Pump();
}
void Key(int vk) {
    platform::headless::PushKeyDown(vk);
    platform::headless::PushKeyUp(vk);
    Pump();
}

// The lines of each 0x66 page the client sent, by page number.
std::map<int, std::vector<std::string>> SentPages(const std::vector<Bytes>& packets) {
    std::map<int, std::vector<std::string>> pages;
    for (const Bytes& p : packets) {
        if (p.size() < 13 || p[0] != 0x66) continue;
        std::vector<std::string>& lines = pages[p[9] << 8 | p[10]];
        lines.clear();
        std::size_t at = 13;
        for (int n = p[11] << 8 | p[12]; n > 0 && at < p.size(); --n) {
            std::string line(reinterpret_cast<const char*>(&p[at]));
            at += line.size() + 1;
            lines.push_back(line);
        }
    }
    return pages;
}

// Closes the book with a right click and waits for the shard to have `pages` pages from it.
std::map<int, std::vector<std::string>> CloseAndTakePages(qxtest::TestShard& shard, CBookGump* book,
                                                          std::size_t pages) {
    const std::size_t before = shard.ReceivedPackets().size();
    PressAt(300, 100, false);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_FALSE(MemoryManager::isLive(book));
    std::map<int, std::vector<std::string>> sent;
    EXPECT_TRUE(qxtest::PollClientUntil([&] {
        const std::vector<Bytes> packets = shard.ReceivedPackets();
        sent = SentPages({packets.begin() + static_cast<std::ptrdiff_t>(std::min(before, packets.size())), packets.end()});
        return sent.size() >= pages;
    }));
    return sent;
}

// Typing past a line's width moves words on to the next line but never into a server line that
// does not end with a blank; Backspace at a page's start joins it to the page before, taking away
// the line break and nothing else, in the book and in the pages the shard gets when it closes.
TEST_F(Book, TypedWordsFlowOnAndAJoinAcrossPagesTakesAwayOnlyTheBreak) {
    qxtest::TestShard shard;
    ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
    CBookGump* book = Open(4);
    ASSERT_NE(book, nullptr);
    Dispatch(qxtest::BookPagesPacket(kBook, {{2, {"Page two begins here.", "It has two lines."}},
                                             {3, {"Page three.", "It ends here."}}}));
    PressAt(kBookWidth - 3, 3);
    clock->advance(600);
    MouseManager::Update();
    ASSERT_EQ(book->currentPage, 2);

    // The end of page 2's first line, then the words.
    clock->advance(1000);
    PressAt(190, 34);
    ASSERT_EQ(CGumpManager::textFocusGump, book);
    Type(" alpha beta gamma delta epsilon");
    const std::vector<std::string> flowed{"Page two begins here. alpha ", "beta gamma delta epsilon", "It has two lines."};
    EXPECT_EQ(book->Text()->Find(2)->Sent(), flowed);

    // Backspace at the start of page 3 joins its first line to the last line of page 2.
    clock->advance(1000);
    MouseManager::Update();
    PressAt(226, 34);
    ASSERT_EQ(book->Text()->caret.left, false);
    ASSERT_EQ(book->Text()->caret.column, 0);
    Key(platform::VK_BACK);
    // The joined line is wider than the page: the wrap cuts it again after "Page ".
    std::vector<std::string> joined = flowed;
    joined.back() = "It has two lines.Page ";
    EXPECT_EQ(book->Text()->Find(2)->Sent(), joined);
    EXPECT_EQ(book->Text()->caret.left, true);
    EXPECT_EQ(book->Text()->caret.column, 17) << "the caret at the upper line's former length";

    // A right click closes the book, which sends what changed.
    clock->advance(1000);
    std::map<int, std::vector<std::string>> sent = CloseAndTakePages(shard, book, 2);
    EXPECT_EQ(sent[2], joined);
    EXPECT_EQ(sent[3], (std::vector<std::string>{"three.", "It ends here."}));
}

// A join gives back what its break took: nothing where the wrap cut a word too long for a line,
// nothing where Enter split a line.
TEST_F(Book, AJoinGivesBackTheTextAsTypedInThePageSent) {
    qxtest::TestShard shard;
    ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
    CBookGump* book = Open(4);
    ASSERT_NE(book, nullptr);
    PressAt(230, 34);
    ASSERT_EQ(CGumpManager::textFocusGump, book);
    Type("abcdefghijklmnopqrstuvwxyzABCD");
    const std::vector<std::string> cut{"abcdefghijklmnopqrstuvwxyz", "ABCD"};
    ASSERT_EQ(book->Text()->Find(1)->Sent(), cut) << "a word wider than the page is cut at a letter";
    Key(platform::VK_HOME);
    Key(platform::VK_BACK);
    EXPECT_EQ(book->Text()->Find(1)->Sent(), cut);

    // On the line after the last: a word, Enter inside it, Backspace.
    Key(platform::VK_DOWN);
    Key(platform::VK_END);
    Key(platform::VK_RIGHT);
    Type("abcdef");
    for (int i = 0; i < 3; ++i) Key(platform::VK_LEFT);
    Key(platform::VK_RETURN);
    ASSERT_EQ(book->Text()->Find(1)->Sent(), (std::vector<std::string>{cut[0], cut[1], "abc", "def"}));
    Key(platform::VK_BACK);

    clock->advance(1000);
    MouseManager::Update();
    EXPECT_EQ(CloseAndTakePages(shard, book, 1)[1], (std::vector<std::string>{cut[0], cut[1], "abcdef"}));
}

// A server's book of full pages whose 20 lines of 79 characters are wider than the page: one letter
// on page 1 cuts its first line into lines of the page's width and the lines that no longer fit go
// on page by page to the first page with room. Every character comes back to the shard, and the page
// after the room is not sent.
TEST_F(Book, OneLetterInAServersBookOfWideLinesSendsItsTextBackWhole) {
    qxtest::TestShard shard;
    ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
    constexpr int kFull = 40;
    CBookGump* book = Open(kFull + 2);
    ASSERT_NE(book, nullptr);
    std::vector<std::pair<std::uint16_t, std::vector<std::string>>> pages;
    std::string text = "y", secondLine;
    for (int page = 1; page <= kFull; ++page) {
        std::vector<std::string> lines;
        for (int line = 0; line < 20; ++line) {
            std::string s;
            while (s.size() < 79) s += "Page " + std::to_string(page) + " line " + std::to_string(line) + ". ";
            lines.emplace_back(s, 0, 79);
            text += lines.back();
        }
        if (page == 1) secondLine = lines[1];
        pages.emplace_back(static_cast<std::uint16_t>(page), std::move(lines));
        if (pages.size() == 10) Dispatch(qxtest::BookPagesPacket(kBook, std::exchange(pages, {})));
    }
    Dispatch(qxtest::BookPagesPacket(kBook, {{kFull + 2, {"The last page."}}}));

    PressAt(224, 34);
    ASSERT_EQ(book->Text()->caret.column, 0);
    Type("y");
    const std::vector<std::string> first = book->Text()->Find(1)->Sent();
    const auto next = std::find(first.begin(), first.end(), secondLine);
    ASSERT_NE(next, first.end()) << "the next line stays as the shard sent it";
    EXPECT_GE(next - first.begin(), 3) << "the typed line became lines of the page's width";
    for (auto line = first.begin(); line != next; ++line) EXPECT_LT(line->size(), 30u) << *line;

    clock->advance(1000);
    MouseManager::Update();
    const auto sent = CloseAndTakePages(shard, book, kFull + 1);
    std::string back;
    for (int page = 1; page <= kFull + 1; ++page)
        for (const std::string& line : sent.at(page)) {
            EXPECT_LE(line.size(), 79u);
            back += line;
        }
    EXPECT_EQ(back, text);
    EXPECT_EQ(sent.count(kFull + 2), 0u);
}

// Every 0x66 page the client sent, in the order sent.
std::vector<std::vector<std::string>> EveryPageSent(const std::vector<Bytes>& packets) {
    std::vector<std::vector<std::string>> pages;
    for (const Bytes& p : packets)
        if (p.size() >= 13 && p[0] == 0x66) pages.push_back(SentPages({p}).begin()->second);
    return pages;
}

// The words of the pages sent, page after page, a line's end parting words.
std::vector<std::string> Words(const std::map<int, std::vector<std::string>>& pages) {
    std::vector<std::string> words;
    for (const auto& [number, lines] : pages)
        for (const std::string& line : lines)
            for (std::size_t at = 0; at < line.size();) {
                const std::size_t end = std::min(line.find(' ', at), line.size());
                if (end > at) words.push_back(line.substr(at, end - at));
                at = end + 1;
            }
    return words;
}

class BookTyping : public Book {
protected:
    void SetUp() override {
        Book::SetUp();
        ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
        int w = 0, a = 0;
        FontManager::GetStringExtent(4, "Aq", w, h, a);
        ASSERT_EQ(h, 9) << "19 lines fill a page";
        ASSERT_EQ(FontManager::GetStringWidth(4, 2, "x "), 10) << "letters 6 pixels wide, the blank 4";
    }
    // A press on a line of the right page of the spread in view, then End.
    void EndOfLine(int line) {
        clock->advance(1000);
        MouseManager::Update();
        PressAt(230, 32 + line * h + h / 2);
        Key(platform::VK_END);
    }
    std::map<int, std::vector<std::string>> Close(CBookGump* book, std::size_t pages) {
        clock->advance(1000);
        MouseManager::Update();
        return CloseAndTakePages(shard, book, pages);
    }

    qxtest::TestShard shard;
    int h = 0;
};

// Words typed at the end of a line the wrap broke, and on a line Enter opened there, stay words of
// their own: nothing is glued to the first word of the line below.
TEST_F(BookTyping, WordsTypedAtTheEndOfAWrappedLineStayWhole) {
    CBookGump* book = Open(4);
    ASSERT_NE(book, nullptr);
    const std::string typed = "aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp qq rr ss tt uu vv ww";
    PressAt(230, 34);
    Type(typed);
    ASSERT_GE(book->Text()->Find(1)->LineCount(), 3);
    Key(platform::VK_UP);
    Key(platform::VK_END);
    Type(" XX YY ZZ");
    Key(platform::VK_UP);
    Key(platform::VK_UP);
    Key(platform::VK_END);
    Type(" PP");
    Key(platform::VK_DOWN);
    Key(platform::VK_END);
    Key(platform::VK_RETURN);
    Type("QQ RR");

    std::vector<std::string> words = Words(Close(book, 1));
    std::vector<std::string> expected;
    for (std::size_t at = 0; at < typed.size(); at += 3) expected.push_back(typed.substr(at, 2));
    const auto group = [&](std::vector<std::string> added) {
        const auto at = std::search(words.begin(), words.end(), added.begin(), added.end());
        EXPECT_NE(at, words.end()) << added.front() << " whole and together";
        if (at != words.end()) words.erase(at, at + static_cast<std::ptrdiff_t>(added.size()));
    };
    group({"XX", "YY", "ZZ"});
    group({"PP"});
    group({"QQ", "RR"});
    EXPECT_EQ(words, expected) << "every typed word once and whole";
}

// A word that no longer fits a full right page goes to line 0 of the next page, the book turns,
// and the next letters follow it there.
TEST_F(BookTyping, TheCaretFollowsAWordCarriedToTheNextSpread) {
    CBookGump* book = Open(4);
    ASSERT_NE(book, nullptr);
    std::vector<std::string> page(18, "x");
    page.push_back(std::string(25, 'x'));
    Dispatch(qxtest::BookPagesPacket(kBook, {{1, page}}));
    EndOfLine(18);
    Type(" 1t09");
    EXPECT_EQ(book->currentPage, 2);
    const auto sent = Close(book, 2);
    page.back() += ' ';
    EXPECT_EQ(sent.at(1), page);
    EXPECT_EQ(sent.at(2), std::vector<std::string>{"1t09"});
}

// On a full last page nothing on the page is lost: letters that no longer fit, Enter, and letters
// that would carry a line ended by Enter past the page are refused; what fits is taken.
TEST_F(BookTyping, AFullLastPageRefusesWhatDoesNotFitAndLosesNothing) {
    CBookGump* book = Open(1);
    ASSERT_NE(book, nullptr);
    std::vector<std::string> page;
    for (int i = 0; i < 17; ++i) page.push_back("line " + std::to_string(i));
    page.push_back(std::string(24, 'x'));
    page.push_back(std::string(23, 'x') + " ov");
    Dispatch(qxtest::BookPagesPacket(kBook, {{1, page}}));

    EndOfLine(18);
    Type("erflowing over");
    EXPECT_EQ(book->Text()->Find(1)->Sent(), page) << "the letters, and the blank no letter could follow, are refused";
    EXPECT_EQ(book->Text()->caret.column, 26) << "the caret stays right of the last letter drawn";
    Key(platform::VK_BACK);
    EXPECT_EQ(book->Text()->Find(1)->Sent().back(), page.back().substr(0, 25)) << "the first Backspace takes a letter";
    Type("v");
    Key(platform::VK_RETURN);
    EXPECT_EQ(book->Text()->Find(1)->Sent(), page) << "Enter would push the last line off";
    EndOfLine(0);
    Type("!");
    page[0] += "!";
    EXPECT_EQ(Close(book, 1).at(1), page);

    // Enter in the page's last line but one fills it; letters past the end of the line Enter ended
    // stop where the line is full.
    book = Open(1);
    page.pop_back();
    Dispatch(qxtest::BookPagesPacket(kBook, {{1, page}}));
    EndOfLine(17);
    for (int i = 0; i < 12; ++i) Key(platform::VK_LEFT);
    Key(platform::VK_RETURN);
    Key(platform::VK_UP);
    Key(platform::VK_END);
    Type(std::string(20, 'y'));
    page[17] = std::string(12, 'x') + std::string(14, 'y');
    page.push_back(std::string(12, 'x'));
    clock->advance(1000);
    MouseManager::Update();
    PressAt(300, 100, false);
    ASSERT_TRUE(qxtest::PollClientUntil([&] { return EveryPageSent(shard.ReceivedPackets()).size() >= 2; }));
    EXPECT_EQ(EveryPageSent(shard.ReceivedPackets()).back(), page);
}

// A letter that cuts a wide server line into lines of the page's width moves the caret over the
// spread; the pages go to the server only once they hold what fits, and the text comes back whole.
TEST_F(BookTyping, PagesAreSentOnlyOnceTheyHoldWhatFits) {
    CBookGump* book = Open(4);
    ASSERT_NE(book, nullptr);
    std::vector<std::string> page(17, "x");
    std::string wide;
    while (wide.size() < 79) wide += "Page 1 line 17. ";
    wide.resize(79);
    page.push_back(wide);
    page.push_back("last");
    Dispatch(qxtest::BookPagesPacket(kBook, {{1, page}}));
    EndOfLine(17);
    Type("y");
    EXPECT_EQ(book->currentPage, 2) << "the caret went on with its line";
    const auto sent = Close(book, 2);
    for (const auto& lines : EveryPageSent(shard.ReceivedPackets())) {
        EXPECT_LE(lines.size(), 19u);
        for (const std::string& line : lines) EXPECT_LE(line.size(), 79u);
    }
    page[17] += 'y';
    EXPECT_EQ(Words({{1, sent.at(1)}, {2, sent.at(2)}}), Words({{1, page}})) << "every word once and whole";
}

// A line's last blank is one of its characters: End, a click right of the text and Right at the
// line's end put the caret after it, and what is typed there is a word of its own, apart from the
// word before and from the next line's first word, also after the wrap moves it on.
TEST_F(BookTyping, TheCaretAtALinesEndStandsAfterItsLastBlank) {
    CBookGump* book = Open(4);
    ASSERT_NE(book, nullptr);
    Dispatch(qxtest::BookPagesPacket(kBook, {{1, {"cobbled322 ", "ox7 ox8 ", "interconnected323 ", "tail"}}}));
    EndOfLine(0);
    Type("X");
    clock->advance(1000);
    MouseManager::Update();
    PressAt(370, 32 + h + h / 2);
    Type("Y");
    EndOfLine(2);
    Key(platform::VK_LEFT);
    Key(platform::VK_RIGHT);
    Type("W");
    EXPECT_EQ(Close(book, 1).at(1),
              (std::vector<std::string>{"cobbled322 X", "ox7 ox8 Y", "interconnected323 W", "tail"}));

    // A line the wrap broke at a blank: a letter after it goes on to a line of its own, Enter after
    // it keeps the blank and opens an empty line.
    book = Open(4);
    PressAt(230, 34);
    Type("aa bb cc dd ee ff gg hh ii jj kk");
    ASSERT_EQ(book->Text()->Find(1)->Sent(), (std::vector<std::string>{"aa bb cc dd ee ff gg hh ii jj ", "kk"}));
    EndOfLine(0);
    Type("Z");
    EXPECT_EQ(book->Text()->Find(1)->Sent(), (std::vector<std::string>{"aa bb cc dd ee ff gg hh ii jj ", "Z", "kk"}));
    Key(platform::VK_BACK);
    Key(platform::VK_BACK);
    EndOfLine(0);
    Key(platform::VK_RETURN);
    EXPECT_EQ(Close(book, 1).at(1), (std::vector<std::string>{"aa bb cc dd ee ff gg hh ii jj ", "", "kk"}));
}

// A join takes away the line break and nothing else, and the caret stands between the two parts.
TEST_F(BookTyping, AJoinAddsNoBlank) {
    CBookGump* book = Open(4);
    ASSERT_NE(book, nullptr);
    Dispatch(qxtest::BookPagesPacket(kBook, {{1, {"alpha", "beta gamma", "delta", "eps zeta"}}}));
    EndOfLine(0);
    Key(platform::VK_DELETE);
    Type("X");
    clock->advance(1000);
    MouseManager::Update();
    PressAt(226, 32 + 2 * h + h / 2);
    Key(platform::VK_HOME);
    Key(platform::VK_BACK);
    Type("W");
    EXPECT_EQ(Close(book, 1).at(1), (std::vector<std::string>{"alphaXbeta gamma", "deltaWeps zeta"}));
}

// What the player does on page 1 of a book of four pages, in the right page's lines.
struct Step {
    enum Kind { Type, Enter, Back, Home, End } kind;
    int line = 0;     // Home and End: a press on this line first
    std::string text; // Type
};
Step typed(std::string text) { return {Step::Type, 0, std::move(text)}; }
Step enter() { return {Step::Enter, 0, {}}; }
Step back() { return {Step::Back, 0, {}}; }
Step home(int line) { return {Step::Home, line, {}}; }
Step end(int line) { return {Step::End, line, {}}; }

// Where the lines of a page ended, the book keeps for the session: a line cut inside a word, a line
// ended by Enter after a blank and a blank typed at the end of a server line of its own go to the
// server as plain lines, come back as they went, and the same keys then lay them out as before the
// close. In a new session the lines are read by their text: one that ends with a blank runs on, any
// other is a line of its own. Backspace that empties a page's only line keeps it when it is a line
// of its own, the break between the text before and after it, which the key did not take away.
struct Reopening {
    const char* name;
    std::vector<std::string> served; // page 1 as the server first sends it
    std::vector<Step> written;
    std::vector<std::string> sent;
    std::vector<Step> sessionKeys, newSessionKeys; // after the reopening
    std::vector<std::string> sessionSent, newSessionSent;
};

void PrintTo(const Reopening& r, std::ostream* os) { *os << r.name; }

class BookReopening : public BookTyping, public ::testing::WithParamInterface<Reopening> {
protected:
    void Play(const std::vector<Step>& steps) {
        for (const Step& step : steps) switch (step.kind) {
            case Step::Type: Type(step.text); break;
            case Step::Enter: Key(platform::VK_RETURN); break;
            case Step::Back: Key(platform::VK_BACK); break;
            case Step::Home:
                EndOfLine(step.line);
                Key(platform::VK_HOME);
                break;
            case Step::End: EndOfLine(step.line); break;
            }
    }
    // The book opens with page 1 as given, takes the steps and closes: the page the server got.
    std::vector<std::string> Write(const std::vector<std::string>& page, const std::vector<Step>& steps) {
        CBookGump* book = Open(4);
        EXPECT_NE(book, nullptr);
        if (!page.empty()) Dispatch(qxtest::BookPagesPacket(kBook, {{1, page}}));
        Play(steps);
        return Close(book, 1).at(1);
    }
    // A new session, as entering the world starts one: the world is built again.
    void NewSession() {
        CApp::ResetWorld();
        pPlayerObject->AddToWorld(100, 100, 0);
        CObjectManager::HandleMove(kBook, kBookGraphic, 0, 1, 101, 100, 0, 0, 0, 0);
    }
};

TEST_P(BookReopening, LineEndsComeBackWithinTheSessionAndANewSessionReadsTheText) {
    const Reopening& r = GetParam();
    const std::vector<std::string> sent = Write(r.served, r.written);
    ASSERT_EQ(sent, r.sent);
    EXPECT_EQ(Write(sent, r.sessionKeys), r.sessionSent) << "within the session";
    NewSession();
    EXPECT_EQ(Write(sent, r.newSessionKeys), r.newSessionSent) << "in a new session";
}

const std::string kWords = "xyzw qrst uvwx efgh ijkl ";

INSTANTIATE_TEST_SUITE_P(
    Lines, BookReopening,
    ::testing::Values(
        Reopening{"AWordCutAtTheEdgeAndLinesEndedByEnter",
                  {},
                  {home(0), typed("abcdefghijklmnopqrstuvwxyzABCD"), enter(), typed("first part"), enter(),
                   typed("second")},
                  {"abcdefghijklmnopqrstuvwxyz", "ABCD", "first part", "second"},
                  {home(0), typed("yy"), end(2), typed(" goes on past the edge")},
                  {home(0), typed("yy"), end(3), typed(" goes on past the edge")},
                  {"yyabcdefghijklmnopqrstuvwx", "yzABCD", "first part goes on past the ", "edge", "second"},
                  {"yyabcdefghijklmnopqrstuvwx", "yz", "ABCD", "first part goes on past the ", "edge", "second"}},
        Reopening{"ALineEndedByEnterAfterABlank",
                  {},
                  {home(0), typed("ab cd "), enter(), typed("six")},
                  {"ab cd ", "six"},
                  {home(0), typed(kWords)},
                  {home(0), typed(kWords)},
                  {kWords + "ab ", "cd ", "six"},
                  {kWords + "ab ", "cd six"}},
        Reopening{"ABlankTypedAtTheEndOfAServerLineOfItsOwn",
                  {"abc", "next"},
                  {end(0), typed(" ")},
                  {"abc ", "next"},
                  {home(0), typed(kWords)},
                  {home(0), typed(kWords)},
                  {kWords, "abc ", "next"},
                  {kWords, "abc next"}},
        Reopening{"APageEmptiedByBackspaceKeepsItsEmptyLineOfItsOwn",
                  {"a"},
                  {end(0), back()},
                  {""},
                  {end(0), typed("b")},
                  {end(0), typed("b")},
                  {"b"},
                  {"b"}}),
    [](const ::testing::TestParamInfo<Reopening>& i) { return std::string(i.param.name); });

// A tail that becomes a line of its own on a full page pushes the page's last line on to the next
// page, as Enter does; a server page holding more lines than fit keeps as many as it had.
TEST_F(BookTyping, ALineAddedToAFullPagePushesItsLastLineOn) {
    CBookGump* book = Open(4);
    ASSERT_NE(book, nullptr);
    std::vector<std::string> full{"abcdefghij klmnopqrst uvwx"};
    for (int i = 1; i < 19; ++i) full.push_back("line " + std::to_string(i));
    std::vector<std::string> over(20, "over");
    Dispatch(qxtest::BookPagesPacket(kBook, {{1, full}, {2, over}, {3, {"three"}}}));
    EndOfLine(0);
    Type("y");
    const auto sent = Close(book, 3);
    std::vector<std::string> first = full;
    first[0] = "abcdefghij klmnopqrst ";
    first.insert(first.begin() + 1, "uvwxy");
    first.pop_back();
    EXPECT_EQ(sent.at(1), first);
    over.insert(over.begin(), "line 18");
    over.pop_back();
    EXPECT_EQ(sent.at(2), over) << "twenty lines still";
    EXPECT_EQ(sent.at(3), (std::vector<std::string>{"over", "three"}));
}

// The client program: into the world, a double click on the book two tiles south of the player
// opens it; a click on page 1 and a few letters write in it, and the click on the right corner turns
// the page once the double-click time has passed, which sends the page to the shard.
TEST(ClientBook, TheShardsBookOpensAndAWrittenPageReachesTheShardAtTheTurn) {
    qxtest::LoginShard shard;
    qxtest::ClientRunOptions run = qxtest::ClientRunOn(shard);
    run.script = qxtest::LogInLines();
    for (const std::string& line : qxtest::EnterWorldLines()) run.script.push_back(line);
    // The player stands in the middle of the 640 x 480 play window; (24, 26) lies two columns
    // left of its cell and two rows down.
    const std::string book = std::to_string(319 - 44) + " " + std::to_string(242 + 44);
    // A double click (both clicks in one step) opens the book the shard sends; the close waits until
    // the shard has the page, which the client sends once the double-click time has told the turn's
    // click from a double click.
    for (const std::string& line :
         std::vector<std::string>{"7000 click " + book, "7000 click " + book, "7000 await sent-66", "7000 frame",
                                  "8500 click 230 40", "8500 frame", "8700 text Hello", "9200 click 401 3",
                                  "9800 await got-66", "10100 close"})
        run.script.push_back(line);
    const auto result = qxtest::RunClient(run);
    EXPECT_EQ(result.exitCode, 0);
    const std::vector<std::string> page = shard.Book().Page(1);
    ASSERT_FALSE(page.empty()) << result.log();
    EXPECT_EQ(page[0].rfind("Hello", 0), 0u) << page[0] << "\n" << result.log();
    bool sentPage = false;
    for (const Bytes& p : shard.Book().Received()) sentPage = sentPage || p[0] == 0x66;
    EXPECT_TRUE(sentPage);
}

} // namespace

// End, x, y, Home, z, Down and q on "abc" / "def" with the caret at the start give "zabcxy" /
// "dqef", whether each key is taken before the next is made or all wait at one pump, as for a
// client held still: each key's character comes right after it.
TEST_F(BookTyping, KeysAndLettersEditInTheOrderMadeHoweverManyWaitAtOnce) {
    namespace hl = platform::headless;
    const std::pair<int, const char16_t*> keys[] = {{platform::VK_END, u""}, {'X', u"x"},
                                                    {'Y', u"y"},             {platform::VK_HOME, u""},
                                                    {'Z', u"z"},             {platform::VK_DOWN, u""},
                                                    {'Q', u"q"}};
    for (const bool atOnce : {false, true}) {
        SCOPED_TRACE(atOnce ? "at once" : "one by one");
        CBookGump* book = Open(4);
        ASSERT_NE(book, nullptr);
        Dispatch(qxtest::BookPagesPacket(kBook, {{1, {"abc", "def"}}}));
        EndOfLine(0);
        Key(platform::VK_HOME);
        for (const auto& [vk, text] : keys) {
            hl::PushKeyDown(vk);
            hl::PushKeyText(text);
            hl::PushKeyUp(vk);
            if (!atOnce) Pump();
        }
        Pump();
        EXPECT_EQ(Close(book, 1).at(1), (std::vector<std::string>{"zabcxy", "dqef"}));
    }
}
