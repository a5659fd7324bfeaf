/*
 * Finds a walking route with an A* search and turns it into a chain that a path walk can follow.
 * FindPath frees the previous search, then keeps taking the head of an open list filled in order
 * of f, closes it and reaches its neighbours, until a node near enough to the goal is taken or the
 * search gives up. The nodes belong to g_search, which holds them on its two lists and in its
 * index, so a returned goal and g_pathWalk stay valid only until the nodes are freed.
 */
#include "world/PathManager.h"

#include "core/QXReport.h"
#include "core/Utilities.h"
#include "world/Walking.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <unordered_map>

WalkableZFunc PathManager::walkableZ = &GetWalkableZ;
PathWalk g_pathWalk;

namespace {

// A cell of the stack on which lowered costs spread.
struct StackCell {
    PathNode* node = nullptr;
    StackCell* next = nullptr;
};

struct SearchState {
    StackCell* stack = nullptr; // the sentinel; pushed cells hang from it
    PathNode open, closed;      // sentinels of the two lists
    // Every node of the search by cell and height, so a neighbour is found without walking the lists.
    std::unordered_map<std::uint64_t, PathNode*> index;
    int expansions = 0;
};
SearchState g_search;

void allocationFailed() { ShowMessageBox("Failed to calloc memory.", "Oops.", false); }

template <typename T> T* allocate() {
    T* p = new (std::nothrow) T{};
    if (!p) allocationFailed();
    return p;
}

std::uint64_t keyOf(int x, int y, int z) {
    // Each coordinate keeps its low 21 bits, so a negative z cannot spill into the bits of y: -1
    // becomes 0x1FFFFF. Coordinates that differ by a multiple of 2097152 would share a key.
    const auto part = [](int v) { return static_cast<std::uint64_t>(static_cast<std::uint32_t>(v) & 0x1FFFFF); };
    return part(x) << 42 | part(y) << 21 | part(z);
}

float distance(int dx, int dy, int dz) {
    return std::sqrt(static_cast<float>(dx) * dx + static_cast<float>(dy) * dy + static_cast<float>(dz) * dz);
}

void insertOpen(PathNode* n) {
    // The strict comparison puts a new node ahead of those with equal f: a 7 put into 5, 7, 8
    // lands right after the 5, so the newest of equals is tried first.
    PathNode* at = &g_search.open;
    while (at->nextInList && at->nextInList->f < n->f) at = at->nextInList;
    n->nextInList = at->nextInList;
    at->nextInList = n;
}

// Eight slots are enough, because a node is expanded once, when it is closed, and reaches at most
// one node in each direction.
void link(PathNode* from, PathNode* to) {
    for (PathNode*& slot : from->neighbours)
        if (!slot) {
            slot = to;
            return;
        }
}

bool push(PathNode* n) {
    auto* cell = allocate<StackCell>();
    if (!cell) return false;
    cell->node = n;
    cell->next = g_search.stack->next;
    g_search.stack->next = cell;
    return true;
}

PathNode* pop() {
    StackCell* cell = g_search.stack->next;
    if (!cell) return nullptr;
    g_search.stack->next = cell->next;
    PathNode* n = cell->node;
    delete cell;
    return n;
}

// A closed node reached more cheaply passes the lower cost on to the nodes reached from it.
void spreadLowerCost(PathNode* from) {
    if (!push(from)) return;
    while (PathNode* n = pop())
        for (PathNode* next : n->neighbours) {
            // A node is pushed only when its cost drops, so the loop ends even where the links
            // form a ring. With n at 6, a neighbour at 9 becomes 7 and is pushed, while one at 7
            // is left alone.
            if (!next || next->g <= n->g + 1) continue;
            next->g = n->g + 1;
            next->parent = n;
            next->f = next->g + next->h;
            if (!push(next)) {
                // Cells left behind would be popped by the next spread, so the stack is emptied
                // before giving up.
                while (pop()) {
                }
                return;
            }
        }
}

struct Goal {
    int x, y, z;
};

// The neighbour at (x, y, z) of an expanded node; false when no node could be made for it.
bool reach(PathNode* from, int x, int y, int z, const Goal& goal) {
    const float g = static_cast<float>(static_cast<int>(from->g) + 1);
    const std::uint64_t key = keyOf(x, y, z);
    if (const auto found = g_search.index.find(key); found != g_search.index.end()) {
        PathNode* n = found->second;
        link(from, n);
        if (g < n->g) {
            // An open node keeps its place in the list.
            n->g = g;
            n->parent = from;
            n->f = g + n->h;
            if (n->closed) spreadLowerCost(n);
        }
        return true;
    }
    auto* n = allocate<PathNode>();
    if (!n) return false;
    n->x = x;
    n->y = y;
    n->z = z;
    n->parent = from;
    n->g = g;
    n->h = distance(goal.x - x, goal.y - y, goal.z - z);
    n->f = g + n->h;
    g_search.index.emplace(key, n);
    insertOpen(n);
    link(from, n);
    return true;
}

bool walkable(const PathNode* n, int d, int* z) {
    return PathManager::walkableZ(n->x + kWalkDx[d], n->y + kWalkDy[d], n->z, d, z);
}

// The eight neighbours; a diagonal needs both straight cells beside it free too.
bool expand(PathNode* n, const Goal& goal) {
    for (int d = 0; d < 8; ++d) {
        int z = 0;
        if (!walkable(n, d, &z)) continue;
        // Odd directions are the diagonals, with the straight ones on either side; for d = 7 these
        // are 6 and 0. The heights found at the sides are not used.
        if (d & 1) {
            int side = 0;
            if (!walkable(n, (d + 7) & 7, &side) || !walkable(n, (d + 1) & 7, &side)) continue;
        }
        if (!reach(n, n->x + kWalkDx[d], n->y + kWalkDy[d], z, goal)) return false;
    }
    return true;
}

bool ensureStack() {
    if (!g_search.stack) g_search.stack = allocate<StackCell>();
    return g_search.stack != nullptr;
}

void freeList(PathNode& sentinel) {
    PathNode* n = sentinel.nextInList;
    while (n) {
        PathNode* next = n->nextInList;
        delete n;
        n = next;
    }
    sentinel.nextInList = nullptr;
}

} // namespace

void PathManager::startup() {
    QXReport::message("PathManager::startup: begin.\n");
    g_pathWalk = PathWalk{};
    ensureStack();
}

void PathManager::shutdown() {
    QXReport::message("PathManager::shutdown: begin.\n");
    g_pathWalk = PathWalk{};
    ForgetWalkToRequests();
    FreeLists();
    // A second shutdown finds no stack.
    while (g_search.stack && pop()) {
    }
    delete g_search.stack;
    g_search.stack = nullptr;
}

void PathManager::FreeLists() {
    // The walk points into the nodes about to be deleted, so it is dropped first.
    if (g_pathWalk.current) g_pathWalk = PathWalk{};
    freeList(g_search.open);
    freeList(g_search.closed);
    // Entries left here would hand freed nodes to the next search.
    g_search.index.clear();
}

int PathManager::NodeCount() { return static_cast<int>(g_search.index.size()); }
int PathManager::Expansions() { return g_search.expansions; }

PathNode* PathManager::FindPath(int startX, int startY, int startZ, int goalX, int goalY, int goalZ, int limit,
                                int tolerance) {
    FreeLists();
    g_search.expansions = 0;
    if (!ensureStack()) return nullptr;
    const Goal goal{goalX, goalY, goalZ};
    auto* start = allocate<PathNode>();
    if (!start) return nullptr;
    start->x = startX;
    start->y = startY;
    start->z = startZ;
    start->h = start->f = distance(goalX - startX, goalY - startY, goalZ - startZ);
    g_search.index.emplace(keyOf(startX, startY, startZ), start);
    insertOpen(start);

    const int cap = std::min(limit, kMaxExpansions);
    while (PathNode* n = g_search.open.nextInList) {
        g_search.open.nextInList = n->nextInList;
        n->nextInList = g_search.closed.nextInList;
        g_search.closed.nextInList = n;
        n->closed = true;
        // The node is already on the closed list, so FreeLists still finds it after an early
        // return. With a limit of 3 the fourth node taken ends the search, and Expansions then
        // reports 4.
        if (++g_search.expansions > cap) return nullptr;
        // The test comes when a node is taken, not when it is first reached. A tolerance of 1
        // accepts the goal's cell and the eight around it.
        if (std::abs(goalX - n->x) <= tolerance && std::abs(goalY - n->y) <= tolerance && std::abs(goalZ - n->z) <= 8)
            return n;
        if (!expand(n, goal)) return nullptr;
    }
    return nullptr;
}

// For a path A, B, C with goal C this sets the link of B to C and that of A to B, then returns A,
// the node without a parent.
PathNode* SetPathBackLinks(PathNode* goal) {
    if (!goal) return nullptr;
    goal->toGoal = nullptr;
    PathNode* n = goal;
    for (; n->parent; n = n->parent) n->parent->toGoal = n;
    return n;
}

// A null goal leaves a walk already under way untouched. The goal stored is the node found, which
// can differ from the cell asked for by up to the search's tolerance.
void BeginPathWalk(PathNode* goal, int facing) {
    PathNode* start = SetPathBackLinks(goal);
    if (!start) return;
    start->direction = facing & 7;
    g_pathWalk = {true, start, goal->x, goal->y, goal->z, facing & 7};
}

void EndPathWalk() {
    g_pathWalk = PathWalk{};
    PathManager::FreeLists();
}
