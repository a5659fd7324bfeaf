#include "gumps/GenericGump.h"

#include "comm/HtmlBox.h"
#include "core/Config.h"
#include "core/LanguageManager.h"
#include "core/QXReport.h"
#include "gumps/BackgroundPainters.h"
#include "gumps/GumpManager.h"
#include "gumps/InputWindow.h"
#include "gumps/MouseManager.h"
#include "gumps/ServerWindowLimits.h"
#include "net/ClientSock.h"
#include "net/PacketManager.h"
#include "net/TargetHandlers.h"
#include "render/Blitters.h"
#include "render/HueManager.h"
#include "render/Surfaces.h"
#include "render/TextRecorder.h"
#include "render/UnicodeFont.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>

namespace {

std::size_t areaOf(int width, int height) { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }

// Buffers kept from one rebuild to the next: mapping fresh ones as large as the largest frame for
// every element and press costs more than painting them.
struct PaintStore {
    FrameBitmap* scratch = nullptr;
    std::size_t scratchCapacity = 0;
    std::vector<std::uint64_t> painted;
    std::vector<int> cellPainted;
};

PaintStore& paintStore() {
    static auto* store = new PaintStore(); // outlives the exit list
    return *store;
}

// Scratch pixels cleared to 0, shared by the elements (one is painted at a time).
Color16* scratchPixels(std::size_t count) {
    PaintStore& store = paintStore();
    if (count > store.scratchCapacity || !store.scratch) {
        FreeFrameBitmap(store.scratch, "generic scratch");
        store.scratch = static_cast<FrameBitmap*>(
            MemoryManager::GetMem(static_cast<long>(sizeof(FrameBitmap) + sizeof(Color16) * std::max<std::size_t>(count, 1))));
        store.scratchCapacity = count;
    }
    std::fill_n(store.scratch->Pixels(), count, Color16{0});
    return store.scratch->Pixels();
}

// The same as a bitmap of width x height, each within the largest frame.
FrameBitmap* scratchBitmap(int width, int height) {
    scratchPixels(areaOf(width, height));
    FrameBitmap* bitmap = paintStore().scratch;
    bitmap->width = static_cast<std::uint16_t>(width);
    bitmap->height = static_cast<std::uint16_t>(height);
    return bitmap;
}

} // namespace

// One rebuild's painting. Elements come last to first and paint only the pixels no later element
// has painted, which gives the picture of painting them in order; an element whose whole rectangle
// is painted already costs nothing, and the work of the rebuild stays within its bound. A redraw
// paints only a part of the frame: the pixels outside it count as painted.
class GenericGumpPaint {
public:
    GenericGumpPaint(FrameBitmap& frame, const ScreenRect& area)
        : frame_(frame), area_(area), cellsAcross_((frame.width + kCell - 1) / kCell),
          pixelCount_(static_cast<std::size_t>(frame.width) * frame.height), painted_(paintStore().painted),
          cellPainted_(paintStore().cellPainted) {
        const int cellsDown = (frame.height + kCell - 1) / kCell;
        const bool whole = area.left == 0 && area.top == 0 && area.right == frame.width && area.bottom == frame.height;
        painted_.assign(static_cast<std::size_t>(cellsAcross_) * frame.height, whole ? 0 : ~std::uint64_t{0});
        cellPainted_.assign(static_cast<std::size_t>(cellsAcross_) * cellsDown, 0);
        if (whole) return;
        for (int y = area.top; y < area.bottom; ++y)
            for (int word = area.left / kCell; word * kCell < area.right; ++word)
                painted_[static_cast<std::size_t>(y) * cellsAcross_ + word] &=
                    ~bitsBetween(area.left - word * kCell, area.right - word * kCell);
        for (int cy = 0; cy < cellsDown; ++cy)
            for (int cx = 0; cx < cellsAcross_; ++cx) {
                const ScreenRect cell{cx * kCell, cy * kCell, std::min((cx + 1) * kCell, int{frame.width}),
                                      std::min((cy + 1) * kCell, int{frame.height})};
                const int inside = std::max(0, std::min(cell.right, area.right) - std::max(cell.left, area.left)) *
                                   std::max(0, std::min(cell.bottom, area.bottom) - std::max(cell.top, area.top));
                cellPainted_[static_cast<std::size_t>(cy) * cellsAcross_ + cx] =
                    (cell.right - cell.left) * (cell.bottom - cell.top) - inside;
            }
        paintedCount_ = pixelCount_ - areaOf(area.right - area.left, area.bottom - area.top);
    }

    // The part of the rectangle (gump coordinates) within the painted area; empty when there is none
    // or every pixel of it is painted already.
    ScreenRect Visible(const ScreenRect& r) const {
        const ScreenRect v{std::max(r.left, area_.left), std::max(r.top, area_.top), std::min(r.right, area_.right),
                           std::min(r.bottom, area_.bottom)};
        if (v.right <= v.left || v.bottom <= v.top || Covered(v)) return {};
        return v;
    }
    // Takes the work from what the rebuild has left; false (the element is not drawn) past it.
    bool Charge(std::size_t amount) {
        if (amount > Left()) {
            refused_ = true;
            return false;
        }
        work_ += amount;
        return true;
    }
    std::size_t Left() const { return GenericGump::kMaxRebuildWork - work_; }
    void Refuse() { refused_ = true; }
    // The non-zero pixels of a scratch buffer into the pixels of the frame not painted yet, at (x, y).
    void CopyKeyed(const Color16* source, int sourceWidth, int sourceHeight, int x, int y, bool widen) {
        const int left = std::max(0, -x), top = std::max(0, -y);
        const int right = std::min(sourceWidth, frame_.width - x), bottom = std::min(sourceHeight, frame_.height - y);
        Color16* pixels = frame_.Pixels();
        for (int row = top; row < bottom; ++row) {
            const int fy = y + row;
            const Color16* from = source + static_cast<std::ptrdiff_t>(row) * sourceWidth;
            Color16* to = pixels + static_cast<std::ptrdiff_t>(fy) * frame_.width;
            for (int fx = x + left; fx < x + right;) {
                const int end = std::min(x + right, (fx / kCell + 1) * kCell);
                CopyRun(from + (fx - x), to + fx, fx, fy, end - fx, widen);
                fx = end;
            }
        }
        if (TextRecorder::g_on && right > left && bottom > top)
            TextRecorder::Copied(source + static_cast<std::ptrdiff_t>(top) * sourceWidth + left, sourceWidth,
                                 pixels + static_cast<std::ptrdiff_t>(y + top) * frame_.width + x + left, frame_.width,
                                 right - left, bottom - top, true);
    }
    std::size_t Work() const { return work_; }
    bool Refused() const { return refused_; }

private:
    // A cell is as wide as a word of painted bits.
    static constexpr int kCell = 64;

    // Bits from to to (exclusive) of one word, each taken within 0 .. 64.
    static std::uint64_t bitsBetween(int from, int to) {
        from = std::clamp(from, 0, kCell);
        to = std::clamp(to, 0, kCell);
        if (to <= from) return 0;
        const std::uint64_t below = to == kCell ? ~std::uint64_t{0} : (std::uint64_t{1} << to) - 1;
        return below & ~((std::uint64_t{1} << from) - 1);
    }

    // n pixels from (fx, fy) within one cell, whose painted bits are one word: the non-zero ones
    // not painted yet are copied and marked.
    void CopyRun(const Color16* from, Color16* to, int fx, int fy, int n, bool widen) {
        std::uint64_t keyed = 0;
        for (int i = 0; i < n; ++i) keyed |= std::uint64_t{from[i] != 0} << i;
        const int shift = fx % kCell;
        const std::size_t cell = static_cast<std::size_t>(fy / kCell) * cellsAcross_ + fx / kCell;
        std::uint64_t& word = painted_[static_cast<std::size_t>(fy) * cellsAcross_ + fx / kCell];
        const std::uint64_t fresh = keyed & ~(word >> shift);
        if (!fresh) return;
        word |= fresh << shift;
        const int count = std::popcount(fresh);
        cellPainted_[cell] += count;
        paintedCount_ += static_cast<std::size_t>(count);
        if (fresh == bitsBetween(0, n) && !widen) {
            std::memcpy(to, from, sizeof(Color16) * static_cast<std::size_t>(n));
            return;
        }
        for (std::uint64_t m = fresh; m; m &= m - 1) {
            const int i = std::countr_zero(m);
            to[i] = widen ? Widen555To565(from[i]) : from[i];
        }
    }

    bool Covered(const ScreenRect& v) const {
        if (paintedCount_ == pixelCount_) return true;
        for (int cy = v.top / kCell; cy <= (v.bottom - 1) / kCell; ++cy)
            for (int cx = v.left / kCell; cx <= (v.right - 1) / kCell; ++cx) {
                const int w = std::min(kCell, frame_.width - cx * kCell), h = std::min(kCell, frame_.height - cy * kCell);
                if (cellPainted_[static_cast<std::size_t>(cy) * cellsAcross_ + cx] < w * h) return false;
            }
        return true;
    }

    FrameBitmap& frame_;
    ScreenRect area_;
    int cellsAcross_;
    std::size_t pixelCount_;
    std::vector<std::uint64_t>& painted_; // a bit for each pixel, a word for each cell of a row
    std::vector<int>& cellPainted_; // painted pixels of each cell of kCell x kCell
    std::size_t paintedCount_ = 0;
    std::size_t work_ = 0;
    bool refused_ = false;
};

namespace {

using Element = GenericGumpElement;
using ElementList = std::vector<std::unique_ptr<Element>>;

// Layout numbers beyond this say nothing more, and sums of two stay within 32 bits.
constexpr long long kNumberLimit = 1'000'000'000;
constexpr std::size_t kMaxHtmlMessage = 1023;

bool isSpace(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// Up to numbers.size() decimal integers separated by white space; missing or unreadable ones are 0.
template <std::size_t N>
std::array<int, N> readNumbers(const char* rest) {
    std::array<int, N> numbers{};
    for (std::size_t i = 0; i < N; ++i) {
        while (isSpace(*rest)) ++rest;
        if (!*rest) break;
        const bool negative = *rest == '-';
        if (*rest == '-' || *rest == '+') ++rest;
        long long value = 0;
        for (; *rest >= '0' && *rest <= '9'; ++rest) value = std::min(value * 10 + (*rest - '0'), kNumberLimit);
        while (*rest && !isSpace(*rest)) ++rest;
        numbers[i] = static_cast<int>(negative ? -value : value);
    }
    return numbers;
}

std::u16string textAt(std::span<const std::u16string> texts, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= texts.size()) return {};
    return texts[static_cast<std::size_t>(index)];
}

void showBox(Element& element, bool shown) { static_cast<GenericGumpHtmlElement&>(element).Show(shown); }

// The shown elements under a shown one in drawing order (each before its children); the HTML boxes
// are shown or hidden instead.
void collectShown(Element& e, std::vector<Element*>& order) {
    if (e.kind == Element::HtmlBox) {
        showBox(e, true);
        return;
    }
    if (e.kind != Element::Group) order.push_back(&e);
    for (auto& child : e.children) {
        if (e.ShowsChild(*child))
            collectShown(*child, order);
        else if (child->kind == Element::HtmlBox)
            showBox(*child, false);
    }
}

bool isEmpty(const ScreenRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Every 0 pixel next to a pixel that is neither 0 nor 1 and not on the edge of the element's buffer
// (width x height) becomes 1. The scratch holds the buffer's first scratchWidth columns and
// scratchHeight rows.
// f(i) for i in [from, to): in runs of a fixed length, which the compiler turns into vector code.
template <typename F>
void forRange(std::size_t from, std::size_t to, F f) {
    constexpr std::size_t kRun = 32;
    for (; from + kRun <= to; from += kRun)
        for (std::size_t k = 0; k < kRun; ++k) f(from + k);
    for (; from < to; ++from) f(from);
}

void darkOutline(Color16* pixels, int scratchWidth, int scratchHeight, int width, int height) {
    // No pixel lies between the first and the element's last: nothing to outline.
    if (scratchWidth <= 1 || scratchHeight <= 1 || width <= 2 || height <= 2) return;
    const int inkRight = std::min(scratchWidth, width - 1), inkBottom = std::min(scratchHeight, height - 1);
    // Row by row, three rows at a time: the columns with ink at or beside them. A 1 is no ink, so the
    // outline written does not spread.
    const auto across = static_cast<std::size_t>(scratchWidth);
    std::vector<std::uint8_t> near(4 * across, 0); // the fourth row stays empty
    std::vector<std::uint8_t> ink(across + 2, 0);  // ink[x + 1]: the pixel at x has ink
    auto inkRow = [&](int y) -> const std::uint8_t* {
        std::uint8_t* row = near.data() + static_cast<std::size_t>(y % 3) * across;
        if (y < 1 || y >= inkBottom) {
            std::fill_n(row, across, std::uint8_t{0});
            return row;
        }
        const Color16* source = pixels + static_cast<std::size_t>(y) * across;
        std::uint8_t* at = ink.data() + 1;
        forRange(1, static_cast<std::size_t>(inkRight), [&](std::size_t x) { at[x] = source[x] > 1; });
        const std::uint8_t* in = ink.data();
        forRange(0, across, [&](std::size_t x) { row[x] = in[x] | in[x + 1] | in[x + 2]; });
        return row;
    };
    const std::uint8_t* none = near.data() + 3 * across;
    const std::uint8_t* above = none;
    const std::uint8_t* here = inkRow(0);
    for (int y = 0; y < std::min(scratchHeight, inkBottom + 1); ++y) {
        const std::uint8_t* below = y + 1 < scratchHeight ? inkRow(y + 1) : none;
        Color16* target = pixels + static_cast<std::size_t>(y) * across;
        forRange(0, across, [&](std::size_t x) {
            const Color16 mark = (above[x] | here[x] | below[x]) & (target[x] == 0);
            target[x] = static_cast<Color16>(target[x] | mark);
        });
        above = here;
        here = below;
    }
}

// What a text kind shows, read up to its first 0 as drawing reads it: the text, a cropped text's
// first characters and "...", a focused entry's text and "_".
struct ShownLine {
    std::u16string_view body, tail;
    std::size_t size() const { return body.size() + tail.size(); }
    char16_t operator[](std::size_t i) const { return i < body.size() ? body[i] : tail[i - body.size()]; }
};

// A cropped text too wide for its element keeps the characters that fit with "...". The walk ends
// once past the width, taking a unit of budget for each character; false when the budget ends first.
bool cropLine(std::u16string_view text, int width, std::size_t& budget, ShownLine& shown) {
    const int dots = UnicodeStringWidth(u"...");
    long used = 0;
    std::size_t keep = std::u16string_view::npos;
    for (std::size_t i = 0;; ++i) {
        if (keep == std::u16string_view::npos && used + dots >= width) keep = i;
        if (used > width) {
            shown = {text.substr(0, keep), u"..."};
            return true;
        }
        if (i == text.size() || !text[i]) {
            shown = {text, {}};
            return true;
        }
        if (budget == 0) return false;
        --budget;
        used += UnicodeCharWidth(text[i]);
    }
}

// Walks a line drawn from x = 1 while its characters may reach a column left of `columns` (a glyph
// starts at most 128 pixels left of its pen position), taking a unit of budget for each; false when
// the budget ends first. drawn: the characters that may reach; width: the drawn width walked (the
// line's whole width when the walk reached its end, else more than the columns).
bool reachLine(const ShownLine& line, int columns, std::size_t& budget, std::size_t& drawn, long& width) {
    long pen = 1;
    drawn = 0;
    for (std::size_t i = 0; i < line.size() && line[i] && pen - 128 < columns; ++i) {
        if (budget == 0) return false;
        --budget;
        drawn = i + 1;
        if (UnicodeHasGlyph(line[i])) pen += UnicodeCharWidth(line[i]);
    }
    width = pen - 1;
    return true;
}

// A cropped text too wide for its element keeps the characters that fit with "...".
std::u16string croppedText(const std::u16string& text, int width) {
    std::size_t budget = text.size();
    ShownLine shown;
    cropLine(text, width, budget, shown);
    return std::u16string(shown.body) + std::u16string(shown.tail);
}

// Off the frame or under later elements at the element's whole width, the text is not read; else only
// as far as it shows, and what is read is charged.
void renderText(const Element& e, GenericGumpPaint& paint, bool widen) {
    // A line is 18 pixels high; nothing is drawn further below than a line and the outline.
    const int h = std::min(e.height, 2 * kUnicodeLineHeight + 2);
    if (e.width <= 0 || h <= 0) return;
    const ScreenRect around = paint.Visible({e.x, e.y, e.x + e.width, e.y + h});
    if (isEmpty(around)) return;
    std::size_t budget = paint.Left();
    const std::size_t before = budget;
    ShownLine shown{e.text, {}};
    if (e.kind == Element::CroppedText && !cropLine(e.text, e.width, budget, shown)) return paint.Refuse();
    if (e.kind == Element::TextEntry && e.state) shown.tail = u"_";
    std::size_t drawn = 0;
    long textWidth = 0;
    if (!reachLine(shown, std::min(e.width, around.right - e.x + 1), budget, drawn, textWidth)) return paint.Refuse();
    paint.Charge(before - budget);
    // Nothing is drawn past the text's extent and its outline, so a larger element needs no more.
    const int w = static_cast<int>(std::min<long>(e.width, textWidth + 2 + kUnicodeLineHeight));
    if (w <= 0) return;
    const ScreenRect shows = paint.Visible({e.x, e.y, e.x + w, e.y + h});
    if (isEmpty(shows)) return;
    // The buffer from its top-left corner (where the glyphs start) to one pixel past what shows, for
    // the outline; the characters past it are not drawn. Its pixels are drawn, outlined and copied:
    // each counts twice.
    const int sw = std::min(w, shows.right - e.x + 1), sh = std::min(h, shows.bottom - e.y + 1);
    if (!paint.Charge(2 * areaOf(sw, sh) + drawn)) return;
    std::u16string line(drawn, u'\0');
    for (std::size_t i = 0; i < drawn; ++i) line[i] = shown[i];
    const HueRecord* hue = HueManager::Find(e.art);
    const Color16 colour = hue ? hue->colors[30] : Color16{0x7FFF};
    Color16* scratch = scratchPixels(areaOf(sw, sh));
    UnicodeDrawLine(scratch, sw, line.c_str(), 1, 1, colour, {0, 0, sw, sh});
    darkOutline(scratch, sw, sh, w, h);
    paint.CopyKeyed(scratch, sw, sh, e.x, e.y, widen);
}

void renderTilePicture(const Element& e, GenericGumpPaint& paint) {
    if (e.art < 0 || e.art > 0xFFFF) return;
    const ArtItem item = GetArtItem(0x4000 + e.art);
    const SpriteSize size = GetRleSpriteSize(item);
    if (size.width <= 0 || size.height <= 0) return;
    if (isEmpty(paint.Visible({e.x, e.y, e.x + size.width, e.y + size.height}))) return;
    if (!paint.Charge(areaOf(size.width, size.height))) return;
    Color16* scratch = scratchPixels(areaOf(size.width, size.height));
    SetBlitTarget(scratch, size.width);
    BlitRleSprite(BlitSpanCopyWords, item, 0, 0);
    SetBlitTarget(nullptr, 0);
    paint.CopyKeyed(scratch, size.width, size.height, e.x, e.y, cfg::use565);
}

// Only the part of the frame that shows in the gump's frame is painted.
void renderResizableFrame(const Element& e, GenericGumpPaint& paint) {
    const int w = std::min(e.width, GenericGump::kMaxFrameSide), h = std::min(e.height, GenericGump::kMaxFrameSide);
    const ScreenRect shows = paint.Visible({e.x, e.y, e.x + w, e.y + h});
    if (isEmpty(shows) || !paint.Charge(areaOf(shows.right - shows.left, shows.bottom - shows.top))) return;
    FrameBitmap* scratch = scratchBitmap(shows.right - shows.left, shows.bottom - shows.top);
    DrawFrameIntoBitmap(e.x - shows.left, e.y - shows.top, w, h, e.art, scratch, true);
    paint.CopyKeyed(scratch->Pixels(), scratch->width, scratch->height, shows.left, shows.top, false);
}

// Gump art with the transparent copy, through a scratch of the part that shows.
void renderGumpArt(int art, int x, int y, GenericGumpPaint& paint) {
    int aw = 0, ah = 0;
    GetGumpArtSize(art, aw, ah);
    const ScreenRect shows = paint.Visible({x, y, x + aw, y + ah});
    if (isEmpty(shows)) return;
    const int sw = shows.right - shows.left, sh = shows.bottom - shows.top;
    if (!paint.Charge(areaOf(sw, sh))) return;
    Color16* scratch = scratchPixels(areaOf(sw, sh));
    DrawGumpArt(BlitSpanCopy, art, x - shows.left, y - shows.top, scratch, sw, sh);
    paint.CopyKeyed(scratch, sw, sh, shows.left, shows.top, false);
}

// How far a shown element and its shown children grow the frame (and its children of every page).
void reach(const Element& e, int& right, int& bottom, bool everyPage = false) {
    if (e.kind == Element::HtmlBox) return;
    if (e.kind != Element::Group) {
        right = std::max(right, e.x + e.width);
        bottom = std::max(bottom, e.y + e.height);
    }
    for (const auto& child : e.children)
        if (everyPage || e.ShowsChild(*child)) reach(*child, right, bottom, everyPage);
}

// Each child (in list order, each with its own children first) before its parent.
void forEachInReplyOrder(const ElementList& list, const std::function<void(const Element&)>& visit) {
    for (const auto& e : list) {
        forEachInReplyOrder(e->children, visit);
        visit(*e);
    }
}

ElementList& siblingsOf(Element& e, GenericGump& gump) {
    return e.parentGroup ? e.parentGroup->children : gump.elements;
}

class GenericGumpOpener final : public GenericGumps {
public:
    void Open(int x, int y, std::string_view layout, std::span<const std::u16string> texts, std::uint32_t serial,
              std::uint32_t gumpId) override {
        if (ServerWindowLimits::MayOpenGenericGump()) new GenericGump(x, y, layout, texts, serial, gumpId);
    }
};

GenericGumpOpener g_opener;

} // namespace

std::u16string GenericGumpElement::ShownText() const {
    if (kind == CroppedText) return croppedText(text, width);
    if (kind == TextEntry && state) return text + u'_';
    return text;
}

void GenericGumpElement::AddChild(std::unique_ptr<GenericGumpElement> child) {
    child->parentGroup = this;
    children.push_back(std::move(child));
}

void GenericGumpElement::Render(GenericGump& gump) {
    GenericGumpPaint* paint = gump.Painting();
    if (!paint) return;
    switch (kind) {
    case TilePicture: renderTilePicture(*this, *paint); break;
    case ResizableFrame: renderResizableFrame(*this, *paint); break;
    case Text:
    case CroppedText:
    case TextEntry: renderText(*this, *paint, cfg::use565); break;
    case GumpPicture:
    case Button:
    case CheckBox:
    case RadioButton: renderGumpArt(state ? secondArt : art, x, y, *paint); break;
    default: break;
    }
}

GenericGumpElement* GenericGumpElement::HitTest(int px, int py) {
    GenericGumpElement* found = nullptr;
    for (auto& child : children)
        if (ShowsChild(*child))
            if (GenericGumpElement* hit = child->HitTest(px, py)) found = hit;
    if (found) return found;
    return kind != Group && Contains(px, py) ? this : nullptr;
}

int GenericGumpElement::OnMouseDown(int, int, GenericGump& gump) {
    switch (kind) {
    case Button:
        state = 1;
        gump.pressedElement = this;
        gump.Redraw(*this);
        break;
    case CheckBox:
    case RadioButton: gump.pressedElement = this; break;
    case TextEntry:
        CGumpManager::ReleaseTextFocus();
        CGumpManager::SetTextFocus(&gump);
        gump.focusedEntry = this;
        state = 1;
        gump.Redraw(*this);
        break;
    default: break;
    }
    return 1;
}

int GenericGumpElement::OnMouseUp(int px, int py, GenericGump& gump) {
    gump.pressedElement = nullptr;
    const bool inside = Contains(px, py);
    switch (kind) {
    case Button:
        if (inside && (buttonFlags & ReplyButton)) {
            gump.ReplyAndClose(id);
            return 0;
        }
        state = 0;
        // A new page shows other elements: the frame is made anew.
        if (inside && (buttonFlags & PageButton)) {
            (parentGroup ? parentGroup->groupPage : gump.currentPage) = parameter;
            gump.Rebuild();
        } else {
            gump.Redraw(*this);
        }
        break;
    case CheckBox:
        if (inside) state = !state;
        gump.Redraw(*this);
        break;
    case RadioButton:
        if (inside && !state) {
            for (auto& sibling : siblingsOf(*this, gump))
                if (sibling->kind == RadioButton && sibling->state) {
                    sibling->state = 0;
                    gump.Redraw(*sibling);
                }
            state = 1;
        }
        gump.Redraw(*this);
        break;
    default: break;
    }
    return 1;
}

GenericGumpHtmlElement::GenericGumpHtmlElement(GenericGump& gump, int boxX, int boxY, int boxWidth, int boxHeight,
                                               const std::u16string& content, bool background, bool scrollBar)
    : GenericGumpElement(HtmlBox) {
    x = boxX;
    y = boxY;
    width = boxWidth;
    height = boxHeight;
    text = content;
    rect = {x, y, x + width, y + height};
    int flags = background ? 0x2002 : 0x2082;
    if (!scrollBar) flags |= HTMLBoxFlags::NoScrollBar;
    box = new HTMLBox(&gump, 0, flags, 0, true);
    // The rectangle first, then the text: the box is laid out and drawn once, at its size.
    box->SetRect(x, y, width, height, false);
    box->SetHTML(text.c_str(), !scrollBar || background ? 1 : 0x7BDE);
}

bool GenericGumpHtmlElement::BoxLive() const { return box && MemoryManager::isLive(box); }

void GenericGumpHtmlElement::Show(bool shown) {
    if (BoxLive()) box->visible = shown ? 1 : 0;
}

void GenericGumpHtmlElement::Render(GenericGump&) { Show(true); }

GenericGumpElement* GenericGumpHtmlElement::HitTest(int px, int py) {
    const bool inside = px >= rect.left && px < rect.right && py >= rect.top && py < rect.bottom;
    return BoxLive() && inside ? this : nullptr;
}

void GenericGumpHtmlElement::OnHover(int px, int py) {
    if (BoxLive()) box->HandleMouseMove(px - box->x, py - box->y);
}

int GenericGumpHtmlElement::OnMouseDown(int px, int py, GenericGump&) {
    if (BoxLive()) box->OnLButtonDown(px - box->x, py - box->y);
    return 1;
}

int GenericGumpHtmlElement::OnMouseUp(int px, int py, GenericGump& gump) {
    gump.pressedElement = nullptr;
    if (BoxLive()) box->OnLButtonUp(px - box->x, py - box->y);
    return 1;
}

GenericGump::GenericGump(int gumpX, int gumpY, std::string_view layout, std::span<const std::u16string> texts,
                         std::uint32_t gumpSerial, std::uint32_t typeId)
    : CGump(std::clamp(gumpX, -kMaxPlace, kMaxPlace), std::clamp(gumpY, -kMaxPlace, kMaxPlace), nullptr, 1, 1, 1),
      serial(gumpSerial), gumpTypeId(typeId) {
    name = "generic gump";
    Parse(layout.substr(0, layout.find('\0')), texts);
    // No page's frame reaches further than the elements of all pages together.
    int right = 1, bottom = 1;
    for (const auto& e : elements) reach(*e, right, bottom, true);
    fullFrameArea = areaOf(std::min(right, kMaxFrameSide), std::min(bottom, kMaxFrameSide));
    if (droppedElements_ > 0)
        QXReport::error("GenericGump::GenericGump: %d elements past the largest frame or past the %zu bytes of one "
                        "gump are dropped.\n",
                        droppedElements_, kMaxElementBytes);
    if (droppedBoxes_ > 0)
        QXReport::error("GenericGump::GenericGump: %d HTML boxes past the %zu text units of one gump are dropped.\n",
                        droppedBoxes_, kMaxHtmlText);
    Rebuild();
    BringOntoScreen();
    AddToParent(nullptr);
}

GenericGump::~GenericGump() {
    pressedElement = focusedEntry = nullptr;
    // Each element deletes its children and its HTML box.
    for (auto& e : elements) e.reset();
    elements.clear();
    FreeFrames("generic frame", "generic framedata");
}

void GenericGump::Parse(std::string_view layout, std::span<const std::u16string> texts) {
    int page = 0, group = 0;
    std::size_t at = 0;
    while (at < layout.size()) {
        const std::size_t open = layout.find('{', at);
        if (open == std::string_view::npos) break;
        const std::size_t close = layout.find('}', open + 1);
        std::string_view command = layout.substr(open + 1, close == std::string_view::npos ? close : close - open - 1);
        at = close == std::string_view::npos ? layout.size() : close + 1;
        while (!command.empty() && isSpace(command.front())) command.remove_prefix(1);
        while (!command.empty() && isSpace(command.back())) command.remove_suffix(1);
        if (command.size() > kMaxCommand) command = command.substr(0, kMaxCommand);
        if (!command.empty()) Command(command, texts, page, group);
    }
}

void GenericGump::Command(std::string_view command, std::span<const std::u16string> texts, int& page, int& group) {
    const std::string line(command);
    char word[32];
    const char* rest = NextWordLower(line.c_str(), word, sizeof word);
    const std::string_view keyword = word;
    const auto n = readNumbers<8>(rest);
    auto make = [&](Element::Kind kind) {
        auto e = std::make_unique<Element>(kind);
        e->x = n[0];
        e->y = n[1];
        return e;
    };
    auto sizeOfArt = [](Element& e) { GetGumpArtSize(e.art, e.width, e.height); };

    if (keyword == "page") {
        page = n[0];
    } else if (keyword == "nodispose") {
        disposable = 0;
    } else if (keyword == "nomove") {
        movable = 0;
    } else if (keyword == "noclose") {
        closable = 0;
    } else if (keyword == "group") {
        Element* parentElement = group == 0 ? nullptr : FindGroup(group);
        if ((group == 0 || parentElement) && Reserve(sizeof(Element))) {
            auto e = std::make_unique<Element>(Element::Group);
            e->page = page;
            e->groupNumber = n[0];
            if (parentElement)
                parentElement->AddChild(std::move(e));
            else
                elements.push_back(std::move(e));
        }
        group = n[0];
    } else if (keyword == "gumppic") {
        auto e = make(Element::GumpPicture);
        e->art = n[2];
        sizeOfArt(*e);
        Place(std::move(e), page, group);
    } else if (keyword == "tilepic") {
        auto e = make(Element::TilePicture);
        e->art = n[2];
        if (e->art >= 0 && e->art <= 0xFFFF) {
            const SpriteSize size = GetRleSpriteSize(GetArtItem(0x4000 + e->art));
            e->width = size.width;
            e->height = size.height;
        }
        Place(std::move(e), page, group);
    } else if (keyword == "text") {
        auto e = make(Element::Text);
        e->art = n[2];
        e->text = textAt(texts, n[3]);
        e->width = TextWidth(texts, n[3]) + 2;
        e->height = kUnicodeLineHeight + 2;
        Place(std::move(e), page, group);
    } else if (keyword == "croppedtext" || keyword == "textentry") {
        if (n[2] < 0 || n[3] < 0) return;
        const bool entry = keyword == "textentry";
        auto e = make(entry ? Element::TextEntry : Element::CroppedText);
        e->width = n[2] + 2;
        e->height = n[3] + 2;
        e->art = n[4];
        if (entry) e->id = n[5];
        e->text = textAt(texts, n[entry ? 6 : 5]);
        Place(std::move(e), page, group);
    } else if (keyword == "radio" || keyword == "checkbox") {
        auto e = make(keyword == "radio" ? Element::RadioButton : Element::CheckBox);
        e->art = n[2];
        e->secondArt = n[3];
        e->parameter = e->state = n[4];
        e->id = n[5];
        sizeOfArt(*e);
        Place(std::move(e), page, group);
    } else if (keyword == "button") {
        auto e = make(Element::Button);
        e->art = n[2];
        e->secondArt = n[3];
        e->buttonFlags = (n[4] != 0 ? Element::ReplyButton : 0) | (n[5] != 0 ? Element::PageButton : 0);
        e->parameter = n[5];
        e->id = n[6];
        sizeOfArt(*e);
        Place(std::move(e), page, group);
    } else if (keyword == "resizepic") {
        if (n[3] < 0 || n[4] < 0) return;
        auto e = make(Element::ResizableFrame);
        e->art = n[2];
        e->width = n[3];
        e->height = n[4];
        Place(std::move(e), page, group);
    } else if (keyword == "htmlgump" || keyword == "xmfhtmlgump") {
        if (n[2] < 0 || n[3] < 0) return;
        std::u16string content;
        if (keyword == "htmlgump") {
            content = textAt(texts, n[4]);
        } else {
            const CWideString message = LanguageManager::getMessage(n[4]);
            content.assign(message.c_str(), static_cast<std::size_t>(std::max(message.length(), 0)));
            if (content.size() > kMaxHtmlMessage) content.resize(kMaxHtmlMessage);
        }
        // An element no group takes is not made, so its box is not either.
        if (group != 0 && !FindGroup(group)) return;
        // The box keeps within the largest frame: its bitmap is as large as it is.
        const int boxWidth = std::min(n[2], kMaxFrameSide - std::max(n[0], 0));
        const int boxHeight = std::min(n[3], kMaxFrameSide - std::max(n[1], 0));
        if (n[0] >= kMaxFrameSide || n[1] >= kMaxFrameSide) {
            ++droppedElements_;
            return;
        }
        // Its bitmap, and its text held by the element and by the box's document.
        const std::size_t bytes = sizeof(GenericGumpHtmlElement) + sizeof(HTMLBox) +
                                  sizeof(Color16) * static_cast<std::size_t>(std::max(boxWidth, 1)) *
                                      static_cast<std::size_t>(std::max(boxHeight, 1)) +
                                  2 * sizeof(char16_t) * content.size();
        if (content.size() > kMaxHtmlText - htmlText) {
            ++droppedBoxes_;
            return;
        }
        if (!Reserve(bytes)) return;
        htmlText += content.size();
        Place(std::make_unique<GenericGumpHtmlElement>(*this, n[0], n[1], boxWidth, boxHeight, content, n[5] != 0,
                                                       n[6] != 0),
              page, group);
    }
}

void GenericGump::Place(std::unique_ptr<GenericGumpElement> element, int page, int group) {
    element->page = page;
    element->groupNumber = group;
    Element* parentElement = group == 0 ? nullptr : FindGroup(group);
    if (group != 0 && !parentElement) return;
    // An HTML element reserved its bytes before it made its box.
    if (element->kind != Element::HtmlBox && !Reserve(sizeof(Element) + sizeof(char16_t) * element->text.size()))
        return;
    if (parentElement)
        parentElement->AddChild(std::move(element));
    else
        elements.push_back(std::move(element));
}

bool GenericGump::Reserve(std::size_t bytes) {
    if (bytes > kMaxElementBytes - elementBytes) {
        ++droppedElements_;
        return false;
    }
    elementBytes += bytes;
    return true;
}

int GenericGump::TextWidth(std::span<const std::u16string> texts, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= texts.size()) return 0;
    if (textWidths_.size() != texts.size()) textWidths_.assign(texts.size(), -1);
    int& width = textWidths_[static_cast<std::size_t>(index)];
    if (width < 0) {
        int height = 0, third = 0;
        UnicodeCalcInfoLine(texts[static_cast<std::size_t>(index)].c_str(), width, height, third);
        measuredUnits += texts[static_cast<std::size_t>(index)].size();
        width = std::max(width, 0);
    }
    return width;
}

GenericGumpElement* GenericGump::FindGroup(int number) {
    // Depth-first without recursion: nested groups can be as deep as a layout is long.
    std::vector<std::pair<ElementList*, std::size_t>> stack{{&elements, 0}};
    while (!stack.empty()) {
        auto& [list, index] = stack.back();
        if (index >= list->size()) {
            stack.pop_back();
            continue;
        }
        Element* e = (*list)[index++].get();
        if (e->groupNumber == number) return e;
        if (!e->children.empty()) stack.emplace_back(&e->children, 0);
    }
    return nullptr;
}

void GenericGump::Rebuild() {
    if (rebuildsHeld) {
        rebuildHeld = true;
        return;
    }
    if (!frames) return;
    dirty_ = {};
    // The frame is made at once as large as the elements will grow it: a large one is not copied
    // anew for every element that reaches further.
    int right = 1, bottom = 1;
    for (auto& e : elements)
        if (ShowsTopLevel(*e)) reach(*e, right, bottom);
    right = std::min(right, kMaxFrameSide);
    bottom = std::min(bottom, kMaxFrameSide);
    // A frame of about the size it had keeps its bitmap, cleared.
    const std::size_t area = areaOf(right, bottom);
    if (frames[0] && area <= frameCapacity_ && frameCapacity_ / 2 <= area) {
        frames[0]->width = static_cast<std::uint16_t>(right);
        frames[0]->height = static_cast<std::uint16_t>(bottom);
        std::fill_n(frames[0]->Pixels(), area, Color16{0});
    } else {
        FreeFrameBitmap(frames[0], "generic frame");
        frames[0] = AllocFrameBitmap(right, bottom);
        frameCapacity_ = area;
    }
    width = stride = right;
    height = bottom;
    Paint(nullptr);
}

void GenericGump::Redraw(const GenericGumpElement& changed) {
    // What the element paints in either of its states.
    ScreenRect r{changed.x, changed.y, changed.x + changed.width, changed.y + changed.height};
    if (changed.kind == Element::Text || changed.kind == Element::CroppedText || changed.kind == Element::TextEntry) {
        r.bottom = changed.y + std::min(changed.height, 2 * kUnicodeLineHeight + 2);
    } else if (changed.kind == Element::Button || changed.kind == Element::CheckBox ||
               changed.kind == Element::RadioButton) {
        for (const int art : {changed.art, changed.secondArt}) {
            int aw = 0, ah = 0;
            GetGumpArtSize(art, aw, ah);
            r.right = std::max(r.right, changed.x + aw);
            r.bottom = std::max(r.bottom, changed.y + ah);
        }
    }
    if (isEmpty(r)) return;
    dirty_ = isEmpty(dirty_) ? r
                             : ScreenRect{std::min(dirty_.left, r.left), std::min(dirty_.top, r.top),
                                          std::max(dirty_.right, r.right), std::max(dirty_.bottom, r.bottom)};
    if (rebuildsHeld || !frames || !frames[0]) return;
    const ScreenRect area = dirty_;
    dirty_ = {};
    Paint(&area);
}

void GenericGump::Paint(const ScreenRect* area) {
    FrameBitmap& frame = *frames[0];
    ScreenRect part{0, 0, frame.width, frame.height};
    if (area) {
        part = {std::max(area->left, 0), std::max(area->top, 0), std::min(area->right, part.right),
                std::min(area->bottom, part.bottom)};
        if (isEmpty(part)) return;
        for (int y = part.top; y < part.bottom; ++y)
            std::fill_n(frame.Pixels() + static_cast<std::ptrdiff_t>(y) * frame.width + part.left,
                        part.right - part.left, Color16{0});
    }
    ++rebuilds;
    std::vector<Element*> order;
    for (auto& e : elements) {
        if (ShowsTopLevel(*e))
            collectShown(*e, order);
        else if (e->kind == Element::HtmlBox)
            showBox(*e, false);
    }
    GenericGumpPaint paint(frame, part);
    painting_ = &paint;
    for (auto it = order.rbegin(); it != order.rend(); ++it) (*it)->Render(*this);
    painting_ = nullptr;
    rebuildWork = paint.Work();
    if (!area) frameWork = rebuildWork;
    repaintedArea = areaOf(part.right - part.left, part.bottom - part.top);
    if (paint.Refused() && !workLogged_) {
        workLogged_ = true;
        QXReport::error("GenericGump::Rebuild: elements past %zu pixels of drawing are not drawn.\n", kMaxRebuildWork);
    }
}

void GenericGump::GrowFrame(int newWidth, int newHeight) {
    FrameBitmap* old = Frame(0);
    if (!old) return;
    const int w = std::clamp(newWidth, static_cast<int>(old->width), kMaxFrameSide);
    const int h = std::clamp(newHeight, static_cast<int>(old->height), kMaxFrameSide);
    if (w == old->width && h == old->height) return;
    FrameBitmap* grown = AllocFrameBitmap(w, h);
    for (int row = 0; row < old->height; ++row)
        std::memcpy(grown->Pixels() + static_cast<std::ptrdiff_t>(row) * w,
                    old->Pixels() + static_cast<std::ptrdiff_t>(row) * old->width, sizeof(Color16) * old->width);
    FreeFrameBitmap(old, "generic frame");
    frames[0] = grown;
    frameCapacity_ = areaOf(w, h);
    width = stride = w;
    height = h;
}

void GenericGump::SendReply(int buttonId) {
    if (serial == 0 || !g_pClientSock) return;
    std::vector<const Element*> switches, entries;
    forEachInReplyOrder(elements, [&](const Element& e) {
        if ((e.kind == Element::CheckBox || e.kind == Element::RadioButton) && e.state) switches.push_back(&e);
        if (e.kind == Element::TextEntry) entries.push_back(&e);
    });
    auto shownLength = [](const Element& e) {
        return std::min(e.text.size(), static_cast<std::size_t>(Element::kEntryLimit));
    };
    std::size_t size = 3 + 4 * 3 + 4 + 4 * switches.size() + 4;
    for (const Element* e : entries) size += 4 + 2 * shownLength(*e);
    if (size > kMaxReply) {
        QXReport::error("GenericGump::SendReply: a reply of %zu bytes does not fit a packet. not sent.\n", size);
        return;
    }
    std::vector<std::uint8_t> buffer(size);
    PacketWriter w(buffer, 0xB1);
    w.PutLong(serial);
    w.PutLong(gumpTypeId);
    w.PutLong(static_cast<std::uint32_t>(buttonId));
    w.PutLong(static_cast<std::uint32_t>(switches.size()));
    for (const Element* e : switches) w.PutLong(static_cast<std::uint32_t>(e->id));
    w.PutLong(static_cast<std::uint32_t>(entries.size()));
    for (const Element* e : entries) {
        const std::size_t length = shownLength(*e);
        w.PutShort(static_cast<std::uint16_t>(e->id));
        w.PutShort(static_cast<std::uint16_t>(length));
        for (std::size_t i = 0; i < length; ++i) w.PutShort(e->text[i]);
    }
    const int length = w.Finish();
    if (length > 0) g_pClientSock->Send(std::span(buffer).first(static_cast<std::size_t>(length)));
}

void GenericGump::ReplyAndClose(int buttonId) {
    if (replied) return;
    replied = true;
    SendReply(buttonId);
    CGumpManager::DeleteGump(this);
}

void GenericGump::CloseById(std::uint32_t typeId, int buttonId) {
    if (typeId != gumpTypeId) return;
    GumpCallbackScope scope;
    ReplyAndClose(buttonId);
}

void GenericGump::OnFocusLost() {
    if (!focusedEntry) return;
    Element& entry = *focusedEntry;
    entry.state = 0;
    focusedEntry = nullptr;
    Redraw(entry);
}

bool GenericGump::IsPointInside(int px, int py) {
    for (auto& e : elements)
        if (ShowsTopLevel(*e) && e->HitTest(px, py)) return true;
    return false;
}

void GenericGump::OnLButtonDown(int px, int py) {
    if (replied) return;
    GumpCallbackScope scope;
    BringToFront(false);
    pressed = 1;
    pressX = px;
    pressY = py;
    const int page = currentPage;
    rebuildsHeld = true;
    for (auto& e : elements) {
        if (e->page != 0 && e->page != page) continue;
        GenericGumpElement* hit = e->HitTest(px, py);
        if (hit && !hit->OnMouseDown(px, py, *this)) break;
    }
    ReleaseRebuilds();
}

void GenericGump::ReleaseRebuilds() {
    rebuildsHeld = false;
    if (rebuildHeld) {
        rebuildHeld = false;
        Rebuild();
    } else if (!isEmpty(dirty_)) {
        const ScreenRect area = dirty_;
        dirty_ = {};
        if (frames && frames[0]) Paint(&area);
    }
}

// The press point finds the element, the release point decides.
void GenericGump::OnLButtonUp(int px, int py) {
    GumpCallbackScope scope;
    pressed = 0;
    const int page = currentPage;
    rebuildsHeld = true;
    for (std::size_t i = 0; !replied && i < elements.size(); ++i) {
        Element& e = *elements[i];
        if (e.page != 0 && e.page != page) continue;
        GenericGumpElement* hit = e.HitTest(pressX, pressY);
        if (hit && !hit->OnMouseUp(px, py, *this)) break;
    }
    if (replied) {
        rebuildsHeld = rebuildHeld = false;
        dirty_ = {};
    } else {
        ReleaseRebuilds();
    }
    MouseManager::SetCapture(nullptr);
}

void GenericGump::OnRButtonUp(int, int) {
    GumpCallbackScope scope;
    MouseManager::SetCapture(nullptr);
    if (closable) ReplyAndClose(0);
}

// The cursor keeps its shape over a generic gump.
void GenericGump::HandleMouseMove(int px, int py) {
    for (auto& e : elements)
        if (ShowsTopLevel(*e))
            if (GenericGumpElement* hit = e->HitTest(px, py)) hit->OnHover(px, py);
}

void GenericGump::HandleMouseDrag(int px, int py) {
    if (movable && pressed && !pressedElement) MoveBy(px - pressX, py - pressY, true);
}

void GenericGump::OnKey(int key) {
    Element* entry = focusedEntry;
    if (!entry) return;
    switch (key) {
    case 8:
    case 0xE02E:
        if (!entry->text.empty()) {
            entry->text.pop_back();
            Redraw(*entry);
        }
        return;
    case 9: return;
    case 13:
    case 27: CGumpManager::ReleaseTextFocus(); return;
    default: break;
    }
    if (key >= 0xE023 && key <= 0xE028) return;
    if (key <= 0 || key > 0xFFFF || !UnicodeHasGlyph(static_cast<char16_t>(key))) return;
    if (entry->text.size() >= static_cast<std::size_t>(Element::kEntryLimit)) return;
    entry->text.push_back(static_cast<char16_t>(key));
    Redraw(*entry);
}

void CGumpManager::CloseGenericGump(std::uint32_t gumpId, int button) {
    GumpCallbackScope scope; // the gumps go once the walk is over
    for (CGump* g = frontGump; g; g = g->nextSibling) {
        if (!QX_VALID(g)) break;
        if (g->IsGenericGump()) static_cast<GenericGump*>(g)->CloseById(gumpId, button);
    }
}

void RegisterGenericGumps() { SetGenericGumps(&g_opener); }
void UnregisterGenericGumps() { SetGenericGumps(nullptr); }
