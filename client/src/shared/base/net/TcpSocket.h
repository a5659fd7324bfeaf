#pragma once
// A plain non-blocking IPv4 TCP socket with a small receive buffer (the translation link's).
#include "platform/socket.h"

#include <array>
#include <cstdint>
#include <span>

class TcpSocket {
public:
    static constexpr int kBufferSize = 1024;
    // Receive's answer when the peer has closed its end.
    static constexpr int kPeerClosed = -1;

    // Makes the socket (reuse-address, non-blocking) for the peer; address and port in host order.
    TcpSocket(std::uint32_t address, std::uint16_t port);
    virtual ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Starts or finishes the connect: true once connected, false while pending; any other error
    // closes the socket.
    bool Connect();
    // True only when every byte went.
    bool Send(std::span<const std::uint8_t> bytes);
    // One receive into the buffer: the count, 0 when nothing came (or an error), kPeerClosed when the
    // peer closed its end.
    int Receive();
    // Copies the error's description into the description buffer; its length + 1.
    int DescribeError(int code);

    bool IsOpen() const { return sock_ != platform::INVALID_SOCKET; }
    int LastError() const { return lastError_; }
    const char* Description() const { return description_.data(); }
    std::span<const std::uint8_t> Buffer() const { return buffer_; }

private:
    // Keeps the code and logs its description.
    void Fail(const char* operation, int code);
    void CloseSocket();

    platform::SOCKET sock_ = platform::INVALID_SOCKET;
    std::uint32_t address_ = 0;
    std::uint16_t port_ = 0;
    std::array<std::uint8_t, kBufferSize> buffer_{};
    int lastError_ = 0;
    std::array<char, 96> description_{};
};
