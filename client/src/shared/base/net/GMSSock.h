#pragma once
// The game-master service connection: the transport of the service's messages, UTF-16 units
// little-endian on the wire, each message ended by a zero unit. Buffers, polling, sending, cutting
// the stream into messages and re-opening after errors; the messages belong to the service protocol.
#include "net/ClientSock.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

class CGMSSock : public CSocket {
public:
    static constexpr int kBufferSize = 65536;
    static constexpr std::uint16_t kServicePort = 5300;
    // No new attempt within this many seconds of the last.
    static constexpr std::time_t kReopenInterval = 60;

    CGMSSock();
    ~CGMSSock() override;

    // The connect step: the socket it opens (if any) becomes this object's. The client's own step
    // opens none and reports success, so the service is never contacted.
    bool Connect(std::uint16_t port);
    // After an error or when the poll finds no socket: only while the game connection is open and
    // the own messenger number is known, at most once a minute; makes g_pGMSSock when it is empty.
    static void Reopen();
    // One poll with a zero time-out: receive, send, then cut the received bytes into messages.
    void SelectPoll();
    // One send of the send buffer, the unsent rest kept at the front; whether bytes remain.
    bool Flush();
    // Hands each complete message to GMSHandleLine and removes it with the zero units after it.
    void ProcessIncoming();
    // Appends the message (up to a zero unit) and its zero unit when all of it fits; otherwise
    // nothing is queued, the drop is logged, and the answer is false.
    bool QueueMessage(std::u16string_view text);

    // The bytes queued and not yet sent; bytes placed after those received (as many as fit), for a
    // service connection held in memory.
    std::span<const std::uint8_t> Queued() const;
    int PlaceReceived(std::span<const std::uint8_t> bytes);

    int ReceiveCount() const { return receiveCount_; }
    int SendCount() const { return sendCount_; }
    std::uint32_t LocalAddress() const { return localAddress_; }

    // Opens the service's socket for a port (or none) and reports success.
    using ConnectStep = std::function<bool(std::uint16_t port, platform::SOCKET& socket)>;
    // An empty step restores the client's own.
    static void SetConnectStep(ConnectStep step);

private:
    // A socket error: the socket closes and the connection is re-opened when it may be.
    void Lost(const char* method, const char* reason);

    std::vector<std::uint8_t> receive_, send_;
    int receiveCount_ = 0;
    int sendCount_ = 0;
    std::uint32_t localAddress_ = 0;
};

extern CGMSSock* g_pGMSSock;
// The player's own messenger number; -1 (none) from start to end, and again after log-out.
extern int OwnMessengerNumber;

// The service protocol's handler of one received message.
void GMSHandleLine(std::u16string_view line);
// A handler that takes the received messages in place of GMSHandleLine; null restores it.
using GMSLineHandler = void (*)(std::u16string_view line);
void SetGMSLineHandler(GMSLineHandler handler);
