// The game connection against the loopback test shard: seed, decompression, framing, grouping,
// dispatch, the send buffer, lost connections and the keep-alive.
#include "core/CApp.h"
#include "core/MemoryManager.h"
#include "core/QXReport.h"
#include "gumps/Gump.h"
#include "gumps/GumpManager.h"
#include "gumps/WaitingGump.h"
#include "net/ClientSock.h"
#include "net/DispatchTable.h"
#include "net/NetInfo.h"
#include "net/PacketBuilders.h"
#include "net/PacketManager.h"
#include "platform/clock.h"
#include "support/TestShard.h"
#include "world/ObjectManager.h"

#include "support/PacketBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using qxtest::Bytes;
using qxtest::PollClientUntil;
using qxtest::WaitUntil;

// The packets the dispatcher handed to record, in order. They are full copies, since a span is
// only a view and the tests compare after the poll has returned.
std::vector<Bytes> g_handled;

void record(std::span<const std::uint8_t> packet) { g_handled.emplace_back(packet.begin(), packet.end()); }

// A variable packet as the server sends it (length in network order).
Bytes variablePacket(std::uint8_t id, std::size_t payload, std::uint8_t fill) {
    // The length counts the three header bytes, whose fill is overwritten: a payload of 300 gives
    // 303, sent as 01 2F.
    Bytes p(3 + payload, fill);
    p[0] = id;
    p[1] = static_cast<std::uint8_t>(p.size() >> 8);
    p[2] = static_cast<std::uint8_t>(p.size());
    return p;
}

// The same packet as a handler sees it (length in the machine's order).
Bytes asHandled(Bytes p) {
    // Fixed packets come back unchanged. The size check protects the one-byte packet, which has no
    // room for a length.
    if (p.size() >= 3 && IsVariablePacket(p[0])) PacketStoreLength(p.data(), static_cast<std::uint16_t>(p.size()));
    return p;
}

// Two packets of fixed size, five bytes and one byte long. Their ids alone tell the framing where
// they end, and the one-byte packet is the smallest it must handle.
const Bytes kDelete = {0x1D, 0x40, 0x00, 0x12, 0x34};
const Bytes kLoginComplete = {0x55};

// Starts every test with an open connection whose seed has already reached the shard. Without
// gameMode() the server's bytes arrive uncompressed, so the tests that skip it can count raw bytes
// directly.
class Connection : public ::testing::Test {
protected:
    void SetUp() override {
        g_handled.clear();
        // Replaces the handlers of these five ids, so the tests see what is dispatched without the
        // effects of the real handlers.
        for (std::uint8_t id : {0x1C, 0x1D, 0x3C, 0x55, 0xAE}) SetPacketHandler(id, &record);
        CApp::chosenServerAddress = qxtest::TestShard::Address();
        CApp::chosenServerPort = shard.Port();
        g_pClientSock = new CClientSock;
        ASSERT_EQ(client().Connect(qxtest::TestShard::Address(), shard.Port()), 1);
        // Waits for the seed as well as for the connection, so that none of it is still on its way
        // when a test begins.
        ASSERT_TRUE(WaitUntil([&] { return shard.Connections() == 1 && shard.Seed() == LoginSeed; }));
    }

    void TearDown() override {
        // The sockets go first and the pointer is cleared. The flags and gumps are globals, so
        // they must be reset here or they would leak into the next test.
        delete g_pClientSock;
        g_pClientSock = nullptr;
        CClientSock::DeleteRetired();
        // A lost connection leaves its box.
        g_bConnectionExpected = g_bLoggedIn = false;
        CGumpManager::CloseAllGumps();
        CGumpManager::DrainDeferredDeletes();
    }

    static CClientSock& client() { return *g_pClientSock; }

    // As after a relay: no login cipher, Blowfish out, compression in.
    void gameMode() {
        // Both ends have to switch together and before any packet is sent, or one side would read
        // the other's bytes with the wrong cipher or without decompressing them.
        client().SetGameConnection(true);
        client().SetGameMode(true);
        shard.SetCipher(qxtest::TestShard::Cipher::Game);
        shard.SetCompression(true);
    }

    CNetInfo net;
    qxtest::TestShard shard;
};

TEST_F(Connection, SendsTheSeedThenDispatchesTheCompressedStream) {
    EXPECT_EQ(LoginSeed, client().LocalAddress()); // a first connect seeds with the local address
    gameMode();
    const Bytes speech = variablePacket(0x1C, 40, 'a');
    const Bytes unicode = variablePacket(0xAE, 300, 0x20);
    // Its id has no recorder, so it must not appear in the result. Its ten bytes must still be
    // consumed exactly, or the packets behind it would be framed wrongly.
    const Bytes unhandled = {0x2F, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    for (const Bytes& p : {kLoginComplete, speech, unhandled, kDelete, unicode}) shard.SendPacket(p);

    ASSERT_TRUE(PollClientUntil([] { return g_handled.size() == 4; }));
    EXPECT_EQ(g_handled, (std::vector<Bytes>{kLoginComplete, asHandled(speech), kDelete, asHandled(unicode)}));
    EXPECT_EQ(client().DecodedCount(), 0);
    EXPECT_TRUE(client().IsOpen());
}

TEST_F(Connection, DecodesACodeSplitAcrossTwoReceivesOnce) {
    gameMode();
    const Bytes packet = variablePacket(0xAE, 30, 0xA6); // 0xA6 has an 11-bit code
    // Receives the bit offset at which the code of each packet byte starts. The test needs it to
    // find a place where cutting the stream splits a code.
    std::vector<int> starts;
    const Bytes compressed = qxtest::HuffmanCompress(packet, &starts);
    // The first code after the header that starts inside a byte and runs into the next one.
    std::size_t k = 3;
    while (starts[k] % 8 == 0 || starts[k] / 8 == (starts[k + 1] - 1) / 8) ++k;
    // The first part ends with the byte in which code k starts. If that code started at bit 37,
    // this would be byte 4, so 5 bytes are sent. Then the k bytes before it are decoded, one raw
    // byte is kept, and 37 % 8 = 5 of its bits are already used.
    const std::size_t cut = static_cast<std::size_t>(starts[k] / 8 + 1);

    shard.SendRaw(std::span<const std::uint8_t>(compressed).first(cut));
    ASSERT_TRUE(PollClientUntil([&] { return client().DecodedCount() == static_cast<int>(k); }));
    EXPECT_EQ(client().BitPosition(), starts[k] % 8);
    EXPECT_EQ(client().RawCount(), 1);
    EXPECT_TRUE(g_handled.empty());

    shard.SendRaw(std::span<const std::uint8_t>(compressed).subspan(cut));
    ASSERT_TRUE(PollClientUntil([] { return !g_handled.empty(); }));
    // Further polls give a wrong second decoding the chance to show; a single one would end the
    // wait above too early to see it.
    for (int i = 0; i < 20; ++i) client().SelectPoll();
    EXPECT_EQ(g_handled, std::vector<Bytes>{asHandled(packet)});
}

// Packets that are compressed one by one but sent to the client in a single write.
struct OneReceiveCase {
    const char* name;
    std::vector<Bytes> packets;
};

TEST_F(Connection, PacketsOfOneReceiveAreAllDispatchedAtOnce) {
    gameMode();
    const OneReceiveCase cases[] = {
        {"a lone one-byte packet", {kLoginComplete}},
        {"two packets, each with its end-of-block padding", {kDelete, variablePacket(0x1C, 17, 'q')}},
    };
    for (const OneReceiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_handled.clear();
        Bytes stream;
        std::vector<Bytes> expected;
        for (const Bytes& p : c.packets) {
            // Compressing each packet separately gives each its own end code and padding to a full
            // byte, so the decoder must skip the padding before the next packet.
            const Bytes z = qxtest::HuffmanCompress(p);
            stream.insert(stream.end(), z.begin(), z.end());
            expected.push_back(asHandled(p));
        }
        shard.SendRaw(stream);
        ASSERT_TRUE(PollClientUntil([&] { return g_handled.size() == expected.size(); }));
        EXPECT_EQ(g_handled, expected);
        // Both buffers must be empty: a padding byte left behind would be taken for the start of
        // the next packet.
        EXPECT_EQ(client().RawCount(), 0);
        EXPECT_EQ(client().DecodedCount(), 0);
    }
}

TEST_F(Connection, VariablePacketArrivingInPiecesWaitsForAllOfIt) {
    const Bytes packet = variablePacket(0x1C, 20, 'z');
    for (std::size_t at : {std::size_t{0}, std::size_t{2}, std::size_t{3}}) {
        // The pieces end after 2, 3 and 22 of the 23 bytes: in the middle of the length, right
        // after the length, and one byte short of the whole packet.
        const std::size_t end = at == 0 ? 2 : at == 2 ? 3 : packet.size() - 1;
        shard.SendRaw(std::span<const std::uint8_t>(packet).subspan(at, end - at));
        // Waiting until exactly this many bytes are held proves that the piece has arrived.
        // Without it the empty list below would prove nothing.
        ASSERT_TRUE(PollClientUntil([&] { return client().RawCount() == static_cast<int>(end); }));
        EXPECT_TRUE(g_handled.empty()) << "after " << end << " bytes";
    }
    shard.SendRaw(std::span<const std::uint8_t>(packet).last(1));
    ASSERT_TRUE(PollClientUntil([] { return !g_handled.empty(); }));
    EXPECT_EQ(g_handled, std::vector<Bytes>{asHandled(packet)});
}

TEST_F(Connection, GroupedPacketsWaitForTheEndOfTheGroupInArrivalOrder) {
    const Bytes start = {0x33, 0x01}, end = {0x33, 0x00};
    const Bytes speech = variablePacket(0x1C, 9, 's');
    // The first packet comes before the group and is dispatched at once. The speech has 3 + 9 = 12
    // bytes, so 13 bytes stay in the buffer with the one-byte packet, and neither start mark is
    // counted.
    shard.SendRaw(qxtest::Concat({kDelete, start, speech, start, kLoginComplete}));
    // Held back: the speech and the one-byte packet; the second start is dropped where it stands.
    ASSERT_TRUE(PollClientUntil(
        [&] { return client().RawCount() == static_cast<int>(speech.size() + kLoginComplete.size()); }));
    EXPECT_TRUE(client().IsGrouping());
    EXPECT_EQ(g_handled, std::vector<Bytes>{kDelete});

    // The end mark releases the two held packets, and the packet behind it in the same write must
    // come after them.
    shard.SendRaw(qxtest::Concat({end, kDelete}));
    ASSERT_TRUE(PollClientUntil([] { return g_handled.size() == 4; }));
    EXPECT_EQ(g_handled, (std::vector<Bytes>{kDelete, asHandled(speech), kLoginComplete, kDelete}));
    EXPECT_FALSE(client().IsGrouping());
    EXPECT_EQ(client().RawCount(), 0);
}

TEST_F(Connection, AGroupThatWouldOverflowTheBufferIsReleasedFirst) {
    // Each packet is 30003 bytes long, 90009 together. No end mark is sent, so the three can only
    // arrive because the group is given up to make room.
    const Bytes first = variablePacket(0x3C, 30000, 1), second = variablePacket(0x3C, 30000, 2),
                third = variablePacket(0x3C, 30000, 3);
    shard.SendRaw(qxtest::Concat({{0x33, 0x01}, first, second, third}));
    ASSERT_TRUE(PollClientUntil([] { return g_handled.size() == 3; }));
    EXPECT_EQ(g_handled, (std::vector<Bytes>{asHandled(first), asHandled(second), asHandled(third)}));
    EXPECT_FALSE(client().IsGrouping());

    shard.SendRaw(qxtest::Concat({{0x33, 0x00}, kLoginComplete})); // an end outside a group does nothing
    ASSERT_TRUE(PollClientUntil([] { return g_handled.size() == 4; }));
    ASSERT_FALSE(g_handled.empty());
    EXPECT_EQ(g_handled.back(), kLoginComplete);
}

// After a framing error the client cannot tell where the next packet starts, so it closes the
// connection and dispatches nothing more. A variable length below 3 would not even cover the
// packet's own header.
TEST_F(Connection, ProtocolErrorsCloseTheConnection) {
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"id above the table", {0xC5, 0x00}},
        {"variable length below 3", {0x1C, 0x00, 0x02, 0x55}},
    };
    // Counts the connections the shard has seen in total. The first case uses the one from SetUp;
    // the next finds it closed, connects again and expects two.
    int connections = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_handled.clear();
        if (!client().IsOpen()) {
            ASSERT_EQ(client().Connect(qxtest::TestShard::Address(), shard.Port()), 1);
            ++connections;
        }
        ASSERT_TRUE(WaitUntil([&] { return shard.Connections() == connections && shard.Seed(); }));
        // The valid packet behind the bad bytes is the probe: it must not reach the handler.
        shard.SendRaw(qxtest::Concat({c.bytes, kLoginComplete}));
        ASSERT_TRUE(PollClientUntil([] { return !client().IsOpen(); }));
        EXPECT_TRUE(g_handled.empty());
        EXPECT_NE(QXReport::lastLine().find("closing the connection"), std::string::npos) << QXReport::lastLine();
        ASSERT_TRUE(WaitUntil([&] { return shard.ClientClosed(); }));
    }
}

TEST_F(Connection, BuiltPacketsGoOutWithTheirOwnLengthsInNetworkOrder) {
    std::uint8_t ping[8], command[64];
    ASSERT_EQ(BuildPing(ping, 7), 2);
    ASSERT_EQ(BuildTextCommand(command, 0x24, "hi"), 7);
    // Send gets no length. It takes it from the packet itself, so only 2 of the 8 bytes and 7 of
    // the 64 go out.
    client().Send(ping);
    client().Send(command);
    // A packet as a handler holds it goes out in network order again.
    Bytes handled = asHandled(variablePacket(0x1C, 2, 'k'));
    client().Send(handled);
    const Bytes wire = qxtest::Concat({{0x73, 7}, {0x12, 0x00, 0x07, 0x24, 'h', 'i', 0}, {0x1C, 0x00, 0x05, 'k', 'k'}});
    ASSERT_TRUE(PollClientUntil([&] { return shard.Received().size() >= wire.size(); }));
    EXPECT_EQ(shard.Received(), wire);
}

TEST_F(Connection, AFullSendBufferFlushesFirstAndLogsWhatStillDoesNotFit) {
    // Fills the send buffer to the last byte, so even the two bytes of a ping have no room.
    Bytes filler(CClientSock::kBufferSize);
    for (std::size_t i = 0; i < filler.size(); ++i) filler[i] = static_cast<std::uint8_t>(i * 7);
    client().AppendToSendBuffer(filler.data(), static_cast<int>(filler.size()));
    std::uint8_t ping[2];
    BuildPing(ping, 1);
    client().Send(ping); // does not fit: the socket takes the buffer first
    // The socket may take only a part, so the test just asks for less than a full buffer. The
    // order is checked below: all of the filler, then the ping.
    EXPECT_LT(client().SendCount(), CClientSock::kBufferSize);
    Bytes expected = filler;
    expected.insert(expected.end(), {0x73, 1});
    ASSERT_TRUE(PollClientUntil([&] { return shard.Received().size() >= expected.size(); }));
    EXPECT_EQ(shard.Received(), expected);

    // Without a socket nothing can be flushed: the packet is dropped with an error line.
    CClientSock unconnected;
    unconnected.AppendToSendBuffer(filler.data(), static_cast<int>(filler.size()));
    unconnected.Send(ping);
    // The count stays as it was: the ping is dropped whole, and nothing already in the buffer is
    // overwritten.
    EXPECT_EQ(unconnected.SendCount(), CClientSock::kBufferSize);
    EXPECT_NE(QXReport::lastLine().find("2 bytes dropped"), std::string::npos) << QXReport::lastLine();
}

TEST_F(Connection, ThePeerClosingIsALostConnectionThatReconnects) {
    g_bConnectionExpected = true;
    // Kept only to compare addresses: a reconnect shows as a different object in g_pClientSock.
    CClientSock* before = g_pClientSock;
    shard.CloseClient();
    ASSERT_TRUE(PollClientUntil([&] { return g_pClientSock != before; }));
    ASSERT_TRUE(WaitUntil([&] { return shard.Connections() == 2; }));
    EXPECT_TRUE(client().IsOpen());
    client().SelectPoll(); // deletes the replaced object
}

TEST_F(Connection, ALostConnectionDeletesTheDraggedItemsWindow) {
    g_bConnectionExpected = true;
    // The window is never added to a parent, so g_pDragGump is the only thing that leads to it.
    // The loss must both delete it and clear the pointer, or the pointer would dangle.
    auto* drag = new CGump(0, 0, nullptr, 1, 10, 10);
    g_pDragGump = drag; // as the pick-up stores it
    client().ConnectionLost("test");
    EXPECT_EQ(g_pDragGump, nullptr);
    EXPECT_FALSE(MemoryManager::isLive(drag));
}

// Every poll of a lost connection comes to the loss again; its box shows once and OK closes it for
// good, until the next connection is lost.
TEST_F(Connection, ALostConnectionShowsOneBoxThatOkCloses) {
    platform::ScopedFakeClock clock;
    clock->advanceOnSleep(true);
    // Being logged in keeps the client from reconnecting by itself, so the connection stays lost
    // and the box has something to report.
    g_bConnectionExpected = g_bLoggedIn = true;
    // Walks the top-level gumps. The cast is reached only for a waiting gump, because && stops at
    // the first false, and each match adds 1.
    const auto boxes = [] {
        int n = 0;
        for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling)
            n += g->IsWaitingGump() && static_cast<CWaitingGump*>(g)->text8 == "Connection lost";
        return n;
    };
    const auto polls = [](int n) {
        for (int i = 0; i < n; ++i) g_pClientSock->SelectPoll();
    };
    shard.CloseClient();
    ASSERT_TRUE(PollClientUntil([] { return !g_pClientSock->IsOpen(); }));
    polls(40);
    EXPECT_EQ(boxes(), 1);
    EXPECT_EQ(CGumpManager::modalGump, g_pWaitingGump);

    CApp::OnKey(13); // the box's OK
    // Closing may only queue the box, so the queue is emptied before the boxes are counted.
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(boxes(), 0);
    polls(40);
    EXPECT_EQ(boxes(), 0);

    // A new connection ends the old loss, so the next one must show its box again although the
    // earlier box was closed with OK.
    ASSERT_EQ(client().Connect(qxtest::TestShard::Address(), shard.Port()), 1);
    ASSERT_TRUE(WaitUntil([&] { return shard.Connections() == 2; }));
    shard.CloseClient();
    ASSERT_TRUE(PollClientUntil([&] { return boxes() == 1; }));
    polls(40);
    EXPECT_EQ(boxes(), 1);
}

// Without a login the reconnects would fall on calls 1, 14 and 27, thirteen apart. Setting
// g_bLoggedIn at call 15 must suppress the third, so the loop runs exactly to 27.
TEST_F(Connection, ReconnectsOnTheFirstLostCallThenEveryThirteenthUntilLoggedIn) {
    g_bConnectionExpected = true;
    std::vector<int> reconnects;
    for (int call = 1; call <= 27; ++call) {
        if (call == 15) g_bLoggedIn = true;
        CClientSock* before = g_pClientSock;
        client().ConnectionLost("test");
        if (g_pClientSock != before) reconnects.push_back(call);
    }
    EXPECT_EQ(reconnects, (std::vector<int>{1, 14}));
    // The connection from SetUp plus the two reconnects.
    ASSERT_TRUE(WaitUntil([&] { return shard.Connections() == 3; }));
}

TEST_F(Connection, KeepAliveGoesOutAfterSixtySecondsInTheWorld) {
    platform::ScopedFakeClock clock;
    // Moves the fake time on and then runs one update, so each step is a single look at the clock
    // and no real time is spent waiting.
    auto stepSeconds = [&](int seconds) {
        clock->advance(static_cast<std::uint32_t>(seconds) * 1000);
        CApp::Update(true);
    };
    stepSeconds(1);
    stepSeconds(120); // out of the world the time of the last keep-alive follows the clock
    EXPECT_EQ(client().SendCount(), 0);
    g_bInWorld = true;
    // Exactly 60 seconds is not enough; the ping goes out once more than that has passed, here one
    // second later.
    stepSeconds(60);
    EXPECT_EQ(client().SendCount(), 0);
    stepSeconds(1);
    // The two bytes wait in the send buffer until the polls below put them on the wire.
    EXPECT_EQ(client().SendCount(), 2);
    ASSERT_TRUE(PollClientUntil([&] { return shard.Received().size() >= 2; }));
    EXPECT_EQ(shard.Received(), (Bytes{0x73, 0x00}));
}

// Goes through the whole range of socket error codes and skips those that get the fallback text.
// The rest must differ from each other and number 28, so a dropped entry fails as well as a
// doubled one.
TEST(ClientSockErrors, EveryListedErrorHasItsOwnDescription) {
    std::vector<std::string> seen;
    for (int code = 10000; code <= 10100; ++code) {
        const std::string text = CClientSock::ErrorDescription(code);
        if (text == "UNKNOWN ERROR.") continue;
        EXPECT_EQ(std::find(seen.begin(), seen.end(), text), seen.end()) << code;
        seen.push_back(text);
    }
    EXPECT_EQ(seen.size(), 28u);
    EXPECT_STREQ(CClientSock::ErrorDescription(0), "UNKNOWN ERROR.");
}

} // namespace
