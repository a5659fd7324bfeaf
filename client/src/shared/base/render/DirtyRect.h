#pragma once
// Dirty rectangles of the play window and the ring offset of the back buffer.

void DirtyRect_All();
// The linear index of the world view's first pixel in the back buffer.
int RingOffset();
// Clears the ring and scroll offsets (world reset).
void ResetRingAndScroll();
