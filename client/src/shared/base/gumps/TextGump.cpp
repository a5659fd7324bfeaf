/*
 * Shows the journal in a window that scrolls by pixel rows through entries of differing heights.
 * The view is a pair: firstVisible is the top entry and hiddenRows tells how many of its rows lie
 * above the text area. Thumb, arrows, track paging and new lines change that pair, then the plain
 * Draw repaints frame 0, while Draw with a clip only shows the current frame. Scrolling by hand
 * stops following; while following, LineAdded moves the view to the end.
 */
#include "gumps/TextGump.h"

#include "core/Config.h"
#include "core/QXReport.h"
#include "core/Utilities.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/LiveGump.h"
#include "gumps/MouseManager.h"
#include "gumps/TextManager.h"
#include "login/ButtonCallbacks.h"
#include "login/IconSlots.h"
#include "render/Blitters.h"
#include "render/FontManager.h"
#include "render/HueManager.h"
#include "render/UnicodeFont.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kBackgroundArt = 2080, kScrollUpArt = 2084, kScrollDownArt = 2085, kOrnamentArt = 2090,
              kRuleArt = 2091, kFollowArt = 2092, kMinimizeArt = 2093, kResizeArt = 2094, kResizeHoverArt = 2095,
              kMinimizedArt = 2096, kThumbArt = 31;
constexpr int kPageStep = 10;

// Hues count from 1 while the records count from 0; hue 0 or a missing record falls back to
// 0x7FFF, which is white in 555.
Color16 rampColour(int hue) {
    const HueRecord* record = hue > 0 ? HueManager::Find(hue - 1) : nullptr;
    const Color16 c = record ? record->colors[30] : Color16{0x7FFF};
    return cfg::use565 ? Widen555To565(c) : c;
}

// The journal windows made and not yet deleted; a new line visits those at top level.
std::vector<CTextGump*>& journals() {
    static auto* made = new std::vector<CTextGump*>; // outlives the exit list
    return *made;
}

} // namespace

// The width is rounded up to a multiple of 8, so 266 becomes 272. Frame 0 is the open window and
// frame 1 the minimized one, drawn once here.
CTextGump::CTextGump(int gx, int gy)
    : CGump(gx, gy, nullptr, 2, (GetGumpArt(kBackgroundArt).width + 7) & ~7, 300) {
    name = "text gump";
    journals().push_back(this);
    art = -1;
    GetGumpArtSize(kMinimizedArt, minimizedWidth, minimizedHeight);
    MakeFrame(0);
    frames[1] = AllocFrameBitmap(minimizedWidth, minimizedHeight);
    DrawGumpArt(BlitSpanCopy, kMinimizedArt, 0, 0, frames[1]->Pixels(), frames[1]->width, frames[1]->height);
    Layout();

    const int h = GetGumpArt(kResizeArt).height;
    thumb = new CThumbGump(256, 72, true, height - h - 56, this, kThumbArt);
    thumb->AddToParent(this);
    auto button = [this](int bx, int by, int kind, ButtonCallback callback, int buttonArt, int pressed) {
        auto* b = new CButtonGump(bx, by, this, kind, 0, callback, buttonArt, pressed, 0);
        b->AddToParent(this);
        return b;
    };
    button(137, 0, CButtonGump::FireOnRelease, &MinimizeGump, kMinimizeArt, 0);
    button(137, height - h - 3, CButtonGump::FireOnRelease, &ResizeTextWindow, kResizeArt, 0)->hoverArt =
        kResizeHoverArt;
    followToggle = button(233, height - h - 52, CButtonGump::Toggle, &JournalFollowToggle, 0, kFollowArt);
    button(249, 56, CButtonGump::Repeat, &JournalScrollUp, kScrollUpArt, 0);
    button(249, height - h - 52, CButtonGump::Repeat, &JournalScrollDown, kScrollDownArt, 0);

    ScrollToEnd();
    thumb->SetPositionFromLines();
    Draw();
}

CTextGump::~CTextGump() {
    std::erase(journals(), this);
    if (frames) {
        FreeFrameBitmap(frames[0], "text frame0 pBMP");
        FreeFrameBitmap(frames[1], "text frame1 pBMP");
        frames[0] = frames[1] = nullptr;
    }
    FreeFrames("text frame pBMP", "text framedata");
    QXReport::message("CTextGump::~CTextGump()\n");
}

// Both bounds are inclusive: a window 272 wide and 300 high gives textRight 223 and textBottom
// 222, so TextWidth is 186.
void CTextGump::Layout() {
    textRight = width - 49;
    if (textRight % 2 == 0) textRight = width - 50;
    textBottom = height - 78;
}

bool CTextGump::Following() const { return !followToggle || followToggle->currentFrame == 0; }

void CTextGump::SetFollowing(bool on) {
    if (followToggle) followToggle->currentFrame = on ? 0 : 1;
}

// Scrolling and Draw both step by this height, so it must measure with the font and width used for
// drawing. Empty plain text is measured as a space.
int CTextGump::EntryHeight(const JournalEntry* entry) const {
    if (!entry) return 1;
    int w = 0, h = 0, third = 0;
    if (entry->unicode)
        UnicodeCalcInfo(entry->wide.c_str(), TextWidth(), w, h, third);
    else
        FontManager::CalcInfoWrap(9, entry->text.empty() ? " " : entry->text.c_str(), TextWidth(), w, h, third, 0);
    return std::max(h, 1);
}

// Starts with only the last row of the newest entry in view and walks back, spending room on the
// rows above it. With room 150 and entries of 20 rows, seven entries use up 140, and the remaining
// 10 lower the eighth's hiddenRows from 19 to 9. If the oldest entry is reached first, it is shown
// from its top.
void CTextGump::ScrollToEnd() {
    firstVisible = TextManager::Newest();
    hiddenRows = 0;
    if (!firstVisible) return;
    hiddenRows = EntryHeight(firstVisible) - 1;
    int room = textBottom - textTop - 4;
    while (room > 0) {
        if (room >= hiddenRows + 1) {
            const JournalEntry* previous = TextManager::Previous(firstVisible);
            if (!previous) {
                hiddenRows = 0;
                return;
            }
            room -= hiddenRows + 1;
            firstVisible = previous;
            hiddenRows = EntryHeight(previous) - 1;
        } else if (room < hiddenRows) {
            hiddenRows -= room;
            return;
        } else {
            hiddenRows = 0;
            return;
        }
    }
}

void CTextGump::Draw() {
    FrameBitmap* frame = Frame(0);
    if (!frame) return;
    std::fill_n(frame->Pixels(), static_cast<std::size_t>(frame->width) * frame->height, Color16{0});
    const int a = GetGumpArt(kMinimizeArt).height, b = GetGumpArt(kResizeArt).height;
    DrawGumpArtTiledV(kBackgroundArt, 2, frame, a - 1, b);
    DrawGumpArt(BlitSpanCopy, kOrnamentArt, 111, a + 10, frame->Pixels(), frame->width, frame->height);
    DrawGumpArt(BlitSpanCopy, kRuleArt, 30, a + 34, frame->Pixels(), frame->width, frame->height);
    DrawGumpArt(BlitSpanCopy, kRuleArt, 31, height - b - 48, frame->Pixels(), frame->width, frame->height);
    const ScreenRect area{textLeft, textTop, textRight + 1, textBottom + 1};
    int rowY = textTop - hiddenRows;
    for (const JournalEntry* e = firstVisible; e && rowY <= textBottom; e = TextManager::Next(e)) {
        if (e->unicode)
            UnicodeDrawText(frame->Pixels(), TextWidth(), frame->width, e->wide.c_str(), textLeft, rowY,
                            rampColour(e->hue), area, false);
        else
            FontManager::DrawstringBuf(textLeft, rowY, 9, e->hue, e->text.c_str(), TextWidth(), frame->Pixels(),
                                       frame->width, area, 0, 0, false);
        rowY += EntryHeight(e);
    }
}

void CTextGump::Draw(const ScreenRect& clip) { DrawCurrentFrame(this, clip); }

// Pixels of value 0 do not count as part of the window, and the frame tested follows the minimized
// state.
bool CTextGump::IsPointInside(int px, int py) {
    const FrameBitmap* bitmap = Frame(minimized ? 1 : 0);
    if (!bitmap || px < 0 || py < 0 || px >= bitmap->width || py >= bitmap->height) return false;
    return bitmap->Pixels()[py * bitmap->width + px] != 0;
}

// Maps the thumb's share of its range to the same share of all rows. With position 50 of 200 and
// four entries of 20 rows, the target is row 20, so the second entry leads with nothing hidden.
// The far end shows just the newest entry's last row, and an empty journal leaves firstVisible
// null.
void CTextGump::ScrollFromThumb(int position, int range) {
    SetFollowing(false);
    const JournalEntry* oldest = TextManager::Oldest();
    if (!oldest || position <= 1 || range <= 0) {
        firstVisible = oldest;
        hiddenRows = 0;
    } else if (position >= range) {
        firstVisible = TextManager::Newest();
        hiddenRows = EntryHeight(firstVisible) - 1;
    } else {
        long long total = 0;
        for (const JournalEntry* e = oldest; e; e = TextManager::Next(e)) total += EntryHeight(e);
        long long target = static_cast<long long>(position) * total / range;
        const JournalEntry* e = oldest;
        while (TextManager::Next(e) && target >= EntryHeight(e)) {
            target -= EntryHeight(e);
            e = TextManager::Next(e);
        }
        firstVisible = e;
        hiddenRows = static_cast<int>(std::min<long long>(target, EntryHeight(e) - 1));
    }
    Draw();
}

// Crossing an entry's edge carries the rest into its neighbour: with 20-row entries, 18 hidden
// plus 6 becomes 4 in the next, and 2 less 6 becomes 16 in the previous. The journal's ends stop
// the movement.
void CTextGump::ScrollRows(int rows) {
    SetFollowing(false);
    if (firstVisible) {
        hiddenRows += rows;
        if (rows > 0 && hiddenRows >= EntryHeight(firstVisible)) {
            if (const JournalEntry* next = TextManager::Next(firstVisible)) {
                hiddenRows -= EntryHeight(firstVisible);
                firstVisible = next;
            } else {
                hiddenRows = EntryHeight(firstVisible) - 1;
            }
        } else if (hiddenRows < 0) {
            if (const JournalEntry* previous = TextManager::Previous(firstVisible)) {
                firstVisible = previous;
                hiddenRows += EntryHeight(previous);
            } else {
                hiddenRows = 0;
            }
        }
    }
    if (thumb) thumb->SetPositionFromLines();
    Draw();
}

void CTextGump::PageTowards(int py) {
    SetFollowing(false);
    if (!firstVisible || !thumb) {
        Draw();
        return;
    }
    const int point = py - 8;
    const bool back = point < thumb->y;
    for (int i = 0; i < kPageStep; ++i) {
        const JournalEntry* n = back ? TextManager::Previous(firstVisible) : TextManager::Next(firstVisible);
        if (!n) break;
        firstVisible = n;
    }
    if (back && firstVisible == TextManager::Oldest()) hiddenRows = 0;
    if (!back && firstVisible == TextManager::Newest()) hiddenRows = EntryHeight(firstVisible) - 1;
    // hiddenRows was counted in the entry left behind, so it is capped to keep a row of the new
    // one showing.
    hiddenRows = std::min(hiddenRows, EntryHeight(firstVisible) - 1);
    thumb->SetPositionFromLines();
    // If paging carried the thumb past the press, it is set back there and the view taken from it,
    // so a held press does not overshoot. The inner max keeps clamp's upper bound from falling
    // below the lower.
    if (back ? thumb->y < point : thumb->y > point) {
        thumb->y = std::clamp(point, thumb->minY, std::max(thumb->minY, thumb->maxY));
        ScrollFromThumb(thumb->y - thumb->minY, thumb->maxY - thumb->minY);
        return;
    }
    Draw();
}

bool CTextGump::OnTrack(int px, int py) const {
    return px >= width - 48 && px <= width - 25 && py >= textTop && py <= textBottom;
}

void CTextGump::OnLButtonDown(int px, int py) {
    CountPress(this, press, px, py);
    touched = true;
    BringToFront(false);
    pagingHeld = !minimized && OnTrack(px, py);
    pageTicks = 0;
}

void CTextGump::HandleMouseTick() {
    // OnLButtonDown sets pageTicks to 0, so the first page comes on the second tick of a held
    // press, not at once.
    if (press.leftHeld && pagingHeld && ++pageTicks % 2 == 0) PageTowards(pressY);
    EndClickCountOnTimeOut(press);
}

void CTextGump::OnLButtonUp(int, int) {
    pagingHeld = false;
    ReleaseLeftPress(this, press);
}

void CTextGump::OnRButtonUp(int, int) { CloseOnRightRelease(this); }

void CTextGump::HandleMouseDrag(int px, int py) {
    if (!pagingHeld) MoveWhileHeld(this, press, px, py);
}

void CTextGump::OnThumbMove(int position, int range, CGump*) { ScrollFromThumb(position, range); }

void CTextGump::Resize(int newWidth, int newHeight, int) {
    newWidth = (newWidth + 7) & ~7;
    const int dw = newWidth - width, dh = newHeight - height;
    // The follow toggle keeps to the bottom right corner wherever it lies.
    MoveChildrenOnResize(*this, thumb, dw, dh, [this, dw, dh](const CGump* child) {
        if (child != followToggle) return false;
        followToggle->x += dw;
        followToggle->y += dh;
        return true;
    });
    width = newWidth;
    height = newHeight;
    stride = (width + 7) & ~7;
    // The old frame goes before MakeFrame builds one for the new size, and Layout must run before
    // ScrollToEnd measures. Frame 1 does not depend on the window's size and is kept.
    FreeFrameBitmap(frames[0], "text frame0 pBMP");
    frames[0] = nullptr;
    MakeFrame(0);
    Layout();
    if (Following()) ScrollToEnd();
    if (thumb) thumb->SetPositionFromLines();
    Draw();
}

// Moves the view off the entry about to go, so that firstVisible does not dangle. A null next
// leaves the view empty until LineAdded fills it.
void CTextGump::EntryDropped(const JournalEntry* oldest, const JournalEntry* next) {
    if (firstVisible != oldest) return;
    firstVisible = next;
    hiddenRows = 0;
}

// When not following, the shown lines stay put, but the thumb is placed again because the journal
// has changed around them.
void CTextGump::LineAdded() {
    if (Following()) {
        ScrollToEnd();
    } else if (!firstVisible) {
        firstVisible = TextManager::Oldest();
        hiddenRows = 0;
    }
    if (thumb) thumb->SetPositionFromLines();
    Draw();
}

void ForEachJournal(const std::function<void(CTextGump*)>& visit) {
    // A copy: a visit may open or close a journal.
    const std::vector<CTextGump*> open = journals();
    for (CTextGump* g : open)
        if (IsLiveGump(g) && !g->parent && (g->prevSibling || CGumpManager::frontGump == g)) visit(g);
}

CGump* OpenJournalGump(const GumpOpenRequest& request) { return new CTextGump(request.x, request.y); }
