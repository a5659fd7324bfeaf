/*
 * Builds a complete tooltip bitmap in the constructor. It checks the frame art, picks a wrap
 * width, tiles the border and centre, then draws and outlines the text in a separate bitmap and
 * copies it over the frame. The current Unicode font is global state, so it is switched for
 * measuring and drawing and then put back.
 */
#include "gumps/ToolTipGump.h"

#include "core/Config.h"
#include "core/Utilities.h"
#include "gumps/TextOutline.h"
#include "render/Blitters.h"
#include "render/TextRecorder.h"
#include "render/UnicodeFont.h"

#include <algorithm>
#include <vector>

namespace {

struct ArtSize {
    int art, width, height;
};
// The constructor hard-codes these sizes as its 4-pixel border and its tiling steps of 240, 244
// and 245; art of another size would leave gaps or overlaps.
constexpr ArtSize kPieces[] = {{3000, 4, 4},   {3002, 4, 4},   {3006, 4, 4},   {3008, 4, 4},    {3001, 245, 4},
                               {3007, 245, 4}, {3003, 4, 244}, {3005, 4, 244}, {3004, 240, 240}};

void checkArt() {
    for (const ArtSize& piece : kPieces) {
        int w = 0, h = 0;
        GetGumpArtSize(piece.art, w, h);
        if (w != piece.width || h != piece.height)
            ShowMessageBox("Gump Tooltip art is wrong size!", "ToolTipGump::ToolTipGump:", true);
    }
}

// The width of the widest word.
int widestWord(const char16_t* text) {
    // Only spaces separate words. Text that is empty or all spaces gives 0, which the caller
    // raises to 1 before wrapping.
    int widest = 0;
    for (const char16_t* p = text; *p;) {
        while (*p == u' ') ++p;
        if (!*p) break;
        widest = std::max(widest, UnicodeWordWidth(p));
        while (*p && *p != u' ') ++p;
    }
    return widest;
}

// Copies of art every step pixels from (x, y) while inside the area, cut to it.
void tile(int art, int step, bool across, const ScreenRect& area, FrameBitmap* bitmap) {
    // The last copy is cut at the edge: an area from 4 to 496 with step 245 gets copies at 4, 249
    // and 494, the last one 2 pixels wide.
    for (int at = across ? area.left : area.top; at < (across ? area.right : area.bottom); at += step)
        DrawGumpArtClipped(BlitSpanCopy, art, area, across ? at : area.left, across ? area.top : at, bitmap->Pixels(),
                           bitmap->width, bitmap->height);
}

} // namespace

ToolTipGump::ToolTipGump(int tx, int ty, const char16_t* text) {
    checkArt();
    x = tx;
    y = ty;
    if (!text) text = u"";

    const int savedFont = UnicodeGetFont();
    UnicodeSetFont(1);
    int wrap = std::max(widestWord(text), 1), widest = 0, wrappedHeight = 0, third = 0;
    UnicodeCalcInfo(text, wrap, widest, wrappedHeight, third);
    // Starts at the widest word, so that no word has to be split, and widens by 16 until the wrap
    // width is at least twice the height. With a height of 60, widths 100 and 116 both divide to 1
    // and 132 gives 2, which ends the loop. The test for a positive height also prevents a
    // division by zero.
    while (wrappedHeight > 0 && wrap / wrappedHeight < 2) {
        wrap += 16;
        UnicodeCalcInfo(text, wrap, widest, wrappedHeight, third);
    }
    // One spare pixel on each side leaves room for the outline, which OutlineText does not write
    // in the outermost rows and columns. The gump adds the 4-pixel border on each side, making 10
    // in all.
    textWidth = widest + 2;
    textHeight = wrappedHeight + 2;
    width = widest + 10;
    height = wrappedHeight + 10;
    stride = width;

    MakeFrameTable(1);
    FrameBitmap* frame = MakeFrame(0);
    const int w = width, h = height;
    // tile() steps in one direction only, so the centre is filled in bands of 240 rows: for h =
    // 500 they start at 4, 244 and 484, the last ending at 496.
    for (int py = 4; py < h - 4; py += 240) tile(3004, 240, true, {4, py, w - 4, std::min(py + 240, h - 4)}, frame);
    tile(3001, 245, true, {4, 0, w - 4, 4}, frame);
    tile(3007, 245, true, {4, h - 4, w - 4, h}, frame);
    tile(3003, 244, false, {0, 4, 4, h - 4}, frame);
    tile(3005, 244, false, {w - 4, 4, w, h - 4}, frame);
    DrawGumpArt(BlitSpanCopy, 3000, 0, 0, frame->Pixels(), w, h);
    DrawGumpArt(BlitSpanCopy, 3002, w - 4, 0, frame->Pixels(), w, h);
    DrawGumpArt(BlitSpanCopy, 3006, 0, h - 4, frame->Pixels(), w, h);
    DrawGumpArt(BlitSpanCopy, 3008, w - 4, h - 4, frame->Pixels(), w, h);

    std::vector<Color16> textPixels(static_cast<std::size_t>(textWidth) * textHeight, 0);
    // Uses the same wrap width as the final measurement, so the lines break where the height was
    // calculated.
    UnicodeDrawText(textPixels.data(), wrap, textWidth, text, 1, 1, static_cast<Color16>(cfg::ToolTipTextColor),
                    {0, 0, textWidth, textHeight}, false);
    // The outline colour is 1 and not 0, because the copy below treats 0 as see-through.
    OutlineText(textPixels.data(), textWidth, textHeight, 1);
    UnicodeSetFont(savedFont);
    // Only the text's pixels are copied, so the frame shows around the letters in either format.
    for (int py = 0; py < textHeight && py + 4 < h; ++py)
        for (int px = 0; px < textWidth && px + 4 < w; ++px)
            if (const Color16 p = textPixels[static_cast<std::size_t>(py) * textWidth + px])
                frame->Pixels()[(py + 4) * w + px + 4] = cfg::use565 ? Widen555To565(p) : p;
    if (TextRecorder::g_on && w > 4 && h > 4)
        TextRecorder::Copied(textPixels.data(), textWidth, frame->Pixels() + 4 * w + 4, w, std::min(textWidth, w - 4),
                             std::min(textHeight, h - 4), true);
    AddToParent(nullptr);
}

ToolTipGump::~ToolTipGump() { FreeFrames("TooltipGump frame 0", "TooltipGump framedata"); }

void ToolTipGump::OnLButtonDown(int, int) { BringToFront(false); }
