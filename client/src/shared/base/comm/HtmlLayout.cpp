// Layout and drawing of an HTML document, its link hit test and the caret mapping.
#include "comm/HtmlDocument.h"

#include "core/Config.h"
#include "core/TextFunctions.h"
#include "render/UnicodeFont.h"

#include <algorithm>

namespace {

constexpr int kRow = HTMLDocument::kLineHeight;
// Margins are held to 0 .. 65535 wherever they are read, so a negative margin counts as none.
constexpr int kMarginLimit = 0xFFFF;

Color16 screenColour(int colour) {
    // Document colours have 15 bits. The mask drops anything above them before a possible widening
    // to 565.
    const auto c = static_cast<Color16>(colour & 0x7FFF);
    return cfg::use565 ? Widen555To565(c) : c;
}

// These flags stop automatic wrapping only. Line feeds still start a new line unless SingleLine is
// set.
bool wraps(int flags) {
    return !(flags & (HTMLBoxFlags::SingleLine | HTMLBoxFlags::NoWrap | HTMLBoxFlags::CutWithDots));
}

// What a character moves the pen by: nothing for a line feed or a character without glyph.
int advanceOf(char16_t c) {
    // The result depends on the pushed style, so callers push the run's style first.
    if (c == u' ') return UnicodeGetSpaceWidth();
    return c != u'\n' && UnicodeHasGlyph(c) ? UnicodeCharWidth(c) : 0;
}

bool hasBits(char16_t c) {
    int xo = 0, yo = 0, w = 0, h = 0;
    // Separates characters that paint something from those that only move the pen. A space is
    // false here although it has an advance.
    return c != u' ' && UnicodeGetGlyph(c, xo, yo, w, h) != nullptr;
}

int textWidth(const std::u16string& text, std::uint32_t style) {
    UnicodePushStyle(style);
    int sum = 0;
    for (char16_t c : text) sum += advanceOf(c);
    UnicodePopStyle();
    return sum;
}

// The style a run is drawn in: the shrinking rule of flag 0x100 applied.
std::uint32_t drawStyle(const HTMLRun& run, int flags, int available) {
    // Each run is judged alone, as if it began a line. The comparison is strict to agree with the
    // layout, where reaching the right edge already counts as too wide. With 100 available, a Big
    // run of 130 that measures 90 without Big just loses Big.
    if (!(flags & HTMLBoxFlags::ShrinkToFit) || run.indent + textWidth(run.text, run.style) < available)
        return run.style;
    if (run.style & HTMLStyle::Big) {
        const std::uint32_t normal = run.style & ~HTMLStyle::Big;
        if (run.indent + textWidth(run.text, normal) < available) return normal;
    }
    return run.style | HTMLStyle::Small;
}

// The runs a layout walks, their draw styles and every character's advance in it.
struct Measured {
    // A reference, so the document's runs must not change while this object is in use.
    const std::vector<HTMLRun>& runs;
    int count;
    std::vector<std::uint32_t> styles;
    std::vector<std::vector<int>> advances;

    Measured(const HTMLDocument& d, int available)
        : runs(d.runs), count(std::min<int>(static_cast<int>(d.runs.size()),
                                            d.flags & HTMLBoxFlags::FirstRunOnly ? 1 : HTMLDocument::kMaxRuns)) {
        styles.resize(static_cast<std::size_t>(count));
        advances.resize(static_cast<std::size_t>(count));
        for (int r = 0; r < count; ++r) {
            styles[r] = drawStyle(runs[r], d.flags, available);
            UnicodePushStyle(styles[r]);
            advances[r].reserve(runs[r].text.size());
            // Stored once, so that the repeated look-ahead in wordWidth and LineOffset needs no
            // style changes or glyph lookups.
            for (char16_t c : runs[r].text) advances[r].push_back(advanceOf(c));
            UnicodePopStyle();
        }
    }

    int length(int r) const { return static_cast<int>(runs[r].text.size()); }
    char16_t at(int r, int j) const { return runs[r].text[static_cast<std::size_t>(j)]; }
    // The next character's place, past the ends of runs; r = count at the end.
    void step(int& r, int& j) const {
        ++j;
        // A loop, because several empty runs may follow one another.
        while (r < count && j >= length(r)) {
            ++r;
            j = 0;
        }
    }
    void settle(int& r, int& j) const {
        while (r < count && j >= length(r)) {
            ++r;
            j = 0;
        }
    }
    // From (r, j) onwards across runs, up to a space or line feed, or through the character before a
    // place where CJK text may break.
    int wordWidth(int r, int j) const {
        // Callers pass the place after a space, which can lie beyond the end of its run.
        settle(r, j);
        int sum = 0;
        while (r < count) {
            const char16_t c = at(r, j);
            if (c == u' ' || c == u'\n') break;
            sum += advances[r][j];
            int nr = r, nj = j;
            step(nr, nj);
            // The character before the break is already counted, so for CJK text the result is
            // often a single character. A word split over two runs, say half bold, is measured
            // whole.
            if (nr < count && UnicodeCanBreak(c, at(nr, nj))) break;
            r = nr;
            j = nj;
        }
        return sum;
    }
};

// Lays out and draws in a single walk over the characters. Rows outside the clip are walked as
// well, so the height covers the whole document. The character count and the caret state are not
// reset, so a Painter serves for one Run.
class Painter {
public:
    Painter(HTMLDocument& d, Color16* pixels, int pitch, const ScreenRect& clip, int scroll, int anchor, int end)
        : d_(d), pixels_(pixels), pitch_(pitch), clip_(clip), scroll_(scroll), anchor_(anchor),
          mask_(cfg::use565 ? 0xFFFF : 0x7FFF) {
        marginLeft_ = std::clamp(d.marginLeft, 0, kMarginLimit);
        marginTop_ = std::clamp(d.marginTop, 0, kMarginLimit);
        right_ = clip.right - std::clamp(d.marginRight, 0, kMarginLimit);
        x0_ = clip.left + marginLeft_;
        available_ = right_ - x0_;
        // Scrolling moves the first row up and may make it negative: clip top 10, margin 4 and
        // scroll 36 give -22. Clipping happens when pixels are written.
        y0_ = clip.top + marginTop_ - scroll;
        // Kept in ascending order whichever way the user selected. Anchor 5 and end 2 select the
        // characters with indices 2, 3 and 4. Equal or missing ends leave -1 in both fields, which
        // matches no character.
        if (anchor >= 0 && end >= 0 && anchor != end) {
            selFrom_ = std::min(anchor, end);
            selTo_ = std::max(anchor, end);
        }
    }

    // The height of the laid-out document without margins.
    int Run() {
        const Measured m(d_, available_);
        // LineOffset and nextTwo read the measurements through m_, which points at a local and is
        // therefore reset before returning.
        m_ = &m;
        const bool wrap = wraps(d_.flags), cut = d_.flags & HTMLBoxFlags::CutWithDots;
        const bool single = d_.flags & HTMLBoxFlags::SingleLine;
        x_ = x0_;
        top_ = y0_;
        for (int r = 0; r < m.count; ++r) {
            const HTMLRun& run = m.runs[r];
            UnicodePushStyle(m.styles[r]);
            colour_ = screenColour(colourOf(run));
            HTMLLink* link = run.link >= 0 && run.link < static_cast<int>(d_.links.size()) ? &d_.links[run.link] : nullptr;
            // Taken where the link's first run starts. Adding the scroll back makes it independent
            // of the current scroll position.
            if (link && link->documentY == -1) link->documentY = top_ + scroll_;
            segment_ = x_;
            for (int j = 0; j < m.length(r); ++j) {
                const char16_t c = m.at(r, j);
                const int a = m.advances[r][j];
                // Counts every character from 1, including skipped and undrawn ones, so it stays
                // comparable with caret indices into the text.
                ++k_;
                if (c == u'\n') {
                    if (single) continue;
                    // The link part must be recorded before newLine moves the row and restarts the
                    // segment.
                    close(link, x_);
                    // A line feed has no width, so a selected one shows as a box 8 pixels wide.
                    mark(8);
                    // A line feed as the very first character does not move down. It just applies
                    // indent and alignment to the first line, which otherwise starts at the plain
                    // left margin.
                    newLine(r, j + 1, k_ != 1);
                    cutting_ = false;
                    dots_ = 0;
                    continue;
                }
                // Looks two characters ahead so that the dots take the place of text that still
                // had room. With right_ 100 and 6-pixel characters, cutting starts at x 82, since
                // 82 + 6 + 12 reaches 100. A final character at 88 has nothing after it, ends at
                // 94 and is drawn.
                if (cut && !cutting_ && x_ + a + nextTwo(r, j) >= right_) {
                    cutting_ = true;
                    dots_ = 3;
                }
                if (cutting_) {
                    // Each of the next three characters is replaced by one dot. Later ones are
                    // skipped until a line feed, even across runs.
                    if (dots_ > 0) {
                        --dots_;
                        draw(u'.');
                        const int dot = UnicodeCharWidth(u'.');
                        mark(dot);
                        x_ += dot;
                    }
                    continue;
                }
                if (hasBits(c)) {
                    // Handles breaks inside CJK text. For words parted by spaces the decision was
                    // made at the preceding space, so a word wider than the line is not split and
                    // runs on into the clip edge.
                    if (wrap && j > 0 && UnicodeCanBreak(m.at(r, j - 1), c) && x_ + m.wordWidth(r, j) >= right_) {
                        close(link, x_);
                        newLine(r, j, true);
                    }
                    // Drawn before mark, so that the selection inverts the glyph together with its
                    // background.
                    draw(c);
                    mark(a);
                    x_ += a;
                } else if (a > 0) {
                    // The space is swallowed when the word after it does not fit. At x 70 with
                    // right_ 100, a space of 4 and a word of 30 reach 104, so the word opens the
                    // next line.
                    if (wrap && x_ + a + m.wordWidth(r, j + 1) >= right_) {
                        close(link, x_);
                        mark(a);
                        newLine(r, j + 1, true);
                        continue;
                    }
                    draw(c);
                    mark(a);
                    x_ += a;
                }
            }
            // mark places the caret before a following character, so a caret at the end of the
            // text has to be drawn here.
            if (!caretDrawn_ && anchor_ == k_) caret(x_);
            close(link, std::min(x_, clip_.right));
            UnicodePopStyle();
        }
        m_ = nullptr;
        // Three lines give 36 + 18 = 54. A document without characters still counts as one row.
        return top_ - y0_ + kRow;
    }

private:
    int colourOf(const HTMLRun& run) const {
        if (run.style & HTMLStyle::Link) {
            const HTMLLink* link = run.link >= 0 && run.link < static_cast<int>(d_.links.size()) ? &d_.links[run.link] : nullptr;
            // Visited either through a click in this document or because any document in the
            // process has followed the same address.
            const bool visited = link && (link->visited || PageHistory::Contains(link->address));
            return visited ? d_.visitedColour : d_.linkColour;
        }
        return run.colour == -1 ? d_.textColour : run.colour;
    }

    // Widths of the two characters after (r, j), fewer at a line feed or the end.
    int nextTwo(int r, int j) const {
        int sum = 0;
        for (int n = 0; n < 2; ++n) {
            m_->step(r, j);
            if (r >= m_->count || m_->at(r, j) == u'\n') break;
            sum += m_->advances[r][j];
        }
        return sum;
    }

    void draw(char16_t c) const {
        const char16_t one[2] = {c, 0};
        UnicodeDrawLine(pixels_, pitch_, one, x_, top_, colour_, clip_);
    }

    void close(HTMLLink* link, int endX) {
        // A link wrapped over two lines gets two rectangles. Empty parts are dropped, and parts
        // beyond kMaxRects are drawn but cannot be hit.
        if (link && endX > segment_ && static_cast<int>(link->rects.size()) < HTMLLink::kMaxRects)
            link->rects.push_back({segment_, top_, endX, top_ + kRow});
        segment_ = x_;
    }

    void newLine(int r, int j, bool advance) {
        if (advance) top_ += kRow;
        x_ = x0_ + LineOffset(r, j);
        segment_ = x_;
    }

    // Character k_ drawn w wide at x_: its selection box, or the caret before it.
    void mark(int w) {
        // k_ counts from 1, so an anchor of 3 puts the caret before the fourth character, when k_
        // is 4.
        if (k_ > selFrom_ && k_ <= selTo_) {
            invert(x_, w, true);
        } else if (!caretDrawn_ && anchor_ == k_ - 1) {
            caret(x_);
        }
    }

    void caret(int cx) {
        // At the end of a run both Run and the next run's first mark match the anchor. Inverting
        // the same column twice would erase the caret.
        caretDrawn_ = true;
        invert(cx, 1, false);
    }

    void invert(int left, int w, bool box) const {
        const int l = std::max(left, clip_.left), r = std::min(left + w, clip_.right);
        const int t = std::max(top_, clip_.top), b = std::min(top_ + kRow, clip_.bottom);
        for (int py = t; py < b; ++py)
            for (int px = l; px < r; ++px) {
                Color16& p = pixels_[static_cast<std::ptrdiff_t>(py) * pitch_ + px];
                // In a selection box pixel 0 becomes 1 instead of its inverse, while the caret
                // inverts it fully. The mask keeps the unused top bit clear in 15-bit mode.
                p = box && p == 0 ? Color16{1} : static_cast<Color16>(~p & mask_);
            }
    }

public:
    // Where a line that begins at (r, j) starts right of the line start: its indent and alignment.
    int LineOffset(int r, int j) const {
        const Measured& m = *m_;
        if (r >= m.count) return 0;
        const int indent = m.runs[r].indent;
        const bool wrap = wraps(d_.flags), single = d_.flags & HTMLBoxFlags::SingleLine;
        enum { Left, Right, Centre } align = Left;
        bool settled = false;
        int reached = -1;
        // Finds the alignment from the runs the line touches. A run with neither Right nor Center
        // fixes the line to the left for good, otherwise the last run reached decides: a centred
        // run followed by a plain one on the same line is left-aligned.
        const auto reach = [&](int run) {
            if (settled || run == reached) return;
            reached = run;
            const std::uint32_t s = m.runs[run].style;
            if (s & HTMLStyle::Right)
                align = Right;
            else if (s & HTMLStyle::Center)
                align = Centre;
            else {
                align = Left;
                settled = true;
            }
        };
        // The run in which the break fell counts even when none of its text remains for this line.
        reach(r);
        int width = 0;
        m.settle(r, j);
        char16_t previous = 0;
        while (r < m.count) {
            reach(r);
            const char16_t c = m.at(r, j);
            const int a = m.advances[r][j];
            if (c == u'\n' && !single) break;
            // These break tests mirror those in Run. If they differ, the width measured here is
            // not that of the line drawn, and alignment is off.
            if (wrap && width > 0) {
                if (c == u' ') {
                    int nr = r, nj = j;
                    m.step(nr, nj);
                    if (indent + width + a + m.wordWidth(nr, nj) >= available_) break;
                } else if (previous && UnicodeCanBreak(previous, c) && indent + width + m.wordWidth(r, j) >= available_) {
                    break;
                }
            }
            width += a;
            previous = c;
            m.step(r, j);
        }
        // One pixel stays free because a line that reaches the right edge counts as too wide. With
        // 200 available, no indent and a width of 60, the offset is 139 for right and 69 for
        // centre. Text that is too wide starts at the indent.
        if (align == Right) return indent + std::max(0, available_ - indent - width - 1);
        if (align == Centre) return indent + std::max(0, (available_ - indent - width - 1) / 2);
        return indent;
    }

private:
    HTMLDocument& d_;
    Color16* pixels_;
    int pitch_;
    ScreenRect clip_;
    int scroll_, anchor_;
    Color16 mask_;
    // x0_, right_ and y0_ are buffer positions, while available_ is the distance from x0_ to
    // right_.
    int marginLeft_ = 0, marginTop_ = 0, right_ = 0, x0_ = 0, available_ = 0, y0_ = 0;
    int selFrom_ = -1, selTo_ = -1;
    const Measured* m_ = nullptr;
    int x_ = 0, top_ = 0, segment_ = 0, k_ = 0, dots_ = 0;
    bool cutting_ = false, caretDrawn_ = false;
    Color16 colour_ = 0;
};

// The lines of the first run as the caret sees them: no alignment, the run's indent on every line.
struct CaretLine {
    int start, end; // end: the line feed or break that ends it, or the text's length
};

// Repeats the break rules of Run for the first run, with x counted from the left margin. Both must
// change together, or clicks and the caret land on other lines than those drawn.
std::vector<CaretLine> caretLines(const HTMLDocument& d, const Measured& m, int available) {
    std::vector<CaretLine> lines;
    const int length = m.length(0), indent = m.runs[0].indent;
    const bool wrap = wraps(d.flags), single = d.flags & HTMLBoxFlags::SingleLine;
    int x = indent, start = 0;
    for (int j = 0; j < length; ++j) {
        const char16_t c = m.at(0, j);
        const int a = m.advances[0][j];
        if (c == u'\n' && !single) {
            lines.push_back({start, j});
            start = j + 1;
            x = indent;
        } else if (hasBits(c) || c == u'\n') {
            if (wrap && j > start && UnicodeCanBreak(m.at(0, j - 1), c) && x + m.wordWidth(0, j) >= available) {
                lines.push_back({start, j});
                start = j;
                x = indent;
            }
            x += a;
        } else if (a > 0) {
            if (wrap && x + a + m.wordWidth(0, j + 1) >= available) {
                // The space belongs to neither line: "ab cd" broken at its space gives {0, 2} and
                // {3, 5}.
                lines.push_back({start, j});
                start = j + 1;
                x = indent;
                continue;
            }
            x += a;
        }
    }
    // Added even when empty, so the result has at least one line and a text ending in a line feed
    // has a caret line after it.
    lines.push_back({start, length});
    return lines;
}

} // namespace

int HTMLDocument::Render(Color16* pixels, int width, int height, const ScreenRect* clip, int scroll, int anchor,
                         int end, bool fillBackground) {
    // Done before any early return, so that a failed drawing leaves no old rectangles for
    // HitTestLink.
    for (HTMLLink& link : links) {
        link.rects.clear();
        link.documentY = -1;
    }
    if (!pixels || width <= 0 || height <= 0) return 0;
    ScreenRect c = clip ? *clip : ScreenRect{0, 0, width, height};
    // Clamped in this order so the clip stays inside the buffer and right and bottom do not fall
    // below left and top.
    c.left = std::clamp(c.left, 0, width);
    c.right = std::clamp(c.right, c.left, width);
    c.top = std::clamp(c.top, 0, height);
    c.bottom = std::clamp(c.bottom, c.top, height);
    scroll = std::max(scroll, 0);
    if (fillBackground) {
        const Color16 fill = screenColour(backgroundColour);
        for (int py = c.top; py < c.bottom; ++py)
            std::fill_n(pixels + static_cast<std::ptrdiff_t>(py) * width + c.left, c.right - c.left, fill);
    }
    if (!UnicodeFontsLoaded()) LoadUnicodeFont();
    if (!UnicodeFontsLoaded() || runs.empty()) return 0;
    Painter painter(*this, pixels, width, c, scroll, anchor, end);
    const int laidOut = painter.Run();
    return laidOut + std::clamp(marginTop, 0, kMarginLimit) + std::clamp(marginBottom, 0, kMarginLimit);
}

int HTMLDocument::HitTestLink(int px, int py, char16_t* address) {
    // Emptied first, so the caller can read it after every result, including a jump to an anchor.
    if (address) address[0] = 0;
    for (HTMLLink& link : links)
        for (const ScreenRect& r : link.rects) {
            if (px < r.left || px >= r.right || py < r.top || py >= r.bottom) continue;
            if (link.address.empty()) return -1;
            link.visited = true;
            // An anchor is looked up by name, ignoring case, and answered with its y from the last
            // layout. It enters neither the address buffer nor the history.
            if (link.address[0] == u'#') {
                const std::u16string_view wanted = std::u16string_view(link.address).substr(1);
                for (const HTMLLink& named : links)
                    if (WideCmpNoCase(named.name.c_str(), std::u16string(wanted).c_str()) == 0) return named.documentY;
                return -1;
            }
            if (address) WideCopyN(address, link.address.c_str(), kMaxName + 1);
            PageHistory::Add(link.address);
            return link.internal ? 1 : 0;
        }
    return -1;
}

bool HTMLDocument::CaretPoint(int index, int& px, int& py, const ScreenRect* rect, int scroll) const {
    if (runs.empty() || (flags & HTMLBoxFlags::ReadOnly) || !rect || index < 0) return false;
    const int ml = std::clamp(marginLeft, 0, kMarginLimit), mt = std::clamp(marginTop, 0, kMarginLimit);
    const int available = rect->right - std::clamp(marginRight, 0, kMarginLimit) - (rect->left + ml);
    const Measured m(*this, available);
    const std::vector<CaretLine> lines = caretLines(*this, m, available);
    index = std::min(index, m.length(0));
    // An index equal to a line's end stays on that line. For "ab\ncd" the lines are {0, 2} and {3,
    // 5}, so index 2 is at the end of the first row and index 3 opens the second, 18 pixels lower.
    std::size_t line = 0;
    while (line + 1 < lines.size() && index > lines[line].end) ++line;
    int w = 0;
    for (int j = lines[line].start; j < index; ++j) w += m.advances[0][j];
    px = rect->left + ml + m.runs[0].indent + w;
    py = rect->top + mt - scroll + kRow * static_cast<int>(line);
    return true;
}

int HTMLDocument::PointToCaret(int px, int py, const ScreenRect* rect, int scroll) const {
    if (runs.empty() || (flags & HTMLBoxFlags::ReadOnly) || !rect) return -1;
    const int ml = std::clamp(marginLeft, 0, kMarginLimit), mt = std::clamp(marginTop, 0, kMarginLimit);
    const long long row = static_cast<long long>(py) - rect->top - mt + std::max(scroll, 0);
    if (row < 0) return -1;
    const int available = rect->right - std::clamp(marginRight, 0, kMarginLimit) - (rect->left + ml);
    const Measured m(*this, available);
    if (m.length(0) == 0) return 0;
    const std::vector<CaretLine> lines = caretLines(*this, m, available);
    const long long line = row / kRow;
    // Below the last line the caret goes to the end of the text, whereas a point above the first
    // line gives -1.
    if (line >= static_cast<long long>(lines.size())) return m.length(0);
    const CaretLine& l = lines[static_cast<std::size_t>(line)];
    int cx = rect->left + ml + m.runs[0].indent;
    for (int j = l.start; j < l.end; ++j) {
        cx += m.advances[0][j];
        // A click anywhere on a character puts the caret before it: with two 6-pixel characters,
        // offset 7 gives index 1. Left of the line gives its start, and past the last character
        // its end.
        if (px < cx) return j;
    }
    return l.end;
}
