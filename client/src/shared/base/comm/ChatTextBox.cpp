/*
 * Keeps text lines oldest first, each with its measured height, and paints them upward from the
 * newest. scrollRange_ is the sum of the line heights minus the box height, so whatever changes a
 * height must correct it. When scrollPosition_ equals it, the newest line ends at the bottom edge.
 * A change of content updates the range, reports it to the parent window and redraws, in that
 * order. Typed keys edit the last line at caret_, which is -1 while no caret shows.
 */
#include "comm/ChatTextBox.h"

#include "core/Config.h"
#include "core/TextFunctions.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "render/Blitters.h"
#include "render/UnicodeFont.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr int kCaretColour = 0x7FFF;
constexpr int kPlainSpaceWidth = 6;

// The box's font settings for one measuring or drawing step; the previous ones come back after.
class BoxFont {
public:
    explicit BoxFont(bool plainSpacing = false)
        : font_(UnicodeGetFont()), space_(UnicodeGetSpaceWidth()), outline_(UnicodeGetOutline()) {
        // While help text is drawn only the font changes, held to the numbers 0 to 2; plainSpacing
        // has no effect then.
        if (CGumpManager::helpTextDrawing) {
            UnicodeSetFont(std::clamp(cfg::PopupHelpTextFont, 0, 2));
            return;
        }
        UnicodeSetFont(cfg::ChatFontNumber);
        if (plainSpacing) {
            if (UnicodeGetSpaceWidth() != kPlainSpaceWidth) UnicodeSetSpaceWidth(kPlainSpaceWidth);
            UnicodeSetOutline(0);
            return;
        }
        // A width the space cannot take would raise the warning box on every redraw.
        if (cfg::ChatSpaceWidth >= 1 && cfg::ChatSpaceWidth <= 20) UnicodeSetSpaceWidth(cfg::ChatSpaceWidth);
        UnicodeSetOutline(cfg::ChatAntiAlias ? 1 : 0);
    }
    ~BoxFont() {
        UnicodeSetFont(font_);
        if (space_ != UnicodeGetSpaceWidth()) UnicodeSetSpaceWidth(space_);
        UnicodeSetOutline(outline_);
    }
    BoxFont(const BoxFont&) = delete;
    BoxFont& operator=(const BoxFont&) = delete;

private:
    int font_, space_;
    std::uint8_t outline_;
};

// A 15-bit colour in the pixel format of the bitmaps.
Color16 screenColour(int colour) {
    const auto c = static_cast<Color16>(colour & 0x7FFF);
    return cfg::use565 ? Widen555To565(c) : c;
}

void copyTag(char (&out)[4], const char* tag) {
    // Zeroing all four bytes first keeps the tag terminated, because strncpy copies at most three:
    // "abcd" becomes "abc", and null becomes empty.
    std::memset(out, 0, sizeof out);
    if (tag) std::strncpy(out, tag, 3);
}

} // namespace

// The box starts one pixel high with no lines, so its range is 0 - 1 = -1. A capacity of at least
// 1 is needed because AddLine drops the front line once the count reaches it, and an empty deque
// has none.
ChatTextBox::ChatTextBox(CGump* parentGump, int wrap, int selectable, int capacity, int boxId, int background)
    : CTextWindowGump(0, 0, nullptr, 1, 1, 1), boxId_(boxId), wrap_(wrap), selectable_(selectable),
      capacity_(std::max(capacity, 1)), scrollRange_(-1), background_(background) {
    name = "chat text box";
    MakeFrame(0);
    AddToParent(parentGump);
}

// Wrapped text is measured in the width minus 4, the 2-pixel margins Redraw keeps on both sides.
// Measuring and drawing must agree on width and font settings, or lines would overlap or leave
// gaps.
void ChatTextBox::Measure(ChatTextLine& line) const {
    const BoxFont font(plainSpacing_);
    int w = 0, h = kRowHeight, third = 0;
    if (wrap_)
        UnicodeCalcInfo(line.text.c_str(), width - 4, w, h, third);
    else
        UnicodeCalcInfoLine(line.text.c_str(), w, h, third);
    line.height = std::max(h, kRowHeight);
}

void ChatTextBox::ReportScroll() {
    if (CTextWindowGump* up = FamilyParent()) up->OnScrollChanged(scrollPosition_, scrollRange_, boxId_);
}

void ChatTextBox::SetRect(int bx, int by, int w, int h) {
    x = bx;
    y = by;
    width = std::max(w, 1);
    height = std::max(h, 1);
    // The stride is rounded up to a multiple of 8: a width of 201 gives 208, and 200 stays 200.
    stride = (width + 7) & ~7;
    MakeFrame(0);
    RewrapAll();
    Redraw();
}

void ChatTextBox::AddLine(const char16_t* text, int colour, int rangeColour, int rangeStart, int rangeEnd,
                          const char* tag) {
    ChatTextLine line;
    if (static_cast<int>(lines_.size()) >= capacity_) {
        // Without its oldest line the remaining text starts higher by that line's height, so
        // position and range both lose it and the same text stays in view. Scrolled to 90 with an
        // 18-pixel line dropped, the position becomes 72.
        const int dropped = lines_.front().height;
        lines_.pop_front();
        scrollRange_ -= dropped;
        scrollPosition_ = std::max(scrollPosition_ - dropped, 0);
    }
    line.colour = colour;
    line.rangeColour = rangeColour;
    line.rangeStart = rangeStart;
    line.rangeEnd = rangeEnd;
    copyTag(line.tag, tag);
    line.text = text ? text : u"";
    Measure(line);
    // A view at the end follows the new line, while one scrolled back stays where it is. The test
    // has to come before the range grows: at 162 of 162, a line of 18 moves both to 180.
    if (scrollPosition_ == scrollRange_) scrollPosition_ += line.height;
    scrollRange_ += line.height;
    lines_.push_back(std::move(line));
    ReportScroll();
    Redraw();
}

void ChatTextBox::SetOrAddLine(const char16_t* text, int colour, int rangeColour, int rangeStart, int rangeEnd,
                               const char* tag) {
    const std::u16string_view wanted = text ? text : u"";
    // The oldest line with this text is recoloured in place. Its text and so its height stay the
    // same, which is why the scroll values need no update.
    for (ChatTextLine& line : lines_) {
        if (line.text != wanted) continue;
        line.colour = colour;
        line.rangeColour = rangeColour;
        line.rangeStart = rangeStart;
        line.rangeEnd = rangeEnd;
        copyTag(line.tag, tag);
        Redraw();
        return;
    }
    AddLine(text, colour, rangeColour, rangeStart, rangeEnd, tag);
}

void ChatTextBox::RemoveLine(const char16_t* text) {
    const std::u16string_view wanted = text ? text : u"";
    const auto it = std::find_if(lines_.begin(), lines_.end(), [&](const ChatTextLine& l) { return l.text == wanted; });
    if (it == lines_.end()) return;
    const int h = it->height;
    lines_.erase(it);
    if (scrollPosition_ == scrollRange_) scrollPosition_ -= h;
    scrollRange_ -= h;
    ReportScroll();
    Redraw();
}

void ChatTextBox::Clear() {
    if (lines_.empty()) return;
    lines_.clear();
    // In an empty box position 0 lies beyond the range, so new lines fill it from the top: with a
    // height of 100, a first line of 18 gives range -82 and is drawn at row 0.
    scrollRange_ = -height;
    scrollPosition_ = 0;
    ReportScroll();
    Redraw();
}

void ChatTextBox::SetScroll(int position) {
    scrollPosition_ = position;
    ReportScroll();
    Redraw();
}

void ChatTextBox::ScrollTo(int position, int callerRange) {
    // The product is formed in 64 bits so that large ranges do not overflow. Position 30 of a
    // caller's 100 on a box range of 360 gives 108. No report goes out, so a caller that moves the
    // box from its own scroll bar gets no OnScrollChanged in return.
    if (scrollRange_ > 0 && callerRange > 0)
        scrollPosition_ = static_cast<int>(static_cast<long long>(position) * scrollRange_ / callerRange);
    Redraw();
}

void ChatTextBox::ScrollStep(int direction) {
    const int before = scrollPosition_;
    scrollPosition_ += direction ? kRowHeight : -kRowHeight;
    // The order of the two limits matters when the text is shorter than the box and the range is
    // negative. With both values at -40, a step up gives -58, then 0, then -40 again, so nothing
    // moves and nothing is reported.
    if (scrollPosition_ < 0) scrollPosition_ = 0;
    if (scrollPosition_ > scrollRange_) scrollPosition_ = scrollRange_;
    if (scrollPosition_ == before) return;
    ReportScroll();
    Redraw();
}

void ChatTextBox::RewrapAll() {
    scrollRange_ = -height;
    for (ChatTextLine& line : lines_) {
        Measure(line);
        scrollRange_ += line.height;
    }
    scrollPosition_ = scrollRange_;
    ReportScroll();
}

// Swaps the newest line's old height for the new one instead of measuring the whole list again,
// then goes to the end so that the line being edited is in view.
void ChatTextBox::RewrapLastLine() {
    if (lines_.empty()) return;
    ChatTextLine& newest = lines_.back();
    scrollRange_ -= newest.height;
    Measure(newest);
    scrollRange_ += newest.height;
    scrollPosition_ = scrollRange_;
    ReportScroll();
}

void ChatTextBox::ShowCaret() {
    if (lines_.empty()) return;
    caret_ = static_cast<int>(lines_.back().text.size());
    Redraw();
}

void ChatTextBox::TakeLastLine(std::u16string text) {
    if (lines_.empty()) return;
    // "hello$" stores "hello" and submits it; "$" alone submits an empty line. The caret is pulled
    // back when the text got shorter and otherwise stays put, also at -1.
    const bool submit = !text.empty() && text.back() == u'$';
    if (submit) text.pop_back();
    lines_.back().text = std::move(text);
    caret_ = std::min(caret_, static_cast<int>(lines_.back().text.size()));
    RewrapLastLine();
    if (submit)
        OnKey(13);
    else
        Redraw();
}

void ChatTextBox::SetLastLineText(const char16_t* text) { TakeLastLine(text ? text : u""); }

void ChatTextBox::AppendToLastLine(const char16_t* text) {
    if (lines_.empty()) return;
    TakeLastLine(lines_.back().text + (text ? text : u""));
}

const char16_t* ChatTextBox::GetLastLineText() const { return lines_.empty() ? u"" : lines_.back().text.c_str(); }

int ChatTextBox::GetLastLineHeight() const { return lines_.empty() ? 0 : lines_.back().height; }

int ChatTextBox::GetLastLineWidth() const {
    if (lines_.empty() || lines_.back().text.empty()) return 0;
    const BoxFont font(plainSpacing_);
    int w = 0, h = 0, third = 0;
    UnicodeCalcInfoLine(lines_.back().text.c_str(), w, h, third);
    // The 4 pixels are the two side margins; LineWidth leaves them out and takes no account of
    // plain spacing.
    return w + 4;
}

int ChatTextBox::LineWidth(const char16_t* text) {
    if (!text) return 0;
    const BoxFont font;
    int w = 0, h = 0, third = 0;
    UnicodeCalcInfoLine(text, w, h, third);
    return w;
}

// Asks MouseManager for the pointer instead of taking event coordinates, so Redraw can call it
// too. The result points into lines_ and must not be used after the lines change.
ChatTextBox::LineHit ChatTextBox::LineUnderMouse() const {
    int mx = 0, my = 0;
    MouseManager::GetPosition(&mx, &my);
    ScreenToGumpCoords(this, mx, my);
    if (mx < 0 || my < 0 || mx >= width || my >= height) return {};
    int top = scrollRange_ + height - scrollPosition_;
    for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
        top -= it->height;
        if (my >= top && my < top + it->height) return {&*it, top};
        // The pointer is below this line and the lines still to come are higher up, so none of
        // them can match.
        if (top <= my) break;
    }
    return {};
}

void ChatTextBox::DrawBackground(FrameBitmap& bitmap) {
    Color16* pixels = bitmap.Pixels();
    const int bw = bitmap.width, bh = bitmap.height;
    if (background_ < 0) {
        // INT_MIN has no positive counterpart in an int, so it is kept away from the negation.
        const GumpArt art = background_ > INT_MIN ? GetGumpArt(-background_) : GumpArt{};
        // Art with no size is missing too: tiling it would never advance.
        if (art.width > 0 && art.height > 0) {
            const ScreenRect all{0, 0, bw, bh};
            for (int ty = 0; ty < bh; ty += art.height)
                for (int tx = 0; tx < bw; tx += art.width)
                    DrawGumpArtClipped(BlitSpanCopyWords, art, all, tx, ty, pixels, bw, bh);
            return;
        }
        // Missing art switches the box to colour 0 for good, so later redraws do not look it up
        // again.
        background_ = 0;
    }
    std::fill_n(pixels, static_cast<std::size_t>(bw) * bh, screenColour(background_));
}

// Relies on the BoxFont that Redraw holds, as it sets none itself. Masked text is measured as
// asterisks so that the caret follows the stars drawn and not the width of the real letters.
void ChatTextBox::DrawCaret(FrameBitmap& bitmap, const ChatTextLine& newest, int top) const {
    int cx = 0, cy = 0;
    const std::u16string shown = masked_ ? std::u16string(newest.text.size(), u'*') : newest.text;
    UnicodeCalcInfoN(caret_, shown.c_str(), width - 4, cx, cy);
    const ScreenRect clip{2, 0, width - 2, height};
    UnicodeDrawLine(bitmap.Pixels(), bitmap.width, u"_", 2 + cx, top + cy, screenColour(kCaretColour), clip);
}

void ChatTextBox::Invert(FrameBitmap& bitmap, int top, int rows) const {
    const Color16 mask = cfg::use565 ? 0xFFFF : 0x7FFF;
    const int from = std::max(top, 0), to = std::min({top + rows, height, static_cast<int>(bitmap.height)});
    const int right = std::min(width - 2, static_cast<int>(bitmap.width));
    for (int row = from; row < to; ++row) {
        Color16* p = bitmap.Pixels() + static_cast<std::ptrdiff_t>(row) * bitmap.width;
        for (int col = 2; col < right; ++col) p[col] = static_cast<Color16>(~p[col] & mask);
    }
}

void ChatTextBox::Redraw() {
    FrameBitmap* bitmap = Frame(0);
    if (!bitmap) return;
    DrawBackground(*bitmap);
    const BoxFont font(plainSpacing_);
    const ScreenRect clip{2, 0, width - 2, height};
    // This is the bottom edge of the newest line. A 100-pixel box at position 62 of 80 gives 118,
    // so an 18-pixel line starts at row 100 and is skipped as below the box.
    int ly = scrollRange_ + height - scrollPosition_;
    for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
        ly -= it->height;
        if (ly < height) {
            const std::u16string shown = masked_ ? std::u16string(it->text.size(), u'*') : it->text;
            const Color16 colour = screenColour(it->colour), ranged = screenColour(it->rangeColour);
            if (wrap_)
                UnicodeDrawTextSel(bitmap->Pixels(), width - 4, bitmap->width, shown.c_str(), 2, ly, colour, clip,
                                   ranged, it->rangeStart, it->rangeEnd);
            else
                UnicodeDrawLineSel(bitmap->Pixels(), bitmap->width, shown.c_str(), 2, ly, colour, clip, ranged,
                                   it->rangeStart, it->rangeEnd);
        }
        if (ly < 0) break;
    }
    if (caret_ != -1 && !lines_.empty()) {
        const int top = scrollRange_ + height - scrollPosition_ - lines_.back().height;
        if (top < height) DrawCaret(*bitmap, lines_.back(), top);
    }
    if (selectable_) {
        // Inverting comes last so that background and text under the pointer are both reversed.
        const LineHit hit = LineUnderMouse();
        if (hit.line) Invert(*bitmap, hit.top, hit.line->height);
    }
}

void ChatTextBox::OnLButtonDown(int px, int py) {
    if (!selectable_) ForwardPress(px, py);
}

void ChatTextBox::OnLButtonUp(int px, int py) {
    if (!selectable_) {
        ForwardRelease(px, py);
        return;
    }
    MouseManager::SetCapture(nullptr);
    const LineHit hit = LineUnderMouse();
    if (!hit.line) return;
    // The window may change the box's lines while it handles the report.
    const std::u16string chosen = hit.line->text;
    if (CTextWindowGump* up = FamilyParent()) up->OnItemChosen(chosen.c_str(), this);
}

void ChatTextBox::HandleMouseMove(int px, int py) {
    if (selectable_)
        Redraw();
    else
        CTextWindowGump::HandleMouseMove(px, py);
}

void ChatTextBox::HandleMouseMoveAway() {
    if (selectable_)
        Redraw();
    else
        CTextWindowGump::HandleMouseMoveAway();
}

void ChatTextBox::HandleMouseDrag(int px, int py) {
    if (selectable_)
        Redraw();
    else
        ForwardDrag(px, py);
}

void ChatTextBox::Edited() {
    RewrapLastLine();
    Redraw();
}

void ChatTextBox::OnKey(int key) {
    if (lines_.empty()) return;
    std::u16string& text = lines_.back().text;
    const int length = static_cast<int>(text.size());
    // caret_ can be -1, so the working index is clamped into the text; a character typed in that
    // state goes in at the front.
    const int at = std::clamp(caret_, 0, length);
    const auto moveTo = [this](int position) {
        if (position == caret_) return;
        caret_ = position;
        Redraw();
    };
    switch (key) {
    case 8:
        if (caret_ > 0) {
            // Steps left and lets the delete-at-caret case do the rest: "abc" with the caret at 3
            // goes to 2 and loses the c.
            caret_ = at - 1;
            OnKey(0xE02E);
        }
        return;
    case 9:
        return;
    case 13: {
        const ChatTextLine entered = lines_.back();
        CTextWindowGump* up = FamilyParent();
        // A return of 0 keeps the line for further editing, and without a parent the line counts
        // as accepted. The new empty line takes over the colours. At capacity 1 it replaces the
        // entered line; with more room the entered line stays above it.
        if (!(up ? up->OnLineEntered(entered.text.c_str(), this) : 1)) return;
        caret_ = 0;
        AddLine(u"", entered.colour, entered.rangeColour, entered.rangeStart, entered.rangeEnd, nullptr);
        return;
    }
    case 27:
        CGumpManager::ReleaseTextFocus();
        return;
    case 0xE023:
    case 0xE028:
        moveTo(length);
        return;
    case 0xE024:
    case 0xE026:
        moveTo(0);
        return;
    case 0xE025:
        if (caret_ > 0) moveTo(at - 1);
        return;
    case 0xE027:
        if (caret_ < length) moveTo(at + 1);
        return;
    case 0xE02E:
        if (at < length) {
            caret_ = at;
            text.erase(static_cast<std::size_t>(at), 1);
            Edited();
        }
        return;
    default:
        break;
    }
    if (key < 0 || key > 0xFFFF || length >= kMaxTypedLength) return;
    bool drawable = false;
    {
        // The glyph test runs under the box's own font settings, so a character that font lacks is
        // dropped instead of stored.
        const BoxFont font(plainSpacing_);
        drawable = UnicodeHasGlyph(static_cast<char16_t>(key));
    }
    if (!drawable) return;
    text.insert(text.begin() + at, static_cast<char16_t>(key));
    caret_ = at + 1;
    Edited();
}

void ChatTextBox::OnLoseFocus() {
    caret_ = -1;
    Redraw();
}
