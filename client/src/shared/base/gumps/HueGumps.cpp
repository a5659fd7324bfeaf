/*
 * Lets the player pick a colour from the hue table, through a swatch grid or a larger window with
 * shades and a preview. The grid turns a mouse position into a cell, takes that cell's precomputed
 * hue and reports to its target. The window builds a picked hue as row * 100 + column * 5 + shade
 * + 2, so whatever changes the shade moves the hue by the same amount before DrawPreview repaints.
 * A dye request is answered by packet in Accept; a colour setting gets its result through a
 * callback when the window is destroyed.
 */
#include "gumps/HueGumps.h"

#include "core/CApp.h"
#include "core/Config.h"
#include "gumps/BackgroundPainters.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "login/ButtonCallbacks.h"
#include "net/ClientSock.h"
#include "net/PacketBuilders.h"
#include "render/Blitters.h"
#include "render/FontManager.h"
#include "render/HueManager.h"
#include "render/Surfaces.h"
#include "world/TileData.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr Color16 kMark = 0x7FFF;
constexpr int kPickerArt = 2310;
constexpr std::uint32_t kPartialHueFlag = 0x40000;
constexpr ScreenRect kPreviewArea{200, 50, 254, 100};

// Colour 16 of the hue record at index, in the screen's format; 0 past the table.
Color16 swatch(int recordIndex) {
    const HueRecord* hue = HueManager::Find(recordIndex);
    const Color16 c = hue ? hue->colors[16] : 0;
    return cfg::use565 ? Widen555To565(c) : c;
}

Color16 screenColour(Color16 c) { return cfg::use565 ? Widen555To565(c) : c; }

// The loops stop at the bitmap's edges, so a rectangle partly or wholly outside it writes only the
// pixels that exist.
void fill(FrameBitmap* bitmap, int x, int y, int w, int h, Color16 colour) {
    for (int py = std::max(y, 0); py < std::min(y + h, int(bitmap->height)); ++py)
        for (int px = std::max(x, 0); px < std::min(x + w, int(bitmap->width)); ++px)
            bitmap->Pixels()[py * bitmap->width + px] = colour;
}

void plot(FrameBitmap* bitmap, int x, int y, Color16 colour) { fill(bitmap, x, y, 1, 1, colour); }

// The rows' first values of layouts 3 to 5: each row doubles the step, restarting one higher
// once the value would pass 1001.
std::vector<int> wideRowStarts(int rows) {
    std::vector<int> starts;
    int e = 1, f = 100;
    for (int i = 0; i < rows; ++i) {
        f *= 2;
        int s = e + f;
        // The starts run 201, 401, 801; the next would be 1601, so e becomes 2 and the row starts
        // at 102, followed by 202, 402, 802 and then 103.
        if (s > 1001) {
            ++e;
            f = 100;
            s = e + 100;
        }
        starts.push_back(s);
    }
    return starts;
}

bool inGrid(int x, int y) {
    const ScreenRect& g = CHueGump::kGrid;
    return x >= g.left && x <= g.right && y >= g.top && y <= g.bottom;
}

// The parent of the picker's own buttons.
CHueGump* pickerOf(CGump* g) { return g && QX_VALID(g) ? static_cast<CHueGump*>(g) : nullptr; }

} // namespace

// ---------------------------------------------------------------- the swatch grid

CHueControl::CHueControl(int cx, int cy, int w, int h, int gridLayout, CGump* target, int background, bool random)
    : layout(gridLayout < 0 || gridLayout > 5 ? 0 : gridLayout), notifyTarget(target), backgroundArt(background) {
    name = "hue control";
    x = cx;
    y = cy;
    width = std::max(w, 0);
    height = std::max(h, 0);
    stride = width;
    if (layout == 0) {
        rows = columns = 8;
        firstHue = 1001;
        lastHue = 1057;
    } else if (layout <= 2) {
        rows = 8;
        columns = 6;
        firstHue = 1101;
        lastHue = 1148;
    } else {
        rows = 50;
        columns = 20;
        lastHue = 1001;
    }
    const std::vector<int> starts = wideRowStarts(rows);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            // Layouts 0 to 2 count down a column, eight to each: row 2, column 3 of layout 0 is
            // 1001 + 2 + 24 = 1027. The last column of layout 0 would run on to 1064, so the cap
            // makes all its cells 1057. The wide layouts step by 5 along a row instead.
            const int value = layout >= 3 ? starts[i] + 5 * j : firstHue + i + 8 * j;
            cells.push_back(std::min(value, lastHue));
        }
    // A grid wider than the control still gets cells of one pixel: nothing divides by 0.
    cellWidth = std::max(width / columns, 1);
    cellHeight = std::max(height / rows, 1);
    usedWidth = columns * cellWidth;
    usedHeight = rows * cellHeight;
    // The pixels left over by the division are split between both sides: a width of 100 over 8
    // columns gives cells of 12 and a margin of 2.
    leftMargin = (width % columns) / 2;
    topMargin = (height % rows) / 2;
    if (random) {
        selectedRow = Random(rows);
        selectedColumn = Random(columns);
    }
    // The selection has to be settled before Paint, which marks the selected cell.
    selectedHue = CellValue(selectedRow, selectedColumn);
    MakeFrameTable(1);
    MakeFrame(0);
    Paint();
}

CHueControl::~CHueControl() { FreeFrames("hue frame0 pBMP", "hue framedata"); }

void CHueControl::Paint() {
    FrameBitmap* frame = Frame(0);
    if (!frame) return;
    TileArtIntoBitmap(backgroundArt, frame);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            fill(frame, leftMargin + j * cellWidth, topMargin + i * cellHeight, cellWidth, cellHeight,
                 swatch(CellValue(i, j)));
    plot(frame, leftMargin + selectedColumn * cellWidth + cellWidth / 2 - 1,
         topMargin + selectedRow * cellHeight + cellHeight / 2, screenColour(kMark));
}

bool CHueControl::IsPointInside(int px, int py) { return visible && px >= 0 && py >= 0 && px < width && py < height; }

// Clamping sends a point in the margin or outside the grid to the nearest edge cell, so row and
// column are valid for CellValue.
void CHueControl::Select(int px, int py) {
    selectedColumn = std::clamp((px - leftMargin) / cellWidth, 0, columns - 1);
    selectedRow = std::clamp((py - topMargin) / cellHeight, 0, rows - 1);
    selectedHue = CellValue(selectedRow, selectedColumn);
}

void CHueControl::OnLButtonDown(int px, int py) {
    // Held to the end: if the target deletes this grid through the manager while being told, the
    // deletion waits and the lines after the call still have a live object.
    GumpCallbackScope scope;
    Select(px, py);
    if (notifyTarget && QX_VALID(notifyTarget)) notifyTarget->OnControlChanged(this);
    visible = 0;
    Paint();
}

// The press took the capture; hidden by it, the grid would keep every later press of its screen.
void CHueControl::OnLButtonUp(int, int) { MouseManager::SetCapture(nullptr); }

void CHueControl::HandleMouseMove(int px, int py) {
    GumpCallbackScope scope;
    Select(px, py);
    Paint();
    if (notifyTarget && QX_VALID(notifyTarget)) notifyTarget->OnControlChanged(this);
}

// ---------------------------------------------------------------- the picker window

CHueGump::CHueGump(int gx, int gy, int art, bool textMode, const char* text, int startHue)
    : selectedHue(startHue), sampleText(text ? text : ""), preview(textMode ? Preview::Text : Preview::GumpArt),
      previewArt(art) {
    x = gx;
    y = gy;
    Build();
}

CHueGump::CHueGump(std::uint32_t itemSerial, std::uint16_t echoedWord, int graphic)
    : selectedHue(3), shade(1), preview(Preview::ItemArt), itemGraphic(graphic), dyeMode(true), serial(itemSerial),
      echoed(echoedWord) {
    Build();
    // The size comes from the picker art, so centring has to follow Build.
    x = (g_screenWidth - width) / 2;
    y = (g_screenHeight - height) / 2;
}

void CHueGump::Build() {
    name = "hue gump";
    GetGumpArtSize(kPickerArt, width, height);
    stride = width;
    MakeFrameTable(1);
    MakeFrame(0);

    auto* lower = new CButtonGump(26, 142, 39, 158, this, CButtonGump::FireOnRelease, 0, &HuePickerShadeDown, 0);
    lower->AddToParent(this);
    auto* raise = new CButtonGump(184, 142, 197, 158, this, CButtonGump::FireOnRelease, 0, &HuePickerShadeUp, 0);
    raise->AddToParent(this);
    auto* ok = new CButtonGump(208, 138, this, CButtonGump::FireOnRelease, 0, [](CGump* parent) {
        if (CHueGump* picker = pickerOf(parent)) picker->Accept();
    }, 2311, 2312, 0);
    ok->hoverArt = 2313;
    ok->AddToParent(this);
    thumb = new CThumbGump(38, 142, false, 186, this, 2117);
    thumb->hoverArt = 2118;
    thumb->AddToParent(this);
    thumb->SetPosition(shade, 4);
    DrawPreview();
}

// The result is reported here, so a colour setting hears of it whichever way the window goes: -1
// after a right-click cancel, otherwise the current hue. A dye picker reports nothing here.
CHueGump::~CHueGump() {
    if (!dyeMode && huePicked) huePicked(cancelled ? -1 : selectedHue);
    cancelled = false;
    FreeFrames("hue frame0 pBMP", "hue framedata");
}

void CHueGump::DrawPreview() {
    FrameBitmap* frame = Frame(0);
    if (!frame) return;
    std::fill_n(frame->Pixels(), static_cast<std::size_t>(frame->width) * frame->height, Color16{0});
    DrawGumpArt(BlitSpanCopy, kPickerArt, 0, 0, frame->Pixels(), frame->width, frame->height);
    // Each swatch shows record hue - 1: with shade 0, row 2, column 3 shows record 216, and
    // picking it selects hue 217.
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 20; ++c)
            fill(frame, kGrid.left + 8 * c, kGrid.top + 8 * r, 8, 8, swatch(r * 100 + c * 5 + shade + 1));
    // Undoes the hue formula: hue 217 gives h = 215, row 2 and column 3, the division by 5
    // dropping the shade. Hues 0 and 1 go negative and hues from 1002 give row 10 or more, so they
    // get no mark.
    const int h = selectedHue - 2;
    const int row = h / 100, column = (h % 100) / 5;
    if (h >= 0 && row < 10) {
        const int cx = kGrid.left + 8 * column + 4, cy = kGrid.top + 8 * row + 4;
        const Color16 mark = screenColour(kMark);
        for (int d = -1; d <= 1; ++d) {
            plot(frame, cx + d, cy, mark);
            plot(frame, cx, cy + d, mark);
        }
    }

    // The span functions are passed without a hue, so the record is chosen before they run; the
    // text preview takes its hue as an argument instead.
    SetCurrentHue(selectedHue - 1);
    switch (preview) {
    case Preview::GumpArt:
        DrawGumpArt(selectedHue ? BlitSpanHueKeyed : BlitSpanCopy, previewArt, kGrid.right - 40, kGrid.top - 70,
                    frame->Pixels(), frame->width, frame->height);
        break;
    case Preview::Text: {
        int widest = 0, total = 0, baseline = 0;
        FontManager::CalcInfoWrap(3, sampleText.c_str(), 54, widest, total, baseline, 0);
        // Centres the wrapped lines: a total of 20 starts at 50 + (50 - 20) / 2 = 65. Text taller
        // than the area starts above it and is clipped.
        const int top = kPreviewArea.top + (kPreviewArea.bottom - kPreviewArea.top - total) / 2;
        FontManager::DrawstringBuf(kPreviewArea.left, top, 3, selectedHue, sampleText.c_str(), 54, frame->Pixels(),
                                   frame->width, kPreviewArea, 0, 0, false);
        break;
    }
    case Preview::ItemArt:
        DrawItemPreview(frame);
        break;
    }
}

void CHueGump::DrawItemPreview(FrameBitmap* frame) const {
    ArtItem art = GetArtItem(0x4000 + itemGraphic);
    if (art.empty()) art = GetArtItem(0x4000);
    const SpriteSize size = GetRleSpriteSize(art);
    const int ax = kGrid.right + (width - kGrid.right - size.width) / 2;
    const int ay = (height - size.height) / 2;
    const int w = frame->width, h = frame->height;
    if (cfg::use565) {
        // The span functions write 5:5:5: draw apart, then widen what was drawn.
        std::vector<Color16> canvas(static_cast<std::size_t>(w) * h, 0);
        SetBlitTarget(canvas.data(), w);
        BlitRleSpriteClipped(selectedHue ? BlitSpanHue : BlitSpanCopyWords, art, kPreviewArea, ax, ay);
        // A zero pixel counts as undrawn, so the picker art already in the frame stays visible
        // there.
        for (std::size_t i = 0; i < canvas.size(); ++i)
            if (canvas[i]) frame->Pixels()[i] = Widen555To565(canvas[i]);
        return;
    }
    const bool partial = (TileData::Item(itemGraphic).flags & kPartialHueFlag) != 0;
    const BlitSpanFunc span = !selectedHue ? BlitSpanCopyWords : partial ? BlitSpanPartialHue : BlitSpanHue;
    SetBlitTarget(frame->Pixels(), w);
    BlitRleSpriteClipped(span, art, kPreviewArea, partial ? ax - 10 : ax, ay);
}

void CHueGump::PickAt(int px, int py) {
    // The grid's far corner (193, 113) is column 159 / 8 = 19 and row 79 / 8 = 9. Callers check
    // inGrid first, which keeps both in range.
    selectedHue = ((py - kGrid.top) / 8) * 100 + ((px - kGrid.left) / 8) * 5 + shade + 2;
    DrawPreview();
}

void CHueGump::StepShade(int delta) {
    const int step = delta < 0 ? -1 : delta > 0 ? 1 : 0;
    // At the end of the range only the redraw happens.
    if (step != 0 && shade + step >= 0 && shade + step <= 4) {
        // Hue and shade move together, so the selected row and column stay put.
        shade += step;
        selectedHue += step;
    }
    thumb->SetPosition(shade, 4);
    DrawPreview();
}

void CHueGump::Accept() {
    // The choice is sent only over an open connection, but the picker closes whether or not it
    // went out.
    if (dyeMode && g_pClientSock && g_pClientSock->IsOpen()) {
        std::uint8_t packet[9];
        if (BuildHueChoice(packet, serial, echoed, static_cast<std::uint16_t>(selectedHue)) > 0)
            g_pClientSock->Send(packet);
    }
    CGumpManager::DeleteGump(this);
}

void CHueGump::OnLButtonDown(int px, int py) {
    BringToFront(false);
    dragging = 1;
    pressX = px;
    pressY = py;
    // Decided once, at the press: a drag that began on the grid keeps picking and never moves the
    // window, even after the pointer leaves the grid.
    gridPress = inGrid(px, py);
    if (gridPress) PickAt(px, py);
}

void CHueGump::HandleMouseDrag(int px, int py) {
    if (!dragging) return;
    if (!gridPress)
        MoveBy(px - pressX, py - pressY, true);
    else if (inGrid(px, py))
        PickAt(px, py);
}

void CHueGump::OnLButtonUp(int, int) {
    dragging = 0;
    MouseManager::SetCapture(nullptr);
}

void CHueGump::OnRButtonUp(int, int) {
    MouseManager::SetCapture(nullptr);
    // A dye request cannot be dismissed with the right button.
    if (dyeMode) return;
    // Set before the deletion, since the destructor reads it to report -1.
    cancelled = true;
    GumpCallbackScope scope;
    CGumpManager::DeleteGump(this);
}

void CHueGump::OnThumbMove(int position, int range, CGump*) {
    // Rounds down: with a range of 100, position 50 gives shade 2 and 99 gives 3, so 4 needs the
    // very end. A range of 0 gives shade 0.
    const int newShade = range > 0 ? std::clamp(position * 4 / range, 0, 4) : 0;
    selectedHue += newShade - shade;
    shade = newShade;
    DrawPreview();
}
