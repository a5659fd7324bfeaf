/*
 * Shows a book as a two-page spread drawn into its own bitmap and, for a writable book held whole,
 * lets its header and pages be edited. Clicks, keys and packets change the BookText or the fields,
 * and DrawPages then rebuilds the bitmap that Draw puts on the screen. Edits are only marked when
 * made; FlushChanges sends them before a turn and at destruction. A spread is named by its left
 * page, which is even, with 0 as the title side. Line ends live in one table shared by all book
 * windows, so that a page's wraps survive closing the window.
 */
#include "windows/BookGump.h"

#include "audio/SoundManager.h"
#include "core/MemoryManager.h"
#include "gumps/GumpManager.h"
#include "gumps/InputControlGump.h"
#include "gumps/MouseManager.h"
#include "gumps/WindowClicks.h"
#include "net/PacketBuilders.h"
#include "net/WindowHandlers.h"
#include "render/Blitters.h"
#include "render/FontManager.h"
#include "render/Surfaces.h"
#include "world/Objects.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

constexpr int kTextFont = 4, kNumberFont = 9;
constexpr int kTextHue = 18, kCaretHue = 8, kLabelHue = 902;
// These repeat edges of the two rectangles below. Text is placed and presses are measured from
// these, while clipping and hit tests use the rectangles, so change them together.
constexpr int kLeftX = 38, kRightX = 224, kPageTop = 32, kPageBottom = 210;
constexpr ScreenRect kLeftRect{38, 32, 194, 210}, kRightRect{224, 32, 380, 210};

bool live(const CValidated* p) { return p && MemoryManager::isLive(p); }

// A clip rectangle kept inside the bitmap: art of another size never lets text run past it.
ScreenRect within(const FrameBitmap* f, const ScreenRect& r) {
    // Art narrower than a page gives an empty rectangle: a bitmap 200 wide turns the right page's
    // 224 to 380 into 224 to 200.
    return {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, static_cast<int>(f->width)),
            std::min(r.bottom, static_cast<int>(f->height))};
}

// All four edges count as inside.
bool inside(const ScreenRect& r, int x, int y) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; }

void playPageSound() { SoundManager::PlaySound(CBookGump::kSound, 0, 0, false, 0, false); }

void sendPacket(std::span<std::uint8_t> buffer, int length) {
    // A length of 0 or less means that the builder made no packet, so nothing is sent.
    if (length > 0) SendWorldPacket(buffer.first(static_cast<std::size_t>(length)));
}

// The table outlives the windows: line ends kept when a page was sent are found again when the
// book is reopened.
BookLineEnds& sessionLineEnds() {
    static BookLineEnds ends;
    return ends;
}

} // namespace

// Font 4 as the text flow measures it; h is fixed when the book opens.
class CBookGump::FontMetrics : public BookMetrics {
public:
    FontMetrics() {
        int w = 0;
        FontManager::GetStringExtent(kTextFont, "Aq", w, height_, baseline_);
    }
    int LineHeight() const override { return height_; }
    int Baseline() const { return baseline_; }
    int WrapPoint(std::string_view text, int width) const override {
        // The font calls need a terminated string, which a string_view does not promise, hence the
        // copy.
        return FontManager::FindWrapPoint(kTextFont, std::string(text).c_str(), width);
    }
    int CharsThatFit(std::string_view text, int width) const override {
        return FontManager::CharsThatFit(kTextFont, std::string(text).c_str(), width);
    }
    int Width(std::string_view text) const override {
        const std::string s(text);
        return FontManager::GetStringWidth(kTextFont, static_cast<int>(s.size()), s.c_str());
    }
    bool CanType(int c) const override {
        const auto ch = static_cast<unsigned char>(c);
        // The range test comes before any use of the narrowed character: key 0x141 would otherwise
        // pass as 0x41. A glyph without width is refused because the caret would not move past it.
        return c >= 32 && c <= 255 && FontManager::GlyphExists(kTextFont, ch) &&
               FontManager::GetCharWidth(kTextFont, ch) > 0;
    }

private:
    int height_ = 0, baseline_ = 0;
};

// Leaves text_ and metrics_ null, which is why the page methods test text_ before using it.
CBookGump::CBookGump() { name = "book gump"; }

CBookGump::CBookGump(int px, int py, int bookArt, CObj* ownerItem, std::string_view bookTitle,
                     std::string_view bookAuthor, int pages, bool holds, bool canWrite)
    : CGump(px, py, ownerItem, 1, 0, 0) {
    name = "book gump";
    // The art number is kept negated, 510 as -510, and code that draws or measures the book
    // negates it back.
    art = -bookArt;
    if (live(owner) && owner->IsServerObject()) {
        auto* item = static_cast<CDynamicObj*>(owner.get());
        // Takes the first link when it holds no live window, else the second; when both are live,
        // neither is overwritten.
        CGump*& slot = live(item->linkedGump[0]) ? item->linkedGump[1] : item->linkedGump[0];
        if (!live(slot)) slot = this;
    }
    GetGumpArtSize(bookArt, width, height);
    stride = width;
    MakeFrame(0);
    title = bookTitle.substr(0, kTitleChars);
    author = bookAuthor.substr(0, kAuthorChars);
    // Page numbers travel as 16-bit values, so a larger count could not be addressed.
    pageCount = std::clamp(pages, 0, 0xFFFF);
    holdsAllPages = holds;
    writable = canWrite;
    // The metrics come first because BookText measures through them.
    metrics_ = std::make_unique<FontMetrics>();
    text_ = std::make_unique<BookText>(*metrics_, pageCount, holdsAllPages);

    const int h = metrics_->LineHeight();
    titleField = new CInputControlGump(38, 62, this, 157, 2 * h + 8, 0, kTitleChars, kTextFont, 0, true, false, false);
    titleField->multiLine = 1;
    authorField = new CInputControlGump(38, 156, this, 157, h + 4, 0, kAuthorChars, kTextFont, 0, true, false, false);
    for (CInputControlGump* field : {titleField, authorField}) {
        field->fitWidth = 1;
        field->locked = !Editable();
        field->AddToParent(this);
    }
    titleField->SetText(title.c_str());
    authorField->SetText(author.c_str());

    DrawPages();
    // The title spread has page 1 on its right, so a book loaded by page asks for it at once.
    if (!holdsAllPages && pageCount >= 1) RequestPage(1);
    playPageSound();
}

CBookGump::~CBookGump() {
    // The last chance to send edits; it needs the owner and text_, which still exist in the
    // destructor's body.
    FlushChanges();
    playPageSound();
    if (live(owner) && owner->IsServerObject()) {
        auto* item = static_cast<CDynamicObj*>(owner.get());
        for (CGump*& g : item->linkedGump)
            if (g == this) g = nullptr;
        if (owner->IsGumpItem()) {
            auto* map = static_cast<CGumpItemObj*>(owner.get());
            if (map->openMapGump == this) map->openMapGump = nullptr;
        }
    }
}

bool CBookGump::HasFocus() const { return CGumpManager::textFocusGump == this; }

void CBookGump::TakeFocus() { CGumpManager::SetTextFocus(this); }

// Gives 0 when there is no live server object; RequestPage and FlushChanges then send nothing.
std::uint32_t CBookGump::OwnerSerial() const {
    if (!live(owner) || !owner->IsServerObject()) return 0;
    return static_cast<const CDynamicObj*>(owner.get())->serial;
}

void CBookGump::DrawPageLines(const BookPage* page, bool leftSide, int h, int a) {
    FrameBitmap* f = Frame(0);
    const int x0 = leftSide ? kLeftX : kRightX;
    const ScreenRect& rect = leftSide ? kLeftRect : kRightRect;
    const int count = page ? page->LineCount() : 0;
    for (int i = 0; i < count; ++i) {
        const int top = kPageTop + i * h;
        if (top + h > kPageBottom) break;
        FontManager::DrawString(x0, top + a, kTextFont, kTextHue, page->lines[static_cast<std::size_t>(i)].text.c_str(),
                                f->Pixels(), f->width, within(f, rect));
    }
    const BookText::Caret& c = text_->caret;
    if (!HasFocus() || c.left != leftSide) return;
    // The caret may stand on the line after the last, which has no text to measure, so its offset
    // is 0. The same test keeps a null page from being read.
    const int offset = c.line < count ? metrics_->Width(std::string_view(page->lines[static_cast<std::size_t>(c.line)].text)
                                                            .substr(0, static_cast<std::size_t>(c.column)))
                                      : 0;
    FontManager::DrawString(x0 + offset, kPageTop + c.line * h + a + 4, kTextFont, kCaretHue, "_", f->Pixels(),
                            f->width, {0, 0, f->width, f->height});
}

void CBookGump::DrawPages() {
    FrameBitmap* f = Frame(0);
    if (!f || !text_) return;
    Color16* pixels = f->Pixels();
    const int w = f->width, hgt = f->height;
    std::fill(pixels, pixels + static_cast<std::size_t>(w) * hgt, Color16{0});
    const int bookArt = -art;
    DrawGumpArt(BlitSpanCopy, bookArt, 0, 0, pixels, w, hgt);
    // The corners are separate art, drawn only where a turn is possible. The forward one needs a
    // page beyond the right-hand one, so a one-page book has none.
    if (currentPage > 0) DrawGumpArt(BlitSpanCopy, bookArt + 1, 0, 0, pixels, w, hgt);
    if (currentPage + 1 < pageCount) {
        int cw = 0, ch = 0;
        GetGumpArtSize(bookArt + 2, cw, ch);
        DrawGumpArt(BlitSpanCopy, bookArt + 2, w - cw, 0, pixels, w, hgt);
    }
    const int h = metrics_->LineHeight(), a = metrics_->Baseline();
    if (currentPage == 0) {
        FontManager::DrawString(78, kPageTop + a, kTextFont, kLabelHue, "TITLE", pixels, w, within(f, kLeftRect));
        FontManager::DrawString(88, 132 + a, kTextFont, kLabelHue, "by", pixels, w, within(f, kLeftRect));
    }
    // A page received or cleared since the last drawing may have fewer lines than the caret stood
    // on, so it is brought back into the text before it is drawn.
    text_->ClampCaret();
    if (currentPage > 0) DrawPageLines(text_->LeftPage(), true, h, a);
    if (currentPage + 1 <= pageCount) DrawPageLines(text_->RightPage(), false, h, a);

    // Centres the digits on the middle of a page: (38 + 194) / 2 is 116 and (224 + 380) / 2 is
    // 302. A number 27 wide on the left starts at 116 - 13 = 103.
    const auto number = [&](int page, int centre) {
        const std::string digits = std::to_string(page);
        int nw = 0, nh = 0, na = 0;
        FontManager::GetStringExtent(kNumberFont, digits.c_str(), nw, nh, na);
        FontManager::DrawString(centre - nw / 2, kPageBottom - 8 + na, kNumberFont, kLabelHue, digits.c_str(), pixels,
                                w, {0, 0, w, hgt});
    };
    if (currentPage >= 1 && currentPage <= pageCount) number(currentPage, 116);
    if (currentPage + 1 <= pageCount) number(currentPage + 1, 302);
}

void CBookGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    SetBlitTarget(g_backBuffer, g_screenWidth, g_drawBase);
    BlitFrame(Frame(minimized ? 1 : 0), clip, false);
    // Children are drawn after the frame, so the title and author fields lie on top of the page
    // art.
    for (CGump* child = lastChild; child && MemoryManager::isLive(child); child = child->prevSibling) child->Draw(clip);
}

void CBookGump::ShowFields(bool shown) {
    for (CInputControlGump* field : {titleField, authorField})
        if (live(field)) field->visible = shown;
}

void CBookGump::RequestPage(int page) {
    const std::uint32_t serial = OwnerSerial();
    if (!serial) return;
    std::array<std::uint8_t, 16> packet{};
    sendPacket(packet, BuildBookPage(packet, serial, static_cast<std::uint16_t>(page)));
}

// Expects an even page, and edits already flushed. For a book loaded by page, BookText drops both
// pages here, so they are requested again and stay blank until SetPage brings them.
void CBookGump::ShowSpread(int current) {
    currentPage = current;
    text_->ShowSpread(current);
    ShowFields(current == 0);
    if (!holdsAllPages) {
        if (current >= 1 && current <= pageCount) RequestPage(current);
        if (current + 1 <= pageCount) RequestPage(current + 1);
    }
    DrawPages();
}

void CBookGump::NextPage() {
    BringToFront(false);
    // With 3 pages the last spread is 2, as 2 + 1 is not below 3; with 4 pages it is 4, with a
    // blank right side.
    if (!text_ || currentPage + 1 >= pageCount) return;
    FlushChanges();
    ShowSpread(currentPage + 2);
    playPageSound();
}

void CBookGump::PrevPage() {
    BringToFront(false);
    if (!text_ || currentPage == 0) return;
    FlushChanges();
    ShowSpread(currentPage - 2);
    playPageSound();
}

// BookText calls this when a key carries the caret off the spread. At the last spread NextPage
// changes nothing, which BookText notices and stops turning. The focus is taken again so that
// typing goes on.
void CBookGump::TurnForward() {
    NextPage();
    TakeFocus();
}

void CBookGump::TurnBack() {
    PrevPage();
    TakeFocus();
}

void CBookGump::OnClick(int px, int py) {
    const FrameBitmap* f = Frame(0);
    if (!f || !text_) return;
    int lw = 0, lh = 0, rw = 0, rh = 0;
    GetGumpArtSize(-art + 1, lw, lh);
    GetGumpArtSize(-art + 2, rw, rh);
    // The corner areas are tested even when their art is not drawn; PrevPage and NextPage refuse a
    // turn past either end.
    if (px < lw && py < lh)
        PrevPage();
    else if (px >= f->width - rw && py < rh)
        NextPage();
}

void CBookGump::OnDoubleClick(int px, int py) {
    const FrameBitmap* f = Frame(0);
    if (!f || !text_) return;
    int lw = 0, lh = 0, rw = 0, rh = 0;
    GetGumpArtSize(-art + 1, lw, lh);
    GetGumpArtSize(-art + 2, rw, rh);
    if (px < lw && py < lh && currentPage > 0) {
        FlushChanges();
        ShowSpread(0);
    } else if (px >= f->width - rw && py < rh) {
        FlushChanges();
        // The last spread's even left page: 7 pages give 6, showing 6 and 7, and 8 pages give 8
        // alone.
        ShowSpread(pageCount - pageCount % 2);
    } else {
        return;
    }
    playPageSound();
}

void CBookGump::OnLButtonDown(int px, int py) {
    // Read before the steps below, which may move the focus; the end of the method restores it
    // only when nothing else holds it.
    const bool hadFocus = HasFocus();
    CGump* focus = CGumpManager::textFocusGump;
    if (focus && (focus == titleField || focus == authorField)) CGumpManager::ReleaseTextFocus();
    BringToFront(false);
    click.Press(px, py);
    pressX = px;
    pressY = py;
    if (text_ && Editable()) {
        const bool left = currentPage >= 1 && inside(kLeftRect, px, py);
        const bool right = currentPage + 1 <= pageCount && inside(kRightRect, px, py);
        if (left || right) {
            TakeFocus();
            text_->PlaceCaret(left, px - (left ? kLeftX : kRightX), py - kPageTop);
            DrawPages();
        }
    }
    if (hadFocus && !CGumpManager::textFocusGump) {
        TakeFocus();
        DrawPages();
    }
}

void CBookGump::OnLButtonUp(int px, int py) {
    if (!click.Release() && click.state == 2) {
        // Reset before the handler runs, so that the finished double click is not counted again.
        click.state = 0;
        OnDoubleClick(px, py);
    }
    MouseManager::SetCapture(nullptr);
}

void CBookGump::HandleMouseTick() {
    // Uses the place of the press, since the mouse may have moved by the time the single click is
    // reported.
    if (click.OnTick() == ClickTiming::Tick::SingleClick) OnClick(click.pressX, click.pressY);
}

void CBookGump::HandleMouseDrag(int px, int py) {
    // Moves by the distance from the press, so the grabbed point stays under the mouse: pressed at
    // (20, 20) and now at (25, 18) moves it by (5, -2).
    if (click.held) MoveBy(px - click.pressX, py - click.pressY, true);
}

void CBookGump::OnRButtonUp(int, int) { CloseOnRightRelease(this); }

void CBookGump::OnKey(int key) {
    if (!text_ || !Editable()) return;
    // The call may turn pages through TurnForward and TurnBack before it returns. Edited pages are
    // only marked as changed and wait for FlushChanges.
    if (text_->OnKey(key, *this)) DrawPages();
}

// Only a mark: the text is read from the fields when flushing, so many keystrokes cost one header
// packet.
void CBookGump::OnControlChanged(CGump*) { headerChanged = true; }

// The caret is part of the bitmap, so losing the focus needs a redraw to remove it.
void CBookGump::OnTextFocusLost() { DrawPages(); }

void CBookGump::FlushChanges() {
    const std::uint32_t serial = OwnerSerial();
    if (!text_ || !holdsAllPages || !serial) return;
    std::array<std::uint8_t, 2048> packet{};
    if (headerChanged) {
        // If a field is gone, the last known title or author is sent.
        if (live(titleField)) title = std::string(titleField->text).substr(0, kTitleChars);
        if (live(authorField)) author = std::string(authorField->text).substr(0, kAuthorChars);
        sendPacket(packet, BuildBookHeader(packet, serial, title, author));
        headerChanged = false;
    }
    for (auto& [number, page] : text_->Records()) {
        if (!page.changed) continue;
        const std::vector<std::string> sent = page.Sent();
        // These views point into the strings of `sent`, which must live until the packet is built.
        const std::vector<std::string_view> lines(sent.begin(), sent.end());
        const int length = BuildBookPages(packet, serial, static_cast<std::uint16_t>(number), lines);
        if (length <= 0) continue; // kept for the next time rather than lost
        sendPacket(packet, length);
        // The packet carries text without line ends, so they are kept here for when the server
        // sends the page back.
        sessionLineEnds().Keep(serial, number, page.lines);
        page.changed = false;
    }
}

void CBookGump::SetHeader(std::string_view newTitle, std::string_view newAuthor) {
    title = newTitle.substr(0, kTitleChars);
    author = newAuthor.substr(0, kAuthorChars);
    if (live(titleField)) titleField->SetText(title.c_str());
    if (live(authorField)) authorField->SetText(author.c_str());
    // Cleared after the fields are set, so that text from the server is not sent back as an edit.
    headerChanged = false;
    DrawPages();
}

void CBookGump::SetPage(int pageNumber, std::span<const std::string> lines) {
    const std::uint32_t serial = OwnerSerial();
    // Fails for a page outside the book or, in a book loaded by page, outside the spread. Known
    // line ends apply only if every line's text is unchanged.
    if (!text_ || !text_->StorePage(pageNumber, lines, sessionLineEnds().Known(serial, pageNumber))) return;
    // Runs after StorePage has copied the known lines, because it may replace or erase the entry
    // they point into.
    sessionLineEnds().Keep(serial, pageNumber, text_->Find(pageNumber)->lines);
    if (!holdsAllPages || text_->InView(pageNumber)) DrawPages();
}

namespace {

// A spellbook also answers as a book but has no pages to fill, so it is left out.
bool isBook(const CGump* g) { return g->IsBookGump() && !g->IsSpellbookGump(); }

// The book paths of the window packets; every other window goes on to the openers installed before.
class BookOpeners : public ChainedWindowOpeners {
public:
    CGump* FindBookGump(CObj* book) override {
        for (CGump* g = CGumpManager::frontGump; live(g); g = g->nextSibling)
            if (isBook(g) && g->owner == book) return g;
        return nullptr;
    }
    void SetBookHeader(CGump* gump, std::string_view title, std::string_view author) override {
        // The kind is tested before the cast, as the window passed in may be of another class.
        if (live(gump) && isBook(gump)) static_cast<CBookGump*>(gump)->SetHeader(title, author);
    }
    void SetBookPage(CGump* gump, int pageNumber, std::span<const std::string> lines) override {
        if (live(gump) && isBook(gump)) static_cast<CBookGump*>(gump)->SetPage(pageNumber, lines);
    }
};

BookOpeners g_bookOpeners;

} // namespace

CGump* OpenBookGump(CObj* book, const BookHeader& h) {
    auto* gump = new CBookGump(0, 0, CBookGump::kBookArt, book, h.title, h.author, h.pageCount, h.holdsAllPages,
                               h.writable);
    gump->AddToParent(nullptr);
    return gump;
}

void ForgetBookLineEnds() { sessionLineEnds().Forget(); }

void RegisterBookGump() {
    // Registering again while already installed would make `previous` point to this object, and
    // calls passed on would never end.
    if (GetWindowOpeners() == &g_bookOpeners) return;
    g_bookOpeners.previous = GetWindowOpeners();
    SetWindowOpeners(&g_bookOpeners);
}
