#pragma once
// The order of a container that sorts its contents (vendor stock by x, graphic 4006 by y from the
// bottom up, spellbooks by amount): an item goes before the first item whose key is not below its
// own, and in any other container before the first item. Once a container has sorted, its contents
// are mirrored by a balanced tree in list order that keeps the largest of each key under every
// node, so the first item not below a key is found, and an item linked in or out, without walking
// the contents, whichever way the container's graphic sorts now. The keys are those the items came
// in with.
#include <cstdint>

class CContainerObj;
class CDynamicObj;

enum class ContentsOrder : std::uint8_t { None, ByX, ByYDown, ByAmount };

struct OrderNode {
    CDynamicObj* item = nullptr;
    OrderNode* left = nullptr;
    OrderNode* right = nullptr;
    OrderNode* up = nullptr;
    std::uint32_t priority = 0;
    std::int32_t key[3] = {};  // by x, by y from the bottom up, by amount
    std::int32_t most[3] = {}; // the largest of each in the subtree
};

struct ContentsIndex {
    OrderNode* root = nullptr;
};

ContentsOrder OrderOf(const CContainerObj& container);
// Links the item into the contents where the order puts it, the item's place being (x, y).
void LinkInOrder(CContainerObj& container, CDynamicObj& item, int x, int y);
// Before the item leaves the contents.
void UnlinkFromOrder(CContainerObj& container, CDynamicObj& item);
// Before the contents go at once: the tree goes.
void DropOrder(CContainerObj& container);
