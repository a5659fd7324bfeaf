// The incoming stream's Huffman decoder over a recorded-shape stream of world packets, beside
// zlib's inflate producing the same bytes.
#include "net/Huffman.h"

#include "support/TestShard.h"
#include "support/WorldPackets.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace {

using qxtest::Bytes;

// What a shard sends about a busy place: mobiles coming in with their clothes, moving, items on
// the ground, and deletions, each packet compressed on its own as the server sends it.
struct Stream {
    // Both hold the same packets in the same order, end to end, so decoding the whole of
    // compressed must give plain.
    Bytes plain, compressed;
};

// Built on the first call and kept for the process, so both benchmarks work on identical bytes.
const Stream& worldStream() {
    static const Stream stream = [] {
        Stream s;
        // The fixed seed makes the stream the same in every run, which keeps results comparable.
        std::mt19937 rng(21);
        const auto add = [&s](const Bytes& packet) {
            s.plain.insert(s.plain.end(), packet.begin(), packet.end());
            const Bytes c = qxtest::HuffmanCompress(packet);
            s.compressed.insert(s.compressed.end(), c.begin(), c.end());
        };
        // The size is tested between packets, so the last one is added whole and plain may end a
        // little past 1,048,576 bytes.
        while (s.plain.size() < (1u << 20)) {
            const std::uint32_t serial = 0x1000 + rng() % 4000;
            qxtest::MobileRecord m{serial, static_cast<std::uint16_t>(400 + rng() % 2),
                                   static_cast<std::uint16_t>(1500 + rng() % 40),
                                   static_cast<std::uint16_t>(1600 + rng() % 40), 0,
                                   static_cast<std::uint8_t>(rng() % 8), 0, 0, 1};
            // The four kinds are about equally frequent by count, not by bytes.
            switch (rng() % 4) {
            case 0: {
                std::vector<qxtest::WornItem> worn;
                for (std::uint8_t layer : {4, 5, 20, 22})
                    worn.push_back({0x40000000u | (serial << 4) | layer, static_cast<std::uint16_t>(0x1500 + layer), layer});
                add(qxtest::MobileIncomingPacket(m, worn));
                break;
            }
            case 1: add(qxtest::MobileMovingPacket(m)); break;
            case 2: {
                qxtest::WorldItem item;
                // The high bit keeps item serials apart from those of the mobiles: 0x1234 becomes
                // 0x40001234.
                item.serial = 0x40000000u | serial;
                item.graphic = static_cast<std::uint16_t>(0x0E00 + rng() % 64);
                item.x = m.x;
                item.y = m.y;
                add(qxtest::WorldItemPacket(item));
                break;
            }
            default: add(qxtest::DeletePacket(serial)); break;
            }
        }
        return s;
    }();
    return stream;
}

// Takes the decoded size of one pass, not the packed size, so the two decoders compare by what
// they produce. The counter uses megabytes of 1,000,000 bytes.
void setOutputRate(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["MB/s out"] =
        benchmark::Counter(static_cast<double>(state.iterations() * bytes) / 1e6, benchmark::Counter::kIsRate);
}

void BM_HuffmanWorldStream(benchmark::State& state) {
    const Stream& s = worldStream();
    std::vector<std::uint8_t> out(s.plain.size());
    for (auto _ : state) {
        const HuffmanDecodeResult r = HuffmanDecode(s.compressed, 0, out);
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
    // One more decode, outside the timed loop, checks both the length and the content, so a fast
    // but wrong decoder reports an error and not a rate.
    if (HuffmanDecode(s.compressed, 0, out).produced != static_cast<int>(s.plain.size()) || out != s.plain)
        state.SkipWithError("the decoder did not give the stream back");
    setOutputRate(state, s.plain.size());
}
BENCHMARK(BM_HuffmanWorldStream);

void BM_ZlibInflateWorldStream(benchmark::State& state) {
    const Stream& s = worldStream();
    // compressBound gives the worst-case size for the buffer; compress2 then replaces packedSize
    // with the length it really wrote, and only that much is inflated. The stream is packed as one
    // piece here, where the Huffman one is packed packet by packet.
    uLongf packedSize = compressBound(static_cast<uLong>(s.plain.size()));
    std::vector<Bytef> packed(packedSize);
    compress2(packed.data(), &packedSize, s.plain.data(), static_cast<uLong>(s.plain.size()), Z_DEFAULT_COMPRESSION);
    std::vector<Bytef> out(s.plain.size());
    for (auto _ : state) {
        // uncompress reads this as the room in the buffer and overwrites it with the length
        // produced, so it is set afresh on every pass.
        uLongf outSize = static_cast<uLongf>(out.size());
        uncompress(out.data(), &outSize, packed.data(), packedSize);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setOutputRate(state, s.plain.size());
}
BENCHMARK(BM_ZlibInflateWorldStream);

} // namespace
