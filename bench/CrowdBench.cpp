// Streams of 1,000 to 16,000 packets that a busy or hostile server sends, through the dispatch and
// the frame: effects made and run out, moving effects ticked and drawn, effects on one mobile,
// speech over many mobiles, player updates and season changes, and the same party list again.
// Each should grow about linearly with the stream; "alive" and "sent" count what it left.
#include "core/CApp.h"
#include "gumps/Gump.h"
#include "gumps/GumpManager.h"
#include "gumps/TextManager.h"
#include "net/DispatchTable.h"
#include "world/WorldSeams.h"
#include "core/LanguageManager.h"
#include "platform/clock.h"
#include "render/FontManager.h"
#include "render/UnicodeFont.h"
#include "support/ShardParty.h"
#include "support/ShardSpeech.h"
#include "support/TestEnvironment.h"
#include "support/WorldPackets.h"
#include "support/WorldScene.h"
#include "windows/PartyList.h"
#include "world/ObjectManager.h"

#include "BenchPackets.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using qxbench::Dispatch;
using qxbench::TopLevelCount;

using qxtest::Bytes;
namespace w = qxfix::world;

constexpr std::uint32_t kFirstMobile = 0x2000;

struct Crowd : qxbench::TextWorld {
    void AddMobiles(int count) {
        for (int i = 0; i < count; ++i)
            scene.AddMobile(kFirstMobile + static_cast<std::uint32_t>(i), 400, w::kStartX - 8 + i % 16,
                            w::kStartY - 8 + (i / 16) % 16, w::kStartZ, i % 8);
    }
};

qxtest::GraphicEffect FixedAt(int dx, int dy, int duration) {
    qxtest::GraphicEffect e;
    e.type = 2;
    e.graphic = 0x36B0;
    e.fromX = static_cast<std::uint16_t>(w::kStartX + dx);
    e.fromY = static_cast<std::uint16_t>(w::kStartY + dy);
    e.fromZ = static_cast<std::int8_t>(w::kStartZ);
    e.speed = 10;
    e.duration = static_cast<std::uint8_t>(duration);
    return e;
}

// n fixed effects in one stream, then ticks until they have all ended.
void BM_EffectsMadeAndEnded(benchmark::State& state) {
    Crowd crowd;
    const int n = static_cast<int>(state.range(0));
    std::vector<Bytes> packets;
    for (int i = 0; i < n; ++i) packets.push_back(qxtest::GraphicEffectPacket(FixedAt(i % 9 - 4, i / 9 % 9 - 4, 20)));
    int alive = 0;
    for (auto _ : state) {
        for (const Bytes& p : packets) Dispatch(p);
        alive = TopLevelCount();
        for (int t = 0; t < 25; ++t) CGumpManager::Update();
    }
    state.counters["alive"] = alive;
}
BENCHMARK(BM_EffectsMadeAndEnded)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// n effects moving across one tile to another, then ten ticks, each drawn.
void BM_MovingEffectsTicked(benchmark::State& state) {
    Crowd crowd;
    const int n = static_cast<int>(state.range(0));
    qxtest::GraphicEffect e;
    e.type = 0;
    e.graphic = 0x36B0;
    e.fromX = e.toX = static_cast<std::uint16_t>(w::kStartX - 6);
    e.fromY = static_cast<std::uint16_t>(w::kStartY - 6);
    e.toY = static_cast<std::uint16_t>(w::kStartY + 6);
    e.speed = 0;
    const Bytes packet = qxtest::GraphicEffectPacket(e);
    int alive = 0;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) Dispatch(packet);
        alive = TopLevelCount();
        for (int t = 0; t < 10; ++t) {
            CGumpManager::Update();
            crowd.scene.Draw();
        }
        state.PauseTiming();
        CGumpManager::CloseAllEffects();
        state.ResumeTiming();
    }
    state.counters["alive"] = alive;
}
BENCHMARK(BM_MovingEffectsTicked)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// n effects fixed on one mobile in one stream, then closed.
void BM_EffectsOnOneMobile(benchmark::State& state) {
    Crowd crowd;
    crowd.AddMobiles(1);
    const int n = static_cast<int>(state.range(0));
    qxtest::GraphicEffect e = FixedAt(0, 0, 200);
    e.type = 3;
    e.source = kFirstMobile;
    const Bytes packet = qxtest::GraphicEffectPacket(e);
    int alive = 0;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) Dispatch(packet);
        alive = TopLevelCount();
        CGumpManager::CloseAllEffects();
    }
    state.counters["alive"] = alive;
}
BENCHMARK(BM_EffectsOnOneMobile)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// n speech lines (kept texts) over 1,000 mobiles, a frame drawn, then their lifetime passed.
void BM_SpeechOverACrowd(benchmark::State& state) {
    Crowd crowd;
    constexpr int kSpeakers = 1000;
    const int n = static_cast<int>(state.range(0));
    crowd.AddMobiles(kSpeakers);
    std::vector<Bytes> packets;
    for (int i = 0; i < n; ++i)
        packets.push_back(qxtest::AsciiSpeechPacket(kFirstMobile + static_cast<std::uint32_t>(i % kSpeakers), 400, 10,
                                                    0, 3, "someone", "Hail and well met"));
    int alive = 0;
    for (auto _ : state) {
        for (const Bytes& p : packets) Dispatch(p);
        alive = TopLevelCount();
        crowd.scene.Redraw();
        crowd.clock->advance(60000);
        CGumpManager::Update();
    }
    state.counters["alive"] = alive;
}
BENCHMARK(BM_SpeechOverACrowd)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// n player updates, each a tile further along a line and back, then one frame.
void BM_PlayerUpdates(benchmark::State& state) {
    Crowd crowd;
    const int n = static_cast<int>(state.range(0));
    std::vector<Bytes> packets;
    for (int i = 0; i < n; ++i) {
        qxtest::MobileRecord m;
        m.serial = crowd.player->serial;
        m.body = 400;
        m.x = static_cast<std::uint16_t>(w::kStartX + i % 40);
        m.y = static_cast<std::uint16_t>(w::kStartY);
        m.z = static_cast<std::int8_t>(w::kStartZ);
        packets.push_back(qxtest::PlayerUpdatePacket(m));
    }
    for (auto _ : state) {
        for (const Bytes& p : packets) Dispatch(p);
        CApp::Update(true);
    }
}
BENCHMARK(BM_PlayerUpdates)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// n season changes, each to another season, then one frame.
void BM_SeasonChanges(benchmark::State& state) {
    Crowd crowd;
    const int n = static_cast<int>(state.range(0));
    std::vector<Bytes> packets;
    for (int i = 0; i < n; ++i) packets.push_back(qxtest::SeasonPacket(static_cast<std::uint8_t>(i % 4), 0));
    for (auto _ : state) {
        for (const Bytes& p : packets) Dispatch(p);
        CApp::Update(true);
    }
}
BENCHMARK(BM_SeasonChanges)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

std::size_t g_sends = 0;
void countSend(std::span<std::uint8_t>) { ++g_sends; }

// n copies of one list of ten members in range.
void BM_SamePartyList(benchmark::State& state) {
    Crowd crowd;
    crowd.AddMobiles(9);
    SetWorldPacketSink(&countSend);
    std::vector<std::uint32_t> members{crowd.player->serial};
    for (std::uint32_t i = 0; i < 9; ++i) members.push_back(kFirstMobile + i);
    const Bytes packet = qxtest::PartyMemberListPacket(members);
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        g_sends = 0;
        for (int i = 0; i < n; ++i) Dispatch(packet);
    }
    state.counters["sent"] = static_cast<double>(g_sends);
    SetWorldPacketSink(nullptr);
    g_partyList = PartyList{};
}
BENCHMARK(BM_SamePartyList)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

} // namespace
