#include "render/DirtyRect.h"

namespace {
int g_ringOffset = 0;
}

void DirtyRect_All() {}
int RingOffset() { return g_ringOffset; }
void ResetRingAndScroll() { g_ringOffset = 0; }
