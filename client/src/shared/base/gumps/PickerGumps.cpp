/*
 * Builds three dialogs: a scrolling strip of item pictures, a list of check boxes, and a question
 * with an optional input field. Their constructors paint the background and texts into frame 0 and
 * add child controls over it. The object picker sends its answer from its destructor, so closing
 * it is what answers. The other two pass accept and cancel to the menu and query callbacks,
 * through their buttons and through right-click or keys. Pressing brings a dialog to the front,
 * and the picture strip and the question can be dragged.
 */
#include "gumps/PickerGumps.h"

#include "core/Config.h"
#include "core/Utilities.h"
#include "gumps/BackgroundPainters.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/InputControlGump.h"
#include "gumps/MouseManager.h"
#include "gumps/ToggleControlGump.h"
#include "login/ButtonCallbacks.h"
#include "net/ClientSock.h"
#include "net/PacketBuilders.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "render/BitmapPrimitives.h"
#include "render/Blitters.h"
#include "render/FontManager.h"
#include "render/Surfaces.h"
#include "world/Objects.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

constexpr int kTextFont = 1, kQueryFont = 2, kTextHue = 902;
constexpr int kObjPickerArt = 2320;
constexpr Color16 kStripColour = (8 << 10) | (8 << 5) | 8;
constexpr int kStringPickerWidth = 400, kQuestionWrap = 360, kEntryWrap = 330;
constexpr int kStringPickerFrame = 5100, kBoxOff = 5002, kBoxOn = 5003;
constexpr int kQueryArt = 1140, kQueryFieldArt = 1141;
constexpr int kQueryX = 121, kQueryY = 102;

// A graphic without art falls back to the picture of graphic 0. That can be empty as well, so
// callers still test the result.
ArtItem itemArt(int graphic) {
    ArtItem art = GetArtItem(0x4000 + graphic);
    return art.empty() ? GetArtItem(0x4000) : art;
}

int wrappedHeight(int font, const std::string& text, int wrap) {
    int widest = 0, total = 0, baseline = 0;
    FontManager::CalcInfoWrap(font, text.c_str(), wrap, widest, total, baseline, 0);
    return total;
}

// Text is placed by its baseline: adding this to the wanted top, as in 18 + baseline, makes the
// text start at that top.
int baselineOf(int font, const std::string& text) {
    int w = 0, h = 0, baseline = 0;
    FontManager::GetStringExtent(font, text.c_str(), w, h, baseline);
    return baseline;
}

void drawWrapped(FrameBitmap* frame, int x, int y, int font, const std::string& text, int wrap) {
    // Nothing is drawn without a frame or for an empty text, so constructors can pass both
    // unchecked.
    if (!frame || text.empty()) return;
    FontManager::DrawstringBuf(x, y, font, kTextHue, text.c_str(), wrap, frame->Pixels(), frame->width,
                               {0, 0, frame->width, frame->height}, 0, 0, false);
}

// A menu choice leaves only while the game goes on: log-out, quit and a lost connection send none.
bool mayAnswer(const CGump* g) {
    return !g->closedWholesale && !g_bQuitting && g_pClientSock && g_pClientSock->IsOpen();
}

} // namespace

// ---------------------------------------------------------------- object picker

ObjPickerGump::ObjPickerGump(int gx, int gy, std::string_view text, std::uint32_t dialogSerial, std::uint16_t menu,
                             std::vector<MenuEntry> entries)
    : serial(dialogSerial), menuId(menu), items(std::move(entries)), question(text) {
    name = "objpicker gump";
    art = kObjPickerArt;
    x = gx;
    y = gy;
    // Entries without a text take the tile name, so the name field has something to show when they
    // are hovered.
    for (MenuEntry& e : items)
        if (e.text.empty()) e.text = GetTileName(e.graphic, false);
    GetGumpArtSize(kObjPickerArt, width, height);
    stride = width;
    MakeFrameTable(1);
    FrameBitmap* frame = MakeFrame(0);
    if (frame && width > 0 && height > 0) {
        DrawGumpArt(BlitSpanCopy, kObjPickerArt, 0, 0, frame->Pixels(), frame->width, frame->height);
        if (!question.empty())
            FontManager::DrawString(39, 18 + baselineOf(kTextFont, question), kTextFont, kTextHue, question.c_str(),
                                    frame->Pixels(), frame->width, {0, 0, frame->width, frame->height});
    }
    // HandleMouseMove writes to this field without a null test, so it has to exist as long as the
    // picker does.
    nameField = new CInputControlGump(39, 103, this, 218, 16, 0, 30, kTextFont, kTextHue, false, false, false);
    nameField->AddToParent(this);
    DrawStrip();
    scrollLeft = new CButtonGump(22, 61, 35, 79, this, CButtonGump::Repeat, 0, &ObjPickerScrollLeft, 0);
    scrollLeft->AddToParent(this);
    scrollRight = new CButtonGump(261, 61, 274, 79, this, CButtonGump::Repeat, 0, &ObjPickerScrollRight, 0);
    scrollRight->AddToParent(this);
}

// Sends the answer, whichever way the picker is deleted. chosen counts from 1: with 3 the entry is
// items[2] and 3 goes out with its graphic and hue, while 0 or a number past the end sends index,
// graphic and hue as 0, meaning nothing was picked.
ObjPickerGump::~ObjPickerGump() {
    if (CGumpManager::modalGump == this) CGumpManager::modalGump = nullptr;
    if (mayAnswer(this)) {
        const MenuEntry* e = chosen > 0 && chosen <= static_cast<int>(items.size()) ? &items[chosen - 1] : nullptr;
        std::uint8_t choice[13];
        const int n = BuildMenuChoice(choice, serial, menuId, static_cast<std::uint16_t>(e ? chosen : 0),
                                      e ? e->graphic : 0, e ? e->hue : 0);
        if (n > 0) g_pClientSock->Send(std::span(choice).first(static_cast<std::size_t>(n)));
    }
    FreeFrames("objpicker frame0 pBMP", "objpicker framedata");
}

// Drawing, hit testing and scrolling all take widths from here, so pictures and clicks stay lined
// up. An item without art, or an index outside the list, still has a width, so the walks along the
// strip move on.
int ObjPickerGump::ItemWidth(int index) const {
    if (index < 0 || index >= static_cast<int>(items.size())) return kNoArtWidth;
    const ArtItem art = itemArt(items[static_cast<std::size_t>(index)].graphic);
    return art.empty() ? kNoArtWidth : GetRleSpriteSize(art).width;
}

int ObjPickerGump::ItemAt(int px, int py) const {
    if (px < kStrip.left || px >= kStrip.right || py < kStrip.top || py >= kStrip.bottom) return -1;
    // Walks the strip exactly as DrawStrip lays it out. With an offset of 10 and widths 40 and 30,
    // the first item covers the strip's left edge - 10 to + 29 and the second + 30 to + 59.
    int left = kStrip.left - (scrolling ? scrollOffset : 0);
    for (int i = firstShown; i < static_cast<int>(items.size()) && left < kStrip.right; ++i) {
        const int w = ItemWidth(i);
        if (px >= left && px < left + w) return i;
        left += w;
    }
    return -1;
}

void ObjPickerGump::DrawStrip() {
    FrameBitmap* frame = Frame(0);
    // The fill and the 565 pass below write by the strip's fixed coordinates, so a frame smaller
    // than the strip must not get past this test.
    if (!frame || frame->width < kStrip.right || frame->height < kStrip.bottom) return;
    // The fill takes the bitmap with its size header.
    const std::span<std::uint16_t> words(reinterpret_cast<std::uint16_t*>(frame),
                                         2 + static_cast<std::size_t>(frame->width) * frame->height);
    // The fill takes inclusive right and bottom edges, whereas kStrip excludes them, hence the -
    // 1.
    FillRect16(kStrip.left, kStrip.top, kStrip.right - 1, kStrip.bottom - 1, kStripColour, words);
    SetBlitTarget(frame->Pixels(), frame->width);
    const int stripHeight = kStrip.bottom - kStrip.top;
    int left = kStrip.left - (scrolling ? scrollOffset : 0);
    for (int i = firstShown; i < static_cast<int>(items.size()) && left < kStrip.right; ++i) {
        const MenuEntry& e = items[static_cast<std::size_t>(i)];
        const ArtItem art = itemArt(e.graphic);
        if (!art.empty()) {
            const SpriteSize size = GetRleSpriteSize(art);
            // Shorter pictures are centred: in a strip 50 high, one of 20 starts 15 down. Taller
            // ones start at the top and are clipped.
            const int top = kStrip.top + (size.height < stripHeight ? (stripHeight - size.height) / 2 : 0);
            // An entry's hue counts from 1, with 0 meaning none, while SetCurrentHue takes it from
            // 0.
            if (e.hue) SetCurrentHue(e.hue - 1);
            BlitRleSpriteClipped(e.hue ? BlitSpanHue : BlitSpanCopyWords, art, kStrip, left, top);
        }
        left += ItemWidth(i);
    }
    // Runs once over the finished strip, fill and pictures together. That works on repeated calls
    // because each starts by refilling the strip with 555 colour; converting pixels twice would
    // spoil them.
    if (cfg::use565)
        for (int py = kStrip.top; py < kStrip.bottom; ++py)
            for (int px = kStrip.left; px < kStrip.right; ++px) {
                Color16& c = frame->Pixels()[py * frame->width + px];
                c = Widen555To565(c);
            }
}

// Moves a running scroll one step and redraws; the step and the start come from elsewhere.
void ObjPickerGump::Update() {
    if (!scrolling) return;
    if (scrollStep < 0) {
        // Scrolling back ends at offset 0 and leaves firstShown alone, so firstShown must already
        // name the item coming into view. The last 6 pixels go in steps of 3.
        scrollOffset += scrollOffset <= 6 ? -3 : scrollStep;
        if (scrollOffset <= 0) {
            scrollOffset = 0;
            scrolling = 0;
        }
    } else {
        const int w = ItemWidth(firstShown);
        // For an item 40 wide and a step of 6, the offset climbs to 36, then adds 3 because 36 >=
        // 34. At 39 the item has left the strip, so firstShown moves on and the offset returns to
        // 0.
        scrollOffset += scrollOffset >= w - 6 ? 3 : scrollStep;
        if (scrollOffset >= w - 1) {
            scrollOffset = 0;
            scrolling = 0;
            ++firstShown;
        }
    }
    DrawStrip();
}

void ObjPickerGump::HandleMouseMove(int px, int py) {
    ResetCursorForType(0);
    const int at = ItemAt(px, py);
    // The field is rewritten just when the item changes; space without an item clears it.
    if (at == hovered) return;
    hovered = at;
    nameField->SetText(at >= 0 ? items[static_cast<std::size_t>(at)].text.c_str() : "");
}

void ObjPickerGump::OnLButtonDown(int px, int py) {
    BringToFront(false);
    pressX = px;
    pressY = py;
    buttonHeld = 1;
    // clickState is 0 at rest, 1 after a first press and 2 after a second one within the
    // double-click time. A release in state 1 keeps the state, so the second press can still
    // follow.
    if (clickState == 1) {
        clickState = 2;
    } else {
        clickState = 1;
        firstClickTick = platform::GetTickCount();
    }
}

void ObjPickerGump::HandleMouseTick() {
    // When the double-click time runs out, a button still held makes the press a drag, so its
    // release chooses nothing.
    if (clickState != 1 || platform::GetTickCount() - firstClickTick <= platform::GetDoubleClickTime()) return;
    clickState = 0;
    if (buttonHeld) dragStarted = 1;
}

void ObjPickerGump::HandleMouseDrag(int px, int py) {
    // The point is relative to the gump: pressed at (10, 5) and now at (14, 5), it moves 4 to the
    // right, after which the same mouse position reads (10, 5) again.
    if (buttonHeld) MoveBy(px - pressX, py - pressY, true);
}

void ObjPickerGump::OnLButtonUp(int px, int py) {
    buttonHeld = 0;
    if (dragStarted) {
        dragStarted = 0;
        return;
    }
    if (clickState != 2) return;
    clickState = 0;
    // ItemAt answers -1 off the strip, so a double click there leaves chosen at 0 and closes the
    // picker as if nothing was picked.
    chosen = ItemAt(px, py) + 1;
    done = 1;
    // Deletes the picker, and its destructor sends chosen; chosen therefore has to be set first
    // and no member touched afterwards.
    OnRButtonUp(px, py);
}

void ObjPickerGump::OnRButtonUp(int, int) {
    MouseManager::SetCapture(nullptr);
    CGumpManager::DeleteGump(this);
}

// ---------------------------------------------------------------- string picker

StringPickerGump::StringPickerGump(std::string_view text, std::uint32_t dialogSerial, std::uint16_t menu,
                                   const std::vector<MenuEntry>& entries)
    : serial(dialogSerial), menuId(menu) {
    name = "stringpicker gump";
    // The art id stays -1, so the picker is hit over its whole frame: art 5100 is only the frame's
    // first piece.
    const std::string questionText(text);
    const int q = wrappedHeight(kTextFont, questionText, kQuestionWrap);
    width = kStringPickerWidth;
    // Entries start at q + 36 and the buttons at height - 44, which is q + 62 plus the entries'
    // heights, so 26 pixels lie between them.
    height = q + 106;
    // The entries that fit the screen with the buttons below them: a longer list is cut, so that
    // the picker can always be answered.
    std::vector<int> heights;
    for (const MenuEntry& e : entries) {
        const int h = wrappedHeight(kTextFont, e.text, kEntryWrap);
        // The list ends at the first entry that does not fit, even if a shorter one follows, so
        // the kept entries are always the leading ones.
        if (height + h + 6 > g_screenHeight) break;
        heights.push_back(h);
        height += h + 6;
    }
    x = (g_screenWidth - width) / 2;
    y = (g_screenHeight - height) / 2;
    stride = width;
    MakeFrameTable(1);
    FrameBitmap* frame = MakeFrame(0);
    if (frame) FillBitmapWithFrame(kStringPickerFrame, frame, false);
    drawWrapped(frame, 20, 16, kTextFont, questionText, kQuestionWrap);

    int top = q + 36;
    // heights holds just the kept entries, so its size ends the loop. boxes and ids grow together,
    // so the index of a checked box is also the index of its graphic.
    for (std::size_t i = 0; i < heights.size(); ++i) {
        auto* box = new CToggleControlGump(20, top, this, kBoxOff, kBoxOn, kTextFont, kTextHue, "", false, 0, 0);
        box->AddToParent(this);
        boxes.push_back(box);
        ids.push_back(entries[i].graphic);
        drawWrapped(frame, 50, top + 2, kTextFont, entries[i].text, kEntryWrap);
        top += heights[i] + 6;
    }
    auto* cancel = new CButtonGump(40, height - 44, this, CButtonGump::FireOnRelease, 0, &OnMenuCancel, 5200, 5201, 0);
    cancel->AddToParent(this);
    auto* ok = new CButtonGump(160, height - 44, this, CButtonGump::FireOnRelease, 0, &OnMenuAccept, 5042, 5043, 0);
    ok->AddToParent(this);
}

// Sends nothing itself, unlike the object picker: an answer has to go out through OnMenuAccept or
// OnMenuCancel.
StringPickerGump::~StringPickerGump() {
    if (CGumpManager::modalGump == this) CGumpManager::modalGump = nullptr;
    FreeFrames("stringpicker frame0 pBMP", "stringpicker framedata");
}

void StringPickerGump::OnLButtonDown(int, int) { BringToFront(false); }

void StringPickerGump::OnRButtonUp(int, int) {
    MouseManager::SetCapture(nullptr);
    // A right click takes the same way out as the cancel button.
    OnMenuCancel(this);
}

void StringPickerGump::OnControlChanged(CGump* control) {
    const auto it = std::find(boxes.begin(), boxes.end(), control);
    // Changes reported by controls other than the check boxes are ignored.
    if (it == boxes.end()) return;
    // A radio group: the box just clicked stays checked, every other one clears.
    if (!(*it)->checked) {
        (*it)->checked = 1;
        (*it)->Render();
    }
    for (CToggleControlGump* box : boxes)
        if (box != *it && box->checked) {
            box->checked = 0;
            box->Render();
        }
}

// ---------------------------------------------------------------- string query

CStringQueryGump::CStringQueryGump(std::uint32_t querySerial, std::uint16_t id, std::string_view question,
                                   int queryStyle, int kind, std::uint32_t maximum, std::string_view description)
    : serial(querySerial), queryId(id), inputKind(kind), style(queryStyle) {
    name = "Stringquery gump";
    art = kQueryArt;
    x = kQueryX;
    y = kQueryY;
    GetGumpArtSize(kQueryArt, width, height);
    stride = width;
    MakeFrameTable(1);
    FrameBitmap* frame = MakeFrame(0);
    if (frame && width > 0 && height > 0) {
        DrawGumpArt(BlitSpanCopy, kQueryArt, 0, 0, frame->Pixels(), frame->width, frame->height);
        // Leaves 60 pixels on both sides; the lower bound keeps the wrap width positive for narrow
        // art.
        drawWrapped(frame, 60, 50, kQueryFont, std::string(question), std::max(width - 120, 1));
        // The description stands on the line y 125, just over the field at y 130.
        const std::string text(description);
        if (!text.empty())
            FontManager::DrawString(60, 125, kQueryFont, kTextHue, text.c_str(), frame->Pixels(), frame->width,
                                    {0, 0, frame->width, frame->height});
    }
    // Other kinds get no field, and Answer then gives an empty string.
    if (kind == Text || kind == Number) {
        // Limited before the cast, so a large maximum does not turn negative: 4294967295 becomes
        // 2147483647 for a number and 183 for text.
        const int most = kind == Number ? static_cast<int>(std::min<std::uint32_t>(maximum, INT_MAX))
                                        : static_cast<int>(std::min<std::uint32_t>(maximum, 183));
        field = new CInputControlGump(60, 130, this, kQueryFieldArt, 0, kind == Number ? 1 : 0, most, kTextFont,
                                      kTextHue, true, false, 0);
        field->hoverArt = 1142;
        field->pressedArt = 1143;
        field->marginX = 12;
        field->marginY = 5;
        field->AddToParent(this);
        CGumpManager::SetTextFocus(field);
        // Drawn again because the hover art, pressed art and margins were set after construction.
        field->Render();
    }
    // Positions are given on the screen and turned into gump coordinates: 238 becomes 238 - 121 =
    // 117. The three pictures follow each other, so 1147 is normal, 1148 the next state and 1149
    // hover.
    const auto button = [this](int screenX, int normal, ButtonCallback action) {
        auto* b = new CButtonGump(screenX - kQueryX, 292 - kQueryY, this, CButtonGump::FireOnRelease, 0, action, normal,
                                  normal + 1, 0);
        b->hoverArt = normal + 2;
        b->AddToParent(this);
    };
    // Bit 0 of the style allows cancelling. Without it the OK button stands alone near the middle,
    // and OnEscapeKey does nothing.
    if (style & 1) {
        button(238, 1147, &OnStringQueryOk);
        button(325, 1144, &OnStringQueryCancel);
    } else {
        button(282, 1147, &OnStringQueryOk);
    }
    // While this is set, the right button's hit test in MouseManager looks at no other top-level
    // gump.
    CGumpManager::modalGump = this;
}

CStringQueryGump::~CStringQueryGump() {
    // Cleared just when it still points here, so another gump that has become modal meanwhile
    // stays modal.
    if (CGumpManager::modalGump == this) CGumpManager::modalGump = nullptr;
    FreeFrames("StringQuery frame0 pBMP", "StringQuery framedata");
}

std::string CStringQueryGump::Answer() {
    if (!field || !MemoryManager::isLive(field)) return {};
    // For a number the field's text is rewritten from its value, so the answer and the screen both
    // show the value held. The longest int, -2147483648, needs 12 bytes with its terminator and
    // fits the buffer.
    if (field->kind == CInputControlGump::Number) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", field->value);
        field->SetText(digits);
    }
    return field->text;
}

void CStringQueryGump::OnLButtonDown(int px, int py) {
    BringToFront(true);
    dragging = 1;
    pressX = px;
    pressY = py;
}

void CStringQueryGump::OnLButtonUp(int, int) {
    dragging = 0;
    MouseManager::SetCapture(nullptr);
}

void CStringQueryGump::HandleMouseDrag(int px, int py) {
    if (dragging) MoveBy(px - pressX, py - pressY, true);
}

// Enter does the same as the OK button, whatever the style.
void CStringQueryGump::OnEnterKey() { OnStringQueryOk(this); }

void CStringQueryGump::OnEscapeKey() {
    if (style & 1) OnStringQueryCancel(this);
}
