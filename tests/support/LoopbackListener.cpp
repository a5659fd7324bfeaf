/*
 * Wraps one listening socket and at most one accepted connection, both closed by the destructor.
 * Accept waits for a peer and makes the connection non-blocking, which ReadAvailable and Write
 * rely on.
 */
#include "support/LoopbackListener.h"

namespace qxtest {

LoopbackListener::LoopbackListener(std::uint32_t address, int backlog, std::uint16_t port) : address_(address) {
    listener_ = platform::socket();
    if (listener_ == platform::INVALID_SOCKET) return;
    platform::setReuseAddress(listener_, true);
    // With port 0 the system picks the port, and getsockname reads it back for Port() and
    // ConnectTo. If a step fails, the listener is closed and Port() gives 0.
    if (platform::bind(listener_, address, port) != 0 || platform::listen(listener_, backlog) != 0 ||
        platform::getsockname(listener_, nullptr, &port_) != 0) {
        platform::closesocket(listener_);
        listener_ = platform::INVALID_SOCKET;
        port_ = 0;
    }
}

LoopbackListener::~LoopbackListener() {
    CloseConnection();
    if (listener_ != platform::INVALID_SOCKET) platform::closesocket(listener_);
}

bool LoopbackListener::Accept(int timeoutMs) {
    if (listener_ == platform::INVALID_SOCKET) return false;
    platform::SocketSet readSet;
    platform::FdSet(listener_, &readSet);
    if (platform::select(&readSet, nullptr, nullptr, timeoutMs) <= 0) return false;
    const platform::SOCKET s = platform::accept(listener_, nullptr, nullptr);
    if (s == platform::INVALID_SOCKET) return false;
    // The old connection goes only once a new one is in hand, so an Accept that times out leaves
    // it usable.
    CloseConnection();
    connection_ = s;
    platform::setNonBlocking(connection_, true);
    return true;
}

bool LoopbackListener::Write(std::span<const std::uint8_t> bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const int n = platform::send(connection_, bytes.data() + sent, static_cast<int>(bytes.size() - sent));
        if (n == platform::SOCKET_ERROR) {
            // A full send buffer is no failure: wait up to 100 ms for room, then send the rest
            // again from sent.
            if (platform::WSAGetLastError() != platform::WSAEWOULDBLOCK) return false;
            platform::SocketSet writeSet;
            platform::FdSet(connection_, &writeSet);
            platform::select(nullptr, &writeSet, nullptr, 100);
            continue;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::vector<std::uint8_t> LoopbackListener::ReadAvailable() {
    std::vector<std::uint8_t> out;
    std::uint8_t chunk[65536];
    for (;;) {
        const int n = platform::recv(connection_, chunk, sizeof chunk);
        // Nothing waiting, a closed peer and an error all end the loop, and the caller can't tell
        // them apart.
        if (n <= 0) break;
        out.insert(out.end(), chunk, chunk + n);
    }
    return out;
}

void LoopbackListener::CloseConnection() {
    if (connection_ == platform::INVALID_SOCKET) return;
    platform::closesocket(connection_);
    connection_ = platform::INVALID_SOCKET;
}

// The caller owns the returned socket and must close it. The system completes the connection from
// the backlog, so one thread can call ConnectTo first and Accept afterwards.
platform::SOCKET LoopbackListener::ConnectTo() const {
    const platform::SOCKET s = platform::socket();
    if (s == platform::INVALID_SOCKET) return s;
    if (platform::connect(s, address_, port_, 2000) != 0) {
        platform::closesocket(s);
        return platform::INVALID_SOCKET;
    }
    return s;
}

} // namespace qxtest
