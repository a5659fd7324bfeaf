// The plain TCP socket against loopback listeners: a connect that is pending, then done, then done
// again; a refused connect; whole and partial sends; a peer's close apart from no data.
#include "net/NetInfo.h"
#include "net/TcpSocket.h"
#include "support/LoopbackListener.h"
#include "support/TestShard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kPeer = 0x7F000004; // 127.0.0.4

// Connects, waiting for the connect to finish.
bool connected(TcpSocket& s) {
    return qxtest::WaitUntil([&] { return s.Connect(); });
}

TEST(TcpSocket, APendingConnectFinishesAndStaysConnected) {
    CNetInfo net;
    // A queue of one that is full: the next connect waits until the listener takes the first.
    qxtest::LoopbackListener listener(kPeer, 0);
    TcpSocket first(kPeer, listener.Port());
    ASSERT_TRUE(connected(first));
    TcpSocket second(kPeer, listener.Port());
    EXPECT_FALSE(second.Connect());
    EXPECT_TRUE(second.IsOpen()) << "a pending connect keeps its socket";
    EXPECT_FALSE(second.Connect());
    ASSERT_TRUE(listener.Accept());
    ASSERT_TRUE(qxtest::WaitUntil([&] { return second.Connect(); }, 10000));
    EXPECT_TRUE(second.Connect()) << "connected again";
    EXPECT_TRUE(second.IsOpen());
}

TEST(TcpSocket, ARefusedConnectIsDescribedAndClosed) {
    CNetInfo net;
    std::uint16_t port = 0;
    {
        // A port that was free a moment ago and that nothing listens on.
        qxtest::LoopbackListener gone(kPeer);
        port = gone.Port();
    }
    TcpSocket s(kPeer, port);
    ASSERT_TRUE(qxtest::WaitUntil([&] { return !s.Connect() && !s.IsOpen(); }));
    EXPECT_EQ(s.LastError(), platform::WSAECONNREFUSED);
    EXPECT_STREQ(s.Description(), "WSAECONNREFUSED: the connection was refused.");
    EXPECT_FALSE(s.Connect());
    EXPECT_FALSE(s.Send(Bytes{1, 2, 3}));
    EXPECT_EQ(s.Receive(), 0);
}

TEST(TcpSocket, SendsWholeOrReportsThePartAndTellsACloseFromNoData) {
    CNetInfo net;
    qxtest::LoopbackListener listener(kPeer);
    TcpSocket s(kPeer, listener.Port());
    ASSERT_TRUE(connected(s));
    ASSERT_TRUE(listener.Accept());

    EXPECT_EQ(s.Receive(), 0) << "no data";
    EXPECT_EQ(s.LastError(), platform::WSAEWOULDBLOCK);
    EXPECT_TRUE(s.Send(Bytes{'p', 'i', 'n', 'g'}));
    Bytes got;
    ASSERT_TRUE(qxtest::WaitUntil([&] {
        const Bytes more = listener.ReadAvailable();
        got.insert(got.end(), more.begin(), more.end());
        return got.size() >= 4;
    }));
    EXPECT_EQ(got, (Bytes{'p', 'i', 'n', 'g'}));

    // More than the socket holds while the peer reads nothing goes only in part.
    EXPECT_FALSE(s.Send(Bytes(64 * 1024 * 1024, 'x')));
    EXPECT_TRUE(s.IsOpen());

    ASSERT_TRUE(listener.Write(Bytes(2000, 'y')));
    int received = 0;
    ASSERT_TRUE(qxtest::WaitUntil([&] {
        const int n = s.Receive();
        if (n > 0) {
            EXPECT_LE(n, TcpSocket::kBufferSize);
            EXPECT_EQ(s.Buffer()[static_cast<std::size_t>(n) - 1], 'y');
            received += n;
        }
        return received == 2000;
    }));
    listener.CloseConnection();
    ASSERT_TRUE(qxtest::WaitUntil([&] { return s.Receive() == TcpSocket::kPeerClosed; }));
}

TEST(TcpSocket, DescribesKnownAndUnknownErrors) {
    CNetInfo net;
    TcpSocket s(kPeer, 1);
    const char* refused = "WSAECONNREFUSED: the connection was refused.";
    EXPECT_EQ(s.DescribeError(platform::WSAECONNREFUSED), static_cast<int>(std::strlen(refused)) + 1);
    EXPECT_STREQ(s.Description(), refused);
    EXPECT_EQ(s.DescribeError(4242), 15);
    EXPECT_STREQ(s.Description(), "UNKNOWN ERROR.");
}

} // namespace
