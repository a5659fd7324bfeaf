#pragma once
// The order of a container that sorts its contents (vendor stock by x, graphic 4006 by y from the
// bottom up, spellbooks by amount): an item goes before the first item whose key is not below its
// own. The items whose key is above every key before them (the leaders, rising in the list and in
// key) are kept by key, so that first item is found without walking the contents; the keys are
// those the items came in with. A container whose graphic changes the order walks its contents for
// each item again until its walks have cost as much as keeping leaders would: the leaders are then
// taken in one walk and kept.
#include <cstdint>
#include <map>

class CContainerObj;
class CDynamicObj;

enum class ContentsOrder : std::uint8_t { None, ByX, ByYDown, ByAmount };

struct ContentsIndex {
    ContentsOrder order = ContentsOrder::None;
    // Kept for the order: false while the walks since the order changed are counted.
    bool kept = false;
    std::uint64_t walked = 0;
    std::map<std::int32_t, CDynamicObj*> leaders;
};

ContentsOrder OrderOf(const CContainerObj& container);
// Links the item into the contents where the order puts it (at the front when there is none), the
// item's place being (x, y).
void LinkInOrder(CContainerObj& container, CDynamicObj& item, int x, int y);
// Before the item leaves the contents: the leaders after it take its place.
void UnlinkFromOrder(CContainerObj& container, CDynamicObj& item);
