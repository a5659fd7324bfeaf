/*
 * Shows a container of spell items as a two-page book, and single spells as icons that can be
 * dragged out of it. Pages 1 to 8 are the index, one per circle; from page 9 on, each item in the
 * container has its own page, and currentPage is the odd left page of the open spread. Presses are
 * counted first: a second press in time makes the release a double click, which casts, while the
 * mouse tick reports a lone press as a click once that time is over. Item changes only mark the
 * pages, which are composed again at the next draw or hit test.
 */
#include "windows/SpellbookGump.h"

#include "audio/SoundManager.h"
#include "core/CApp.h"
#include "core/MemoryManager.h"
#include "gumps/ButtonGump.h"
#include "gumps/Desktop.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "gumps/WindowClicks.h"
#include "login/IconSlots.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "render/Blitters.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "render/Surfaces.h"
#include "windows/GameWindow.h"
#include "windows/SpellTables.h"
#include "world/Objects.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kTitleFont = 6, kMetricFont = 7, kInitialsFont = 8, kListFont = 9;
constexpr int kInk = 0, kListHue = 648;
constexpr int kCastFromBook = 0x27, kCastFromIcon = 0x56;
constexpr int kPageSound = 0x55;
// Per axis and inclusive: a move of 4 pixels is still a press, and 5 starts the drag.
constexpr int kDragThreshold = 4;
// No glyph reaches further above its baseline (a font's heights are bytes).
constexpr int kTallestGlyph = 256;
constexpr int kTabY = 175;
// Left edge of each tab; the tab at index t opens the spread with circle t + 1.
constexpr int kTabX[CSpellbookGump::kIndexPages] = {58, 93, 130, 164, 227, 260, 297, 332};
constexpr int kLeftCornerX = 50, kRightCornerX = 321, kCornerY = 8;
constexpr int kLeftIconX = 62, kRightIconX = 225, kIconY = 40;
// IndexEntryAt repeats these bounds as plain numbers, so a change here has to be made there too.
constexpr ScreenRect kLeftPage{62, 10, 182, 194}, kRightPage{225, 10, 348, 194};

// Stored gump and object pointers can outlast what they point to, so they are checked here before
// use.
bool live(const CValidated* p) { return p && MemoryManager::isLive(p); }

void playPageSound() { SoundManager::PlaySound(kPageSound, 0, 0, false, 0, false); }

bool inBox(int x, int y, int left, int top, int w, int h) { return x >= left && x < left + w && y >= top && y < top + h; }

bool onArt(int art, int left, int top, int x, int y) {
    int w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return inBox(x, y, left, top, w, h);
}

// The comparison is strict: a press exactly as old as the double-click time can still become a
// double click.
bool clickTimedOut(std::uint32_t pressTime) {
    return platform::GetTickCount() - pressTime > platform::GetDoubleClickTime();
}

// A press counts as the second of a double click when one is pending, else as a first one.
void countPress(std::int32_t& clickCount, std::uint32_t& pressTime) {
    // The second press leaves pressTime alone. The tick handlers act only on a count of 1, so a
    // count of 2 waits for the release.
    if (clickCount == 1) {
        clickCount = 2;
    } else {
        clickCount = 1;
        pressTime = platform::GetTickCount();
    }
}

// Takes the index from 0, unlike SpellCircle, which takes an id: 7 gives circle 1 and 8 gives
// circle 2.
int circleOf(int spell) { return spell / kSpellsPerCircle + 1; }

// The odd left page of the spread that shows page.
int spreadOf(int page) { return page % 2 == 0 ? page - 1 : page; }

using Contents = decltype(CContainerObj::contents);

// Only a server object has a serial to read, so the type is asked before the downcast; anything
// else gives 0.
std::uint32_t serialOf(const CObj* o) {
    return live(o) && o->IsServerObject() ? static_cast<const CDynamicObj*>(o)->serial : 0;
}

} // namespace

// A spell item carries its spell number in amount: 1 to 64 become index 0 to 63. Anything else
// gives -1, which callers take as no spell.
int SpellOfItem(const CObj* item) {
    if (!live(item) || item->amount < 1 || item->amount > kSpellCount) return -1;
    return item->amount - 1;
}

// Sizes come first, then the opening page, the frames, the position and the font metrics, and the
// first drawing last, because each step uses values set before it. A px of -1 centres the book,
// whatever py is.
CSpellbookGump::CSpellbookGump(int px, int py, CContainerObj* item) {
    name = "spellbook gump";
    art = kBookArt;
    int bookW = 0, bookH = 0;
    GetGumpArtSize(kBookArt, bookW, bookH);
    width = bookW;
    height = bookH + 20;
    stride = width;
    GetGumpArtSize(kMinimizedArt, minimizedWidth, minimizedHeight);
    owner = item;
    // The link back from the item lets OpenSpellbookGump find this window instead of making a
    // second one.
    if (live(item)) item->openGump = this;
    x = px;
    y = py;

    currentPage = 1;
    // Opens at the circle of the last cast spell, but only if this book holds that spell. Index 20
    // is in circle 3 and opens page 3; index 10 is in circle 2, the right page of spread 1.
    if (LastCastSpell != -1) {
        for (const CObj* o = ItemAt(0); o; o = Contents::Next(o))
            if (SpellOfItem(o) == LastCastSpell) {
                currentPage = spreadOf(circleOf(LastCastSpell));
                break;
            }
    }

    MakeFrameTable(2);
    MakeFrame(0);
    // The second frame has the size of the minimized art, not the width and height of the gump.
    frames[1] = AllocFrameBitmap(minimizedWidth, minimizedHeight);
    if (frames[1]) DrawGumpArt(BlitSpanCopy, kMinimizedArt, 0, 0, frames[1]->Pixels(), minimizedWidth, minimizedHeight);

    if (x == -1) {
        x = GraphicManager::getGameplayWindowHalfWidth() - width / 2;
        y = GraphicManager::getGameplayWindowHalfHeight() - height / 2;
    }

    // Copied after centring, or both would keep the -1 that asked for it.
    restoreX = iconX = x;
    restoreY = iconY = y;

    int w = 0, h = 0, a = 0;
    // baseline_ is added to the top of a text line when drawing, and rowHeight_ spaces the index
    // rows. The other results of these two calls are not used.
    FontManager::GetStringExtent(kMetricFont, "Aq", w, h, baseline_);
    FontManager::GetStringExtent(kListFont, "Aq", w, rowHeight_, a);
    GetGumpArtSize(kFirstIcon, iconW_, iconH_);

    auto* minimize = new CButtonGump(3, 100, 21, 118, this, CButtonGump::FireOnRelease, 0, &MinimizeGump, 0);
    minimize->AddToParent(this);

    // Needs the frame, the metrics and the icon size, so it cannot move further up.
    DrawPages();
    playPageSound();
}

CSpellbookGump::~CSpellbookGump() {
    FreeFrames("spellbook frame", "spellbook frame table");
    playPageSound();
}

// Looks the owner up afresh on each call, because the item can go away while the window is open.
// Without it the book counts as empty and no stale pointer is followed.
CContainerObj* CSpellbookGump::book() const {
    if (!live(owner) || !owner->IsContainerLike()) return nullptr;
    return static_cast<CContainerObj*>(owner.get());
}

// Walks the list from its head, so a position holds only until the contents change. A negative or
// too large position gives null, which lets callers pass on a failed search.
CObj* CSpellbookGump::ItemAt(int position) const {
    const CContainerObj* b = book();
    if (!b || position < 0) return nullptr;
    CObj* item = b->contents.head;
    for (int i = 0; item && i < position; ++i) item = Contents::Next(item);
    return item;
}

// The item at position p sits on page 9 + p: with page 9 open, the left page shows position 0 and
// the right one position 1. The right page has no item when it lies beyond pageCount.
CObj* CSpellbookGump::PageItem(bool left) const {
    if (currentPage <= kIndexPages) return nullptr;
    if (!left && currentPage + 1 > pageCount) return nullptr;
    return ItemAt(left ? currentPage - 9 : currentPage - 8);
}

// Both edges of the box count, and the left and right icons share one height range, so py is
// tested once for both.
CObj* CSpellbookGump::IconItemAt(int px, int py) const {
    if (currentPage <= kIndexPages || py < kIconY || py > kIconY + iconH_) return nullptr;
    if (px >= kLeftIconX && px <= kLeftIconX + iconW_) return PageItem(true);
    if (px >= kRightIconX && px <= kRightIconX + iconW_) return PageItem(false);
    return nullptr;
}

bool CSpellbookGump::OnLeftCorner(int px, int py) const { return onArt(kLeftCorner, kLeftCornerX, kCornerY, px, py); }

bool CSpellbookGump::OnRightCorner(int px, int py) const {
    return onArt(kRightCorner, kRightCornerX, kCornerY, px, py);
}

// Expects Frame(0) to exist, which DrawPages checks. Entries follow the order of the contents and
// are not sorted.
void CSpellbookGump::DrawIndexPage(bool left) {
    FrameBitmap* f = Frame(0);
    Color16* pixels = f->Pixels();
    const ScreenRect whole{0, 0, f->width, f->height};
    const ScreenRect& page = left ? kLeftPage : kRightPage;
    const int circle = left ? currentPage : currentPage + 1;
    FontManager::DrawString(left ? 106 : 269, 10 + baseline_, kTitleFont, kInk, "INDEX", pixels, f->width, whole);
    FontManager::DrawString(page.left, 30 + baseline_, kTitleFont, kInk, CircleName(circle), pixels, f->width, whole);
    // One walk of the contents; what falls wholly outside the page or the frame is not drawn, and
    // the bookmark is drawn again only over a mark drawn since.
    int rowTop = 46;
    bool bookmarkShown = false;
    for (const CObj* item = ItemAt(0); item; item = Contents::Next(item)) {
        const int spell = SpellOfItem(item);
        // IndexEntryAt uses this same filter to turn a row back into an item; the two must agree
        // or clicks open the wrong spell.
        if (spell < 0 || circleOf(spell) != circle) continue;
        if (rowTop + baseline_ < page.bottom + kTallestGlyph)
            FontManager::DrawStringBufEllips(page.left, rowTop + baseline_, kListFont, kListHue,
                                             SpellDisplayName(spell), pixels, f->width, page);
        if (spell == LastCastSpell) {
            if (!bookmarkShown)
                DrawGumpArt(BlitSpanCopy, left ? kLeftBookmark : kRightBookmark, left ? 184 : 203, left ? 2 : 3,
                            pixels, f->width, f->height);
            bookmarkShown = true;
            if (rowTop + 6 < f->height) {
                DrawGumpArt(BlitSpanCopy, left ? kLeftMark : kRightMark, left ? 184 : 203, rowTop + 6, pixels,
                            f->width, f->height);
                bookmarkShown = false;
            }
        }
        // Moves on for rows that were not drawn too, so each entry keeps its place.
        rowTop += rowHeight_;
    }
}

// Lays out one spell from top to bottom: circle title, icon with name and initials beside it,
// divider, then reagents. Heights below the icon derive from iconH_, so they follow the size of
// the icon art.
void CSpellbookGump::DrawSpellPage(bool left, int spell) {
    FrameBitmap* f = Frame(0);
    Color16* pixels = f->Pixels();
    const int pitch = f->width;
    const ScreenRect whole{0, 0, f->width, f->height};
    const ScreenRect& page = left ? kLeftPage : kRightPage;
    const int L = page.left, R = page.right;

    const char* circle = CircleName(circleOf(spell));
    const int w = FontManager::GetStringWidth(kListFont, static_cast<int>(std::strlen(circle)), circle);
    int cx = (R - L - w) / 2 + L;
    // The centred title must not run under the page corner. On the right, a width of 80 gives 246,
    // ends at 326 and is pulled back to 241 to end at 321. A width of 110 would be pulled to 211,
    // left of the page, so it is set to 225.
    if (left) {
        cx = std::max(cx, GumpArtWidth(kLeftCorner) + 50);
    } else {
        if (cx + w > kRightCornerX) cx = kRightCornerX - w;
        cx = std::max(cx, kRightIconX);
    }
    FontManager::DrawStringBufEllips(cx, 10 + baseline_, kTitleFont, kInk, circle, pixels, pitch, page);

    DrawGumpArt(BlitSpanCopyWords, kFirstIcon + spell, L, kIconY, pixels, f->width, f->height);

    // The text column fills what the icon leaves: with an icon 44 wide on the left page it starts
    // at 112 and is 70 wide, ending at the page's right edge.
    const int textX = L + iconW_ + 6, textW = R - L - iconW_ - 6;
    const int used = FontManager::DrawstringBuf(textX, 34, kTitleFont, kInk, SpellDisplayName(spell), textW, pixels,
                                                pitch, page, 0, 14, false);
    // Placed below the name by the value its drawing returned, so a name that takes more room
    // pushes the initials down.
    FontManager::DrawstringBuf(textX, 38 + used, kInitialsFont, kListHue, SpellInitials(spell), textW, pixels, pitch,
                               page, 0, 14, false);

    int dw = 0, dh = 0;
    GetGumpArtSize(kDivider, dw, dh);
    // A divider of zero width would never advance the loop below.
    if (dw > 0 && dh > 0) {
        const int dy = iconH_ + 44;
        for (int dx = L; dx <= R; dx += dw) {
            // The tile that reaches the right edge is clipped to the page. With tiles 50 wide on
            // the left page, those at 62 and 112 are drawn whole and the one at 162 is cut at the
            // edge.
            if (dx + dw >= R)
                DrawGumpArtClipped(BlitSpanCopy, kDivider, page, dx, dy, pixels, f->width, f->height);
            else
                DrawGumpArt(BlitSpanCopy, kDivider, dx, dy, pixels, f->width, f->height);
        }
    }

    FontManager::DrawString(L, iconH_ + 48 + baseline_, kTitleFont, kInk, "Reagents:", pixels, pitch, whole);
    const char* reagents = SpellReagents(spell);
    // One line per digit, 14 pixels apart; an empty text draws none.
    for (int k = 0; reagents[k] != '\0'; ++k)
        FontManager::DrawString(L, iconH_ + 64 + baseline_ + 14 * k, kListFont, kListHue, ReagentName(reagents[k]),
                                pixels, pitch, whole);

    if (spell == LastCastSpell) {
        DrawGumpArt(BlitSpanCopy, left ? kLeftBookmark : kRightBookmark, left ? 184 : 203, left ? 2 : 3, pixels,
                    f->width, f->height);
        DrawGumpArt(BlitSpanCopy, left ? kLeftMark : kRightMark, left ? 184 : 203, kIconY, pixels, f->width,
                    f->height);
    }
}

// Each item counts as a page, even one that holds no valid spell: 3 items give 11 pages. The count
// is capped to fit its 16 bits.
void CSpellbookGump::CountPages() {
    const CContainerObj* b = book();
    spellCount = static_cast<std::uint16_t>(std::min<std::size_t>(b ? b->contents.count : 0, 0xFFFF));
    indexPageCount = kIndexPages;
    pageCount = kIndexPages + spellCount;
}

// Counts at once, so page turns before the next draw already use the new limit. The costly drawing
// waits, and several changes in a row are composed together.
void CSpellbookGump::MarkPages() {
    CountPages();
    pagesMarked_ = true;
}

void CSpellbookGump::ComposeMarked() {
    if (pagesMarked_) DrawPages();
}

// Composes the whole open book into frame 0, over a cleared picture. Later steps paint over
// earlier ones, so the book art comes first.
void CSpellbookGump::DrawPages() {
    CountPages();
    pagesMarked_ = false;

    FrameBitmap* f = Frame(0);
    if (!f) return;
    Color16* pixels = f->Pixels();
    std::fill(pixels, pixels + static_cast<std::size_t>(f->width) * f->height, Color16{0});
    DrawGumpArt(BlitSpanCopy, kBookArt, 0, 0, pixels, f->width, f->height);
    if (currentPage > 1) DrawGumpArt(BlitSpanCopy, kLeftCorner, kLeftCornerX, kCornerY, pixels, f->width, f->height);
    // The same test as in NextPage, so the corner shows only when there is a spread to turn to.
    // With 11 pages it shows on page 9 and is gone on page 11.
    if (currentPage + 1 < pageCount)
        DrawGumpArt(BlitSpanCopy, kRightCorner, kRightCornerX, kCornerY, pixels, f->width, f->height);
    for (int t = 0; t < kIndexPages; ++t)
        DrawGumpArt(BlitSpanCopy, kFirstTab + t, kTabX[t], kTabY, pixels, f->width, f->height);

    if (currentPage <= kIndexPages) {
        DrawIndexPage(true);
        DrawIndexPage(false);
        return;
    }
    for (const bool left : {true, false}) {
        // An item that is no valid spell leaves its page blank but keeps its number, so the pages
        // after it do not shift.
        const int spell = SpellOfItem(PageItem(left));
        if (spell >= 0) DrawSpellPage(left, spell);
    }
}

void CSpellbookGump::Redraw(bool withSound) {
    DrawPages();
    if (withSound) playPageSound();
}

// Steps by two keep currentPage odd, which the left and right page arithmetic relies on.
void CSpellbookGump::NextPage() {
    if (currentPage + 1 >= pageCount) return;
    currentPage += 2;
    Redraw(true);
}

void CSpellbookGump::PrevPage() {
    if (currentPage < 2) return;
    currentPage -= 2;
    Redraw(true);
}

void CSpellbookGump::ShowPage(int page) {
    // Page 0 or below becomes 1, and an even page becomes the odd one before it, so 12 opens 11.
    currentPage = spreadOf(std::max(page, 1));
    DrawPages();
}

// Returns the item's position in the whole contents, not its row, because the caller turns it into
// a page. If the items belong to circles 1, 2 and 1, the second row of circle 1 gives position 2.
int CSpellbookGump::IndexEntryAt(int px, int py) const {
    if (currentPage < 1 || currentPage > kIndexPages || py < 10 || py > 194 || rowHeight_ <= 0) return -1;
    int circle = 0;
    if (px >= 62 && px <= 182)
        circle = currentPage;
    else if (px >= 225 && px <= 348)
        circle = currentPage + 1;
    else
        return -1;
    // With rows 14 high, py 80 gives 32 / 14 = 2, the third entry of the circle.
    const int row = (py - 48) / rowHeight_;
    if (row < 0) return -1;
    int seen = 0, i = 0;
    for (const CObj* item = ItemAt(0); item; item = Contents::Next(item), ++i) {
        const int spell = SpellOfItem(item);
        if (spell < 0 || circleOf(spell) != circle) continue;
        if (seen++ == row) return i;
    }
    return -1;
}

void CSpellbookGump::OnClick(int px, int py) {
    if (minimized) return;
    int tabW = 0, tabH = 0;
    GetGumpArtSize(kFirstTab, tabW, tabH);
    // Tabs are tested before the corners and the index. A click in the gap between two tabs sets
    // no circle and goes on to the tests below.
    if (py >= kTabY && py < kTabY + tabH) {
        int circle = 0;
        for (int t = 0; t < kIndexPages; ++t)
            if (px >= kTabX[t] && px < kTabX[t] + tabW) circle = t + 1;
        if (circle) {
            currentPage = spreadOf(circle);
            Redraw(false);
            return;
        }
    }
    if (OnLeftCorner(px, py)) {
        PrevPage();
    } else if (OnRightCorner(px, py)) {
        NextPage();
    } else if (currentPage <= kIndexPages) {
        const int k = IndexEntryAt(px, py);
        if (k < 0) return;
        // Position 3 has page 12, so the spread at 11 opens with the spell on its right page.
        currentPage = spreadOf(9 + k);
        Redraw(false);
    }
}

void CSpellbookGump::OnDoubleClick(int px, int py) {
    if (minimized) {
        RestoreGump(this);
        return;
    }
    // On the first spread the left corner has nowhere to go, so the press falls through to the
    // index, where it may cast.
    if (OnLeftCorner(px, py) && currentPage > 1) {
        currentPage = 1;
        Redraw(true);
    } else if (OnRightCorner(px, py)) {
        currentPage = spreadOf(pageCount);
        Redraw(true);
    } else if (currentPage <= kIndexPages) {
        // A miss gives -1, for which ItemAt returns null and Cast does nothing.
        Cast(ItemAt(IndexEntryAt(px, py)));
    } else {
        Cast(IconItemAt(px, py));
    }
}

// Sends the spell number, one above the index, and the serial of the book: index 4 sends 5 and the
// serial, parted by a space. The longest text has 13 characters and fits the buffer.
void CSpellbookGump::Cast(CObj* item) {
    const int spell = SpellOfItem(item);
    if (spell < 0) return;
    char text[32];
    std::snprintf(text, sizeof text, "%d %u", spell + 1, static_cast<unsigned>(serialOf(owner)));
    CApp::SendTextCommand(kCastFromBook, text);
    MinimizeGump(this);
    // Set before DrawPages, which puts the bookmark on this spell.
    LastCastSpell = spell;
    DrawPages();
}

void CSpellbookGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    ComposeMarked();
    SetBlitTarget(g_backBuffer, g_screenWidth, g_drawBase);
    BlitFrame(Frame(minimized ? 1 : 0), clip, true);
    // Runs from the last child to the first, so the first child ends up on top where they overlap.
    for (CGump* child = lastChild; child && MemoryManager::isLive(child); child = child->prevSibling) child->Draw(clip);
}

// The hit test reads pixels, so marked pages are composed first, and currentFrame is set to the
// picture on show.
bool CSpellbookGump::IsPointInside(int px, int py) {
    ComposeMarked();
    currentFrame = minimized ? 1 : 0;
    return FramePixelHit(*this, px, py);
}

void CSpellbookGump::OnLButtonDown(int px, int py) {
    pressed = 1;
    pressX = px;
    pressY = py;
    BringToFront(false);
    countPress(clickCount, pressTime);
    // Kept from the press, as the pointer may have left the icon once the drag starts. With -1 the
    // drag moves the book itself.
    draggedSpell = minimized ? -1 : SpellOfItem(IconItemAt(px, py));
}

// A single click is not reported here, since a second press may still follow; HandleMouseTick does
// that later.
void CSpellbookGump::OnLButtonUp(int px, int py) {
    pressed = 0;
    if (swallowRelease) {
        swallowRelease = 0;
        clickCount = 0;
    } else if (clickCount == 2) {
        clickCount = 0;
        OnDoubleClick(px, py);
    }
    MouseManager::SetCapture(nullptr);
}

// When the double-click time runs out on a single press, a button still held means a hold, and its
// release is to be ignored. If it is already up, the click is reported at the point of the press.
void CSpellbookGump::HandleMouseTick() {
    if (clickCount != 1 || !clickTimedOut(pressTime)) return;
    clickCount = 0;
    if (pressed)
        swallowRelease = 1;
    else
        OnClick(pressX, pressY);
}

void CSpellbookGump::HandleMouseDrag(int px, int py) {
    if (!pressed) return;
    if (draggedSpell < 0) {
        MoveBy(px - pressX, py - pressY, true);
        return;
    }
    if (std::abs(px - pressX) <= kDragThreshold && std::abs(py - pressY) <= kDragThreshold) return;
    int sx = px, sy = py;
    GumpToScreenCoords(this, sx, sy);
    CSpellIconGump* icon = nullptr;
    // An icon already on the desktop for this spell is picked up again, so dragging does not make
    // a second one.
    for (CGump* g = CGumpManager::frontGump; live(g); g = g->nextSibling)
        if (g->IsSpellIconGump() && static_cast<CSpellIconGump*>(g)->spellIndex == draggedSpell)
            icon = static_cast<CSpellIconGump*>(g);
    if (icon) {
        icon->BringToFront(false);
    } else {
        icon = new CSpellIconGump(sx - 20, sy - 20, draggedSpell);
        icon->AddToParent(nullptr);
    }
    // Hands the drag over: the icon gets the capture and is held by its middle, so later moves
    // keep its centre under the pointer. The release then goes to the icon, so the book clears its
    // own pressed flag here.
    icon->dragging = 1;
    icon->pressX = icon->width / 2;
    icon->pressY = icon->height / 2;
    MouseManager::SetCapture(icon);
    pressed = 0;
    // The press became a drag: no click is reported for it.
    clickCount = 0;
}

// ---- Spell icons ----

CSpellIconGump::CSpellIconGump(int px, int py, int spell) {
    x = px;
    y = py;
    spellIndex = spell;
    art = CSpellbookGump::kFirstIcon + spell;
    name = "spellicon gump";
    int w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    // Rounded up to a multiple of 8: art 44 wide gets a frame of 48, and 40 stays 40.
    width = (w + 7) / 8 * 8;
    height = h;
    stride = width;
    MakeFrameTable(1);
    if (FrameBitmap* f = MakeFrame(0)) DrawGumpArt(BlitSpanCopyWords, art, 0, 0, f->Pixels(), f->width, f->height);
}

CSpellIconGump::~CSpellIconGump() { FreeFrames("spellicon frame", "spellicon frame table"); }

void CSpellIconGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    SetBlitTarget(g_backBuffer, g_screenWidth, g_drawBase);
    BlitFrame(Frame(0), clip, false);
}

// Tests the whole rectangle and not the pixels, so the added columns on the right count as well.
bool CSpellIconGump::IsPointInside(int px, int py) { return px >= 0 && py >= 0 && px < width && py < height; }

void CSpellIconGump::OnLButtonDown(int px, int py) {
    pressX = px;
    pressY = py;
    BringToFront(false);
    // Set at once, so the icon follows the first movement without the threshold the book uses.
    dragging = 1;
    countPress(clickCount, pressTime);
}

void CSpellIconGump::HandleMouseDrag(int px, int py) {
    if (dragging) MoveBy(px - pressX, py - pressY, true);
}

// A lone click on an icon does nothing but expire; holding it past that time makes the release end
// a drag.
void CSpellIconGump::HandleMouseTick() {
    if (clickCount != 1 || !clickTimedOut(pressTime)) return;
    clickCount = 0;
    if (dragging) swallowRelease = 1;
}

// The release of a second press casts by spell number alone, with no book serial, so index 4 sends
// just 5.
void CSpellIconGump::OnLButtonUp(int, int) {
    dragging = 0;
    if (swallowRelease) {
        swallowRelease = 0;
        clickCount = 0;
    } else if (clickCount == 2) {
        clickCount = 0;
        char text[16];
        std::snprintf(text, sizeof text, "%d", spellIndex + 1);
        CApp::SendTextCommand(kCastFromIcon, text);
        LastCastSpell = spellIndex;
    }
    MouseManager::SetCapture(nullptr);
}

void CSpellIconGump::OnRButtonUp(int, int) { CloseOnRightRelease(this); }

// ---- Openers and the desktop ----

CGump* OpenSpellbookGump(CContainerObj* item) {
    if (!live(item)) return nullptr;
    // Null is returned here too: the book is already open and only has its pages marked, so null
    // does not mean that opening failed.
    if (live(item->openGump)) {
        RerenderSpellbookGump(item->openGump);
        return nullptr;
    }
    auto* book = new CSpellbookGump(-1, -1, item);
    book->AddToParent(nullptr);
    return book;
}

void RerenderSpellbookGump(CGump* gump) {
    // The item's openGump can be a window of another kind, so the type is asked before the cast.
    if (live(gump) && gump->IsSpellbookGump()) static_cast<CSpellbookGump*>(gump)->MarkPages();
}

void RedrawSpellbookOf(CContainerObj* item) {
    if (live(item)) RerenderSpellbookGump(item->openGump);
}

namespace {

CGump* makeSpellIcon(int x, int y, int spell) {
    // Refuses an index outside the tables. The new icon has no parent yet, so the caller has to
    // attach it.
    if (spell < 0 || spell >= kSpellCount) return nullptr;
    return new CSpellIconGump(x, y, spell);
}

int spellOfIcon(const CGump* icon) {
    // 0 is also the index of the first spell, so the result says nothing about whether icon was a
    // spell icon.
    return live(icon) && icon->IsSpellIconGump() ? static_cast<const CSpellIconGump*>(icon)->spellIndex : 0;
}

int spellbookPage(const CGump* book) {
    // Falls back to 1, the first index page.
    return live(book) && book->IsSpellbookGump() ? static_cast<const CSpellbookGump*>(book)->currentPage : 1;
}

void setSpellbookPage(CGump* book, int page) {
    if (live(book) && book->IsSpellbookGump()) static_cast<CSpellbookGump*>(book)->ShowPage(page);
}

} // namespace

// The four functions are local to this file, so code elsewhere reaches them through these
// pointers, and registration has to come before their first use.
void RegisterSpellbookGump() {
    DesktopWindows& hooks = GetDesktopWindows();
    hooks.makeSpellIcon = &makeSpellIcon;
    hooks.spellOfIcon = &spellOfIcon;
    hooks.spellbookPage = &spellbookPage;
    hooks.setSpellbookPage = &setSpellbookPage;
}
