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

// The index of the contents as they stand, by one walk.
void rebuild(CContainerObj& c, ContentsOrder order) {
    if (!c.contentsIndex) c.contentsIndex = std::make_unique<ContentsIndex>();
    ContentsIndex& index = *c.contentsIndex;
    index.order = order;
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
    if (!c.contentsIndex || c.contentsIndex->order != order) rebuild(c, order);
    auto& leaders = c.contentsIndex->leaders;
    const std::int32_t key = keyOf(order, x, y, item.amount);
    const auto at = leaders.lower_bound(key);
    c.contents.InsertBefore(&item, at == leaders.end() ? nullptr : at->second);
    item.orderKey = key;
    // Every item before it is below its key; a leader of the same key follows it and leads no more.
    leaders.insert_or_assign(key, &item);
}

void UnlinkFromOrder(CContainerObj& c, CDynamicObj& item) {
    if (!c.contentsIndex || !c.contents.Contains(&item)) return;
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
    for (CObj* o = decltype(c.contents)::Next(&item); o && o != stop; o = decltype(c.contents)::Next(o)) {
        CDynamicObj* e = dynamic(o);
        if (any && e->orderKey <= highest) continue;
        leaders[e->orderKey] = e;
        highest = e->orderKey;
        any = true;
        if (highest == key) break;
    }
}
