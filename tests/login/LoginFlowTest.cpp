// The front end from the main menu to the world against the scripted login and game server: keys
// typed into the login panel, the shard chosen with Enter, the character played, and every packet
// the servers receive.
#include "core/CApp.h"
#include "core/CharacterFolder.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "gumps/GumpManager.h"
#include "gumps/ButtonGump.h"
#include "gumps/InputControlGump.h"
#include "gumps/ScrollChoiceGump.h"
#include "gumps/ToggleControlGump.h"
#include "gumps/WaitingGump.h"
#include "login/FrontEnd.h"
#include "login/FrontEndLists.h"
#include "login/LoginGump.h"
#include "login/MainMenuGump.h"
#include "login/ShardGump.h"
#include "net/ClientSock.h"
#include "net/NetInfo.h"
#include "support/GumpTestSupport.h"
#include "support/LoginShard.h"
#include "support/TestEnvironment.h"
#include "world/Mobiles.h"

#include "support/PacketBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using qxtest::Bytes;
using qxtest::PollClientUntil;

// Sends the text one key at a time to whichever field has the focus; the cast keeps characters
// above 127 from turning into negative key codes.
void type(const std::string& keys) {
    for (char c : keys) CApp::OnKey(static_cast<unsigned char>(c));
}

// Reads the global at each call, so after a menu is reopened it gives the new panel. The cast is
// unchecked, and the result is null while no panel exists.
CAcctLoginGump* panel() { return static_cast<CAcctLoginGump*>(g_pAcctLoginGump); }
ShardGump* shardScreen() { return static_cast<ShardGump*>(g_pShardGump); }

// No box and a box with empty text both give an empty string, so a test that must tell them apart
// looks at g_pWaitingGump itself.
std::string waitingText() {
    return g_pWaitingGump ? static_cast<CWaitingGump*>(g_pWaitingGump)->text8 : std::string();
}

std::string configFile() { return qxtest::ReadFile(std::string(FileManager::getHDPath()) + "qx.cfg"); }

// Runs the real client in this process against a login and a game server of the test's own. The
// client only moves on when it is polled, so a test can look at the state between a key press and
// the server's answer.
class FrontEnd : public ::testing::Test {
protected:
    void SetUp() override {
        gumptest::Start();
        cfg::RememberAcctPW = true;
        // The port comes from the running shard, and the backup list is emptied so that a failed
        // connection has no other address to turn to.
        cfg::LoginServer = {"127.0.0.1," + std::to_string(shard.Login().Port())};
        cfg::LoginServerIndex = 0;
        cfg::BackupLoginServer.clear();
        g_pClientSock = new CClientSock;
        pPlayerObject = new CPlayerMobile;
    }
    void TearDown() override {
        delete g_pClientSock;
        g_pClientSock = nullptr;
        // A test that stops between the login server and the game server can leave the earlier
        // connection here; deleting null does nothing.
        delete g_pOldClientSock;
        g_pOldClientSock = nullptr;
        CClientSock::DeleteRetired();
    }
    // Account and password typed into the panel, then Enter.
    void logIn(const std::string& account, const std::string& password) {
        OpenMainMenu();
        CApp::OnKey(9); // from the password field to the account field
        type(account);
        CApp::OnKey(9);
        type(password);
        CApp::OnKey(13);
    }

    CNetInfo net;
    qxtest::LoginShard shard;
};

TEST_F(FrontEnd, FromTheMainMenuIntoTheWorld) {
    cfg::ShowTips = false;
    cfg::EnableMessenger = false;
    logIn("player", "secret");
    // No reply has been handled yet when logIn returns, so the first waiting text can be checked
    // before any polling.
    EXPECT_EQ(waitingText(), "Verifying Account... ");
    EXPECT_FALSE(panel()->visible);
    ASSERT_TRUE(PollClientUntil([] { return g_pShardGump != nullptr; }));
    // The account login is 62 bytes: the 0x80, two text fields of 30 bytes each and a closing
    // zero.
    EXPECT_EQ(shard.Login().ReceivedPackets()[0], qxtest::Concat({{0x80}, qxtest::FixedText("player", 30), qxtest::FixedText("secret", 30), {0}}));
    const std::string cfgText = configFile();
    EXPECT_NE(cfgText.find("AcctID=player"), std::string::npos);
    EXPECT_NE(cfgText.find("RememberAcctPW=yes"), std::string::npos);
    EXPECT_EQ(cfgText.find("secret"), std::string::npos); // stored only in its protected form
    EXPECT_EQ(g_pWaitingGump, nullptr);
    ASSERT_EQ(shardScreen()->serverList->count, 1);
    EXPECT_STREQ(shardScreen()->serverList->texts[0], "Test Shard");

    CApp::OnKey(13); // the preselected shard
    EXPECT_EQ(waitingText(), "Connecting... ");
    EXPECT_STREQ(ShardName, "Test Shard");
    ASSERT_TRUE(PollClientUntil([] { return g_pLoginGump != nullptr && g_pLoginGump->visible; }));
    // The choice of shard is the last packet the login server gets; everything after it goes over
    // the second connection, whose packets are counted from zero again.
    EXPECT_EQ(shard.Login().ReceivedPackets().back(), (Bytes{0xA0, 0x00, 0x01}));
    // The same account and password are sent again, this time without the closing zero: 5 + 30 +
    // 30 = 65 bytes.
    EXPECT_EQ(shard.Game().ReceivedPackets()[0],
              qxtest::Concat({{0x91, 0x0B, 0xAD, 0xF0, 0x0D}, qxtest::FixedText("player", 30), qxtest::FixedText("secret", 30)}));
    auto* list = static_cast<CLoginGump*>(g_pLoginGump);
    EXPECT_EQ(list->count, 1);
    // Stops the test here if the list is short, because the next line reads its first element.
    ASSERT_EQ(g_startCities.cities.size(), 2u);
    EXPECT_STREQ(g_startCities.cities[0].text, "Brighthaven: The Lantern Inn");

    // Starts the character directly instead of through a button. The list belongs to the login
    // gump, which is gone once the world is entered, so it must not be used after the poll below.
    PlaySelectedCharacter(list);
    EXPECT_EQ(waitingText(), "Entering Aldmere...");
    ASSERT_TRUE(PollClientUntil([] { return g_bLoggedIn; }));
    EXPECT_TRUE(g_bInWorld);
    EXPECT_EQ(g_pLoginGump, nullptr);
    EXPECT_EQ(g_pWaitingGump, nullptr);
    EXPECT_EQ(g_pOldClientSock, nullptr);
    EXPECT_EQ(pPlayerObject->serial, shard.Script().world.serial);

    g_pClientSock->FlushAll();
    // Packets 0 to 5 are read by index below, so the test waits until six have arrived; the flush
    // before it pushes out what the client still had queued.
    ASSERT_TRUE(PollClientUntil([&] { return shard.Game().ReceivedPackets().size() >= 6; }));
    const auto game = shard.Game().ReceivedPackets();
    EXPECT_EQ(game[1][0], 0x5D);
    // The name field takes bytes 5 to 34, after the packet number and four more bytes.
    EXPECT_EQ(Bytes(game[1].begin() + 5, game[1].begin() + 35), qxtest::FixedText("Hero", 30));
    EXPECT_EQ(game[2], (Bytes{0x34, 0xED, 0xED, 0xED, 0xED, 0x05, 0x00, 0x00, 0x12, 0x34}));
    // The length 0x0009 counts the whole packet: three bytes of header, five characters and the
    // closing zero.
    EXPECT_EQ(game[3], (Bytes{0xBD, 0x00, 0x09, '2', '.', '0', '.', '0', 0}));
    // The size of the game window in pixels: 0x0280 is 640 and 0x01E0 is 480. With its header the
    // packet is 0x0D, or 13, bytes long.
    EXPECT_EQ(game[4], (Bytes{0xBF, 0x00, 0x0D, 0x00, 0x05, 0, 0, 0x02, 0x80, 0, 0, 0x01, 0xE0}));
    // Only the first five bytes are compared; the length of 8 leaves three more that are not
    // checked.
    EXPECT_EQ(Bytes(game[5].begin(), game[5].begin() + 5), (Bytes{0xBF, 0x00, 0x08, 0x00, 0x0B}));
}

TEST_F(FrontEnd, NoLoginServerLeavesTheMessageOnTheHiddenPanel) {
    cfg::LoginServer = {"127.0.0.1,1"};
    logIn("player", "pw");
    // A failed connection is reported before logIn returns, so no polling is needed here.
    EXPECT_EQ(waitingText(), "Couldn't connect to Quendaro Online.  Please try again in a few moments.");
    EXPECT_FALSE(panel()->visible);
    CloseWaitingGumpAndLogOut(g_pWaitingGump);
    // Closed gumps are deleted later, so the queue is emptied before the panel is looked at.
    CGumpManager::DrainDeferredDeletes();
    EXPECT_TRUE(panel()->visible);
}

TEST_F(FrontEnd, RefusedAccountsShowTheirReasonOverThePanel) {
    const struct {
        std::uint8_t reason;
        const char* start;
        bool logsOut;
    } cases[] = {
        {0, "Either the Account Name or Password", true},
        {1, "Someone is already using this account.", false},
        {2, "Your account has been blocked.", false},
        {3, "Your account credentials are invalid.", false},
        {9, "There is some problem communicating", true},
        {254, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        {
            auto lock = shard.Lock();
            // The server reads the script too, hence the lock; its own block releases it before
            // the login begins.
            shard.Script().denyReason = c.reason;
        }
        // Every round needs a new connection object, as the one before was closed by its refusal.
        delete g_pClientSock;
        g_pClientSock = new CClientSock;
        logIn("player", "pw");
        ASSERT_TRUE(PollClientUntil([&] { return waitingText() != "Verifying Account... "; }));
        // Checks only how the text begins. The empty start of reason 254 matches any text, so that
        // round shows merely that the verifying text went away.
        EXPECT_EQ(waitingText().rfind(c.start, 0), 0u) << waitingText();
        // A reason may leave no box at all, and then there is no flag to compare.
        if (g_pWaitingGump) {
            EXPECT_EQ(static_cast<CWaitingGump*>(g_pWaitingGump)->logOutOnClose, c.logsOut);
        }
        EXPECT_TRUE(panel()->visible);
        CancelAccountLogin(panel()); // a fresh main menu without the connection
        CGumpManager::DrainDeferredDeletes();
        CloseWaitingGump();
        EXPECT_FALSE(g_pClientSock->IsOpen());
    }
}

// A refusal ends the connection's expectation: the server closing it afterwards brings no reconnect
// and no second login until the player asks again.
TEST_F(FrontEnd, ARefusedLoginIsSentOnceUntilThePlayerTriesAgain) {
    {
        auto lock = shard.Lock();
        shard.Script().denyReason = 1;
    }
    // Counts over all connections, because a login repeated after a reconnect would arrive on a
    // new one; each comparison adds 0 or 1.
    const auto accountLogins = [&] {
        int n = 0;
        for (int c = 0; c < shard.Login().Connections(); ++c)
            for (const Bytes& p : shard.Login().ReceivedPackets(c)) n += p[0] == 0x80;
        return n;
    };
    logIn("player", "pw");
    ASSERT_TRUE(PollClientUntil([] { return waitingText() == "Someone is already using this account."; }));
    CGump* refusal = g_pWaitingGump;
    // Kept only to compare addresses; the object may be deleted during the polls, so it must not
    // be dereferenced.
    const CClientSock* refused = g_pClientSock;
    shard.Login().CloseClient();
    // Until the client has taken the close in: it let the connection go, or it reconnected.
    ASSERT_TRUE(PollClientUntil([&] { return !g_bConnectionExpected || g_pClientSock != refused; }));
    // That nothing happens cannot be waited for, so a fixed number of further polls gives a wrong
    // reconnect the chance to show itself.
    for (int i = 0; i < 40; ++i) g_pClientSock->SelectPoll();
    EXPECT_FALSE(g_bConnectionExpected);
    EXPECT_FALSE(g_pClientSock->IsOpen());
    // The same pointer and not just the same text: the box was neither closed nor opened a second
    // time.
    EXPECT_EQ(g_pWaitingGump, refusal);
    EXPECT_EQ(waitingText(), "Someone is already using this account.");
    EXPECT_EQ(shard.Login().Connections(), 1);
    EXPECT_EQ(accountLogins(), 1);

    CApp::OnKey(13); // the box's button: back on the panel
    CGumpManager::DrainDeferredDeletes();
    ASSERT_EQ(g_pWaitingGump, nullptr);
    ASSERT_TRUE(panel()->visible);
    CApp::OnKey(13); // the panel's login again
    // The retry opens a second connection with one login on it, which brings both counts from 1 to
    // 2.
    ASSERT_TRUE(PollClientUntil([&] { return accountLogins() == 2; }));
    EXPECT_EQ(shard.Login().Connections(), 2);
    // The second login is still under way when the test ends. The flag and the account are global,
    // and the next menu would fill its fields from them.
    g_bConnectionExpected = false;
    CApp::acctID[0] = CApp::acctPassword[0] = '\0';
}

// The shard's refused account name, as the README's run reaches it: one login, one box, and the
// client lets the connection go without a further byte.
TEST_F(FrontEnd, TheRefusedAccountShowsItsBoxOnceAndSendsNothingMore) {
    // The shard refuses this name by itself, so no deny reason is set in the script.
    logIn(shard.Script().refusedAccount, "pw");
    ASSERT_TRUE(PollClientUntil([] { return waitingText() == "Someone is already using this account."; }));
    CGump* refusal = g_pWaitingGump;
    for (int i = 0; i < 40; ++i) g_pClientSock->SelectPoll();
    EXPECT_FALSE(g_bConnectionExpected);
    EXPECT_FALSE(g_pClientSock->IsOpen());
    EXPECT_EQ(g_pWaitingGump, refusal);
    // Waits until the server has seen the close; only then is the list of received packets final
    // and fit for checking that nothing followed the login.
    ASSERT_TRUE(qxtest::WaitUntil([&] { return shard.Login().ClientClosed(); }));
    EXPECT_EQ(shard.Login().Connections(), 1);
    const std::vector<Bytes> sent = shard.Login().ReceivedPackets();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], qxtest::Concat({{0x80}, qxtest::FixedText("refused", 30), qxtest::FixedText("pw", 30), {0}}));

    CApp::OnKey(13); // the box's button: back on the panel
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(g_pWaitingGump, nullptr);
    EXPECT_TRUE(panel()->visible);
    CApp::acctID[0] = CApp::acctPassword[0] = '\0';
}

TEST_F(FrontEnd, TheBlockedNoticeNamesTheAccountSiteOfTheSettings) {
    const std::string file = std::string(FileManager::getHDPath()) + "qx.cfg";
    // A plain host with a port is taken over, while a value with a path in it, or no setting at
    // all, gives the built-in address.
    const struct {
        const char* lines;
        const char* address;
    } cases[] = {
        {"Sound=on\r\nAccountSiteHost=accounts.test.invalid:8443\r\n", "https://accounts.test.invalid:8443/reactivate"},
        {"AccountSiteHost=evil.invalid/x?y\r\n", "https://accounts.quendaro.example/reactivate"},
        {"Sound=on\r\n", "https://accounts.quendaro.example/reactivate"},
    };
    {
        auto lock = shard.Lock();
        shard.Script().denyReason = 2;
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        // The file has to be in place before the login, since the notice and the account page take
        // their host from it.
        qxtest::WriteFile(file, c.lines);
        delete g_pClientSock;
        g_pClientSock = new CClientSock;
        logIn("player", "pw");
        ASSERT_TRUE(PollClientUntil([&] { return waitingText() != "Verifying Account... "; }));
        const std::string text = waitingText();
        // Compares the end of the text. The minimum keeps the start from going below zero: a text
        // of 10 characters is then compared whole and fails instead of throwing.
        EXPECT_EQ(text.substr(text.size() - std::min(text.size(), std::strlen(c.address))), c.address);
        // The account page must use the same host as the notice, so the expected value swaps only
        // the path at the end.
        EXPECT_EQ(GetFrontEndAddresses().accountPage,
                  std::string(c.address).substr(0, std::strlen(c.address) - std::strlen("/reactivate")) +
                      "/cgi-bin/gms_web.pl");
        CancelAccountLogin(panel());
        CGumpManager::DrainDeferredDeletes();
        CloseWaitingGump();
    }
}

TEST_F(FrontEnd, AnUnsavedPasswordLeavesTheFileAndTheNextMenu) {
    const std::string file = std::string(FileManager::getHDPath()) + "qx.cfg";
    qxtest::WriteFile(file, "Sound=on\r\nRememberAcctPW=yes\r\nAcctPassword=stale\r\nNumPassTries=3\r\n");
    cfg::RememberAcctPW = false;
    // A password left in memory must not reach the field either when saving is off.
    std::snprintf(CApp::acctPassword, sizeof CApp::acctPassword, "old");
    OpenMainMenu();
    EXPECT_TRUE(passwordSavingOff);
    EXPECT_STREQ(panel()->passwordField->text, "");
    EXPECT_TRUE(panel()->savePasswordBox->disabled);
    EXPECT_FALSE(panel()->savePasswordBox->checked);
    // Nothing of the password stays in the file.
    EXPECT_EQ(configFile(), "Sound=on\r\n");

    panel()->savePasswordBox->OnLButtonUp(0, 0); // ignored while disabled
    EXPECT_FALSE(panel()->savePasswordBox->checked);
}

TEST_F(FrontEnd, TheSideButtonsAndTheFocusOfThePanel) {
    std::snprintf(CApp::acctID, sizeof CApp::acctID, "known");
    std::snprintf(CApp::acctPassword, sizeof CApp::acctPassword, "pw");
    OpenMainMenu();
    EXPECT_STREQ(panel()->accountField->text, "known");
    EXPECT_STREQ(panel()->passwordField->text, "pw");
    EXPECT_EQ(CGumpManager::textFocusGump, panel()->passwordField);
    // Looks at direct children only and keeps their order; the art number is what tells the
    // buttons apart.
    auto arts = [](CGump* g) {
        std::vector<int> found;
        for (CGump* c = g->firstChild; c; c = c->nextSibling)
            if (c->IsButtonGump()) found.push_back(c->art);
        return found;
    };
    const auto menuButtons = arts(g_pMainMenuGump), panelButtons = arts(g_pAcctLoginGump);
    EXPECT_EQ(menuButtons.size(), 6u);
    EXPECT_EQ(std::count(menuButtons.begin(), menuButtons.end(), 5510), 0) << "no intro button on the menu";
    EXPECT_EQ(std::count(panelButtons.begin(), panelButtons.end(), 5510), 1);

    type("x");
    // Typing adds to the end of the filled-in password and does not replace it.
    EXPECT_STREQ(panel()->passwordField->text, "pwx");
    CApp::OnKey(9);
    EXPECT_EQ(CGumpManager::textFocusGump, panel()->accountField);
    EXPECT_TRUE(panel()->accountField->pressedLook);
    EXPECT_FALSE(panel()->passwordField->pressedLook);

    // The login button blinks once both fields hold text.
    panel()->Update();
    EXPECT_EQ(panel()->loginButton->flashArt, 5541);
    panel()->passwordField->SetText("");
    // The blinking is worked out anew at each update, so emptying one field takes effect only with
    // this call.
    panel()->Update();
    EXPECT_EQ(panel()->loginButton->flashArt, 0);
}

} // namespace
