// The shard screen: its preselection, the rows of the first fill, the three sorts, choosing by
// key, button and row, and going back.
#include "core/CharacterFolder.h"
#include "core/Config.h"
#include "core/HWProfile.h"
#include "gumps/GumpManager.h"
#include "gumps/InputControlGump.h"
#include "gumps/ScrollChoiceGump.h"
#include "gumps/WaitingGump.h"
#include "login/ButtonCallbacks.h"
#include "login/FrontEnd.h"
#include "login/FrontEndLists.h"
#include "login/MainMenuGump.h"
#include "login/ShardGump.h"
#include "net/ClientSock.h"
#include "net/LoginHandlers.h"
#include "net/NetInfo.h"
#include "render/FontManager.h"
#include "support/GumpTestSupport.h"
#include "support/LoginShard.h"
#include "support/TestShard.h"
#include "support/WorldPackets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qxtest::Bytes;

// Usable only while the shard screen is open. The tests expect g_pShardGump to be null once a
// shard has been chosen and the deferred deletes have run, so anything needed later must be read
// before that.
ShardGump* screen() { return static_cast<ShardGump*>(g_pShardGump); }

// The defaulted comparison lets whole fills be checked with one EXPECT_EQ, so the order of the
// rows counts as well as each id, text and hue.
struct Row {
    int id;
    std::string text;
    int hue;
    bool operator==(const Row&) const = default;
};

// Copies the list's three parallel arrays, which share one index that runs up to count. The result
// is a snapshot, so it can be held across a later sort and compared with the new rows.
std::vector<Row> rows() {
    const CScrollChoiceGump* list = screen()->serverList;
    std::vector<Row> out;
    for (int i = 0; i < list->count; ++i) out.push_back({list->ids[i], list->texts[i], list->hues[i]});
    return out;
}

class ShardChoice : public ::testing::Test {
protected:
    // The shard member already exists here, because gtest constructs the fixture before SetUp, so
    // its port can be connected to. The bias is fixed at 0 so that a shard of zone 0 lies at
    // distance 0, which the time zone sort test relies on.
    void SetUp() override {
        gumptest::Start();
        g_timeZoneBiasHours = 0;
        g_pClientSock = new CClientSock;
        ASSERT_EQ(g_pClientSock->Connect(qxtest::TestShard::Address(), shard.Port()), 1);
        g_bConnectionExpected = true;
        OpenMainMenu();
    }
    // Runs before the fixture's members are destroyed, so the client socket goes while the shard
    // it is connected to still exists.
    void TearDown() override {
        delete g_pClientSock;
        g_pClientSock = nullptr;
    }
    // Hands the packet straight to the handler instead of sending it over the connection, so the
    // screen is up as soon as this returns and no waiting is needed.
    void list(const std::vector<qxtest::ShardListing>& shards) {
        HandleServerList(qxtest::AsHandled(qxtest::ServerListPacket(1, shards)));
        ASSERT_NE(g_pShardGump, nullptr);
    }
    // The select-server requests the shard has received, once it has as many as expected.
    std::vector<Bytes> selects(std::size_t expected) {
        // Requests may still be queued in the client socket, and waiting for them is only useful
        // after they have been pushed out.
        g_pClientSock->FlushAll();
        std::vector<Bytes> out;
        qxtest::WaitUntil([&] {
            // Every poll goes through all the received packets again, so without the clear an
            // earlier packet would be counted twice.
            out.clear();
            for (const Bytes& p : shard.ReceivedPackets())
                if (p[0] == 0xA0) out.push_back(p);
            return out.size() >= expected;
        });
        // The outcome of the wait is not examined here. Callers compare the returned packets, so a
        // missing request shows up as a difference there.
        return out;
    }

    // Declared before shard, so it is constructed first and destroyed last, and is there for the
    // whole life of the shard.
    CNetInfo net;
    qxtest::TestShard shard;
};

TEST_F(ShardChoice, FirstFillGreysNegativeIdsAndNamesTheNameless) {
    // The low byte of 0x0185 is 0x85, which is -123 as a signed byte; the row shows it as 123 in
    // hue 995. "Sixteen letters!" has 16 characters and loses its last one, leaving 15.
    list({{3, "", 10, 0}, {0x0185, "Greyed", 10, 0}, {4, "Sixteen letters!", 10, 0}});
    EXPECT_EQ(rows(), (std::vector<Row>{{3, "Unknown Server", 0}, {123, "Greyed", 995}, {4, "Sixteen letters", 0}}));
    // The account panel is only hidden behind the shard screen, not closed, so the pointer may
    // still be used here.
    EXPECT_FALSE(g_pAcctLoginGump->visible);
    EXPECT_EQ(CGumpManager::textFocusGump, g_pShardGump);
}

TEST_F(ShardChoice, TheRememberedShardIsPreselectedForEveryWayOfChoosing) {
    const std::vector<qxtest::ShardListing> shards = {{1, "One", 10, 0}, {2, "Two", 10, 0}};
    using Choose = void (*)();
    const struct {
        const char* name;
        Choose choose;
    } ways[] = {
        {"Enter", [] { screen()->OnKey(13); }},
        {"next", [] { OnShardNextButton(screen()); }},
        {"choose", [] { OnShardChooseButton(screen()); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // Set before the list arrives, because the preselection is made while the screen is being
        // filled.
        cfg::LastServerID = 2;
        list(shards);
        EXPECT_STREQ(screen()->preselectedName, "Two");
        way.choose();
        // Choosing only marks the screen for deletion; the pointer is checked after the queue has
        // been drained.
        CGumpManager::DrainDeferredDeletes();
        EXPECT_EQ(g_pShardGump, nullptr);
        EXPECT_STREQ(ShardName, "Two");
        ASSERT_NE(g_pWaitingGump, nullptr);
        EXPECT_EQ(static_cast<CWaitingGump*>(g_pWaitingGump)->text8, "Connecting... ");
        EXPECT_FALSE(g_pWaitingGump->firstChild->visible);
        CloseWaitingGump();
    }
    // All three rounds use one connection, so the requests add up. Each is 0xA0 followed by the id
    // 2 with its high byte first.
    EXPECT_EQ(selects(3), (std::vector<Bytes>(3, Bytes{0xA0, 0x00, 0x02})));

    // An unknown remembered shard: entry 0 is offered, the memory keeps its old value until a choice.
    cfg::LastServerID = 9;
    list(shards);
    EXPECT_EQ(screen()->preselectedId, 1);
    EXPECT_EQ(cfg::LastServerID, 9);
}

TEST_F(ShardChoice, ANamelessPreselectionIsTakenByNextButNotByChoose) {
    // No shard here has id 0, so entry 0, the nameless shard with id 5, becomes the preselection.
    cfg::LastServerID = 0;
    list({{5, "", 10, 0}, {6, "Six", 10, 0}});
    // A known text in ShardName tells a name that was left alone from one overwritten with an
    // empty string.
    std::snprintf(ShardName, sizeof ShardName, "Before");
    OnShardChooseButton(screen());
    EXPECT_NE(g_pShardGump, nullptr);
    EXPECT_FALSE(g_pShardGump->visible);
    OnShardNextButton(screen());
    CGumpManager::DrainDeferredDeletes();
    EXPECT_STREQ(ShardName, "Before");
    // The whole vector is compared, so the choose button must have sent nothing: the single
    // request comes from the next button.
    EXPECT_EQ(selects(1), (std::vector<Bytes>{{0xA0, 0x00, 0x05}}));
}

TEST_F(ShardChoice, SortsKeepEqualKeysInPlaceAndShardsOfZone50Last) {
    list({{1, "Full", 90, 2}, {2, "Never first", 1, 50}, {3, "Empty", 5, -1}, {0x81, "Greyed", 5, 0}});
    CScrollChoiceGump* l = screen()->serverList;
    SortServersByLoad(l);
    // By load: Empty and Greyed tie at 5 and keep their order; the zone-50 shard goes last.
    std::vector<Row> byLoad = rows();
    EXPECT_EQ(byLoad.front().text, "Greyed");
    // Its load of 1 is the lowest of the four and would put it first if its zone of 50 did not
    // outrank the load.
    EXPECT_EQ(byLoad.back().text, "Never first");
    // The first fill's grey hue does not survive a sort; every row is back to hue 0.
    for (const Row& r : byLoad) EXPECT_EQ(r.hue, 0) << r.text;
    EXPECT_EQ(byLoad.front().id, 0x81); // the raw id once sorted
    EXPECT_EQ(l->rankMarks[1], 0x81);
    SortServersByLoad(l);
    // Sorting an already sorted list by the same key must leave every row where it is.
    EXPECT_EQ(rows(), byLoad);
    SortServersByTimeZone(l);
    EXPECT_EQ(rows().front().text, "Greyed"); // zone 0, distance 0
    EXPECT_EQ(l->rankMarks[0], 0x81);
}

// A press held to the next tick chooses there; one released before it (a tap) chooses at the release.
TEST_F(ShardChoice, AChosenRowNamesTheShardWhetherThePressIsHeldOrATap) {
    for (const bool tap : {false, true}) {
        SCOPED_TRACE(tap ? "a tap" : "a held press");
        // With 0 remembered, "One" is preselected in both rounds, so "Two" can only come from the
        // row that was pressed.
        cfg::LastServerID = 0;
        list({{1, "One", 10, 0}, {2, "Two", 10, 0}});
        CScrollChoiceGump* l = screen()->serverList;
        int rowHeight = 0, baseline = 0, w = 0;
        FontManager::GetStringExtent(l->font, "Aq", w, rowHeight, baseline);
        // One row height below the top is where the second row starts, and the extra pixel puts
        // the point inside it.
        const int x = l->listRect.left + 2, y = l->listRect.top + rowHeight + 1; // the second row
        l->OnLButtonDown(x, y);
        if (tap) l->OnLButtonUp(x, y);
        else l->HandleMouseTick();
        CGumpManager::DrainDeferredDeletes();
        EXPECT_EQ(g_pShardGump, nullptr);
        EXPECT_STREQ(ShardName, "Two");
        // The held press runs first and the tap second on the same connection, so the tap waits
        // for two requests and looks at the latest.
        EXPECT_EQ(selects(tap ? 2 : 1).back(), (Bytes{0xA0, 0x00, 0x02}));
        CGumpManager::CloseAllGumps();
        CGumpManager::DrainDeferredDeletes();
    }
}

TEST_F(ShardChoice, BackGivesAFreshMainMenuWithoutTheLoginConnection) {
    list({{1, "One", 10, 0}});
    // The typed text marks the old panel. Comparing pointers would prove less, since a new panel
    // may be given the same address.
    static_cast<CAcctLoginGump*>(g_pAcctLoginGump)->accountField->SetText("typed before");
    LeaveShardChoice(screen());
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(g_pShardGump, nullptr);
    ASSERT_NE(g_pMainMenuGump, nullptr);
    ASSERT_NE(g_pAcctLoginGump, nullptr);
    EXPECT_STREQ(static_cast<CAcctLoginGump*>(g_pAcctLoginGump)->accountField->text, ""); // a new panel
    EXPECT_TRUE(g_pAcctLoginGump->visible);
    // The socket object itself stays; only its connection is closed.
    EXPECT_FALSE(g_pClientSock->IsOpen());
    EXPECT_FALSE(g_bConnectionExpected);
}

TEST_F(ShardChoice, ArrowsAndThumbStayWithinTheEntries) {
    std::vector<qxtest::ShardListing> many;
    for (int i = 0; i < 30; ++i) many.push_back({static_cast<std::uint16_t>(i + 1), "S" + std::to_string(i), 1, 0});
    list(many);
    CScrollChoiceGump* l = screen()->serverList;
    ChoiceListScrollUp(l);
    EXPECT_EQ(l->firstShown, 0);
    l->OnThumbMove(200, 200, nullptr);
    // With 30 entries, a thumb at the end of its track gives index 29, the last entry, and not the
    // count.
    EXPECT_EQ(l->firstShown, 29);
    ChoiceListScrollDown(l);
    EXPECT_EQ(l->firstShown, 29);
    // A track length of 0 must give the first entry instead of a division by zero.
    l->OnThumbMove(5, 0, nullptr); // no track to divide
    EXPECT_EQ(l->firstShown, 0);
}

} // namespace
