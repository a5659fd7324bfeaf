/*
 * Shows a course of numbered pins on a map and lets the player add, move, remove and clear them in
 * edit mode. The bare map is made once and kept in picture_; DrawMap copies it back into frame 0
 * and draws legs, pins, numbers and the highlight over it. An edit goes to the server through
 * SendCommand and is also made in the item's own pin list, so it shows without waiting. A dragged
 * pin is taken out of that list while blended bands join the mouse to its neighbours, and backup
 * holds the frame without bands so that they can be erased.
 */
#include "windows/CourseGump.h"

#include "core/CApp.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "core/MemoryManager.h"
#include "core/QXReport.h"
#include "core/Utilities.h"
#include "gumps/BackgroundPainters.h"
#include "gumps/ButtonGump.h"
#include "gumps/FrameMemory.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "gumps/WindowClicks.h"
#include "net/PacketBuilders.h"
#include "net/WindowHandlers.h"
#include "render/BitmapPrimitives.h"
#include "render/Blitters.h"
#include "render/FontManager.h"
#include "render/HueManager.h"
#include "world/Objects.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The search limit is exclusive: a leg counts as near at 9 pixels but not at 10.
constexpr int kSearchLimit = 10, kHoverMargin = 9;
constexpr Color16 kLineColour = 0x7FFF;
constexpr int kNumberFont = 3, kNumberHue = 0;
// Bounds the column and row counts read from the file, which keeps the products formed from them
// well within 64 bits.
constexpr std::int64_t kLargestGrid = 65536;
constexpr const char* kMapFile = "mzedurap.rle";

// Edits store coordinates as unsigned 16-bit values; reading them signed turns 65535 back into -1.
std::int16_t pinX(const CoursePin& p) { return static_cast<std::int16_t>(p.x); }
std::int16_t pinY(const CoursePin& p) { return static_cast<std::int16_t>(p.y); }

std::span<std::uint16_t> words(FrameBitmap* f) {
    // Views the whole bitmap as two leading words followed by its pixels. The line functions take
    // this form, so FrameBitmap has to keep its pixels directly after those two words.
    return {reinterpret_cast<std::uint16_t*>(f), 2 + static_cast<std::size_t>(f->width) * f->height};
}

struct PinArt {
    int width = 0, height = 0;
};
PinArt pinArt() {
    PinArt a;
    GetGumpArtSize(CCourseGump::kPinArt, a.width, a.height);
    return a;
}

// One leg of the course against a point: t and v the projections from either end, d the distance,
// all in pixels of the leg's length L (0 for a leg whose pins coincide).
struct Leg {
    std::int64_t t = 0, v = 0, distance = 0, length = 0;
};
// For a leg from (0, 0) to (100, 0) and the point (30, 5) this gives length 100, t 30, v 70 and
// distance 5. For (120, 5), past the end, t is 120 and v is -20, so one projection exceeds the
// length.
Leg measure(int px, int py, int qx, int qy, int ax, int ay) {
    const std::int64_t dx = qx - px, dy = qy - py;
    Leg leg;
    leg.length = static_cast<std::int64_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    // Coinciding pins would mean dividing by zero; callers see length 0 and pass the leg over.
    if (leg.length == 0) return leg;
    leg.t = ((std::int64_t{ax} - px) * dx + (std::int64_t{ay} - py) * dy) / leg.length;
    leg.v = ((std::int64_t{qx} - ax) * dx + (std::int64_t{qy} - ay) * dy) / leg.length;
    leg.distance = std::llabs((std::int64_t{ay} - py) * dx - (std::int64_t{ax} - px) * dy) / leg.length;
    return leg;
}

// The drawn number of a pin, "%d" from x - 16 per digit with its baseline 5 above the point.
void drawNumber(FrameBitmap* f, int x, int y, int number) {
    // Twelve characters hold the longest 32-bit number with its sign and the closing zero.
    char text[12];
    const int digits = std::snprintf(text, sizeof text, "%d", number);
    // Two digits move the start left by 32: the number 12 for a pin at x 100 starts at 68.
    FontManager::DrawString(x - 16 * digits, y - 5, kNumberFont, kNumberHue, text, f->Pixels(), f->width,
                            {0, 0, f->width, f->height});
}

void drawPin(FrameBitmap* f, const PinArt& art, int x, int y) {
    DrawGumpArt(BlitSpanCopy, CCourseGump::kPinArt, x - art.width / 2, y - art.height / 2, f->Pixels(), f->width,
                f->height);
}

// Three quarters art over one quarter frame, per channel in the picture's format; never 0.
Color16 blendThreeQuarters(Color16 frame, Color16 art, bool use565) {
    const std::uint32_t masks555[] = {0x7C00, 0x03E0, 0x001F}, masks565[] = {0xF800, 0x07E0, 0x001F};
    std::uint32_t out = 0;
    for (const std::uint32_t m : use565 ? masks565 : masks555) {
        // Averages frame and art, then averages that with the art again: blue 8 under art 24 gives
        // 16, then 20. The mask drops the bit that halving would push into the next channel.
        const std::uint32_t half = ((frame & m) + (art & m)) / 2 & m;
        out |= ((half + (art & m)) / 2) & m;
    }
    return static_cast<Color16>(out | 1);
}

void drawHighlight(FrameBitmap* f, const PinArt& art, int cx, int cy) {
    const int left = cx - art.width / 2, top = cy - art.height / 2;
    for (int y = 0; y < art.height; ++y) {
        const int fy = top + y;
        // Blending reads the frame pixel as well, so pixels outside the frame are skipped one by
        // one.
        if (fy < 0 || fy >= f->height) continue;
        for (int x = 0; x < art.width; ++x) {
            const int fx = left + x;
            if (fx < 0 || fx >= f->width) continue;
            const Color16 a = GetGumpArtPixel(CCourseGump::kPinArt, x, y);
            if (a == 0) continue;
            Color16& p = f->Pixels()[static_cast<std::size_t>(fy) * f->width + fx];
            p = blendThreeQuarters(p, a, cfg::use565);
        }
    }
}

// Put together byte by byte, so neither alignment nor the machine's byte order matters. Values
// from 0x80000000 up become negative and are then refused as a grid size.
std::int32_t readLE32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                                     std::uint32_t{p[3]} << 24);
}

} // namespace

// Shared by all course windows: after one failed open, later windows do not try the file again.
bool CCourseGump::mapFileFailed = false;

DensityMap DecodeDensityMap(std::span<const std::uint8_t> file, int x1, int y1, int x2, int y2, int mapWidth,
                            int mapHeight) {
    DensityMap map;
    map.width = std::max(mapWidth, 0);
    map.height = std::max(mapHeight, 0);
    // Starts from zeros in exactly the size CountDensity asks for, with negative sizes taken as 0.
    map.counts.assign(static_cast<std::size_t>(map.width) * map.height, 0);
    map.highest = CountDensity(file, x1, y1, x2, y2, map.width, map.height, map.counts);
    return map;
}

// Reads runs of map cells and adds each marked cell to the output pixel it falls on. The file
// starts with the column and row counts; after that the high bit of each byte says marked and the
// low seven bits give the run length. counts must arrive zeroed, because cells are only added.
// Unusable input returns 1 and leaves counts alone.
int CountDensity(std::span<const std::uint8_t> file, int x1, int y1, int x2, int y2, int width, int height,
                 std::span<std::uint8_t> counts) {
    if (file.size() < 8 || counts.size() < static_cast<std::size_t>(width) * height) return 1;
    const std::int64_t cols = readLE32(file.data()), rows = readLE32(file.data() + 4);
    if (cols <= 0 || rows <= 0 || cols > kLargestGrid || rows > kLargestGrid) return 1;
    // Turns world coordinates into grid cells, multiplying first so that the division loses as
    // little as possible. The ends are exclusive.
    const std::int64_t firstCol = cols * x1 / CCourseGump::kWorldWidth, endCol = cols * x2 / CCourseGump::kWorldWidth;
    const std::int64_t firstRow = rows * y1 / CCourseGump::kWorldHeight, endRow = rows * y2 / CCourseGump::kWorldHeight;
    if (endCol < firstCol || endRow < firstRow) return 1;
    // Pixels per cell in 1/256 steps: 400 cells on 100 pixels give 64, so cells 0 to 3 share pixel
    // 0. The max avoids a division by zero for an empty range.
    const std::int64_t scaleX = std::int64_t{width} * 256 / std::max<std::int64_t>(endCol - firstCol, 1);
    const std::int64_t scaleY = std::int64_t{height} * 256 / std::max<std::int64_t>(endRow - firstRow, 1);
    // The counts of the map row that a row of cells falls on; null when it shows none.
    const auto lineOf = [&](std::int64_t row) -> std::uint8_t* {
        // Rows outside the wanted part have no output line; their runs are still walked to keep
        // the position right.
        if (row < firstRow || row >= endRow) return nullptr;
        const std::int64_t py = ((row - firstRow) * scaleY) >> 8;
        return py < height ? counts.data() + py * width : nullptr;
    };
    // Columns from this one on fall past the map's width.
    const std::int64_t pastWidth = scaleX ? firstCol + (std::int64_t{width} * 256 + scaleX - 1) / scaleX : firstCol;
    // This limit keeps every index in countCells within the line, so its loop needs no test of its
    // own. With a scale of 0 the range is empty.
    const std::int64_t lastCol = std::min(endCol, pastWidth);
    // Marked cells of one row, columns from to to (exclusive). Taken by value: every store of a
    // count may alias what is reached by reference.
    const auto countCells = [firstCol, lastCol, scaleX](std::uint8_t* line, std::int64_t from, std::int64_t to) {
        from = std::max(from, firstCol);
        to = std::min(to, lastCol);
        // Steps the scaled position along with the column, which saves a multiplication for each
        // cell.
        for (std::int64_t at = (from - firstCol) * scaleX; from < to; ++from, at += scaleX) {
            std::uint8_t& count = line[at >> 8];
            // Adds 0 once the count is 255, so crowded pixels stay at the top instead of wrapping
            // to 0.
            count = static_cast<std::uint8_t>(count + (count != 255));
        }
    };
    std::int64_t row = 0, col = 0;
    std::uint8_t* line = lineOf(0);
    for (std::size_t i = 8; i < file.size() && row < rows; ++i) {
        const bool marked = file[i] & 0x80;
        std::int64_t length = file[i] & 0x7F;
        // A run that ends exactly at the row's end does not qualify, because the loop below has to
        // step to the next row.
        if (col + length < cols) { // the common run, within its row
            if (marked && line) countCells(line, col, col + length);
            col += length;
            continue;
        }
        while (length > 0 && row < rows) {
            // Splits a run at the row's end: with 100 columns, a run of 30 from column 90 gives 10
            // cells here and 20 in the next row.
            const std::int64_t n = std::min(length, cols - col);
            if (marked && line) countCells(line, col, col + n);
            col += n;
            length -= n;
            if (col == cols) {
                col = 0;
                line = lineOf(++row);
            }
        }
    }
    // The highest count in one pass after the runs, not along them.
    std::uint8_t top = 1;
    for (const std::uint8_t count : counts.first(static_cast<std::size_t>(width) * height)) top = std::max(top, count);
    return top;
}

// Colours the counted pixels and leaves the others as they are, so the frame's background shows
// where nothing was counted. highest must be at least the largest count, or that count would find
// an unset colour.
void PaintDensityMap(const DensityCounts& map, std::span<const Color16, 32> ramp, bool use565, FrameBitmap* frame) {
    if (!frame || map.counts.size() < static_cast<std::size_t>(map.width) * map.height) return;
    // Also keeps the divisor below from being 0 and the colour index within the table.
    const int m = std::clamp(map.highest, 1, 255);
    std::array<Color16, 256> colours{};
    for (int c = 1; c <= m; ++c) {
        // The highest count takes the start of the ramp and low ones its far end: with m 4, count
        // 4 uses entry 0 and count 1 uses entry 23.
        const Color16 v = ramp[static_cast<std::size_t>(31 * (m - c) / m)];
        colours[static_cast<std::size_t>(c)] = use565 ? Widen555To565(v) : v;
    }
    // Draws only what fits below and to the right of the map's corner; a frame too small for that
    // gives a count of zero or less, and nothing is drawn.
    const int rows = std::min(map.height, frame->height - CCourseGump::kMapTop);
    const int columns = std::min(map.width, frame->width - CCourseGump::kMapLeft);
    for (int py = 0; py < rows; ++py) {
        const std::uint8_t* from = map.counts.data() + static_cast<std::size_t>(py) * map.width;
        Color16* to = frame->Pixels() + static_cast<std::size_t>(CCourseGump::kMapTop + py) * frame->width +
                      CCourseGump::kMapLeft;
        // Without a branch: which pixels are counted follows no pattern.
        for (int px = 0; px < columns; ++px) to[px] = from[px] ? colours[from[px]] : to[px];
    }
}

// The base gets a size of 0 because the real one depends on the art, so width, height and stride
// must be set before any frame is made.
CCourseGump::CCourseGump(int px, int py, int mapArt, CGumpItemObj* item, int x1, int y1, int x2, int y2, int w, int h)
    : CGump(px, py, item, 2, 0, 0), worldLeft(x1), worldTop(y1), worldRight(x2), worldBottom(y2), mapWidth(w),
      mapHeight(h), mapArt_(mapArt) {
    name = "Course gump";
    if (item) item->openMapGump = this;
    if (mapArt < kGeneratedArt + 1) {
        // Room for the frame around a map of w by h. Open checks its limit with the same 44 and
        // 61, so the two must change together.
        width = w + 44;
        height = h + 61;
    } else {
        GetGumpArtSize(mapArt, width, height);
    }
    stride = width;
    minimizedWidth = 40;
    minimizedHeight = 20;
    MakeFrame(0);
    frames[1] = AllocFrameBitmap(minimizedWidth, minimizedHeight);
    // Must have the size of frame 0, as DrawMap and EraseBands compare both sizes before they use
    // it.
    backup = AllocFrameBitmap(width, height);
    DrawMap();
    clearButton = new CButtonGump(width / 2 - 55, height - 24, this, CButtonGump::FireOnRelease, 0, &OnCourseClear,
                                  kClearArt, kClearArt, 0);
    clearButton->AddToParent(this);
    // Clearing belongs to edit mode, so the button stays hidden until SetEditMode shows it.
    clearButton->visible = 0;
    editButton = new CButtonGump(width / 2 - 70, 5, this, CButtonGump::Toggle, 0, &OnCourseEditToggle, kEditArt,
                                 kEditingArt, 0);
    editButton->AddToParent(this);
}

CCourseGump::~CCourseGump() {
    CGumpItemObj* item = Item();
    // Closing while editing sends the same command as the edit button, which needs an item that is
    // still live. It is left out when windows are closed wholesale.
    if (editMode && item && !CGumpManager::IsClosingWholesale(this)) SendCommand(6, 0, 0, 0);
    // Another window may have been opened for the item since, and its link must not be cut.
    if (item && item->openMapGump == this) item->openMapGump = nullptr;
    FreeFrameBitmap(backup, "course backup pBMP");
    backup = nullptr;
    FreeFrameBitmap(picture_, "course picture pBMP");
    picture_ = nullptr;
    FreeFrames("course frame pBMP", "course framedata");
}

// Checks the size before building, because a generated frame takes it directly from the request.
// The caller gets null when the map is refused.
CCourseGump* CCourseGump::Open(CGumpItemObj* item, const CourseMapRequest& map) {
    if (map.art < kGeneratedArt + 1 && (map.width + 44 > kLargestFrame || map.height + 61 > kLargestFrame)) {
        QXReport::error("CCourseGump::Open: a map of %dx%d is too large. not opened.\n", map.width, map.height);
        return nullptr;
    }
    auto* gump = new CCourseGump(0, 0, map.art, item, map.x1, map.y1, map.x2, map.y2, map.width, map.height);
    gump->AddToParent(nullptr);
    return gump;
}

CCourseGump* CCourseGump::Of(CGump* gump) {
    if (!gump || !MemoryManager::isLive(gump) || !gump->IsCourseGump()) return nullptr;
    return static_cast<CCourseGump*>(gump);
}

// Looks the item up on each call, as it may be freed while the window is open. Users of the result
// have to cope with null.
CGumpItemObj* CCourseGump::Item() const {
    if (!owner || !MemoryManager::isLive(owner) || !owner->IsServerObject()) return nullptr;
    auto* object = static_cast<CDynamicObj*>(owner.get());
    return object->IsGumpItem() ? static_cast<CGumpItemObj*>(object) : nullptr;
}

// The commands used here are 1 append, 2 insert at index, 3 put down a dragged pin, 4 remove, 5
// clear and 6 switch editing. Nothing is sent without an item, since its serial addresses the
// packet.
void CCourseGump::SendCommand(int op, int index, int px, int py) const {
    const CGumpItemObj* item = Item();
    if (!item) return;
    std::uint8_t packet[16];
    const int n = BuildCourseCommand(packet, item->serial, static_cast<std::uint8_t>(op),
                                     static_cast<std::uint8_t>(index), px, py);
    if (n > 0) SendWorldPacket(std::span<std::uint8_t>(packet, static_cast<std::size_t>(n)));
}

void CCourseGump::DrawMap() {
    FrameBitmap* f = Frame(0);
    if (!f) return;
    // The full redraw wipes the bands, so their state is noted first and they are put back at the
    // end if a pin is still in flight.
    const bool bands = bandsDrawn;
    bandsDrawn = false;
    // Any redraw settles a pending mark, so the next Draw does not repeat the work.
    redrawMarked_ = false;
    if (picture_)
        BlitSpanCopyWords(f->Pixels(), picture_->Pixels(), f->width * f->height);
    else
        MakePicture(f);
    const CGumpItemObj* item = Item();
    const PinArt art = pinArt();
    // A leg carries the index of its first pin; hiddenJoinFrom is compared with that to leave out
    // the leg across a lifted pin.
    int index = 0;
    for (const CoursePin* p = item ? item->pins : nullptr; p; p = p->next, ++index)
        if (p->next && !(hideJoin && index == hiddenJoinFrom))
            DrawLineInBitmap(pinX(*p), pinY(*p), pinX(*p->next), pinY(*p->next), kLineColour, words(f));
    // Pins get a second pass so that they lie over all legs. Shown numbers start at 1 while list
    // indexes start at 0.
    int number = 1;
    for (const CoursePin* p = item ? item->pins : nullptr; p; p = p->next, ++number) {
        drawPin(f, art, pinX(*p), pinY(*p));
        drawNumber(f, pinX(*p), pinY(*p), number);
    }
    if (highlightOn) drawHighlight(f, art, highlightX, highlightY);
    int ew = 0, eh = 0;
    GetGumpArtSize(kGeneratedArt, ew, eh);
    DrawGumpArt(BlitSpanCopy, kGeneratedArt, f->width - ew - 26, f->height - eh - 34, f->Pixels(), f->width,
                f->height);
    if (!pinLifted) return;
    // A pin in flight: its bands are erased back to this picture, and they stay on it.
    if (backup && backup->width == f->width && backup->height == f->height)
        BlitSpanCopyWords(backup->Pixels(), f->Pixels(), f->width * f->height);
    // Comes after the copy into backup; otherwise backup would contain the bands and erasing would
    // bring them back.
    if (bands) DrawBands(bandEndX, bandEndY);
}

// Runs only while picture_ is null. It draws into the frame and copies that before any leg or pin
// is on it, so the kept picture holds the bare map.
void CCourseGump::MakePicture(FrameBitmap* f) {
    if (mapArt_ == kGeneratedArt) {
        FillBitmapWithFrame(kFrameArt, f, true);
        DrawGeneratedMap(f);
    } else {
        DrawGumpArt(BlitSpanCopy, mapArt_, 0, 0, f->Pixels(), f->width, f->height);
    }
    picture_ = CopyFrameBitmap(*f);
}

// Many marks between two drawings cost one DrawMap, done by the next Draw or IsPointInside.
void CCourseGump::MarkRedraw() { redrawMarked_ = true; }

void CCourseGump::DrawMarked() {
    if (redrawMarked_) DrawMap();
}

void CCourseGump::DrawGeneratedMap(FrameBitmap* f) const {
    if (mapFileFailed) return;
    CMMF file(CApp::MakeInstallPath(kMapFile));
    const std::uint8_t* view = file.Open();
    if (!view) {
        mapFileFailed = true;
        return;
    }
    const int w = std::max(mapWidth, 0), h = std::max(mapHeight, 0);
    const FrameMemory::Block counts(static_cast<std::size_t>(w) * h);
    // The view belongs to the open file, so all counting is finished before Close.
    const int highest = CountDensity({view, static_cast<std::size_t>(file.size())}, worldLeft, worldTop, worldRight,
                                     worldBottom, w, h, counts.Bytes());
    file.Close();
    const HueRecord* ramp = HueManager::Find(kDensityHue);
    // Without the hue record the window simply keeps its frame with no map painted in.
    if (ramp)
        PaintDensityMap({w, h, counts.Bytes(), highest}, std::span<const Color16, 32>(ramp->colors), cfg::use565, f);
}

// Tests a box of half the pin art's size to each side of a pin. The last match is the pin drawn on
// top, which a press should take; a hover only needs to know that there is one, so it stops at the
// first.
int CCourseGump::PinUnder(int px, int py, bool last) const {
    const CGumpItemObj* item = Item();
    if (!item) return -1;
    const PinArt art = pinArt();
    int found = -1, index = 0;
    for (const CoursePin* p = item->pins; p; p = p->next, ++index) {
        const int dx = std::abs(px - pinX(*p)), dy = std::abs(py - pinY(*p));
        if (dx > art.width / 2 || dy > art.height / 2) continue;
        found = index;
        if (!last) break;
    }
    return found;
}

// A click within 10 pixels of a leg puts a pin at that leg's midpoint; any other click appends one
// where it landed. Among equally near legs the earliest wins.
void CCourseGump::AddPin(int px, int py) {
    CGumpItemObj* item = Item();
    if (!editMode || !item || item->pinCount >= kMostPins) return;
    std::int64_t best = kSearchLimit;
    int winner = 0, mx = 0, my = 0;
    // Counts from 1 because it is the index the new pin takes, and because 0 stands for no leg
    // found: the leg between pins 0 and 1 inserts at 1.
    int s = 1;
    for (const CoursePin* p = item->pins; p && p->next; p = p->next, ++s) {
        const CoursePin& q = *p->next;
        const Leg leg = measure(pinX(*p), pinY(*p), pinX(q), pinY(q), px, py);
        // Both projections must be shorter than the leg, which drops points lying beyond either
        // end even if they are close to its line.
        if (leg.length == 0 || std::llabs(leg.t) >= leg.length || std::llabs(leg.v) >= leg.length ||
            leg.distance >= best)
            continue;
        best = leg.distance;
        winner = s;
        mx = (pinX(*p) + pinX(q)) / 2;
        my = (pinY(*p) + pinY(q)) / 2;
    }
    const int op = winner ? 2 : 1;
    if (!winner) {
        mx = px;
        my = py;
    }
    SendCommand(op, winner, mx, my);
    item->EditCoursePins(op, winner, static_cast<std::uint16_t>(mx), static_cast<std::uint16_t>(my));
    DrawMap();
}

// Notes the neighbours, takes the pin out of the local list and starts the bands. The server hears
// nothing until the button is released.
void CCourseGump::StartPinDrag(int px, int py) {
    CGumpItemObj* item = Item();
    if (!editMode || !item || heldPin < 0 || heldPin >= item->pinCount) return;
    const CoursePin* held = item->PinAt(heldPin);
    anchorCount = 0;
    if (heldPin > 0) {
        const CoursePin* before = item->PinAt(heldPin - 1);
        // Numbers are those the pins have once the held one is gone. For held index 2 the pin
        // before keeps number 2 and the one after goes from 4 to 3.
        anchors[anchorCount++] = {pinX(*before), pinY(*before), heldPin};
    }
    if (held->next) anchors[anchorCount++] = {pinX(*held->next), pinY(*held->next), heldPin + 1};
    liftedAt = heldPin;
    // held must not be used after this, since its pin leaves the list. The anchors therefore hold
    // copies of the coordinates.
    item->EditCoursePins(4, heldPin, 0, 0);
    pinLifted = true;
    // With a neighbour on both sides the shortened list would draw a leg straight between them, so
    // that leg is hidden while the bands stand in for it.
    if (anchorCount == 2) {
        hideJoin = true;
        hiddenJoinFrom = heldPin - 1;
    }
    highlightOn = false;
    // pinLifted must already be set, because only then does DrawMap refresh backup, which the
    // first erase relies on.
    DrawMap();
    if (Inside(px, py)) DrawBands(px, py);
}

void CCourseGump::DrawBands(int px, int py) {
    FrameBitmap* f = Frame(0);
    if (!f) return;
    const PinArt art = pinArt();
    for (int i = 0; i < anchorCount; ++i) {
        const Anchor& a = anchors[i];
        // The anchor's pin and number are drawn again afterwards, so they stay on top of the band.
        DrawBlendedLineInBitmap(px, py, a.x, a.y, words(f));
        drawPin(f, art, a.x, a.y);
        drawNumber(f, a.x, a.y, a.number);
    }
    bandsDrawn = true;
    // EraseBands has to walk exactly the same lines, so the end point is kept.
    bandEndX = px;
    bandEndY = py;
}

void CCourseGump::EraseBands() {
    FrameBitmap* f = Frame(0);
    if (f && backup && backup->width == f->width && backup->height == f->height) {
        const std::span<const std::uint16_t> source = words(backup);
        // Only the lines are restored. The anchors' pins and numbers are in backup at the same
        // places, so they come back whole.
        for (int i = 0; i < anchorCount; ++i)
            RestoreLineInBitmap(bandEndX, bandEndY, anchors[i].x, anchors[i].y, words(f), source);
    }
    bandsDrawn = false;
}

void CCourseGump::SetEditMode(bool on) {
    editMode = on;
    if (editButton && MemoryManager::isLive(editButton)) {
        // Frame and position change together: the two button arts may differ in width, so the
        // button is centred again.
        editButton->currentFrame = on ? 1 : 0;
        int w = 0, h = 0;
        GetGumpArtSize(on ? kEditingArt : kEditArt, w, h);
        editButton->x = width / 2 - w / 2;
    }
    if (clearButton && MemoryManager::isLive(clearButton)) clearButton->visible = on ? 1 : 0;
}

void CCourseGump::Draw(const ScreenRect& clip) {
    DrawMarked();
    currentFrame = minimized ? 1 : 0;
    DrawCurrentFrame(this, clip);
}

bool CCourseGump::IsPointInside(int px, int py) {
    DrawMarked();
    currentFrame = minimized ? 1 : 0;
    return FramePixelHit(*this, px, py);
}

void CCourseGump::OnLButtonDown(int px, int py) {
    pressX = px;
    pressY = py;
    // Kept to measure how far the window itself travels, because the mouse position is relative to
    // the window that moves with it.
    windowPressX_ = x;
    windowPressY_ = y;
    BringToFront(false);
    click.Press(px, py);
    // Outside edit mode no pin is held, which makes a drag move the window. A pin already in
    // flight keeps its index.
    if (!pinLifted) heldPin = editMode ? PinUnder(px, py, true) : -1;
}

void CCourseGump::HandleMouseTick() {
    switch (click.OnTick()) {
    case ClickTiming::Tick::StartDrag:
        // Does nothing when the press was not on a pin, as StartPinDrag checks heldPin itself.
        StartPinDrag(click.pressX, click.pressY);
        break;
    case ClickTiming::Tick::SingleClick:
        // Uses the place of the press, not where the mouse is when the timing decides on a click.
        AddPin(click.pressX, click.pressY);
        break;
    case ClickTiming::Tick::Nothing:
        break;
    }
}

void CCourseGump::HandleMouseDrag(int px, int py) {
    if (heldPin < 0) {
        ResetCursorForType(0);
        if (!click.held) return;
        MoveBy(px - click.pressX, py - click.pressY, true);
        // Moving the window is no click: it ends the pending one.
        if (click.state != 0 && (std::abs(x - windowPressX_) > 4 || std::abs(y - windowPressY_) > 4)) {
            click.state = 0;
            click.dragStarted = true;
        }
        return;
    }
    // The old bands go first, before a redraw or new bands change the end point they were drawn
    // to.
    if (bandsDrawn) EraseBands();
    if (pinLifted) {
        if (Inside(px, py)) {
            // Back inside, the joining leg is hidden again in favour of the bands.
            if (hiddenJoinFrom >= 0 && !hideJoin) {
                hideJoin = true;
                DrawMap();
            }
            DrawBands(px, py);
        } else if (hideJoin) {
            // Outside the window a release removes the pin, so the two neighbours are shown
            // joined, as they would be then.
            hideJoin = false;
            DrawMap();
        }
    }
    if (click.held && click.state != 0 && click.MovedAway(px, py)) {
        click.dragStarted = true;
        // Clearing the state stops this test from starting the same drag a second time.
        click.state = 0;
        StartPinDrag(px, py);
    }
}

void CCourseGump::OnLButtonUp(int px, int py) {
    // A release that ends no press of this window (count 0 without a drag) adds nothing.
    if (!click.Release() && click.state == 2) click.state = 0;
    if (pinLifted) {
        CGumpItemObj* item = Item();
        // The list may have become shorter during the drag, so the index is capped: a pin lifted
        // at 4 goes back at 2 if only two pins remain.
        const int index = item ? std::min(liftedAt, item->pinCount) : 0;
        if (Inside(px, py)) {
            SendCommand(3, index, px, py);
            // The server moves a pin it still has, hence command 3, while the local list lost it
            // at the start of the drag and needs an insert.
            if (item) item->EditCoursePins(2, index, static_cast<std::uint16_t>(px), static_cast<std::uint16_t>(py));
        } else {
            // No local edit is needed, since the pin already left the list in StartPinDrag.
            SendCommand(4, index, 0, 0);
        }
        // All drag state is reset before DrawMap, or the redraw would still hide the leg and treat
        // the pin as lifted.
        hideJoin = false;
        hiddenJoinFrom = -1;
        pinLifted = false;
        liftedAt = -1;
        heldPin = -1;
        anchorCount = 0;
        DrawMap();
    }
    MouseManager::SetCapture(nullptr);
}

void CCourseGump::OnRButtonUp(int, int) { CloseOnRightRelease(this); }

// Shows a pale pin at the midpoint of the nearest leg, the place where AddPin would insert. A full
// course gets no highlight because it takes no further pin.
void CCourseGump::HandleMouseMove(int px, int py) {
    ResetCursorForType(0);
    const CGumpItemObj* item = Item();
    if (!editMode || !item || item->pinCount >= kMostPins) return;
    bool on = false;
    int hx = 0, hy = 0;
    // Over an existing pin a press would take that pin, so no insertion point is offered there.
    if (PinUnder(px, py, false) < 0) {
        std::int64_t best = kSearchLimit;
        for (const CoursePin* p = item->pins; p && p->next; p = p->next) {
            const CoursePin& q = *p->next;
            const int left = std::min(pinX(*p), pinX(q)) - kHoverMargin, right = std::max(pinX(*p), pinX(q)) + kHoverMargin;
            const int top = std::min(pinY(*p), pinY(q)) - kHoverMargin, bottom = std::max(pinY(*p), pinY(q)) + kHoverMargin;
            // Skips legs whose widened box misses the mouse before the square root in measure is
            // spent on them.
            if (px < left || px > right || py < top || py > bottom) continue;
            const Leg leg = measure(pinX(*p), pinY(*p), pinX(q), pinY(q), px, py);
            if (leg.length == 0 || leg.t >= leg.length || leg.v >= leg.length || leg.distance >= best) continue;
            best = leg.distance;
            on = true;
            hx = (pinX(*p) + pinX(q)) / 2;
            hy = (pinY(*p) + pinY(q)) / 2;
        }
    }
    if (!on) {
        if (highlightOn) {
            // Redraws only if there was a highlight to remove, so plain mouse movement costs
            // nothing.
            highlightOn = false;
            DrawMap();
        }
        return;
    }
    // The midpoint is the same all along a leg, so moving beside it causes no redraw.
    if (highlightOn && highlightX == hx && highlightY == hy) return;
    highlightOn = true;
    highlightX = static_cast<std::int16_t>(hx);
    highlightY = static_cast<std::int16_t>(hy);
    DrawMap();
}

void OnCourseEditToggle(CGump* window) {
    CCourseGump* course = CCourseGump::Of(window);
    if (!course) return;
    // The picture shows the mode the server last set, not the click.
    if (course->editButton && MemoryManager::isLive(course->editButton))
        course->editButton->currentFrame = 1 - course->editButton->currentFrame;
    // Only the request goes out here; editMode and the clear button change when SetEditMode is
    // called.
    course->SendCommand(6, 0, 0, 0);
}

void OnCourseClear(CGump* window) {
    CCourseGump* course = CCourseGump::Of(window);
    if (!course) return;
    course->SendCommand(5, 0, 0, 0);
    // The local list is emptied at once, so the redraw already shows a course without pins.
    if (CGumpItemObj* item = course->Item()) item->EditCoursePins(5, 0, 0, 0);
    course->DrawMap();
}
