/*
 * Draws a sign's picture once, in the constructor, and from then on only blits it. The finished
 * frame is also the hit mask: a zero pixel does not belong to the sign. A left press stores the
 * point that the drag handler measures from, and the release ends the drag.
 */
#include "gumps/SignGump.h"

#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "render/Blitters.h"
#include "render/FontManager.h"
#include "world/Objects.h"

#include <string>

namespace {

constexpr int kTextFont = 1;
constexpr int kTextHue = 902;

// Packet texts carry their own length; a zero inside ends the text.
std::string textOf(std::string_view text) { return std::string(text.substr(0, text.find('\0'))); }

} // namespace

CSignGump::CSignGump(int gx, int gy, int gumpArt, std::string_view firstText, std::string_view secondText,
                     CObj* signOwner) {
    name = "sign gump";
    art = gumpArt;
    x = gx;
    y = gy;
    // An owner that is null or no longer live is not stored, so the member keeps its default.
    if (signOwner && MemoryManager::isLive(signOwner)) owner = signOwner;
    GetGumpArtSize(gumpArt, width, height);
    stride = width;
    MakeFrameTable(1);
    FrameBitmap* frame = MakeFrame(0);
    // Missing art gives a 0 x 0 size; the gump then exists without any drawing.
    if (!frame || width == 0 || height == 0) return;
    DrawGumpArt(BlitSpanCopy, gumpArt, 0, 0, frame->Pixels(), frame->width, frame->height);

    ScreenRect area;
    GetContainerItemArea(gumpArt, area);
    const ScreenRect bitmap{0, 0, frame->width, frame->height};
    // The area's right edge is inclusive, hence the + 1: edges 20 and 119 give a wrap width of
    // 100.
    const int wrap = area.right - area.left + 1;
    int top = area.top;
    for (std::string_view text : {firstText, secondText}) {
        const std::string line = textOf(text);
        // An empty text is skipped before top moves, so the second text then starts at the top of
        // the area.
        if (line.empty()) continue;
        top += FontManager::DrawstringBuf(area.left, top, kTextFont, kTextHue, line.c_str(), wrap, frame->Pixels(),
                                          frame->width, bitmap, 0, 0, false);
    }
}

CSignGump::~CSignGump() { FreeFrames("sign frame0 pBMP", "sign framedata"); }

void CSignGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    BlitFrame(Frame(0), clip, true);
}

bool CSignGump::IsPointInside(int px, int py) {
    const FrameBitmap* frame = Frame(0);
    // The bounds are tested first because the index below is only valid inside the frame.
    if (!frame || px < 0 || py < 0 || px >= frame->width || py >= frame->height) return false;
    return frame->Pixels()[py * frame->width + px] != 0;
}

void CSignGump::OnLButtonDown(int px, int py) {
    BringToFront(false);
    dragging = 1;
    pressX = px;
    pressY = py;
}

void CSignGump::OnLButtonUp(int, int) {
    dragging = 0;
    MouseManager::SetCapture(nullptr);
}

void CSignGump::OnRButtonUp(int, int) {
    MouseManager::SetCapture(nullptr);
    CGumpManager::DeleteGump(this);
}

void CSignGump::HandleMouseDrag(int px, int py) {
    // The press point stays unchanged, since moving the gump brings the same local point back
    // under the pointer: pressed at 10 and now at 14 moves it by 4.
    if (dragging) MoveBy(px - pressX, py - pressY, true);
}
