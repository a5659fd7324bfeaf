/*
 * Mirrors a container's linked list in a treap: read from left to right the nodes follow the list,
 * and no parent has a lower priority than its children. The first link into a sorting container
 * builds the tree from the list, and later links and unlinks change both in step. Nodes come from
 * one shared pool, and an item reaches its own through orderNode. UnlinkFromOrder and DropOrder
 * therefore have to run while the items are still in the list.
 */
#include "world/ContentsOrder.h"

#include "world/ObjectPool.h"
#include "world/Objects.h"

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

using Contents = ObjList<CObj, &CObj::worldLinks>;

ObjectPool<OrderNode, 256>& nodePool() {
    static auto* pool = new ObjectPool<OrderNode, 256>; // lives until the process ends
    return *pool;
}

// Priorities a server cannot foresee, so no order of its items makes the tree deep.
std::uint32_t nextPriority() {
    static std::uint64_t state = [] {
        // The lowest bit is forced on because the shifts below would turn a zero state into zero
        // for ever.
        std::random_device seed;
        return ((std::uint64_t{seed()} << 32) ^ seed()) | 1;
    }();
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<std::uint32_t>(state >> 32);
}

OrderNode* makeNode(CDynamicObj& item, int x, int y, int amount) {
    OrderNode* n = nodePool().Take();
    n->item = &item;
    n->priority = nextPriority();
    // The smallest key comes first, so y is negated to put the lowest item on screen first: y 120
    // and 80 become -120 and -80. All three keys are filled in, whichever one the container sorts
    // by now.
    n->key[0] = n->most[0] = x;
    n->key[1] = n->most[1] = -y;
    n->key[2] = n->most[2] = amount;
    item.orderNode = n;
    return n;
}

// Reads the children's maxima, so they must be right before the parent is updated. A key of 5 over
// subtrees with 9 and 3 gives 9.
void update(OrderNode* n) {
    for (int k = 0; k < 3; ++k) {
        n->most[k] = n->key[k];
        if (n->left) n->most[k] = std::max(n->most[k], n->left->most[k]);
        if (n->right) n->most[k] = std::max(n->most[k], n->right->most[k]);
    }
}

void updateUp(OrderNode* n) {
    for (; n; n = n->up) update(n);
}

// Hangs `to` where `from` hung under parent (the root when parent is null).
void replaceChild(ContentsIndex& index, OrderNode* parent, const OrderNode* from, OrderNode* to) {
    if (!parent)
        index.root = to;
    else if (parent->left == from)
        parent->left = to;
    else
        parent->right = to;
}

// Puts child where its parent was, the parent under it; the order stays.
void rotateUp(ContentsIndex& index, OrderNode* child) {
    // The child must have a parent. The child's inner subtree lies between the two in list order,
    // so it passes to the parent.
    OrderNode* parent = child->up;
    OrderNode* grand = parent->up;
    if (parent->left == child) {
        parent->left = child->right;
        if (child->right) child->right->up = parent;
        child->right = parent;
    } else {
        parent->right = child->left;
        if (child->left) child->left->up = parent;
        child->left = parent;
    }
    parent->up = child;
    child->up = grand;
    replaceChild(index, grand, parent, child);
    // The parent is now under the child and has to be updated first. Nodes further up keep their
    // maxima, since the same items remain under them.
    update(parent);
    update(child);
}

// Links node before the node of the item before (at the end when null).
void insertBefore(ContentsIndex& index, OrderNode* node, OrderNode* before) {
    if (!index.root) {
        index.root = node;
        return;
    }
    // The new node becomes a leaf directly ahead of before in list order: its left child if that
    // place is free, otherwise the rightmost node of its left subtree.
    OrderNode* parent = nullptr;
    if (!before) {
        parent = index.root;
        while (parent->right) parent = parent->right;
        parent->right = node;
    } else if (!before->left) {
        parent = before;
        parent->left = node;
    } else {
        parent = before->left;
        while (parent->right) parent = parent->right;
        parent->right = node;
    }
    node->up = parent;
    // The ancestors take in the new keys before the rotations, which update just the two nodes
    // they turn.
    updateUp(parent);
    while (node->up && node->up->priority < node->priority) rotateUp(index, node);
}

void remove(ContentsIndex& index, OrderNode* node) {
    // The node sinks until it is a leaf. The child with the higher priority rises each time, so
    // the priorities stay in order among the remaining nodes.
    while (node->left || node->right) {
        OrderNode* child = !node->left ? node->right
                         : !node->right ? node->left
                         : node->left->priority > node->right->priority ? node->left : node->right;
        rotateUp(index, child);
    }
    OrderNode* parent = node->up;
    replaceChild(index, parent, node, nullptr);
    updateUp(parent);
}

// The first node in list order whose key of the order is not below key, or null.
OrderNode* firstNotBelow(const ContentsIndex& index, ContentsOrder order, std::int32_t key) {
    // ByX, ByYDown and ByAmount are 1 to 3 and become key 0 to 2; None has no key and must not
    // come here.
    const int k = static_cast<int>(order) - 1;
    OrderNode* n = index.root;
    // Once the root's maximum reaches the key, a match exists. If neither the left subtree nor the
    // node has it, the right one must, so the walk cannot run into null. The keys need not be
    // sorted: for 10, 40, 20 and key 15 the result is 40.
    if (!n || n->most[k] < key) return nullptr;
    for (;;) {
        if (n->left && n->left->most[k] >= key)
            n = n->left;
        else if (n->key[k] >= key)
            return n;
        else
            n = n->right;
    }
}

// The tree of the contents as they stand: by their order and priorities in one pass along them.
void build(CContainerObj& c) {
    c.contentsIndex = std::make_unique<ContentsIndex>();
    // The spine is the right edge of the tree so far, root first. A new node pops those of lower
    // priority and takes the last one popped as its left child. With priorities 50, 20, 30, the 30
    // pops 20, adopts it and becomes the right child of 50.
    std::vector<OrderNode*> spine;
    std::vector<OrderNode*> all;
    all.reserve(c.contents.count);
    for (CObj* o = c.contents.head; o; o = Contents::Next(o)) {
        OrderNode* n = makeNode(*static_cast<CDynamicObj*>(o), o->location.x, o->location.y, o->amount);
        all.push_back(n);
        OrderNode* below = nullptr;
        while (!spine.empty() && spine.back()->priority < n->priority) {
            below = spine.back();
            spine.pop_back();
        }
        n->left = below;
        if (below) below->up = n;
        if (!spine.empty()) {
            spine.back()->right = n;
            n->up = spine.back();
        }
        spine.push_back(n);
    }
    c.contentsIndex->root = spine.empty() ? nullptr : spine.front();
    // Children before parents: deepest first.
    std::vector<std::pair<OrderNode*, int>> byDepth;
    byDepth.reserve(all.size());
    for (OrderNode* n : all) {
        int depth = 0;
        for (const OrderNode* p = n->up; p; p = p->up) ++depth;
        byDepth.emplace_back(n, depth);
    }
    std::sort(byDepth.begin(), byDepth.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [n, depth] : byDepth) update(n);
}

} // namespace

ContentsOrder OrderOf(const CContainerObj& c) {
    // The graphic is tested before the spellbook. The order is worked out again at every link, so
    // a changed graphic affects later items and leaves the present ones where they are.
    if (c.graphic == 11000) return ContentsOrder::ByX;
    if (c.graphic == 4006) return ContentsOrder::ByYDown;
    if (c.IsSpellbook()) return ContentsOrder::ByAmount;
    return ContentsOrder::None;
}

void LinkInOrder(CContainerObj& c, CDynamicObj& item, int x, int y) {
    const ContentsOrder order = OrderOf(c);
    if (order == ContentsOrder::None && !c.contentsIndex) {
        c.contents.PushFront(&item);
        return;
    }
    // Built before the item is linked, otherwise the item would get two nodes.
    if (!c.contentsIndex) build(c);
    OrderNode* node = makeNode(item, x, y, item.amount);
    // A container that no longer sorts still has its tree, so the item goes before the head in
    // both structures.
    OrderNode* before = order == ContentsOrder::None
                            ? (c.contents.head ? static_cast<CDynamicObj*>(c.contents.head)->orderNode : nullptr)
                            : firstNotBelow(*c.contentsIndex, order, node->key[static_cast<int>(order) - 1]);
    c.contents.InsertBefore(&item, before ? before->item : nullptr);
    insertBefore(*c.contentsIndex, node, before);
}

void UnlinkFromOrder(CContainerObj& c, CDynamicObj& item) {
    OrderNode* node = item.orderNode;
    // An item outside these contents may have a node in another container's tree, which must not
    // be removed through this one.
    if (!node || !c.contentsIndex || !c.contents.Contains(&item)) return;
    remove(*c.contentsIndex, node);
    nodePool().Give(node);
    item.orderNode = nullptr;
}

void DropOrder(CContainerObj& c) {
    if (!c.contentsIndex) return;
    // The nodes are found through the list, so it must still hold its items here.
    for (CObj* o = c.contents.head; o; o = Contents::Next(o)) {
        auto* item = static_cast<CDynamicObj*>(o);
        if (item->orderNode) nodePool().Give(item->orderNode);
        item->orderNode = nullptr;
    }
    c.contentsIndex.reset();
}
