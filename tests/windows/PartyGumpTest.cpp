// The party manifest and the party chat window: the leader's buttons following the party packets,
// the overlay texts, the member rows, every button with its request bytes or system text, the loot
// permission, the chat window's opening, lines and layout, and the test shard's party.
#include "comm/ChatBorder.h"
#include "comm/ChatScrollBar.h"
#include "comm/ChatTextBox.h"
#include "core/CApp.h"
#include "core/Config.h"
#include "fixtures/TileDataWriter.h"
#include "fixtures/WorldWriter.h"
#include "gumps/BarkGump.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/InputWindow.h"
#include "gumps/Macros.h"
#include "gumps/MouseManager.h"
#include "gumps/ToggleControlGump.h"
#include "net/ClientSock.h"
#include "net/DispatchTable.h"
#include "net/ExtendedCommand.h"
#include "net/NetInfo.h"
#include "net/PacketBuilders.h"
#include "render/DrawManager.h"
#include "support/GumpTestSupport.h"
#include "support/PacketBytes.h"
#include "support/ShardParty.h"
#include "support/ShardSpeech.h"
#include "support/TestShard.h"
#include "support/TextFixture.h"
#include "support/WorldPackets.h"
#include "windows/PaperdollSeams.h"
#include "windows/PartyChatGump.h"
#include "windows/PartyGump.h"
#include "windows/PartyList.h"
#include "windows/PartyWindows.h"
#include "windows/StatusGump.h"
#include "world/MapManager.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/TileData.h"
#include "world/WorldSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using qxtest::Bytes;
using qxtest::PartyMemberListPacket;
using qxtest::PartyMemberRemovedPacket;
using qxtest::put32;

// Two other mobiles join the player's serial here. All three are non-zero and distinct, because a
// zero serial marks a free slot in the party list.
constexpr std::uint32_t kPlayer = 0x1000, kAldo = 0x2001, kBea = 0x2002;
constexpr int kBarW = 150, kBarH = 40;
// The borders and the resize button are the test's art, the scroll arrows the install's.
constexpr int kTop = 6, kSide = 5, kArrow = 16, kResizeW = 12, kResizeH = 10;

// Filled by capture, which SetUp installs as the packet sink. It keeps growing within a test, so a
// test that compares a later request clears it first; SetUp and Members clear it too.
std::vector<Bytes> g_sent;
// The bytes are copied because the span only views the sender's buffer, while the tests compare
// them after the call has returned.
void capture(std::span<std::uint8_t> p) { g_sent.emplace_back(p.begin(), p.end()); }

// A party request as the sink sees it.
Bytes PartyRequest(std::uint8_t op, const Bytes& data) { return qxtest::AsHandled(qxtest::PartyPacket(op, data)); }
// A serial as the data part of a party request. Serial(kAldo) follows op 2 when he is kicked, and
// Serial(0) follows op 1 when a new member is to be picked.
Bytes Serial(std::uint32_t serial) {
    Bytes b;
    put32(b, serial);
    return b;
}

// Each test starts with a player standing in the world, no party, no party window open and a sink
// that records requests instead of sending them. The tests feed server packets through Dispatch or
// Members, press buttons through Press, then look at the windows, g_partyList and g_sent.
class Party : public ::testing::Test {
protected:
    void SetUp() override {
        using A = gumptest::Art;
        // Each entry is an art id with its width and height, and the expected layouts depend on
        // these sizes. The 8 and 12 wide pieces, 480 high, return in the manifest's expected width
        // and height, and 2700, 2701 and 2703 give the chat window's border and resize button
        // sizes.
        gumptest::Start({A(2050, 264, 140), A(2051, kBarW, kBarH), A(2052, kBarW, kBarH), A(2053, 109, 11),
                         A(2054, 109, 11), A(2056, 109, 11), A(40, 109, 11), A(41, 109, 11), A(202, 8, 480),
                         A(203, 12, 480), A(249, 50, 22), A(248, 50, 22), A(247, 50, 22), A(243, 40, 22),
                         A(241, 40, 22), A(1141, 300, 22), A(4029, 20, 20), A(4030, 20, 20), A(4031, 20, 20),
                         A(4017, 20, 20), A(4018, 20, 20), A(4019, 20, 20), A(4014, 20, 20), A(4015, 20, 20),
                         A(4016, 20, 20), A(4008, 24, 20), A(4009, 24, 20), A(4010, 24, 20), A(4002, 24, 20),
                         A(2700, 40, kTop), A(2701, kSide, 40), A(2703, kResizeW, kResizeH)},
                        {});
        // Differs from the 368 that TearDown puts back, so the colour check on the chat lines
        // shows that they use the setting.
        cfg::PartyMessageColor = 1153;
        texttest::StartText();
        TileData::LoadImage(qxfix::MakeTileDataFile(qxfix::WorldTileData()));
        MouseManager::startup();
        // The player has to exist before it can be placed in the world, and it stands on the same
        // spot as the map position set next.
        pPlayerObject = new CPlayerMobile(kPlayer, 400, 0);
        MapManager::position = {100, 100, 0};
        pPlayerObject->AddToWorld(100, 100, 0);
        DrawManager::RecenterTable();
        g_pInputWindow = new CInputWindow;
        SetWorldPacketSink(&capture);
        // Whatever the set-up itself sent must not count as a request of the test.
        g_sent.clear();
        CGumpManager::RebuildDC();
        g_bInWorld = true;
    }
    void TearDown() override {
        delete g_pInputWindow;
        g_pInputWindow = nullptr;
        SetPartyWindows(nullptr);
        // The list is a global, so members, leadership or a changed loot permission would
        // otherwise leak into the next test.
        g_partyList = PartyList{};
        // One test leaves a target cursor up, which would keep a later press on "add member" from
        // sending its request.
        CApp::EndTargeting();
        gumptest::CloseWindowsAndWorld();
        // Only the shard test connects a client. In the others the pointer is expected to be null,
        // and deleting null does nothing.
        delete g_pClientSock;
        g_pClientSock = nullptr;
        SetWorldPacketSink(nullptr);
        // Settings changed by SetUp or by a test are globals too and go back to fixed values here.
        cfg::UnicodeSpeech = false;
        cfg::PartyMessageColor = 368;
    }

    // Runs a server packet through the handler table as the client would, with the handler chosen
    // by the first byte. The packet must therefore have at least one byte.
    static void Dispatch(const Bytes& packet) {
        const Bytes p = qxtest::AsHandled(packet);
        GetPacketHandler(p[0])(p);
    }
    // Puts a mobile one tile east of the player, so that FindObject finds it and a status bar can
    // be opened for it.
    static void Known(std::uint32_t serial) { CObjectManager::HandleMove(serial, 400, 0, 0, 101, 100, 0, 0, 0, 0); }
    // The party's list as the server sends it, each member in the world.
    static void Members(const std::vector<std::uint32_t>& serials) {
        // The others enter the world before the list arrives, so that its handler can find them.
        // The player is skipped because SetUp has already created that object.
        for (std::uint32_t s : serials)
            if (s != kPlayer) Known(s);
        Dispatch(PartyMemberListPacket(serials));
        // Anything sent while the list was handled is dropped, so g_sent afterwards holds only
        // what the test's own presses send.
        g_sent.clear();
    }
    // Walks the window's children and keeps the visible buttons. Sorting makes the result
    // independent of the order in which the buttons were added, and a button added twice shows up
    // as a repeated id.
    static std::vector<int> ButtonIds(const CGump* window) {
        std::vector<int> ids;
        for (CGump* g = window->lastChild; g; g = g->prevSibling)
            if (g->IsButtonGump() && g->visible) ids.push_back(static_cast<CButtonGump*>(g)->buttonId);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // The buttons only a leader gets: 20 to 29 kick the member in slots 0 to 9, and 50 adds a
    // member, eleven ids in all.
    static std::vector<int> LeaderIds() {
        std::vector<int> ids;
        for (int i = 20; i < 30; ++i) ids.push_back(i);
        ids.push_back(50);
        return ids;
    }
    static bool HasAll(const std::vector<int>& ids, const std::vector<int>& wanted) {
        return std::all_of(wanted.begin(), wanted.end(),
                           [&](int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); });
    }
    // Not the opposite of HasAll: if the kick buttons were there but button 50 was missing, both
    // would return false. Tests use this one to show that no leader's button is left.
    static bool HasNone(const std::vector<int>& ids, const std::vector<int>& unwanted) {
        return std::none_of(unwanted.begin(), unwanted.end(),
                            [&](int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); });
    }
    // The system texts shown so far, oldest first.
    static std::vector<std::string> SystemTexts() {
        // The walk starts at the front gump, where the newest text lies, so each text is put at
        // the beginning to end up oldest first. Barks with an empty narrow text are passed over.
        std::vector<std::string> texts;
        for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling)
            if (g->IsBarkGump() && !static_cast<CBarkGump*>(g)->text.empty())
                texts.insert(texts.begin(), static_cast<CBarkGump*>(g)->text);
        return texts;
    }
    // The press runs inside a callback, where deleting a gump may be put off. A test whose button
    // closes the window therefore calls DrainDeferredDeletes before it expects a null pointer. The
    // manifest must be open.
    static void Press(int id) {
        CGumpManager::EnterCallback();
        g_pPartyGump->OnButtonPressed(id);
        CGumpManager::LeaveCallback();
    }
    static std::string Typed() { return std::string(g_pInputWindow->Narrow()); }
    // The non-zero pixels of a bitmap's rectangle.
    static int Inked(const FrameBitmap* b, int x0, int y0, int x1, int y1) {
        // The right and bottom edges are exclusive and nothing is clipped, so the rectangle must
        // lie within the bitmap. Pixels are stored row by row, hence py * width + px.
        int n = 0;
        for (int py = y0; py < y1; ++py)
            for (int px = x0; px < x1; ++px) n += b->Pixels()[py * b->width + px] != 0;
        return n;
    }
    static void DrawWindow() { g_pPartyGump->Draw(ScreenRect{0, 0, 640, 480}); }
};

TEST_F(Party, TheManifestIsCentredWithTheLeadersButtonsWhileThePlayerLeads) {
    OpenPartyGump();
    ASSERT_NE(g_pPartyGump, nullptr);
    PartyGump* window = g_pPartyGump;
    EXPECT_STREQ(window->name, "PartyGump");
    EXPECT_TRUE(window->IsPartyGump());
    EXPECT_EQ(window->width, 8 + 12 + 455);
    EXPECT_EQ(window->height, 480);
    // The width is 475, so the integer division puts the window at x = 82. Its height fills the
    // 480 rows, which leaves y at 0.
    EXPECT_EQ(window->x, (640 - window->width) / 2);
    EXPECT_EQ(window->y, 0);
    std::vector<int> all;
    // Built in ascending order to match the sorted result of ButtonIds: 10 to 29, then the five
    // single buttons, 25 ids.
    for (int id = 10; id < 30; ++id) all.push_back(id);
    for (int id : {50, 60, 70, 98, 99}) all.push_back(id);
    EXPECT_EQ(ButtonIds(window), all);
    ASSERT_NE(window->lootBox, nullptr);
    EXPECT_EQ(window->lootBox->checked, 1);
    EXPECT_EQ(window->lootBox->x, 70);
    EXPECT_EQ(window->lootBox->y, 335);
    EXPECT_EQ(window->kickButtons[3]->x, 80);
    EXPECT_EQ(window->kickButtons[3]->y, 125);
    EXPECT_EQ(window->addMemberButton->y, 385);

    OpenPartyGump();
    EXPECT_EQ(g_pPartyGump, window) << "one window at most";
    GetPaperdollEntryPoints().OpenPartyGump();
    EXPECT_EQ(g_pPartyGump, window) << "the paperdoll's icon brings it forward";
    // Deleted outside a callback, so the global pointer is expected to be null at once, with no
    // drain.
    CGumpManager::DeleteGump(window);
    EXPECT_EQ(g_pPartyGump, nullptr);
    GetPaperdollEntryPoints().OpenPartyGump();
    EXPECT_NE(g_pPartyGump, nullptr) << "the paperdoll's icon opens it";
}

TEST_F(Party, TheLeadersButtonsFollowTheListsLeaderAndComeBackWhenThePartyEnds) {
    OpenPartyGump();
    // The first serial in the list is the leader, so here the player is a plain member and the
    // leader's buttons must go.
    Members({kAldo, kPlayer, kBea});
    EXPECT_EQ(g_partyList.playerLeads, 0);
    EXPECT_TRUE(HasNone(ButtonIds(g_pPartyGump), LeaderIds()));
    EXPECT_EQ(g_pPartyGump->addMemberButton, nullptr);
    // Called directly, both must check the leadership themselves and add nothing.
    g_pPartyGump->AddKickButtons();
    g_pPartyGump->AddAddMemberButton();
    EXPECT_TRUE(HasNone(ButtonIds(g_pPartyGump), LeaderIds())) << "not without leading";

    Members({kPlayer, kAldo, kBea});
    EXPECT_EQ(g_partyList.playerLeads, 1);
    EXPECT_TRUE(HasAll(ButtonIds(g_pPartyGump), LeaderIds()));

    Members({kAldo, kPlayer, kBea});
    // Makes sure kBea has a bar first, otherwise the check that it closed could pass without
    // proving anything.
    ASSERT_FALSE(CStatusGump::WindowsOf(CObjectManager::FindObject(kBea)).empty());
    // kAldo, the leader, is removed. The player is then no longer in the list although the packet
    // still names that serial, and playerLeads returns to 1: without a party the player counts as
    // leading, which is why the buttons come back.
    Dispatch(PartyMemberRemovedPacket(kAldo, {kPlayer, kBea}));
    EXPECT_FALSE(g_partyList.IsMember(kPlayer));
    EXPECT_TRUE(CStatusGump::WindowsOf(CObjectManager::FindObject(kBea)).empty()) << "members' bars close";
    EXPECT_EQ(g_partyList.playerLeads, 1);
    EXPECT_TRUE(HasAll(ButtonIds(g_pPartyGump), LeaderIds()));
}

TEST_F(Party, TheOverlayShowsTheLeadersTextsAndTheLootStateAndIsClearedWithTheList) {
    OpenPartyGump();
    DrawWindow();
    const FrameBitmap* overlay = g_pPartyGump->Frame(1);
    ASSERT_NE(overlay, nullptr);
    // "Kick" at (80, b + 30) is the leader's, in frame 1.
    const auto kick = [&] { return Inked(overlay, 80, 30, 130, 60); };
    // Copies whole rows 334 to 359, so that a state can still be compared after the next draw has
    // changed the bitmap.
    const auto loot = [&] { return std::vector<Color16>(overlay->Pixels() + 334 * overlay->width,
                                                        overlay->Pixels() + 360 * overlay->width); };
    EXPECT_GT(kick(), 0);
    const auto canLoot = loot();

    g_pPartyGump->lootBox->checked = 0;
    DrawWindow();
    EXPECT_NE(loot(), canLoot) << "the loot text follows the box";
    g_pPartyGump->lootBox->checked = 1;
    DrawWindow();
    EXPECT_EQ(loot(), canLoot);

    // The overlay is checked before the next draw, so it must be the list's arrival that clears
    // it.
    Members({kAldo, kPlayer});
    EXPECT_EQ(Inked(overlay, 0, 0, overlay->width, overlay->height), 0) << "a new list clears the overlay";
    DrawWindow();
    EXPECT_EQ(kick(), 0) << "no kick column for a member";
    EXPECT_GT(Inked(overlay, 100, 360, 300, 385), 0) << "\"Leave the party\"";
    // Assigning a fresh list clears the overlay as well, again without a draw.
    g_partyList = PartyList{};
    EXPECT_EQ(Inked(overlay, 0, 0, overlay->width, overlay->height), 0);
}

TEST_F(Party, MemberRowsShowAtMostThirtyCharacters) {
    OpenPartyGump();
    const auto row = [](const char* name) {
        // Writes the name straight into slot 0, without a packet, and returns rows 50 to 71 of
        // frame 0, where that member's row is drawn.
        std::snprintf(g_partyList.members[0].name, sizeof g_partyList.members[0].name, "%s", name);
        g_partyList.members[0].serial = kAldo;
        DrawWindow();
        const FrameBitmap* frame = g_pPartyGump->Frame(0);
        return std::vector<Color16>(frame->Pixels() + 50 * frame->width, frame->Pixels() + 72 * frame->width);
    };
    const std::string thirty(30, 'A');
    const auto cut = row(thirty.c_str());
    EXPECT_EQ(row((thirty + "BC").c_str()), cut);
    // One character fewer must look different; without this check the equality above would also
    // hold if the names were not drawn at all.
    EXPECT_NE(row(std::string(29, 'A').c_str()), cut);
}

TEST_F(Party, TellPutsTheSlotNumberInTheSpeechLineInPartyMode) {
    OpenPartyGump();
    // Four members fill slots 0 to 3, so button 13 has someone to tell.
    Members({kPlayer, kAldo, kBea, 0x2003});
    for (bool unicode : {false, true}) {
        SCOPED_TRACE(unicode ? "unicode speech" : "8-bit speech");
        cfg::UnicodeSpeech = unicode;
        g_pInputWindow->ClearPendingInput();
        // Set beforehand so that the check below proves the press clears it.
        g_swallowNextChar = true;
        // Button 10 + slot: 13 means slot 3, and the speech line shows the slot counted from one,
        // "4 ".
        Press(13);
        EXPECT_EQ(Typed(), "4 ");
        EXPECT_EQ(g_pInputWindow->length, 2);
        if (unicode) {
            EXPECT_EQ(std::u16string(g_pInputWindow->text16), u"4 ");
        }
        EXPECT_EQ(g_pInputWindow->mode, CInputWindow::Party);
        EXPECT_FALSE(g_swallowNextChar);
    }
    g_pInputWindow->ClearPendingInput();
    // A message to the whole party names no slot, so only the space is put in the line.
    Press(60);
    EXPECT_EQ(Typed(), " ");
    EXPECT_EQ(g_pInputWindow->mode, CInputWindow::Party);
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(Party, PressesWithoutTheirMemberOrPartyGiveTheirSystemText) {
    constexpr const char* kEmpty = "There is no one in that party slot.";
    constexpr const char* kNotLeader = "You are not the party leader. You shouldn't have this button.";
    constexpr const char* kNotInParty = "You are not in a party.";
    struct Case {
        const char* what;
        std::vector<std::uint32_t> members;
        int button;
        const char* text;
    };
    // Each case lacks one condition. With two members, slot 2 is empty for buttons 12 and 22.
    // Button 20 points at a filled slot, so only the missing leadership can refuse it. In the last
    // case the list has members, but the player is not one of them.
    const Case cases[] = {
        {"tell on an empty slot", {kPlayer, kAldo}, 12, kEmpty},
        {"kick on an empty slot", {kPlayer, kAldo}, 22, kEmpty},
        {"kick without leading", {kAldo, kPlayer}, 20, kNotLeader},
        {"message without a party", {}, 60, kNotInParty},
        {"leave without a party", {}, 70, kNotInParty},
        {"message from a list without the player", {kAldo, kBea}, 60, kNotInParty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenPartyGump();
        if (!c.members.empty()) Members(c.members);
        g_pInputWindow->ClearPendingInput();
        // Counts the texts already on screen, so that only those added by the press are compared.
        const std::size_t shown = SystemTexts().size();
        Press(c.button);
        const std::vector<std::string> texts = SystemTexts();
        EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(shown), texts.end()),
                  std::vector<std::string>{c.text});
        EXPECT_TRUE(g_sent.empty());
        EXPECT_EQ(Typed(), "");
        // A refused press must leave the list as it was; slot 0 holds the first serial, or 0
        // without a party.
        EXPECT_EQ(g_partyList.members[0].serial, c.members.empty() ? 0u : c.members[0]);
        // Every case starts from a closed world, a new player object and an empty list. The order
        // matters: the old player object goes with the world before the new one is made.
        gumptest::CloseWindowsAndWorld();
        pPlayerObject = new CPlayerMobile(kPlayer, 400, 0);
        g_partyList = PartyList{};
    }
}

TEST_F(Party, KickAndLeaveSendTheirRemovalAndAKickFreesTheSlotAtOnce) {
    OpenPartyGump();
    Members({kPlayer, kAldo, kBea});
    // Button 20 + slot: 21 kicks the member in slot 1, kAldo. The slot is freed without waiting
    // for the server's answer.
    Press(21);
    EXPECT_EQ(g_sent, std::vector<Bytes>{PartyRequest(2, Serial(kAldo))});
    EXPECT_FALSE(g_partyList.IsMember(kAldo));
    EXPECT_TRUE(g_partyList.IsMember(kBea));
    EXPECT_TRUE(g_partyList.IsMember(0)) << "a free slot matches serial 0";
    g_sent.clear();
    // Leaving uses the same op 2 as a kick, but with the player's own serial, and does not touch
    // the list.
    Press(70);
    EXPECT_EQ(g_sent, std::vector<Bytes>{PartyRequest(2, Serial(kPlayer))});
    EXPECT_TRUE(g_partyList.IsMember(kPlayer)) << "the server's removal ends the party";
    EXPECT_NE(g_pPartyGump, nullptr);
}

TEST_F(Party, AddAsksTheServerForATargetUnlessOneIsUp) {
    OpenPartyGump();
    Press(50);
    EXPECT_EQ(g_sent, std::vector<Bytes>{PartyRequest(1, Serial(0))});
    g_sent.clear();
    // While a target cursor is already up, the second press must send nothing.
    CApp::BeginTargeting();
    Press(50);
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(Party, TheLootPermissionGoesOutFromOkOnlyWhenItChanged) {
    // Two toggles bring the box back to its opening state, so nothing is sent. One toggle in a
    // party sends op 6 with a 0 byte. Outside a party the new value is stored in mayLootMe but no
    // request goes out.
    struct Case {
        const char* what;
        bool inParty;
        int toggles;
        std::vector<Bytes> sent;
        std::uint8_t mayLootMe;
    };
    const Case cases[] = {
        {"ticked and unticked", true, 2, {}, 1},
        {"unticked", true, 1, {PartyRequest(6, {0})}, 0},
        {"unticked outside a party", false, 1, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh list has mayLootMe at 1, so the box opens ticked in each case, whatever the case
        // before stored.
        g_partyList = PartyList{};
        if (c.inParty) Members({kPlayer, kAldo});
        OpenPartyGump();
        CToggleControlGump* box = g_pPartyGump->lootBox;
        // A press and a release inside the box make one toggle.
        for (int i = 0; i < c.toggles; ++i) {
            box->OnLButtonDown(2, 2);
            box->OnLButtonUp(2, 2);
        }
        Press(99);
        EXPECT_EQ(g_sent, c.sent);
        EXPECT_EQ(g_partyList.mayLootMe, c.mayLootMe);
        CGumpManager::DrainDeferredDeletes();
        EXPECT_EQ(g_pPartyGump, nullptr) << "OK closes the window";
        EXPECT_TRUE(g_partyList.IsMember(kPlayer) == c.inParty) << "closing changes nothing in the list";
        g_sent.clear();
    }
    // The list is not reset this time, so mayLootMe is still the 0 stored by the last case, and
    // the box must open unticked.
    OpenPartyGump();
    EXPECT_EQ(g_pPartyGump->lootBox->checked, 0) << "the box opens as may loot me";
    EXPECT_EQ(g_pPartyGump->lootAtOpening, 0);
    Press(98);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(g_pPartyGump, nullptr) << "cancel closes it";
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(Party, TheManifestMovesWhileHeldAndARightReleaseClosesIt) {
    OpenPartyGump();
    PartyGump* window = g_pPartyGump;
    const int x0 = window->x;
    window->OnLButtonDown(10, 10);
    EXPECT_EQ(window->click.state, 1);
    // The press was at x = 10 and the drag goes to x = 30, so the window moves by 20.
    window->HandleMouseDrag(30, 15);
    EXPECT_EQ(window->x, x0 + 20);
    window->OnLButtonUp(30, 15);
    window->HandleMouseDrag(60, 15);
    EXPECT_EQ(window->x, x0 + 20) << "released: it stays";
    window->OnLButtonDown(10, 10);
    EXPECT_EQ(window->click.state, 2) << "a second press soon after is a double click";
    EXPECT_TRUE(window->IsPointInside(5, 5));
    // x = 460 lies within the window's width of 475, but no frame pixel is drawn there.
    EXPECT_FALSE(window->IsPointInside(460, 5)) << "only the frame's pixels are the window";
    window->OnRButtonUp(0, 0);
    EXPECT_EQ(g_pPartyGump, nullptr);
}

TEST_F(Party, TheMacrosOpenThePartyWindowsInstalledAtStart) {
    // The chat window opens only for a party member, so the first macro needs the list in place.
    Members({kAldo, kPlayer});
    MacroRecord macro;
    macro.actionCount = 2;
    macro.actions[0] = {MacroOpen, WindowPartyChat, ""};
    macro.actions[1] = {MacroOpen, WindowPartyManifest, ""};
    RunMacroAction(&macro, 0);
    EXPECT_NE(g_pPartyChatGump, nullptr);
    RunMacroAction(&macro, 1);
    EXPECT_NE(g_pPartyGump, nullptr);
}

TEST_F(Party, TheChatWindowOpensOnlyForAMemberAndCollectsThePartysLines) {
    OpenPartyChatGump();
    EXPECT_EQ(g_pPartyChatGump, nullptr) << "not in a party";
    // Arrives with neither a party nor a chat window. The count of two lines below shows that it
    // was not kept for later.
    Dispatch(qxtest::PartyTextPacket(4, kAldo, u"lost"));

    Members({kAldo, kPlayer});
    OpenPartyChatGump();
    PartyChatGump* chat = g_pPartyChatGump;
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->x, 1);
    EXPECT_EQ(chat->y, 1);
    EXPECT_EQ(chat->width, 200);
    EXPECT_EQ(chat->height, 100);
    EXPECT_TRUE(chat->IsTextWindowGump());
    EXPECT_FALSE(chat->IsColorKeyed());
    OpenPartyChatGump();
    EXPECT_EQ(g_pPartyChatGump, chat);

    // The name is written by hand so that the sender's prefix in the next line is known.
    std::snprintf(g_partyList.members[0].name, sizeof g_partyList.members[0].name, "%s", "Aldo");
    Dispatch(qxtest::PartyTextPacket(4, kAldo, u"hello"));
    const auto& lines = chat->textBox->Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, u"Party Chat");
    EXPECT_EQ(lines[1].text, u"[Aldo]: hello");
    for (const ChatTextLine& line : lines) EXPECT_EQ(line.colour, 1153);

    // With the two lines already there this makes 202, and the box keeps no more than 128.
    for (int i = 0; i < 200; ++i) chat->AddLine(u"more");
    EXPECT_EQ(chat->textBox->LineCount(), 128);

    chat->OnRButtonUp(5, 5);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(g_pPartyChatGump, nullptr);
    // A party text after closing must not reach the deleted window.
    Dispatch(qxtest::PartyTextPacket(4, kAldo, u"after"));
    EXPECT_TRUE(g_partyList.IsMember(kPlayer)) << "closing changes nothing in the list";
}

TEST_F(Party, TheChatWindowsLayoutFollowsItsSize) {
    Members({kPlayer, kAldo});
    OpenPartyChatGump();
    PartyChatGump* chat = g_pPartyChatGump;
    ASSERT_NE(chat, nullptr);
    // The first pair is the size the window opens with, so only the second pass calls Resize.
    for (auto [w, h] : {std::pair{200, 100}, std::pair{320, 180}}) {
        SCOPED_TRACE(w);
        if (w != chat->width) chat->Resize(w, h, 0);
        EXPECT_EQ(chat->width, w);
        const ChatTextBox* box = chat->textBox;
        // For 200 by 100 the box starts at x = 5 + 16 = 21, y = 6 and measures 200 - 10 - 16 = 174
        // by 100 - 12 = 88.
        EXPECT_EQ((std::vector<int>{box->x, box->y, box->width, box->height}),
                  (std::vector<int>{kSide + kArrow, kTop, w - 2 * kSide - kArrow, h - 2 * kTop}));
        // Sits in the lower right corner inside the borders: 200 - 12 - 5 = 183 and 100 - 10 - 6 =
        // 84.
        EXPECT_EQ((std::vector<int>{chat->resizeButton->x, chat->resizeButton->y}),
                  (std::vector<int>{w - kResizeW - kSide, h - kResizeH - kTop}));
        // The order is top, bottom, left, right and must match chat->borders. The side pieces fit
        // between the other two, so at height 100 they are 88 high.
        const struct {
            int x, y, width, height;
        } borders[4] = {{0, 0, w, kTop}, {0, h - kTop, w, kTop}, {0, kTop, kSide, h - 2 * kTop},
                        {w - kSide, kTop, kSide, h - 2 * kTop}};
        for (int i = 0; i < 4; ++i) {
            const ChatBorder* b = chat->borders[static_cast<std::size_t>(i)];
            EXPECT_EQ((std::vector<int>{b->x, b->y, b->width, b->height}),
                      (std::vector<int>{borders[i].x, borders[i].y, borders[i].width, borders[i].height}))
                << "border " << i;
        }
        EXPECT_EQ((std::vector<int>{chat->scrollBar->x, chat->scrollBar->y, chat->scrollBar->height}),
                  (std::vector<int>{kSide, kTop, h - 2 * kTop}));
    }

    const int x0 = chat->x;
    chat->OnLButtonDown(2, 2);
    chat->HandleMouseDrag(12, 2);
    chat->OnLButtonUp(12, 2);
    chat->HandleMouseDrag(40, 2);
    // The drag from 2 to 12 moves the window by 10; the one after the release must not.
    EXPECT_EQ(chat->x, x0 + 10);
}

TEST_F(Party, TheChatBoxAndItsBarFollowEachOther) {
    Members({kPlayer, kAldo});
    OpenPartyChatGump();
    PartyChatGump* chat = g_pPartyChatGump;
    // Enough lines to overflow the box, otherwise there would be no scroll range to test.
    for (int i = 0; i < 20; ++i) chat->AddLine(u"line");
    ChatTextBox* box = chat->textBox;
    ASSERT_GT(box->ScrollRange(), 0);
    EXPECT_EQ(box->ScrollPosition(), box->ScrollRange()) << "new lines keep the end in view";
    const int thumbAtEnd = chat->scrollBar->Thumb()->y;
    // Position 0 of 100 is the top, so the box must jump from its end to the first row.
    chat->OnScrollBarMoved(0, 100, chat->scrollBar);
    EXPECT_EQ(box->ScrollPosition(), 0) << "the thumb scrolls the box";
    chat->OnScrollBarStep(1, chat->scrollBar);
    EXPECT_EQ(box->ScrollPosition(), ChatTextBox::kRowHeight) << "an arrow steps it one row";
    EXPECT_LT(chat->scrollBar->Thumb()->y, thumbAtEnd) << "the box's scroll moves the thumb";
}

// Against the test shard: "Add New Member" brings a party the player leads, with the guard's text
// as speech and, once the chat window is open, party lines there.
TEST_F(Party, TheShardsPartyFillsTheManifestAndTheChatWindow) {
    // Without the capturing sink the requests go out through the client's connection, where the
    // shard can answer them.
    SetWorldPacketSink(nullptr);
    cfg::SpamLimit = 1000;
    CNetInfo net;
    qxtest::SpeechResponder speech;
    qxtest::TestShard shard; // stops before the responder goes
    shard.OnPacket([&](qxtest::TestShard& s, const Bytes& p) { speech.Answer(s, p); });
    ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
    speech.Enter(shard, {kPlayer, 400, 100, 100, 0, 0, 0, 0, 1}, "Hero");
    // The guard has to be in the world before the add request, since it is the one who joins.
    ASSERT_TRUE(qxtest::PollClientUntil([] { return CObjectManager::FindObject(qxtest::kGuardSerial) != nullptr; }));

    OpenPartyGump();
    Press(50);
    const std::u16string joined = std::u16string(u"[a guard]: ") + qxtest::kGuardJoinedText;
    // The answer comes over a connection, so the client is polled until the text appears. It is
    // looked for in wideText, which SystemTexts does not read.
    ASSERT_TRUE(qxtest::PollClientUntil([&] {
        for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling)
            if (g->IsBarkGump() && static_cast<CBarkGump*>(g)->wideText == joined) return true;
        return false;
    }));
    EXPECT_EQ(g_partyList.members[0].serial, kPlayer);
    EXPECT_EQ(g_partyList.members[1].serial, qxtest::kGuardSerial);
    EXPECT_EQ(g_partyList.playerLeads, 1);
    EXPECT_TRUE(HasAll(ButtonIds(g_pPartyGump), LeaderIds()));

    OpenPartyChatGump();
    ASSERT_NE(g_pPartyChatGump, nullptr);
    // Typed one character at a time as from the keyboard; the slash makes it a party message and
    // the carriage return sends it.
    for (char16_t c : std::u16string(u"/all here\r")) g_pInputWindow->OnChar(c);
    // Two lines are the title and the message that comes back from the shard.
    ASSERT_TRUE(qxtest::PollClientUntil([] { return g_pPartyChatGump->textBox->LineCount() == 2; }));
    const std::u16string& line = g_pPartyChatGump->textBox->Lines().back().text;
    // Only the last eight characters, the length of "all here", are compared, because the line
    // begins with the sender's prefix.
    EXPECT_EQ(line.substr(line.size() - 8), u"all here");
}

} // namespace
