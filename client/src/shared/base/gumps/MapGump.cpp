#include "gumps/MapGump.h"

void CMapGump::UpdatePathWalk() {}
