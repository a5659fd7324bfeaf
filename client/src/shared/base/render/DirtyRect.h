#pragma once
// Dirty rectangles of the play window and the ring offset of the back buffer.
//
// The back buffer is a ring: play-window pixel (x, y) is stored at index (y * W + x + R) mod W * H,
// W and H the back buffer's size and R the ring offset that scrolling moves.
#include "render/DrawItem.h"

#include <cstdint>
#include <span>

// The play window as far as the back buffer holds it (a play size above the full-screen mode is cut).
ScreenRect PlayWindowRect();
// Marks a play-window rectangle to be redrawn by the next world pass.
void DirtyRect(const ScreenRect* r);
// Adds one clipped piece that lies on one side of the ring seam.
void DirtyRect_Internal(const ScreenRect* r);
// Redraws the whole play window: clears the buffer and the ring offset.
void DirtyRect_All();
// The same even when a full redraw is already pending.
void DirtyRect_AllForced();

// The dirty list in list order; entries may be empty after a scroll.
std::span<ScreenRect> DirtyRects();
void ClearDirtyRects();
bool IsFullRedrawPending();
void ClearFullRedrawPending();
// Raises the list limit from 256 to 1024 entries (while the placement preview removes its objects).
void SetDirtyBulk(bool on);

// The linear index of the world view's first pixel in the back buffer (0 .. W * H).
int RingOffset();
int RingColumn();
int RingRow();
// Clears the ring offset (world reset).
void ResetRingAndScroll();
// Splits rect (inside the play window) at the ring seam into pieces that each lie on one side;
// returns their count (1 when it does not cross, else 2 or 4, some possibly empty).
int SplitAtSeam(const ScreenRect& rect, ScreenRect pieces[4]);
