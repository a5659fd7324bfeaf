/*
 * Shows a list of id and text entries for a text field and hands the chosen one back to it.
 * AddItem fits the gump to its entries, and Render paints them into one bitmap, all of them for a
 * negative row or else a single row. Mouse movement reaches Highlight, which repaints just the two
 * rows that change, and ticks scroll a long list. A button event passes the highlighted entry to
 * the field and deletes the list. One form stacks art pieces and acts on release, the other draws
 * a framed box and acts on press.
 */
#include "gumps/ListBoxGump.h"

#include "core/Utilities.h"
#include "gumps/BackgroundPainters.h"
#include "gumps/GumpManager.h"
#include "gumps/InputControlGump.h"
#include "gumps/MouseManager.h"
#include "render/Blitters.h"
#include "render/FontManager.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kBandArt = 5109, kUpArrow = 2435, kDownArrow = 2437, kHighlightHue = 33;
constexpr int kScreenHeight = 480, kScrollBottom = 460;

int textWidth(int font, const char* text) {
    int w = 0, h = 0, baseline = 0;
    FontManager::GetStringExtent(font, text, w, h, baseline);
    return w;
}

} // namespace

// A rows value of 0 means no scrolling: the list then grows with each entry. It starts hidden, and
// Draw does nothing until visible is set.
CListBoxGump::CListBoxGump(int gx, int gy, int listArt, int w, int h, int textFont, int textHue, int rows)
    : CGump(gx, gy, nullptr, 1, w, h), scrollable(rows != 0), visibleRows(rows),
      font(static_cast<std::uint16_t>(textFont)), hue(static_cast<std::uint16_t>(textHue)) {
    name = "ListBoxControl gump";
    art = listArt;
    visible = 0;
}

CListBoxGump::~CListBoxGump() { FreeFrames("ListBoxControl frame0 pBMP", "ListBoxControl framedata"); }

FrameBitmap* CListBoxGump::Bitmap() {
    FrameBitmap* bitmap = Frame(0);
    // The list grows as entries come in; the bitmap follows its size.
    if (bitmap && bitmap->width == width && bitmap->height == height) return bitmap;
    // The stride has to match the new width before the frame is made.
    stride = width;
    return MakeFrame(0);
}

void CListBoxGump::AddItem(int id, const char* text) {
    if (count >= kMaxEntries) return;
    ids[count] = id;
    std::snprintf(texts[count], kTextBytes, "%s", text ? text : "");
    ++count;
    // A scrollable list stops growing once visibleRows entries are in; later ones are reached by
    // scrolling.
    if (!scrollable || count <= visibleRows) height += kRowHeight;
    // Moves the list up when its bottom would pass the limit. The clamp to 0 comes last, so a list
    // taller than the screen keeps its top visible.
    y = std::min(y, kScreenHeight - height);
    if (scrollable) y = std::min(y, kScrollBottom - height);
    y = std::max(y, 0);
    const int w = textWidth(font, texts[count - 1]);
    if (w > width - 12) {
        // Widens evenly to both sides, so x is worked out before width changes. At width 100 a
        // text of 108 gives x 10 less and width 120.
        x += (w - width + 12) / -2;
        width = w + 12;
    }
}

void CListBoxGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    BlitFrame(Frame(0), clip, true);
}

bool CListBoxGump::IsPointInside(int px, int py) { return px >= 0 && py >= 0 && px < width && py < height; }

int CListBoxGump::RowBaseline() const {
    int w = 0, h = 0, baseline = 0;
    // A fixed sample with a tall letter and a descender gives all rows the same baseline, whatever
    // their text.
    FontManager::GetStringExtent(font, "Aq", w, h, baseline);
    return baseline;
}

void CListBoxGump::Highlight(int row) {
    if (row == highlighted) return;
    const int old = highlighted;
    // Set before the repaints, because Render compares against it: the old row must come out plain
    // and the new one marked.
    highlighted = row;
    if (old >= 0) Render(old);
    if (row >= 0) Render(row);
}

void CListBoxGump::ChooseHighlighted(bool onlyWhenDifferent) {
    // The field can be deleted while its list is open, so it is checked before use.
    if (highlighted < 0 || highlighted >= count || !targetField || !MemoryManager::isLive(targetField)) return;
    if (onlyWhenDifferent && ids[highlighted] == targetField->value) return;
    targetField->value = ids[highlighted];
    targetField->SetText(texts[highlighted]);
    // The parent is told last, when the field already holds both the new value and the new text.
    if (targetField->parent) targetField->parent->OnControlChanged(targetField);
}

void CListBoxGump::HandleMouseTick() {
    if (!scrollable) return;
    int px = 0, py = 0;
    MouseManager::GetPosition(&px, &py);
    ScreenToGumpCoords(this, px, py);
    // Moves one row a tick while the mouse is above or below the list. With 12 entries and 5
    // visible rows, firstShown stops at 7.
    if (py < 0 && firstShown > 0)
        --firstShown;
    else if (py > height && firstShown + visibleRows < count)
        ++firstShown;
    else
        return;
    Render(-1);
}

CListBoxControlGump::CListBoxControlGump(int gx, int gy, int listArt, int textFont, int textHue, int rows)
    : CListBoxGump(gx, gy, listArt, 0, 0, textFont, textHue, rows) {
    int w = 0, h = 0;
    GetGumpArtSize(listArt, w, h);
    width = w;
    // Room for the top and bottom pieces plus 4 pixels; AddItem adds the rows between them.
    height = h + h + 4;
}

int CListBoxControlGump::ArtHeight() const {
    int w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return h;
}

int CListBoxControlGump::TextLeft() const {
    int w = 0, h = 0;
    GetGumpArtSize(art + 1, w, h);
    // A middle piece narrower than the list is centred, and the text starts 6 pixels inside it:
    // width 120 and piece 100 give 16.
    return w < width ? (width - w) / 2 + 6 : 6;
}

void CListBoxControlGump::Render(int row) {
    FrameBitmap* bitmap = Bitmap();
    if (!bitmap) return;
    Color16* px = bitmap->Pixels();
    const int artH = ArtHeight(), x0 = TextLeft(), baseline = RowBaseline();
    const ScreenRect clip{x0, artH, width - 6, height - artH + 4};
    const int first = scrollable ? firstShown : 0;
    const int last = scrollable ? std::min(count, firstShown + visibleRows) : count;
    auto band = [&](int r) { return artH + (r - first) * kRowHeight; };
    auto drawRow = [&](int r) {
        if (r == highlighted) HighlightBandInBitmap(x0, band(r), width - 2 * x0, kBandArt, bitmap);
        FontManager::DrawStringBufEllips(x0, band(r) + baseline + 1, font, hue, texts[r], px, bitmap->width, clip);
    };

    if (row < 0) {
        std::fill_n(px, static_cast<std::size_t>(bitmap->width) * bitmap->height, Color16{0});
        DrawGumpArtTiledV(art, 3, bitmap, 0, 0);
        for (int r = first; r < last; ++r) drawRow(r);
    } else {
        if (row < first || row >= last) return;
        // The strip again under this row only, its pieces in the order they have from the top.
        FrameBitmap* strip = AllocFrameBitmap(width, height);
        DrawGumpArtTiledV(art, 3, strip, 0, 0);
        const int top = std::max(band(row), 0), bottom = std::min(band(row) + kRowHeight, height);
        // Both bitmaps have the list's current size, since Bitmap has just ensured it, so the same
        // offset addresses the same pixel in each.
        for (int yy = top; yy < bottom; ++yy)
            std::copy_n(strip->Pixels() + yy * width, width, px + yy * width);
        FreeFrameBitmap(strip, "ListBoxControl strip");
        drawRow(row);
    }
    // The arrows go on after the rows, also for a single row, whose repaint may have wiped part of
    // one.
    if (!scrollable) return;
    int w = 0, h = 0;
    if (firstShown > 0) {
        GetGumpArtSize(kUpArrow, w, h);
        DrawGumpArt(BlitSpanCopy, kUpArrow, clip.right - w - 6, clip.top, px, bitmap->width, bitmap->height);
    }
    if (firstShown + visibleRows < count) {
        GetGumpArtSize(kDownArrow, w, h);
        DrawGumpArt(BlitSpanCopy, kDownArrow, clip.right - w - 6, clip.bottom - h, px, bitmap->width, bitmap->height);
    }
}

void CListBoxControlGump::HandleMouseDrag(int px, int py) {
    const int artH = ArtHeight();
    int row = -1;
    if (px >= 0 && px < width && py >= artH && py < height - artH + 4) row = firstShown + (py - artH) / kRowHeight;
    // The space below the last entry passes the test above, so a row past the entries or past the
    // visible part is turned into no highlight.
    if (row >= count || (scrollable && row >= firstShown + visibleRows)) row = -1;
    Highlight(row);
}

void CListBoxControlGump::OnLButtonUp(int, int) {
    // The capture is released while the gump still exists, and the deletion comes last because the
    // choice reads the gump's own entries.
    MouseManager::SetCapture(nullptr);
    ChooseHighlighted(false);
    CGumpManager::DeleteGump(this);
}

CListBoxPopupGump::CListBoxPopupGump(int gx, int gy, int listArt, int w, int h, int textFont, int textHue, int rows)
    : CListBoxGump(gx, gy, listArt, w, h, textFont, textHue, rows) {}

void CListBoxPopupGump::Render(int row) {
    FrameBitmap* bitmap = Bitmap();
    if (!bitmap) return;
    Color16* px = bitmap->Pixels();
    const int baseline = RowBaseline();
    const ScreenRect all{0, 0, width, height};
    if (row < 0) {
        FillBitmapWithFrame(art, bitmap, false);
        for (int r = firstShown; r < count; ++r)
            FontManager::DrawStringBufEllips(0, (r - firstShown) * kRowHeight + baseline + 1, font, hue, texts[r], px,
                                             bitmap->width, all);
        // Goes one level deep: the inner call has a row of 0 or more and takes the single-row path
        // below.
        if (highlighted >= 0) Render(highlighted);
        return;
    }
    if (row < firstShown || row >= count) return;
    const int top = (row - firstShown) * kRowHeight;
    // One pixel taller than a row, because the text is drawn one pixel below its baseline.
    const ScreenRect band{0, std::max(top, 0), width, std::min(top + kRowHeight + 1, height)};
    // Just the text is drawn again, at the same place in the other hue, so the frame behind it
    // needs no repair.
    FontManager::DrawStringBufEllips(0, top + baseline + 1, font, row == highlighted ? kHighlightHue : hue, texts[row],
                                     px, bitmap->width, band);
}

void CListBoxPopupGump::HandleMouseDrag(int px, int py) {
    int row = -1;
    if (px >= 0 && py >= 0 && px < width && py < height && count > 0)
        row = std::min(firstShown + py / kRowHeight, count - 1);
    Highlight(row);
}

void CListBoxPopupGump::OnLButtonDown(int, int) {
    MouseManager::SetCapture(nullptr);
    // Picking the value the field already has closes the list without notifying the parent.
    ChooseHighlighted(true);
    CGumpManager::DeleteGump(this);
}
