#pragma once
// The player's walk with predicted steps.

void UpdateWalk();
void WalkInDirection(int direction, bool running);
void ResetWalkState();
// The server's answers to walk requests: an acknowledgement, and a rejection (sequence -1: the
// server set the position) that empties the walk queue.
void HandleWalkAck(int sequence);
void HandleWalkDeny(int sequence, int x, int y, int z);
// A step the server makes the player take, and the server's walk-to request.
void RequestWalkDirection(int direction);
void PathfindTo(int x, int y, int z);
