// The character list: its rows, playing with and without a character password, deleting after the
// question, and leaving to the main menu or back to the shard choice.
#include "core/CApp.h"
#include "core/CharacterFolder.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "gumps/GumpManager.h"
#include "gumps/InputControlGump.h"
#include "gumps/WaitingGump.h"
#include "login/FrontEnd.h"
#include "login/FrontEndLists.h"
#include "login/LoginGump.h"
#include "net/ClientSock.h"
#include "support/GumpTestSupport.h"
#include "support/TestEnvironment.h"
#include "support/TestShard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace gumptest;
using qxtest::Bytes;

namespace {

// The result has exactly size bytes whatever the text: shorter text is followed by zeros, longer
// text is cut.
Bytes field(const std::string& text, std::size_t size) {
    Bytes b(size, 0);
    std::memcpy(b.data(), text.data(), std::min(text.size(), size));
    return b;
}

// Big-endian, as the requests need: 0x00000102 is appended as 00 00 01 02.
void put32(Bytes& b, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Name at offset 5, password at 35, slot at 65 and local address at 69, 73 bytes in all. The
// address is read from the live socket, so this can be called only while g_pClientSock exists.
Bytes playRequest(const std::string& name, const std::string& password, std::uint32_t slot) {
    Bytes b{0x5D};
    put32(b, 0xEDEDEDED);
    for (const Bytes& f : {field(name, 30), field(password, 30)}) b.insert(b.end(), f.begin(), f.end());
    put32(b, slot);
    put32(b, g_pClientSock->LocalAddress());
    return b;
}

// The tests here build the list by hand through List() and compare the bytes that reach a plain
// shard, so no character-list packet is needed to set them up.
class CharacterList : public ::testing::Test {
protected:
    void SetUp() override {
        Start();
        std::strcpy(CApp::acctID, "acct");
        std::strcpy(ShardName, "Shard");
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // without its connection.
        ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
    }
    void TearDown() override {
        // Runs before the shard member is destroyed, so the client side goes first.
        delete g_pClientSock;
        g_pClientSock = nullptr;
    }

    // A list of the characters at the slots given, as the character-list handlers make it.
    CLoginGump* List(const std::vector<std::pair<int, std::string>>& characters) {
        auto* list = new CLoginGump;
        list->AddToParent(nullptr);
        // The screen code finds the list through this global as well as through the argument;
        // leaving by Escape is expected to null it.
        g_pLoginGump = list;
        for (const auto& [slot, name] : characters) {
            // The name also goes into the slot table, but the password is taken from what the
            // table already holds. A test that wants one must therefore write it before calling
            // List(). The slot has to be a valid index and the name has to fit its array.
            std::strcpy(g_characterSlots.slots[slot].name, name.c_str());
            list->AddCharacter(name.c_str(), g_characterSlots.slots[slot].password, slot);
        }
        return list;
    }

    // The packets the shard has received, once it holds at least n.
    std::vector<Bytes> Received(std::size_t n) {
        // With n = 0 the wait is met at its first check, so Received(0) flushes the queue and
        // returns what has come so far.
        g_pClientSock->FlushAll();
        EXPECT_TRUE(qxtest::WaitUntil([&] { return shard.ReceivedPackets().size() >= n; }));
        return shard.ReceivedPackets();
    }

    static CWaitingGump* TopWaitingBox() {
        // Looks through the top level by type, front to back, so it returns the frontmost waiting
        // box without relying on g_pWaitingGump.
        for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling)
            if (g->IsWaitingGump()) return static_cast<CWaitingGump*>(g);
        return nullptr;
    }

    qxtest::TestShard shard;
};

} // namespace

TEST_F(CharacterList, RowsFollowAddsAndRemovals) {
    // Must be set before the rows are added. The value works as a row index here: the rows become
    // Ann 0, Bo 1, Cyd 2, so Cyd is selected although her slot is 4.
    CApp::characterSlot = 2;
    CLoginGump* list = List({{0, "Ann"}, {2, ""}, {3, "Bo"}, {4, "Cyd"}});
    EXPECT_EQ(list->count, 3) << "an empty name takes no row";
    EXPECT_EQ(list->selectedRow, 2);
    EXPECT_EQ(list->rows[2]->pressedLook, 1);

    // The argument is a slot: 3 is Bo in row 1, so Cyd moves from row 2 up to row 1 and row 2 is
    // emptied.
    list->RemoveCharacter(3);
    EXPECT_EQ(list->count, 2);
    EXPECT_STREQ(list->rows[0]->text, "Ann");
    EXPECT_STREQ(list->rows[1]->text, "Cyd");
    EXPECT_EQ(list->slotOfRow[1], 4) << "a row that moves up keeps its slot";
    EXPECT_STREQ(list->rows[2]->text, "");
    EXPECT_EQ(list->slotOfRow[2], -1);
    // The tooltip goes with whether the row is filled: 100022 for a row with a character, 100023
    // for an empty one.
    EXPECT_EQ(list->rows[1]->toolTipOverride, 100022);
    EXPECT_EQ(list->rows[2]->toolTipOverride, 100023);
    list->RemoveCharacter(3); // no longer listed
    EXPECT_EQ(list->count, 2);

    // A click moves the focus look.
    list->OnControlClicked(list->rows[0]);
    EXPECT_EQ(list->selectedRow, 0);
    EXPECT_EQ(list->rows[0]->pressedLook, 1);
    EXPECT_EQ(list->rows[2]->pressedLook, 0);
}

TEST_F(CharacterList, PlayWithoutAPasswordWritesTheRowAndSendsTheSlot) {
    CLoginGump* list = List({{1, "Ann"}, {3, "Bo"}});
    // Indexed by slot, so playing row 1 has to pick up the hue of slot 3.
    CApp::slotSpeechHue[3] = 77;
    list->OnControlClicked(list->rows[1]);
    PlaySelectedCharacter(list);

    EXPECT_EQ(Received(1).back(), playRequest("Bo", "", 3));
    EXPECT_EQ(list->visible, 0);
    EXPECT_STREQ(CApp::name, "Bo");
    EXPECT_EQ(CApp::characterSlot, 3) << "the slot in memory";
    EXPECT_EQ(CApp::speechHue, 77);
    // The row index in the files, so the same row is chosen at the next start.
    const std::string cfg = qxtest::ReadFile(std::string(FileManager::getHDPath()) + "qx.cfg");
    // The line end is part of the search, so a value such as 10 would not pass for 1.
    EXPECT_NE(cfg.find("DefaultChar=1\r\n"), std::string::npos);
    EXPECT_NE(cfg.find("PlayerName=Bo\r\n"), std::string::npos);
}

TEST_F(CharacterList, ACharacterPasswordIsAskedSentAndForgotten) {
    // Written before List(), which hands the table's password to the row.
    std::strcpy(g_characterSlots.slots[0].password, "stored");
    CLoginGump* list = List({{0, "Ann"}});
    list->OnControlDoubleClicked(list->rows[0]);
    EXPECT_TRUE(Received(0).empty()) << "nothing is sent before the password is typed";
    auto* box = static_cast<CPlayCharGump*>(CGumpManager::frontGump);
    ASSERT_NE(box, nullptr);
    ASSERT_STREQ(box->name, "PlayChar gump");
    EXPECT_EQ(list->visible, 0);
    // The focus is on the field from the start, which is why the keys below reach it without a
    // click.
    EXPECT_EQ(CGumpManager::textFocusGump, box->passwordField);
    EXPECT_EQ(box->passwordField->password, 1);

    for (char c : std::string("s3cret")) CApp::OnKey(c);
    CApp::OnKey(13);
    // The typed text is sent; the stored password only decides that the question is asked.
    EXPECT_EQ(Received(1).back(), playRequest("Ann", "s3cret", 0));
    // isLive is given the old address, so the box is not dereferenced. No drain comes before it:
    // closing through OnKey must already have freed the box.
    EXPECT_FALSE(MemoryManager::isLive(box));
    // The list is shown again here, whereas playing without a password leaves it hidden.
    EXPECT_EQ(list->visible, 1);
    EXPECT_STREQ(cfg::Password, "");
}

TEST_F(CharacterList, CancellingThePasswordShowsTheListAgain) {
    std::strcpy(g_characterSlots.slots[0].password, "stored");
    CLoginGump* list = List({{0, "Ann"}});
    PlaySelectedCharacter(list);
    auto* box = CGumpManager::frontGump;
    box->OnRButtonUp(1, 1);
    // The handler was called directly, so its deferred delete has to be run by hand before the box
    // can be seen to be gone.
    CGumpManager::DrainDeferredDeletes();
    EXPECT_FALSE(MemoryManager::isLive(box));
    EXPECT_EQ(list->visible, 1);
    EXPECT_TRUE(Received(0).empty());
}

TEST_F(CharacterList, EmptyRowsGiveTheirMessages) {
    CLoginGump* list = List({{0, "Ann"}});
    list->OnControlClicked(list->rows[1]);
    PlaySelectedCharacter(list);
    CWaitingGump* box = TopWaitingBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text8, "No character to login with.");
    // The box remembers the list as the screen it covers, and closing it brings that screen back,
    // as the visible check below shows.
    EXPECT_EQ(box->waitedFor, list);
    CloseWaitingGumpAndLogOut(box);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(list->visible, 1);

    // The empty row 1 is still the selected one, so deleting meets the same case as playing did.
    OnDeleteCharacterButton(list);
    ASSERT_NE(TopWaitingBox(), nullptr);
    EXPECT_EQ(TopWaitingBox()->text8, "No character to delete.");

    // An empty row double-clicked starts creation: the list gives way to the profession screen.
    list->visible = 1;
    list->OnControlDoubleClicked(list->rows[3]);
    EXPECT_EQ(list->visible, 0);
    ASSERT_NE(g_pProfessionGump, nullptr);
    EXPECT_TRUE(g_pProfessionGump->visible);
    EXPECT_TRUE(Received(0).empty());
    // Takes down the screen this test opened, so it is not left for the next one.
    DeleteScreen(g_pProfessionGump);
}

TEST_F(CharacterList, DeleteAsksThenSendsTheSlotUnderAWaitingBox) {
    CLoginGump* list = List({{0, "Ann"}, {2, "Bo"}});
    list->OnControlClicked(list->rows[1]);
    OnDeleteCharacterButton(list);
    EXPECT_EQ(list->visible, 0);
    CGump* question = CGumpManager::frontGump;
    ASSERT_STREQ(question->name, "DeleteChar gump");
    EXPECT_TRUE(question->IsPointInside(-500, 9000)) << "it takes every click";
    EXPECT_TRUE(Received(0).empty());

    // Enter confirms the question just as its button would.
    question->OnEnterKey();
    CGumpManager::DrainDeferredDeletes();
    // 39 bytes: the id, a 30-byte password field left at zero, then slot 2 (not row 1) and the
    // local address.
    Bytes want{0x83};
    const Bytes password(30, 0);
    want.insert(want.end(), password.begin(), password.end());
    put32(want, 2);
    put32(want, g_pClientSock->LocalAddress());
    EXPECT_EQ(Received(1).back(), want);
    EXPECT_FALSE(MemoryManager::isLive(question));
    EXPECT_EQ(list->visible, 0) << "the list stays hidden under the waiting box";
    auto* waiting = static_cast<CWaitingGump*>(g_pWaitingGump);
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->text8, "Deleting character... ");
    EXPECT_EQ(waiting->waitedFor, list);
    EXPECT_EQ(waiting->firstChild->visible, 0) << "its button is hidden";
}

TEST_F(CharacterList, EscapeFlushesTheLogoutNoticeAndCloses) {
    CLoginGump* list = List({{0, "Ann"}});
    list->OnEscapeKey();
    // Waits for the close first, so the raw stream compared below is complete and any extra byte
    // would show.
    ASSERT_TRUE(qxtest::WaitUntil([&] { return shard.ClientClosed(); }));
    EXPECT_EQ(shard.Received(), (Bytes{0x01, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(g_pLoginGump, nullptr);
    EXPECT_FALSE(g_pClientSock->IsOpen());
    EXPECT_FALSE(g_bConnectionExpected || g_bOnGameServer);
}

TEST_F(CharacterList, BackReconnectsToTheLoginServerWithoutANotice) {
    // A second server plays the login server, so closing the old connection and opening the new
    // one can be told apart.
    qxtest::TestShard login;
    // Each entry is host, comma, port.
    cfg::LoginServer = {"127.0.0.1," + std::to_string(login.Port())};
    cfg::BackupLoginServer.clear();
    std::strcpy(CApp::acctPassword, "pw");
    CLoginGump* list = List({{0, "Ann"}});
    ReconnectAndLogIn(list);
    ASSERT_TRUE(qxtest::WaitUntil([&] { return shard.ClientClosed(); }));
    EXPECT_TRUE(shard.Received().empty()) << "no logout notice";
    // g_pClientSock now serves the new connection, so this sends the account login that was queued
    // on it.
    g_pClientSock->FlushAll();
    ASSERT_TRUE(qxtest::WaitUntil([&] { return !login.ReceivedPackets().empty(); }));
    EXPECT_EQ(login.ReceivedPackets()[0][0], 0x80);
    // The connecting box has gone; the account login's own box waits for the server's answer.
    ASSERT_NE(g_pWaitingGump, nullptr);
    EXPECT_EQ(static_cast<CWaitingGump*>(g_pWaitingGump)->text8, "Verifying Account... ");
}

TEST_F(CharacterList, AFailedReconnectWaitsOnTheLiveScreen) {
    // Port 1 on the local machine is expected to have no listener, so the connection attempt
    // fails.
    cfg::LoginServer = {"127.0.0.1,1"};
    cfg::BackupLoginServer.clear();
    CLoginGump* list = List({{0, "Ann"}});
    ReconnectAndLogIn(list);
    CGumpManager::DrainDeferredDeletes();
    auto* box = static_cast<CWaitingGump*>(g_pWaitingGump);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text8, "Couldn't connect to Quendaro Online.  Please try again in a few moments.");
    EXPECT_EQ(box->waitedFor, list);
    EXPECT_EQ(list->visible, 0);

    // Going back from a screen that is gone leaves the box waiting on nothing.
    CloseWaitingGump();
    CGumpManager::DrainDeferredDeletes();
    CGumpManager::DeleteGump(list);
    // The pointer is dangling by now. ReconnectAndLogIn may only test whether it is live, and the
    // null waitedFor below shows that it was not kept.
    ReconnectAndLogIn(list);
    CGumpManager::DrainDeferredDeletes();
    ASSERT_NE(g_pWaitingGump, nullptr);
    EXPECT_EQ(static_cast<CWaitingGump*>(g_pWaitingGump)->waitedFor, nullptr);
}
