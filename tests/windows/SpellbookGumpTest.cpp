// The spellbook and spell icons on the generated install's spellbook art: spreads and turns, the
// first spread and the bookmark from the last cast, casting read by the test peer, dragging icons
// out, contents that are no spells, the open packet and the contents redraw, and frame checks.
#include "audio/SoundManager.h"
#include "core/BusyLock.h"
#include "core/CApp.h"
#include "fixtures/DesktopFiles.h"
#include "fixtures/SpellbookArt.h"
#include "fixtures/TileDataWriter.h"
#include "fixtures/WorldWriter.h"
#include "gumps/Desktop.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "login/IconSlots.h"
#include "net/ClientSock.h"
#include "net/DispatchTable.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "render/DrawManager.h"
#include "render/FontManager.h"
#include "support/ClientLogin.h"
#include "support/GumpTestSupport.h"
#include "support/TestShard.h"
#include "support/WorldPackets.h"
#include "windows/SpellTables.h"
#include "windows/SpellbookGump.h"
#include "world/MapManager.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/Objects.h"
#include "world/TileData.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace qxfix::spellbooks;
using qxtest::Bytes;

constexpr std::uint32_t kPlayer = 0x1000, kBook = 0x40000300;
constexpr int kTabX[8] = {58, 93, 130, 164, 227, 260, 297, 332};

class Spellbook : public ::testing::Test {
protected:
    void SetUp() override {
        gumptest::Start();
        TileData::LoadImage(qxfix::MakeTileDataFile(qxfix::WorldTileData()));
        g_pBusyLock = new BusyLock;
        SoundManager::CSoundManager();
        SoundManager::Init(1);
        MouseManager::startup();
        pPlayerObject = new CPlayerMobile(kPlayer, 400, 0);
        MapManager::position = {100, 100, 0};
        pPlayerObject->AddToWorld(100, 100, 0);
        DrawManager::RecenterTable();
        CObjectManager::HandleMove(kBook, kSpellbookGraphic, 0, 1, 101, 100, 0, 0, 0, 0);
        LastCastSpell = -1;
    }
    void TearDown() override {
        LastCastSpell = -1;
        gumptest::CloseWindowsAndWorld();
        delete g_pClientSock;
        g_pClientSock = nullptr;
        SoundManager::shutdown();
    }

    static void Dispatch(const Bytes& packet) {
        const Bytes p = qxtest::AsHandled(packet);
        GetPacketHandler(p[0])(p);
    }
    static Bytes OpenPacket() {
        Bytes b{0x24};
        qxtest::put32(b, kBook);
        qxtest::put16(b, 0xFFFF);
        return b;
    }
    // The book's contents: one item a SpellId (its amount), serials from 0x40000301.
    static void Fill(const std::vector<int>& ids) {
        std::vector<qxtest::ContainedItem> items;
        std::uint32_t serial = 0x40000301;
        for (int id : ids)
            items.push_back({serial++, 0x1F2E, 0, static_cast<std::uint16_t>(id), 0, 0, kBook, 0});
        Dispatch(qxtest::ContentsPacket(items));
    }
    static CSpellbookGump* Open() {
        Dispatch(OpenPacket());
        auto* item = static_cast<CContainerObj*>(CObjectManager::FindObject(kBook));
        CGump* g = item ? item->openGump : nullptr;
        return g && g->IsSpellbookGump() ? static_cast<CSpellbookGump*>(g) : nullptr;
    }
    static Color16 Pixel(const CSpellbookGump* g, int x, int y) {
        const FrameBitmap* f = g->Frame(0);
        return f->Pixels()[y * f->width + x];
    }
    static bool Inked(const CSpellbookGump* g, int left, int top, int right, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (Pixel(g, x, y) != kPageColour) return true;
        return false;
    }
    static bool LeftCorner(const CSpellbookGump* g) { return Pixel(g, 51, 9) == kCornerColour; }
    static bool RightCorner(const CSpellbookGump* g) { return Pixel(g, 321 + kCornerSize - 2, 9) == kCornerColour; }
    static void Click(CGump* g, int x, int y) {
        g->OnLButtonDown(x, y);
        g->OnLButtonUp(x, y);
    }
    static void DoubleClick(CGump* g, int x, int y) {
        Click(g, x, y);
        Click(g, x, y);
    }
    // A single click: the press and release, then the tick once the double-click time has passed.
    void SingleClick(CGump* g, int x, int y) {
        Click(g, x, y);
        clock->advance(platform::GetDoubleClickTime() + 1);
        g->HandleMouseTick();
    }
    static int Icons() {
        int n = 0;
        for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling) n += g->IsSpellIconGump();
        return n;
    }
    // A frame of the windows: the book composes what came in since.
    static void DrawFrame() { CGumpManager::DrawAllGumps({0, 0, 640, 480}, true); }
    static int RowHeight() {
        int w = 0, h = 0, a = 0;
        FontManager::GetStringExtent(9, "Aq", w, h, a);
        return h;
    }

    platform::ScopedFakeClock clock{100000};
};

struct Turns {
    std::vector<int> spells;
    int last;
};

void PrintTo(const Turns& t, std::ostream* os) { *os << t.spells.size() << " spells"; }

class SpellbookSpreads : public Spellbook, public ::testing::WithParamInterface<Turns> {};

TEST_P(SpellbookSpreads, CornersTurnsTabsAndJumps) {
    const Turns& t = GetParam();
    Fill(t.spells);
    CSpellbookGump* g = Open();
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->name, "spellbook gump");
    EXPECT_EQ(g->pageCount, 8 + static_cast<int>(t.spells.size()));
    EXPECT_EQ(g->currentPage, 1);
    EXPECT_EQ(g->x, 320 - kBookWidth / 2);
    EXPECT_EQ(g->height, kBookHeight + 20);

    // Forward to the last spread: the right corner goes on it (none on 7|8 of an empty book).
    for (int guard = 0; guard < 20; ++guard) {
        EXPECT_EQ(LeftCorner(g), g->currentPage > 1) << g->currentPage;
        EXPECT_EQ(RightCorner(g), g->currentPage + 1 < g->pageCount) << g->currentPage;
        const int before = g->currentPage;
        g->NextPage();
        if (g->currentPage == before) break;
        EXPECT_EQ(g->currentPage, before + 2);
    }
    EXPECT_EQ(g->currentPage, t.last);

    g->OnDoubleClick(55, 10);
    EXPECT_EQ(g->currentPage, 1);
    g->OnDoubleClick(321 + kCornerSize - 3, 10);
    EXPECT_EQ(g->currentPage, t.last) << "the right corner's double click shows the last spread";

    SingleClick(g, kTabX[5] + 2, 178);
    EXPECT_EQ(g->currentPage, 5) << "the sixth tab";
    SingleClick(g, 51, 9);
    EXPECT_EQ(g->currentPage, 3) << "the left corner turns back";
}

INSTANTIATE_TEST_SUITE_P(Books, SpellbookSpreads,
                         ::testing::Values(Turns{{}, 7}, Turns{{1, 2, 9}, 11},
                                           Turns{{1, 2, 3, 9, 10, 17, 25, 33, 41, 49, 64}, 19}));

TEST_F(Spellbook, AnIndexEntryShowsItsSpellsSpreadAndRowsAreCountedFrom48) {
    Fill({1, 2, 9});
    CSpellbookGump* g = Open();
    ASSERT_NE(g, nullptr);
    const int h = RowHeight();
    ASSERT_GT(h, 0);
    EXPECT_EQ(g->IndexEntryAt(70, 48), 0);
    EXPECT_EQ(g->IndexEntryAt(70, 48 + h), 1);
    EXPECT_EQ(g->IndexEntryAt(70, 48 + 2 * h), -1);
    EXPECT_EQ(g->IndexEntryAt(70, 49 - h), 0) << "dividing toward zero";
    EXPECT_EQ(g->IndexEntryAt(230, 50), 2) << "the second circle on the right page";
    EXPECT_EQ(g->IndexEntryAt(200, 50), -1) << "between the pages";
    SingleClick(g, 230, 50);
    EXPECT_EQ(g->currentPage, 11) << "the third spell's page is 11";
}

TEST_F(Spellbook, TheLastCastSpellChoosesTheFirstSpreadAndTheBookmark) {
    Fill({1, 9, 25, 26});
    CSpellbookGump* g = Open();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->currentPage, 1);
    const auto marked = [&](int x, int y) { return Pixel(g, x + 4, y + 4) == kBookmarkColour; };
    EXPECT_FALSE(marked(184, 2));
    EXPECT_FALSE(marked(203, 3));
    CGumpManager::CloseAllGumps();
    CGumpManager::DrainDeferredDeletes();

    LastCastSpell = 25; // SpellId 26, the fourth circle
    g = Open();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->currentPage, 3);
    EXPECT_TRUE(marked(203, 3));
    EXPECT_FALSE(marked(184, 2));
    const int h = RowHeight();
    EXPECT_TRUE(marked(203, 46 + h + 6)) << "beside the second entry of the fourth circle";
    EXPECT_FALSE(marked(203, 46 + 6));

    // On the spell's own page the marks stand at the top.
    g->currentPage = 11; // the items of SpellIds 25 and 26
    g->DrawPages();
    EXPECT_TRUE(marked(203, 40));
    EXPECT_FALSE(marked(184, 40));
    CGumpManager::CloseAllGumps();
    CGumpManager::DrainDeferredDeletes();

    LastCastSpell = 40; // not in the book
    g = Open();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->currentPage, 1);
}

TEST_F(Spellbook, CastsFromTheBookAndFromAnIconReachThePeer) {
    qxtest::TestShard shard;
    ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
    const auto casts = [&] {
        std::vector<Bytes> found;
        for (const Bytes& p : shard.ReceivedPackets())
            if (p[0] == 0x12) found.push_back(p);
        return found;
    };
    const auto command = [](std::uint8_t type, const std::string& text) {
        Bytes b{0x12, 0, static_cast<std::uint8_t>(text.size() + 5), type};
        qxtest::putText(b, text);
        b.push_back(0);
        return b;
    };
    Fill({3, 10});
    CSpellbookGump* g = Open();
    ASSERT_NE(g, nullptr);
    DoubleClick(g, 70, 50);
    ASSERT_TRUE(qxtest::PollClientUntil([&] { return casts().size() == 1; }));
    EXPECT_EQ(casts()[0], command(0x27, "3 1073742592"));
    EXPECT_EQ(g->minimized, 1);
    EXPECT_EQ(LastCastSpell, 2);

    // A press held on an icon past the double-click time casts nothing; a double click does.
    auto* icon = new CSpellIconGump(300, 300, 9);
    icon->AddToParent(nullptr);
    icon->OnLButtonDown(5, 5);
    clock->advance(platform::GetDoubleClickTime() + 1);
    icon->HandleMouseTick();
    icon->OnLButtonUp(5, 5);
    EXPECT_EQ(LastCastSpell, 2);
    DoubleClick(icon, 5, 5);
    EXPECT_EQ(LastCastSpell, 9);
    ASSERT_TRUE(qxtest::PollClientUntil([&] { return casts().size() >= 2; }));
    EXPECT_EQ(casts(), (std::vector<Bytes>{command(0x27, "3 1073742592"), command(0x56, "10")}));

    // Restored by a double click on the minimized book, then a cast from its spell page's icon.
    DoubleClick(g, 5, 5);
    EXPECT_EQ(g->minimized, 0);
    g->currentPage = 9;
    g->DrawPages();
    DoubleClick(g, 225 + 10, 50);
    ASSERT_TRUE(qxtest::PollClientUntil([&] { return casts().size() >= 3; }));
    EXPECT_EQ(casts().back(), command(0x27, "10 1073742592"));
    EXPECT_EQ(g->minimized, 1);
}

TEST_F(Spellbook, DraggingAnIconOutMakesOneIconCentredOnTheMouse) {
    Fill({5});
    CSpellbookGump* g = Open();
    ASSERT_NE(g, nullptr);
    g->currentPage = 9;
    g->DrawPages();
    const int bookX = g->x, bookY = g->y;
    g->OnLButtonDown(72, 50);
    EXPECT_EQ(g->draggedSpell, 4);
    g->HandleMouseDrag(76, 54);
    EXPECT_EQ(Icons(), 0) << "4 pixels do not drag";
    g->HandleMouseDrag(77, 50);
    ASSERT_EQ(Icons(), 1);
    auto* icon = static_cast<CSpellIconGump*>(CGumpManager::frontGump);
    ASSERT_TRUE(icon->IsSpellIconGump());
    EXPECT_STREQ(icon->name, "spellicon gump");
    EXPECT_EQ(icon->spellIndex, 4);
    EXPECT_EQ(icon->x + icon->width / 2, bookX + 77);
    EXPECT_EQ(icon->y + icon->height / 2, bookY + 50);
    EXPECT_EQ(MouseManager::GetCapture(), icon);
    EXPECT_EQ(icon->dragging, 1);
    EXPECT_EQ(g->x, bookX);
    EXPECT_EQ(g->y, bookY);
    EXPECT_EQ(g->pressed, 0);
    icon->HandleMouseDrag(icon->width / 2 + 30, icon->height / 2);
    EXPECT_EQ(icon->x + icon->width / 2, bookX + 107);
    icon->OnLButtonUp(0, 0);
    EXPECT_EQ(MouseManager::GetCapture(), nullptr);
    const int iconX = icon->x;

    // The same spell again brings the icon back to the front and under the mouse.
    g->BringToFront(false);
    clock->advance(platform::GetDoubleClickTime() + 1);
    g->HandleMouseTick();
    g->OnLButtonDown(72, 50);
    g->HandleMouseDrag(72, 60);
    EXPECT_EQ(Icons(), 1);
    EXPECT_EQ(CGumpManager::frontGump, icon);
    EXPECT_EQ(MouseManager::GetCapture(), icon);
    EXPECT_EQ(icon->x, iconX) << "it follows from the next mouse update";
    int mx = bookX + 72, my = bookY + 60;
    CGump::ScreenToGumpCoords(icon, mx, my);
    icon->HandleMouseDrag(mx, my);
    EXPECT_EQ(icon->x + icon->width / 2, bookX + 72);
    EXPECT_EQ(icon->y + icon->height / 2, bookY + 60);
    icon->OnLButtonUp(0, 0);

    // Close-all leaves icons in place; a right click removes one.
    CGumpManager::CloseAllClosable();
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(Icons(), 1);
    icon->OnRButtonUp(1, 1);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(Icons(), 0);
}

TEST_F(Spellbook, AmountsThatAreNoSpellAreListedNowhereAndDoNothing) {
    Fill({0, 2, 65, 100});
    CSpellbookGump* g = Open();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->pageCount, 12);
    EXPECT_EQ(g->IndexEntryAt(70, 48), 1);
    EXPECT_EQ(g->IndexEntryAt(70, 48 + RowHeight()), -1);
    for (int page = 1; page < 8; page += 2) {
        g->currentPage = page;
        for (int row = 0; row < 4; ++row)
            for (int x : {70, 230}) {
                const int k = g->IndexEntryAt(x, 48 + row * RowHeight());
                EXPECT_TRUE(k == -1 || k == 1) << page << " " << row;
            }
    }
    g->currentPage = 11; // the items of amounts 65 and 100
    g->DrawPages();
    EXPECT_FALSE(Inked(g, 62, 30, 182, 175));
    EXPECT_FALSE(Inked(g, 225, 30, 348, 175));
    g->OnLButtonDown(72, 50);
    EXPECT_EQ(g->draggedSpell, -1);
    g->OnLButtonUp(72, 50);
    g->OnLButtonDown(72, 50);
    g->OnLButtonUp(72, 50);
    g->OnLButtonDown(235, 50);
    g->OnLButtonUp(235, 50);
    g->OnLButtonDown(235, 50);
    g->OnLButtonUp(235, 50);
    EXPECT_EQ(Icons(), 0);
    EXPECT_EQ(LastCastSpell, -1);
    EXPECT_EQ(g->minimized, 0);

    g->currentPage = 9; // amount 0 on the left, SpellId 2 on the right
    g->DrawPages();
    EXPECT_FALSE(Inked(g, 62, 30, 182, 175));
    EXPECT_EQ(Pixel(g, 225, 40), IconColour(1));
}

TEST_F(Spellbook, AnItemEnteringTheOpenBookShowsItsPageAndASecondOpenMakesNoWindow) {
    Fill({1});
    CSpellbookGump* g = Open();
    ASSERT_NE(g, nullptr);
    g->currentPage = 9;
    g->DrawPages();
    EXPECT_EQ(g->pageCount, 9);
    EXPECT_FALSE(Inked(g, 225, 30, 348, 175));
    Dispatch(qxtest::ContainerAddPacket({0x40000310, 0x1F2E, 0, 5, 0, 0, kBook, 0}));
    EXPECT_EQ(g->pageCount, 10);
    EXPECT_EQ(g->currentPage, 9);
    DrawFrame();
    EXPECT_EQ(Pixel(g, 225, 40), IconColour(4)) << "composed by the next frame";

    EXPECT_EQ(Open(), g);
    int books = 0;
    for (CGump* w = CGumpManager::frontGump; w; w = w->nextSibling) books += w->IsSpellbookGump();
    EXPECT_EQ(books, 1);
    EXPECT_EQ(g->currentPage, 9) << "the page stays across redraws";

    // The server removing the book takes its window.
    Dispatch(qxtest::DeletePacket(kBook));
    CGumpManager::DrainDeferredDeletes();
    EXPECT_FALSE(MemoryManager::isLive(g));
}

// Hundreds of spells coming into the open book one by one and in a contents packet, the last cast
// one listed far below the first circle's page: the next frame shows every spread as a book opened
// fresh on those contents draws it, and the bookmark still marks the first circle.
TEST_F(Spellbook, ManySpellsComingInShowWhatAFreshBookShows) {
    LastCastSpell = 2;
    Fill({1, 9});
    CSpellbookGump* g = Open();
    ASSERT_NE(g, nullptr);
    std::uint32_t serial = 0x40000400;
    std::vector<qxtest::ContainedItem> contents;
    for (int i = 0; i < 200; ++i)
        contents.push_back({serial++, 0x1F2E, 0, static_cast<std::uint16_t>(9 + i % 56), 0, 0, kBook, 0});
    Dispatch(qxtest::ContentsPacket(contents));
    for (int i = 0; i < 300; ++i) {
        // Circle 1 often, some amounts that are no spell, the last cast spell last.
        const int id = i == 299 ? 3 : i % 3 == 0 ? 1 + i % 8 : i % 50 == 7 ? 0 : 1 + i % 64;
        Dispatch(qxtest::ContainerAddPacket({serial++, 0x1F2E, 0, static_cast<std::uint16_t>(id), 0, 0, kBook, 0}));
    }
    EXPECT_EQ(g->pageCount, 8 + 500);
    DrawFrame();
    EXPECT_EQ(g->currentPage, 1);
    EXPECT_EQ(Pixel(g, 184 + kBookmarkWidth / 2, 2 + kBookmarkHeight / 2), kBookmarkColour);

    const auto frame = [](const CSpellbookGump* b) {
        const FrameBitmap* f = b->Frame(0);
        return std::vector<Color16>(f->Pixels(), f->Pixels() + f->width * f->height);
    };
    const std::vector<int> spreads{1, 3, 5, 7, 9, 101, 507};
    std::vector<std::vector<Color16>> shown;
    for (int page : spreads) {
        if (page != 1) g->ShowPage(page);
        shown.push_back(frame(g));
    }
    CGumpManager::DeleteGump(g);
    CGumpManager::DrainDeferredDeletes();
    CSpellbookGump* fresh = Open();
    ASSERT_NE(fresh, nullptr);
    for (std::size_t i = 0; i < spreads.size(); ++i) {
        fresh->ShowPage(spreads[i]);
        EXPECT_TRUE(frame(fresh) == shown[i]) << "spread " << spreads[i];
    }
}

TEST_F(Spellbook, FramesOfAnIndexSpreadAndASpellSpread) {
    Fill({1, 9});
    CSpellbookGump* g = Open();
    ASSERT_NE(g, nullptr);
    const int h = RowHeight();
    EXPECT_TRUE(Inked(g, 62, 10, 182, 44)) << "INDEX and the circle name";
    EXPECT_TRUE(Inked(g, 62, 46, 182, 46 + h)) << "the first circle's entry";
    EXPECT_FALSE(Inked(g, 62, 46 + h, 182, 46 + 2 * h));
    EXPECT_TRUE(Inked(g, 225, 46, 348, 46 + h)) << "the second circle's entry";
    EXPECT_EQ(Pixel(g, kTabX[0] + 3, 180), IconColour(0));
    EXPECT_EQ(Pixel(g, kTabX[7] + 3, 180), IconColour(56));
    EXPECT_EQ(Pixel(g, 10, kBookHeight + 5), 0) << "the frame's last 20 rows stay empty";

    g->currentPage = 9;
    g->DrawPages();
    EXPECT_EQ(Pixel(g, 62, 40), IconColour(0));
    EXPECT_EQ(Pixel(g, 62 + kIconSize - 1, 40 + kIconSize - 1), IconColour(0));
    EXPECT_EQ(Pixel(g, 225, 40), IconColour(8));
    EXPECT_NE(Pixel(g, 62, kIconSize + 44), kPageColour) << "the divider";
    EXPECT_NE(Pixel(g, 181, kIconSize + 44), kPageColour) << "the divider reaches the page's right edge";
    EXPECT_EQ(Pixel(g, 182, kIconSize + 44), kPageColour) << "and is clipped there";
    EXPECT_TRUE(Inked(g, 62 + kIconSize + 6, 34, 182, 38 + 14)) << "the name beside the icon";
    EXPECT_TRUE(Inked(g, 62, kIconSize + 48, 182, kIconSize + 62)) << "Reagents:";
    EXPECT_TRUE(Inked(g, 62, kIconSize + 64, 182, kIconSize + 78)) << "the first reagent";
    EXPECT_TRUE(LeftCorner(g));
    EXPECT_FALSE(RightCorner(g));

    // Minimized, only the small picture is hit.
    MinimizeGump(g);
    EXPECT_TRUE(g->IsPointInside(kMinimizedWidth - 1, kMinimizedHeight - 1));
    EXPECT_FALSE(g->IsPointInside(kMinimizedWidth + 5, 5));
}

// The frame is 20 rows taller than the book's art: on the screen those rows show what lies behind
// the book, and a press there reaches it.
TEST_F(Spellbook, TheRowsBelowItsArtShowAndTakeWhatLiesBehind) {
    gumptest::TestGump* behind = gumptest::TopLevel("behind", 0, 0, 640, 480); // every pixel 0x7C00
    Fill({1, 9});
    CSpellbookGump* g = Open();
    ASSERT_NE(g, nullptr);
    MouseManager::OnMouseMove(0, 0); // the cursor out of the way
    platform::headless::ClearFrames();
    CGumpManager::DrawAllGumps({0, 0, 640, 480}, true);
    const auto& shown = platform::headless::Frames().at(0);
    for (int x : {10, kBookWidth / 2, kBookWidth - 10}) {
        EXPECT_EQ(shown.at(g->x + x, g->y + kBookHeight / 2), GetGumpArtPixel(CSpellbookGump::kBookArt, x, kBookHeight / 2)) << x;
        for (int y = kBookHeight; y < kBookHeight + 20; ++y)
            ASSERT_EQ(shown.at(g->x + x, g->y + y), 0x7C00) << x << "," << y;
    }
    MouseManager::OnLButtonDown(g->x + 10, g->y + kBookHeight + 5);
    EXPECT_EQ(MouseManager::GetCapture(), behind);
    MouseManager::OnLButtonUp(g->x + 10, g->y + kBookHeight + 5);
}

TEST_F(Spellbook, TheDesktopMakesIconsOfKnownSpellsAndTurnsARestoredBook) {
    const auto file = qxfix::DesktopFile(kPlayer).SpellIcon(10, 20, 70).SpellIcon(30, 40, 5).Bytes();
    RestoreDesktop(file);
    ASSERT_EQ(Icons(), 1);
    auto* icon = static_cast<CSpellIconGump*>(CGumpManager::frontGump);
    EXPECT_EQ(icon->spellIndex, 5);
    EXPECT_EQ(icon->x, 30);
    EXPECT_EQ(icon->width, kIconSize);

    Fill({1, 2, 3, 4});
    CSpellbookGump* g = Open();
    ASSERT_NE(g, nullptr);
    GetDesktopWindows().setSpellbookPage(g, 10);
    EXPECT_EQ(g->currentPage, 9);
    EXPECT_EQ(GetDesktopWindows().spellbookPage(g), 9);
    EXPECT_EQ(GetDesktopWindows().spellOfIcon(icon), 5);
}

// The client program: into the world, a double click on the spellbook one tile east of the book
// opens it in the middle of the play window on its index; a double click on the first entry casts
// the first spell from the book.
TEST(ClientSpellbook, TheShardsSpellbookOpensOnItsIndexAndAnEntryCasts) {
    qxtest::LoginShard shard;
    qxtest::ClientRunOptions run = qxtest::ClientRunOn(shard);
    run.script = qxtest::LogInLines();
    for (const std::string& line : qxtest::EnterWorldLines()) run.script.push_back(line);
    // The tile (+1, +2) from the player's lies half a column left and three rows down; its art stands
    // below the tile's top corner.
    const std::string book = std::to_string(319 - 22) + " " + std::to_string(242 + 76);
    const std::string entry = std::to_string(320 - kBookWidth / 2 + 70) + " " +
                              std::to_string(240 - (kBookHeight + 20) / 2 + 50);
    // Double clicks have both clicks in one step; the book opens with the shard's contents, and the
    // close waits until the shard has the cast.
    for (const std::string& line :
         std::vector<std::string>{"7000 click " + book, "7000 click " + book, "7000 await sent-3c", "7000 frame",
                                  "8500 click " + entry, "8500 click " + entry, "8500 await got-12", "9000 close"})
        run.script.push_back(line);
    const auto result = qxtest::RunClient(run);
    EXPECT_EQ(result.exitCode, 0);
    const std::vector<Bytes> casts = shard.Spellbook().Casts();
    ASSERT_EQ(casts.size(), 1u) << result.log();
    const std::string text(casts[0].begin() + 4, casts[0].end() - 1);
    EXPECT_EQ(casts[0][3], 0x27);
    EXPECT_EQ(text, "1 1073742592");
}

} // namespace
