/*
 * Draws the arrow into its own one-frame bitmap and shows it over the game view. Each Update
 * advances the blink, places the window from the target tile and repaints the frame; Draw then
 * only copies that frame to the back buffer. Clicks release the mouse capture and go to the
 * server, and nothing here closes the window in answer.
 */
#include "windows/PointerGump.h"

#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "net/ClientSock.h"
#include "net/EffectHandlers.h"
#include "net/ExtendedCommand.h"
#include "render/Blitters.h"
#include "render/GraphicManager.h"
#include "render/Surfaces.h"
#include "world/MapManager.h"

#include <algorithm>
#include <cstring>

namespace {

// The lower bound wins when the window is larger than the view: it stands at the view's edge.
int clampInto(int v, int low, int high) { return std::max(low, std::min(v, high)); }

} // namespace

// Direction 0 gives 4501 and 223 (223 / 32 = 6) gives 4507; from 224 up the result is 4500, the
// base art.
int PointerArtFor(int direction) {
    const int d = direction / 32; // toward zero
    return d < 7 ? PointerGump::kBaseArt + d + 1 : PointerGump::kBaseArt;
}

PointerGump::PointerGump(int tx, int ty, int set) : targetX(tx), targetY(ty), artSet(set) {
    name = "pointer gump";
    // Every art set starts at the same art.
    GetGumpArtSize(kBaseArt, width, height);
    stride = width;
    MakeFrameTable(1);
    MakeFrame(0);
}

PointerGump::~PointerGump() { FreeFrames("pointer frame0 pBMP", "pointer framedata"); }

void PointerGump::Update() {
    // The counter passes 1 to 10 without a blink; the eleventh update blinks and sets it back to
    // 0.
    blinked = ++blinkCounter > kBlinkCount;
    if (blinked) blinkCounter = 0;

    int px = 0, py = 0;
    GraphicManager::TileToScreen(targetX, targetY, &px, &py);
    // Without a map gump the projected position is used as it is, with neither the game area's
    // offset nor the clamp.
    if (GraphicManager::pMapGump) {
        px = clampInto(px + g_gameAreaX, g_gameAreaX,
                       g_gameAreaX + GraphicManager::getGameplayWindowPixelWidth() - width);
        py = clampInto(py + g_gameAreaY, g_gameAreaY,
                       g_gameAreaY + GraphicManager::getGameplayWindowPixelHeight() - height);
    }
    x = px;
    y = py;

    FrameBitmap* frame = Frame(0);
    if (!frame) return;
    const WorldLoc& from = MapManager::position;
    const int artId = PointerArtFor(DirectionFromPoints(from.x, from.y, targetX, targetY));
    // Wiped first, so that pixels the new art leaves untouched do not keep the previous arrow.
    std::memset(frame->Pixels(), 0, static_cast<std::size_t>(frame->width) * frame->height * sizeof(Color16));
    if (blinked) SetCurrentHue(kBlinkHue);
    // Keyed: the unkeyed hue span would turn the art's transparent pixels into the hue's colour 0.
    DrawGumpArt(blinked ? BlitSpanHueKeyed : BlitSpanCopyWords, artId, 0, 0, frame->Pixels(), frame->width,
                frame->height);
}

void PointerGump::Draw(const ScreenRect& clip) {
    if (!visible || !g_bInWorld) return;
    SetBlitTarget(g_backBuffer, g_screenWidth, g_drawBase);
    BlitFrame(Frame(0), clip, true);
}

bool PointerGump::IsPointInside(int px, int py) {
    const FrameBitmap* frame = Frame(0);
    if (!frame || px < 0 || py < 0 || px >= width || py >= height || px >= frame->width || py >= frame->height)
        return false;
    // Pixel 0 counts as transparent, so a click beside the arrow's shape misses the window.
    return frame->Pixels()[py * frame->width + px] != 0;
}

void PointerGump::OnLButtonUp(int, int) {
    MouseManager::SetCapture(nullptr);
    SendQuestArrowClick(0);
}

void PointerGump::OnRButtonUp(int, int) {
    MouseManager::SetCapture(nullptr);
    SendQuestArrowClick(1);
}
