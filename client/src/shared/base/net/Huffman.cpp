#include "net/ClientSock.h"
#include "net/Huffman.h"

#include <bit>
#include <cstring>

const HuffmanCode HuffmanCodeTable[kHuffmanSymbolCount] = {
    {2, 0x000}, {5, 0x01F}, {6, 0x022}, {7, 0x034}, {7, 0x075}, {6, 0x028}, {6, 0x03B}, {7, 0x032},
    {8, 0x0E0}, {8, 0x062}, {7, 0x056}, {8, 0x079}, {9, 0x19D}, {8, 0x097}, {6, 0x02A}, {7, 0x057},
    {8, 0x071}, {8, 0x05B}, {9, 0x1CC}, {8, 0x0A7}, {7, 0x025}, {7, 0x04F}, {8, 0x066}, {8, 0x07D},
    {9, 0x191}, {9, 0x1CE}, {7, 0x03F}, {9, 0x090}, {8, 0x059}, {8, 0x07B}, {8, 0x091}, {8, 0x0C6},
    {6, 0x02D}, {9, 0x186}, {8, 0x06F}, {9, 0x093}, {10, 0x1CC}, {8, 0x05A}, {10, 0x1AE}, {10, 0x1C0},
    {9, 0x148}, {9, 0x14A}, {9, 0x082}, {10, 0x19F}, {9, 0x171}, {9, 0x120}, {9, 0x0E7}, {10, 0x1F3},
    {9, 0x14B}, {9, 0x100}, {9, 0x190}, {6, 0x013}, {9, 0x161}, {9, 0x125}, {9, 0x133}, {9, 0x195},
    {9, 0x173}, {9, 0x1CA}, {9, 0x086}, {9, 0x1E9}, {9, 0x0DB}, {9, 0x1EC}, {9, 0x08B}, {9, 0x085},
    {5, 0x00A}, {8, 0x096}, {8, 0x09C}, {9, 0x1C3}, {9, 0x19C}, {9, 0x08F}, {9, 0x18F}, {9, 0x091},
    {9, 0x087}, {9, 0x0C6}, {9, 0x177}, {9, 0x089}, {9, 0x0D6}, {9, 0x08C}, {9, 0x1EE}, {9, 0x1EB},
    {9, 0x084}, {9, 0x164}, {9, 0x175}, {9, 0x1CD}, {8, 0x05E}, {9, 0x088}, {9, 0x12B}, {9, 0x172},
    {9, 0x10A}, {9, 0x08D}, {9, 0x13A}, {9, 0x11C}, {10, 0x1E1}, {10, 0x1E0}, {9, 0x187}, {10, 0x1DC},
    {10, 0x1DF}, {7, 0x074}, {9, 0x19F}, {8, 0x08D}, {8, 0x0E4}, {7, 0x079}, {9, 0x0EA}, {9, 0x0E1},
    {8, 0x040}, {7, 0x041}, {9, 0x10B}, {9, 0x0B0}, {8, 0x06A}, {8, 0x0C1}, {7, 0x071}, {7, 0x078},
    {8, 0x0B1}, {9, 0x14C}, {7, 0x043}, {8, 0x076}, {7, 0x066}, {7, 0x04D}, {9, 0x08A}, {6, 0x02F},
    {8, 0x0C9}, {9, 0x0CE}, {9, 0x149}, {9, 0x160}, {10, 0x1BA}, {10, 0x19E}, {10, 0x39F}, {9, 0x0E5},
    {9, 0x194}, {9, 0x184}, {9, 0x126}, {7, 0x030}, {8, 0x06C}, {9, 0x121}, {9, 0x1E8}, {10, 0x1C1},
    {10, 0x11D}, {10, 0x163}, {10, 0x385}, {10, 0x3DB}, {10, 0x17D}, {10, 0x106}, {10, 0x397}, {10, 0x24E},
    {7, 0x02E}, {8, 0x098}, {10, 0x33C}, {10, 0x32E}, {10, 0x1E9}, {9, 0x0BF}, {10, 0x3DF}, {10, 0x1DD},
    {10, 0x32D}, {10, 0x2ED}, {10, 0x30B}, {10, 0x107}, {10, 0x2E8}, {10, 0x3DE}, {10, 0x125}, {10, 0x1E8},
    {9, 0x0E9}, {10, 0x1CD}, {10, 0x1B5}, {9, 0x165}, {10, 0x232}, {10, 0x2E1}, {11, 0x3AE}, {11, 0x3C6},
    {11, 0x3E2}, {10, 0x205}, {10, 0x29A}, {10, 0x248}, {10, 0x2CD}, {10, 0x23B}, {11, 0x3C5}, {10, 0x251},
    {10, 0x2E9}, {10, 0x252}, {9, 0x1EA}, {11, 0x3A0}, {11, 0x391}, {10, 0x23C}, {11, 0x392}, {11, 0x3D5},
    {10, 0x233}, {10, 0x2CC}, {11, 0x390}, {10, 0x1BB}, {11, 0x3A1}, {11, 0x3C4}, {10, 0x211}, {10, 0x203},
    {9, 0x12A}, {10, 0x231}, {11, 0x3E0}, {10, 0x29B}, {11, 0x3D7}, {10, 0x202}, {11, 0x3AD}, {10, 0x213},
    {10, 0x253}, {10, 0x32C}, {10, 0x23D}, {10, 0x23F}, {10, 0x32F}, {10, 0x11C}, {10, 0x384}, {10, 0x31C},
    {10, 0x17C}, {10, 0x30A}, {10, 0x2E0}, {10, 0x276}, {10, 0x250}, {11, 0x3E3}, {10, 0x396}, {10, 0x18F},
    {10, 0x204}, {10, 0x206}, {10, 0x230}, {10, 0x265}, {10, 0x212}, {10, 0x23E}, {11, 0x3AC}, {11, 0x393},
    {11, 0x3E1}, {10, 0x1DE}, {11, 0x3D6}, {10, 0x31D}, {11, 0x3E5}, {11, 0x3E4}, {10, 0x207}, {11, 0x3C7},
    {10, 0x277}, {11, 0x3D4}, {8, 0x0C0}, {10, 0x162}, {10, 0x3DA}, {10, 0x124}, {10, 0x1B4}, {10, 0x264},
    {10, 0x33D}, {10, 0x1D1}, {10, 0x1AF}, {10, 0x39E}, {10, 0x24F}, {11, 0x373}, {10, 0x249}, {11, 0x372},
    {9, 0x167}, {10, 0x210}, {10, 0x23A}, {10, 0x1B8}, {11, 0x3AF}, {10, 0x18E}, {10, 0x2EC}, {7, 0x062},
    {4, 0x00D},
};

namespace {

// The code that begins each pattern of 11 bits (most significant first) and its length.
struct DecodeEntry {
    std::uint16_t symbol;
    std::uint8_t bits;
};
DecodeEntry g_decode[1 << kHuffmanMaxBits];

// The codes that lie wholly inside each pattern of 13 bits: up to five bytes, possibly followed by
// an end of block when fewer than five come before it; bits is their total length. An entry is
// eight bytes, stored whole into the output, so the bytes come first.
constexpr int kMultiBits = 13;
constexpr unsigned kMultiMax = 5;
struct MultiEntry {
    std::uint8_t bytes[kMultiMax];
    std::uint8_t count;
    std::uint8_t bits;
    std::uint8_t alignMask; // 7 after an end of block (the rest of the byte is padding), else 0
};
static_assert(sizeof(MultiEntry) == 8);
MultiEntry g_multi[1 << kMultiBits];
bool g_decodeBuilt = false;

std::uint64_t loadBE64(const std::uint8_t* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
    return w;
}

// The next 11 bits at bit position of raw, zeros past its end.
unsigned peek(std::span<const std::uint8_t> raw, std::size_t position) {
    std::uint32_t w = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t byte = (position >> 3) + i;
        w = (w << 8) | (byte < raw.size() ? raw[byte] : 0u);
    }
    return (w >> (24 - kHuffmanMaxBits - (position & 7))) & ((1u << kHuffmanMaxBits) - 1);
}

void buildMultiTable() {
    constexpr unsigned mask = (1u << kMultiBits) - 1;
    for (unsigned pattern = 0; pattern <= mask; ++pattern) {
        MultiEntry m{};
        while (m.count < kMultiMax) {
            // With the rest padded by zeros, a code no longer than the rest is the one there.
            const unsigned rest = kMultiBits - m.bits;
            const DecodeEntry next = g_decode[((pattern << m.bits) & mask) >> (kMultiBits - kHuffmanMaxBits)];
            if (next.bits > rest) break;
            m.bits = static_cast<std::uint8_t>(m.bits + next.bits);
            if (next.symbol == kHuffmanEndOfBlock) {
                m.alignMask = 7;
                break;
            }
            m.bytes[m.count++] = static_cast<std::uint8_t>(next.symbol);
        }
        g_multi[pattern] = m;
    }
}

} // namespace

void CClientSock::BuildHuffmanTree() {
    if (g_decodeBuilt) return;
    for (int symbol = 0; symbol < kHuffmanSymbolCount; ++symbol) {
        const HuffmanCode& c = HuffmanCodeTable[symbol];
        const unsigned free = kHuffmanMaxBits - c.bitCount;
        const unsigned first = c.code << free;
        for (unsigned k = 0; k < (1u << free); ++k)
            g_decode[first + k] = {static_cast<std::uint16_t>(symbol), static_cast<std::uint8_t>(c.bitCount)};
    }
    buildMultiTable();
    g_decodeBuilt = true;
}

HuffmanDecodeResult HuffmanDecode(std::span<const std::uint8_t> raw, int bitPosition, std::span<std::uint8_t> out) {
    CClientSock::BuildHuffmanTree();
    const std::size_t totalBits = raw.size() * 8;
    std::size_t position = static_cast<std::size_t>(bitPosition);
    std::size_t produced = 0;
    const std::size_t room = out.size();
    while (produced < room && position < totalBits) {
        const std::size_t byte = position >> 3;
        if (byte + 8 <= raw.size() && room - produced >= sizeof(MultiEntry)) {
            // Several codes a look-up while the window holds 13 bits and the output room for an
            // entry; an end of block drops the padding from the window and goes on.
            const unsigned skipped = static_cast<unsigned>(position & 7);
            std::uint64_t window = loadBE64(raw.data() + byte) << skipped;
            unsigned held = 64 - skipped;
            const std::size_t last = room - sizeof(MultiEntry);
            do {
                // The next look-up waits only for this one's length; the padding shift is taken
                // beside it.
                const MultiEntry& m = g_multi[window >> (64 - kMultiBits)];
                const unsigned bits = m.bits;
                std::memcpy(out.data() + produced, &m, sizeof m);
                produced += m.count;
                window <<= bits;
                held -= bits;
                const unsigned padding = held & m.alignMask;
                window <<= padding;
                held -= padding;
            } while (held >= kMultiBits && produced <= last);
            position = byte * 8 + 64 - held;
            continue;
        }
        // The last bytes, or room for less than an entry: one code at a time. A code that does not
        // end inside the bytes waits for the next receive.
        const DecodeEntry e = g_decode[peek(raw, position)];
        if (position + e.bits > totalBits) break;
        position += e.bits;
        if (e.symbol == kHuffmanEndOfBlock)
            position = (position + 7) & ~std::size_t{7};
        else
            out[produced++] = static_cast<std::uint8_t>(e.symbol);
    }
    return {static_cast<int>(position / 8), static_cast<int>(position % 8), static_cast<int>(produced)};
}
