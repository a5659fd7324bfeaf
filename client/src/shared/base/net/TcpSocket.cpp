/*
 * Wraps one non-blocking socket through the platform layer. The caller constructs it, repeats
 * Connect until it returns true or the socket is closed, then uses Send and Receive. Errors pass
 * through Fail, which keeps code and text for LastError and Description.
 */
#include "net/TcpSocket.h"

#include "core/QXReport.h"
#include "net/ClientSock.h"

#include <algorithm>
#include <cstdio>

TcpSocket::TcpSocket(std::uint32_t address, std::uint16_t port) : address_(address), port_(port) {
    sock_ = platform::socket();
    if (sock_ == platform::INVALID_SOCKET) {
        Fail("TcpSocket::TcpSocket", platform::WSAGetLastError());
        return;
    }
    if (platform::setReuseAddress(sock_, true) != 0 || platform::setNonBlocking(sock_, true) != 0)
        Fail("TcpSocket::TcpSocket", platform::WSAGetLastError());
}

TcpSocket::~TcpSocket() { CloseSocket(); }

void TcpSocket::CloseSocket() {
    if (sock_ == platform::INVALID_SOCKET) return;
    platform::closesocket(sock_);
    // Marking the handle invalid makes a second close do nothing, so the destructor may follow a
    // failed Connect.
    sock_ = platform::INVALID_SOCKET;
}

void TcpSocket::Fail(const char* operation, int code) {
    lastError_ = code;
    DescribeError(code);
    QXReport::error("%s: %s\n", operation, description_.data());
}

bool TcpSocket::Connect() {
    if (!IsOpen()) return false;
    if (platform::connectNonBlocking(sock_, address_, port_) == 0) return true;
    const int code = platform::WSAGetLastError();
    if (code == platform::WSAEISCONN) return true;
    if (code == platform::WSAEWOULDBLOCK || code == platform::WSAEINPROGRESS || code == platform::WSAEALREADY) {
        // Writable with no error held: the connect has completed.
        platform::SocketSet writeSet;
        platform::FdSet(sock_, &writeSet);
        // The zero timeout makes this a poll; not yet writable means still pending.
        if (platform::select(nullptr, &writeSet, nullptr, 0) <= 0 || !platform::FdIsSet(sock_, &writeSet)) return false;
        // A failed connect can also make the socket writable, so the held error decides.
        const int pending = platform::pendingError(sock_);
        if (pending == 0) return true;
        Fail("TcpSocket::Connect", pending);
    } else {
        Fail("TcpSocket::Connect", code);
    }
    CloseSocket();
    return false;
}

bool TcpSocket::Send(std::span<const std::uint8_t> bytes) {
    if (!IsOpen()) return false;
    const int count = static_cast<int>(bytes.size());
    const int n = platform::send(sock_, bytes.data(), count);
    if (n == platform::SOCKET_ERROR) {
        Fail("TcpSocket::Send", platform::WSAGetLastError());
        return false;
    }
    if (n < count) {
        // The rest of a request that went in part would be lost: the caller must know.
        QXReport::error("TcpSocket::Send: only %d of %d bytes sent.\n", n, count);
        return false;
    }
    return true;
}

int TcpSocket::Receive() {
    if (!IsOpen()) return 0;
    const int n = platform::recv(sock_, buffer_.data(), kBufferSize);
    // recv's 0 becomes -1, which leaves 0 free for "nothing came".
    if (n == 0) return kPeerClosed;
    if (n > 0) return n;
    const int code = platform::WSAGetLastError();
    // Normal for a non-blocking socket: the code is kept, but nothing is logged.
    if (code == platform::WSAEWOULDBLOCK) {
        lastError_ = code;
        return 0;
    }
    Fail("TcpSocket::Receive", code);
    return 0;
}

int TcpSocket::DescribeError(int code) {
    const int length = std::snprintf(description_.data(), description_.size(), "%s", CClientSock::ErrorDescription(code));
    // snprintf returns the untruncated length, so it is capped: 20 characters give 21, 200 give
    // 96.
    return std::min<int>(length, static_cast<int>(description_.size()) - 1) + 1;
}
