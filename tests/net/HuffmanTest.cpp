// The Huffman code of the game stream and its decoder, against the test shard's encoder.
#include "net/Huffman.h"
#include "support/TestShard.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

namespace {

using qxtest::Bytes;

// The code as text, highest bit first and leading zeros kept: code 1 of length 3 gives "001". This
// turns the prefix check below into a string comparison.
std::string bits(const HuffmanCode& c) {
    std::string s;
    for (int b = static_cast<int>(c.bitCount) - 1; b >= 0; --b) s += ((c.code >> b) & 1) ? '1' : '0';
    return s;
}

TEST(HuffmanCode, IsACompletePrefixCode) {
    // A code of n bits covers 2^(11-n) of the 2048 patterns of 11 bits: 512 for length 2, one for
    // length 11. A sum of exactly 2048 on a prefix-free table leaves no pattern without a symbol.
    std::uint32_t kraft = 0; // in units of 2^-11
    for (const HuffmanCode& c : HuffmanCodeTable) {
        ASSERT_GE(c.bitCount, 2u);
        ASSERT_LE(c.bitCount, 11u);
        ASSERT_LT(c.code, 1u << c.bitCount);
        kraft += 1u << (11 - c.bitCount);
    }
    EXPECT_EQ(kraft, 1u << 11);
    for (int a = 0; a < kHuffmanSymbolCount; ++a)
        for (int b = 0; b < kHuffmanSymbolCount; ++b)
            if (a != b) {
                // rfind from position 0 gives 0 just when the string starts with the other code.
                ASSERT_NE(bits(HuffmanCodeTable[b]).rfind(bits(HuffmanCodeTable[a]), 0), 0u) << a << " " << b;
            }
}

Bytes allByteValues() {
    Bytes b(256);
    std::iota(b.begin(), b.end(), 0);
    return b;
}

// Feeds the compressed bytes chunk by chunk, keeping undecoded bits as the connection does.
Bytes decodeInChunks(const Bytes& compressed, std::size_t chunk) {
    Bytes raw, out(1 << 16);
    int bitPosition = 0;
    std::size_t produced = 0, fed = 0;
    // Goes on after the last chunk, with n = 0, until the kept bytes are used up.
    while (fed < compressed.size() || !raw.empty()) {
        const std::size_t n = std::min(chunk, compressed.size() - fed);
        raw.insert(raw.end(), compressed.begin() + static_cast<long>(fed), compressed.begin() + static_cast<long>(fed + n));
        fed += n;
        const HuffmanDecodeResult r = HuffmanDecode(raw, bitPosition, std::span<std::uint8_t>(out).subspan(produced));
        // Whole consumed bytes are dropped; bitPosition counts the bits already used in the byte
        // now at the front, so both must be carried together.
        raw.erase(raw.begin(), raw.begin() + r.bytesConsumed);
        bitPosition = r.bitPosition;
        produced += static_cast<std::size_t>(r.produced);
        // Without this, leftover bits that form no complete code would keep the loop running for
        // ever.
        if (fed == compressed.size() && r.produced == 0 && r.bytesConsumed == 0) break;
    }
    EXPECT_TRUE(raw.empty()) << "undecoded bytes left";
    out.resize(produced);
    return out;
}

TEST(HuffmanDecode, RoundTripsEveryByteWhateverTheReceiveSize) {
    const Bytes data = allByteValues();
    const Bytes compressed = qxtest::HuffmanCompress(data);
    // Codes have up to 11 bits, so one-byte chunks split them across calls; 1000 holds the whole
    // stream, as 256 codes take at most 352 bytes.
    for (std::size_t chunk : {1u, 2u, 3u, 7u, 1000u}) EXPECT_EQ(decodeInChunks(compressed, chunk), data) << chunk;
}

TEST(HuffmanDecode, EndOfBlockSkipsThePaddingBetweenPackets) {
    const Bytes first = {0x1D, 0x40, 0, 0, 1}, second = {0x55};
    Bytes stream = qxtest::HuffmanCompress(first);
    const Bytes tail = qxtest::HuffmanCompress(second);
    stream.insert(stream.end(), tail.begin(), tail.end());
    Bytes expected = first;
    expected.push_back(0x55);
    EXPECT_EQ(decodeInChunks(stream, stream.size()), expected);
}

TEST(HuffmanDecode, StopsWhenTheOutputIsFullAndResumes) {
    const Bytes data = allByteValues();
    const Bytes compressed = qxtest::HuffmanCompress(data);
    Bytes out(100);
    const HuffmanDecodeResult first = HuffmanDecode(compressed, 0, out);
    // The full output stops the decoder in mid-stream, and the second call takes up at the
    // returned byte and bit: 100 + 156 = 256.
    ASSERT_EQ(first.produced, 100);
    const Bytes rest(compressed.begin() + first.bytesConsumed, compressed.end());
    Bytes out2(256);
    const HuffmanDecodeResult second = HuffmanDecode(rest, first.bitPosition, out2);
    ASSERT_EQ(second.produced, 156);
    out.insert(out.end(), out2.begin(), out2.begin() + 156);
    EXPECT_EQ(out, data);
    EXPECT_EQ(second.bytesConsumed, static_cast<int>(rest.size()));
    // The end of block was consumed too, and its padding skipped, so the position is back on a
    // byte boundary.
    EXPECT_EQ(second.bitPosition, 0);
}

} // namespace
