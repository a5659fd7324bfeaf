#pragma once
// The circle of transparency: tall statics standing about the middle of the play window fade from
// transparent at the circle's centre to opaque at its rim, so walls and trees never hide the player.
#include "render/Blitters.h"
#include "render/DrawItem.h"

class CObj;

class CircleTrans {
public:
    // Held to 2 .. 256.
    static void SetRadius(int r);
    // Held inside the play window.
    static void SetCenter(int x, int y);
    // r², the shift when r² is a power of two (else 0), and the bounding box.
    static void Recompute();
    // Only statics whose top rises above the player's z + 5 and that meet the bounding box fade.
    static bool IsItemInCircle(const CObj& item);
    // A sprite at (x, y), clipped, its pixels inside the circle blended over what lies under them.
    static void BlitSprite(BlitSpanFunc span, ArtItem art, const ScreenRect& clip, int x, int y);
    // One run of count pixels whose first lies at play-window (column, row).
    static void BlendSpan(BlitSpanFunc span, Color16* destination, const Color16* source, int count, int column,
                          int row);
    // A source pixel over a destination pixel at squared distance q from the centre.
    static Color16 Blend(Color16 source, Color16 destination, int q);

    static ScreenRect box;
    static int radius, r2, shift;
    static int centerX, centerY;
};
