#pragma once
// The one login/game connection: seed, send buffer with its cipher stage (the login stream cipher on
// a login connection, Blowfish in game mode), Huffman decompression of the game stream, framing by
// the packet-length table, grouping (packet 0x33) and dispatch by packet id.
#include "net/LoginCipher.h"
#include "net/NetCrypt.h"
#include "net/PacketManager.h"
#include "platform/socket.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class CGump;

// This machine's IPv4 address from its host name, host order; 0 when it does not resolve.
std::uint32_t LookUpLocalAddress();

// Base of the stream sockets: owns one handle.
class CSocket {
public:
    CSocket();
    virtual ~CSocket();
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;

    // Closes an open handle; the object stays usable.
    void Close();
    bool SetNonBlocking();
    bool SetBlocking();
    bool IsOpen() const { return m_sock != platform::INVALID_SOCKET; }

protected:
    platform::SOCKET m_sock = platform::INVALID_SOCKET;
};

// Packets held back while the server groups them: offsets from the front of the receive buffer.
class GroupedPackets {
public:
    GroupedPackets();
    void Add(int offset);
    void Clear() { offsets_.clear(); }
    int Count() const { return static_cast<int>(offsets_.size()); }
    int operator[](int i) const { return offsets_[static_cast<std::size_t>(i)]; }

private:
    std::vector<int> offsets_;
};

class CClientSock : public CSocket {
public:
    static constexpr int kBufferSize = 65536;
    static constexpr int kReconnectInterval = 13;
    // Connecting gives up after this instead of the system's long default.
    static constexpr int kConnectTimeoutMs = 4000;

    CClientSock();
    ~CClientSock() override;

    // Opens the connection and sends the seed; 1 connected, 0 failed. Address and port in host order.
    int Connect(std::uint32_t address, std::uint16_t port);
    // Queues one built packet (through the login stream cipher on a login connection). A variable packet's length (bytes 1-2) is turned into network order
    // in place; a fixed packet goes out with the table's length.
    void Send(PacketBuffer packet);
    void AppendToSendBuffer(const std::uint8_t* bytes, int count);
    // One poll with a zero time-out: read, write, decode, dispatch. A handler may replace or drop
    // this object (g_pClientSock, g_pOldClientSock); it is deleted as the outermost poll returns.
    void SelectPoll();
    // One send of the send buffer, through the Blowfish stage in game mode; whether bytes remain.
    bool Flush();
    // Flushes until nothing remains (for a blocking socket, before closing at log-out).
    void FlushAll();
    void ProcessIncoming();
    // Grouping control, or the packet's handler. The packet lies in the active receive buffer.
    void Dispatch(std::uint8_t* packet, int length);
    void ConnectionLost(const char* reason);

    static void DebugPrintError(int code);
    // The description DebugPrintError writes for a socket error number.
    static const char* ErrorDescription(int code);
    static void BuildHuffmanTree();
    // Ends a replaced or dropped connection object: its socket closes, a pass over its packets stops
    // with the rest of the receive dropped, and the object is deleted once no poll is in progress.
    // Every connection object a handler lets go of goes this way, never by delete.
    static void Retire(CClientSock* sock);
    void Discard();
    // Closes the socket and drops what is left of the receive; the object stays usable (Connect).
    void EndStream();
    // Deletes the retired connection objects (the outermost poll's end; shutting down).
    static void DeleteRetired();

    bool IsGameMode() const { return gameMode_; }
    void SetGameMode(bool on) { gameMode_ = on; }
    bool IsGameConnection() const { return gameConnection_; }
    void SetGameConnection(bool on) { gameConnection_ = on; }
    bool IsGrouping() const { return grouping_; }
    std::uint32_t LocalAddress() const { return localAddress_; }
    int RawCount() const { return rawCount_; }
    int DecodedCount() const { return decodedCount_; }
    int SendCount() const { return sendCount_; }
    int BitPosition() const { return bitPosition_; }
    const NetCrypt& Cipher() const { return *cipher_; }

private:
    enum class FlushResult { Empty, Remaining, Lost };
    void PollOnce();
    FlushResult FlushOnce();
    void EncipherPending();
    void Decompress();
    void SplitPackets();
    // A handler switched the stream's mode: what is left of the old stream's buffer is the new one's.
    void StreamModeChanged(bool wasGameMode);
    void DispatchAll();
    void ProtocolError(const char* what, int id);
    void Reconnect();
    std::uint8_t* Active() { return gameMode_ ? decoded_.data() : raw_.data(); }
    int& ActiveCount() { return gameMode_ ? decodedCount_ : rawCount_; }

    // Bytes enciphered by the game stage under its current key.
    int keyByteCount_ = 0;
    std::unique_ptr<NetCrypt> cipher_;
    bool gameConnection_ = false;
    bool gameMode_ = false;
    int decodedCount_ = 0;
    int bitPosition_ = 0;
    int rawCount_ = 0;
    int sendCount_ = 0;
    // Bytes at the front of the send buffer already through the game stage.
    int encipheredCount_ = 0;
    LoginCipher loginCipher_;
    bool seedSent_ = false;
    std::uint32_t localAddress_ = 0;
    bool grouping_ = false;
    // Bytes at the front of the active buffer that belong to held-back packets.
    int splitOffset_ = 0;
    // Bytes at the front of the active buffer already handled, removed at the end of a pass.
    int front_ = 0;
    // Changes whenever the buffers are reset, so a pass notices a handler that reconnected.
    unsigned generation_ = 0;
    // The "Connection lost" box was shown for this connection's loss.
    bool lossShown_ = false;
    GroupedPackets grouped_;
    std::vector<std::uint8_t> decoded_, raw_, send_;
};

// Process-wide connection state.
extern CClientSock* g_pClientSock;
// The login connection, closed but kept after a relay until the world is entered.
extern CClientSock* g_pOldClientSock;
extern std::uint32_t LoginSeed;
extern bool g_bConnectionExpected, g_bQuitting, g_bLoggedIn, g_bOnGameServer, g_bInWorld;
// The current modal waiting box of the login flow.
extern CGump* g_pWaitingGump;
// The window of the item in hand.
extern CGump* g_pDragGump;
