#pragma once
// Animation items (data files 5 and 6): frames read within their item, the choice of animation and
// frame from body, direction and action, and the frame and shadow blitters.
#include "render/DrawItem.h"
#include "render/PixelFormat.h"

#include <cstdint>
#include <span>

class CMobile;

// One frame of an animation item. The bytes point into the data cache: use them at once.
struct AnimFrame {
    int centerX = 0, centerY = 0, width = 0, height = 0;
    std::span<const std::uint8_t> palette; // 256 little-endian 5:5:5 colours
    std::span<const std::uint8_t> runs;    // the run headers and indices up to the end marker
};

// Frame `frame` of an animation item, with the item's frame count; false when the frame lies past
// the count, its offset is 0, or its header or runs do not end inside the item.
bool ReadAnimFrame(std::span<const std::uint8_t> item, int frame, AnimFrame* out, int* frameCount = nullptr);
// The same for an animation of the data files; false also when the item is missing.
bool GetAnimFrame(int animation, int frame, AnimFrame* out, int* frameCount = nullptr);

// Directions 0 .. 7 are stored as indices 3, 2, 1, 0, 1, 2, 3, 4; 0, 1 and 2 are drawn mirrored.
int AnimDirectionIndex(int direction);
bool IsAnimMirrored(int direction);
// The 25 worn layers in drawing order for a direction; index 0 is the mount layer 25.
std::span<const std::uint8_t, 25> WornLayerOrder(int direction);
bool IsOneHandedAnim(int animationBody);
bool IsTwoHandedAnim(int animationBody);

struct AnimChoice {
    int animation = -1; // -1: nothing to draw
    int frame = 0;
};

// The animation and frame of a body (or of a worn item's animation body) on a mobile. The action
// frame is -1 while no action runs; forLayer2Item tells that the layer-2 item is being chosen.
AnimChoice GetMobileAnimId(int body, int direction, int frameCounter, int actionFrame, int actionNumber,
                           bool running, const CMobile& mobile, bool forLayer2Item = false);
// The death pose of a corpse; bit 0x80 of the direction picks the second death action.
AnimChoice GetCorpseAnimId(int body, int direction);
// The worn item's animation body: word1 of its item tile data.
int ItemAnimationBody(int graphic);

// Draws a frame with its anchor at world pixel (anchorX, anchorY), clipped (play-window pixels).
// The hue word: bits 0-13 the hue number, bit 15 only grey pixels hued, bit 14 shade mode.
void BlitAnimFrame(bool mirrored, std::uint16_t hue, int anchorX, int anchorY, const ScreenRect& clip,
                   const AnimFrame& frame);
// Decodes a frame into a canvas of width x height pixels (0 = empty) with its anchor at canvas
// (anchorX, anchorY), each pixel through the hue word as BlitAnimFrame takes it; what falls outside
// the canvas is dropped.
void DecodeAnimFrame(bool mirrored, std::uint16_t hue, std::span<Color16> canvas, int width, int height, int anchorX,
                     int anchorY, const AnimFrame& frame);
// The frame's shadow: every other row, slanted right, halving the pixels under it.
void BlitAnimShadow(bool mirrored, int anchorX, int anchorY, const ScreenRect& clip, const AnimFrame& frame);
// The frame's rectangle at an anchor (world pixels); with centre y 0 or more it reaches the anchor.
ScreenRect AnimFrameRect(const AnimFrame& frame, bool mirrored, int anchorX, int anchorY);
