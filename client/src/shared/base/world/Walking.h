#pragma once
// The player's walk: height rules for standing and stepping, predicted steps queued against the
// server's answers, step timing and the view that follows the player.
#include "render/DrawItem.h"

#include <cstdint>

// Unit steps of the eight directions (0 north, then clockwise); the opposite is direction ^ 4.
inline constexpr int kWalkDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
inline constexpr int kWalkDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// The pixel offset of a figure a frames of n along a step in the direction: 22 or 44 pixels per tile.
void StepOffset(int direction, int a, int n, int* x, int* y);

// A screen direction (0 up, as the mouse and the keys give it) as a world direction.
constexpr int WorldDirection(int screenDirection) { return (screenDirection - 1) & 7; }

// One requested step: a move when the direction equals the facing before it, else a turn.
struct WalkStep {
    std::uint8_t direction = 0;
    std::uint8_t previousDirection = 0;
    std::uint8_t sequence = 0;
    std::uint32_t acknowledged = 0;
    std::uint8_t run = 0;
    std::uint8_t falls = 0; // a move more than 10 down from the height at the request
    std::uint32_t requestTime = 0;
    std::int8_t z = 0;

    bool IsMove() const { return direction == previousDirection; }
};

struct WalkState {
    static constexpr int kQueueSize = 4;

    // The first `applied` records are shown on the player and wait for their acknowledgement.
    WalkStep queue[kQueueSize];
    int count = 0;
    int applied = 0;
    int nextSequence = 0;
    int pending = 0;
    bool blocked = false;
    // A resync was asked for since walking was last unblocked.
    bool resyncSent = false;
    // Unmatched acknowledgements ignored while blocked (logged when the block ends).
    int ignoredAcks = 0;
    bool serverFollow = false;
    // The step being shown: frames done, frames it takes, and the player's pixel offset from its cell.
    int framesIntoStep = 0;
    int framesPerTile = 0;
    int stepX = 0, stepY = 0;
    bool falling = false;
    int fallStart = 0, fallTarget = 0;
    // Game steps run so far, and the one of the last walk request.
    std::uint32_t gameStep = 0, lastRequestStep = 0;
    int averageResponseMs = 0;
};

extern WalkState g_walk;

// Empties the queue and clears every counter, running, blocked and server follow.
void ResetWalkState();
// The standable height on (x, y) reached from the cell behind it in the direction.
bool GetWalkableZ(int x, int y, int z, int direction, int* outZ);
// The player's location after every queued move not yet shown on it.
WorldLoc WalkStartLocation();
// The player's facing after every queued record.
int FacingAfterQueue();
// The next step after the queued ones; may turn a blocked diagonal into the free straight step.
bool GetNextWalkTile(int* direction, int* outZ, bool check);
// run: 1 run, 0 walk, -1 run when the mouse is far from the game view's centre.
void RequestWalk(int screenDirection, int run, bool check);
// Mouse walking: one step once every queued step is shown.
void StopFollowAndWalk(int screenDirection, int run);
// Keyboard walking: keyFlags are the key message's flags (bit 0x40000000 an auto-repeat).
void WalkInDirection(int screenDirection, std::uint32_t keyFlags);
// Once per game step: shows the next queued step on the player and moves the view with it.
void UpdateWalk();
void HandleWalkAck(int sequence);
// sequence -1: the server set the position itself (packet 0x20).
void HandleWalkDeny(int sequence, int x, int y, int z);
// A step the server makes the player take, acknowledged at once.
void RequestWalkDirection(int direction);
// The server's walk-to request: one in 19 is carried out, its path searched for by the next
// SearchRequestedPath.
void PathfindTo(int x, int y, int z);
// The latest walk-to request carried out since the last call: its path searched for and walked.
// Once a frame, after the map is streamed, so that a stream of requests costs one search.
void SearchRequestedPath();
// The walk-to requests counted from the first again, and none waits; the path manager's shutdown.
void ForgetWalkToRequests();
// Places the view so that the player stands in the middle of the play window.
void CenterViewOnPlayer();
