#include "support/ShardItems.h"

#include "core/ByteOrder.h"
#include "fixtures/ContainerArt.h"

namespace qxtest {
namespace {

constexpr std::uint32_t kGround = 0xFFFFFFFF;
constexpr std::uint16_t kNoPlace = 0xFFFF;
// Where an item dropped into a container without a place goes.
constexpr std::uint16_t kDefaultX = 70, kDefaultY = 70;

// The pile graphics of the fixture items: a pile takes a pile of its graphic and hue.
bool isPile(const ShardItem& pile, const ShardItem& dropped) {
    using namespace qxfix::containers;
    const bool pileGraphic = pile.graphic == kCoins || pile.graphic == kArrows;
    return pileGraphic && pile.graphic == dropped.graphic && pile.hue == dropped.hue;
}

} // namespace

Bytes OpenContainerPacket(std::uint32_t serial, std::uint16_t gumpArt) {
    Bytes b{0x24};
    put32(b, serial);
    put16(b, gumpArt);
    return b;
}

Bytes ItemPacket(const ShardItem& i) {
    if (i.layer != 0) return EquipPacket(i.serial, i.graphic, i.layer, i.container, i.hue);
    if (i.container != 0)
        return ContainerAddPacket({i.serial, i.graphic, 0, i.amount, i.x, i.y, i.container, i.hue});
    WorldItem w;
    w.serial = i.serial;
    w.graphic = i.graphic;
    w.amount = i.amount > 1 ? i.amount : 0;
    w.x = i.x;
    w.y = i.y;
    w.z = i.z;
    w.hue = i.hue;
    return WorldItemPacket(w);
}

void ItemResponder::Reset(int startX, int startY, int startZ) {
    using namespace qxfix::containers;
    std::lock_guard lock(mutex_);
    const auto at = [&](int dx, int dy) {
        return std::pair{static_cast<std::uint16_t>(startX + dx), static_cast<std::uint16_t>(startY + dy)};
    };
    const auto z = static_cast<std::int8_t>(startZ);
    items_.clear();
    inHand_.reset();
    dropContainers_.clear();
    const auto put = [&](ShardItem i) { items_[i.serial] = i; };
    const auto [packX, packY] = at(-2, 0);
    put({kGroundBackpackSerial, static_cast<std::uint16_t>(kBackpack), 1, 0, 0, packX, packY, z});
    const std::uint32_t in = kGroundBackpackSerial;
    put({kBackpackCoinsSerial, static_cast<std::uint16_t>(kCoins), 500, 0, in, 60, 80, 0});
    put({0x40000102, static_cast<std::uint16_t>(kBottle), 1, kBottleHue, in, 100, 90, 0});
    put({0x40000103, static_cast<std::uint16_t>(kCloak), 1, kCloakHue, in, 130, 100, 0});
    put({0x40000104, static_cast<std::uint16_t>(kArrows), 10, 0, in, 70, 120, 0});
    const auto [coinX, coinY] = at(-1, 1);
    put({kGroundCoinsSerial, static_cast<std::uint16_t>(kCoins), 500, 0, 0, coinX, coinY, z});
    const auto [bottleX, bottleY] = at(0, -2);
    put({kBoltedBottleSerial, static_cast<std::uint16_t>(kBottle), 1, kBottleHue, 0, bottleX, bottleY, z});
    const auto [tableX, tableY] = at(2, -2);
    put({kTableSerial, static_cast<std::uint16_t>(kTable), 1, 0, 0, tableX, tableY, z});
}

void ItemResponder::Enter(TestShard& shard) {
    std::lock_guard lock(mutex_);
    for (const auto& [serial, item] : items_)
        if (item.container == 0 || item.layer != 0) shard.SendPacket(ItemPacket(item));
}

void ItemResponder::Wear(const ShardItem& item) {
    std::lock_guard lock(mutex_);
    items_[item.serial] = item;
}

bool ItemResponder::Answer(TestShard& shard, const Bytes& packet) {
    const std::uint8_t* p = packet.data();
    if (p[0] == 0x06 && packet.size() == 5) {
        const std::uint32_t serial = ReadBE32(p + 1);
        const std::optional<ShardItem> pack = Find(serial);
        if (!pack || pack->graphic != qxfix::containers::kBackpack) return false;
        shard.SendPacket(OpenContainerPacket(serial, qxfix::containers::kBackpackArt));
        shard.SendPacket(BackpackContents(serial));
        return true;
    }
    std::lock_guard lock(mutex_);
    if (p[0] == 0x13 && packet.size() == 10) {
        WearInHand(shard, ReadBE32(p + 1), p[5], ReadBE32(p + 6));
        return true;
    }
    if (p[0] == 0x07 && packet.size() == 7) {
        PickUp(shard, ReadBE32(p + 1), ReadBE16(p + 5));
        return true;
    }
    if (p[0] == 0x08 && packet.size() == 14) {
        Drop(shard, ReadBE32(p + 1), ReadBE16(p + 5), ReadBE16(p + 7), static_cast<std::int8_t>(p[9]),
             ReadBE32(p + 10));
        return true;
    }
    return false;
}

void ItemResponder::PickUp(TestShard& shard, std::uint32_t serial, std::uint16_t amount) {
    const auto it = items_.find(serial);
    if (serial == kBoltedBottleSerial || it == items_.end() || inHand_) {
        const std::uint8_t reason = serial == kBoltedBottleSerial ? kBoltedReason : inHand_ ? 4 : 0;
        const Bytes refused{0x27, reason};
        shard.SendPacket(refused);
        return;
    }
    ShardItem taken = it->second;
    items_.erase(it);
    if (amount != 0 && amount < taken.amount) {
        // The rest stays where the pile lay, as a pile of its own.
        ShardItem rest = taken;
        rest.serial = nextSerial_++;
        rest.amount = static_cast<std::uint16_t>(taken.amount - amount);
        items_[rest.serial] = rest;
        shard.SendPacket(ItemPacket(rest));
        taken.amount = amount;
    }
    inHand_ = taken;
}

void ItemResponder::WearInHand(TestShard& shard, std::uint32_t serial, std::uint8_t layer, std::uint32_t mobile) {
    if (!inHand_ || inHand_->serial != serial || layer == 0) {
        const Bytes refused{0x28, 0, 0, 0, 0};
        shard.SendPacket(refused);
        return;
    }
    ShardItem item = *inHand_;
    inHand_.reset();
    item.container = mobile;
    item.layer = layer;
    items_[serial] = item;
    shard.SendPacket(ItemPacket(item));
}

void ItemResponder::Drop(TestShard& shard, std::uint32_t serial, std::uint16_t x, std::uint16_t y, std::int8_t z,
                         std::uint32_t container) {
    if (!inHand_ || inHand_->serial != serial) {
        const Bytes refused{0x28, 0, 0, 0, 0};
        shard.SendPacket(refused);
        return;
    }
    const ShardItem original = *inHand_;
    ShardItem item = original;
    inHand_.reset();
    item.layer = 0;
    const Bytes accepted{0x29};
    if (container == kGround) {
        item.container = 0;
        item.x = x;
        item.y = y;
        item.z = z;
        items_[serial] = item;
        shard.SendPacket(accepted);
        shard.SendPacket(ItemPacket(item));
        return;
    }
    const auto target = items_.find(container);
    using namespace qxfix::containers;
    if ((target != items_.end() && target->second.graphic == kBackpack) || dropContainers_.count(container)) {
        item.container = container;
        item.x = x == kNoPlace ? kDefaultX : x;
        item.y = y == kNoPlace ? kDefaultY : y;
        item.z = 0;
        items_[serial] = item;
        shard.SendPacket(accepted);
        shard.SendPacket(ItemPacket(item));
        return;
    }
    if (target != items_.end() && isPile(target->second, item)) {
        ShardItem& pile = target->second;
        pile.amount = static_cast<std::uint16_t>(pile.amount + item.amount);
        shard.SendPacket(accepted);
        shard.SendPacket(ItemPacket(pile));
        return;
    }
    // Nowhere to put it (a mobile, or something that takes nothing): back where it lay.
    items_[serial] = original;
    const Bytes refused{0x28, 0, 0, 0, 0};
    shard.SendPacket(refused);
    shard.SendPacket(ItemPacket(original));
}

void ItemResponder::AddDropContainer(std::uint32_t serial) {
    std::lock_guard lock(mutex_);
    dropContainers_.insert(serial);
}

std::optional<ShardItem> ItemResponder::Find(std::uint32_t serial) const {
    std::lock_guard lock(mutex_);
    const auto it = items_.find(serial);
    if (it == items_.end()) return std::nullopt;
    return it->second;
}

std::optional<ShardItem> ItemResponder::InHand() const {
    std::lock_guard lock(mutex_);
    return inHand_;
}

Bytes ItemResponder::BackpackContents(std::uint32_t backpack) const {
    std::lock_guard lock(mutex_);
    std::vector<ContainedItem> contents;
    for (const auto& [serial, i] : items_)
        if (i.container == backpack && i.layer == 0)
            contents.push_back({i.serial, i.graphic, 0, i.amount, i.x, i.y, i.container, i.hue});
    return ContentsPacket(contents);
}

} // namespace qxtest
