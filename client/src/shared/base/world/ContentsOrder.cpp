#include "world/ContentsOrder.h"

#include "world/Objects.h"

#include <iterator>
#include <memory>

namespace {

std::int32_t keyOf(ContentsOrder order, int x, int y, int amount) {
    switch (order) {
    case ContentsOrder::ByX: return x;
    case ContentsOrder::ByYDown: return -y;
    case ContentsOrder::ByAmount: return amount;
    case ContentsOrder::None: break;
    }
    return 0;
}

CDynamicObj* dynamic(CObj* o) { return static_cast<CDynamicObj*>(o); }

// Walks of the contents after an order change, in items, that cost about what taking the leaders
// does for each item they hold.
constexpr std::uint64_t kWalksPerLeader = 32;
// Past this many items between an item that goes and the next leader the contents are far from
// their order: the leaders are let go, and the walks are counted again.
constexpr int kMostAfterLeader = 64;

// The leaders of the contents as they stand, by one walk.
void rebuild(CContainerObj& c, ContentsOrder order) {
    ContentsIndex& index = *c.contentsIndex;
    index.order = order;
    index.kept = true;
    index.leaders.clear();
    bool any = false;
    std::int32_t highest = 0;
    for (CObj* o = c.contents.head; o; o = decltype(c.contents)::Next(o)) {
        CDynamicObj* item = dynamic(o);
        item->orderKey = keyOf(order, o->location.x, o->location.y, o->amount);
        if (any && item->orderKey <= highest) continue;
        index.leaders[item->orderKey] = item;
        highest = item->orderKey;
        any = true;
    }
}

} // namespace

ContentsOrder OrderOf(const CContainerObj& c) {
    if (c.graphic == 11000) return ContentsOrder::ByX;
    if (c.graphic == 4006) return ContentsOrder::ByYDown;
    if (c.IsSpellbook()) return ContentsOrder::ByAmount;
    return ContentsOrder::None;
}

void LinkInOrder(CContainerObj& c, CDynamicObj& item, int x, int y) {
    const ContentsOrder order = OrderOf(c);
    if (order == ContentsOrder::None) {
        c.contentsIndex.reset();
        c.contents.PushFront(&item);
        return;
    }
    if (!c.contentsIndex) c.contentsIndex = std::make_unique<ContentsIndex>();
    ContentsIndex& index = *c.contentsIndex;
    const std::int32_t key = keyOf(order, x, y, item.amount);
    if (index.order != order || !index.kept) {
        if (index.order != order) index = {order, false, 0, {}};
        if (index.walked < kWalksPerLeader * c.contents.count) {
            CObj* before = c.contents.head;
            for (; before && keyOf(order, before->location.x, before->location.y, before->amount) < key;
                 before = decltype(c.contents)::Next(before))
                ++index.walked;
            c.contents.InsertBefore(&item, before);
            return;
        }
        rebuild(c, order);
    }
    auto& leaders = index.leaders;
    const auto at = leaders.lower_bound(key);
    c.contents.InsertBefore(&item, at == leaders.end() ? nullptr : at->second);
    item.orderKey = key;
    // Every item before it is below its key; a leader of the same key follows it and leads no more.
    leaders.insert_or_assign(key, &item);
}

void UnlinkFromOrder(CContainerObj& c, CDynamicObj& item) {
    if (!c.contentsIndex || !c.contentsIndex->kept || !c.contents.Contains(&item)) return;
    auto& leaders = c.contentsIndex->leaders;
    const auto it = leaders.find(item.orderKey);
    if (it == leaders.end() || it->second != &item) return;
    // The items up to the next leader are not above the item's key: those above every key before
    // the item lead now. One of its own key ends the search.
    const std::int32_t key = it->first;
    const bool before = it != leaders.begin();
    std::int32_t highest = before ? std::prev(it)->first : 0;
    bool any = before;
    const auto next = std::next(it);
    const CDynamicObj* stop = next == leaders.end() ? nullptr : next->second;
    leaders.erase(it);
    int walked = 0;
    for (CObj* o = decltype(c.contents)::Next(&item); o && o != stop; o = decltype(c.contents)::Next(o)) {
        if (++walked > kMostAfterLeader) {
            *c.contentsIndex = {c.contentsIndex->order, false, 0, {}};
            return;
        }
        CDynamicObj* e = dynamic(o);
        if (any && e->orderKey <= highest) continue;
        leaders[e->orderKey] = e;
        highest = e->orderKey;
        any = true;
        if (highest == key) break;
    }
}
