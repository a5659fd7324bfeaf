// The game-master service connection over loopback: messages cut at zero units, re-opening at most
// once a minute and only while the game connection is open, the send buffer's rest and its limit.
#include "net/ClientSock.h"
#include "net/GMSSock.h"
#include "net/NetInfo.h"
#include "platform/clock.h"
#include "support/LoopbackListener.h"
#include "support/TestShard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kServiceAddress = 0x7F000003; // 127.0.0.3

// Shared by the tests and filled by recordLine. SetUp clears it, because the tests wait for exact
// sizes counted from zero.
std::vector<std::u16string> g_lines;
void recordLine(std::u16string_view line) { g_lines.emplace_back(line); }

// Each text as little-endian units, then zeros zero units.
Bytes wire(std::u16string_view text, int zeros = 1) {
    Bytes b;
    for (char16_t u : text) {
        // Low byte first, then the high one: the unit 0x4E16 becomes the bytes 16 4E.
        b.push_back(static_cast<std::uint8_t>(u & 0xFF));
        b.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    // Two bytes for each zero unit: zeros = 3 appends six zero bytes, and zeros = 0 leaves the
    // message without its end.
    b.insert(b.end(), static_cast<std::size_t>(2 * zeros), 0);
    return b;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class ServiceConnection : public ::testing::Test {
protected:
    void SetUp() override {
        g_lines.clear();
        SetGMSLineHandler(&recordLine);
        // Has to come before any re-open that is meant to succeed: without an open game connection
        // Reopen makes no service connection.
        ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
        OwnMessengerNumber = 7;
        // Takes the place of the client's own connect: it notes the port asked for and hands back
        // a loopback socket. The lambda holds the fixture's this, so TearDown must take it out
        // again before the fixture goes.
        CGMSSock::SetConnectStep([this](std::uint16_t port, platform::SOCKET& socket) {
            ports.push_back(port);
            socket = service.ConnectTo();
            return socket != platform::INVALID_SOCKET;
        });
    }
    void TearDown() override {
        CGMSSock::SetConnectStep({});
        SetGMSLineHandler(nullptr);
        delete g_pGMSSock;
        // Emptied as well as deleted: Reopen makes a new object when the pointer is empty, so a
        // stale one would carry over into the next test.
        g_pGMSSock = nullptr;
        delete g_pClientSock;
        g_pClientSock = nullptr;
        OwnMessengerNumber = -1;
    }

    // The service connection made by a re-open, accepted by the peer.
    CGMSSock* open() {
        // The connect step runs inside Reopen and fills ports; Accept then gives the listener the
        // peer end that Write and ReadAvailable work on.
        CGMSSock::Reopen();
        EXPECT_NE(g_pGMSSock, nullptr);
        EXPECT_TRUE(service.Accept());
        return g_pGMSSock;
    }
    // Polls until the condition holds (at most 3 s).
    static bool pollUntil(const std::function<bool()>& condition) {
        // Polls through the global pointer, so open() or an assignment to g_pGMSSock must come
        // first.
        return qxtest::WaitUntil([&] {
            g_pGMSSock->SelectPoll();
            return condition();
        });
    }

    // The once-a-minute limit is measured on this clock. Tests move it with advance, so a minute
    // passes without waiting, and without advance a second attempt stays blocked.
    platform::ScopedFakeClock clock{100000};
    CNetInfo net;
    qxtest::TestShard shard;
    qxtest::LoopbackListener service{kServiceAddress};
    std::vector<std::uint16_t> ports;
};

TEST_F(ServiceConnection, MessagesAreCutAtZeroUnitsInOrder) {
    CGMSSock* sock = open();
    ASSERT_TRUE(sock->IsOpen());
    EXPECT_EQ(ports, std::vector<std::uint16_t>{5300});

    // Two in one write; a unit above 0xFF shows the byte order.
    ASSERT_TRUE(service.Write(wire(u"Hello") + wire(u"W\u00F6rld \u4E16")));
    ASSERT_TRUE(pollUntil([] { return g_lines.size() == 2; }));
    EXPECT_EQ(g_lines, (std::vector<std::u16string>{u"Hello", u"W\u00F6rld \u4E16"}));
    // Nothing remains, so the ending zeros were taken out of the buffer together with the texts.
    EXPECT_EQ(sock->ReceiveCount(), 0);

    // Its zero not there yet, a message waits; runs of zero units between messages are skipped.
    ASSERT_TRUE(service.Write(wire(u"Par", 0)));
    // Three units without a zero: 3 * 2 = 6 bytes stay buffered, and no line is handed out yet.
    ASSERT_TRUE(pollUntil([&] { return sock->ReceiveCount() == 6; }));
    EXPECT_EQ(g_lines.size(), 2u);
    // The first zero ends "Partial"; the two after it must not count as empty messages, or the
    // line count would pass 2 + 2 = 4.
    ASSERT_TRUE(service.Write(wire(u"tial", 3) + wire(u"Next", 2)));
    ASSERT_TRUE(pollUntil([] { return g_lines.size() == 4; }));
    EXPECT_EQ(g_lines[2], u"Partial");
    EXPECT_EQ(g_lines[3], u"Next");
    EXPECT_EQ(sock->ReceiveCount(), 0);
    EXPECT_TRUE(sock->IsOpen());
}

TEST_F(ServiceConnection, AFullBufferWithoutAZeroClosesAndReopensAMinuteLater) {
    CGMSSock* sock = open();
    // The bytes pair up to units of 0x6161, so a full buffer holds no message end and could never
    // take the byte that would bring one.
    ASSERT_TRUE(service.Write(Bytes(CGMSSock::kBufferSize, 'a')));
    ASSERT_TRUE(pollUntil([&] { return !sock->IsOpen(); }));
    EXPECT_TRUE(g_lines.empty());
    EXPECT_EQ(sock->ReceiveCount(), 0);
    EXPECT_EQ(ports.size(), 1u) << "no new attempt within a minute of the last";

    // The last attempt was the one in open(), and the clock has stood still since. At 60000 ms the
    // limit still holds; at 61000 ms the next poll connects.
    clock->advance(60 * 1000);
    sock->SelectPoll();
    EXPECT_EQ(ports.size(), 1u) << "60 seconds is still within the minute";
    clock->advance(1000);
    sock->SelectPoll();
    EXPECT_EQ(ports.size(), 2u);
    ASSERT_TRUE(service.Accept());
    EXPECT_EQ(g_pGMSSock, sock) << "the object is kept";
    ASSERT_TRUE(service.Write(wire(u"Back")));
    ASSERT_TRUE(pollUntil([] { return g_lines.size() == 1; }));
    EXPECT_EQ(g_lines[0], u"Back");
}

TEST_F(ServiceConnection, ReopensOnlyWhileTheGameConnectionIsOpenAndTheNumberKnown) {
    OwnMessengerNumber = -1;
    CGMSSock::Reopen();
    EXPECT_EQ(g_pGMSSock, nullptr);
    OwnMessengerNumber = 7;
    // First a closed game connection, then none at all: Reopen has to check the pointer before it
    // asks whether the connection is open.
    g_pClientSock->Close();
    CGMSSock::Reopen();
    delete g_pClientSock;
    g_pClientSock = nullptr;
    CGMSSock::Reopen();
    EXPECT_EQ(g_pGMSSock, nullptr);
    EXPECT_TRUE(ports.empty());

    ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
    // The clock has not moved since the calls above, so this success also shows that a Reopen
    // turned down by its conditions does not start the minute.
    CGMSSock::Reopen();
    ASSERT_NE(g_pGMSSock, nullptr) << "made when the pointer is empty";
    EXPECT_EQ(ports.size(), 1u);
    EXPECT_EQ(g_pGMSSock->SendCount(), 0);
    EXPECT_EQ(g_pGMSSock->ReceiveCount(), 0);
}

TEST_F(ServiceConnection, TheClientsOwnConnectStepOpensNoSocket) {
    CGMSSock::SetConnectStep({});
    CGMSSock sock;
    // Connect reports success although no socket exists, so IsOpen is what tells whether there is
    // a connection.
    EXPECT_TRUE(sock.Connect(CGMSSock::kServicePort));
    EXPECT_FALSE(sock.IsOpen());
    EXPECT_FALSE(service.Accept(100));

    // Started as the client starts, the number unknown: nothing is ever opened.
    OwnMessengerNumber = -1;
    g_pGMSSock = new CGMSSock;
    for (int i = 0; i < 3; ++i) {
        // 61 seconds a turn puts the minute's limit out of the way, leaving the unknown number as
        // the reason not to connect.
        clock->advance(61 * 1000);
        g_pGMSSock->SelectPoll();
    }
    EXPECT_FALSE(g_pGMSSock->IsOpen());
    EXPECT_TRUE(ports.empty());
}

TEST_F(ServiceConnection, QueuedMessagesGoLittleEndianAndAFullBufferRefusesWhole) {
    CGMSSock* sock = open();
    EXPECT_TRUE(sock->QueueMessage(u"Hi \u4E16"));
    // The length 8 is given because a plain literal would end at its zero: 3 + 1 + 4 units. The
    // queue cuts there itself, so "Cut" is what goes out.
    EXPECT_TRUE(sock->QueueMessage(std::u16string_view(u"Cut\0here", 8)));
    ASSERT_TRUE(pollUntil([&] { return sock->SendCount() == 0; }));
    Bytes got;
    ASSERT_TRUE(qxtest::WaitUntil([&] {
        const Bytes more = service.ReadAvailable();
        got.insert(got.end(), more.begin(), more.end());
        // "Hi" with a space and one more unit, plus its zero, is 10 bytes; "Cut" with its zero is
        // 8.
        return got.size() >= 18;
    }));
    EXPECT_EQ(got, wire(u"Hi \u4E16") + wire(u"Cut"));

    // Unconnected, nothing leaves: the buffer takes exactly 64 KB, then refuses.
    CGMSSock idle;
    // 32766 units and the ending zero make 65534 bytes, which leaves room for one unit. "yz" needs
    // 6 bytes and is refused without a trace; an empty message is just its zero and fits exactly.
    EXPECT_TRUE(idle.QueueMessage(std::u16string(CGMSSock::kBufferSize / 2 - 2, u'x')));
    EXPECT_FALSE(idle.QueueMessage(u"yz"));
    EXPECT_EQ(idle.SendCount(), CGMSSock::kBufferSize - 2);
    EXPECT_TRUE(idle.QueueMessage(u""));
    EXPECT_EQ(idle.SendCount(), CGMSSock::kBufferSize);
    EXPECT_FALSE(idle.QueueMessage(u""));
}

TEST_F(ServiceConnection, TheUnsentRestStaysAtTheFrontAndASendErrorCloses) {
    CGMSSock* sock = open();
    // The peer reads nothing: sooner or later the socket takes only part of the buffer.
    Bytes queued;
    // With its zero a chunk takes 16002 bytes, so four fit into the 64 KB buffer and the fifth is
    // refused.
    const std::u16string chunk(8000, u'm');
    const Bytes chunkBytes = wire(chunk);
    bool rest = false;
    for (int i = 0; i < 2000 && !rest; ++i) {
        while (sock->QueueMessage(chunk)) queued.insert(queued.end(), chunkBytes.begin(), chunkBytes.end());
        // Flush returns true when the socket left part of the buffer unsent, which ends the loop.
        rest = sock->Flush();
    }
    ASSERT_TRUE(rest);
    EXPECT_GT(sock->SendCount(), 0);
    // Reading it all, the stream is every message whole and in order.
    Bytes got;
    // Reading and flushing must alternate: the peer's reads make room in the socket, and Flush
    // then moves the rest on. Equality with queued shows that no byte was lost or sent twice at
    // the partial send.
    ASSERT_TRUE(qxtest::WaitUntil([&] {
        const Bytes more = service.ReadAvailable();
        got.insert(got.end(), more.begin(), more.end());
        sock->Flush();
        return got.size() == queued.size();
    }, 10000));
    EXPECT_EQ(got, queued);

    service.CloseConnection();
    // A send just after the peer has closed can still succeed, with the error coming on a later
    // one. So a message is queued on every turn to give Flush something to send.
    ASSERT_TRUE(qxtest::WaitUntil([&] {
        sock->QueueMessage(u"anyone?");
        sock->Flush();
        return !sock->IsOpen();
    }));
    EXPECT_EQ(ports.size(), 1u) << "the error's re-open waits for the minute";
}

} // namespace
