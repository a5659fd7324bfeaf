// Path search over small grids of heights: the goal tolerance, walls and gaps, the limits, stairs
// climbed diagonally, lowered costs passed on through closed nodes, and the nodes' lifetime.
#include "world/PathManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kBlocked = -1000;

// Heights by cell; outside the grid and kBlocked cells cannot be stood on. A cell can be climbed
// onto from at most 2 below it, and stepped down onto from any height.
struct Grid {
    std::vector<std::vector<int>> z;
    int At(int x, int y) const {
        if (y < 0 || y >= static_cast<int>(z.size()) || x < 0 || x >= static_cast<int>(z[y].size())) return kBlocked;
        return z[y][x];
    }
};
Grid g_grid;
bool g_open = false; // every cell flat at 0, without bounds

bool gridWalkableZ(int x, int y, int fromZ, int, int* outZ) {
    if (g_open) {
        *outZ = 0;
        return true;
    }
    const int z = g_grid.At(x, y);
    if (z == kBlocked || z - fromZ > 2) return false;
    *outZ = z;
    return true;
}

// '#' a wall, anything else flat ground; S and G are returned.
Grid parse(const std::vector<std::string>& rows, int* sx = nullptr, int* sy = nullptr, int* gx = nullptr,
           int* gy = nullptr) {
    Grid g;
    for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
        g.z.emplace_back();
        for (int x = 0; x < static_cast<int>(rows[y].size()); ++x) {
            const char c = rows[y][x];
            g.z.back().push_back(c == '#' ? kBlocked : 0);
            if (c == 'S' && sx) *sx = x, *sy = y;
            if (c == 'G' && gx) *gx = x, *gy = y;
        }
    }
    return g;
}

std::vector<PathNode*> pathTo(PathNode* goal) {
    std::vector<PathNode*> path;
    for (PathNode* n = goal; n; n = n->parent) path.insert(path.begin(), n);
    return path;
}

class PathSearch : public ::testing::Test {
protected:
    void SetUp() override {
        PathManager::startup();
        PathManager::walkableZ = &gridWalkableZ;
        g_open = false;
    }
    void TearDown() override {
        PathManager::shutdown();
        EXPECT_EQ(PathManager::NodeCount(), 0);
    }
    PathNode* Find(const std::vector<std::string>& rows, int tolerance = 0, int limit = 5000, int goalZ = 0) {
        int sx = 0, sy = 0, gx = 0, gy = 0;
        g_grid = parse(rows, &sx, &sy, &gx, &gy);
        return PathManager::FindPath(sx, sy, 0, gx, gy, goalZ, limit, tolerance);
    }
};

TEST_F(PathSearch, AGoalOneCellAwayWithinToleranceIsTheStartItself) {
    PathNode* goal = Find({"...", ".SG", "..."}, 1);
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(goal->parent, nullptr);
    EXPECT_EQ(goal->x, 1);
    EXPECT_EQ(PathManager::Expansions(), 1);
}

TEST_F(PathSearch, AGoalNineAboveEveryReachableNodeIsNeverReached) {
    EXPECT_EQ(Find({"....", ".S..", "...G"}, 0, 5000, 9), nullptr);
    EXPECT_EQ(PathManager::Expansions(), 12) << "every cell tried once, then the open list ran out";
    EXPECT_NE(Find({"....", ".S..", "...G"}, 0, 5000, 8), nullptr) << "8 above is close enough";
}

TEST_F(PathSearch, AWallWithOneGapIsPassedThroughTheGap) {
    const std::vector<std::string> rows = {
        "....G....",
        ".........",
        "######.##",
        ".........",
        ".........",
        "....S....",
    };
    PathNode* goal = Find(rows);
    ASSERT_NE(goal, nullptr);
    bool throughGap = false;
    const auto path = pathTo(goal);
    for (const PathNode* n : path) {
        EXPECT_NE(rows[n->y][n->x], '#');
        throughGap = throughGap || (n->x == 6 && n->y == 2);
    }
    EXPECT_TRUE(throughGap);
    for (std::size_t i = 1; i < path.size(); ++i) {
        EXPECT_LE(std::abs(path[i]->x - path[i - 1]->x), 1);
        EXPECT_LE(std::abs(path[i]->y - path[i - 1]->y), 1);
    }
}

TEST_F(PathSearch, TheCallersLimitAndTheCapEndTheSearch) {
    g_open = true;
    struct Case {
        int limit, expansions;
    };
    for (const Case c : {Case{1, 2}, Case{100, 101}, Case{500, 501}, Case{5000, 5001}, Case{100000, 5001}}) {
        EXPECT_EQ(PathManager::FindPath(0, 0, 0, 0, 0, 100, c.limit, 0), nullptr) << c.limit;
        EXPECT_EQ(PathManager::Expansions(), c.expansions) << c.limit;
    }
}

TEST_F(PathSearch, DiagonalStepsUpAStairTakeTheStairsHeights) {
    // A stair rising 2 a step toward the north-east beside flat ground at 0: from the floor beside
    // it no stair step can be climbed, so only the stair's own heights lead up.
    g_grid.z.assign(12, std::vector<int>(12, 0));
    for (int i = 0; i <= 10; ++i) g_grid.z[11 - i][i] = 2 * i;
    PathNode* goal = PathManager::FindPath(0, 11, 0, 10, 1, 20, 5000, 0);
    ASSERT_NE(goal, nullptr);
    const auto path = pathTo(goal);
    ASSERT_EQ(path.size(), 11u);
    for (std::size_t i = 0; i < path.size(); ++i) EXPECT_EQ(path[i]->z, 2 * static_cast<int>(i)) << i;
}

TEST_F(PathSearch, ALowerCostFoundForAClosedNodeReachesTheNodesBeyondIt) {
    // Here the search closes nodes on a longer way first; the shorter way found later must carry
    // on to the goal, giving 8 steps rather than 9.
    PathNode* goal = Find({
        "...#..G",
        "##.#.#.",
        ".......",
        "..#...#",
        "S......",
    });
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(goal->g, 8.0f);
    EXPECT_EQ(pathTo(goal).size(), 9u);
    float g = 0;
    for (const PathNode* n : pathTo(goal)) EXPECT_EQ(n->g, g++) << "each step costs 1";
}

TEST_F(PathSearch, BackLinksLeadFromTheStartToTheGoal) {
    PathNode* goal = Find({"S..", "##.", "G.."});
    ASSERT_NE(goal, nullptr);
    PathNode* start = SetPathBackLinks(goal);
    EXPECT_EQ(start->parent, nullptr);
    int steps = 0;
    PathNode* n = start;
    for (; n->toGoal; n = n->toGoal) ++steps;
    EXPECT_EQ(n, goal);
    EXPECT_EQ(steps, static_cast<int>(pathTo(goal).size()) - 1);
}

TEST_F(PathSearch, ANewSearchEndsTheWalkOnTheOldNodesAndFreesThem) {
    PathNode* goal = Find({"S....", ".....", "....G"});
    ASSERT_NE(goal, nullptr);
    BeginPathWalk(goal, 2);
    ASSERT_TRUE(g_pathWalk.active);
    EXPECT_EQ(g_pathWalk.current->direction, 2);
    EXPECT_EQ(g_pathWalk.goalX, 4);
    const int before = PathManager::NodeCount();
    EXPECT_GT(before, 0);
    // The walk's nodes go with the next search; nothing is left pointing at them.
    ASSERT_NE(Find({"SG"}), nullptr);
    EXPECT_FALSE(g_pathWalk.active);
    EXPECT_EQ(g_pathWalk.current, nullptr);
    EXPECT_LT(PathManager::NodeCount(), before);
    BeginPathWalk(PathManager::FindPath(0, 0, 0, 1, 0, 0, 10, 0), 0);
    EndPathWalk();
    EXPECT_EQ(PathManager::NodeCount(), 0);
    EXPECT_FALSE(g_pathWalk.active);
    PathManager::FreeLists();
    EXPECT_EQ(PathManager::NodeCount(), 0);
}

} // namespace
