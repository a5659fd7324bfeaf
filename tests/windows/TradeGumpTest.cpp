// The secure trade window against the test peer: opening for known, unknown and ignored partners,
// the accept boxes that only the server's update changes, cancelling, the names, the two sides'
// drops, the partner leaving, two trades with one partner, and every way the window closes.
#include "core/CApp.h"
#include "fixtures/ShopArt.h"
#include "fixtures/WorldWriter.h"
#include "gumps/GumpManager.h"
#include "gumps/ToggleControlGump.h"
#include "net/ClientSock.h"
#include "net/NetInfo.h"
#include "net/TargetHandlers.h"
#include "platform/clock.h"
#include "render/Blitters.h"
#include "render/DrawManager.h"
#include "render/FontManager.h"
#include "support/ClientLogin.h"
#include "support/GumpTestSupport.h"
#include "support/ShardTrade.h"
#include "support/TestShard.h"
#include "support/WorldPackets.h"
#include "windows/ContainerGump.h"
#include "windows/TradeGump.h"
#include "world/MapManager.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/Objects.h"
#include "world/TileData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using qxtest::Bytes;
using qxtest::SecureTradePacket;

// Two trades need two pairs of containers, and the cloak lies in the partner's container of the
// first pair, which lets a test see whether contents go along with a closed trade.
constexpr std::uint32_t kPlayer = 0x1000, kPartner = 0x2000, kOwn = 0x40000A01, kTheirs = 0x40000A02,
                        kOwn2 = 0x40000A03, kTheirs2 = 0x40000A04, kCloak = 0x40000A10;

// Sets up a player, a partner one tile away and the trade containers, connected to a test shard.
// Tests play the server by passing trade packets straight to the handler and play the user by
// calling the gumps' mouse methods. What the client sends back is read from the shard, so both
// directions are checked byte by byte.
class Trade : public ::testing::Test {
protected:
    void SetUp() override {
        gumptest::Start();
        TileData::LoadImage(qxfix::MakeTileDataFile(qxfix::WorldTileData()));
        pPlayerObject = new CPlayerMobile(kPlayer, 400, 0);
        MapManager::position = {100, 100, 0};
        pPlayerObject->AddToWorld(100, 100, 0);
        DrawManager::RecenterTable();
        std::snprintf(CApp::name, sizeof CApp::name, "%s", "Hero");
        CObjectManager::HandleMove(kPartner, 400, 0, 0, 101, 100, 0, 4, 0, 0);
        partner = static_cast<CMobile*>(CObjectManager::FindObject(kPartner));
        // A fatal failure here skips the test's body but still runs TearDown, which copes with a
        // socket that was never made.
        ASSERT_NE(partner, nullptr);
        // The containers have to exist before a trade opens, because a side whose container is
        // unknown gets no window.
        for (std::uint32_t c : {kOwn, kTheirs, kOwn2, kTheirs2})
            CObjectManager::HandleAddToContainer(c, qxfix::trade::kContainerGraphic, 0, 1, 0, 0, kPlayer, 0);
        CObjectManager::HandleAddToContainer(kCloak, 5397, 0, 1, 20, 20, kTheirs, 0);
        ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
    }
    void TearDown() override {
        // The windows go while the socket is still there, since closing a trade can send a cancel.
        // The ignore list is global and would otherwise reach the next test.
        gumptest::CloseWindowsAndWorld();
        delete g_pClientSock;
        g_pClientSock = nullptr;
        CClientSock::DeleteRetired();
        CApp::ignoreList.clear();
    }

    static void Dispatch(const Bytes& packet) { HandleSecureTrade(qxtest::AsHandled(packet)); }
    static CTradeGump* Open(std::uint32_t own = kOwn, std::uint32_t theirs = kTheirs, const char* name = "Aldric") {
        // Action 0 opens a trade, 1 closes it and 2 updates the boxes. The search starts at the
        // front, so with two trades open it returns the newer one, and null if none is open.
        Dispatch(SecureTradePacket(0, kPartner, own, theirs, std::string(name)));
        for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling)
            if (g->IsTradeGump()) return static_cast<CTradeGump*>(g);
        return nullptr;
    }
    static int Trades() {
        int n = 0;
        for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling) n += g->IsTradeGump();
        return n;
    }
    // The 0x6F packets the shard has received, once there are at least that many.
    std::vector<Bytes> Sent(std::size_t atLeast) {
        std::vector<Bytes> out;
        // The shard keeps everything it has received, so the list is rebuilt on each poll. With
        // atLeast 0 the condition never holds: the full short wait runs out, and late packets get
        // their chance to appear before a caller claims that nothing was sent. A timeout still
        // returns what came, so callers check the count.
        qxtest::PollClientUntil([&] {
            out.clear();
            for (const Bytes& p : shard.ReceivedPackets())
                if (p[0] == 0x6F) out.push_back(p);
            return out.size() >= atLeast && atLeast > 0;
        }, atLeast ? 3000 : 300);
        return out;
    }
    static Bytes Request(std::uint8_t action, std::uint32_t container, std::uint32_t value) {
        // The length field 0x0011 is 17: one byte of id, two of length, one of action, three
        // four-byte numbers and a closing byte.
        Bytes b{0x6F, 0x00, 0x11, action};
        qxtest::put32(b, container);
        qxtest::put32(b, value);
        qxtest::put32(b, 0);
        qxtest::put8(b, 0);
        return b;
    }
    static void Click(CGump* g) {
        // Coordinates are the gump's own and the mouse manager is left out, so no other window can
        // get in the way of the click.
        g->OnLButtonDown(2, 2);
        g->OnLButtonUp(2, 2);
    }

    platform::ScopedFakeClock clock{100000};
    CNetInfo net;
    qxtest::TestShard shard;
    CMobile* partner = nullptr;
};

TEST_F(Trade, OpensWithBothSidesForAKnownPartnerOnly) {
    // No mobile has this serial, so the packet must be dropped without a window, although both
    // containers are known.
    Dispatch(SecureTradePacket(0, 0x2FFF, kOwn, kTheirs, std::string("Nobody")));
    EXPECT_EQ(Trades(), 0);
    CTradeGump* trade = Open();
    ASSERT_NE(trade, nullptr);
    EXPECT_STREQ(trade->name, "trade gump");
    EXPECT_EQ(partner->tradeGump, trade);
    ASSERT_NE(trade->ownWindow, nullptr);
    ASSERT_NE(trade->partnerWindow, nullptr);
    EXPECT_EQ(trade->ownWindow->parent, trade);
    EXPECT_EQ(std::pair(trade->ownWindow->x, trade->ownWindow->y), std::pair(46, 88));
    EXPECT_EQ(std::pair(trade->partnerWindow->x, trade->partnerWindow->y), std::pair(192, 71));
    EXPECT_TRUE(trade->ownWindow->tradeOwnSide);
    EXPECT_FALSE(trade->partnerWindow->tradeOwnSide);
    auto* own = static_cast<CContainerObj*>(CObjectManager::FindObject(kOwn));
    EXPECT_EQ(own->openGump, trade->ownWindow);
    EXPECT_EQ(TradeGumpOf(own), trade);
    // The general close skips this window, because a trade may end only by a cancel or by the
    // server.
    EXPECT_FALSE(trade->IsClosable());
    CGumpManager::CloseAllClosable();
    EXPECT_EQ(Trades(), 1);
}

TEST_F(Trade, AnIgnoredPartnerGetsACancelAndNoWindow) {
    // The entry has to be there before the open packet arrives. The refusal names the player's own
    // container, as a cancel from an open window does.
    CApp::ignoreList.push_back({"Aldric", kPartner});
    Dispatch(SecureTradePacket(0, kPartner, kOwn, kTheirs, std::string("Aldric")));
    EXPECT_EQ(Trades(), 0);
    const std::vector<Bytes> sent = Sent(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Request(1, kOwn, 0));
}

TEST_F(Trade, TheBoxesChangeOnlyByTheServersUpdate) {
    CTradeGump* trade = Open();
    ASSERT_NE(trade, nullptr);
    // The click sends the wanted state, 1, but leaves the box as it was. A second click therefore
    // asks for 1 again and doesn't take the first request back.
    Click(trade->ownBox);
    EXPECT_EQ(trade->ownBox->checked, 0) << "unticked until the update";
    Click(trade->ownBox);
    const std::vector<Bytes> sent = Sent(2);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], Request(2, kOwn, 1));
    EXPECT_EQ(sent[1], Request(2, kOwn, 1)) << "a second click asks again";
    Dispatch(SecureTradePacket(2, kOwn, 1, 1));
    EXPECT_EQ(trade->ownBox->checked, 1);
    EXPECT_EQ(trade->partnerBox->checked, 1);
    Click(trade->partnerBox);
    EXPECT_EQ(trade->partnerBox->checked, 1) << "the partner's box takes no clicks";
    Click(trade->ownBox); // ticked: the click withdraws the accept
    EXPECT_EQ(Sent(3).back(), Request(2, kOwn, 0));
    EXPECT_EQ(trade->ownBox->checked, 1);
    // The packet names the partner's container, yet its first flag still belongs to the own box: 0
    // unticks it, where swapped flags would have left it ticked.
    Dispatch(SecureTradePacket(2, kTheirs, 0, 1)); // through the partner's side too
    EXPECT_EQ(trade->ownBox->checked, 0);
}

TEST_F(Trade, ARightClickAsksToCancelAndTheServersCloseTakesTheWindow) {
    CTradeGump* trade = Open();
    // The right click only sends the cancel. The window and its containers stay until the server's
    // close arrives, so the second right click below can send another one.
    trade->OnRButtonUp(5, 5);
    EXPECT_EQ(Trades(), 1) << "waits for the close";
    EXPECT_EQ(Sent(1).at(0), Request(1, kOwn, 0));
    // A right click on a side reaches the window too.
    trade->partnerWindow->OnRButtonUp(5, 5);
    EXPECT_EQ(Sent(2).size(), 2u);
    Dispatch(SecureTradePacket(1, kOwn, 0, 0));
    EXPECT_EQ(Trades(), 0);
    EXPECT_EQ(partner->tradeGump, nullptr);
    EXPECT_EQ(CObjectManager::FindObject(kOwn), nullptr) << "the trade containers go with it";
    EXPECT_EQ(CObjectManager::FindObject(kTheirs), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(kCloak), nullptr);

    // Without an own container it closes at once and sends nothing.
    CTradeGump* lone = Open(0x40000AFF, kTheirs2);
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(lone->ownWindow, nullptr);
    Click(lone->ownBox);
    lone->OnRButtonUp(5, 5);
    EXPECT_EQ(Trades(), 0);
    EXPECT_EQ(Sent(0).size(), 2u);
}

TEST_F(Trade, NamesAreCutToTheirFieldAndThePartnersEndsAt260) {
    const std::string longName(200, 'w');
    CTradeGump* trade = Open(kOwn, kTheirs, longName.c_str());
    ASSERT_NE(trade, nullptr);
    // The field holds 31 characters and a terminator, so 200 letters are cut to 31.
    EXPECT_EQ(std::string(trade->partnerName), std::string(31, 'w'));
    const FrameBitmap* frame = trade->Frame(0);
    std::vector<Color16> expected(static_cast<std::size_t>(frame->width) * frame->height, 0);
    // The expected picture is built with the same art and font calls: the own name starts at
    // column 84, while the partner's is measured first and starts at 260 minus its width, so that
    // it ends at 260.
    DrawGumpArt(BlitSpanCopy, CTradeGump::kArt, 0, 0, expected.data(), frame->width, frame->height);
    int w = 0, h = 0, b = 0;
    FontManager::GetStringExtent(1, "Aq", w, h, b);
    const ScreenRect clip{0, 0, frame->width, frame->height};
    FontManager::DrawString(84, b + 40, 1, 902, "Hero", expected.data(), frame->width, clip);
    const int width = FontManager::GetStringWidth(1, 31, trade->partnerName);
    ASSERT_GT(width, 0);
    FontManager::DrawString(260 - width, b + 170, 1, 902, trade->partnerName, expected.data(), frame->width, clip);
    EXPECT_EQ(std::vector<Color16>(frame->Pixels(), frame->Pixels() + expected.size()), expected);
}

TEST_F(Trade, OnlyTheOwnSideTakesDrops) {
    CTradeGump* trade = Open();
    CObjectManager::pickUp = {};
    // A serial alone is enough to make the client hold an item. The refused side is tried first,
    // because the item must still be held for the second drop.
    CObjectManager::pickUp.serial = 0x40000B77;
    EXPECT_EQ(trade->partnerWindow->DropDraggedItem(30, 30), 0);
    EXPECT_EQ(trade->ownWindow->DropDraggedItem(30, 30), 1);
    qxtest::PollClientUntil([&] {
        for (const Bytes& p : shard.ReceivedPackets())
            if (p[0] == 0x08) return true;
        return false;
    }, 3000);
    std::uint32_t into = 0;
    // The container's serial sits at bytes 10 to 13, high byte first. If no drop packet arrived,
    // the value stays 0 and the check fails.
    for (const Bytes& p : shard.ReceivedPackets())
        if (p[0] == 0x08) into = (std::uint32_t{p[10]} << 24) | (p[11] << 16) | (p[12] << 8) | p[13];
    EXPECT_EQ(into, kOwn);
}

TEST_F(Trade, ThePartnerLeavingCancelsAndClosesTheTrade) {
    CTradeGump* trade = Open();
    ASSERT_NE(trade, nullptr);
    // The world removes the mobile, and the trade linked to it must send its cancel and go without
    // waiting for the server.
    CObjectManager::HandleDelete(kPartner);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(Trades(), 0);
    // With at() an empty list throws and fails the test, where an index would read past the end.
    EXPECT_EQ(Sent(1).at(0), Request(1, kOwn, 0));
}

TEST_F(Trade, TwoTradesWithOnePartnerCloseInEitherOrder) {
    // The newer window closing first leaves the older one unlinked.
    CTradeGump* first = Open();
    CTradeGump* second = Open(kOwn2, kTheirs2);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    // A mobile has room for one trade link and the newest window takes it. When that window closes
    // the link becomes null and doesn't fall back to the older trade, which the server can still
    // close through its container.
    EXPECT_EQ(partner->tradeGump, second);
    Dispatch(SecureTradePacket(1, kOwn2, 0, 0));
    EXPECT_EQ(partner->tradeGump, nullptr);
    Dispatch(SecureTradePacket(1, kOwn, 0, 0));
    EXPECT_EQ(Trades(), 0);

    // The older closing first keeps the newer linked, and the partner's departure cancels it.
    for (std::uint32_t c : {kOwn, kTheirs, kOwn2, kTheirs2})
        CObjectManager::HandleAddToContainer(c, qxfix::trade::kContainerGraphic, 0, 1, 0, 0, kPlayer, 0);
    Open();
    CTradeGump* newer = Open(kOwn2, kTheirs2);
    Dispatch(SecureTradePacket(1, kOwn, 0, 0));
    // The older window must clear the link only if it is the one linked. Otherwise the partner's
    // departure would miss the newer trade and send no cancel for it.
    EXPECT_EQ(partner->tradeGump, newer);
    CObjectManager::HandleDelete(kPartner);
    EXPECT_EQ(Trades(), 0);
    EXPECT_EQ(Sent(1).back(), Request(1, kOwn2, 0));
}

TEST_F(Trade, EveryCloseReleasesTheSidesOnce) {
    // A trade container the world destroys first leaves its side empty.
    CTradeGump* trade = Open();
    // The side's window goes with its container and the trade's pointer to it is cleared. The
    // right click then finds no own side and closes at once, taking the other container along.
    CObjectManager::HandleDelete(kOwn);
    EXPECT_EQ(trade->ownWindow, nullptr);
    trade->OnRButtonUp(1, 1);
    EXPECT_EQ(Trades(), 0);
    EXPECT_EQ(CObjectManager::FindObject(kTheirs), nullptr);

    for (std::uint32_t c : {kOwn, kTheirs})
        CObjectManager::HandleAddToContainer(c, qxfix::trade::kContainerGraphic, 0, 1, 0, 0, kPlayer, 0);
    Open();
    {
        // While the scope is open the window's deletion is put off, so the count is checked only
        // after the block.
        GumpCallbackScope scope; // deleted once the callback returns, its sides first
        Dispatch(SecureTradePacket(1, kTheirs, 0, 0));
    }
    EXPECT_EQ(Trades(), 0);
    EXPECT_EQ(CObjectManager::FindObject(kOwn), nullptr);

    for (std::uint32_t c : {kOwn, kTheirs})
        CObjectManager::HandleAddToContainer(c, qxfix::trade::kContainerGraphic, 0, 1, 0, 0, kPlayer, 0);
    Open();
    // Unlike the close of closable windows, this one takes a trade too, and its containers must go
    // as well.
    CGumpManager::CloseAllGumps();
    EXPECT_EQ(Trades(), 0);
    EXPECT_EQ(CObjectManager::FindObject(kOwn), nullptr);
}

// The client program: into the world, a double click on Aldric four tiles south of the player opens
// the trade with both sides; a click on the own box sends the accept, which the shard answers with
// the update and the close.
TEST(ClientTrade, AldricsTradeOpensAndTheAcceptReachesTheShard) {
    qxtest::LoginShard shard;
    qxtest::ClientRunOptions run = qxtest::ClientRunOn(shard);
    run.script = qxtest::LogInLines();
    for (const std::string& line : qxtest::EnterWorldLines()) run.script.push_back(line);
    // Aldric's body, 40 pixels above its tile's point; the own box lies at (52, 29) of the window.
    const std::string aldric = std::to_string(319 - 4 * 22) + " " + std::to_string(242 + 4 * 22 - 40);
    // A double click (both clicks in one step) opens the trade the shard sends; the close waits
    // until the shard has the accept.
    for (const std::string& line : std::vector<std::string>{"7000 click " + aldric, "7000 click " + aldric,
                                                            "7000 await sent-6f", "7000 frame", "8500 click 58 35",
                                                            "8500 await got-6f", "9000 close"})
        run.script.push_back(line);
    const auto result = qxtest::RunClient(run);
    EXPECT_EQ(result.exitCode, 0);
    const std::vector<Bytes> sent = shard.Trade().Received();
    ASSERT_EQ(sent.size(), 1u) << result.log();
    // Built by hand in the layout of the fixture's Request, with value 1 for a tick, since this
    // test doesn't use the fixture.
    Bytes accept{0x6F, 0x00, 0x11, 2};
    qxtest::put32(accept, qxtest::kOwnTradeSerial);
    qxtest::put32(accept, 1);
    qxtest::put32(accept, 0);
    qxtest::put8(accept, 0);
    EXPECT_EQ(sent[0], accept);
}

} // namespace
