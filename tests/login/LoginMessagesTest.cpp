// What the login handlers show: login errors by code, refused deletes, list updates, and the
// combined character and server list of the login server.
#include "core/CApp.h"
#include "core/Config.h"
#include "core/HWProfile.h"
#include "gumps/GumpManager.h"
#include "gumps/InputControlGump.h"
#include "gumps/ScrollChoiceGump.h"
#include "gumps/WaitingGump.h"
#include "login/FrontEnd.h"
#include "login/FrontEndLists.h"
#include "login/LoginGump.h"
#include "login/MainMenuGump.h"
#include "net/ClientSock.h"
#include "net/LoginHandlers.h"
#include "platform/headless.h"
#include "support/GumpTestSupport.h"
#include "support/LoginShard.h"
#include "support/WorldPackets.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qxtest::Bytes;

// Feeds login packets straight to the handlers and reads what they leave behind in globals: the
// waiting box, the character list gump and the slot, city and server tables. The fixture gives
// each test a client socket, the game server flag and an open main menu, and characters() sends a
// list packet first where a test needs the list gump. Both accessors cast without a check, so a
// test has to know that the screen exists before it follows the pointer.
CLoginGump* list() { return static_cast<CLoginGump*>(g_pLoginGump); }
CWaitingGump* box() { return static_cast<CWaitingGump*>(g_pWaitingGump); }

class LoginMessages : public ::testing::Test {
protected:
    void SetUp() override {
        gumptest::Start();
        g_pClientSock = new CClientSock;
        // The tests start as if already on the game server; the one for the login server's own
        // list clears this flag itself.
        g_bOnGameServer = true;
        OpenMainMenu();
    }
    void TearDown() override {
        // Deleting a null pointer does nothing, so this also holds for a test in which the
        // connection has already been given up.
        delete g_pClientSock;
        g_pClientSock = nullptr;
        CClientSock::DeleteRetired(); // a return to the main menu retires the connection
    }
    // The character list of the game server with these names in slots 0 .. n-1.
    void characters(const std::vector<std::string>& names) {
        std::vector<qxtest::CharacterListing> listings;
        for (const std::string& n : names) listings.push_back({n, ""});
        // The list comes from the real handler, so the gump and g_characterSlots are filled
        // together, as in a login.
        HandleCharacterListCities(qxtest::AsHandled(qxtest::CharacterListCitiesPacket(listings, {})));
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_NE(g_pLoginGump, nullptr);
    }
    static void error(std::uint8_t code) { HandleLoginError(Bytes{0x53, code}); }
};

TEST_F(LoginMessages, LoginErrorsOverTheCharacterList) {
    const struct {
        std::uint8_t code;
        const char* text;
    } cases[] = {
        {0, "Incorrect password."},
        {2, "This character already exists.\nPlaying..."},
        {5, "Another character from this account is currently online in this world.  You must either log in as that "
            "character or wait for it to time out."},
        {6, "An error has occurred in the synchronization between the login servers and this world.  Please close "
            "your client and try again."},
        {7, "You have been idle for too long.  If you do not do anything in the next minute, you will be logged out."},
        {42, "The client could not attach to the game server. It must have been taken down, please wait a few "
             "minutes and try again."},
    };
    characters({"Ann"});
    for (const auto& c : cases) {
        error(c.code);
        // The following lines dereference the box, hence ASSERT. The cast makes the code print as
        // a number, since a uint8_t would print as a character.
        ASSERT_NE(box(), nullptr) << int(c.code);
        EXPECT_EQ(box()->text8, c.text);
        EXPECT_EQ(box()->waitedFor, g_pLoginGump);
        // With a list to return to, closing the box must not end the login.
        EXPECT_FALSE(box()->logOutOnClose);
    }
}

TEST_F(LoginMessages, AVanishedCharacterLeavesTheListOrEndsTheLogin) {
    characters({"Ann", "Bob", "Cid"});
    CApp::characterSlot = 1;
    // Code 1 removes the row at characterSlot. Slot 1 is Bob, so the count falls from 3 to 2, Cid
    // moves up from row 2 to row 1, and the selection goes back to 0.
    error(1);
    EXPECT_EQ(box()->text8, "This character does not exist anymore.  You will have to recreate it.");
    EXPECT_EQ(list()->count, 2);
    EXPECT_STREQ(list()->rows[1]->text, "Cid");
    EXPECT_EQ(CApp::characterSlot, 0);

    // Without the list: the box, then a fresh main menu; the program goes on.
    DeleteScreen(g_pLoginGump);
    error(1);
    ASSERT_FALSE(platform::headless::MessageBoxes().empty());
    EXPECT_EQ(platform::headless::MessageBoxes().back().caption, "Access Denied!");
    EXPECT_EQ(platform::headless::MessageBoxes().back().text, "Character does not exist.\n Closing...");
    EXPECT_NE(g_pMainMenuGump, nullptr);
    EXPECT_FALSE(g_bOnGameServer);

    error(0); // a wrong password before any list closes the login
    // The same code 0 over a list only says "Incorrect password."; without one the text differs
    // and closing the box logs out.
    EXPECT_EQ(box()->text8, "You entered an incorrect password.  Closing...");
    EXPECT_TRUE(box()->logOutOnClose);
}

TEST_F(LoginMessages, DeleteRefusalsAndListUpdatesNeedTheList) {
    // Without a list the refusal is dropped and no box appears.
    HandleDeleteRefused(Bytes{0x85, 2});
    EXPECT_EQ(g_pWaitingGump, nullptr);
    characters({"Ann", "Bob"});
    const struct {
        std::uint8_t reason;
        const char* text;
    } cases[] = {
        {0, "That character password is invalid."},
        {4, "That character is currently queued for backup and cannot be deleted."},
        {5, "Couldn't carry out your request."},
    };
    for (const auto& c : cases) {
        HandleDeleteRefused(Bytes{0x85, c.reason});
        EXPECT_EQ(box()->text8, c.text);
    }
    // Hidden by hand, so that the check below proves that the update shows the list again.
    list()->visible = 0;
    HandleCharacterListUpdate(qxtest::AsHandled(qxtest::CharacterListUpdatePacket({{"Bob", ""}})));
    EXPECT_TRUE(list()->visible);
    EXPECT_EQ(list()->count, 1);
    // Bob was in row 1 and is now the only name, so he moves to row 0 and his old slot 1 is
    // blanked.
    EXPECT_STREQ(list()->rows[0]->text, "Bob");
    EXPECT_STREQ(g_characterSlots.slots[1].name, "");
    // The box left by the last refusal is closed by the update.
    EXPECT_EQ(g_pWaitingGump, nullptr);
}

TEST_F(LoginMessages, SlotAndCityCountsAreBoundedByThePacket) {
    Bytes packet = qxtest::CharacterListCitiesPacket({{"Ann", "pw"}}, {{3, "Town", "Inn"}});
    packet[3] = 200;   // characters
    packet[304] = 250; // cities: the packet holds one
    HandleCharacterListCities(qxtest::AsHandled(packet));
    // The packet claims 200 characters, but the slot count stops at 5.
    EXPECT_EQ(g_characterSlots.count, 5);
    // Reading stops at the packet's end, so one city comes out and not 250.
    ASSERT_EQ(g_startCities.cities.size(), 1u);
    EXPECT_STREQ(g_startCities.cities[0].text, "Town: Inn");
    EXPECT_EQ(g_startCities.cities[0].index, 3);
}

TEST_F(LoginMessages, TheLoginServersCombinedListTakesZonesFromTheNames) {
    g_bOnGameServer = false;
    // Pinned so that the order of the servers does not depend on the machine's own time zone.
    g_timeZoneBiasHours = 0;
    HandleCharacterList(qxtest::AsHandled(qxtest::CharacterListPacket(
        4, {}, {{1, "Far 9"}, {2, "Near 1"}, {3, "Home 0"}}, {{0, "A", "x"}, {1, "A", "y"}, {2, "B", "z"}})));
    EXPECT_EQ(cfg::NextLoginKey, 4);
    ASSERT_EQ(g_serverTable.count(), 3);
    // The number at the end of "Far 9" is cut off the name and becomes the zone. The table keeps
    // the packet's order, while the gump below shows Home first and Far last.
    EXPECT_STREQ(g_serverTable.entries[0].name, "Far");
    EXPECT_EQ(g_serverTable.entries[0].timeZone, 9);
    // The runs of equal city names stay together in whatever order the groups took.
    ASSERT_EQ(g_startCities.cities.size(), 3u);
    // Two orders are valid, A A B and B A A. If A comes first, entry 1 must be the other A; if B
    // does, entry 2 must be an A. A split run, A B A, fails.
    const bool aFirst = g_startCities.cities[0].text[0] == 'A';
    EXPECT_EQ(g_startCities.cities[aFirst ? 1 : 2].text[0], 'A');
    // The name is checked first because the cast below is unchecked.
    ASSERT_STREQ(CGumpManager::frontGump->name, "scrollchoice gump");
    auto* shown = static_cast<CScrollChoiceGump*>(CGumpManager::frontGump);
    EXPECT_STREQ(shown->texts[0], "Home");
    EXPECT_STREQ(shown->texts[2], "Far");
}

} // namespace
