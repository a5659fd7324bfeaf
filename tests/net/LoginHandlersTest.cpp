// The login handlers against the scripted login and game server: the server list, the relay, the
// world entry and the small answers, checked byte by byte where the server receives them.
#include "core/CApp.h"
#include "core/CharacterFolder.h"
#include "core/Config.h"
#include "core/HWProfile.h"
#include "core/QXReport.h"
#include "fixtures/InstallWriter.h"
#include "login/FrontEnd.h"
#include "login/FrontEndLists.h"
#include "net/ClientSock.h"
#include "net/LoginHandlers.h"
#include "net/NetInfo.h"
#include "net/PacketBuilders.h"
#include "support/LoginShard.h"
#include "support/ShardCipher.h"
#include "support/TestEnvironment.h"
#include "support/WorldPackets.h"
#include "world/MapManager.h"
#include "world/Mobiles.h"

#include "support/PacketBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using qxtest::Bytes;
using qxtest::PollClientUntil;

// Goes by the first byte alone, the packet's id; the rest of the packet is not checked.
bool received(qxtest::TestShard& shard, std::uint8_t id, int connection = -1) {
    for (const Bytes& p : shard.ReceivedPackets(connection))
        if (p[0] == id) return true;
    return false;
}

// A client connected to the login port, with the account of the script.
class LoginFlow : public ::testing::Test {
protected:
    void SetUp() override {
        qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"));
        std::snprintf(CApp::acctID, sizeof CApp::acctID, "player");
        std::snprintf(CApp::acctPassword, sizeof CApp::acctPassword, "secret");
        g_pClientSock = new CClientSock;
        ASSERT_EQ(g_pClientSock->Connect(qxtest::TestShard::Address(), shard.Login().Port()), 1);
        // Tells the client that a closed socket would be a loss. The handlers that end the
        // connection themselves clear it, which the tests check together with the missing
        // "Connection lost" report.
        g_bConnectionExpected = true;
    }
    void TearDown() override {
        delete g_pClientSock;
        g_pClientSock = nullptr;
        delete g_pOldClientSock;
        g_pOldClientSock = nullptr;
        // Objects given to Retire are kept until this call, because a poll may still be reading
        // them. No poll runs here, so they can go.
        CClientSock::DeleteRetired();
    }
    // The server list of the script, handled.
    void logIn() {
        // Starts the account login; the 3 comes out as the last byte of the 0x80 packet. The wait
        // ends when the server list's handler has filled the table.
        CApp::ShowVerifyingAccount(CApp::acctID, CApp::acctPassword, 3);
        ASSERT_TRUE(PollClientUntil([] { return g_serverTable.count() > 0; }));
    }
    void chooseShard(std::uint16_t id) {
        std::uint8_t select[3];
        // Three bytes, the id high byte first: shard 1 becomes A0 00 01.
        BuildSelectServer(select, id);
        g_pClientSock->Send(select);
    }

    CNetInfo net;
    qxtest::LoginShard shard;
};

TEST_F(LoginFlow, TheRelayLeadsToTheGameLoginOnTheGamePort) {
    logIn();
    EXPECT_EQ(cfg::NextLoginKey, shard.Script().loginKey);
    // Kept for comparison, since the relay puts a new object into g_pClientSock.
    CClientSock* login = g_pClientSock;
    chooseShard(1);
    ASSERT_TRUE(PollClientUntil([] { return g_bOnGameServer; }));

    // After a relay that worked, the login connection is closed but its object stays in the old
    // slot; entering the world empties that slot.
    EXPECT_EQ(g_pOldClientSock, login);
    EXPECT_FALSE(login->IsOpen());
    EXPECT_TRUE(g_pClientSock->IsGameMode());
    EXPECT_TRUE(g_pClientSock->IsGameConnection());
    ASSERT_TRUE(PollClientUntil([&] { return received(shard.Game(), 0x91); }));
    EXPECT_EQ(shard.Game().Seed(), 0x0BADF00Du);
    // The relay's key goes out twice: as the seed at the head of the connection and, high byte
    // first, behind 0x91. With the two 30-byte texts the packet has 1 + 4 + 60 = 65 bytes.
    const Bytes expected = qxtest::Concat({{0x91, 0x0B, 0xAD, 0xF0, 0x0D}, qxtest::FixedText("player", 30), qxtest::FixedText("secret", 30)});
    EXPECT_EQ(shard.Game().ReceivedPackets()[0], expected);
    // The login server got the account login, the system information (none was stored) and the choice.
    const auto sent = shard.Login().ReceivedPackets();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], qxtest::Concat({{0x80}, qxtest::FixedText("player", 30), qxtest::FixedText("secret", 30), {3}}));
    EXPECT_EQ(sent[1].size(), 149u);
    EXPECT_EQ(sent[1][0], 0xA4);
    EXPECT_EQ(sent[2], (Bytes{0xA0, 0x00, 0x01}));
}

TEST_F(LoginFlow, ARelayToThisMachinesAddressKeepsTheLoginConnection) {
    const std::uint32_t own = g_pClientSock->LocalAddress();
    if (own == 0) GTEST_SKIP() << "this machine's address is unknown";
    shard.Login().OnPacket({}); // what it receives now is the game stream
    // The relay and, in the same receive, the game server's first packet (compressed).
    const Bytes versionRequest = qxtest::Variable(0xBD, {});
    // Sent in one write so that both can arrive in one receive. The client must switch to game
    // mode right behind the relay, or the compressed bytes would be read as a plain packet.
    shard.Login().SendRaw(qxtest::Concat({qxtest::RelayPacket(own, 2593, 0x01020304), qxtest::HuffmanCompress(versionRequest)}));
    ASSERT_TRUE(PollClientUntil([] { return g_bOnGameServer; }));
    EXPECT_EQ(g_pOldClientSock, nullptr);
    EXPECT_TRUE(g_pClientSock->IsGameMode());
    // Still one connection: the relay changed the mode of the existing socket instead of
    // connecting again.
    EXPECT_EQ(shard.Login().Connections(), 1);

    // 0x91 and the version answer went out through the game stage only.
    ASSERT_TRUE(PollClientUntil([&] { return shard.Login().ReceivedRaw().size() == 65 + 9; }));
    Bytes raw = shard.Login().ReceivedRaw();
    qxtest::GameStreamDecipher decipher;
    // Both packets are deciphered in one run from the first byte on, as one continuous stream.
    decipher(raw.data(), raw.size());
    EXPECT_EQ(Bytes(raw.begin(), raw.begin() + 5), (Bytes{0x91, 0x01, 0x02, 0x03, 0x04}));
    EXPECT_EQ(Bytes(raw.begin() + 65, raw.end()), (Bytes{0xBD, 0x00, 0x09, '2', '.', '0', '.', '0', 0}));
}

TEST_F(LoginFlow, ARelayWithoutAddressOrUnreachableEndsQuietly) {
    QXReport::start();
    // Address 0 leads nowhere: the client closes the connection and clears the expected flag, with
    // no report of a loss.
    shard.Login().SendPacket(qxtest::RelayPacket(0, 2593, 1));
    ASSERT_TRUE(PollClientUntil([] { return !g_pClientSock->IsOpen(); }));
    EXPECT_FALSE(g_bConnectionExpected);
    EXPECT_FALSE(g_bOnGameServer);
    g_pClientSock->SelectPoll(); // a closed socket is no lost connection now
    EXPECT_EQ(qxtest::ReadFile(QXReport::reportFilePath()).find("Connection lost"), std::string::npos);

    // Three refused connects leave a fresh unconnected object; the login one goes after its poll.
    // The relay goes to this connection once the shard has it.
    const int connections = shard.Login().Connections();
    ASSERT_EQ(g_pClientSock->Connect(qxtest::TestShard::Address(), shard.Login().Port()), 1);
    ASSERT_TRUE(qxtest::WaitUntil([&] { return shard.Login().Connections() > connections; }));
    g_bConnectionExpected = true;
    std::uint16_t refused;
    {
        // Listens just long enough to be given a port. Once the block ends nothing listens there,
        // so connects to it are refused.
        qxtest::TestShard gone(0, 1, qxtest::kGamePortAddress);
        refused = gone.Port();
    }
    shard.Login().SendPacket(qxtest::RelayPacket(qxtest::kGamePortAddress, refused, 2));
    CClientSock* login = g_pClientSock;
    ASSERT_TRUE(PollClientUntil([&] { return g_pClientSock != login; }));
    EXPECT_FALSE(g_pClientSock->IsOpen());
    EXPECT_FALSE(g_bConnectionExpected);
    EXPECT_FALSE(g_bOnGameServer);
    // Unlike after a relay that worked, the old slot stays empty.
    EXPECT_EQ(g_pOldClientSock, nullptr);
}

// A relay and, in the same receive, a packet that would replace or drop the connection again. The
// relay's connection is the one polling: what follows the relay in its receive is dropped, and no
// connection object is freed while its poll still reads it.
struct RelayFollowerCase {
    const char* name;
    // Chooses the relay's target: the game shard's port or the one nobody listens on.
    bool reachable;
    Bytes follower;
};

TEST_F(LoginFlow, WhatFollowsARelayInItsReceiveIsDroppedWithTheOldConnection) {
    std::uint16_t refused;
    {
        qxtest::TestShard gone(0, 1, qxtest::kGamePortAddress);
        refused = gone.Port();
    }
    const Bytes logOut = {0x53, 0x01}; // "character does not exist" without a list logs out
    const RelayFollowerCase cases[] = {
        {"a second relay", true, qxtest::RelayPacket(qxtest::kGamePortAddress, shard.Game().Port(), 2)},
        {"the world entry", true, qxtest::EnterWorldPacket(qxtest::EnterWorld{})},
        {"a log-out", true, logOut},
        {"a failed relay, then a second failed one", false, qxtest::RelayPacket(qxtest::kGamePortAddress, refused, 2)},
        {"a failed relay, then a log-out", false, logOut},
    };
    // The set-up's connection is counted first, or a case could take it for its own.
    ASSERT_TRUE(qxtest::WaitUntil([&] { return shard.Login().Connections() == 1; }));
    for (const RelayFollowerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before Connect, so the wait below can tell this case's connection from those of
        // earlier cases.
        const int connections = shard.Login().Connections();
        ASSERT_EQ(g_pClientSock->Connect(qxtest::TestShard::Address(), shard.Login().Port()), 1);
        // The shard sends on its newest connection: this one, once it has taken it.
        ASSERT_TRUE(qxtest::WaitUntil([&] { return shard.Login().Connections() == connections + 1; }));
        g_bConnectionExpected = true;
        CClientSock* login = g_pClientSock;
        const std::uint16_t port = c.reachable ? shard.Game().Port() : refused;
        // This relay carries key 1 and a relay that follows it key 2, so LoginSeed staying 1 shows
        // that the second was not handled.
        shard.Login().SendRaw(qxtest::Concat({qxtest::RelayPacket(qxtest::kGamePortAddress, port, 1), c.follower}));
        ASSERT_TRUE(PollClientUntil([&] { return g_pClientSock != login; }));
        // Further polls give a follower that was wrongly kept the chance to act, which the checks
        // below would show.
        for (int i = 0; i < 5; ++i) g_pClientSock->SelectPoll();

        EXPECT_EQ(LoginSeed, 1u);
        // A relay that worked keeps the login object in the old slot; a failed one leaves the slot
        // empty.
        EXPECT_EQ(g_pOldClientSock, c.reachable ? login : nullptr);
        EXPECT_EQ(g_bOnGameServer, c.reachable);
        EXPECT_FALSE(g_bInWorld);
        EXPECT_EQ(g_pMainMenuGump, nullptr);
        // Back to a fresh login connection for the next case.
        CClientSock::Retire(g_pOldClientSock);
        g_pOldClientSock = nullptr;
        g_bOnGameServer = false;
        // The next case connects this same object to the login port again, so both marks of the
        // game connection must come off, or the plain relay would be read as game traffic.
        g_pClientSock->SetGameConnection(false);
        g_pClientSock->SetGameMode(false);
    }
}

TEST_F(LoginFlow, AnEmptyServerListClosesWithoutALossReport) {
    QXReport::start();
    // Must come before the login, as the shard answers from its script.
    shard.Script().shards.clear();
    CApp::ShowVerifyingAccount(CApp::acctID, CApp::acctPassword, 0);
    ASSERT_TRUE(PollClientUntil([] { return !g_pClientSock->IsOpen(); }));
    EXPECT_FALSE(g_bConnectionExpected);
    g_pClientSock->SelectPoll();
    const std::string log = qxtest::ReadFile(QXReport::reportFilePath());
    // The reason is written to the report, while the missing "Connection lost" shows that the
    // close was not taken for a loss.
    EXPECT_NE(log.find("servers are currently down"), std::string::npos);
    EXPECT_EQ(log.find("Connection lost"), std::string::npos);
}

TEST_F(LoginFlow, EnteringTheWorldSendsTheFixedSequence) {
    cfg::ShowTips = true;
    // The tip number comes back in the first packet, A7 00 07 01.
    cfg::LastTip = 7;
    cfg::EnableMessenger = true;
    std::snprintf(cfg::GamePlayWindowSize, sizeof cfg::GamePlayWindowSize, "800x600");
    std::snprintf(g_characterSlots.slots[0].password, sizeof g_characterSlots.slots[0].password, "charpw");
    // The world entry fills in the player object that is already there, so it has to be made
    // first.
    pPlayerObject = new CPlayerMobile;
    // An unconnected object is enough to show that entering the world empties the old slot.
    g_pOldClientSock = new CClientSock;
    const qxtest::EnterWorld e;
    shard.Login().SendPacket(qxtest::EnterWorldPacket(e));
    ASSERT_TRUE(PollClientUntil([] { return g_bInWorld; }));

    EXPECT_EQ(g_pOldClientSock, nullptr);
    EXPECT_EQ(pPlayerObject->serial, e.serial);
    EXPECT_EQ(pPlayerObject->graphic, e.body);
    EXPECT_EQ(pPlayerObject->location.x, e.x);
    EXPECT_EQ(pPlayerObject->location.y, e.y);
    EXPECT_EQ(MapManager::area.width, e.areaWidth);
    EXPECT_EQ(g_characterSlots.slots[0].password[0], '\0');

    // The wait below does not poll the client, so whatever is still queued must be pushed out
    // here.
    g_pClientSock->FlushAll();
    ASSERT_TRUE(qxtest::WaitUntil([&] { return shard.Login().ReceivedPackets().size() == 6; }));
    const auto packets = shard.Login().ReceivedPackets();
    // The packets are compared by index because their order is part of what is tested. The serial
    // 0x1234 of the entry returns in the second and third.
    EXPECT_EQ(packets[0], (Bytes{0xA7, 0x00, 0x07, 0x01}));
    EXPECT_EQ(packets[1], (Bytes{0xBB, 0x00, 0x00, 0x12, 0x34, 0x00, 0x00, 0x12, 0x34}));
    EXPECT_EQ(packets[2], (Bytes{0x34, 0xED, 0xED, 0xED, 0xED, 0x05, 0x00, 0x00, 0x12, 0x34}));
    EXPECT_EQ(packets[3], (Bytes{0xBD, 0x00, 0x09, '2', '.', '0', '.', '0', 0}));
    // The window size from the settings, high byte first: 0x0320 = 800 and 0x0258 = 600. The
    // length is 1 + 2 + 2 + 4 + 4 = 13.
    EXPECT_EQ(packets[4], (Bytes{0xBF, 0x00, 0x0D, 0x00, 0x05, 0, 0, 0x03, 0x20, 0, 0, 0x02, 0x58}));
    ASSERT_EQ(packets[5].size(), 8u);
    // The head alone is compared; of the last three bytes just the number is checked.
    EXPECT_EQ(Bytes(packets[5].begin(), packets[5].begin() + 5), (Bytes{0xBF, 0x00, 0x08, 0x00, 0x0B}));
    // TearDown does not free the player object, so it goes here.
    delete pPlayerObject;
    pPlayerObject = nullptr;
}

TEST_F(LoginFlow, VersionQuestionsAreAnswered) {
    shard.Login().SendPacket(qxtest::Variable(0xBD, {}));
    shard.Login().SendPacket(qxtest::Variable(0xBE, {0xCA, 0xFE, 0xBA, 0xBE}));
    // Handled without an answer: three packets go in and two come back.
    shard.Login().SendPacket(Bytes{0xB9, 0x00, 0x03});
    ASSERT_TRUE(PollClientUntil([&] {
        g_pClientSock->FlushAll();
        return shard.Login().ReceivedPackets().size() == 2;
    }));
    // The four bytes of the question are returned ahead of the version text: 3 + 4 + 6 = 13 bytes.
    EXPECT_EQ(shard.Login().ReceivedPackets()[1],
              (Bytes{0xBE, 0x00, 0x0D, 0xCA, 0xFE, 0xBA, 0xBE, '2', '.', '0', '.', '0', 0}));
}

TEST(ServerList, EntriesAreBoundedCutAndOrderedByTimeZone) {
    const std::string folder = qxfix::WriteInstallFolder(qxtest::MakeTempDir("install")).folder;
    // With a local bias of 0 an entry's distance is its time zone without the sign, so -2 counts
    // as 2.
    g_timeZoneBiasHours = 0;
    std::vector<qxtest::ShardListing> shards = {
        {10, "Far East", 50, 9},
        {11, "A name of more than fifteen letters", 5, 1},
        {12, "", 1, 50}, // never placed first
        {0x85, "Greyed", 2, -2},
        {14, "Home", 80, 0},
    };
    Bytes packet = qxtest::ServerListPacket(9, shards);
    // 0x012C is 300, yet the packet holds five entries; the handler has to stop at the packet's
    // end and not trust the count.
    packet[4] = 0x01; // claims 300 servers
    packet[5] = 0x2C;
    HandleServerList(qxtest::AsHandled(packet));

    ASSERT_EQ(g_serverTable.count(), 5);
    std::vector<int> ids;
    for (const ServerEntry& e : g_serverTable.entries) ids.push_back(e.id);
    // By distance 0, 1, 2 and 9; the entry without a name comes last whatever its values.
    EXPECT_EQ(ids, (std::vector<int>{14, 11, 0x85, 10, 12}));
    // The name is cut to 15 characters, the last of them the space after "more".
    EXPECT_STREQ(g_serverTable.entries[1].name, "A name of more ");
    EXPECT_STREQ(g_serverTable.entries[4].name, "");
    EXPECT_EQ(g_serverTable.entries[3].timeZoneDistance, 9);
    EXPECT_EQ(cfg::NextLoginKey, 9);
    // The key is written to the settings file while the list is handled, not just kept in memory.
    EXPECT_NE(qxtest::ReadFile(folder + "qx.cfg").find("NextLoginKey=9\r\n"), std::string::npos);

    const std::vector<int> byLoad = OrderServers(g_serverTable, ServerSortKey::Load);
    // These are positions in the table sorted above, not ids: loads 2, 5, 50 and 80, then the
    // nameless entry in spite of its load of 1.
    EXPECT_EQ(byLoad, (std::vector<int>{2, 1, 3, 0, 4}));
}

TEST(ServerList, TimeZoneDistanceGoesTheShorterWayRound) {
    const struct {
        // The clock wraps at 24 hours: 5 and -8 are 13 apart one way and 24 - 13 = 11 the other,
        // while 12 and -12 are the same zone.
        int shard, local, distance;
    } cases[] = {{1, 1, 0}, {5, -8, 11}, {-8, 5, 11}, {12, -12, 0}, {-3, 2, 5}, {0, 11, 11}};
    for (const auto& c : cases) EXPECT_EQ(TimeZoneDistance(c.shard, c.local), c.distance) << c.shard << " " << c.local;
}

TEST(SystemInformation, SameMachineWithinAQuarterOfTheClock) {
    HWProfile a;
    a.processorType = 6;
    a.processorClock = 800;
    a.totalRAMInMB = 256;
    std::snprintf(a.szVideoCardDescrip1, sizeof a.szVideoCardDescrip1, "Card");
    const struct {
        const char* name;
        // A plain function pointer is enough, since the lambdas capture nothing.
        void (*change)(HWProfile&);
        bool equal;
    } cases[] = {
        {"same", [](HWProfile&) {}, true},
        {"clock 25% up", [](HWProfile& b) { b.processorClock = 1000; }, true},
        {"clock over 25% up", [](HWProfile& b) { b.processorClock = 1001; }, false},
        {"another processor count", [](HWProfile& b) { b.nProcessors = 4; }, true},
        {"more memory", [](HWProfile& b) { b.totalRAMInMB = 512; }, false},
        {"another card", [](HWProfile& b) { b.szVideoCardDescrip1[0] = 'X'; }, false},
        {"another time zone", [](HWProfile& b) { b.timeZoneBias = 60; }, false},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so a single field at most differs from the first profile.
        HWProfile b = a;
        c.change(b);
        EXPECT_EQ(ServerInfoEquals(a, b), c.equal) << c.name;
    }
}

} // namespace
