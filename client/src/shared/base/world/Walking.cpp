#include "world/Walking.h"

void UpdateWalk() {}
void WalkInDirection(int, bool) {}
void ResetWalkState() {}
