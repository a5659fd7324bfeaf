#pragma once
// The packet-length table, the packet writer and the bounded packet reader.
//
// A packet in memory: byte 0 the id; a variable-length packet carries its total length in bytes 1-2
// and its payload from offset 3, a fixed-length one its payload from offset 1. Payload fields are
// big-endian. While a packet is built or handled its length in bytes 1-2 is in the machine's order;
// on the wire it is in network order (the send path and the receive splitter turn it in place).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

struct PacketLengthEntry {
    std::uint32_t id;
    std::uint16_t length; // total length, id included; kPacketVariable for a variable id
    std::uint16_t spare;
};

inline constexpr std::uint16_t kPacketVariable = 0x8000;
inline constexpr int kPacketIdCount = 197; // ids 0x00..0xC4
inline constexpr int kMaxPacketLength = 0xFFFF;

extern const PacketLengthEntry PacketLengthTable[kPacketIdCount];

// A packet in memory, in its builder's or receiver's buffer.
using PacketBuffer = std::span<std::uint8_t>;

inline bool IsKnownPacketId(unsigned id) { return id < static_cast<unsigned>(kPacketIdCount); }
// Only for known ids.
inline bool IsVariablePacket(unsigned id) { return (PacketLengthTable[id].length & kPacketVariable) != 0; }
inline int PacketFixedLength(unsigned id) { return PacketLengthTable[id].length; }
inline int PacketPayloadOffset(unsigned id) { return IsVariablePacket(id) ? 3 : 1; }

// The length a variable packet holds in bytes 1-2, in the machine's order.
std::uint16_t PacketStoredLength(const std::uint8_t* packet);
void PacketStoreLength(std::uint8_t* packet, std::uint16_t length);

// Builds one packet in the caller's buffer. Each writer keeps its own running length, so packets
// built one after the other keep their lengths whatever order they are sent in. A write that does
// not fit the buffer (or 65,535 bytes) is refused, logged once, and the packet is spoiled: Finish
// then answers 0.
class PacketWriter {
public:
    PacketWriter(std::span<std::uint8_t> buffer, std::uint8_t id);

    void PutByte(std::uint8_t value);
    void PutShort(std::uint16_t value);
    void PutLong(std::uint32_t value);
    void PutBytes(const void* source, std::size_t count);
    // A text field of fixed size: zero-filled, then at most size - 1 characters copied.
    void PutText(std::string_view text, std::size_t size);
    // Text followed by its terminating zero.
    void PutTerminated(std::string_view text);

    int GetLength() const { return length_; }
    // Moves the running length (for fields written in place and skipped over).
    void SetLength(int length);
    bool Overflowed() const { return overflowed_; }
    // The total length, or 0 when a write did not fit.
    int Finish() const { return overflowed_ ? 0 : length_; }

private:
    bool reserve(std::size_t count);
    void noteLength();

    std::span<std::uint8_t> buffer_;
    int length_ = 0;
    bool variable_ = false;
    bool overflowed_ = false;
};

// Reads the fields of one complete packet, never past its end: a read past the end answers 0 (or an
// empty span) and marks the packet malformed. The cursor counts from the payload offset.
class PacketReader {
public:
    explicit PacketReader(std::span<const std::uint8_t> packet);

    std::uint8_t GetByte();
    std::uint16_t GetShort();
    std::uint32_t GetLong();
    // The next count bytes in place (valid only while the packet is being handled).
    std::span<const std::uint8_t> GetPtr(std::size_t count);

    std::uint8_t Id() const { return packet_.empty() ? 0 : packet_[0]; }
    int PayloadOffset() const { return offset_; }
    int Cursor() const { return cursor_; }
    int Remaining() const;
    bool Malformed() const { return malformed_; }

private:
    const std::uint8_t* take(std::size_t count);

    std::span<const std::uint8_t> packet_;
    int offset_ = 1;
    int cursor_ = 0;
    bool malformed_ = false;
};

// A packet that ended before its fields is logged, as handler's, and changes nothing: true then.
bool PacketMalformed(const PacketReader& reader, const char* handler);

class PacketManager {
public:
    static void startup();
};
