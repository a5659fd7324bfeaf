/*
 * Carries the packet stream between the client and the login or game server. Send queues packets,
 * and SelectPoll writes the queue, reads new bytes, decompresses them in game mode and hands whole
 * packets to their handlers. A handler may end or replace the connection while the poll is still
 * running, so generation_ tells the loops that their stream is gone, and retired objects live
 * until the outermost poll returns. A loss leads to ConnectionLost, which shows the box and
 * reconnects at intervals.
 */
#include "net/ClientSock.h"

#include "core/ByteOrder.h"
#include "core/CApp.h"
#include "core/Config.h"
#include "core/QXReport.h"
#include "gumps/Gump.h"
#include "gumps/GumpManager.h"
#include "gumps/WaitingGump.h"
#include "net/DispatchTable.h"
#include "net/Huffman.h"
#include "net/PacketManager.h"
#include "net/ProtocolKeys.h"
#include "net/WindowHandlers.h"
#include "platform/clock.h"
#include "platform/debug.h"
#include "render/GraphicManager.h"
#include "world/ObjectManager.h"

#include <algorithm>
#include <cstring>

CClientSock* g_pClientSock = nullptr;
CClientSock* g_pOldClientSock = nullptr;
std::uint32_t LoginSeed = 0;
// ConnectionLost does nothing unless a connection is expected, and reconnects only while
// g_bLoggedIn is false; g_bQuitting silences the polls of a closed socket.
bool g_bConnectionExpected = false, g_bQuitting = false, g_bLoggedIn = false, g_bOnGameServer = false,
     g_bInWorld = false;
CGump* g_pWaitingGump = nullptr;
CGump* g_pDragGump = nullptr;

namespace {

constexpr std::uint8_t kGroupPacket = 0x33;

// Calls of ConnectionLost left before the next reconnect; 0 makes the first call reconnect.
int g_reconnectCountdown = 0;
// Connection objects replaced or dropped, deleted once no poll is in progress.
std::vector<CClientSock*> g_retiredClientSocks;
// Polls in progress: a handler may poll or replace a connection from inside one.
int g_pollDepth = 0;

} // namespace

// A failed lookup gives 0. Connect uses the result as the login seed when none is set.
std::uint32_t LookUpLocalAddress() {
    char name[256];
    std::uint32_t address = 0;
    if (platform::gethostname(name, sizeof name) != 0 || !platform::gethostbyname(name, &address)) return 0;
    return address;
}

CSocket::CSocket() { QXReport::message("CSocket::CSocket() begin.\n"); }

CSocket::~CSocket() { Close(); }

void CSocket::Close() {
    // Closing twice does nothing, so error paths may close before the destructor does.
    if (m_sock == platform::INVALID_SOCKET) return;
    platform::closesocket(m_sock);
    m_sock = platform::INVALID_SOCKET;
}

bool CSocket::SetNonBlocking() { return IsOpen() && platform::setNonBlocking(m_sock, true) == 0; }

bool CSocket::SetBlocking() { return IsOpen() && platform::setNonBlocking(m_sock, false) == 0; }

GroupedPackets::GroupedPackets() { QXReport::message("GroupedPackets::GroupedPackets(): begin.\n"); }

void GroupedPackets::Add(int offset) {
    if (offsets_.size() == offsets_.capacity()) offsets_.reserve(offsets_.capacity() + 16);
    offsets_.push_back(offset);
}

CClientSock::CClientSock()
    : cipher_(std::make_unique<NetCrypt>()), decoded_(kBufferSize), raw_(kBufferSize), send_(kBufferSize) {
    QXReport::message("CClientSock::CClientSock(): begin.\n");
    localAddress_ = LookUpLocalAddress();
    BuildHuffmanTree();
    cipher_->Init(1, 1);
}

CClientSock::~CClientSock() {
    // An object deleted by other means must leave the list, or DeleteRetired would delete it
    // again.
    std::erase(g_retiredClientSocks, this);
    // The count between reconnects belongs to this connection; the next one's first loss reconnects.
    if (g_pClientSock == this) g_reconnectCountdown = 0;
}

void CClientSock::EndStream() {
    Close();
    // The new number makes any SplitPackets or DispatchAll still running on this object return
    // without using the cleared positions.
    ++generation_;
    rawCount_ = decodedCount_ = bitPosition_ = 0;
    front_ = splitOffset_ = 0;
    grouping_ = false;
    grouped_.Clear();
}

void CClientSock::Retire(CClientSock* sock) {
    if (!sock) return;
    sock->EndStream();
    // One entry for each object, since every entry is deleted once.
    if (std::find(g_retiredClientSocks.begin(), g_retiredClientSocks.end(), sock) == g_retiredClientSocks.end())
        g_retiredClientSocks.push_back(sock);
}

void CClientSock::Discard() { Retire(this); }

void CClientSock::DeleteRetired() {
    // A destructor erases itself from the list, so take the list first.
    std::vector<CClientSock*> retired;
    retired.swap(g_retiredClientSocks);
    for (CClientSock* sock : retired) delete sock;
}

int CClientSock::Connect(std::uint32_t address, std::uint16_t port) {
    // Every count and position of the former stream is reset before the new socket exists, so no
    // old byte is sent to or parsed from the new server.
    splitOffset_ = 0;
    grouping_ = false;
    sendCount_ = 0;
    encipheredCount_ = 0;
    rawCount_ = 0;
    // Held-back packets and decoded bytes belong to the old stream.
    decodedCount_ = 0;
    bitPosition_ = 0;
    front_ = 0;
    grouped_.Clear();
    ++generation_;
    Close();

    // Address 0 names no server (it would reach this machine).
    if (address == 0) {
        QXReport::warning("CClientSock::Connect: no address to connect to.\n");
        return 0;
    }
    m_sock = platform::socket();
    if (m_sock == platform::INVALID_SOCKET) {
        platform::OutputDebugString("socket creation failed\n");
        return 0;
    }
    // Small packets go out at once instead of being gathered by the system.
    platform::setNoDelay(m_sock, true);
    if (platform::connect(m_sock, address, port, kConnectTimeoutMs) != 0) {
        QXReport::message("CClientSock::Connect: %u.%u.%u.%u:%u refused (%d).\n", address >> 24, (address >> 16) & 0xFF,
                          (address >> 8) & 0xFF, address & 0xFF, port, platform::WSAGetLastError());
        Close();
        return 0;
    }

    seedSent_ = true;
    // The seed is kept in the global, so later connections use the same one unless it is set anew.
    // Both ends need one value: the cipher is keyed with it here and the server receives it below.
    if (LoginSeed == 0) LoginSeed = localAddress_;
    loginCipher_.Key(LoginSeed);
    std::uint8_t seed[4];
    WriteBE32(seed, LoginSeed);
    // The seed goes straight to the socket, past the send buffer and therefore unenciphered. The
    // loop is needed because a send may take fewer than four bytes.
    for (int sent = 0; sent < 4;) {
        const int n = platform::send(m_sock, seed + sent, 4 - sent);
        if (n <= 0) {
            DebugPrintError(platform::WSAGetLastError());
            Close();
            return 0;
        }
        sent += n;
    }
    // Only now, with connect and seed done in blocking mode, does the socket become non-blocking
    // for the polls.
    SetNonBlocking();
    // A new connection may show the box for a loss of its own.
    lossShown_ = false;
    return 1;
}

void CClientSock::Send(PacketBuffer packet) {
    if (packet.empty() || !IsKnownPacketId(packet[0])) {
        QXReport::error("CClientSock::Send: no packet id 0x%02X.\n", packet.empty() ? 0u : packet[0]);
        return;
    }
    const std::uint8_t id = packet[0];
    int length = PacketFixedLength(id);
    // A variable packet brings its length in its own bytes; with fewer than three bytes there is
    // none to read, and 0 stands for it.
    if (IsVariablePacket(id)) length = packet.size() >= 3 ? PacketStoredLength(packet.data()) : 0;
    if (length < PacketPayloadOffset(id) || static_cast<std::size_t>(length) > packet.size()) {
        QXReport::error("CClientSock::Send: packet 0x%02X of %d bytes does not fit its %zu-byte buffer.\n", id, length,
                        packet.size());
        return;
    }
    // The stored length has been read and checked, so its two bytes can now be overwritten with
    // the big-endian form sent on the wire.
    if (IsVariablePacket(id)) WriteBE16(packet.data() + 1, static_cast<std::uint16_t>(length));
    AppendToSendBuffer(packet.data(), length);
}

void CClientSock::AppendToSendBuffer(const std::uint8_t* bytes, int count) {
    if (count <= 0) return;
    // A full buffer gets one attempt to drain. If the packet still does not fit it is dropped
    // whole, so the stream never holds part of a packet.
    if (sendCount_ + count > kBufferSize && IsOpen()) FlushOnce();
    if (sendCount_ + count > kBufferSize) {
        QXReport::error("CClientSock::AppendToSendBuffer: the send buffer is full; %d bytes dropped.\n", count);
        return;
    }
    std::uint8_t* to = send_.data() + sendCount_;
    if (seedSent_ && !gameConnection_) {
        // The login cipher runs as bytes enter the buffer, after the room check, so a dropped
        // packet does not advance it. Game bytes go in plain and are enciphered in FlushOnce.
        for (int i = 0; i < count; ++i) to[i] = loginCipher_.Apply(bytes[i]);
    } else {
        std::memcpy(to, bytes, static_cast<std::size_t>(count));
    }
    sendCount_ += count;
}

void CClientSock::SelectPoll() {
    // A handler may poll again from inside this call; only the outermost call brings the depth
    // back to 0 and deletes.
    ++g_pollDepth;
    PollOnce();
    // This object may be among the retired ones: nothing of it is touched after this.
    if (--g_pollDepth == 0) DeleteRetired();
}

void CClientSock::PollOnce() {
    if (!IsOpen()) {
        if (!g_bQuitting) ConnectionLost("no socket");
        return;
    }
    platform::SocketSet readSet, writeSet, exceptSet;
    platform::FdSet(m_sock, &readSet);
    platform::FdSet(m_sock, &exceptSet);
    // Writability is asked for only when bytes are waiting, since an idle socket is nearly always
    // writable.
    const bool wantWrite = sendCount_ > 0;
    if (wantWrite) platform::FdSet(m_sock, &writeSet);
    // The zero timeout makes this a look at the socket's state, not a wait.
    if (platform::select(&readSet, wantWrite ? &writeSet : nullptr, &exceptSet, 0) == platform::SOCKET_ERROR) return;

    if (platform::FdIsSet(m_sock, &exceptSet)) {
        // The socket is closed before the loss is reported, so the following polls take the branch
        // for a closed socket and keep the reconnect count running.
        Close();
        ConnectionLost("socket exception");
        return;
    }
    // A full buffer is not read: a receive of 0 bytes would return 0 and look like a close by the
    // server.
    if (platform::FdIsSet(m_sock, &readSet) && rawCount_ < kBufferSize) {
        const int n = platform::recv(m_sock, raw_.data() + rawCount_, kBufferSize - rawCount_);
        if (n == platform::SOCKET_ERROR) {
            const int error = platform::WSAGetLastError();
            // Would-block only means that nothing is there yet; any other error ends the
            // connection.
            if (error != platform::WSAEWOULDBLOCK) {
                DebugPrintError(error);
                Close();
                ConnectionLost("receive failed");
                return;
            }
        } else if (n == 0) {
            // The peer closed its end; nothing more will arrive.
            Close();
            ConnectionLost("closed by the server");
            return;
        } else {
            rawCount_ += n;
        }
    }
    // After a loss this object may already be retired, so the poll stops here.
    if (wantWrite && platform::FdIsSet(m_sock, &writeSet) && FlushOnce() == FlushResult::Lost) return;
    if (rawCount_ > 0) ProcessIncoming();
}

CClientSock::FlushResult CClientSock::FlushOnce() {
    if (!IsOpen()) {
        if (!g_bQuitting) ConnectionLost("no socket");
        return FlushResult::Lost;
    }
    // The whole backlog is enciphered before the send, and encipheredCount_ remembers how far that
    // went.
    if (gameMode_) EncipherPending();
    if (sendCount_ == 0) return FlushResult::Empty;
    const int n = platform::send(m_sock, send_.data(), sendCount_);
    if (n == platform::SOCKET_ERROR) {
        const int error = platform::WSAGetLastError();
        if (error == platform::WSAEWOULDBLOCK) return FlushResult::Remaining;
        DebugPrintError(error);
        Close();
        ConnectionLost("send failed");
        return FlushResult::Lost;
    }
    std::memmove(send_.data(), send_.data() + n, static_cast<std::size_t>(sendCount_ - n));
    sendCount_ -= n;
    // With 100 bytes enciphered and 60 taken by the socket, the 40 now at the front are still
    // enciphered and must not pass the cipher again.
    encipheredCount_ = encipheredCount_ > n ? encipheredCount_ - n : 0;
    return sendCount_ > 0 ? FlushResult::Remaining : FlushResult::Empty;
}

// Each byte passes the stage once, in stream order; bytes the socket did not take stay enciphered.
void CClientSock::EncipherPending() {
    while (encipheredCount_ < sendCount_) {
        if (keyByteCount_ >= protocol::kGameBytesPerKey) {
            // After its quota of bytes a key gives way to the one three places on, in a ring of
            // eleven: index 9 is followed by 12 % 11 = 1.
            cipher_->Init(0, (cipher_->KeyIndex() + 3) % 11);
            keyByteCount_ = 0;
        }
        // A run ends at the last waiting byte or at the key's quota, whichever comes first, so no
        // run spans two keys.
        const int n = std::min(sendCount_ - encipheredCount_, protocol::kGameBytesPerKey - keyByteCount_);
        std::uint8_t* p = send_.data() + encipheredCount_;
        cipher_->EncryptOutgoing(p, p, n);
        keyByteCount_ += n;
        encipheredCount_ += n;
    }
}

bool CClientSock::Flush() { return FlushOnce() == FlushResult::Remaining; }

void CClientSock::FlushAll() {
    // Ends when the buffer is empty or the connection is lost.
    while (Flush()) {
    }
}

void CClientSock::ProcessIncoming() {
    // Outside game mode the raw bytes are the packets themselves and are split where they lie.
    if (gameMode_) Decompress();
    SplitPackets();
}

void CClientSock::Decompress() {
    const HuffmanDecodeResult r =
        HuffmanDecode(std::span<const std::uint8_t>(raw_.data(), static_cast<std::size_t>(rawCount_)), bitPosition_,
                      std::span<std::uint8_t>(decoded_.data() + decodedCount_,
                                              static_cast<std::size_t>(kBufferSize - decodedCount_)));
    // New output is added behind decoded bytes that are still waiting for the rest of their
    // packet.
    decodedCount_ += r.produced;
    std::memmove(raw_.data(), raw_.data() + r.bytesConsumed, static_cast<std::size_t>(rawCount_ - r.bytesConsumed));
    rawCount_ -= r.bytesConsumed;
    // A code may end in the middle of a byte; the next call goes on from this bit of the first
    // byte kept.
    bitPosition_ = r.bitPosition;
}

void CClientSock::ProtocolError(const char* what, int id) {
    QXReport::error("CClientSock::ProcessIncoming: %s (packet 0x%02X); closing the connection.\n", what, id);
    // Once an id or length is wrong, the start of the next packet cannot be found, so the stream
    // is given up.
    Close();
    ConnectionLost(what);
}

void CClientSock::SplitPackets() {
    // Both are noted before any handler runs, to be compared after each dispatch.
    const unsigned generation = generation_;
    const bool mode = gameMode_;
    for (;;) {
        std::uint8_t* buffer = Active();
        // Bytes before front_ are done with; the next splitOffset_ bytes are packets held back by
        // an open group.
        const int position = front_ + splitOffset_;
        const int available = ActiveCount() - position;
        if (available < 1) break;
        std::uint8_t* packet = buffer + position;
        const std::uint8_t id = packet[0];
        if (!IsKnownPacketId(id)) return ProtocolError("unknown packet id", id);
        int length = PacketFixedLength(id);
        if (IsVariablePacket(id)) {
            // The id and the two length bytes must be there before the length can be read; the
            // rest comes with a later poll.
            if (available < 3) break;
            length = ReadBE16(packet + 1);
            if (length < 3) return ProtocolError("packet length below 3", id);
        }
        if (splitOffset_ + length > kBufferSize) {
            // The held-back packets leave no room for this one: release them first.
            grouping_ = false;
            DispatchAll();
            if (generation != generation_) return;
            continue;
        }
        if (available < length) break;
        // The length is rewritten only once the packet is complete. An incomplete one is parsed
        // again later and must still have its length as it was sent.
        if (IsVariablePacket(id)) PacketStoreLength(packet, static_cast<std::uint16_t>(length));
        // Dispatch changes grouping_, so the old value is kept. With a 2-byte start packet, held
        // packets of 10 and 7 bytes and a 2-byte end packet, front_ becomes 2, splitOffset_ goes
        // to 10, 17 and 19, and DispatchAll then moves front_ to 21.
        const bool wasGrouping = grouping_;
        Dispatch(packet, length);
        if (generation != generation_) return;
        if (!wasGrouping) front_ += length;
        // A handler has switched the mode, so the bytes left must be handled by the new mode's
        // rules and this loop cannot go on.
        if (gameMode_ != mode) return StreamModeChanged(mode);
    }
    if (front_ > 0) {
        int& count = ActiveCount();
        // Held packets move along with the rest; their offsets count from front_ and stay right
        // when it becomes 0.
        std::memmove(Active(), Active() + front_, static_cast<std::size_t>(count - front_));
        count -= front_;
        front_ = 0;
    }
}

void CClientSock::StreamModeChanged(bool wasGameMode) {
    // The buffer is picked by the former mode, because that is the one front_ refers to.
    std::vector<std::uint8_t>& old = wasGameMode ? decoded_ : raw_;
    int& count = wasGameMode ? decodedCount_ : rawCount_;
    std::memmove(old.data(), old.data() + front_, static_cast<std::size_t>(count - front_));
    count -= front_;
    front_ = splitOffset_ = 0;
    grouping_ = false;
    grouped_.Clear();
    // After the relay the rest of the raw bytes are the compressed game stream.
    if (gameMode_ && rawCount_ > 0) ProcessIncoming();
}

void CClientSock::Dispatch(std::uint8_t* packet, int length) {
    const std::uint8_t id = packet[0];
    if (id == kGroupPacket) {
        const bool start = length > 1 && packet[1] != 0;
        if (grouping_ && start) {
            // A second start inside a group is dropped where it stands.
            int& count = ActiveCount();
            const std::uint8_t* end = Active() + count;
            // Closing the gap keeps the held packets in one run. Neither position advances, so
            // SplitPackets finds the next packet at this same place.
            std::memmove(packet, packet + length, static_cast<std::size_t>(end - (packet + length)));
            count -= length;
        } else if (grouping_) {
            // The flag is cleared before the release, or Dispatch would hold the packets back a
            // second time.
            grouping_ = false;
            // The end packet's own bytes are counted as well, so that front_ passes over them with
            // the group.
            splitOffset_ += length;
            DispatchAll();
        } else if (start) {
            grouping_ = true;
        }
        return;
    }
    if (grouping_) {
        // An offset is stored rather than a pointer, because the bytes may be moved between polls
        // while the group is open.
        grouped_.Add(static_cast<int>(packet - (Active() + front_)));
        splitOffset_ += length;
        return;
    }
    PacketHandler handler = GetPacketHandler(id);
    if (!handler) {
        // The length is known, so a packet without a handler can be passed over and the stream
        // goes on.
        QXReport::message("CClientSock::Dispatch: no handler for packet 0x%02X (%d bytes); skipped.\n", id, length);
        return;
    }
    handler(std::span<const std::uint8_t>(packet, static_cast<std::size_t>(length)));
}

void CClientSock::DispatchAll() {
    const unsigned generation = generation_;
    for (int i = 0; i < grouped_.Count(); ++i) {
        std::uint8_t* packet = Active() + front_ + grouped_[i];
        // The length was put into its stored form when the packet was split, so it is read back
        // that way and not as big-endian.
        const int length = IsVariablePacket(packet[0]) ? PacketStoredLength(packet) : PacketFixedLength(packet[0]);
        Dispatch(packet, length);
        // The handler has ended the stream, and the offsets and positions no longer apply.
        if (generation != generation_) return;
    }
    grouped_.Clear();
    // The group is consumed as a whole, after its last packet has been handled.
    front_ += splitOffset_;
    splitOffset_ = 0;
}

void CClientSock::ConnectionLost(const char* reason) {
    if (!g_bConnectionExpected) return;
    QXReport::warning("CClientSock::ConnectionLost: %s.\n", reason ? reason : "");
    // Loops still working on this stream stop when they next compare the number.
    ++generation_;
    // The world may end here without a desktop save (a reconnect logs in anew): tip numbers kept
    // waiting go to this character's files now.
    FlushTipNumbers();
    // One box for each loss: every poll of the closed socket comes here, and once OK has closed
    // the box it stays closed.
    if (!g_pWaitingGump && !lossShown_) {
        // The dragged item's window is the pick-up's own.
        CGumpManager::DeleteGump(g_pDragGump);
        g_pDragGump = nullptr;
        g_pWaitingGump = CGumpManager::ShowWaitingGump("Connection lost", nullptr, false, false);
        lossShown_ = true;
    }
    // The count starts at 0, so the first loss reconnects at once and then every
    // kReconnectInterval-th call does: an interval of 5 would give calls 1, 6 and 11. When logged
    // in, the count runs but nothing is reconnected.
    if (--g_reconnectCountdown <= 0) {
        g_reconnectCountdown = kReconnectInterval;
        if (!g_bLoggedIn) Reconnect();
    }
    GraphicManager::DrawFrame();
    // The pause spaces out the calls, and with them the reconnects that are counted in calls.
    platform::Sleep(76);
}

void CClientSock::Reconnect() {
    // Only the current connection is replaced; this object lives on until its poll has returned.
    if (this != g_pClientSock) return;
    // The old object is only put on the list here, since its own methods are still on the call
    // stack.
    Retire(this);
    g_pClientSock = new CClientSock;
    ChooseServer(0);
    if (g_pClientSock->Connect(CApp::chosenServerAddress, CApp::chosenServerPort))
        CApp::ShowVerifyingAccount(CApp::acctID, CApp::acctPassword, cfg::NextLoginKey);
    else
        g_pClientSock->lossShown_ = lossShown_; // still the same loss
}

// The texts are literals, so the caller frees nothing; a code not listed gets the general text.
const char* CClientSock::ErrorDescription(int code) {
    switch (code) {
    case platform::WSAEINTR: return "WSAEINTR: a blocking call was interrupted.";
    case platform::WSAEACCES: return "WSAEACCES: permission denied.";
    case platform::WSAEFAULT: return "WSAEFAULT: bad address.";
    case platform::WSAEINVAL: return "WSAEINVAL: invalid argument.";
    case platform::WSAEMFILE: return "WSAEMFILE: too many open sockets.";
    case platform::WSAEWOULDBLOCK: return "WSAEWOULDBLOCK: the operation would block.";
    case platform::WSAEINPROGRESS: return "WSAEINPROGRESS: a blocking operation is in progress.";
    case platform::WSAEALREADY: return "WSAEALREADY: the operation is already in progress.";
    case platform::WSAENOTSOCK: return "WSAENOTSOCK: not a socket.";
    case platform::WSAEMSGSIZE: return "WSAEMSGSIZE: message too long.";
    case platform::WSAEPROTOTYPE: return "WSAEPROTOTYPE: wrong protocol type for the socket.";
    case platform::WSAEOPNOTSUPP: return "WSAEOPNOTSUPP: operation not supported.";
    case platform::WSAEAFNOSUPPORT: return "WSAEAFNOSUPPORT: address family not supported.";
    case platform::WSAEADDRINUSE: return "WSAEADDRINUSE: address already in use.";
    case platform::WSAEADDRNOTAVAIL: return "WSAEADDRNOTAVAIL: address not available.";
    case platform::WSAENETDOWN: return "WSAENETDOWN: the network is down.";
    case platform::WSAENETUNREACH: return "WSAENETUNREACH: the network is unreachable.";
    case platform::WSAENETRESET: return "WSAENETRESET: the network dropped the connection.";
    case platform::WSAECONNABORTED: return "WSAECONNABORTED: the connection was aborted.";
    case platform::WSAECONNRESET: return "WSAECONNRESET: the connection was reset by the peer.";
    case platform::WSAENOBUFS: return "WSAENOBUFS: no buffer space available.";
    case platform::WSAEISCONN: return "WSAEISCONN: the socket is already connected.";
    case platform::WSAENOTCONN: return "WSAENOTCONN: the socket is not connected.";
    case platform::WSAESHUTDOWN: return "WSAESHUTDOWN: the socket has been shut down.";
    case platform::WSAETIMEDOUT: return "WSAETIMEDOUT: the connection timed out.";
    case platform::WSAECONNREFUSED: return "WSAECONNREFUSED: the connection was refused.";
    case platform::WSAEHOSTUNREACH: return "WSAEHOSTUNREACH: no route to the host.";
    case platform::WSANOTINITIALISED: return "WSANOTINITIALISED: the socket library was not started.";
    default: return "UNKNOWN ERROR.";
    }
}

void CClientSock::DebugPrintError(int code) {
    platform::OutputDebugString(ErrorDescription(code));
    platform::OutputDebugString("\n");
}
