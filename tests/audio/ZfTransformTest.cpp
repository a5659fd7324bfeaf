// Zf transform blocks: tables, both coefficient codes, the inverse transform and whole macroblocks.
#include "audio/movie/ZfMpegTables.h"
#include "audio/movie/ZfTransform.h"
#include "fixtures/ZfBlockWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <set>
#include <string>

using qxfix::Bytes;
using qxfix::ZfBitsLsb;
using qxfix::ZfBitsMsb;
using qxfix::ZfLevel;

namespace {

// Red, green and blue take 5, 6 and 5 bits at shifts 11, 5 and 0. The expected pixel values below
// rest on this layout; 0x8410, for instance, is 16, 32, 16.
const ZfPixelFormat k565{5, 6, 5, 11, 5, 0};

// The code strings may be spaced for reading, so blanks have to go before lengths are counted or
// codes compared.
std::string bitsWithoutBlanks(const char* code) {
    std::string s;
    for (const char* c = code; *c; ++c)
        if (*c != ' ') s += *c;
    return s;
}

// No code is the beginning of another, and the lengths sum as the Kraft sum says.
void expectPrefixFree(const std::vector<std::string>& codes, double kraft) {
    double sum = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        // A code of n bits takes up 2^-n of all bit streams. What is missing from 1 is therefore
        // the share of streams that begin with no code: a sum of 1 - 1/128 leaves exactly one
        // seven-bit string unused.
        sum += std::ldexp(1.0, -static_cast<int>(codes[i].size()));
        for (std::size_t j = 0; j < codes.size(); ++j)
            if (i != j) {
                // rfind from position 0 can match only at the start, so it tests for a prefix. Two
                // equal codes fail as well, as each begins the other.
                EXPECT_NE(codes[j].rfind(codes[i], 0), 0u) << codes[i] << " begins " << codes[j];
            }
    }
    EXPECT_DOUBLE_EQ(sum, kraft);
}

std::vector<std::string> codesOf(std::span<const ZfCodeEntry> entries) {
    std::vector<std::string> codes;
    for (const ZfCodeEntry& e : entries) codes.push_back(bitsWithoutBlanks(e.bits));
    return codes;
}

ZfDequantTable dequant3(int q) {
    ZfDequantTable d{};
    ZfBuildDequantType3(q, d);
    return d;
}
// In this type the DC entry does not follow the quality: the cases below expect 65536, which is 8
// x 8192, at quality 75 and at 0. In type 3 the DC factor rises from 8 at quality 100 to 19 at 50.
ZfDequantTable dequant4(int q) {
    ZfDequantTable d{};
    ZfBuildDequantType4(q, d);
    return d;
}

// Coefficients level x D[p] for the given levels at scan indices; block[0] from dc.
ZfBlock expectedBlock(const ZfDequantTable& d, int dc, const std::vector<ZfLevel>& levels) {
    ZfBlock b{};
    b[0] = dc * d[0];
    for (const ZfLevel& l : levels) b[kZfZigzag[static_cast<std::size_t>(l.scan)]] = l.level * d[kZfZigzag[static_cast<std::size_t>(l.scan)]];
    return b;
}

} // namespace

// Checks the tables by properties a typing error would break, namely unique prefixes, code lengths
// that add up and no repeated run/level pair, and then by single entries.
TEST(ZfTransform, MpegTablesOnTheirOwnTerms) {
    EXPECT_EQ(ZfRunLevelCodes().size(), 111u);
    auto runLevel = codesOf(ZfRunLevelCodes());
    // The end-of-block and escape codes are kept outside the table but are read from the same
    // stream, so they have to join the check. Without them a clash would go unseen and the sum
    // would fall short.
    runLevel.push_back(kZfEndOfBlockBits);
    runLevel.push_back(kZfEscapeBits);
    expectPrefixFree(runLevel, 1.0 - std::ldexp(1.0, -12)); // only twelve zeros begin no code
    expectPrefixFree(codesOf(ZfDcSizeLuminanceCodes()), 1.0 - 1.0 / 128);   // 1111111 is no code
    expectPrefixFree(codesOf(ZfDcSizeChrominanceCodes()), 1.0 - 1.0 / 256); // 11111111 is no code

    // Every run/level pair once, and a few entries as the standard lists them.
    std::set<std::pair<int, int>> pairs;
    // insert reports false for a pair that is already in the set, so a repeated run and level
    // fails at once.
    for (const ZfCodeEntry& e : ZfRunLevelCodes()) EXPECT_TRUE(pairs.insert({e.run, e.level}).second);
    // Only a complete code matches, and the pair -1, -1 stands for no match. The sign bit that
    // follows a code in the stream is not part of the table entry.
    const auto find = [](const char* bits) {
        for (const ZfCodeEntry& e : ZfRunLevelCodes())
            if (bitsWithoutBlanks(e.bits) == bits) return std::pair<int, int>(e.run, e.level);
        return std::pair<int, int>(-1, -1);
    };
    EXPECT_EQ(find("11"), std::pair(0, 1));
    EXPECT_EQ(find("0010011"), std::pair(-1, -1)); // not a whole code
    EXPECT_EQ(find("00100110"), std::pair(0, 5));
    EXPECT_EQ(find("000000011101"), std::pair(0, 8));
    EXPECT_EQ(find("0000000011111"), std::pair(22, 1));
    EXPECT_EQ(find("000000000011000"), std::pair(0, 32));
    EXPECT_EQ(find("0000000000010100"), std::pair(6, 3));
    EXPECT_EQ(find("0000000000011011"), std::pair(31, 1));
    EXPECT_EQ(bitsWithoutBlanks(ZfDcSizeLuminanceCodes()[0].bits), "100");
    EXPECT_EQ(bitsWithoutBlanks(ZfDcSizeChrominanceCodes()[8].bits), "11111110");

    EXPECT_EQ(std::vector<int>(kZfDefaultIntraMatrix.begin(), kZfDefaultIntraMatrix.begin() + 8),
              (std::vector<int>{8, 16, 19, 22, 26, 27, 29, 34}));
    EXPECT_EQ(kZfDefaultIntraMatrix[63], 83);
    EXPECT_EQ(kZfDefaultIntraMatrix[8 * 4 + 4], 32);
}

// 64 distinct values in 64 entries leave no room for a repeat. The first step goes to 8 and not to
// 1 because blocks are indexed as 8 x horizontal + vertical frequency, the layout the reference
// transform below uses too.
TEST(ZfTransform, ZigzagVisitsEveryPositionOnce) {
    std::set<int> seen(kZfZigzag.begin(), kZfZigzag.end());
    EXPECT_EQ(seen.size(), 64u);
    EXPECT_EQ(std::vector<int>(kZfZigzag.begin(), kZfZigzag.begin() + 10), (std::vector<int>{0, 8, 1, 2, 9, 16, 24, 17, 10, 3}));
    EXPECT_EQ(kZfZigzag[63], 63);
}

// A table entry is the quantizer factor times the prescale value S of its position. At quality 100
// the type 3 entry for DC is 8 x 8192 = 65536.
TEST(ZfTransform, PrescaleAndDequantization) {
    const auto& s = ZfPrescale();
    EXPECT_EQ(s[0], 8192);
    EXPECT_EQ(s[1], 5906);
    EXPECT_EQ(s[8], 5906);
    EXPECT_EQ(s[63], 107619);

    struct Case {
        const char* what;
        ZfDequantTable d;
        int p;
        std::int32_t value;
    };
    // Type 4 factors can have a fraction: at quality 50 position 63 is 107619 x 83 x 3.5625 =
    // 31821593.06, stored without the fraction. At quality 75 position 1 is 5906 x 16 x 2 =
    // 188992.
    const std::vector<Case> cases = {
        {"type 3, q 100: DC factor 8", dequant3(100), 0, 65536},
        {"type 3, q 100: (7,7) factor 10", dequant3(100), 63, 107619 * 10},
        {"type 3, q 50: DC factor 19", dequant3(50), 0, 8192 * 19},
        {"type 3, q 50: (0,1) factor 20", dequant3(50), 1, 5906 * 20},
        {"type 3, q 50: (7,7) factor 35", dequant3(50), 63, 107619 * 35},
        {"type 3, q 0: (7,7) factor 60", dequant3(0), 63, 107619 * 60},
        {"type 4, q 100: 8 S", dequant4(100), 63, 107619 * 8},
        {"type 4, q 75: DC", dequant4(75), 0, 65536},
        {"type 4, q 75: (0,1) with W 16 and f 2", dequant4(75), 1, 188992},
        {"type 4, q 50: (7,7) with W 83 and f 3.5625", dequant4(50), 63, 31821593},
        {"type 4, q 0: DC", dequant4(0), 0, 65536},
    };
    for (const Case& c : cases) EXPECT_EQ(c.d[static_cast<std::size_t>(c.p)], c.value) << c.what;
}

TEST(ZfTransform, InverseTransformMatchesADoublePrecisionReference) {
    const auto d = dequant3(100);
    // The fixed seed repeats the same 200 blocks on each run, so a failing round can be found
    // again by its number.
    std::mt19937 random(81);
    for (int round = 0; round < 200; ++round) {
        // Levels as a quantized picture has them: small, most of them zero, DC anywhere.
        int levels[64] = {};
        levels[0] = static_cast<int>(random() % 256) - 128;
        const int count = static_cast<int>(random() % 12);
        // Levels run from -20 to 20. A draw may hit the same position twice, or position 0 and so
        // replace the DC; either still makes a valid block.
        for (int i = 0; i < count; ++i) levels[random() % 64] = static_cast<int>(random() % 41) - 20;
        if (round % 5 == 0) std::fill(levels + 1, levels + 64, 0); // the zero-AC shortcut

        ZfBlock block{};
        for (std::size_t p = 0; p < 64; ++p) block[p] = levels[p] * d[p];
        std::int32_t samples[8][8];
        ZfInverseTransform(block, samples);
        for (int n = 0; n < 8; ++n)
            for (int m = 0; m < 8; ++m) {
                double sum = 0;
                for (int h = 0; h < 8; ++h)
                    for (int v = 0; v < 8; ++v) {
                        // The zero frequency carries the usual weight of 1/sqrt(2) in each
                        // direction.
                        const double ch = h ? 1.0 : std::numbers::sqrt2 / 2, cv = v ? 1.0 : std::numbers::sqrt2 / 2;
                        // The table has the prescale built in for the fast transform, but the
                        // reference works on plain coefficients, so S is divided out again to get
                        // the quantizer factor back.
                        const double factor = static_cast<double>(d[static_cast<std::size_t>(8 * h + v)]) / ZfPrescale()[static_cast<std::size_t>(8 * h + v)];
                        sum += ch * cv / 4 * levels[8 * h + v] * std::round(factor) * std::cos((2 * m + 1) * h * std::numbers::pi / 16) *
                               std::cos((2 * n + 1) * v * std::numbers::pi / 16);
                    }
                // The transform delivers half of the usual sample value, rounded down, hence sum /
                // 2. The tolerance of 1 allows for rounding in integer arithmetic.
                EXPECT_NEAR(samples[n][m], std::floor(sum / 2), 1.0) << "round " << round << " at " << n << "," << m;
            }
    }
}

// Level 16 times factor 8 is a coefficient of 128. With DC alone each sample is 128 / 8 = 16, and
// the transform's halving makes it 8.
TEST(ZfTransform, DcSixteenAtQualityHundredGivesEights) {
    const auto d = dequant3(100);
    ZfBitsLsb bits;
    qxfix::ZfEncodeBlockType3(bits, 16);
    const Bytes data = bits.bytes();
    ZfBitReaderLsb reader(data);
    ZfBlock block{};
    ZfReadBlockType3(reader, d, block);
    EXPECT_EQ(block, expectedBlock(d, 16, {}));
    EXPECT_EQ(block[0], 1048576);
    std::int32_t samples[8][8];
    ZfInverseTransform(block, samples);
    for (auto& row : samples)
        for (std::int32_t s : row) EXPECT_EQ(s, 8);
}

// A type 3 block has no end code: it ends when positions 1 to 63 are accounted for. Each stream
// here therefore has to add up to 63 exactly, apart from the row that runs past the end on
// purpose.
TEST(ZfTransform, Type3Codes) {
    const auto d = dequant3(100);
    struct Case {
        const char* what;
        Bytes stream;
        ZfBlock expected;
        std::size_t bitsUsed; // then a marker byte follows
    };
    // Puts a marker byte straight behind the block. A reader that takes a bit too many or too few
    // reads something other than 0xA5 afterwards.
    auto stream = [](auto build) {
        ZfBitsLsb b;
        build(b);
        const std::size_t used = b.bitCount();
        b.put(0xA5, 8);
        return std::pair(b.bytes(), used);
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, auto build, ZfBlock expected) {
        auto [bytes, used] = stream(build);
        cases.push_back({what, bytes, expected, used});
    };
    // Code 4 stands for two zeros and code 0 for one, so 21 x 2 + 21 = 63. The DC is a signed
    // byte: 0xF0 is -16.
    add("21 codes of 4 and 21 of 0 fill the 63 positions", [](ZfBitsLsb& b) {
        b.put(0xF0, 8);
        for (int i = 0; i < 21; ++i) b.put(4, 3);
        for (int i = 0; i < 21; ++i) b.put(0, 3);
    }, expectedBlock(d, -16, {}));
    // Codes 2 and 6 are the levels +1 and -1. An eight-bit code ending in the bits 001 skips twice
    // its upper five bits, here 60 positions, and one more zero completes the 63.
    add("+1 and -1", [](ZfBitsLsb& b) {
        b.put(1, 8).put(2, 3).put(6, 3).put(30 << 3 | 1, 8).put(0, 3);
    }, expectedBlock(d, 1, {{1, 1}, {2, -1}}));
    // Low bits 11 mark a six-bit signed level in the upper bits: 62 is -2 and 32 is -32. The
    // closing code ends in 101 and skips 2 x 29 + 1 = 59 positions, which together with the four
    // levels makes 63.
    add("six-bit levels, odd and even", [](ZfBitsLsb& b) {
        b.put(0, 8).put((5 << 2) | 3, 8).put((62 << 2) | 3, 8).put((31 << 2) | 3, 8).put((32 << 2) | 3, 8);
        b.put(29 << 3 | 5, 8);
    }, expectedBlock(d, 0, {{1, 5}, {2, -2}, {3, 31}, {4, -32}}));
    // 0xFF would be the six-bit level -1, but -1 has a three-bit code of its own, so this value
    // announces a full signed byte instead. 0x90 is then -112 and 0x7F is 127.
    add("escape: a signed byte level", [](ZfBitsLsb& b) {
        b.put(0, 8).put(0xFF, 8).put(0x90, 8).put(0xFF, 8).put(0x7F, 8).put(30 << 3 | 5, 8);
    }, expectedBlock(d, 0, {{1, -112}, {2, 127}}));
    // Six zeros put the first level at index 7, and five more put the second at 13. The last code
    // skips 50, which reaches 63.
    add("runs of 2k and 2k + 1", [](ZfBitsLsb& b) {
        b.put(0, 8).put(3 << 3 | 1, 8).put(2, 3).put(2 << 3 | 5, 8).put(2, 3).put(25 << 3 | 1, 8);
    }, expectedBlock(d, 0, {{7, 1}, {13, 1}}));
    // The first run reaches index 61, then 62 more zeros are asked for where two positions are
    // left. The block has to end there without writing outside.
    add("a run past position 63 ends the block", [](ZfBitsLsb& b) {
        b.put(0, 8).put(30 << 3 | 1, 8).put(2, 3).put(31 << 3 | 1, 8);
    }, expectedBlock(d, 0, {{61, 1}}));
    add("a level at position 63", [](ZfBitsLsb& b) {
        b.put(0, 8).put(31 << 3 | 1, 8).put(6, 3);
    }, expectedBlock(d, 0, {{63, -1}}));
    for (const Case& c : cases) {
        ZfBitReaderLsb r(c.stream);
        ZfBlock block;
        // Filled with junk so that the comparison also proves the reader clears the positions it
        // has no level for.
        block.fill(99);
        ZfReadBlockType3(r, d, block);
        EXPECT_EQ(block, c.expected) << c.what;
        EXPECT_FALSE(r.Exhausted()) << c.what;
        EXPECT_EQ(r.Read(8), 0xA5u) << c.what << ": the next code starts right after the block";
    }

    // The encoder of the tests agrees.
    ZfBitsLsb b;
    // Chosen to pass through the different codes: -1 has a short one, 3 and 31 fit six bits, and
    // 200 - 256 = -56 does not and needs the escape.
    const std::vector<ZfLevel> levels = {{1, 3}, {2, -1}, {5, 200 - 256}, {40, 1}, {63, 31}};
    qxfix::ZfEncodeBlockType3(b, -5, levels);
    const Bytes data = b.bytes();
    ZfBitReaderLsb r(data);
    ZfBlock block;
    ZfReadBlockType3(r, d, block);
    EXPECT_EQ(block, expectedBlock(d, -5, levels));
}

// Bits come from the low end, so 0x12 gives 2 and then 1. Using up the last bit does not count as
// exhausted; asking for more does, and gives zeros.
TEST(ZfTransform, Type3ReaderStopsAtItsBytes) {
    const Bytes data = {0x12, 0x34};
    ZfBitReaderLsb r{std::span(data).first(1)};
    EXPECT_EQ(r.Read(4), 0x2u);
    EXPECT_EQ(r.Read(4), 0x1u);
    EXPECT_FALSE(r.Exhausted());
    EXPECT_EQ(r.Read(8), 0u); // the second byte is not its macroblock's
    EXPECT_TRUE(r.Exhausted());

    // A truncated block fills nothing past its data and ends.
    const auto d = dequant3(80);
    ZfBitReaderLsb r2{std::span(data).first(1)};
    ZfBlock block;
    ZfReadBlockType3(r2, d, block);
    EXPECT_TRUE(r2.Exhausted());
    // The DC takes the only byte there is, so it is still right: 0x12 is 18.
    EXPECT_EQ(block[0], 0x12 * d[0]);
}

// The DC is coded as a difference: a size code, then that many bits, added to the predictor. If
// the top bit is clear, 2^size - 1 is subtracted, so size 3 with value 2 gives 2 - 7 = -5. The sum
// is both the block's DC and the next predictor.
TEST(ZfTransform, Type4Codes) {
    const auto d = dequant4(100);
    struct Case {
        const char* what;
        bool chroma;
        std::int32_t predictorBefore, predictorAfter;
        std::string bits;
        ZfBlock expected;
    };
    auto with = [&](int dcPredictor, std::vector<ZfLevel> levels) { return expectedBlock(d, dcPredictor, levels); };
    // The rows of ones show that no bit is lost after a size code. After seven ones the rest reads
    // as 11 1, 11 1 and 10, two levels of -1 and the end. With eight ones the last two bits pair
    // with the following 0 to make +1 instead.
    const std::vector<Case> cases = {
        {"luminance size code 100: size 0", false, 7, 7, "100 10", with(7, {})},
        {"seven ones: size 0 and no bits used", false, 7, 7, "1111111 0", with(7, {{1, -1}, {2, -1}})},
        {"chrominance eight ones", true, 2, 2, "11111111 0 10", with(2, {{1, -1}, {2, -1}, {3, 1}})},
        {"size 2, top bit set: +3", false, 10, 13, "01 11 10", with(13, {})},
        {"size 2, top bit clear: 0 - 3", false, 10, 7, "01 00 10", with(7, {})},
        {"chrominance size 3, value 2: 2 - 7", true, 0, -5, "110 010 10", with(-5, {})},
        {"run/level codes with their signs", false, 0, 0, "100 11 0 011 1 0101 0 00100000 1 10",
         with(0, {{1, 1}, {3, -1}, {6, 1}, {20, -1}})},
        {"escape: run 5, 0x80 then 0x7F is -129", false, 0, 0, "100 000001 000101 10000000 01111111 10",
         with(0, {{6, -129}})},
        {"escape: 0 then 0xC8 is 200", false, 0, 0, "100 000001 000000 00000000 11001000 10", with(0, {{1, 200}})},
        {"escape: plain byte 0xF6 is -10", false, 0, 0, "100 000001 000010 11110110 10", with(0, {{3, -10}})},
        {"twelve zero bits end the block", false, 0, 0, "100 11 0 000000000000 11 0", with(0, {{1, 1}})},
        {"a run past position 63 ends the block", false, 0, 0, "100 000001 111111 00000001 11 0 10", with(0, {})},
        {"a run to position 63 is placed", false, 0, 0, "100 000001 111110 00000001 10", with(0, {{63, 1}})},
    };
    for (const Case& c : cases) {
        ZfBitsMsb bits;
        bits.code(c.bits);
        if (std::string(c.what).starts_with("a run to")) {
            // 62 skipped, the 63rd placed: run 62 after the DC.
            bits = ZfBitsMsb();
            bits.code("100 000001").put(62, 6).put(1, 8).code("10");
        }
        const std::size_t used = bits.bitCount();
        // Twelve marker bits follow the block, to show below that reading stopped exactly at its
        // end.
        bits.put(0xABC, 12);
        const Bytes data = bits.bytes();
        ZfBitReaderMsb r(data);
        std::int32_t predictor = c.predictorBefore;
        ZfBlock block;
        block.fill(99);
        ZfReadBlockType4(r, d, c.chroma, predictor, block);
        EXPECT_EQ(predictor, c.predictorAfter) << c.what;
        EXPECT_EQ(block, c.expected) << c.what;
        // These two rows break off in the middle of the stream and leave unread bits before the
        // marker, so the position check does not apply to them.
        if (!std::string(c.what).starts_with("twelve") && !std::string(c.what).starts_with("a run past")) {
            EXPECT_EQ(r.Read(12), 0xABCu) << c.what << ": " << used << " bits used";
        }
    }

    // The encoder of the tests agrees, escapes included.
    ZfBitsMsb b;
    // The levels around 128 test the border of the escape forms. 127 fits the plain byte, while
    // -128 does not, because 0x80 already announces a second byte; 128 and -200 need two bytes as
    // well.
    const std::vector<ZfLevel> levels = {{1, 1}, {2, 3}, {4, 1}, {5, -200}, {6, 128}, {30, -128}, {31, 127}, {63, 2}};
    qxfix::ZfEncodeBlockType4(b, true, -100, levels);
    qxfix::ZfEncodeBlockType4(b, false, 255, {{1, -5}});
    const Bytes data = b.bytes();
    ZfBitReaderMsb r(data);
    // One predictor runs through both blocks: 50 - 100 = -50 after the first, then -50 + 255 = 205
    // for the second.
    std::int32_t predictor = 50;
    ZfBlock block;
    ZfReadBlockType4(r, d, true, predictor, block);
    EXPECT_EQ(predictor, -50);
    EXPECT_EQ(block, expectedBlock(d, -50, levels));
    ZfReadBlockType4(r, d, false, predictor, block);
    EXPECT_EQ(block, expectedBlock(d, 205, {{1, -5}}));
    EXPECT_FALSE(r.Exhausted());
}

TEST(ZfTransform, Type4ReaderReadsWordsMostSignificantBitFirst) {
    // The first four bytes form the little-endian word 0x12345678, which is then read from its top
    // bit. The fifth stands alone in the second word, which is filled up to 0x000000FF.
    const Bytes data = {0x78, 0x56, 0x34, 0x12, 0xFF};
    ZfBitReaderMsb r(data);
    EXPECT_EQ(r.Read(4), 0x1u);
    EXPECT_EQ(r.Read(24), 0x234567u);
    // Takes the last four bits of the first word, 8, and the first four of the second, 0.
    EXPECT_EQ(r.Read(8), 0x80u); // into the next word: its missing high bytes read as 0
    EXPECT_EQ(r.Read(28), 0xFFu);
    // 4 + 24 + 8 + 28 bits are exactly two words. The reader counts as exhausted only with the
    // next read.
    EXPECT_FALSE(r.Exhausted());
    EXPECT_EQ(r.Read(1), 0u); // past the last word
    EXPECT_TRUE(r.Exhausted());
}

TEST(ZfTransform, Type3MacroblockDecodedAndConverted) {
    for (bool doubled : {false, true}) {
        // The decoder is not told the pixel format or whether pixels are doubled; it relies on the
        // colour tables, so they have to be rebuilt before each mode is used.
        ZfBuildColourTables(k565, 100, doubled);
        const auto d = dequant3(100);
        // Luminance DC 16 (Y 145), chrominance DC 0.
        const Bytes mb = qxfix::ZfMacroblockType3({{16, {}}, {16, {}}, {16, {}}, {16, {}}, {0, {}}, {0, {}}});
        const int pixelBytes = doubled ? 4 : 2;
        // Rows are 20 pixels wide although a macroblock has 16, so the last four columns show
        // whether anything is written past the right edge.
        const int pitch = 20 * pixelBytes;
        std::vector<std::uint8_t> out(static_cast<std::size_t>(pitch * 16), 0xEE);
        ASSERT_TRUE(ZfDecodeMacroblockType3(std::span(mb).subspan(1), d, out.data(), pitch));
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 20; ++c) {
                std::uint32_t v = 0;
                std::memcpy(&v, out.data() + r * pitch + c * pixelBytes, static_cast<std::size_t>(pixelBytes));
                // Y 145 without colour becomes 18, 36, 18 in 5, 6 and 5 bits, which is 0x9492.
                // Doubled, the same pixel stands twice in one 32-bit value.
                EXPECT_EQ(v, c < 16 ? (doubled ? 0x94929492u : 0x9492u) : (doubled ? 0xEEEEEEEEu : 0xEEEEu)) << r << "," << c;
            }
        // Cut short, it draws nothing.
        std::vector<std::uint8_t> untouched(out.size(), 0xEE);
        // The decoder must have read all its blocks before it draws. Ten bytes are not enough for
        // that, so not even the first rows may change.
        EXPECT_FALSE(ZfDecodeMacroblockType3(std::span(mb).subspan(1, 10), d, untouched.data(), pitch));
        EXPECT_EQ(untouched, std::vector<std::uint8_t>(out.size(), 0xEE));
    }
}

TEST(ZfTransform, Type4MacroblocksInBothConversions) {
    ZfBuildColourTables(k565, 100, false);
    const auto d = dequant4(100);
    ZfBitsMsb bits;
    // Both macroblocks go into one bit stream, with no alignment between them. The second decoding
    // below continues with the same reader and predictors.
    for (int mb = 0; mb < 2; ++mb)
        for (int b = 0; b < 6; ++b) qxfix::ZfEncodeBlockType4(bits, b >= 4, 0);
    const Bytes data = bits.bytes();
    ZfBitReaderMsb r(data);
    std::array<std::int32_t, 3> predictors{};
    std::vector<std::uint16_t> out(16 * 16);
    ASSERT_TRUE(ZfDecodeMacroblockType4(r, d, predictors, false, reinterpret_cast<std::uint8_t*>(out.data()), 32));
    for (std::uint16_t p : out) EXPECT_EQ(p, 0x8410); // samples 0: Y 129, neutral chrominance
    ASSERT_TRUE(ZfDecodeMacroblockType4(r, d, predictors, true, reinterpret_cast<std::uint8_t*>(out.data()), 32));
    // 136 in six bits is 136 / 4 = 34, placed at the green shift of 5; red and blue are 0.
    for (std::uint16_t p : out) EXPECT_EQ(p, 34 << 5); // BT.601 samples 0: green 136 only

    // Predictors carry from macroblock to macroblock; a reader that runs out draws nothing.
    ZfBitsMsb more;
    for (int b = 0; b < 6; ++b) qxfix::ZfEncodeBlockType4(more, b >= 4, b == 0 ? 20 : 0);
    const Bytes moreData = more.bytes();
    // The first block takes 11 bits with its difference of 20, the other three luminance blocks 5
    // each and the two chrominance blocks 4 each, 34 in all. Four bytes hold 32, so the reader
    // runs out in the very last block, after nearly everything has decoded.
    ZfBitReaderMsb r2{std::span(moreData).first(4)};
    std::fill(out.begin(), out.end(), 0x1234);
    EXPECT_FALSE(ZfDecodeMacroblockType4(r2, d, predictors, false, reinterpret_cast<std::uint8_t*>(out.data()), 32));
    EXPECT_TRUE(r2.Exhausted());
    for (std::uint16_t p : out) EXPECT_EQ(p, 0x1234);
}

TEST(ZfTransform, MalformedStreamsStayInsideTheirBuffers) {
    // Random bytes as coefficient streams of both types: whatever they hold, nothing outside the
    // buffers is touched (the sanitizer build checks) and the output area is all that is written.
    ZfBuildColourTables(k565, 100, true);
    std::mt19937 random(82);
    for (int round = 0; round < 300; ++round) {
        // Lengths run from 0 to 299, so empty input is covered as well as input that ends in the
        // middle of a block.
        Bytes data(static_cast<std::size_t>(random() % 300));
        for (auto& b : data) b = static_cast<std::uint8_t>(random());
        // Qualities up to 255 go beyond the 0 to 100 used elsewhere, so the table builders are
        // tried outside that range too.
        const auto d3 = dequant3(static_cast<int>(random() % 256));
        const auto d4 = dequant4(static_cast<int>(random() % 256));
        // Sixteen rows of 64 bytes hold 16 doubled pixels of four bytes each. The 16 bytes behind
        // them are a guard that has to keep its fill value.
        std::vector<std::uint8_t> out(16 * 64 + 16, 0xEE);
        // The result is ignored on purpose: random bytes may happen to form a complete macroblock
        // or not, and both are fine here.
        ZfDecodeMacroblockType3(data, d3, out.data(), 64);
        ZfBitReaderMsb r(data);
        std::array<std::int32_t, 3> predictors{};
        // Up to four macroblocks are drawn over the same area, so the reader and predictors carry
        // on from whatever state the random data left them in.
        for (int mb = 0; mb < 4 && !r.Exhausted(); ++mb)
            ZfDecodeMacroblockType4(r, d4, predictors, round % 2 == 1, out.data(), 64);
        for (std::size_t i = 16 * 64; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE);
    }
}
