#pragma once
// The loopback test shard: a scripted server for the client's connection. It listens on a loopback
// address (127.0.0.1 unless given) on an ephemeral port (or the one given) and serves on its own
// thread until it is destroyed (or, at the latest, once its client has sent nothing and made no
// connection for its lifetime: two minutes unless given).
// Script it with a queue of bytes or packets to send; it records every connection's seed and the
// bytes that followed (deciphered as a login or a game server would), and can answer each client
// packet through a hook.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace qxtest {

using Bytes = std::vector<std::uint8_t>;

// Compresses bytes as the game server does: each byte's code, then the end-of-block code, then zero
// bits up to the byte boundary. codeStarts, when given, receives the bit offset of every code.
Bytes HuffmanCompress(std::span<const std::uint8_t> bytes, std::vector<int>* codeStarts = nullptr);

class TestShard {
public:
    // Another loopback address than 127.0.0.1 serves as a second machine on this one.
    explicit TestShard(std::uint16_t port = 0, int lifetimeSeconds = 120, std::uint32_t address = Address());
    ~TestShard();
    TestShard(const TestShard&) = delete;
    TestShard& operator=(const TestShard&) = delete;

    // How the client's bytes after the seed are deciphered: as a login server does (the default), as
    // a game server does, or not at all. A connection takes the mode in force at its first such byte.
    enum class Cipher { Login, Game, None };
    void SetCipher(Cipher cipher);

    static std::uint32_t Address(); // 127.0.0.1, host order
    std::uint32_t ListenAddress() const;
    std::uint16_t Port() const;

    // Sent to the current client in order (kept until a client is there).
    void SendRaw(std::span<const std::uint8_t> bytes);
    // One packet, compressed while compression is on (the game server's stream).
    void SendPacket(std::span<const std::uint8_t> packet);
    // The same once the delay has passed (for a scripted event a little later).
    void SendPacketAfter(int delayMs, std::span<const std::uint8_t> packet);
    // Runs the action on the shard's thread once the delay has passed, as the packet hook runs (for
    // a later answer that depends on what happened meanwhile).
    void CallAfter(int delayMs, std::function<void(TestShard&)> action);
    // Notes in the folder, empty files a scripted client's "await" line waits for: "sent-<id>" (two
    // hex digits) once a packet of that id has gone out whole and "sent-<id>-<n>" once the n-th has;
    // "got-<id>" and "got-<id>-<n>" once a client packet has come in, its hook has run and what the
    // hook sent has gone out. Gone out means the client has acknowledged it: it is in the client's
    // socket. The count starts again with each call.
    void NotePacketsIn(const std::string& folder);
    // The note <name> in that folder, once everything queued so far has gone out.
    void NoteWhenSent(const std::string& name);
    void SetCompression(bool on);
    // Closes the current client's connection from the shard's end.
    void CloseClient();

    // Connections accepted so far; the per-connection queries take an index, -1 for the last.
    int Connections() const;
    // The seed, once its 4 bytes have arrived.
    std::optional<std::uint32_t> Seed(int connection = -1) const;
    // The bytes that followed the seed, deciphered, and as they came.
    Bytes Received(int connection = -1) const;
    Bytes ReceivedRaw(int connection = -1) const;
    // Those bytes cut into packets by the packet-length table.
    std::vector<Bytes> ReceivedPackets(int connection = -1) const;
    // Whether the client has closed that connection.
    bool ClientClosed(int connection = -1) const;

    // Runs on the shard's thread for every complete packet a client sends; may send answers.
    using PacketHook = std::function<void(TestShard& shard, const Bytes& packet)>;
    void OnPacket(PacketHook hook);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Waits until the condition holds, checking every millisecond; false after timeoutMs.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);
// The same, polling g_pClientSock before every check.
bool PollClientUntil(const std::function<bool()>& condition, int timeoutMs = 10000);
// Makes g_pClientSock a game connection to the shard without cipher stages, so the shard receives
// the client's packets as they were built. False when it does not connect.
bool ConnectPlainClient(TestShard& shard);

} // namespace qxtest
