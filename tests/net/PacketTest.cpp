// The packet-length table, the packet writer and the bounded reader.
#include "net/PacketManager.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Pins the packet-length table, then checks the writer and the bounded reader against fixed byte
// layouts. The table decides where fields begin: a fixed packet's payload follows its id byte,
// while a variable packet also carries a two-byte length. Fields appended by the writer are
// inspected as raw bytes and, in one test, parsed again by the reader from the same buffer.
// Running out of room is remembered on both sides: the writer then finishes with length 0, and the
// reader answers zero or an empty span and stays malformed.
TEST(PacketLengthTable, HasEveryIdWithItsLength) {
    int variable = 0, fixedSum = 0;
    for (int id = 0; id < kPacketIdCount; ++id) {
        const PacketLengthEntry& e = PacketLengthTable[id];
        EXPECT_EQ(e.id, static_cast<std::uint32_t>(id));
        EXPECT_EQ(e.spare, 0);
        if (e.length & kPacketVariable) {
            // The flag has to stand alone, since a variable entry with length bits as well would
            // be ambiguous.
            EXPECT_EQ(e.length, kPacketVariable) << "id " << id;
            ++variable;
        } else {
            fixedSum += e.length;
        }
    }
    EXPECT_EQ(variable, 73);
    EXPECT_EQ(fixedSum, 5385); // pins every fixed length at once
    EXPECT_EQ(PacketFixedLength(0x00), 104);
    EXPECT_EQ(PacketFixedLength(0x55), 1);
    EXPECT_EQ(PacketFixedLength(0x80), 62);
    EXPECT_EQ(PacketFixedLength(0xC4), 6);
    EXPECT_TRUE(IsVariablePacket(0x03));
    EXPECT_TRUE(IsVariablePacket(0xC3));
    EXPECT_FALSE(IsKnownPacketId(0xC5));
}

TEST(PacketWriter, VariablePacketWithoutFieldsIsThreeBytes) {
    std::array<std::uint8_t, 8> buffer{};
    PacketWriter w(buffer, 0x12);
    EXPECT_EQ(w.Finish(), 3);
    EXPECT_EQ(PacketStoredLength(buffer.data()), 3); // machine order while being built
}

TEST(PacketWriter, FieldsAreBigEndianAndReadBack) {
    std::array<std::uint8_t, 64> buffer{};
    PacketWriter w(buffer, 0x3A); // variable
    w.PutByte(0xAB);
    w.PutShort(0x1234);
    w.PutLong(0xDEADBEEF);
    const std::uint8_t raw[3] = {7, 8, 9};
    w.PutBytes(raw, sizeof raw);
    w.PutText("ab", 4);
    w.PutTerminated("xyz");
    ASSERT_EQ(w.Finish(), 3 + 1 + 2 + 4 + 3 + 4 + 4);
    // Finish can be called repeatedly; it returns the same 21 bytes each time here.
    EXPECT_EQ(PacketStoredLength(buffer.data()), w.Finish());

    const std::vector<std::uint8_t> fields(buffer.begin() + 3, buffer.begin() + w.Finish());
    EXPECT_EQ(fields, (std::vector<std::uint8_t>{0xAB, 0x12, 0x34, 0xDE, 0xAD, 0xBE, 0xEF, 7, 8, 9, 'a', 'b', 0, 0,
                                                 'x', 'y', 'z', 0}));

    PacketReader r(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(w.Finish())));
    EXPECT_EQ(r.PayloadOffset(), 3);
    EXPECT_EQ(r.GetByte(), 0xAB);
    EXPECT_EQ(r.GetShort(), 0x1234);
    EXPECT_EQ(r.GetLong(), 0xDEADBEEFu);
    const auto ptr = r.GetPtr(3);
    ASSERT_EQ(ptr.size(), 3u);
    EXPECT_EQ(ptr.data(), buffer.data() + 10); // in place, no copy
    // Of the 21 bytes, 13 are consumed, which leaves the four-byte text field and "xyz" with its
    // terminator.
    EXPECT_EQ(r.Remaining(), 8);
    EXPECT_FALSE(r.Malformed());
}

TEST(PacketWriter, FixedTextFieldIsZeroFilledAndKeepsItsTerminator) {
    std::array<std::uint8_t, 40> buffer;
    buffer.fill(0xCC); // stale bytes of an earlier packet
    PacketWriter w(buffer, 0x75);
    w.PutLong(1);
    w.PutText("a name much longer than the thirty bytes of the field", 30);
    ASSERT_EQ(w.Finish(), 35);
    EXPECT_EQ(buffer[5 + 29], 0);
    // Rewinds to just after the id and the long, so the short text lands on the long one's bytes
    // and must clear them itself.
    w.SetLength(5);
    w.PutText("Bo", 30);
    for (int i = 5 + 2; i < 35; ++i) EXPECT_EQ(buffer[static_cast<std::size_t>(i)], 0) << i;
}

TEST(PacketWriter, WriteBeyondTheBufferSpoilsThePacketAndStaysInside) {
    std::array<std::uint8_t, 8> storage;
    storage.fill(0xEE);
    // The span covers six of the eight bytes, so the last two reveal a write past its end.
    PacketWriter w(std::span<std::uint8_t>(storage.data(), 6), 0x06);
    w.PutLong(0x01020304);
    EXPECT_EQ(w.Finish(), 5);
    w.PutShort(0xFFFF); // would end at 7
    EXPECT_TRUE(w.Overflowed());
    EXPECT_EQ(w.Finish(), 0);
    // Byte 5 was still inside the span; its old value shows that the short was refused whole, not
    // cut in half.
    EXPECT_EQ(storage[5], 0xEE);
    EXPECT_EQ(storage[6], 0xEE);
}

TEST(PacketReader, ReadsPastTheEndAnswerZeroAndMarkMalformed) {
    const std::uint8_t packet[] = {0x1D, 0x40, 0x00, 0x00, 0x07}; // fixed, 5 bytes
    PacketReader r(packet);
    // The id is fixed, so the payload starts at offset 1 and the long takes all four remaining
    // bytes.
    EXPECT_EQ(r.GetLong(), 0x40000007u);
    EXPECT_FALSE(r.Malformed());
    EXPECT_EQ(r.GetByte(), 0);
    EXPECT_TRUE(r.Malformed());

    PacketReader s(std::span<const std::uint8_t>(packet, 3));
    EXPECT_EQ(s.GetLong(), 0u); // needs 4, has 2
    EXPECT_TRUE(s.GetPtr(1).empty()); // still refused after the first overrun
    EXPECT_TRUE(s.Malformed());

    PacketReader huge(packet);
    // The largest size would wrap a sum of offset and count (1 + max gives 0), so this catches a
    // bound check that adds them.
    EXPECT_TRUE(huge.GetPtr(static_cast<std::size_t>(-1)).empty());
    EXPECT_TRUE(huge.Malformed());
}

} // namespace
