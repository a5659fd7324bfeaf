#pragma once
// The player's walk with predicted steps.

void UpdateWalk();
void WalkInDirection(int direction, bool running);
void ResetWalkState();
