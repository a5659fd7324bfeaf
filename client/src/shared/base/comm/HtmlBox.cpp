/*
 * Shows an HTMLDocument in a cached bitmap and turns mouse, keyboard and scroll bar input into
 * changes of the scroll offset, the caret and the text of the document's first run. The caret is
 * the pair anchor and end, indexes into that run with the selection between them; -1 means no
 * caret. Input handlers change this state and then redraw, which paints border and document and
 * measures maxScroll, while Draw copies the finished bitmap. A box starts one pixel large, so
 * SetRect has to give it a size.
 */
#include "comm/HtmlBox.h"

#include "comm/ChatScrollBar.h"
#include "comm/GMSProtocol.h"
#include "core/Config.h"
#include "core/QXReport.h"
#include "core/TextFunctions.h"
#include "core/Utilities.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "login/ButtonCallbacks.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "render/Blitters.h"
#include "render/Surfaces.h"
#include "render/UnicodeFont.h"

#include <algorithm>

namespace {

// Characters and keys arrive as one int. The navigation keys are the Windows virtual key codes
// plus 0xE000, so Delete (0x2E) becomes 0xE02E and is not mistaken for the full stop, which is
// also 0x2E.
enum Key {
    kBackspace = 8, kTab = 9, kEnter = 13, kEscape = 27, kEnd = 0xE023, kHome = 0xE024, kLeft = 0xE025, kUp = 0xE026,
    kRight = 0xE027, kDown = 0xE028, kInsert = 0xE02D, kDelete = 0xE02E
};

// Shift held while neither Ctrl nor Alt is.
bool shiftAlone() {
    return platform::GetKeyState(platform::VK_SHIFT) < 0 && platform::GetKeyState(platform::VK_CONTROL) >= 0 &&
           platform::GetKeyState(platform::VK_MENU) >= 0;
}

struct Size {
    int w = 0, h = 0;
};

Size artSize(int art) {
    Size s;
    GetGumpArtSize(art, s.w, s.h);
    return s;
}

// Copies of art from x0 while below x1, each clipped to the band.
void repeatAcross(FrameBitmap& bitmap, int art, int x0, int x1, const ScreenRect& band) {
    const Size s = artSize(art);
    // A width of 0 would keep px from advancing, and the loop would not end.
    if (s.w <= 0 || s.h <= 0) return;
    for (int px = x0; px < x1; px += s.w)
        DrawGumpArtClipped(BlitSpanCopyWords, art, band, px, band.top, bitmap.Pixels(), bitmap.width, bitmap.height);
}

void piece(FrameBitmap& bitmap, int art, int px, const ScreenRect& band) {
    const Size s = artSize(art);
    if (s.w <= 0 || s.h <= 0) return;
    DrawGumpArtClipped(BlitSpanCopyWords, art, band, px, band.top, bitmap.Pixels(), bitmap.width, bitmap.height);
}

} // namespace

std::u16string HTMLBox::EditCutBuffer;

HTMLBox::HTMLBox(CGump* parentGump, int boxId, int boxFlags, int value, bool addToParent)
    : CTextWindowGump(0, 0, nullptr, 1, 1, 1), id(boxId), userValue(value), flags(boxFlags) {
    name = "HTMLBox";
    stride = 1;
    MakeFrame(0);
    if (!(flags & HTMLBoxFlags::NoScrollBar)) scrollBar = new ChatScrollBar(this);
    const int first = (flags & (HTMLBoxFlags::SingleLine | HTMLBoxFlags::AltBorder)) ? kBorderArt : kAltBorderArt;
    for (int i = 0; i < 9; ++i) borderArt[static_cast<std::size_t>(i)] = first + i;
    if (addToParent) AddToParent(parentGump);
}

HTMLBox::~HTMLBox() { FreeFrames("HTMLBox frame0", "HTMLBox framedata"); }

bool HTMLBox::Editable() const { return !(flags & HTMLBoxFlags::ReadOnly); }

bool HTMLBox::InContent(int px, int py) const {
    return px >= content.left && px < content.right && py >= content.top && py < content.bottom;
}

std::u16string* HTMLBox::FirstRun() { return document && !document->runs.empty() ? &document->runs[0].text : nullptr; }

int HTMLBox::Length() const {
    return document && !document->runs.empty() ? static_cast<int>(document->runs[0].text.size()) : 0;
}

void HTMLBox::SetRect(int bx, int by, int w, int h, bool redraw) {
    x = bx;
    y = by;
    width = std::max(w, 1);
    height = std::max(h, 1);
    stride = width;
    MakeFrame(0);
    int inset = 0;
    if (flags & HTMLBoxFlags::NoBorder) {
        content = {0, 0, width, height};
    } else {
        inset = artSize(borderArt[3]).w;
        const int top = artSize(borderArt[1]).h;
        content = {inset, top, width - inset, height - top};
    }
    if (scrollBar) {
        // The bar takes the last columns, outside the right border. With width 300, an edge of 16
        // and a bar of 15, content ends at 269, the bar starts at 285 and the border lies between
        // them.
        content.right -= artSize(kBarWidthArt).w;
        scrollBar->SetGeometry(content.right + inset, 0, height);
    }
    if (redraw) Redraw();
}

void HTMLBox::SetHTML(const char16_t* text, int textColour) {
    document = std::make_unique<HTMLDocument>(text ? text : u"", flags, textColour);
    scroll = 0;
    PlaceThumb();
    Redraw();
}

void HTMLBox::PlaceThumb() {
    if (scrollBar) scrollBar->SetThumbPosition(scroll, maxScroll);
}

void HTMLBox::DrawFrame(FrameBitmap& bitmap, const std::array<int, 9>& a, int right) {
    const int height = bitmap.height;
    right = std::min<int>(right, bitmap.width);
    const Size tl = artSize(a[0]), top = artSize(a[1]), tr = artSize(a[2]), left = artSize(a[3]), centre = artSize(a[4]),
               rightPiece = artSize(a[5]), bl = artSize(a[6]), br = artSize(a[8]);
    const int th = top.h;
    ScreenRect band{0, 0, right, std::min(th, height)};
    piece(bitmap, a[0], 0, band);
    repeatAcross(bitmap, a[1], tl.w, right - tr.w, {tl.w, 0, right - tr.w, band.bottom});
    piece(bitmap, a[2], right - tr.w, band);
    // The row step is the smallest height among the middle pieces, so a short one leaves no gap;
    // pieces of height 0 do not count. Heights 64, 50 and 64 give 50.
    int rowHeight = 0;
    for (const Size s : {left, centre, rightPiece})
        if (s.h > 0) rowHeight = rowHeight ? std::min(rowHeight, s.h) : s.h;
    if (rowHeight > 0) {
        // Rows stop at the bottom band. With a height of 200, an edge of 16 and a step of 50 they
        // start at 16, 66, 116 and 166, the last cut at 184.
        for (int ry = th; ry < height - th; ry += rowHeight) {
            const ScreenRect row{0, ry, right, std::min(ry + rowHeight, height - th)};
            piece(bitmap, a[3], 0, row);
            repeatAcross(bitmap, a[4], left.w, right - rightPiece.w, {left.w, ry, right - rightPiece.w, row.bottom});
            piece(bitmap, a[5], right - rightPiece.w, row);
        }
    }
    const int by = height - th;
    if (by < 0) return;
    band = {0, by, right, height};
    piece(bitmap, a[6], 0, band);
    repeatAcross(bitmap, a[7], bl.w, right - br.w, {bl.w, by, right - br.w, height});
    piece(bitmap, a[8], right - br.w, band);
}

void HTMLBox::InvertContent(FrameBitmap& bitmap, const ScreenRect& area) {
    // The mask keeps the unused top bit clear in 15-bit colour, where 0x7C00 becomes 0x03FF.
    const Color16 mask = cfg::use565 ? 0xFFFF : 0x7FFF;
    const int r = std::min<int>(area.right, bitmap.width), b = std::min<int>(area.bottom, bitmap.height);
    for (int py = std::max(area.top, 0); py < b; ++py)
        for (int px = std::max(area.left, 0); px < r; ++px) {
            Color16& p = bitmap.Pixels()[py * bitmap.width + px];
            p = p ? static_cast<Color16>(~p & mask) : 1;
        }
}

void HTMLBox::Redraw() {
    FrameBitmap* bitmap = Frame(0);
    if (!bitmap) return;
    if (!(flags & HTMLBoxFlags::NoBorder)) DrawFrame(*bitmap, borderArt, scrollBar ? scrollBar->x : width);
    if (document) {
        const int rendered = document->Render(bitmap->Pixels(), bitmap->width, bitmap->height, &content, scroll, anchor,
                                              end, (flags & HTMLBoxFlags::NoBorder) != 0);
        // The overhang of the text past the content: a rendered height of 500 in a content from 10
        // to 210 gives 300. The minimum of 1 keeps the thumb's range above 0 when the text fits.
        maxScroll = std::max(rendered + content.top - content.bottom, 1);
    }
    PlaceThumb();
    if (highlighted) InvertContent(*bitmap, content);
}

void HTMLBox::Draw(const ScreenRect& clip) {
    if (!visible) return;
    BlitFrame(Frame(0), clip, true);
    for (CGump* child = lastChild; child; child = child->prevSibling) {
        if (!QX_VALID(child)) break;
        child->Draw(clip);
    }
}

// While placeholder is set the text is a prompt: the first press, drag or FocusStart clears it,
// and later ones leave what was typed.
void HTMLBox::EmptyPlaceholder() {
    if (!placeholder) return;
    if (std::u16string* text = FirstRun()) text->clear();
    placeholder = false;
}

void HTMLBox::TakeFocus() {
    CGumpManager::ReleaseTextFocus();
    CGumpManager::SetTextFocus(this);
}

void HTMLBox::FocusStart() {
    EmptyPlaceholder();
    anchor = end = 0;
    Redraw();
    TakeFocus();
}

void HTMLBox::OnLButtonDown(int px, int py) {
    pressX = px;
    pressY = py;
    const bool inside = InContent(px, py);
    if (Editable() && inside) {
        EmptyPlaceholder();
        const int at = document ? document->PointToCaret(px, py, &content, scroll) : -1;
        if (at >= 0) anchor = end = at;
        Redraw();
        TakeFocus();
    }
    if ((flags & HTMLBoxFlags::ClickReports) && inside && parent && QX_VALID(parent)) {
        parent->rememberedButtonId = id;
        ForwardButtonToParent(parent);
    }
    if (parent && QX_VALID(parent) && parent->IsTextWindowGump()) ForwardPress(px, py);
}

void HTMLBox::HandleMouseDrag(int px, int py) {
    if (!Editable() || !InContent(px, py)) return;
    EmptyPlaceholder();
    const int at = document ? document->PointToCaret(px, py, &content, scroll) : -1;
    // Only end follows the mouse; anchor stays where the press put it, and the text between is the
    // selection. A drag without a caret selects nothing.
    if (at >= 0 && anchor >= 0) end = at;
    Redraw();
    TakeFocus();
}

void HTMLBox::FollowLink(int px, int py) {
    if (!document) return;
    char16_t address[HTMLDocument::kMaxName + 1] = {};
    // The result has three readings: negative for no link, a scroll position when address stays
    // empty, else the kind of link, with 1 for an internal page.
    const int result = document->HitTestLink(px, py, address);
    if (result < 0) return;
    if (!address[0]) {
        scroll = std::min(result, maxScroll);
        PlaceThumb();
        Redraw();
        return;
    }
    anchor = end = -1;
    if (result == 1) {
        // Internal pages come from the game-master service.
        GMSSendCommandW(1, address);
        Redraw();
        return;
    }
    // The address comes from the page's text, so it is checked before it is handed to OpenURL.
    if (!IsOpenableWebAddress(std::u16string_view(address))) {
        QXReport::warning("HTMLBox: not opening a link that is not a plain web address.\n");
        Redraw();
        return;
    }
    LeaveFullScreen();
    char narrow[HTMLDocument::kMaxName + 1] = {};
    WideToAsciiLow(narrow, address);
    OpenURL(narrow);
    Redraw();
}

void HTMLBox::OnLButtonUp(int px, int py) {
    MouseManager::SetCapture(nullptr);
    if (!(flags & (HTMLBoxFlags::PlainText | HTMLBoxFlags::NoLinks))) FollowLink(px, py);
    if (parent && QX_VALID(parent) && parent->IsTextWindowGump()) ForwardRelease(px, py);
}

void HTMLBox::ScrollToCaret() {
    if (!document) return;
    int cx = 0, cy = 0;
    if (!document->CaretPoint(end, cx, cy, &content, scroll)) return;
    const int before = scroll;
    const int top = content.top + document->marginTop;
    // The caret's line counts as kStep high. With content ending at 210, no bottom margin and cy
    // at 200, bottom is 218 and the text scrolls by 8.
    const int bottom = cy + kStep + document->marginBottom;
    if (cy < top)
        scroll -= top - cy;
    else if (bottom > content.bottom)
        scroll += bottom - content.bottom;
    scroll = std::clamp(scroll, 0, maxScroll);
    if (scroll == before) return;
    PlaceThumb();
    Redraw();
}

void HTMLBox::Moved() {
    // Redraw comes first because it measures the changed text: ScrollToCaret clamps to maxScroll,
    // and with the old value a line just added at the end could stay out of view.
    Redraw();
    ScrollToCaret();
}

void HTMLBox::InsertText(std::u16string_view text) {
    std::u16string* run = FirstRun();
    if (!Editable() || !run || anchor < 0) return;
    const int length = Length();
    // The limit is compared with the length before the insertion, so a single-line box still
    // accepts text at 100 units and refuses it from 101.
    if (((flags & HTMLBoxFlags::SingleLine) && length > kSingleLineLimit) || length > kTextLimit) return;
    if (anchor > length) anchor = end = length;
    run->insert(static_cast<std::size_t>(anchor), text);
    anchor += static_cast<int>(text.size());
    end = anchor;
    Moved();
}

void HTMLBox::DeleteChar() {
    std::u16string* run = FirstRun();
    if (!Editable() || !run || anchor < 0 || anchor >= Length()) return;
    run->erase(static_cast<std::size_t>(anchor), 1);
    Moved();
}

void HTMLBox::DeleteSelection(bool cut) {
    std::u16string* run = FirstRun();
    const int length = Length();
    if (!run || anchor == end || anchor < 0 || end < 0 || anchor > length || end > length) return;
    // The selection may run backwards: anchor 7 and end 3 remove units 3 to 6 and leave both at 3.
    const int lower = std::min(anchor, end), upper = std::max(anchor, end);
    if (cut) EditCutBuffer = run->substr(static_cast<std::size_t>(lower), static_cast<std::size_t>(upper - lower));
    run->erase(static_cast<std::size_t>(lower), static_cast<std::size_t>(upper - lower));
    anchor = end = lower;
    Moved();
}

// Finds the caret's point, moves it by kStep and asks the document which index lies there; OnKey
// redraws afterwards. With shift end moves alone, from its own place, while a plain arrow starts
// at anchor.
void HTMLBox::MoveVertically(int key, bool shift) {
    if (!document) return;
    int cx = 0, cy = 0;
    if (!document->CaretPoint(shift ? end : anchor, cx, cy, &content, scroll)) return;
    cy += key == kUp ? -kStep : kStep;
    const int at = document->PointToCaret(cx, cy, &content, scroll);
    // An index at or past the text's end counts as a miss: a plain arrow then just drops the
    // selection, a shifted one changes nothing.
    if (at >= 0 && at < Length()) {
        end = at;
        if (!shift) anchor = at;
    } else if (!shift) {
        end = anchor;
    }
}

void HTMLBox::OnKey(int key) {
    if (key == kEscape) {
        CGumpManager::ReleaseTextFocus();
        anchor = end = -1;
        Redraw();
        return;
    }
    if (!Editable() || !FirstRun()) return;
    const bool single = (flags & HTMLBoxFlags::SingleLine) != 0;
    if (single && (key == kUp || key == kDown || key == kEnter)) return;
    const bool shift = shiftAlone();
    const int length = Length();
    switch (key) {
    case kBackspace:
        if (anchor != end) {
            DeleteSelection(false);
        } else if (anchor > 0) {
            // Steps back and deletes what is then at the caret: in "abc" with anchor 2 this
            // removes b and leaves anchor at 1.
            anchor = end = anchor - 1;
            DeleteChar();
        }
        return;
    case kTab:
        if (userValue != 0) {
            if (parent && QX_VALID(parent)) parent->OnTabKey();
            return;
        }
        DeleteSelection(false);
        InsertText(u"    ");
        return;
    case kEnter:
        DeleteSelection(false);
        InsertText(u"\n");
        return;
    case kHome:
    case kEnd: {
        const int to = key == kHome ? 0 : length;
        // Shift extends the selection by moving end alone; without it both move, which drops the
        // selection. Left and Right below follow the same rule.
        if (shift) {
            if (end >= 0) end = to;
        } else if (anchor >= 0) {
            anchor = end = to;
        }
        break;
    }
    case kLeft:
        if (shift) {
            if (end > 0) --end;
        } else if (anchor > 0) {
            anchor = end = anchor - 1;
        } else if (anchor == 0) {
            end = 0;
        }
        break;
    case kRight:
        if (shift) {
            if (end >= 0 && end < length) ++end;
        } else if (anchor >= 0 && anchor < length) {
            anchor = end = anchor + 1;
        } else if (anchor == length) {
            end = anchor;
        }
        break;
    case kUp:
    case kDown:
        MoveVertically(key, shift);
        break;
    case kInsert:
        if (shift) {
            DeleteSelection(false);
            if (!EditCutBuffer.empty()) InsertText(EditCutBuffer);
        }
        return;
    case kDelete:
        if (anchor == end)
            DeleteChar();
        else
            DeleteSelection(shift);
        return;
    default:
        // Tested before the selection goes, so a key without a glyph does not wipe the selected
        // text. The range test comes before the cast, which would cut the value to 16 bits.
        if (key < 0 || key > 0xFFFF || !UnicodeHasGlyph(static_cast<char16_t>(key))) return;
        DeleteSelection(false);
        InsertText(std::u16string(1, static_cast<char16_t>(key)));
        return;
    }
    // Reached by the caret keys alone; the editing cases return, as InsertText and the deleting
    // methods call Moved themselves.
    Moved();
}

void HTMLBox::OnScrollBarMoved(int position, int range, CGump*) {
    if (maxScroll <= 0 || range <= 0) return;
    // Position 50 of a range of 200 gives 75 with maxScroll 300. The product is formed in 64 bits,
    // as two large ints could overflow.
    scroll = std::clamp(static_cast<int>(static_cast<long long>(position) * maxScroll / range), 0, maxScroll);
    PlaceThumb();
    Redraw();
}

void HTMLBox::OnScrollBarStep(int direction, CGump*) {
    const int before = scroll;
    scroll = std::clamp(scroll + (direction ? kStep : -kStep), 0, maxScroll);
    if (scroll == before) return;
    PlaceThumb();
    Redraw();
}
