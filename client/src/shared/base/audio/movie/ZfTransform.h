#pragma once
// Transform-coded macroblocks of frame types 3 and 4: the two coefficient codes, dequantization by a
// per-frame table, the 8 x 8 inverse transform, and the placement of six blocks into a macroblock.
#include "audio/movie/ZfColour.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

using ZfDequantTable = std::array<std::int32_t, 64>;
using ZfBlock = std::array<std::int32_t, 64>; // position 8h + v: horizontal frequency h, vertical v

// Positions in scan order.
extern const std::array<std::uint8_t, 64> kZfZigzag;
// S[8h + v] = round(8192 / (c(h) c(v))).
const std::array<std::int32_t, 64>& ZfPrescale();

void ZfBuildDequantType3(int quality, ZfDequantTable& d);
void ZfBuildDequantType4(int quality, ZfDequantTable& d);

// Least significant bit first over a macroblock's bytes. Past them it gives zero bits and marks
// itself exhausted.
class ZfBitReaderLsb {
public:
    explicit ZfBitReaderLsb(std::span<const std::uint8_t> data) : data_(data) { refill(); }
    std::uint32_t Peek(int n) const { return bits_ & ((1u << n) - 1); }
    void Skip(int n);
    std::uint32_t Read(int n) {
        const std::uint32_t v = Peek(n);
        Skip(n);
        return v;
    }
    bool Exhausted() const { return exhausted_; }

private:
    void refill();
    std::span<const std::uint8_t> data_;
    std::size_t next_ = 0;
    std::uint32_t bits_ = 0;
    int count_ = 0; // valid bits in bits_
    bool exhausted_ = false;
};

// Most significant bit first over 32-bit little-endian words of a frame's payload, the last word
// filled up with zero bytes. Past that word it gives zero bits and marks itself exhausted.
class ZfBitReaderMsb {
public:
    explicit ZfBitReaderMsb(std::span<const std::uint8_t> data) : data_(data), left_((data.size() + 3) / 4 * 32ull) { refill(); }
    std::uint32_t Peek(int n) const { return n == 0 ? 0 : static_cast<std::uint32_t>(cache_ >> (64 - n)); }
    void Skip(int n);
    std::uint32_t Read(int n) {
        const std::uint32_t v = Peek(n);
        Skip(n);
        return v;
    }
    bool Exhausted() const { return exhausted_; }
    std::uint64_t BitsLeft() const { return left_; }
    void MarkExhausted() { exhausted_ = true; }

private:
    void refill();
    std::span<const std::uint8_t> data_;
    std::size_t nextWord_ = 0;
    std::uint64_t cache_ = 0;
    int count_ = 0;           // bits in the cache, from the top
    std::uint64_t left_ = 0;  // bits of the payload not yet consumed
    bool exhausted_ = false;
};

// One block's coefficients from each code, zero where nothing is coded.
void ZfReadBlockType3(ZfBitReaderLsb& reader, const ZfDequantTable& d, ZfBlock& block);
// `chroma` selects the DC-size table; predictor is the block's DC predictor.
void ZfReadBlockType4(ZfBitReaderMsb& reader, const ZfDequantTable& d, bool chroma, std::int32_t& predictor,
                      ZfBlock& block);
// The inverse transform: samples[row][column] in units of two pixel levels.
void ZfInverseTransform(const ZfBlock& block, std::int32_t samples[8][8]);

// Decodes one type 3 macroblock from its bytes and converts it (JFIF) into out. False when its
// data ran out; nothing is drawn then.
bool ZfDecodeMacroblockType3(std::span<const std::uint8_t> data, const ZfDequantTable& d, std::uint8_t* out,
                             std::ptrdiff_t pitchBytes);
// Decodes one type 4 macroblock from the frame's reader and converts it (JFIF, or BT.601 when
// alternative) into out. False when the reader ran out; nothing is drawn then.
bool ZfDecodeMacroblockType4(ZfBitReaderMsb& reader, const ZfDequantTable& d, std::array<std::int32_t, 3>& predictors,
                             bool alternative, std::uint8_t* out, std::ptrdiff_t pitchBytes);
// The samples of the last macroblock decoded.
const ZfMacroblockSamples& ZfLastMacroblockSamples();
