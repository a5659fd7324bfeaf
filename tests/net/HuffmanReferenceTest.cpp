// The table-driven decoder against a bit-by-bit reference on seeded random streams.
#include "net/Huffman.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Walks the stream one bit at a time, matching the bits so far against the code table.
HuffmanDecodeResult referenceDecode(const Bytes& raw, int bitPosition, std::size_t room, Bytes& out) {
    out.clear();
    std::size_t position = static_cast<std::size_t>(bitPosition), recorded = position;
    std::uint32_t code = 0, length = 0;
    while (position < raw.size() * 8 && out.size() < room) {
        code = (code << 1) | ((raw[position >> 3] >> (7 - (position & 7))) & 1);
        ++length;
        ++position;
        int symbol = -1;
        for (int s = 0; s < kHuffmanSymbolCount; ++s)
            if (HuffmanCodeTable[s].bitCount == length && HuffmanCodeTable[s].code == code) symbol = s;
        if (symbol < 0) continue;
        if (symbol == kHuffmanEndOfBlock)
            position = (position + 7) & ~std::size_t{7};
        else
            out.push_back(static_cast<std::uint8_t>(symbol));
        recorded = position;
        code = length = 0;
    }
    return {static_cast<int>(recorded / 8), static_cast<int>(recorded % 8), static_cast<int>(out.size())};
}

// Random symbols, ends of block (one in blockEvery codes) followed by random padding bits, and a
// code cut off at the end.
Bytes randomStream(std::mt19937& rng, int symbols, unsigned blockEvery = 16) {
    std::vector<bool> bits;
    const auto put = [&](int symbol) {
        const HuffmanCode& c = HuffmanCodeTable[symbol];
        for (int b = static_cast<int>(c.bitCount) - 1; b >= 0; --b) bits.push_back(((c.code >> b) & 1) != 0);
    };
    for (int i = 0; i < symbols; ++i) {
        if (rng() % blockEvery == 0) {
            put(kHuffmanEndOfBlock);
            while (bits.size() % 8) bits.push_back(rng() % 2 != 0);
        } else {
            // Mostly small bytes, as packets hold, with every value possible.
            put(rng() % 4 ? static_cast<int>(rng() % 16) : static_cast<int>(rng() % 256));
        }
    }
    const HuffmanCode& cut = HuffmanCodeTable[rng() % 256];
    for (int b = static_cast<int>(cut.bitCount) - 1; b > 0 && rng() % 3; --b) bits.push_back(((cut.code >> b) & 1) != 0);
    Bytes raw((bits.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i]) raw[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
    return raw;
}

void expectSame(const Bytes& raw, int bitPosition, std::size_t room, const char* what, std::size_t seed) {
    Bytes expected, got(room);
    const HuffmanDecodeResult r = referenceDecode(raw, bitPosition, room, expected);
    const HuffmanDecodeResult f = HuffmanDecode(raw, bitPosition, got);
    got.resize(static_cast<std::size_t>(std::max(f.produced, 0)));
    ASSERT_EQ(f.produced, r.produced) << what << " seed " << seed;
    ASSERT_EQ(f.bytesConsumed, r.bytesConsumed) << what << " seed " << seed;
    ASSERT_EQ(f.bitPosition, r.bitPosition) << what << " seed " << seed;
    ASSERT_EQ(got, expected) << what << " seed " << seed;
}

} // namespace

TEST(HuffmanDecode, MatchesTheBitByBitReferenceOnRandomStreams) {
    for (std::size_t seed = 0; seed < 40; ++seed) {
        std::mt19937 rng(static_cast<std::uint32_t>(seed));
        const Bytes raw = randomStream(rng, 1 + static_cast<int>(rng() % 300));
        for (int start = 0; start < 8; ++start) expectSame(raw, start, 1 << 16, "whole", seed);
        // Output space running out at every length, including none.
        for (std::size_t room = 0; room < 40; ++room) expectSame(raw, 0, room, "room", seed);
    }
}

TEST(HuffmanDecode, CodesSplitAtEveryByteBoundaryDecodeAsOne) {
    for (std::size_t seed = 100; seed < 110; ++seed) {
        std::mt19937 rng(static_cast<std::uint32_t>(seed));
        const Bytes raw = randomStream(rng, 120);
        Bytes whole;
        referenceDecode(raw, 0, 1 << 16, whole);
        for (std::size_t cut = 0; cut <= raw.size(); ++cut) {
            // The first receive ends at the cut; undecoded bits are carried into the second.
            const Bytes first(raw.begin(), raw.begin() + static_cast<long>(cut));
            expectSame(first, 0, 1 << 16, "first part", seed);
            Bytes out(1 << 16);
            const HuffmanDecodeResult a = HuffmanDecode(first, 0, out);
            Bytes rest(raw.begin() + a.bytesConsumed, raw.end());
            expectSame(rest, a.bitPosition, 1 << 16, "second part", seed);
            const HuffmanDecodeResult b =
                HuffmanDecode(rest, a.bitPosition, std::span<std::uint8_t>(out).subspan(static_cast<std::size_t>(a.produced)));
            out.resize(static_cast<std::size_t>(a.produced + b.produced));
            ASSERT_EQ(out, whole) << "cut " << cut << " seed " << seed;
        }
    }
}

TEST(HuffmanDecode, MatchesTheReferenceWhenBlocksEndEveryFewCodes) {
    // Short packets of small bytes: ends of block often share one table look-up with the bytes
    // before them.
    for (std::size_t seed = 200; seed < 230; ++seed) {
        std::mt19937 rng(static_cast<std::uint32_t>(seed));
        const Bytes raw = randomStream(rng, 1 + static_cast<int>(rng() % 400), 2 + static_cast<unsigned>(seed % 4));
        for (int start = 0; start < 8; ++start) expectSame(raw, start, 1 << 16, "whole", seed);
        for (std::size_t room = 0; room < 24; ++room) expectSame(raw, 3, room, "room", seed);
    }
}
