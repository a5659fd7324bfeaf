/*
 * Holds the total length of each packet id, and builds and reads packets field by field in the
 * caller's memory. The writer's puts ask reserve for room, store their bytes and let noteLength
 * refresh the length inside a variable packet; the reader's getters draw on take. Failure sticks
 * in both, so a caller can handle a whole run of fields and ask once at the end, through Finish or
 * PacketMalformed. The table is indexed by id, so its rows must stay in id order.
 */
#include "net/PacketManager.h"

#include "core/ByteOrder.h"
#include "core/QXReport.h"

#include <algorithm>
#include <cstring>

// Lengths of every id the servers may send or the client sends; the receive splitter needs all.
const PacketLengthEntry PacketLengthTable[kPacketIdCount] = {
    {0x00, 104, 0}, {0x01, 5, 0}, {0x02, 7, 0}, {0x03, kPacketVariable, 0},
    {0x04, 2, 0}, {0x05, 5, 0}, {0x06, 5, 0}, {0x07, 7, 0},
    {0x08, 14, 0}, {0x09, 5, 0}, {0x0A, 11, 0}, {0x0B, 266, 0},
    {0x0C, kPacketVariable, 0}, {0x0D, 3, 0}, {0x0E, kPacketVariable, 0}, {0x0F, 61, 0},
    {0x10, 215, 0}, {0x11, kPacketVariable, 0}, {0x12, kPacketVariable, 0}, {0x13, 10, 0},
    {0x14, 6, 0}, {0x15, 9, 0}, {0x16, 1, 0}, {0x17, kPacketVariable, 0},
    {0x18, kPacketVariable, 0}, {0x19, kPacketVariable, 0}, {0x1A, kPacketVariable, 0}, {0x1B, 37, 0},
    {0x1C, kPacketVariable, 0}, {0x1D, 5, 0}, {0x1E, 4, 0}, {0x1F, 8, 0},
    {0x20, 19, 0}, {0x21, 8, 0}, {0x22, 3, 0}, {0x23, 26, 0},
    {0x24, 7, 0}, {0x25, 20, 0}, {0x26, 5, 0}, {0x27, 2, 0},
    {0x28, 5, 0}, {0x29, 1, 0}, {0x2A, 5, 0}, {0x2B, 2, 0},
    {0x2C, 2, 0}, {0x2D, 17, 0}, {0x2E, 15, 0}, {0x2F, 10, 0},
    {0x30, 5, 0}, {0x31, 1, 0}, {0x32, 2, 0}, {0x33, 2, 0},
    {0x34, 10, 0}, {0x35, 653, 0}, {0x36, kPacketVariable, 0}, {0x37, 8, 0},
    {0x38, 7, 0}, {0x39, 9, 0}, {0x3A, kPacketVariable, 0}, {0x3B, kPacketVariable, 0},
    {0x3C, kPacketVariable, 0}, {0x3D, 2, 0}, {0x3E, 37, 0}, {0x3F, kPacketVariable, 0},
    {0x40, 201, 0}, {0x41, kPacketVariable, 0}, {0x42, kPacketVariable, 0}, {0x43, 553, 0},
    {0x44, 713, 0}, {0x45, 5, 0}, {0x46, kPacketVariable, 0}, {0x47, 11, 0},
    {0x48, 73, 0}, {0x49, 93, 0}, {0x4A, 5, 0}, {0x4B, 9, 0},
    {0x4C, kPacketVariable, 0}, {0x4D, kPacketVariable, 0}, {0x4E, 6, 0}, {0x4F, 2, 0},
    {0x50, kPacketVariable, 0}, {0x51, kPacketVariable, 0}, {0x52, kPacketVariable, 0}, {0x53, 2, 0},
    {0x54, 12, 0}, {0x55, 1, 0}, {0x56, 11, 0}, {0x57, 110, 0},
    {0x58, 106, 0}, {0x59, kPacketVariable, 0}, {0x5A, kPacketVariable, 0}, {0x5B, 4, 0},
    {0x5C, 2, 0}, {0x5D, 73, 0}, {0x5E, kPacketVariable, 0}, {0x5F, 49, 0},
    {0x60, 5, 0}, {0x61, 9, 0}, {0x62, 15, 0}, {0x63, 13, 0},
    {0x64, 1, 0}, {0x65, 4, 0}, {0x66, kPacketVariable, 0}, {0x67, 21, 0},
    {0x68, kPacketVariable, 0}, {0x69, kPacketVariable, 0}, {0x6A, 3, 0}, {0x6B, 9, 0},
    {0x6C, 19, 0}, {0x6D, 3, 0}, {0x6E, 14, 0}, {0x6F, kPacketVariable, 0},
    {0x70, 28, 0}, {0x71, kPacketVariable, 0}, {0x72, 5, 0}, {0x73, 2, 0},
    {0x74, kPacketVariable, 0}, {0x75, 35, 0}, {0x76, 16, 0}, {0x77, 17, 0},
    {0x78, kPacketVariable, 0}, {0x79, 9, 0}, {0x7A, kPacketVariable, 0}, {0x7B, 2, 0},
    {0x7C, kPacketVariable, 0}, {0x7D, 13, 0}, {0x7E, 2, 0}, {0x7F, kPacketVariable, 0},
    {0x80, 62, 0}, {0x81, kPacketVariable, 0}, {0x82, 2, 0}, {0x83, 39, 0},
    {0x84, 69, 0}, {0x85, 2, 0}, {0x86, kPacketVariable, 0}, {0x87, kPacketVariable, 0},
    {0x88, 66, 0}, {0x89, kPacketVariable, 0}, {0x8A, kPacketVariable, 0}, {0x8B, kPacketVariable, 0},
    {0x8C, 11, 0}, {0x8D, kPacketVariable, 0}, {0x8E, kPacketVariable, 0}, {0x8F, kPacketVariable, 0},
    {0x90, 19, 0}, {0x91, 65, 0}, {0x92, kPacketVariable, 0}, {0x93, 99, 0},
    {0x94, kPacketVariable, 0}, {0x95, 9, 0}, {0x96, kPacketVariable, 0}, {0x97, 2, 0},
    {0x98, kPacketVariable, 0}, {0x99, 26, 0}, {0x9A, kPacketVariable, 0}, {0x9B, 258, 0},
    {0x9C, 309, 0}, {0x9D, 51, 0}, {0x9E, kPacketVariable, 0}, {0x9F, kPacketVariable, 0},
    {0xA0, 3, 0}, {0xA1, 9, 0}, {0xA2, 9, 0}, {0xA3, 9, 0},
    {0xA4, 149, 0}, {0xA5, kPacketVariable, 0}, {0xA6, kPacketVariable, 0}, {0xA7, 4, 0},
    {0xA8, kPacketVariable, 0}, {0xA9, kPacketVariable, 0}, {0xAA, 5, 0}, {0xAB, kPacketVariable, 0},
    {0xAC, kPacketVariable, 0}, {0xAD, kPacketVariable, 0}, {0xAE, kPacketVariable, 0}, {0xAF, 13, 0},
    {0xB0, kPacketVariable, 0}, {0xB1, kPacketVariable, 0}, {0xB2, kPacketVariable, 0}, {0xB3, kPacketVariable, 0},
    {0xB4, kPacketVariable, 0}, {0xB5, 64, 0}, {0xB6, 9, 0}, {0xB7, kPacketVariable, 0},
    {0xB8, kPacketVariable, 0}, {0xB9, 3, 0}, {0xBA, 6, 0}, {0xBB, 9, 0},
    {0xBC, 3, 0}, {0xBD, kPacketVariable, 0}, {0xBE, kPacketVariable, 0}, {0xBF, kPacketVariable, 0},
    {0xC0, 36, 0}, {0xC1, kPacketVariable, 0}, {0xC2, kPacketVariable, 0}, {0xC3, kPacketVariable, 0},
    {0xC4, 6, 0},
};

// Copies the bytes out because packet + 1 may be an odd address. Nothing is swapped, and the
// packet must hold at least 3 bytes.
std::uint16_t PacketStoredLength(const std::uint8_t* packet) {
    std::uint16_t length;
    std::memcpy(&length, packet + 1, sizeof length);
    return length;
}

void PacketStoreLength(std::uint8_t* packet, std::uint16_t length) { std::memcpy(packet + 1, &length, sizeof length); }

PacketWriter::PacketWriter(std::span<std::uint8_t> buffer, std::uint8_t id) : buffer_(buffer) {
    // The known-id test comes first because the variable test indexes the table. An unknown id
    // such as 0xC5 gets the 1-byte header.
    variable_ = IsKnownPacketId(id) && IsVariablePacket(id);
    const std::size_t header = variable_ ? 3 : 1;
    if (!reserve(header)) return;
    buffer_[0] = id;
    length_ = static_cast<int>(header);
    noteLength();
}

// Checks for room only; the caller advances length_ itself. The first refusal sets overflowed_,
// which turns down later writes even if they would fit, so a packet lacking a field cannot pass as
// complete. With length_ 8 in a 10-byte buffer, 2 bytes pass and 3 are refused.
bool PacketWriter::reserve(std::size_t count) {
    if (overflowed_) return false;
    const std::size_t end = static_cast<std::size_t>(length_) + count;
    if (end <= buffer_.size() && end <= static_cast<std::size_t>(kMaxPacketLength)) return true;
    overflowed_ = true;
    QXReport::error("PacketWriter: packet 0x%02X does not fit its %zu-byte buffer.\n",
                    buffer_.empty() ? 0u : buffer_[0], buffer_.size());
    return false;
}

// Runs after each change of length_, so a variable packet needs no closing step. The cast loses
// nothing, as reserve keeps length_ within 65,535.
void PacketWriter::noteLength() {
    if (variable_) PacketStoreLength(buffer_.data(), static_cast<std::uint16_t>(length_));
}

void PacketWriter::PutByte(std::uint8_t value) {
    if (!reserve(1)) return;
    buffer_[static_cast<std::size_t>(length_++)] = value;
    noteLength();
}

void PacketWriter::PutShort(std::uint16_t value) {
    std::uint8_t bytes[2];
    WriteBE16(bytes, value);
    PutBytes(bytes, sizeof bytes);
}

void PacketWriter::PutLong(std::uint32_t value) {
    std::uint8_t bytes[4];
    WriteBE32(bytes, value);
    PutBytes(bytes, sizeof bytes);
}

void PacketWriter::PutBytes(const void* source, std::size_t count) {
    if (count == 0 || !reserve(count)) return;
    std::memcpy(buffer_.data() + length_, source, count);
    length_ += static_cast<int>(count);
    noteLength();
}

// The copy stops at size - 1 so that a zero ends the field: with size 30, a 40-character text
// keeps 29. The return for size 0 also keeps size - 1 from wrapping round.
void PacketWriter::PutText(std::string_view text, std::size_t size) {
    if (size == 0 || !reserve(size)) return;
    std::uint8_t* field = buffer_.data() + length_;
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
    length_ += static_cast<int>(size);
    noteLength();
}

// Asks for the text and its zero together; otherwise a text that just fits would be stored and its
// zero refused.
void PacketWriter::PutTerminated(std::string_view text) {
    if (!reserve(text.size() + 1)) return;
    PutBytes(text.data(), text.size());
    PutByte(0);
}

// Growing from 3 to 10 reserves 7 bytes but does not clear them: they keep what the buffer held.
// Shrinking does not lift overflowed_.
void PacketWriter::SetLength(int length) {
    if (length < 0) return;
    if (length > length_ && !reserve(static_cast<std::size_t>(length - length_))) return;
    length_ = length;
    noteLength();
}

// An unknown id keeps offset 1. A packet shorter than its header, empty or a variable one of 2
// bytes, is malformed from the start. Bounds come from the span's size, not from the length in
// bytes 1-2.
PacketReader::PacketReader(std::span<const std::uint8_t> packet) : packet_(packet) {
    if (!packet_.empty() && IsKnownPacketId(packet_[0])) offset_ = PacketPayloadOffset(packet_[0]);
    if (packet_.size() < static_cast<std::size_t>(offset_)) malformed_ = true;
}

// A packet shorter than its offset gives a negative difference; the clamp to 0 keeps it from
// becoming a huge count when cast to size_t.
int PacketReader::Remaining() const {
    const long left = static_cast<long>(packet_.size()) - offset_ - cursor_;
    return left > 0 ? static_cast<int>(left) : 0;
}

// A failed read leaves the cursor in place and makes later reads fail too, so no field is taken
// from shifted bytes. A fixed packet of 5 bytes has 4 of payload: one GetLong succeeds, a GetByte
// after it fails. A reader already malformed logs nothing more here.
const std::uint8_t* PacketReader::take(std::size_t count) {
    if (malformed_ || count > static_cast<std::size_t>(Remaining())) {
        if (!malformed_)
            QXReport::warning("PacketReader: read past the end of packet 0x%02X (%zu bytes).\n", Id(), packet_.size());
        malformed_ = true;
        return nullptr;
    }
    const std::uint8_t* p = packet_.data() + offset_ + cursor_;
    cursor_ += static_cast<int>(count);
    return p;
}

std::uint8_t PacketReader::GetByte() {
    const std::uint8_t* p = take(1);
    return p ? p[0] : 0;
}

std::uint16_t PacketReader::GetShort() {
    const std::uint8_t* p = take(2);
    return p ? ReadBE16(p) : 0;
}

std::uint32_t PacketReader::GetLong() {
    const std::uint8_t* p = take(4);
    return p ? ReadBE32(p) : 0;
}

// An empty span comes back both for count 0 and for a failed read; Malformed tells the two apart.
std::span<const std::uint8_t> PacketReader::GetPtr(std::size_t count) {
    const std::uint8_t* p = take(count);
    return p ? std::span<const std::uint8_t>(p, count) : std::span<const std::uint8_t>();
}

void PacketManager::startup() { QXReport::message("PacketManager::startup: begin.\n"); }

// Handlers ask this after reading the required fields and before acting on them, since a 0 from a
// getter may also be a real value.
bool PacketMalformed(const PacketReader& reader, const char* handler) {
    if (!reader.Malformed()) return false;
    QXReport::error("%s: packet 0x%02X is too short. skipped.\n", handler, reader.Id());
    return true;
}
