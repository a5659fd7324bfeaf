// Streams of one kind of packet that a hostile server repeats, through the dispatch and then one
// frame: move rejects, entries into the world, player updates each followed by a map change, player
// updates across the band's edge at x 5120, death states over a world of 20,000 items, season
// changes and walk-to requests. Each grows about linearly with the stream. The last argument of
// each is one megabyte of the packet, run once: run it alone under /usr/bin/time -v for the whole
// process's CPU time and peak memory.
#include "core/CApp.h"
#include "core/LanguageManager.h"
#include "gumps/GumpManager.h"
#include "gumps/TextManager.h"
#include "platform/clock.h"
#include "render/FontManager.h"
#include "render/UnicodeFont.h"
#include "support/LoginShard.h"
#include "support/StatusPackets.h"
#include "support/TestEnvironment.h"
#include "support/WalkResponder.h"
#include "support/WorldPackets.h"
#include "support/WorldScene.h"
#include "world/ObjectManager.h"
#include "world/PathManager.h"

#include "BenchPackets.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using qxbench::Dispatch;
using qxtest::Bytes;
namespace w = qxfix::world;

constexpr std::int64_t kMegabyte = 1 << 20;

struct Stream : qxbench::TextWorld {
    // The packets through the dispatch, then a frame.
    static void Play(benchmark::State& state, const std::vector<Bytes>& packets) {
        for (auto _ : state) {
            for (const Bytes& p : packets) Dispatch(p);
            CApp::Update(true);
        }
        state.counters["packets"] = static_cast<double>(packets.size());
    }
};

// The stream's length: a count of packets, or (past kMegabyte - 1) that many bytes of them.
int Count(const benchmark::State& state, std::size_t packetBytes) {
    const std::int64_t n = state.range(0);
    return static_cast<int>(n >= kMegabyte ? n / static_cast<std::int64_t>(packetBytes) : n);
}

std::uint16_t FarX(int i) { return static_cast<std::uint16_t>(w::kStartX + (i % 2) * 100); }

void Lengths(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
}
void OneMegabyte(benchmark::internal::Benchmark* b) {
    b->Arg(kMegabyte)->Iterations(1)->Unit(benchmark::kMillisecond);
}

// Move rejects that put the player 100 tiles away and back.
void BM_MoveRejectsFarApart(benchmark::State& state) {
    Stream s;
    std::vector<Bytes> packets;
    for (int i = 0, n = Count(state, 8); i < n; ++i)
        packets.push_back(qxtest::MoveRejectPacket(0, FarX(i), w::kStartY, 2, w::kStartZ));
    Stream::Play(state, packets);
}
BENCHMARK(BM_MoveRejectsFarApart)->Apply(Lengths);
BENCHMARK(BM_MoveRejectsFarApart)->Apply(OneMegabyte);

// The player entering the world again and again, 100 tiles away and back.
void BM_EnterWorldInTheWorld(benchmark::State& state) {
    Stream s;
    std::vector<Bytes> packets;
    for (int i = 0, n = Count(state, 37); i < n; ++i) {
        qxtest::EnterWorld e;
        e.serial = s.player->serial;
        e.x = FarX(i);
        packets.push_back(qxtest::EnterWorldPacket(e));
    }
    Stream::Play(state, packets);
}
BENCHMARK(BM_EnterWorldInTheWorld)->Apply(Lengths);
BENCHMARK(BM_EnterWorldInTheWorld)->Apply(OneMegabyte);

Bytes MapChangePacket(std::uint8_t map) {
    Bytes b{0x76};
    for (int i = 0; i < 3; ++i) qxtest::put16(b, 0);
    qxtest::put8(b, map);
    for (const std::uint16_t v : {0, 0, 6144, 4096}) qxtest::put16(b, v);
    return b;
}

qxtest::MobileRecord PlayerAt(const CPlayerMobile* p, int x) {
    qxtest::MobileRecord m;
    m.serial = p->serial;
    m.body = 400;
    m.x = static_cast<std::uint16_t>(x);
    m.y = static_cast<std::uint16_t>(w::kStartY);
    m.z = static_cast<std::int8_t>(w::kStartZ);
    return m;
}

// A player update 100 tiles away and back, each followed by a map change.
void BM_PlayerUpdatesWithMapChanges(benchmark::State& state) {
    Stream s;
    std::vector<Bytes> packets;
    for (int i = 0, n = Count(state, 19 + 16) * 2; i < n; i += 2) {
        packets.push_back(qxtest::PlayerUpdatePacket(PlayerAt(s.player, FarX(i / 2))));
        packets.push_back(MapChangePacket(0));
    }
    Stream::Play(state, packets);
}
BENCHMARK(BM_PlayerUpdatesWithMapChanges)->Apply(Lengths);
BENCHMARK(BM_PlayerUpdatesWithMapChanges)->Apply(OneMegabyte);

// Player updates at x 5119 and 5120 in turn: each crosses the band's edge.
void BM_PlayerUpdatesAcrossTheBandsEdge(benchmark::State& state) {
    Stream s;
    std::vector<Bytes> packets;
    for (int i = 0, n = Count(state, 19); i < n; ++i)
        packets.push_back(qxtest::PlayerUpdatePacket(PlayerAt(s.player, 5119 + i % 2)));
    Stream::Play(state, packets);
}
BENCHMARK(BM_PlayerUpdatesAcrossTheBandsEdge)->Apply(Lengths);
BENCHMARK(BM_PlayerUpdatesAcrossTheBandsEdge)->Apply(OneMegabyte);

// Death states over a world of 20,000 items lying about the player.
void BM_DeathStatesOverManyItems(benchmark::State& state) {
    Stream s;
    for (std::uint32_t i = 0; i < 20000; ++i)
        Dispatch(qxtest::GroundItemPacket(0x40010000 + i, 0x0EED, w::kStartX - 10 + static_cast<int>(i % 20),
                                          w::kStartY - 10 + static_cast<int>(i / 20 % 20), w::kStartZ));
    std::vector<Bytes> packets;
    for (int i = 0, n = Count(state, 2); i < n; ++i) packets.push_back(qxtest::DeathStatePacket(0));
    Stream::Play(state, packets);
}
BENCHMARK(BM_DeathStatesOverManyItems)->Apply(Lengths);
BENCHMARK(BM_DeathStatesOverManyItems)->Apply(OneMegabyte);

// Season changes, each to another season.
void BM_SeasonChangesInTurn(benchmark::State& state) {
    Stream s;
    std::vector<Bytes> packets;
    for (int i = 0, n = Count(state, 3); i < n; ++i)
        packets.push_back(qxtest::SeasonPacket(static_cast<std::uint8_t>(i % 4), 0));
    Stream::Play(state, packets);
}
BENCHMARK(BM_SeasonChangesInTurn)->Apply(Lengths);
BENCHMARK(BM_SeasonChangesInTurn)->Apply(OneMegabyte);

// Walk-to requests for a place too far to be reached within the search's limit.
void BM_WalkToFarAway(benchmark::State& state) {
    Stream s;
    std::vector<Bytes> packets;
    for (int i = 0, n = Count(state, 7); i < n; ++i) packets.push_back(qxtest::WalkToPacket(w::kStartX + 200, w::kStartY, 0));
    Stream::Play(state, packets);
    state.counters["expansions"] = PathManager::Expansions();
}
BENCHMARK(BM_WalkToFarAway)->Apply(Lengths);
BENCHMARK(BM_WalkToFarAway)->Apply(OneMegabyte);

} // namespace
