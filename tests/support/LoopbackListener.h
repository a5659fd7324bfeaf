#pragma once
// A plain TCP peer on a loopback address for the socket tests: it listens on an ephemeral port,
// accepts one connection at a time and reads or writes raw bytes on it.
#include "platform/socket.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qxtest {

class LoopbackListener {
public:
    // address: 127.0.0.x, host order; port 0 takes an ephemeral one.
    explicit LoopbackListener(std::uint32_t address, int backlog = 4, std::uint16_t port = 0);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    std::uint32_t Address() const { return address_; }
    std::uint16_t Port() const { return port_; }
    // Waits (at most timeoutMs) for a connection and makes it the current one; false when none came.
    bool Accept(int timeoutMs = 3000);
    // Writes all bytes to the current connection.
    bool Write(std::span<const std::uint8_t> bytes);
    // What has arrived so far on the current connection, without waiting.
    std::vector<std::uint8_t> ReadAvailable();
    // Closes the current connection (the listener stays).
    void CloseConnection();
    // Opens a blocking connection to the listener from this side, as a connect step would.
    platform::SOCKET ConnectTo() const;

private:
    std::uint32_t address_;
    std::uint16_t port_ = 0;
    platform::SOCKET listener_ = platform::INVALID_SOCKET;
    platform::SOCKET connection_ = platform::INVALID_SOCKET;
};

} // namespace qxtest
