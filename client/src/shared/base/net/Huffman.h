#pragma once
// The fixed Huffman code of the game server's stream: 256 byte symbols and an end-of-block symbol
// after which the rest of the byte is padding.
#include <cstdint>
#include <span>

struct HuffmanCode {
    std::uint32_t bitCount;
    std::uint32_t code; // the low bitCount bits, most significant first
};

inline constexpr int kHuffmanSymbolCount = 257;
inline constexpr int kHuffmanEndOfBlock = 0x100;

extern const HuffmanCode HuffmanCodeTable[kHuffmanSymbolCount];

// The longest code; every pattern of this many bits begins with exactly one code.
inline constexpr int kHuffmanMaxBits = 11;

struct HuffmanDecodeResult {
    int bytesConsumed; // whole raw bytes that are done with
    int bitPosition;   // bits of the next raw byte already decoded
    int produced;      // bytes written to the output
};

// Decodes raw from bitPosition of its first byte until the raw bytes or the output run out. Bits after
// the last whole symbol are not consumed, so a code split across two receives is decoded once the
// rest has arrived. Builds the decode table on first use.
HuffmanDecodeResult HuffmanDecode(std::span<const std::uint8_t> raw, int bitPosition, std::span<std::uint8_t> out);
