// The character list against the scripted game server: the slots it lists, playing into the world,
// deleting with the server's update or refusal, and logging out of the world to a fresh main menu.
#include "core/CApp.h"
#include "core/CharacterFolder.h"
#include "core/Config.h"
#include "core/WinApp.h"
#include "gumps/GumpManager.h"
#include "gumps/InputControlGump.h"
#include "gumps/WaitingGump.h"
#include "login/FrontEnd.h"
#include "login/LogOut.h"
#include "login/LoginGump.h"
#include "net/ClientSock.h"
#include "net/LoginHandlers.h"
#include "net/NetInfo.h"
#include "platform/window.h"
#include "support/GumpTestSupport.h"
#include "support/LoginShard.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using qxtest::Bytes;
using qxtest::PollClientUntil;

// Appends a fixed-width text field. The resize zero-fills size bytes and the text is copied over
// the front, so put(b, "Bo", 30) adds 'B', 'o' and 28 zeros, while a text longer than size is cut
// and gets no terminator.
void put(Bytes& b, const std::string& text, std::size_t size) {
    const std::size_t at = b.size();
    b.resize(at + size, 0);
    std::memcpy(b.data() + at, text.data(), std::min(text.size(), size));
}

// Most significant byte first: the shifts 24, 16, 8 and 0 turn 3 into 00 00 00 03. The shift has
// to be signed, because the loop ends when it reaches -8.
void put32(Bytes& b, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Reads the global anew at each call, so the result is null once the list has been taken down.
CLoginGump* list() { return static_cast<CLoginGump*>(g_pLoginGump); }

// No box and an empty text look the same here, so a poll that waits for the text to change also
// ends when the box goes away.
std::string waitingText() {
    return g_pWaitingGump ? static_cast<CWaitingGump*>(g_pWaitingGump)->text8 : std::string();
}

std::vector<std::string> rowNames() {
    std::vector<std::string> names;
    for (int i = 0; i < list()->count; ++i) names.emplace_back(list()->rows[i]->text);
    return names;
}

// A top-level gump with the name, or null.
CGump* topLevel(const char* name) {
    // Walks the top level from front to back, so the frontmost of several gumps with one name is
    // returned; children are not searched.
    for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling)
        if (std::strcmp(g->name, name) == 0) return g;
    return nullptr;
}

// The shard is a member, so it outlives TearDown: the client's sockets are deleted while the
// server still runs.
class ListOnTheShard : public ::testing::Test {
protected:
    void SetUp() override {
        gumptest::Start();
        cfg::ShowTips = cfg::EnableMessenger = false;
        std::strcpy(CApp::acctID, "player");
        std::strcpy(CApp::acctPassword, "secret");
        std::strcpy(ShardName, "Test Shard");
        pPlayerObject = new CPlayerMobile;
        // The position in this list is the slot: the blank entry is slot 1, Bo is 2 and Cyd is 3.
        // Bo alone has a stored password, which decides whether playing asks for one first. This
        // is set before the client connects; a later change takes the shard's lock.
        shard.Script().characters = {{"Ann", ""}, {"", ""}, {"Bo", "stored"}, {"Cyd", ""}};
    }
    void TearDown() override {
        CObjectManager::DeleteAll();
        // Both globals are nulled after the delete, so the next test does not start with a
        // dangling socket.
        delete g_pClientSock;
        g_pClientSock = nullptr;
        delete g_pOldClientSock;
        g_pOldClientSock = nullptr;
        CClientSock::DeleteRetired();
    }

    // The relay to the game server, which answers the game login with the character list.
    void reachTheList() {
        HandleServerRelay(qxtest::RelayPacket(qxtest::kGamePortAddress, shard.Game().Port(), 0x0BADF00D));
        ASSERT_TRUE(PollClientUntil([] { return list() && list()->visible; }));
    }

    // The game server's packets of one kind, once one more than `seen` has come.
    std::vector<Bytes> gamePackets(std::uint8_t id) {
        std::vector<Bytes> found;
        // Output still queued in the client has to leave before the shard can report it.
        g_pClientSock->FlushAll();
        PollClientUntil([&] {
            // The shard hands back its full history at each poll, so without clearing, the same
            // packet would be counted once per round. If the poll gives up, the result is empty
            // and the caller's size check reports it.
            found.clear();
            for (const Bytes& p : shard.Game().ReceivedPackets())
                if (p[0] == id) found.push_back(p);
            return !found.empty();
        });
        return found;
    }

    // Takes a row, not a slot: row 2 is Cyd, who lives in slot 3.
    void select(int row) { list()->OnControlClicked(list()->rows[row]); }

    CNetInfo net;
    qxtest::LoginShard shard;
};

} // namespace

TEST_F(ListOnTheShard, ShowsTheSlotsOfTheServer) {
    reachTheList();
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Ann", "Bo", "Cyd"}));
    // Row to slot: the blank slot 1 takes no row, so the rows hold 0, 2, 3, and rows without a
    // character hold -1.
    EXPECT_EQ(std::vector<int>(list()->slotOfRow, list()->slotOfRow + 5), (std::vector<int>{0, 2, 3, -1, -1}));
    EXPECT_EQ(list()->rows[3]->toolTipOverride, 100023);
}

TEST_F(ListOnTheShard, PlayingWithTheCharacterPasswordEntersTheWorld) {
    reachTheList();
    // Row 1 is Bo, whose stored password makes the double click open the question instead of
    // sending at once.
    list()->OnControlDoubleClicked(list()->rows[1]);
    CGump* question = topLevel("PlayChar gump");
    ASSERT_NE(question, nullptr);
    for (char c : std::string("typed")) CApp::OnKey(c);
    CApp::OnKey(13);

    // The request is 73 bytes: 1 + 4 + 30 + 30 + 4 + 4. It carries what was typed, not the stored
    // password, and slot 2, not row 1.
    Bytes play{0x5D};
    put32(play, 0xEDEDEDED);
    put(play, "Bo", 30);
    put(play, "typed", 30);
    put32(play, 2);
    put32(play, g_pClientSock->LocalAddress());
    const auto requests = gamePackets(0x5D);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], play);

    ASSERT_TRUE(PollClientUntil([] { return g_bInWorld && g_bLoggedIn; }));
    EXPECT_EQ(g_pLoginGump, nullptr);
    EXPECT_EQ(g_pWaitingGump, nullptr);
    // Closed gumps may stay in the chain until the deferred deletes run, so this comes before the
    // search by name.
    CGumpManager::DrainDeferredDeletes();
    for (const char* screen : {"Login gump", "PlayChar gump", "DeleteChar gump", "waiting gump"})
        EXPECT_EQ(topLevel(screen), nullptr) << screen;
    EXPECT_STREQ(cfg::Password, "") << "the typed password is not kept";
    EXPECT_STREQ(platform::GetWindowTitle(g_hMainWnd), "Quendaro Online - Bo (Test Shard)");
}

TEST_F(ListOnTheShard, DeletingTakesTheServersUpdateOrShowsItsRefusal) {
    reachTheList();
    select(2);
    OnDeleteCharacterButton(list());
    CGump* question = topLevel("DeleteChar gump");
    ASSERT_NE(question, nullptr);
    ConfirmDeleteCharacter(question);
    // Checked before any polling: the box comes up with the request and does not depend on the
    // server's answer.
    EXPECT_EQ(waitingText(), "Deleting character... ");

    Bytes remove{0x83};
    put(remove, "", 30);
    put32(remove, 3);
    put32(remove, g_pClientSock->LocalAddress());
    ASSERT_EQ(gamePackets(0x83).size(), 1u);
    EXPECT_EQ(gamePackets(0x83)[0], remove);
    // Waits for both effects of the update, the shorter list and the closed box, so the checks
    // below see neither halfway.
    ASSERT_TRUE(PollClientUntil([] { return list()->count == 2 && g_pWaitingGump == nullptr; }));
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Ann", "Bo"}));
    EXPECT_TRUE(list()->visible);

    {
        auto lock = shard.Lock();
        shard.Script().deleteRefusal = 2;
    }
    select(1);
    OnDeleteCharacterButton(list());
    ConfirmDeleteCharacter(topLevel("DeleteChar gump"));
    // Waits for a change, not for the final text, so a wrong refusal message shows in the
    // comparison below and not as a timeout.
    ASSERT_TRUE(PollClientUntil([] { return waitingText() != "Deleting character... "; }));
    EXPECT_EQ(waitingText(), "That character is being played right now.");
    EXPECT_EQ(static_cast<CWaitingGump*>(g_pWaitingGump)->waitedFor, list());
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Ann", "Bo"}));
}

TEST_F(ListOnTheShard, LoggingOutOfTheWorldLeavesAFreshMainMenu) {
    reachTheList();
    // No row is clicked, so the list's own selection is played. It has to be a row without a
    // stored password, since none is typed here.
    PlaySelectedCharacter(list());
    ASSERT_TRUE(PollClientUntil([] { return g_bLoggedIn; }));
    ASSERT_NE(pPlayerObject, nullptr);
    EXPECT_TRUE(pPlayerObject->IsPlaced());

    LogOutToMainMenu();
    CGumpManager::DrainDeferredDeletes();
    // Once the shard has seen the close, no further packet can arrive, so back() is truly the
    // client's last.
    ASSERT_TRUE(qxtest::WaitUntil([&] { return shard.Game().ClientClosed(); }));
    EXPECT_EQ(shard.Game().ReceivedPackets().back(), (Bytes{0x01, 0xFF, 0xFF, 0xFF, 0xFF}));
    ASSERT_NE(g_pMainMenuGump, nullptr);
    EXPECT_TRUE(MemoryManager::isLive(g_pMainMenuGump));
    EXPECT_TRUE(g_pMainMenuGump->visible);
    EXPECT_FALSE(pPlayerObject->IsPlaced()) << "the world is cleared";
    EXPECT_FALSE(g_bLoggedIn || g_bInWorld);
    EXPECT_FALSE(g_pClientSock->IsOpen());
    EXPECT_STREQ(platform::GetWindowTitle(g_hMainWnd), "Quendaro Online");
    EXPECT_STREQ(ShardName, "");
    // Beside the main menu only what log-out keeps is left, the world view hidden.
    for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling) {
        EXPECT_TRUE(g == g_pMainMenuGump || g->IsGameAreaEdgeGump() || g->IsMapGump() || g->IsInputGump() ||
                    g->IsPointerGump())
            << g->name;
        if (g->IsMapGump()) {
            EXPECT_FALSE(g->visible);
        }
    }
}
