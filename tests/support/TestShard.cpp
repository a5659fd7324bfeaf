/*
 * Runs a scripted server on its own thread. State::run waits on the listener and the newest
 * client, then accepts, reads, releases delayed work and writes, in that order. Test threads share
 * State with it under one mutex, which is recursive because hooks and delayed actions run while it
 * is held and call the public methods again. Received bytes are deciphered, cut into packets and
 * passed to the hook; bytes to send wait in one queue. Notes are tied to positions in the count of
 * queued bytes and are written once the client has that many.
 */
#include "support/TestShard.h"

#include "core/ByteOrder.h"
#include "net/ClientSock.h"
#include "net/Huffman.h"
#include "net/PacketManager.h"
#include "platform/socket.h"
#include "support/ShardCipher.h"
#include "support/TestEnvironment.h"
#include "world/MapManager.h"
#include "world/Walking.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace qxtest {
namespace {

using Clock = std::chrono::steady_clock;

// Packs codes from the highest bit of a byte downwards: 101 followed by 1 gives 0xB0.
class BitWriter {
public:
    void put(std::uint32_t code, std::uint32_t bits) {
        for (int b = static_cast<int>(bits) - 1; b >= 0; --b) {
            // A zero byte is added when its first bit is due, so the unused low bits of the last
            // byte are already the zero padding.
            if (count_ % 8 == 0) out_.push_back(0);
            if ((code >> b) & 1) out_.back() |= static_cast<std::uint8_t>(0x80 >> (count_ % 8));
            ++count_;
        }
    }
    int count() const { return count_; }
    Bytes take() { return std::move(out_); }

private:
    Bytes out_;
    int count_ = 0;
};

// The length of the packet at the front of bytes: 0 while incomplete, -1 when it can't be cut.
int frontPacketLength(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return 0;
    if (!IsKnownPacketId(bytes[0])) return -1;
    int length = PacketFixedLength(bytes[0]);
    // A variable packet is its id and a big-endian length that counts these three bytes too. 11 00
    // 05 thus means five bytes in all, and the result is 0 until they are there. A length below 3
    // could not cover its own header.
    if (IsVariablePacket(bytes[0])) {
        if (bytes.size() < 3) return 0;
        length = ReadBE16(bytes.data() + 1);
        if (length < 3) return -1;
    }
    return bytes.size() >= static_cast<std::size_t>(length) ? length : 0;
}

} // namespace

Bytes HuffmanCompress(std::span<const std::uint8_t> bytes, std::vector<int>* codeStarts) {
    BitWriter w;
    auto code = [&](int symbol) {
        // The offset is taken before the code is written. The end-of-block code is recorded as
        // well, so n bytes give n + 1 offsets.
        if (codeStarts) codeStarts->push_back(w.count());
        w.put(HuffmanCodeTable[symbol].code, HuffmanCodeTable[symbol].bitCount);
    };
    for (std::uint8_t b : bytes) code(b);
    code(kHuffmanEndOfBlock);
    return w.take();
}

struct TestShard::State {
    struct Connection {
        platform::SOCKET socket = platform::INVALID_SOCKET;
        Bytes seed;
        // Both hold the bytes after the seed, received deciphered and raw as they came, so an
        // index means the same byte in both. parsed counts the bytes of received already cut into
        // packets.
        Bytes received, raw;
        std::size_t parsed = 0;
        bool closed = false;
        std::optional<Cipher> cipher;
        std::optional<LoginStreamDecipher> login;
        std::optional<GameStreamDecipher> game;

        void decipher(const std::uint8_t* bytes, std::size_t n, Cipher mode) {
            // The mode is fixed by the first bytes after the seed; a later SetCipher no longer
            // touches this connection. The login decipher needs all four seed bytes, which read()
            // collects before it calls this.
            if (!cipher) {
                cipher = mode;
                if (mode == Cipher::Login) login.emplace(ReadBE32(seed.data()));
                if (mode == Cipher::Game) game.emplace();
            }
            raw.insert(raw.end(), bytes, bytes + n);
            // Deciphering starts here, as the bytes before this index are already plain.
            const std::size_t at = received.size();
            received.insert(received.end(), bytes, bytes + n);
            if (login)
                for (std::size_t i = at; i < received.size(); ++i) received[i] = (*login)(received[i]);
            if (game) (*game)(received.data() + at, n);
        }
    };

    mutable std::recursive_mutex mutex;
    platform::SOCKET listener = platform::INVALID_SOCKET;
    std::uint16_t port = 0;
    std::vector<Connection> connections;
    std::deque<std::uint8_t> outgoing;
    std::vector<std::pair<Clock::time_point, Bytes>> later;
    std::vector<std::pair<Clock::time_point, std::function<void(TestShard&)>>> laterCalls;
    bool compress = false;
    // Notes of packets: the folder, the bytes queued so far, each sent note's end in that count, and
    // the packets noted so far by kind and id.
    std::string noteFolder;
    // Running totals over all connections, not reset when a client goes. Under the lock their
    // difference is the size of outgoing.
    std::uint64_t queuedBytes = 0, sentBytes = 0;
    std::vector<std::pair<std::uint64_t, std::string>> pendingNotes;
    std::map<std::string, int> noted;
    Cipher cipher = Cipher::Login;
    bool closeRequested = false;
    PacketHook hook;
    std::chrono::seconds lifetime{120};
    std::uint32_t address = 0;
    std::atomic<bool> stop{false};
    std::thread thread;

    // Only the last connection can be live, since accept() closes the one before. The pointer must
    // not be kept over an accept, which may move the vector's elements.
    Connection* current() {
        if (connections.empty() || connections.back().socket == platform::INVALID_SOCKET) return nullptr;
        return &connections.back();
    }

    const Connection* at(int i) const {
        // A negative index picks the last connection; with none at all it stays -1 and gives null.
        if (i < 0) i = static_cast<int>(connections.size()) - 1;
        return i >= 0 && i < static_cast<int>(connections.size()) ? &connections[static_cast<std::size_t>(i)] : nullptr;
    }

    void close(Connection& c) {
        // Lets a connection be closed twice. The closed flag is left alone here, because it
        // reports an end seen by read(), not a close from the shard's side.
        if (c.socket == platform::INVALID_SOCKET) return;
        platform::closesocket(c.socket);
        c.socket = platform::INVALID_SOCKET;
    }

    void accept() {
        const platform::SOCKET s = platform::accept(listener, nullptr, nullptr);
        if (s == platform::INVALID_SOCKET) return;
        std::lock_guard lock(mutex);
        if (Connection* old = current()) close(*old);
        // A close asked for the old client must not hit the new one.
        closeRequested = false;
        platform::setNonBlocking(s, true);
        connections.emplace_back();
        connections.back().socket = s;
    }

    void read(TestShard& shard) {
        std::uint8_t buffer[65536];
        std::vector<Bytes> complete;
        {
            std::lock_guard lock(mutex);
            Connection* c = current();
            if (!c) return;
            const int n = platform::recv(c->socket, buffer, sizeof buffer);
            if (n == platform::SOCKET_ERROR && platform::WSAGetLastError() == platform::WSAEWOULDBLOCK) return;
            // Zero is the client's orderly close; any other error is treated as the end too.
            if (n <= 0) {
                c->closed = true;
                close(*c);
                return;
            }
            // The seed may arrive in pieces: after a read of 2 bytes, a read of 10 gives 2 to the
            // seed and 8 to the decipher.
            int i = 0;
            while (i < n && c->seed.size() < 4) c->seed.push_back(buffer[i++]);
            if (i < n) c->decipher(buffer + i, static_cast<std::size_t>(n - i), cipher);
            for (;;) {
                const auto rest = std::span<const std::uint8_t>(c->received).subspan(c->parsed);
                const int length = frontPacketLength(rest);
                // Stops at an incomplete packet, to go on after the next read. Bytes that can't be
                // cut leave parsed where it is, so the hook gets no further packets from this
                // connection.
                if (length <= 0) break;
                complete.emplace_back(rest.begin(), rest.begin() + length);
                c->parsed += static_cast<std::size_t>(length);
            }
        }
        std::lock_guard lock(mutex);
        for (const Bytes& packet : complete) {
            if (hook) hook(shard, packet);
            // Once its answers have gone out: a script that waits for the note meets them.
            for (std::string& name : noteNames("got", packet[0])) pendingNotes.emplace_back(queuedBytes, std::move(name));
        }
        writeDueNotes();
    }

    // The names of the next note of a packet of this id; none without a folder.
    std::vector<std::string> noteNames(const char* kind, std::uint8_t id) {
        if (noteFolder.empty()) return {};
        char name[16];
        std::snprintf(name, sizeof name, "%s-%02x", kind, id);
        // The second packet 0x2C sent gives "sent-2c" and "sent-2c-2". Kind and id are counted
        // together, so "got" has its own numbers.
        const int n = ++noted[name];
        return {name, std::string(name) + "-" + std::to_string(n)};
    }

    void releaseDue(TestShard& shard) {
        std::lock_guard lock(mutex);
        const auto now = Clock::now();
        for (auto it = later.begin(); it != later.end();) {
            if (it->first > now) {
                ++it;
                continue;
            }
            // Packets due in the same pass go out in the order they were added, not by their due
            // times, and before any due action runs.
            const Bytes packet = std::move(it->second);
            it = later.erase(it);
            shard.SendPacket(packet);
        }
        // Due actions are moved out first: one that calls CallAfter appends to laterCalls, which
        // would break the iterators of the loop below.
        std::vector<std::function<void(TestShard&)>> due;
        for (auto it = laterCalls.begin(); it != laterCalls.end();) {
            if (it->first > now) {
                ++it;
                continue;
            }
            due.push_back(std::move(it->second));
            it = laterCalls.erase(it);
        }
        // Under the lock, as the packet hook runs; an action may ask for further ones.
        for (const auto& call : due) call(shard);
    }

    void write() {
        std::lock_guard lock(mutex);
        Connection* c = current();
        if (!c) return;
        // A close comes before queued bytes. What has not been sent stays in the queue for the
        // next client.
        if (closeRequested) {
            closeRequested = false;
            close(*c);
            return;
        }
        while (!outgoing.empty()) {
            std::uint8_t chunk[4096];
            std::size_t n = 0;
            while (n < sizeof chunk && n < outgoing.size()) chunk[n] = outgoing[n], ++n;
            const int sent = platform::send(c->socket, chunk, static_cast<int>(n));
            // The socket is full or broken. The rest stays queued for a later pass, and read()
            // notices a client that is gone.
            if (sent <= 0) return;
            // A send may take part of the chunk, so just the bytes accepted leave the queue.
            outgoing.erase(outgoing.begin(), outgoing.begin() + sent);
            sentBytes += static_cast<std::uint64_t>(sent);
            writeDueNotes();
        }
    }

    // A note is due once the client can read what came before it: its bytes sent and acknowledged, so
    // that a script waiting for it finds them in the client's socket however loaded the machine is.
    void writeDueNotes() {
        if (pendingNotes.empty()) return;
        // Callers hold the lock. With 300 bytes sent and 40 unacknowledged, 260 have arrived: a
        // note at 250 is written and one at 280 waits. Without a client, what was sent counts as
        // arrived.
        std::uint64_t arrived = sentBytes;
        if (const Connection* c = current()) {
            const int unacknowledged = platform::unacknowledgedBytes(c->socket);
            if (unacknowledged > 0) arrived -= std::min<std::uint64_t>(arrived, unacknowledged);
        }
        auto it = pendingNotes.begin();
        // Notes are added with the current queue total, which does not shrink, so they are in
        // order and the first one not due ends the search.
        for (; it != pendingNotes.end() && it->first <= arrived; ++it) WriteFile(noteFolder + "/" + it->second, "");
        pendingNotes.erase(pendingNotes.begin(), it);
    }

    void run(TestShard& shard) {
        // The lifetime runs from the client's last word, so a run goes on however slowly the
        // machine takes it, and a client that says nothing more leaves the shard stopping.
        auto deadline = Clock::now() + lifetime;
        while (!stop && Clock::now() < deadline) {
            platform::SocketSet readSet;
            platform::FdSet(listener, &readSet);
            platform::SOCKET client;
            {
                std::lock_guard lock(mutex);
                const Connection* c = current();
                // The socket stays valid after the lock is released, because clients are closed on
                // this thread alone.
                client = c ? c->socket : platform::INVALID_SOCKET;
            }
            if (client != platform::INVALID_SOCKET) platform::FdSet(client, &readSet);
            // The timeout keeps the loop turning without traffic, so that stop, delayed work and
            // newly queued bytes are noticed.
            if (platform::select(&readSet, nullptr, nullptr, 1) == platform::SOCKET_ERROR) break;
            const bool accepting = platform::FdIsSet(listener, &readSet);
            const bool reading = client != platform::INVALID_SOCKET && platform::FdIsSet(client, &readSet);
            if (accepting) accept();
            // read() takes the current client, which may be the one just accepted instead of the
            // one selected. Its socket does not block, so having no data yet does no harm.
            if (reading) read(shard);
            if (accepting || reading) deadline = Clock::now() + lifetime;
            releaseDue(shard);
            write();
            std::lock_guard lock(mutex);
            // Acknowledgements come in without any send, so notes have to be checked in each pass.
            writeDueNotes();
        }
        std::lock_guard lock(mutex);
        for (Connection& c : connections) close(c);
    }
};

TestShard::TestShard(std::uint16_t port, int lifetimeSeconds, std::uint32_t address)
    : state_(std::make_unique<State>()) {
    state_->lifetime = std::chrono::seconds(lifetimeSeconds);
    state_->address = address;
    platform::WSAStartup(0x0101, nullptr);
    State& s = *state_;
    s.listener = platform::socket();
    // If a step before getsockname fails, Port() stays 0. After any failure no thread is started,
    // and the destructor copes with that.
    if (s.listener == platform::INVALID_SOCKET || platform::bind(s.listener, address, port) != 0 ||
        platform::listen(s.listener, 8) != 0 || platform::getsockname(s.listener, nullptr, &s.port) != 0)
        return;
    s.thread = std::thread([this] { state_->run(*this); });
}

TestShard::~TestShard() {
    state_->stop = true;
    // The thread still selects on the listener, so it must end before that socket is closed.
    if (state_->thread.joinable()) state_->thread.join();
    if (state_->listener != platform::INVALID_SOCKET) platform::closesocket(state_->listener);
    platform::WSACleanup();
}

std::uint32_t TestShard::Address() { return platform::kLoopbackAddress; }

std::uint32_t TestShard::ListenAddress() const { return state_->address; }

std::uint16_t TestShard::Port() const { return state_->port; }

void TestShard::SendRaw(std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(state_->mutex);
    state_->outgoing.insert(state_->outgoing.end(), bytes.begin(), bytes.end());
    state_->queuedBytes += bytes.size();
}

void TestShard::SendPacket(std::span<const std::uint8_t> packet) {
    // Held over both steps, so that no other thread's bytes get between the packet and the
    // position its note records.
    std::lock_guard lock(state_->mutex);
    // A compressed packet is a block of its own with its own end code. The setting counts when the
    // packet is queued, which for a delayed one is at its release.
    if (state_->compress) SendRaw(HuffmanCompress(packet));
    else SendRaw(packet);
    if (packet.empty()) return;
    for (std::string& name : state_->noteNames("sent", packet[0]))
        state_->pendingNotes.emplace_back(state_->queuedBytes, std::move(name));
}

void TestShard::NoteWhenSent(const std::string& name) {
    std::lock_guard lock(state_->mutex);
    if (!state_->noteFolder.empty()) state_->pendingNotes.emplace_back(state_->queuedBytes, name);
}

void TestShard::NotePacketsIn(const std::string& folder) {
    std::lock_guard lock(state_->mutex);
    state_->noteFolder = folder;
    // Notes still waiting are dropped, so none of the earlier ones turns up in the new folder.
    state_->pendingNotes.clear();
    state_->noted.clear();
}

void TestShard::SendPacketAfter(int delayMs, std::span<const std::uint8_t> packet) {
    std::lock_guard lock(state_->mutex);
    state_->later.emplace_back(Clock::now() + std::chrono::milliseconds(delayMs), Bytes(packet.begin(), packet.end()));
}

void TestShard::CallAfter(int delayMs, std::function<void(TestShard&)> action) {
    std::lock_guard lock(state_->mutex);
    state_->laterCalls.emplace_back(Clock::now() + std::chrono::milliseconds(delayMs), std::move(action));
}

void TestShard::SetCipher(Cipher cipher) {
    std::lock_guard lock(state_->mutex);
    state_->cipher = cipher;
}

void TestShard::SetCompression(bool on) {
    std::lock_guard lock(state_->mutex);
    state_->compress = on;
}

void TestShard::CloseClient() {
    std::lock_guard lock(state_->mutex);
    state_->closeRequested = true;
}

int TestShard::Connections() const {
    std::lock_guard lock(state_->mutex);
    return static_cast<int>(state_->connections.size());
}

std::optional<std::uint32_t> TestShard::Seed(int connection) const {
    std::lock_guard lock(state_->mutex);
    const State::Connection* c = state_->at(connection);
    if (!c || c->seed.size() < 4) return std::nullopt;
    return ReadBE32(c->seed.data());
}

Bytes TestShard::Received(int connection) const {
    std::lock_guard lock(state_->mutex);
    const State::Connection* c = state_->at(connection);
    return c ? c->received : Bytes();
}

Bytes TestShard::ReceivedRaw(int connection) const {
    std::lock_guard lock(state_->mutex);
    const State::Connection* c = state_->at(connection);
    return c ? c->raw : Bytes();
}

std::vector<Bytes> TestShard::ReceivedPackets(int connection) const {
    // Works on a copy, cut afresh from the first byte, so the lock is not held and the hook's
    // progress in parsed is untouched.
    const Bytes bytes = Received(connection);
    std::vector<Bytes> packets;
    for (std::size_t at = 0;;) {
        const auto rest = std::span<const std::uint8_t>(bytes).subspan(at);
        const int length = frontPacketLength(rest);
        if (length <= 0) break;
        packets.emplace_back(rest.begin(), rest.begin() + length);
        at += static_cast<std::size_t>(length);
    }
    return packets;
}

bool TestShard::ClientClosed(int connection) const {
    std::lock_guard lock(state_->mutex);
    const State::Connection* c = state_->at(connection);
    return c && c->closed;
}

void TestShard::OnPacket(PacketHook hook) {
    std::lock_guard lock(state_->mutex);
    state_->hook = std::move(hook);
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Checked before the time, so the condition is tested at least once even with a timeout of
        // 0.
        if (condition()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool PollClientUntil(const std::function<bool()>& condition, int timeoutMs) {
    return WaitUntil(
        [&] {
            if (g_pClientSock) g_pClientSock->SelectPoll();
            // As the main loop does after each poll.
            MapManager::ApplyStream();
            SearchRequestedPath();
            return condition();
        },
        timeoutMs);
}

bool ConnectPlainClient(TestShard& shard) {
    delete g_pClientSock;
    g_pClientSock = new CClientSock;
    // The seed of this connection, not of one before it that the shard has not yet seen go.
    const int before = shard.Connections();
    if (g_pClientSock->Connect(TestShard::Address(), shard.Port()) != 1) return false;
    if (!WaitUntil([&] { return shard.Connections() > before && shard.Seed().has_value(); })) return false;
    // The seed is in but nothing after it has been sent, so the connection has not taken its mode
    // yet. The shard keeps this mode for later connections until SetCipher is called again.
    shard.SetCipher(TestShard::Cipher::None);
    g_pClientSock->SetGameConnection(true);
    return true;
}

} // namespace qxtest
