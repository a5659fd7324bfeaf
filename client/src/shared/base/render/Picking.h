#pragma once
// Hit tests of what is drawn at a point (the queries themselves are DrawManager's).
#include <cstdint>
#include <span>

// True when world pixel (x, y) lies on a run of an animation frame whose runs (after the frame
// header, up to the end marker) are drawn at the anchor, mirrored or not.
bool HitTestAnimFrame(int x, int y, int mirrored, int anchorX, int anchorY, std::span<const std::uint8_t> runs);
