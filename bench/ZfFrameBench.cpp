// Zf video frames of each type at 320 x 240 with doubled width (a 640 x 480 picture), decoded into
// caller buffers in 5:6:5.
#include "audio/movie/ZfDecoder.h"

#include "fixtures/ZfBlockWriter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// Builds synthetic payloads for the four frame types and times how fast the decoder turns one of
// them into pixels. Each benchmark generates its payload first and hands it to run, which sets up
// a new Movie and decodes that same payload on every pass of the timed loop, so generation is not
// measured. The generators share one random engine, so a payload's contents depend on the draws
// made before it.
constexpr int kWidth = 320, kHeight = 240;

struct Movie {
    Movie() {
        s.flags = ZF_CALLER_BUFFERS | ZF_DOUBLE_WIDTH;
        s.redBits = 5, s.greenBits = 6, s.blueBits = 5;
        s.redShift = 11, s.greenShift = 5, s.blueShift = 0;
        s.bitsPerPixel = 16;
        // Four bytes per source pixel: doubled width gives two 16-bit pixels, so a row takes 1,280
        // bytes and each buffer 307,200.
        a.resize(kWidth * kHeight * 4);
        b.resize(a.size());
        s.currentFrameBuffer = a.data();
        s.previousFrameBuffer = b.data();
        s.frameBufferBytes = a.size();
        ctx = std::make_unique<ZfPlayerContext>();
        // The context points at s, so the settings must outlive its use; ZfFree in the destructor
        // body runs while all members still exist.
        ctx->settings = &s;
        ZfInit(*ctx);
    }
    ~Movie() { ZfFree(*ctx); }
    ZfPlayerSettings s;
    std::unique_ptr<ZfPlayerContext> ctx;
    std::vector<std::uint8_t> a, b;
};

std::mt19937 g_random(62);

qxfix::Bytes keyFrame() {
    qxfix::Bytes palette;
    for (int i = 0; i < 768; ++i) palette.push_back(static_cast<std::uint8_t>(i * 7));
    // Rows of 32 literal bytes, each followed by a copy of 10 from 32 back.
    qxfix::ZfKeyFrameCoder coder;
    int written = 0;
    qxfix::Bytes run(32);
    // A round yields 32 + 10 = 42 bytes and starts only if it fits: 1,828 rounds make 76,776
    // bytes, the total passed to finish.
    while (written + 42 <= kWidth * kHeight) {
        for (auto& v : run) v = static_cast<std::uint8_t>(g_random());
        coder.literals4(run).copy2({}, 10, 32);
        written += 42;
    }
    return qxfix::ZfKeyFramePayload(kWidth, kHeight, palette, coder.finish({}, static_cast<std::uint32_t>(written)));
}

qxfix::Bytes vectorFrame() {
    std::vector<std::pair<int, int>> vectors;
    for (int i = 0; i < 64; ++i) vectors.push_back({static_cast<int>(g_random() % 9) - 4, static_cast<int>(g_random() % 9) - 4});
    qxfix::Bytes body = qxfix::ZfPackVectors(vectors);
    for (int i = 0; i < 64 * 16; ++i) body.push_back(static_cast<std::uint8_t>(g_random()));
    std::array<int, 16> choice{};
    for (int i = 0; i < 64; ++i) {
        for (auto& c : choice) c = static_cast<int>(g_random() % 4);
        const qxfix::Bytes f = qxfix::ZfFourColourBlock({1, 2, 3, 4}, choice);
        body.insert(body.end(), f.begin(), f.end());
    }
    std::vector<std::uint32_t> indices;
    // One index per 4 x 4 cell, 80 * 60 = 4,800 in all, each below 3 * 64 = 192 to stay within the
    // vectors, raw blocks and four-colour blocks written above.
    for (int i = 0; i < (kWidth / 4) * (kHeight / 4); ++i) indices.push_back(g_random() % 192);
    const qxfix::Bytes packed = qxfix::ZfPackIndices(indices, 8);
    body.insert(body.end(), packed.begin(), packed.end());
    return qxfix::ZfVectorFramePayload(64, 64, 64, 8, body);
}

std::vector<qxfix::ZfLevel> someLevels() {
    std::vector<qxfix::ZfLevel> levels;
    // Positions rise strictly from 1, 2 or 3 and end by 20: a start of 3 with steps of 4 gives 3,
    // 7, 11, 15, 19.
    for (int scan = 1 + static_cast<int>(g_random() % 3); scan <= 20; scan += 1 + static_cast<int>(g_random() % 4))
        levels.push_back({scan, static_cast<int>(g_random() % 4) + 1});
    return levels;
}

qxfix::Bytes type3Frame() {
    qxfix::Bytes stream;
    for (int mb = 0; mb < (kWidth / 16) * (kHeight / 16); ++mb) {
        std::vector<std::pair<int, std::vector<qxfix::ZfLevel>>> blocks;
        for (int b = 0; b < 6; ++b) blocks.push_back({static_cast<int>(g_random() % 64), someLevels()});
        const qxfix::Bytes m = qxfix::ZfMacroblockType3(blocks);
        stream.insert(stream.end(), m.begin(), m.end());
    }
    return qxfix::ZfTransformFramePayload(kWidth, kHeight, 80, 0, stream);
}

// One macroblock in four is a motion copy.
qxfix::Bytes type4Frame() {
    qxfix::ZfBitsMsb bits;
    for (int mb = 0; mb < (kWidth / 16) * (kHeight / 16); ++mb) {
        if (mb % 4 == 3) {
            qxfix::ZfEncodeMotionType4(bits, 0, 0);
            continue;
        }
        // A single 0 bit goes ahead of the six blocks of a coded macroblock.
        bits.put(0, 1);
        for (int b = 0; b < 6; ++b) qxfix::ZfEncodeBlockType4(bits, b >= 4, static_cast<int>(g_random() % 9) - 4, someLevels());
    }
    return qxfix::ZfTransformFramePayload(kWidth, kHeight, 80, 0, bits.bytes());
}

void run(benchmark::State& state, int type, const qxfix::Bytes& payload) {
    Movie m;
    const qxfix::Bytes key = keyFrame();
    // Vector frames build on a picture already decoded, so a key frame is put in place once,
    // before timing starts.
    if (type == 2) ZfDecodeFrame(*m.ctx, {key, 1});
    for (auto _ : state) {
        ZfDecodeFrame(*m.ctx, {payload, type});
        benchmark::DoNotOptimize(m.a.data());
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ZfKeyFrame(benchmark::State& state) { run(state, 1, keyFrame()); }
void BM_ZfVectorFrame(benchmark::State& state) { run(state, 2, vectorFrame()); }
void BM_ZfType3Frame(benchmark::State& state) { run(state, 3, type3Frame()); }
void BM_ZfType4Frame(benchmark::State& state) { run(state, 4, type4Frame()); }
BENCHMARK(BM_ZfKeyFrame);
BENCHMARK(BM_ZfVectorFrame);
BENCHMARK(BM_ZfType3Frame);
BENCHMARK(BM_ZfType4Frame);

} // namespace
