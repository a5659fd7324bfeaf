// The cipher stages: known answers that pin the protocol constants, and the whole send path read back
// by the test shard with its own deciphering.
#include "core/CApp.h"
#include "core/Config.h"
#include "net/ClientSock.h"
#include "net/LoginCipher.h"
#include "net/NetCrypt.h"
#include "net/NetInfo.h"
#include "net/PacketBuilders.h"
#include "support/TestShard.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using qxtest::Bytes;
using qxtest::PollClientUntil;
using qxtest::WaitUntil;

// Source and destination are the same buffer, so this also relies on the cipher working in place.
// The cipher keeps its state between calls, so a second call goes on where the first one stopped.
Bytes encipherZeros(NetCrypt& c, std::size_t n) {
    Bytes b(n, 0);
    c.EncryptOutgoing(b.data(), b.data(), static_cast<int>(n));
    return b;
}

// The seed alone determines both registers, and each Apply moves them one step on. The first
// stream byte, 0x3E, equals the low byte of the freshly keyed A. Checking the registers again
// after 16 steps also catches errors in high bits that have not reached the output yet.
TEST(LoginCipher, KeysAndStepsAsTheLoginServersExpect) {
    LoginCipher c;
    c.Key(0x7F000001);
    EXPECT_EQ(c.A(), 0x1A4AF83Eu);
    EXPECT_EQ(c.B(), 0xE63E47F2u);
    Bytes stream;
    for (int i = 0; i < 16; ++i) stream.push_back(c.Apply(0));
    EXPECT_EQ(stream, (Bytes{0x3E, 0xEC, 0x85, 0x31, 0x6B, 0x46, 0xD0, 0x9B, 0x3E, 0x6C, 0xC5, 0x91, 0xBB, 0x2E, 0x64,
                             0xC1}));
    EXPECT_EQ(c.A(), 0xC0F45C13u); // both registers after 16 steps
    EXPECT_EQ(c.B(), 0x71480C5Fu);
}

TEST(NetCrypt, KnownAnswersOfBothStartTables) {
    NetCrypt c;
    c.Init(1, 1);
    EXPECT_EQ(encipherZeros(c, 12), (Bytes{0x0C, 0x2B, 0x6F, 0xE9, 0x57, 0x3D, 0x8E, 0xD8, 0x88, 0x5D, 0x69, 0x61}));
    // The second Init on the same object must start from scratch: nothing of the 12 bytes
    // enciphered before may show in the new stream.
    c.Init(0, 4);
    EXPECT_EQ(encipherZeros(c, 12), (Bytes{0xC7, 0xBE, 0x92, 0xB6, 0x4E, 0x68, 0x86, 0xEC, 0x99, 0x33, 0xB2, 0xAA}));
    EXPECT_EQ(c.KeyIndex(), 4);
    c.Init(1, 26); // taken modulo 25
    EXPECT_EQ(c.KeyIndex(), 1);
}

// The same 21 bytes are enciphered once whole and once in pieces of 3, 5, 9 and 4. The pieces end
// at 3, 8, 17 and 21, so one cut falls on an 8-byte border and the others inside a block. The
// position left over is 21 % 8 = 5.
TEST(NetCrypt, FeedbackPositionCarriesAcrossCalls) {
    NetCrypt whole, pieces;
    whole.Init(1, 7);
    pieces.Init(1, 7);
    const Bytes expected = encipherZeros(whole, 21);
    Bytes got;
    for (std::size_t n : {3u, 5u, 9u, 4u}) {
        const Bytes part = encipherZeros(pieces, n);
        got.insert(got.end(), part.begin(), part.end());
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(pieces.Position(), 21 % 8);
}

// Gives each test a listening shard and an unconnected client, so a test can choose seed and mode
// before it calls connect(). The client is deleted in TearDown, while the shard member still
// exists.
class CipheredConnection : public ::testing::Test {
protected:
    void SetUp() override {
        // Connect gets its address as an argument, but a reconnect after a loss is given none, so
        // the chosen server has to point at the shard too.
        CApp::chosenServerAddress = qxtest::TestShard::Address();
        CApp::chosenServerPort = shard.Port();
        g_pClientSock = new CClientSock;
    }
    void TearDown() override {
        delete g_pClientSock;
        g_pClientSock = nullptr;
        // A reconnect puts a new object in the global pointer; this frees replaced ones that are
        // still waiting to be deleted.
        CClientSock::DeleteRetired();
    }
    // Looks the pointer up at each use, because a reconnect replaces the object and a kept
    // reference would go stale.
    static CClientSock& client() { return *g_pClientSock; }
    void connect() {
        ASSERT_EQ(client().Connect(qxtest::TestShard::Address(), shard.Port()), 1);
        ASSERT_TRUE(WaitUntil([&] { return shard.Seed() == LoginSeed; }));
    }

    CNetInfo net;
    qxtest::TestShard shard;
};

// Layout of the 62 bytes: the id at 0, the account from 1 to 30, the password from 31 to 60 and
// the key at 61. The zero fill ends both names, which must stay shorter than their 30 bytes.
Bytes accountLogin(const char* account, const char* password, std::uint8_t key) {
    Bytes p(62, 0);
    p[0] = 0x80;
    std::memcpy(&p[1], account, std::strlen(account));
    std::memcpy(&p[31], password, std::strlen(password));
    p[61] = key;
    return p;
}

TEST_F(CipheredConnection, TheLoginServerReadsTheAccountLoginInClear) {
    LoginSeed = 0x0A0B0C0D;
    connect();
    std::uint8_t packet[62];
    ASSERT_EQ(BuildAccountLogin(packet, "player", "secret", 0x2A), 62);
    client().Send(packet);
    ASSERT_TRUE(PollClientUntil([&] { return shard.Received().size() >= 62; }));
    EXPECT_EQ(shard.ReceivedPackets(), std::vector<Bytes>{accountLogin("player", "secret", 0x2A)});
    EXPECT_NE(shard.ReceivedRaw(), shard.Received()); // it did pass the cipher
}

TEST_F(CipheredConnection, AReconnectLogsInAgainOnTheNewConnection) {
    connect();
    std::strcpy(CApp::acctID, "acct");
    std::strcpy(CApp::acctPassword, "pw");
    // The test itself sends nothing: the reconnect has to build the login from the stored account,
    // password and this key.
    cfg::NextLoginKey = 0x05;
    g_bConnectionExpected = true;
    client().ConnectionLost("test");
    ASSERT_TRUE(WaitUntil([&] { return shard.Connections() == 2; }));
    ASSERT_TRUE(PollClientUntil([&] { return shard.Received().size() >= 62; }));
    EXPECT_EQ(shard.Seed(), LoginSeed);
    EXPECT_EQ(shard.ReceivedPackets(), std::vector<Bytes>{accountLogin("acct", "pw", 0x05)});
}

// Bytes of one flush each; the game server deciphers the stream across every re-key.
TEST_F(CipheredConnection, TheGameStageReKeysEvery21036BytesWithinAndAcrossFlushes) {
    shard.SetCipher(qxtest::TestShard::Cipher::Game);
    LoginSeed = 0xA1B2C3D4; // a relay key
    client().SetGameConnection(true);
    client().SetGameMode(true);
    connect(); // the seed goes out in clear

    // The running total explains the positions. After the third flush 21030 bytes have used key 4,
    // so the fourth spends 6 more on it and 34 on key 7, leaving position 34 % 8 = 2. The last
    // flush reaches 50034 bytes, and minus two full keys that is 7962, again position 2.
    const struct {
        int bytes;
        int keyAfter;
        int positionAfter;
    } flushes[] = {
        {21036, 1, 21036 % 8}, // a whole key's worth stays with key 1
        {1, 4, 1},             // the next byte starts key 4 at position 0
        {21029, 4, 21030 % 8},
        {40, 7, 34 % 8},       // crosses the boundary within one flush
        {50000, 2, (34 + 50000 - 2 * 21036) % 8}, // crosses two
    };
    Bytes sent;
    for (const auto& f : flushes) {
        Bytes chunk(static_cast<std::size_t>(f.bytes));
        // The pattern depends on the offset in the whole stream, so lost or shifted bytes would
        // show at the end.
        for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<std::uint8_t>(sent.size() + i * 31);
        client().AppendToSendBuffer(chunk.data(), f.bytes);
        // Waiting for an empty send buffer keeps the chunks in separate flushes, which the key
        // boundaries in the table depend on.
        ASSERT_TRUE(PollClientUntil([&] { return client().SendCount() == 0; }));
        sent.insert(sent.end(), chunk.begin(), chunk.end());
        EXPECT_EQ(client().Cipher().KeyIndex(), f.keyAfter) << sent.size();
        EXPECT_EQ(client().Cipher().Position(), f.positionAfter) << sent.size();
    }
    ASSERT_TRUE(WaitUntil([&] { return shard.Received().size() >= sent.size(); }));
    EXPECT_EQ(shard.Received(), sent);
}

} // namespace
