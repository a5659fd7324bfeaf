// The order of a container's contents through the packets that fill and change it (0x25, 0x3C,
// 0x1D, 0x1A), checked after every packet against a plain list kept by the rule of the container's
// graphic: vendor stock (11000) by x rising, graphic 4006 by y falling, spellbooks by amount, any
// other newest first. The graphic changes under the contents too, so a rule meets a list another
// rule made.
#include "net/DispatchTable.h"
#include "support/WorldPackets.h"
#include "world/ObjectManager.h"
#include "world/Objects.h"
#include "world/WorldFixture.h"

#include <algorithm>
#include <random>
#include <vector>

namespace {

using namespace worldtest;

constexpr int kStock = 11000;
constexpr std::uint32_t kBox = kItemSerialBit | 1;

void dispatch(const Bytes& packet) { GetPacketHandler(packet[0])(qxtest::AsHandled(packet)); }

struct Held {
    std::uint32_t serial = 0;
    int x = 0, y = 0, amount = 1;
};

// The contents as a walk from the first item places each new one.
struct OrderModel {
    std::vector<Held> items;

    void Remove(std::uint32_t serial) {
        std::erase_if(items, [&](const Held& h) { return h.serial == serial; });
    }
    void Put(int graphic, const Held& h) {
        Remove(h.serial);
        const auto goesBefore = [&](const Held& there) {
            if (graphic == kStock) return there.x >= h.x;
            if (graphic == kSortedBox) return there.y <= h.y;
            if (graphic == kSpellbook) return there.amount >= h.amount;
            return true;
        };
        items.insert(std::find_if(items.begin(), items.end(), goesBefore), h);
    }
    std::vector<std::uint32_t> Serials() const {
        std::vector<std::uint32_t> out;
        for (const Held& h : items) out.push_back(h.serial);
        return out;
    }
};

std::vector<std::uint32_t> contentSerials(const CContainerObj* c) {
    std::vector<std::uint32_t> out;
    for (const CObj* o = c->contents.head; o; o = c->contents.Next(o)) out.push_back(static_cast<const CDynamicObj*>(o)->serial);
    return out;
}

TEST_F(World, SortingContainersPlaceEachItemAsAWalkFromTheFirstWould) {
    std::mt19937 random(20261218);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const int graphics[] = {kStock, kSortedBox, kSpellbook, kBackpack};
    // Made as a backpack (a container by its tile data), then given the stock's graphic.
    dispatch(qxtest::GroundItemPacket(kBox, kBackpack, 100, 101));
    auto* box = static_cast<CContainerObj*>(CObjectManager::FindObject(kBox));
    ASSERT_TRUE(box && box->IsContainerLike());
    int graphic = kStock;
    dispatch(qxtest::GroundItemPacket(kBox, graphic, 100, 101));
    OrderModel model;
    const auto held = [&] {
        // Few places and amounts, so that many items share a key.
        return Held{kItemSerialBit | static_cast<std::uint32_t>(0x100 + pick(160)), pick(6), pick(6), 1 + pick(6)};
    };
    const auto put = [&](const Held& h) {
        dispatch(qxtest::ContainerAddPacket({h.serial, kPlain, 0, static_cast<std::uint16_t>(h.amount),
                                             static_cast<std::uint16_t>(h.x), static_cast<std::uint16_t>(h.y), kBox, 0}));
        model.Put(graphic, h);
    };
    for (int step = 0; step < 4000; ++step) {
        const int what = pick(100);
        if (what < 62 || model.items.empty()) {
            put(held());
        } else if (what < 80) {
            const std::uint32_t gone = model.items[static_cast<std::size_t>(pick(static_cast<int>(model.items.size())))].serial;
            dispatch(qxtest::DeletePacket(gone));
            model.Remove(gone);
        } else if (what < 88) {
            // Taken out onto the ground.
            const std::uint32_t out = model.items[static_cast<std::size_t>(pick(static_cast<int>(model.items.size())))].serial;
            dispatch(qxtest::GroundItemPacket(out, kPlain, 101, 101));
            model.Remove(out);
        } else if (what < 97) {
            graphic = graphics[pick(4)];
            dispatch(qxtest::GroundItemPacket(kBox, graphic, 100, 101));
        } else {
            // A contents packet empties the container first.
            std::vector<qxtest::ContainedItem> records;
            model.items.clear();
            for (int i = pick(12); i >= 0; --i) {
                const Held h = held();
                records.push_back({h.serial, kPlain, 0, static_cast<std::uint16_t>(h.amount), static_cast<std::uint16_t>(h.x),
                                   static_cast<std::uint16_t>(h.y), kBox, 0});
                model.Put(graphic, h);
            }
            dispatch(qxtest::ContentsPacket(records));
        }
        ASSERT_EQ(box, CObjectManager::FindObject(kBox));
        ASSERT_EQ(contentSerials(box), model.Serials()) << "step " << step << ", graphic " << graphic;
        ASSERT_EQ(box->contents.count, model.items.size());
    }
}

} // namespace
