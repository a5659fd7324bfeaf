#include "world/Walking.h"

void UpdateWalk() {}
void WalkInDirection(int, bool) {}
void ResetWalkState() {}
void HandleWalkAck(int) {}
void HandleWalkDeny(int, int, int, int) {}
void RequestWalkDirection(int) {}
void PathfindTo(int, int, int) {}
