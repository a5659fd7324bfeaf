// The shop window and its bill on a vendor of the generated install: amounts from clicks and held
// buttons, the stock changing under the list, signing and the replies, the server's answers, the
// gold of the status packet, fronting, and every way the two windows close.
#include "core/CApp.h"
#include "fixtures/ContainerArt.h"
#include "fixtures/ShopArt.h"
#include "fixtures/WorldWriter.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "gumps/TextManager.h"
#include "net/DispatchTable.h"
#include "net/StatusHandlers.h"
#include "net/TargetHandlers.h"
#include "platform/clock.h"
#include "render/Blitters.h"
#include "render/DrawManager.h"
#include "render/FontManager.h"
#include "support/ClientLogin.h"
#include "support/GumpTestSupport.h"
#include "support/ShardItems.h"
#include "support/ShardShop.h"
#include "support/StatusPackets.h"
#include "support/WorldPackets.h"
#include "windows/ShopGump.h"
#include "world/MapManager.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/Objects.h"
#include "world/TileData.h"
#include "world/WorldSeams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

using qxtest::Bytes;
using qxtest::kVendorSerial;

// What the world code hands to its packet sink, one entry per packet, in sending order. It is a
// global because the sink is a plain function; SetUp empties it so that no test sees an earlier
// test's packets.
std::vector<Bytes> g_sent;
// Copies the bytes, since a span does not own them and the tests read them after the sending call
// has returned.
void capture(std::span<std::uint8_t> p) { g_sent.emplace_back(p.begin(), p.end()); }

// The vendor's goods in the order the shop lists them. The first four come from the stock worn on
// layer 26, the table from the one on layer 27.
constexpr std::uint32_t kInk = 0x40000C10, kArrows = 0x40000C11, kCloak = 0x40000C12, kPack = 0x40000C13,
                        kTable = 0x40000C20, kPlayer = 0x1000;
// Press points of the first three rows of the list (each row 44 high with its 18-pixel band).
constexpr int kRowX = 100, kRow0 = 80, kRow1 = 140, kRow2 = 200;

// Fixture with a player, a vendor standing beside him and the stock priced. Tests drive the
// windows by calling their mouse handlers directly, so x and y are relative to the window that is
// called.
class Shop : public ::testing::Test {
protected:
    // The tile data is loaded before any object is made, and the vendor comes last because it is
    // placed next to the player. A fatal failure in here makes gtest skip the test body, so tests
    // may use vendor without checking it.
    void SetUp() override {
        gumptest::Start();
        TileData::LoadImage(qxfix::MakeTileDataFile(qxfix::WorldTileData()));
        SetWorldPacketSink(&capture);
        g_sent.clear();
        pPlayerObject = new CPlayerMobile(kPlayer, 400, 0);
        MapManager::position = {100, 100, 0};
        pPlayerObject->AddToWorld(100, 100, 0);
        DrawManager::RecenterTable();
        // The signing test measures this name to know how far the signature has to be revealed.
        std::snprintf(CApp::name, sizeof CApp::name, "%s", "Hero");
        vendor = AddVendor(kVendorSerial);
        ASSERT_NE(vendor, nullptr);
    }
    // The windows close while the sink is still set, so anything sent on the way out still lands
    // in g_sent.
    void TearDown() override {
        gumptest::CloseWindowsAndWorld();
        SetWorldPacketSink(nullptr);
    }

    // A vendor beside the player with the shard's stock, priced.
    static CMobile* AddVendor(std::uint32_t serial) {
        CObjectManager::HandleMove(serial, 400, 0, 0, 101, 100, 0, 4, 0, 0);
        // The first vendor wears the shard's own two container serials. A vendor with the next
        // serial gets each of them plus 2, so its containers are not the first vendor's.
        const std::uint32_t stocks[] = {qxtest::kStockSerial + (serial - kVendorSerial) * 2,
                                        qxtest::kOneEachStockSerial + (serial - kVendorSerial) * 2};
        // The layer decides how the goods sell: 26 holds goods sold by amount, 27 goods of which
        // one at most can be billed. The buy packet names the layer with each line.
        CObjectManager::HandleEquip(stocks[0], qxfix::shop::kStockGraphic, 0, 26, serial, 0);
        CObjectManager::HandleEquip(stocks[1], qxfix::shop::kStockGraphic, 0, 27, serial, 0);
        // Does nothing for a second vendor, whose containers therefore stay empty.
        Stock(serial);
        // The vendor is looked up again by serial and cast only once it is known to be a mobile;
        // otherwise null goes back and SetUp's check fails.
        CDynamicObj* o = CObjectManager::FindObject(serial);
        return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
    }
    // Sends the stock of the vendor (the shard's, for the first vendor) with its prices.
    static void Stock(std::uint32_t serial = kVendorSerial) {
        if (serial != kVendorSerial) return;
        // The place runs on across both containers and becomes the x position of the item. The
        // list follows that position, so the rows come out in the order of VendorStock.
        std::uint16_t place = 1;
        for (const qxtest::StockListing& s : qxtest::VendorStock())
            CObjectManager::HandleAddToContainer(s.serial, s.graphic, 0, s.amount, place++, 1, s.container, s.hue);
        // The prices follow once the goods are in their containers, with one packet for each
        // container.
        for (std::uint32_t c : {qxtest::kStockSerial, qxtest::kOneEachStockSerial})
            HandleShopPrices(qxtest::AsHandled(qxtest::ShopPricesPacket(c, qxtest::VendorStock())));
    }
    // Opens gump 48 on the vendor, as the server's open packet does in Restock. If the shop is
    // already open, the same window comes back.
    CShopGump* Open() {
        CGump* g = CGumpManager::OpenGump(vendor, 48, nullptr, false);
        return g && g->IsShopGump() ? static_cast<CShopGump*>(g) : nullptr;
    }
    // Opening a sell list leaves the bill in front with the list right behind it, so the list is
    // the front window's next sibling. Returns null if that is not a shop window.
    CShopGump* OpenSell(std::vector<SellEntry> entries) {
        GetShopTradeWindows().OpenSellList(vendor, entries);
        CGump* g = CGumpManager::frontGump ? CGumpManager::frontGump->nextSibling : nullptr;
        return g && g->IsShopGump() ? static_cast<CShopGump*>(g) : nullptr;
    }
    // One click that moves the fake clock by 80 in all, 40 held and 40 after, so two in a row are
    // close enough to be a double click.
    void Press(CGump* g, int x, int y) {
        g->OnLButtonDown(x, y);
        clock->advance(40);
        g->OnLButtonUp(x, y);
        clock->advance(40);
    }
    // Called repeatedly, this gives evenly spaced presses, yet they count in pairs: twenty presses
    // are ten double clicks, as the test of the first ten amounts shows.
    void DoubleClick(CGump* g, int x, int y) {
        Press(g, x, y);
        Press(g, x, y);
    }
    // Gives 0 when the serial has no line, so a removed line reads as an amount of 0.
    static int Amount(const CShopGump* shop, std::uint32_t serial) {
        for (const ShopLine& l : shop->lines)
            if (l.serial == serial) return l.amount;
        return 0;
    }
    // Finds the plus or minus button of a line. These buttons carry the item's serial as their id,
    // and the art tells the two apart. Null means the bill has no such button, as after the line
    // is gone.
    static CButtonGump* LineButton(CBillGump* bill, std::uint32_t serial, int art) {
        for (CGump* g = bill->firstChild; g; g = g->nextSibling)
            if (g->IsButtonGump() && g->art == art && static_cast<CButtonGump*>(g)->buttonId == static_cast<int>(serial))
                return static_cast<CButtonGump*>(g);
        return nullptr;
    }
    // Counts the windows of that name in the top-level list. The gumptest function of the same
    // name is another thing: the tests use it to put a covering window in front.
    static int TopLevel(const char* name) {
        int n = 0;
        for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling) n += std::strcmp(g->name, name) == 0;
        return n;
    }
    // Texts from oldest to newest, so back() is the latest message.
    static std::vector<std::string> Journal() {
        std::vector<std::string> out;
        for (const JournalEntry* e = TextManager::Oldest(); e; e = TextManager::Next(e)) out.push_back(e->text);
        return out;
    }

    // gtest builds a new fixture for each test, so each one starts at 100000 and time moves only
    // when a test advances it.
    platform::ScopedFakeClock clock{100000};
    CMobile* vendor = nullptr;
};

// The bill sits 170 to the right of the list and 214 below it: 150 + 170 = 320 and 5 + 214 = 219.
// The drag and sell tests rely on the same offset.
TEST_F(Shop, OpensWithTheStockInListOrderAndTheBillBelowRight) {
    CShopGump* shop = Open();
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->x, 150);
    EXPECT_EQ(shop->y, 5);
    CBillGump* bill = shop->Bill();
    ASSERT_NE(bill, nullptr);
    EXPECT_EQ(bill->x, 320);
    EXPECT_EQ(bill->y, 219);
    // The vendor's link is what lets a second open find the window; the closing tests check that
    // it is cleared.
    EXPECT_EQ(vendor->linkedGump[0], shop);
    std::vector<std::uint32_t> rows;
    for (const CShopGump::Row& r : shop->Rows()) rows.push_back(r.item->serial);
    EXPECT_EQ(rows, (std::vector<std::uint32_t>{kInk, kArrows, kCloak, kPack, kTable}));
    Press(shop, kRowX, kRow1);
    EXPECT_EQ(shop->selectedSerial, kArrows);
    // Opening again fronts the same window.
    EXPECT_EQ(Open(), shop);
    EXPECT_EQ(TopLevel("shop gump"), 1);
}

TEST_F(Shop, TenDoubleClicksOnARowAddOneNineTimesThenTwo) {
    CShopGump* shop = Open();
    std::vector<int> amounts;
    for (int i = 0; i < 10; ++i) {
        DoubleClick(shop, kRowX, kRow0);
        amounts.push_back(Amount(shop, kInk));
    }
    // The tenth double click brings the counter to 10, where the step becomes 2, so the amount
    // goes from 9 to 11.
    EXPECT_EQ(amounts, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 11}));
    EXPECT_EQ(shop->Bill()->total, 11 * 5);
    // A scroll button resets the count.
    auto* down = shop->firstChild;
    while (down && !(down->IsButtonGump() && down->y == 192)) down = down->nextSibling;
    // The search above knows the button by its y of 192 among the list's children and ends at null
    // if there is none.
    ASSERT_NE(down, nullptr);
    Press(down, 1, 1);
    EXPECT_EQ(shop->repeatCounter, 0);
}

// The counter goes up first and the step follows from the new value: below 10 it is 1, from 10 it
// is 2, from 20 it is 5 and from 50 it is 10. A counter at 9 becomes 10 and already gives 2.
TEST(ShopSteps, TheRepeatCounterGivesOneTwoFiveAndTenAndStopsAtAHundred) {
    // A plain CGump will do, because the counter belongs to the base class; the list and the bill
    // each keep their own.
    CGump window;
    struct Case {
        int before, step, after;
    };
    // The cases sit on both sides of each threshold, and the last two show the counter reaching
    // 100 and staying there.
    for (const Case c : {Case{0, 1, 1}, Case{8, 1, 9}, Case{9, 2, 10}, Case{18, 2, 19}, Case{19, 5, 20}, Case{48, 5, 49},
                         Case{49, 10, 50}, Case{99, 10, 100}, Case{100, 10, 100}}) {
        window.repeatCounter = c.before;
        EXPECT_EQ(ShopRepeatStep(&window), c.step) << c.before;
        EXPECT_EQ(window.repeatCounter, c.after) << c.before;
    }
}

TEST_F(Shop, HoldingPlusAcceleratesAndNeverPassesTheStockOr999) {
    CShopGump* shop = Open();
    DoubleClick(shop, kRowX, kRow1); // arrows, 200 in stock
    CBillGump* bill = shop->Bill();
    CButtonGump* plus = LineButton(bill, kArrows, CBillGump::kPlusArt);
    ASSERT_NE(plus, nullptr);
    // The press fires once; after five ticks every tick fires again.
    std::vector<int> amounts;
    // This press is fire 1, and it comes before any tick.
    plus->OnLButtonDown(2, 2);
    amounts.push_back(Amount(shop, kArrows));
    // The waiting ticks add nothing. The loop after them starts at fire 2, so amounts[n - 1] is
    // the amount after fire n.
    for (int i = 0; i < 5; ++i) plus->HandleMouseTick();
    for (int fired = 2; fired <= 60; ++fired) {
        plus->HandleMouseTick();
        amounts.push_back(Amount(shop, kArrows));
    }
    plus->OnLButtonUp(2, 2);
    // Letting go resets the bill's counter, so the next hold starts again with single steps. The
    // double click above had counted on the list's counter, which is why the hold began from zero.
    EXPECT_EQ(bill->repeatCounter, 0);
    // The line held 1; the fires added 1 (x9 from the first), 2 from the 10th, 5 from the 20th, 10 from the 50th.
    struct Case {
        std::size_t fire;
        int amount;
    };
    // Traced: 1 + 9 = 10, ten twos make 30, thirty fives make 180, and two tens reach 200 at fire
    // 51. The later fires stay at the stock of 200.
    for (const Case c : {Case{1, 2}, Case{9, 10}, Case{10, 12}, Case{19, 30}, Case{20, 35}, Case{49, 180},
                         Case{50, 190}, Case{51, 200}, Case{60, 200}})
        EXPECT_EQ(amounts[c.fire - 1], c.amount) << "fire " << c.fire;

    // A sell entry offered 5000 times stops at 999.
    CShopGump* sell = OpenSell({{0x40000D01, 0x0F3F, 0, 5000, 1, "arrows"}});
    // The entry's fourth value is the amount offered and the fifth the price.
    ASSERT_NE(sell, nullptr);
    DoubleClick(sell, kRowX, kRow0);
    CButtonGump* sellPlus = LineButton(sell->Bill(), 0x40000D01, CBillGump::kPlusArt);
    ASSERT_NE(sellPlus, nullptr);
    sellPlus->OnLButtonDown(2, 2);
    // Five silent ticks leave 295 fires, 296 with the press. Unlimited they would bring the line
    // to 180 + 247 * 10 = 2650, still under the 5000 on offer, so a result of 999 can come only
    // from the fixed limit.
    for (int i = 0; i < 300; ++i) sellPlus->HandleMouseTick();
    sellPlus->OnLButtonUp(2, 2);
    EXPECT_EQ(Amount(sell, 0x40000D01), 999);
}

TEST_F(Shop, ALayer27ItemNeverGoesAboveOne) {
    CShopGump* shop = Open();
    // Four steps pass the four goods of layer 26, so the table becomes the top row and the presses
    // at kRow0 hit it.
    for (int i = 0; i < 4; ++i) shop->ScrollList(1);
    EXPECT_EQ(shop->topSerial, kTable);
    DoubleClick(shop, kRowX, kRow0);
    DoubleClick(shop, kRowX, kRow0);
    EXPECT_EQ(Amount(shop, kTable), 1);
    CButtonGump* plus = LineButton(shop->Bill(), kTable, CBillGump::kPlusArt);
    ASSERT_NE(plus, nullptr);
    plus->OnLButtonDown(2, 2);
    // After the five silent ticks 25 more fires follow the press, and none of them may raise the
    // amount.
    for (int i = 0; i < 30; ++i) plus->HandleMouseTick();
    plus->OnLButtonUp(2, 2);
    EXPECT_EQ(Amount(shop, kTable), 1);
    // One table at 120, which shows that the refused additions did not reach the total either.
    EXPECT_EQ(shop->Bill()->total, 120);
}

TEST_F(Shop, MinusToZeroRemovesTheLineAndTheTopMovesOn) {
    CShopGump* shop = Open();
    // One of each, so a single press on a minus button takes a line to zero.
    for (int y : {kRow0, kRow1, kRow2}) DoubleClick(shop, kRowX, y);
    CBillGump* bill = shop->Bill();
    ASSERT_EQ(shop->lines.size(), 3u);
    bill->ScrollLines(1);
    ASSERT_EQ(bill->topLine, 1);
    // The press removes the line and with it the button, which goes once its callback returns.
    const auto minus = [&](std::uint32_t serial) {
        CButtonGump* b = LineButton(bill, serial, CBillGump::kMinusArt);
        ASSERT_NE(b, nullptr);
        // Only the press is sent. The button must not be touched afterwards, so there is no
        // matching release.
        b->OnLButtonDown(2, 2);
    };
    minus(kArrows); // the top line goes: the next one takes its place
    EXPECT_EQ(Amount(shop, kArrows), 0);
    ASSERT_EQ(shop->lines.size(), 2u);
    // The index stays while the lines move up, so the same top line number now means the cloak.
    EXPECT_EQ(bill->topLine, 1);
    EXPECT_EQ(shop->lines[1].serial, kCloak);
    EXPECT_EQ(LineButton(bill, kArrows, CBillGump::kMinusArt), nullptr);
    minus(kCloak); // the last line goes: the previous one is the top
    // With one line left, index 1 would be past the end, so the top steps back to 0.
    EXPECT_EQ(bill->topLine, 0);
    EXPECT_EQ(shop->lines.size(), 1u);
    EXPECT_EQ(bill->total, 5);
}

TEST_F(Shop, ClearEmptiesTheBillAndOnAnEmptyBillOnlyResetsTheThumb) {
    CShopGump* shop = Open();
    CBillGump* bill = shop->Bill();
    // The thumb is moved by hand, because with no lines to scroll its position is the one thing
    // that Clear can visibly change.
    bill->thumb->y = 100;
    bill->Clear();
    EXPECT_EQ(bill->thumb->y, bill->thumb->minY);
    EXPECT_TRUE(shop->lines.empty());
    DoubleClick(shop, kRowX, kRow0);
    DoubleClick(shop, kRowX, kRow1);
    bill->Clear();
    EXPECT_TRUE(shop->lines.empty());
    EXPECT_EQ(bill->total, 0);
    // The line's buttons go with it; one left behind would still carry the serial of a line that
    // no longer exists.
    EXPECT_EQ(LineButton(bill, kInk, CBillGump::kPlusArt), nullptr);
}

TEST_F(Shop, AShrunkOrRemovedStockItemChangesTheListWithItsMessage) {
    CShopGump* shop = Open();
    DoubleClick(shop, kRowX, kRow0);
    DoubleClick(shop, kRowX, kRow0);
    DoubleClick(shop, kRowX, kRow0);
    DoubleClick(shop, kRowX, kRow1);
    ASSERT_EQ(Amount(shop, kInk), 3);
    CDynamicObj* ink = CObjectManager::FindObject(kInk);
    auto* stock = static_cast<CContainerObj*>(CObjectManager::FindObject(qxtest::kStockSerial));
    // The amount is changed directly on the object, so the windows have to be told by the call
    // that follows. The delete further down reaches the list by itself.
    ink->amount = 2;
    GetWorldWindows().VendorStockChanged(stock, ink);
    EXPECT_EQ(Amount(shop, kInk), 2);
    CObjectManager::HandleDelete(kArrows);
    EXPECT_EQ(Amount(shop, kArrows), 0);
    const std::vector<std::string> journal = Journal();
    ASSERT_GE(journal.size(), 2u);
    // The shrunk line was reported first and the removed one second, so they are the last two
    // entries of the journal. The size check above keeps the index from wrapping below zero.
    EXPECT_EQ(journal[journal.size() - 2], "a bottle of ink dropped to quantity (2).");
    EXPECT_EQ(journal.back(), "Item removed from shopping list.");
    EXPECT_EQ(shop->Bill()->total, 2 * 5);

    // A window whose reply went out is not checked.
    shop->replySent = true;
    // The line stays at 2 although its item is gone: after the reply the bill stands for what was
    // sent and no longer follows the stock.
    CObjectManager::HandleDelete(kInk);
    EXPECT_EQ(Amount(shop, kInk), 2);
}

TEST_F(Shop, ASellWindowIsNotCheckedAgainstTheStock) {
    // The entry uses the serial of an item that is in the vendor's stock on purpose. Deleting that
    // item would change the line if sell windows were checked like buy windows.
    CShopGump* sell = OpenSell({{kInk, 0x0F3F, 0, 4, 7, "ink"}});
    ASSERT_NE(sell, nullptr);
    EXPECT_EQ(sell->x, 100);
    EXPECT_EQ(sell->y, 0);
    EXPECT_EQ(CGumpManager::frontGump, sell->Bill()) << "the bill comes to the front";
    DoubleClick(sell, kRowX, kRow0);
    ASSERT_EQ(Amount(sell, kInk), 1);
    CObjectManager::HandleDelete(kInk);
    EXPECT_EQ(Amount(sell, kInk), 1);
    EXPECT_EQ(sell->Bill()->total, 7);
}

TEST_F(Shop, SigningRevealsSixPixelsAnUpdateThenSendsTheBuyPacketOnce) {
    CShopGump* shop = Open();
    DoubleClick(shop, kRowX, kRow0);
    for (int i = 0; i < 2; ++i) DoubleClick(shop, kRowX, kRow1);
    CBillGump* bill = shop->Bill();
    // The accept button is the child button with x = 34; the loop ends at null if there is none.
    CGump* accept = bill->firstChild;
    while (accept && !(accept->IsButtonGump() && accept->x == 34)) accept = accept->nextSibling;
    ASSERT_NE(accept, nullptr);
    accept->OnLButtonDown(1, 1);
    accept->OnLButtonUp(1, 1);
    ASSERT_TRUE(bill->signing);
    int w = 0, h = 0, baseline = 0;
    FontManager::GetStringExtent(5, "Hero", w, h, baseline);
    // The signature is revealed up to the name's width in font 5 plus 2, but never beyond 124.
    const int full = std::min(w + 2, 124);
    std::vector<int> revealed;
    // The bound of 100 ends the loop if signing never finishes; 124 pixels at 6 an update take at
    // most 21 updates.
    while (bill->signing && revealed.size() < 100) {
        EXPECT_TRUE(g_sent.empty());
        bill->Update();
        revealed.push_back(bill->revealed);
        // While it is signed the list keeps still.
        if (!bill->signing) break;
        // Both the double click and the clear must be ignored. If either got through, the amounts
        // in the packet compared below would differ.
        DoubleClick(shop, kRowX, kRow0);
        bill->Clear();
    }
    ASSERT_GE(revealed.size(), 2u);
    // The last entry is left out, because the final update is cut to the full width and need not
    // be a multiple of 6.
    for (std::size_t i = 0; i + 1 < revealed.size(); ++i) EXPECT_EQ(revealed[i], 6 * static_cast<int>(i + 1));
    EXPECT_EQ(revealed.back(), full);
    // Further updates after the signature is complete must not send the reply a second time.
    for (int i = 0; i < 5; ++i) bill->Update();
    ASSERT_EQ(g_sent.size(), 1u);
    // The length 0x16 is 22: the id and length take 3 bytes, the vendor 4, the flag 1, and two
    // lines take 7 each for layer, serial and amount.
    Bytes expected{0x3B, 0x00, 0x16};
    qxtest::put32(expected, kVendorSerial);
    qxtest::put8(expected, 2);
    for (auto [serial, amount] : {std::pair{kInk, 1}, std::pair{kArrows, 2}}) {
        qxtest::put8(expected, 26);
        qxtest::put32(expected, serial);
        qxtest::put16(expected, static_cast<std::uint32_t>(amount));
    }
    EXPECT_EQ(g_sent[0], qxtest::AsHandled(expected));
    EXPECT_TRUE(shop->replySent);
}

TEST_F(Shop, ASellBillSendsItsLinesAndAnEmptyNameSignsAsNoName) {
    // An empty name has nothing to reveal, so signing writes "NoName" into CApp::name itself, and
    // the test reads it back there.
    CApp::name[0] = 0;
    CShopGump* sell = OpenSell({{0x40000D01, 0x0F3F, 0, 10, 2, "arrows"}, {0x40000D02, 0x0E75, 0, 1, 9, "a pack"}});
    ASSERT_NE(sell, nullptr);
    // The second row is billed first, so the packet's order shows that lines go out in the order
    // they were billed and not in the order of the list.
    DoubleClick(sell, kRowX, kRow1);
    DoubleClick(sell, kRowX, kRow0);
    DoubleClick(sell, kRowX, kRow0);
    CBillGump* bill = sell->Bill();
    EXPECT_EQ(bill->total, 9 + 2 * 2);
    bill->Accept();
    for (int i = 0; i < 40 && bill->signing; ++i) bill->Update();
    EXPECT_STREQ(CApp::name, "NoName");
    ASSERT_EQ(g_sent.size(), 1u);
    // The length 0x15 is 21: 3 for the id and length, 4 for the vendor, 2 for the line count and 6
    // for each line. Unlike a buy line, a sell line has no layer byte, and the count takes 16
    // bits.
    Bytes expected{0x9F, 0x00, 0x15};
    qxtest::put32(expected, kVendorSerial);
    qxtest::put16(expected, 2);
    for (auto [serial, amount] : {std::pair{0x40000D02u, 1}, std::pair{0x40000D01u, 2}}) {
        qxtest::put32(expected, serial);
        qxtest::put16(expected, static_cast<std::uint32_t>(amount));
    }
    EXPECT_EQ(g_sent[0], qxtest::AsHandled(expected));
}

TEST_F(Shop, BuyStateOneEmptiesTheBillForAnotherReplyAndStateZeroClosesBoth) {
    CShopGump* shop = Open();
    DoubleClick(shop, kRowX, kRow0);
    CBillGump* bill = shop->Bill();
    bill->Accept();
    for (int i = 0; i < 40 && bill->signing; ++i) bill->Update();
    ASSERT_TRUE(shop->replySent);
    // State 1 keeps the windows open and readies them for another reply: replySent is dropped, and
    // the lines, total and signature are cleared.
    HandleVendorBuyState(qxtest::AsHandled(qxtest::VendorBuyStatePacket(kVendorSerial, 1)));
    EXPECT_FALSE(shop->replySent);
    EXPECT_TRUE(shop->lines.empty()) << "the signed bill cannot be bought twice";
    EXPECT_EQ(bill->revealed, 0);
    EXPECT_EQ(bill->total, 0);
    // State 0 closes the pair and clears the vendor's link.
    HandleVendorBuyState(qxtest::AsHandled(qxtest::VendorBuyStatePacket(kVendorSerial, 0)));
    EXPECT_EQ(TopLevel("shop gump"), 0);
    EXPECT_EQ(TopLevel("bill gump"), 0);
    EXPECT_EQ(vendor->linkedGump[0], nullptr);
}

TEST_F(Shop, TheStatusPacketsGoldShowsWholeOnTheBill) {
    CShopGump* shop = Open();
    qxtest::StatusBlock stats;
    stats.gold = 100000;
    HandleMobileStatus(qxtest::AsHandled(qxtest::MobileStatusPacket(kPlayer, "Hero", 10, 10, false, stats)));
    EXPECT_EQ(shop->gold, 100000u);
    // The windows are drawn before the frame is read, so its pixels include the new gold.
    CGumpManager::DrawAllGumps(ScreenRect{0, 0, g_screenWidth, g_screenHeight}, false);
    // The bill shows "100000" where the gold goes.
    const FrameBitmap* frame = shop->Bill()->Frame(0);
    // The expected picture is built from the same bill art with the number drawn on it at the same
    // place, in the same font and hue.
    std::vector<Color16> expected(static_cast<std::size_t>(frame->width) * frame->height, 0);
    DrawGumpArt(BlitSpanCopy, CBillGump::kBuyArt, 0, 0, expected.data(), frame->width, frame->height);
    int w = 0, h = 0, baseline = 0;
    FontManager::GetStringExtent(9, "100000", w, h, baseline);
    ASSERT_GT(w, 0);
    FontManager::DrawString(188, 171 + baseline, 9, 902, "100000", expected.data(), frame->width,
                            {0, 0, frame->width, frame->height});
    // Compares just the box around the number, 8 pixels wider than the text so that an extra digit
    // would show, and cut at the frame's edge.
    for (int y = 171; y < 171 + h; ++y)
        for (int x = 188; x < std::min(188 + w + 8, static_cast<int>(frame->width)); ++x)
            ASSERT_EQ(frame->Pixels()[y * frame->width + x], expected[static_cast<std::size_t>(y) * frame->width + x])
                << x << "," << y;
}

TEST_F(Shop, BringingTheShopToTheFrontFrontsItsBill) {
    CShopGump* shop = Open();
    // The cover takes the front, so the call below has something to rise above.
    gumptest::TopLevel("cover", 0, 0, 10, 10);
    ASSERT_NE(CGumpManager::frontGump, shop);
    shop->BringToFront(false);
    EXPECT_EQ(CGumpManager::frontGump, shop->Bill());
    // The order counts as well: the bill is in front and the list directly behind it.
    EXPECT_EQ(shop->Bill()->nextSibling, shop);
    // A press on the bill fronts both too.
    gumptest::TopLevel("cover", 0, 0, 10, 10);
    shop->Bill()->OnLButtonDown(5, 5);
    shop->Bill()->OnLButtonUp(5, 5);
    EXPECT_EQ(CGumpManager::frontGump, shop->Bill());
}

TEST_F(Shop, DraggingEitherWindowMovesBoth) {
    CShopGump* shop = Open();
    CBillGump* bill = shop->Bill();
    shop->OnLButtonDown(10, 10);
    // From (10, 10) to (30, 20) is a move of 20 and 10, so the list goes from 150 to 170 and the
    // bill from (320, 219) to (340, 229).
    shop->HandleMouseDrag(30, 20);
    shop->OnLButtonUp(30, 20);
    EXPECT_EQ(shop->x, 170);
    EXPECT_EQ(bill->x, 340);
    EXPECT_EQ(bill->y, 229);
    bill->OnLButtonDown(10, 10);
    bill->HandleMouseDrag(0, 5);
    bill->OnLButtonUp(0, 5);
    // After a drag that started on the bill, the offset of 170 and 214 between the two must still
    // hold.
    EXPECT_EQ(shop->x, bill->x - 170);
    EXPECT_EQ(shop->y, bill->y - 214);
}

TEST_F(Shop, EveryCloseTakesBothWindowsOnce) {
    // Opens the pair and checks that both windows are there, so that closed() cannot pass on
    // windows that were never open.
    const auto open = [&] {
        CShopGump* s = Open();
        EXPECT_EQ(TopLevel("shop gump") + TopLevel("bill gump"), 2);
        return s;
    };
    const auto closed = [&](const char* how) {
        // Closing may leave the delete for later, so the pending ones are carried out before the
        // windows are counted.
        CGumpManager::DrainDeferredDeletes();
        EXPECT_EQ(TopLevel("shop gump") + TopLevel("bill gump"), 0) << how;
        EXPECT_EQ(vendor->linkedGump[0], nullptr) << how;
        Stock(); // the closing window emptied the stock
    };
    open()->OnRButtonUp(1, 1);
    closed("right click on the shop");
    open()->Bill()->OnRButtonUp(1, 1);
    closed("right click on the bill");
    {
        // The second click reaches the bill through s, after the first has already closed the
        // list. That works only if windows closed inside the scope live until it ends, and the
        // pair must still be deleted just once.
        GumpCallbackScope scope;
        CShopGump* s = open();
        s->OnRButtonUp(1, 1);
        s->Bill()->OnRButtonUp(1, 1);
    }
    closed("both in one callback");
    open();
    CGumpManager::CloseAllGumps();
    closed("close all");
    open();
    CGumpManager::CloseAllClosable();
    closed("close all closable");

    // Another vendor's shop replaces the open one.
    open();
    // This vendor has its own serial and empty containers, which is enough to open a shop.
    CMobile* other = AddVendor(kVendorSerial + 1);
    CGump* second = CGumpManager::OpenGump(other, 48, nullptr, false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(TopLevel("shop gump"), 1);
    EXPECT_EQ(TopLevel("bill gump"), 1);
    EXPECT_EQ(vendor->linkedGump[0], nullptr);
    CGumpManager::DeleteGump(second);
    // The first vendor's shop closed when it was replaced, so its stock has to be sent again
    // before the next opening.
    Stock();

    // The vendor leaving the world takes its shop.
    open();
    // The vendor goes away here, so the windows are counted directly: closed() would read the
    // vendor's link and stock him again.
    CObjectManager::HandleDelete(kVendorSerial);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(TopLevel("shop gump") + TopLevel("bill gump"), 0);
    // The goods leave the world along with the vendor.
    EXPECT_EQ(CObjectManager::FindObject(kInk), nullptr);
}

// The client program: into the world, a double click on the shopkeeper three tiles south and two
// west of the player opens its shop; a double click on the first row puts a bottle of ink on the
// bill, and the accept corner signs it: the buy packet reaches the shard, whose answer closes both.
TEST(ClientShop, TheShopkeepersShopSellsABottleToTheShard) {
    qxtest::LoginShard shard;
    qxtest::ClientRunOptions run = qxtest::ClientRunOn(shard);
    run.script = qxtest::LogInLines();
    for (const std::string& line : qxtest::EnterWorldLines()) run.script.push_back(line);
    // The shopkeeper's body, 40 pixels above its tile's point.
    const std::string vendor = std::to_string(319 - 5 * 22) + " " + std::to_string(242 + 22 - 40);
    // Screen points are the window's opening place plus a point inside it: the row at (250, 85)
    // and, below, the accept box at (364, 426). They hold as long as nothing moves the windows.
    const std::string row = std::to_string(150 + kRowX) + " " + std::to_string(5 + kRow0);
    const std::string accept = std::to_string(320 + 44) + " " + std::to_string(219 + 207);
    // Double clicks have both clicks in one step; the shop opens with the shard's last packet, and
    // the close waits until the shard has the bill.
    for (const std::string& line :
         std::vector<std::string>{"7000 click " + vendor, "7000 click " + vendor, "7000 await sent-24", "7000 frame",
                                  "8500 click " + row, "8500 click " + row, "8500 frame", "9500 click " + accept,
                                  "9500 await-running got-3b", "10000 close"})
        run.script.push_back(line);
    const auto result = qxtest::RunClient(run);
    EXPECT_EQ(result.exitCode, 0);
    const std::vector<Bytes> bills = shard.Shop().Received();
    // The client's log is printed on failure, since the run itself happens behind RunClient.
    ASSERT_EQ(bills.size(), 1u) << result.log();
    Bytes expected{0x3B, 0x00, 0x0F};
    qxtest::put32(expected, kVendorSerial);
    qxtest::put8(expected, 2);
    qxtest::put8(expected, 26);
    qxtest::put32(expected, kInk);
    qxtest::put16(expected, 1);
    // Compared with the plain bytes, as these come from the shard's side of the connection;
    // packets caught by the sink are compared through AsHandled.
    EXPECT_EQ(bills[0], expected);
}

} // namespace

namespace {

// A vendor restocking as a server does, through the dispatch: list n's five items (new serials) in
// 0x3C, their prices in 0x74 and the shop opened again (0x24, gump 48). The player clicks through
// the mouse manager.
class Restock : public Shop {
protected:
    void SetUp() override {
        Shop::SetUp();
        MouseManager::startup();
        // Only the stock the lists send.
        CObjectManager::HandleDelete(qxtest::kOneEachStockSerial);
    }
    // The first byte is the packet id and picks the handler, so these tests also cover the
    // dispatch table. The local copy keeps the bytes alive during the call.
    static void Dispatch(const Bytes& packet) {
        const Bytes p = qxtest::AsHandled(packet);
        GetPacketHandler(p[0])(p);
    }
    // Lists are 16 serials apart and use five each, so no two lists share one. Item 4 of list 1 is
    // 0x40010014.
    static std::uint32_t Serial(int n, int k) { return 0x40010000u + static_cast<std::uint32_t>(n * 16 + k); }
    static std::string Name(int n, int k) { return "list " + std::to_string(n) + " item " + std::to_string(k); }
    // Names the list as well as the item: 504 is item 4 of list 5, so a price left from an older
    // list shows up in a total.
    static std::uint32_t Price(int n, int k) { return static_cast<std::uint32_t>(100 * n + k); }
    // Item k of list n lies at x = 5 - k, so the stock lists item 4 first, and 10 + k are in stock.
    static void SendList(int n) {
        std::vector<qxtest::ContainedItem> contents;
        std::vector<qxtest::StockListing> priced;
        // Item 4 gets x = 1 and comes first, item 0 gets x = 5 and comes last. The prices are put
        // in at the front one by one, which turns them into that same order.
        for (int k = 0; k < 5; ++k) {
            contents.push_back({Serial(n, k), static_cast<std::uint16_t>(qxfix::containers::kBottle), 0,
                                static_cast<std::uint16_t>(10 + k), static_cast<std::uint16_t>(5 - k), 1,
                                qxtest::kStockSerial, 0});
            // The prices go in the stock's order.
            priced.insert(priced.begin(), {Serial(n, k), 0, 0, 0, Price(n, k), Name(n, k)});
        }
        // The order matters: the goods must be in the stock before the prices are matched to them
        // by position, and the shop opens last.
        Dispatch(qxtest::ContentsPacket(contents));
        Dispatch(qxtest::ShopPricesPacket(qxtest::kStockSerial, priced));
        Dispatch(qxtest::OpenContainerPacket(kVendorSerial, 48));
    }
    static void DrawFrame() { CGumpManager::DrawAllGumps(ScreenRect{0, 0, g_screenWidth, g_screenHeight}, false); }
    // Looks for a shop that is already open, from the front backwards, and opens nothing itself.
    CShopGump* OpenShop() const {
        for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling)
            if (g->IsShopGump()) return static_cast<CShopGump*>(g);
        return nullptr;
    }
    void MouseDoubleClick(int x, int y) {
        MouseManager::OnMouseMove(x, y);
        MouseManager::Update();
        for (int i = 0; i < 2; ++i) {
            MouseManager::OnLButtonDown(x, y);
            clock->advance(20);
            MouseManager::OnLButtonUp(x, y);
            clock->advance(20);
        }
        // The long pause keeps the next double click from being joined to this one, and the update
        // lets the mouse manager act on the time that has passed.
        clock->advance(1000);
        MouseManager::Update();
    }
    // Returns a copy, so a picture taken now can be compared after the window has been redrawn or
    // closed.
    static std::vector<Color16> Pixels(CGump* g) {
        const FrameBitmap* f = g->Frame(0);
        return {f->Pixels(), f->Pixels() + static_cast<std::size_t>(f->width) * f->height};
    }
    // What a shop opened on list n alone shows, and its bill with nothing on it.
    std::pair<std::vector<Color16>, std::vector<Color16>> FreshShop(int n) {
        // The old windows must be gone before the list is sent; otherwise the open shop would be
        // refilled and compared with itself.
        CGumpManager::CloseAllGumps();
        CGumpManager::DrainDeferredDeletes();
        SendList(n);
        DrawFrame();
        CShopGump* fresh = OpenShop();
        return {Pixels(fresh), Pixels(fresh->Bill())};
    }
};

TEST_F(Restock, EveryNewListIsDrawnAndTheBillKeepsOnlyWhatTheStockHolds) {
    SendList(1);
    CShopGump* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    DrawFrame();
    MouseDoubleClick(shop->x + kRowX, shop->y + kRow0);
    MouseDoubleClick(shop->x + kRowX, shop->y + kRow0);
    ASSERT_EQ(shop->lines.size(), 1u);
    EXPECT_EQ(shop->lines[0].serial, Serial(1, 4));
    EXPECT_EQ(shop->lines[0].amount, 2);
    // Two of item 4 of list 1, at 104 each, make 208.
    EXPECT_EQ(shop->Bill()->total, 2 * Price(1, 4));
    const std::size_t journalBefore = Journal().size();

    // The four lists arrive without a draw in between, so the one draw afterwards has to show the
    // last of them.
    for (int n = 2; n <= 5; ++n) {
        SendList(n);
        ASSERT_EQ(OpenShop(), shop) << "the open shop is fronted";
    }
    DrawFrame();
    // One line left, and it said so once; the bill shows nothing bought.
    EXPECT_TRUE(shop->lines.empty());
    EXPECT_EQ(shop->Bill()->total, 0);
    const std::vector<std::string> journal = Journal();
    // Just one message for four lists: the line goes when its item leaves the stock, and the later
    // lists find nothing more to remove.
    ASSERT_EQ(journal.size(), journalBefore + 1);
    EXPECT_EQ(journal.back(), "Item removed from shopping list.");
    // The pictures are taken before anything is bought again, because the fresh bill they are
    // compared with is empty.
    const std::vector<Color16> list = Pixels(shop), bill = Pixels(shop->Bill());

    // A double click on the top row buys the row it shows: list 5's item 4 at its price.
    MouseDoubleClick(shop->x + kRowX, shop->y + kRow0);
    ASSERT_EQ(shop->lines.size(), 1u);
    EXPECT_EQ(shop->lines[0].serial, Serial(5, 4));
    EXPECT_EQ(shop->LineName(shop->lines[0]), Name(5, 4));
    EXPECT_EQ(shop->Bill()->total, Price(5, 4));
    // Signing (the box at the bill's lower left) sends what the stock holds.
    CBillGump* b = shop->Bill();
    MouseManager::OnMouseMove(b->x + 44, b->y + 207);
    MouseManager::OnLButtonDown(b->x + 44, b->y + 207);
    MouseManager::OnLButtonUp(b->x + 44, b->y + 207);
    ASSERT_TRUE(b->signing);
    // Stops when the signature is complete, which is also when the reply goes out.
    for (int i = 0; i < 40 && shop->Bill()->signing; ++i) shop->Bill()->Update();
    ASSERT_EQ(g_sent.size(), 1u);
    Bytes expected{0x3B, 0x00, 0x0F};
    qxtest::put32(expected, kVendorSerial);
    qxtest::put8(expected, 2);
    qxtest::put8(expected, 26);
    qxtest::put32(expected, Serial(5, 4));
    qxtest::put16(expected, 1);
    EXPECT_EQ(g_sent[0], qxtest::AsHandled(expected));

    // The restocked window showed what a window opened on the last list shows.
    const auto [freshList, freshBill] = FreshShop(5);
    EXPECT_EQ(list, freshList);
    EXPECT_EQ(bill, freshBill);
}

} // namespace

namespace {

// A sell list again for the vendor's open sell window, after the player moved it and billed a line:
// one window pair, placed, fronted and drawn as a sell window opened on the new list alone.
TEST_F(Restock, ASellListAgainShowsWhatANewSellWindowWould) {
    // The two lists share no serial, so a line or row left over from the first cannot pass for one
    // of the second.
    const std::vector<qxtest::StockListing> first{{0x40000D01, 0x0F3F, 10, 0, 2, "arrows"}};
    const std::vector<qxtest::StockListing> second{{0x40000D02, 0x0E75, 1, 0, 9, "a pack"},
                                                   {0x40000D03, 0x0F3F, 4, 0, 3, "bolts"}};
    Dispatch(qxtest::SellListPacket(kVendorSerial, first));
    CShopGump* sell = OpenShop();
    ASSERT_NE(sell, nullptr);
    DrawFrame();
    MouseDoubleClick(sell->x + kRowX, sell->y + kRow0);
    ASSERT_EQ(sell->lines.size(), 1u);
    sell->OnLButtonDown(10, 10);
    sell->HandleMouseDrag(40, 30);
    sell->OnLButtonUp(40, 30);
    // The drag moved the window 30 to the right of where a sell list opens. The new list has to
    // put it back at 100.
    ASSERT_EQ(sell->x, 130);
    gumptest::TopLevel("cover", 0, 0, 10, 10);

    Dispatch(qxtest::SellListPacket(kVendorSerial, second));
    DrawFrame();
    EXPECT_EQ(TopLevel("shop gump"), 1);
    EXPECT_EQ(TopLevel("bill gump"), 1);
    // Looked up anew, because the test does not require the second list to keep the same window;
    // sell is not used after this.
    CShopGump* again = OpenShop();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(CGumpManager::frontGump, again->Bill());
    EXPECT_EQ(again->x, 100);
    EXPECT_EQ(again->y, 0);
    // Back at the usual offset from the list: 100 + 170 = 270 and 0 + 214 = 214.
    EXPECT_EQ(again->Bill()->x, 270);
    EXPECT_EQ(again->Bill()->y, 214);
    EXPECT_TRUE(again->lines.empty());
    EXPECT_EQ(again->Bill()->total, 0);
    const std::vector<Color16> list = Pixels(again), bill = Pixels(again->Bill());
    // The rows are the new list's: a double click on the second bills the bolts.
    MouseDoubleClick(again->x + kRowX, again->y + kRow1);
    ASSERT_EQ(again->lines.size(), 1u);
    EXPECT_EQ(again->lines[0].serial, 0x40000D03u);
    // The bolts cost 3, so a total of 9 would mean that the press had hit the pack.
    EXPECT_EQ(again->Bill()->total, 3);

    // The pair is removed first, so that the same list now opens a new window instead of renewing
    // this one.
    CGumpManager::CloseAllGumps();
    CGumpManager::DrainDeferredDeletes();
    Dispatch(qxtest::SellListPacket(kVendorSerial, second));
    DrawFrame();
    CShopGump* fresh = OpenShop();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(list, Pixels(fresh));
    EXPECT_EQ(bill, Pixels(fresh->Bill()));
}

} // namespace
