// Streams of packets into a vendor's stock and shop through the dispatch: items (0x25) into a
// closed stock and a closed spellbook, each in the order that takes a walk from the first item
// longest (every new one goes last); items into the stock of an open shop, a frame drawn every 100
// packets; shop prices (0x74) again and again for a stock of many items; a sell list (0x9E) again
// and again for the vendor's open sell window; a full container whose graphic turns from one
// sorting to another before each item. "items" is what the container holds at the end.
// Peak memory: run one benchmark alone under /usr/bin/time -v (--benchmark_filter).
#include "fixtures/ShopArt.h"
#include "fixtures/SpellbookArt.h"
#include "fixtures/WorldWriter.h"
#include "gumps/Gump.h"
#include "gumps/GumpManager.h"
#include "render/FontManager.h"
#include "render/Surfaces.h"
#include "support/ShardItems.h"
#include "support/ShardShop.h"
#include "support/WorldPackets.h"
#include "support/WorldScene.h"
#include "world/ObjectManager.h"
#include "world/Objects.h"

#include "BenchPackets.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using qxbench::Dispatch;
using qxtest::Bytes;
namespace w = qxfix::world;

constexpr std::uint32_t kVendor = 0x00020000, kStock = 0x40400000, kBook = 0x40400001, kItems = 0x40500000;

// The world with a vendor holding a stock beside the player and a spellbook on the ground.
struct World : qxbench::World {
    World() {
        qxtest::MobileRecord m;
        m.serial = kVendor;
        m.body = 400;
        m.x = static_cast<std::uint16_t>(w::kStartX + 1);
        m.y = static_cast<std::uint16_t>(w::kStartY);
        Dispatch(qxtest::MobileIncomingPacket(m, {{kStock, qxfix::shop::kStockGraphic, 26, 0}}));
        Dispatch(qxtest::GroundItemPacket(kBook, qxfix::spellbooks::kSpellbookGraphic, w::kStartX - 1, w::kStartY));
    }
    ~World() { qxbench::CloseAll(); }
};

// Item i into the container, placed (or numbered, in a spellbook) after every item before it.
Bytes Into(std::uint32_t container, int i) {
    const auto key = static_cast<std::uint16_t>(i % 60000);
    return qxtest::ContainerAddPacket({kItems + static_cast<std::uint32_t>(i), 0x0EED, 0, key, key, 1, container, 0});
}

std::size_t Held(std::uint32_t serial) {
    const CDynamicObj* o = CObjectManager::FindObject(serial);
    return o && o->IsContainerLike() ? static_cast<const CContainerObj*>(o)->contents.count : 0;
}

void DrawFrame() { CGumpManager::DrawAllGumps(ScreenRect{0, 0, g_screenWidth, g_screenHeight}, false); }

void Fill(benchmark::State& state, std::uint32_t container, bool shopOpen) {
    World world;
    const int n = static_cast<int>(state.range(0));
    std::vector<Bytes> packets;
    for (int i = 0; i < n; ++i) packets.push_back(Into(container, i));
    std::size_t items = 0;
    for (auto _ : state) {
        if (shopOpen) Dispatch(qxtest::OpenContainerPacket(kVendor, 48));
        for (int i = 0; i < n; ++i) {
            Dispatch(packets[static_cast<std::size_t>(i)]);
            if (shopOpen && i % 100 == 99) DrawFrame();
        }
        state.PauseTiming();
        items = Held(container);
        // Closing the shop empties the stock; a closed container is emptied by a contents packet.
        CGumpManager::CloseAllGumps();
        CGumpManager::DrainDeferredDeletes();
        Dispatch(qxtest::ContentsPacket({{kItems, 0x0EED, 0, 1, 0, 0, container, 0}}));
        state.ResumeTiming();
    }
    state.counters["items"] = static_cast<double>(items);
}

void BM_ItemsIntoAClosedStock(benchmark::State& state) { Fill(state, kStock, false); }
BENCHMARK(BM_ItemsIntoAClosedStock)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(52428)->Unit(benchmark::kMillisecond);

void BM_SpellsIntoAClosedSpellbook(benchmark::State& state) { Fill(state, kBook, false); }
BENCHMARK(BM_SpellsIntoAClosedSpellbook)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

void BM_ItemsIntoAnOpenShop(benchmark::State& state) { Fill(state, kStock, true); }
BENCHMARK(BM_ItemsIntoAnOpenShop)->Arg(1000)->Arg(4000)->Arg(15000)->Arg(16000)->Unit(benchmark::kMillisecond);

// 8,000 price packets of one entry each for a stock of as many items as the argument.
void BM_ShopPricesForALargeStock(benchmark::State& state) {
    World world;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) Dispatch(Into(kStock, i));
    const Bytes prices = qxtest::ShopPricesPacket(kStock, {{kItems, 0, 0, 0, 7, "a sword"}});
    for (auto _ : state)
        for (int i = 0; i < 8000; ++i) Dispatch(prices);
    state.counters["items"] = static_cast<double>(Held(kStock));
}
BENCHMARK(BM_ShopPricesForALargeStock)->Arg(1000)->Arg(4000)->Arg(10000)->Arg(16000)->Unit(benchmark::kMillisecond);

// The same sell list again, as many times as the argument (34,952 of these 30-byte packets make
// 1 MB), a frame drawn every 100 packets.
void BM_SellListAgainForAnOpenShop(benchmark::State& state) {
    World world;
    const int n = static_cast<int>(state.range(0));
    const Bytes list = qxtest::SellListPacket(kVendor, {{0x40300000, 0x0EED, 5, 0, 10, "a sword"}});
    int open = 0;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            Dispatch(list);
            if (i % 100 == 99) DrawFrame();
        }
        open = qxbench::TopLevelCount();
    }
    state.counters["open"] = open;
    state.counters["bytes"] = static_cast<double>(list.size()) * n;
}
BENCHMARK(BM_SellListAgainForAnOpenShop)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(34952)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// A ground container of as many items as the argument whose graphic turns between a spellbook's
// and the stock's before every item put in: 1 MB of such pairs after the fill.
void BM_SortingChangesUnderAFullContainer(benchmark::State& state) {
    World world;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) Dispatch(Into(kBook, i));
    const Bytes book = qxtest::GroundItemPacket(kBook, qxfix::spellbooks::kSpellbookGraphic, w::kStartX - 1, w::kStartY);
    const Bytes stock = qxtest::GroundItemPacket(kBook, qxfix::shop::kStockGraphic, w::kStartX - 1, w::kStartY);
    const std::size_t pair = book.size() + Into(kBook, 0).size();
    const int pairs = static_cast<int>((1 << 20) / pair / 2);
    for (auto _ : state)
        for (int i = 0; i < pairs; ++i) {
            Dispatch(i % 2 ? book : stock);
            Dispatch(Into(kBook, n + i % 1000));
        }
    state.counters["items"] = static_cast<double>(Held(kBook));
    state.counters["pairs"] = pairs;
}
BENCHMARK(BM_SortingChangesUnderAFullContainer)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

} // namespace
