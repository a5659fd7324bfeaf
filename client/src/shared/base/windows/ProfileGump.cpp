/*
 * Shows and edits a character's profile in a window that composes its whole picture into frame 0.
 * HandleProfilePacket unpacks the three texts and creates the window, whose constructor builds the
 * child controls and links itself into the gump list. Typing, scrolling and resizing change the
 * state and then call Redraw, which repeats Compose until scroll and text agree. A click starts
 * editing by taking the text focus, and the loss of that focus ends it. The edited body stays
 * local until the destructor compares it with the received copy and sends it if it differs.
 */
#include "windows/ProfileGump.h"

#include "core/CApp.h"
#include "core/Config.h"
#include "core/TextFunctions.h"
#include "core/Utilities.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/LiveGump.h"
#include "gumps/MouseManager.h"
#include "gumps/ServerWindowLimits.h"
#include "gumps/WindowClicks.h"
#include "login/ButtonCallbacks.h"
#include "login/IconSlots.h"
#include "net/ClientSock.h"
#include "net/PacketManager.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "render/Blitters.h"
#include "render/UnicodeFont.h"
#include "world/Mobiles.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr int kScrollArt = 2080, kMinimizeArt = 2093, kResizeArt = 2094, kResizeHoverArt = 2095,
              kMinimizedArt = 2516, kThumbArt = 31, kHeaderRuleArt = 92, kFooterRuleArt = 95;
constexpr int kOpenX = 170, kOpenY = 90, kOpenHeight = 300;
constexpr int kTextFont = 1;
constexpr Color16 kHeaderColour = 0x0860;
constexpr int kKeyEnd = 0xE023, kKeyHome = 0xE024, kKeyLeft = 0xE025, kKeyUp = 0xE026, kKeyRight = 0xE027,
              kKeyDown = 0xE028, kKeyDelete = 0xE02E;
// Keys from 0xE000 on are virtual keys, never characters to insert.
constexpr int kFirstVirtualKey = 0xE000, kLastVirtualKey = 0xE0FF;
// A pass moves the scroll only towards a picture that needs no further move; two more are spare.
constexpr int kMaxRedrawPasses = 4;

// Masks to the 15 colour bits, then widens the value when the buffers hold 565 pixels, so
// configured colours can be given in 555 in either mode.
Color16 bufferColour(int colour) {
    const auto c = static_cast<Color16>(colour & 0x7FFF);
    return cfg::use565 ? Widen555To565(c) : c;
}

int textHeight(const char16_t* text, int wrapWidth) {
    int widest = 0, height = 0, third = 0;
    UnicodeCalcInfo(text, wrapWidth, widest, height, third);
    return height;
}

// Art a at the left end, a + 1 repeated d pixels lower up to the right end, a + 2 ending at the
// right edge of the length.
void drawRule(FrameBitmap* frame, int a, int d, int x, int y, int length, const ScreenRect& clip) {
    Color16* pixels = frame->Pixels();
    const GumpArt left = GetGumpArt(a), middle = GetGumpArt(a + 1), right = GetGumpArt(a + 2);
    const int rightX = x + length - right.width;
    DrawGumpArtClipped(BlitSpanCopy, left, clip, x, y, pixels, frame->width, frame->height);
    // An empty middle piece would never advance px, so the loop is entered only when the art has a
    // size.
    if (middle.width > 0 && middle.height > 0) {
        // The clip ends where the right piece begins, so the last repeat is cut off instead of
        // running under that piece.
        const ScreenRect between{clip.left, clip.top, std::min(clip.right, rightX), clip.bottom};
        for (int px = x + left.width; px < between.right; px += middle.width)
            DrawGumpArtClipped(BlitSpanCopy, middle, between, px, y + d, pixels, frame->width, frame->height);
    }
    DrawGumpArtClipped(BlitSpanCopy, right, clip, rightX, y, pixels, frame->width, frame->height);
}

// A text of UTF-16 big-endian units up to its 0 unit or the packet's end; units past the buffer's
// last are read and dropped.
void readWide(PacketReader& r, char16_t (&out)[ProfileGump::kTextUnits]) {
    int n = 0;
    while (r.Remaining() >= 2) {
        const auto unit = static_cast<char16_t>(r.GetShort());
        if (unit == 0) break;
        if (n < ProfileGump::kTextUnits - 1) out[n++] = unit;
    }
    out[n] = 0;
}

// The single-byte counterpart of readWide. At most 1023 characters are kept plus the terminator,
// but reading goes on to the 0 byte so that the next text starts at its proper place.
void readNarrow(PacketReader& r, char (&out)[ProfileGump::kTextUnits]) {
    int n = 0;
    while (r.Remaining() >= 1) {
        const auto byte = static_cast<char>(r.GetByte());
        if (byte == 0) break;
        if (n < ProfileGump::kTextUnits - 1) out[n++] = byte;
    }
    out[n] = 0;
}

// A length of 0 or less, or a missing connection, sends nothing; otherwise only the built part of
// the buffer goes out.
void send(std::span<std::uint8_t> buffer, int length) {
    if (length > 0 && g_pClientSock) g_pClientSock->Send(buffer.first(static_cast<std::size_t>(length)));
}

} // namespace

ProfileGump::ProfileGump(const char16_t* headerText, const char16_t* footerText, const char16_t* bodyText,
                         bool isEditable, std::uint32_t characterSerial)
    : CGump(kOpenX, kOpenY, nullptr, 2, GumpArtWidth(kScrollArt), kOpenHeight),
      editable(isEditable ? 1 : 0), serial(characterSerial) {
    name = "profile gump";
    WideCopyN(header, headerText, kTextUnits);
    WideCopyN(footer, footerText, kTextUnits);
    // The copies as received are cut to the same size as the working texts. A body too long for
    // the buffer therefore still compares equal until it is edited.
    WideCopyN(footerAsReceived, footerText, kTextUnits);
    WideCopyN(body, bodyText, kTextUnits);
    WideCopyN(bodyAsReceived, bodyText, kTextUnits);
    // Editing begins at the end of the text.
    caret = WideLen(EditText());

    GetGumpArtSize(kMinimizedArt, minimizedWidth, minimizedHeight);
    // Frame 1 is the minimized picture. It is painted once here and not touched by Redraw, which
    // works on frame 0 alone.
    frames[1] = AllocFrameBitmap(minimizedWidth, minimizedHeight);
    DrawGumpArt(BlitSpanCopy, kMinimizedArt, 0, 0, frames[1]->Pixels(), frames[1]->width, frames[1]->height);

    const int resizeHeight = GumpArtHeight(kResizeArt);
    // The thumb must exist before the Resize call below, which adjusts its maxY.
    thumb = new CThumbGump(256, 72, true, kOpenHeight - resizeHeight - 56, this, kThumbArt);
    thumb->AddToParent(this);
    (new CButtonGump(137, 0, this, CButtonGump::FireOnRelease, 0, &MinimizeGump, kMinimizeArt, kMinimizeArt, 0))
        ->AddToParent(this);
    auto* resize = new CButtonGump(137, kOpenHeight - resizeHeight - 3, this, CButtonGump::FireOnRelease, 0,
                                   &ResizeTextWindow, kResizeArt, kResizeArt, 0);
    resize->hoverArt = kResizeHoverArt;
    resize->AddToParent(this);

    // The height is already kOpenHeight, so the children move by 0; the call serves to allocate
    // frame 0 and draw the first picture.
    Resize(width, kOpenHeight, 0);
    AddToParent(nullptr);
}

ProfileGump::~ProfileGump() {
    // Closing the window is what saves the text. Only an editable profile whose body differs from
    // the received one is sent, so typing a letter and deleting it again sends nothing.
    if (g_pClientSock && editable && WideCmp(body, bodyAsReceived) != 0) {
        // Twelve bytes of fixed fields plus two for each unit; a full body of 1023 units fits.
        std::array<std::uint8_t, 12 + 2 * kTextUnits> packet{};
        send(packet, BuildProfileUpdate(packet, serial, body));
    }
    if (frames) {
        FreeFrameBitmap(frames[0], "profile frame0 pBMP");
        FreeFrameBitmap(frames[1], "profile frame1 pBMP");
        // The slots are nulled once their bitmaps are freed, so the general frame clean-up that
        // follows finds no stale pointers.
        frames[0] = frames[1] = nullptr;
    }
    FreeFrames("profile frame pBMP", "profile framedata");
}

// ---- Drawing ----

void ProfileGump::Redraw() {
    FrameBitmap* frame = Frame(0);
    if (!frame) return;
    // The current font is shared state: it is set for measuring and drawing alike, and the
    // caller's font is put back afterwards.
    const int font = UnicodeGetFont();
    UnicodeSetFont(kTextFont);
    // The loop needs no body, since Compose does the work and its false result asks for another
    // pass with the changed scroll. The pass limit ends the loop even if the layout does not
    // settle.
    for (int pass = 0; pass < kMaxRedrawPasses && !Compose(frame); ++pass) {
    }
    UnicodeSetFont(font);
}

// Lays the texts out from top to bottom, each position following from the measured height of the
// text above and shifted up by scroll. The same wrap width must be used for measuring and drawing,
// or the rules and the footer would no longer meet the text.
bool ProfileGump::Compose(FrameBitmap* frame) {
    std::fill_n(frame->Pixels(), static_cast<std::size_t>(frame->width) * frame->height, Color16{0});
    DrawGumpArtTiledV(kScrollArt, 2, frame, GumpArtHeight(kMinimizeArt) - 1, GumpArtHeight(kResizeArt));
    const int w = width, h = height, pitch = frame->width;
    Color16* pixels = frame->Pixels();

    UnicodeDrawText(pixels, w - 160, pitch, header, 90, 56 - scroll, bufferColour(kHeaderColour),
                    ScreenRect{90, 60, w - 70, h - 70}, false);
    const ScreenRect ruleClip{40, 60, w, h - 70};
    const int ruleY = 30 - scroll + textHeight(header, w - 160);
    drawRule(frame, kHeaderRuleArt, 0, 40, ruleY, w - 85, ruleClip);

    // A text block with the caret when it is the one edited; false when the caret's line ends
    // below the clip and the scroll moved down to show it.
    const ScreenRect textClip{40, 60, w - 50, h - 70};
    const auto block = [&](const char16_t* text, int top, int colour) {
        const Color16 c = bufferColour(colour);
        UnicodeDrawText(pixels, w - 90, pitch, text, 40, top, c, textClip, false);
        // The edited block is recognised by its pointer, not its content, so a body and a footer
        // with equal text are still told apart.
        if (!editing || text != EditText()) return true;
        int cx = 0, cy = 0;
        UnicodeCalcInfoN(caret, text, w - 90, cx, cy);
        UnicodeDrawLine(pixels, pitch, u"_", 40 + cx, top + cy, c, textClip);
        // In a window 300 high the clip ends at 230. A caret line ending at 250 gives 20, so the
        // scroll grows by 20 and the next pass shows the line just inside.
        const int overflow = top + cy + kUnicodeLineHeight - textClip.bottom;
        if (overflow <= 0) return true;
        scroll += overflow;
        return false;
    };

    const int bodyY = ruleY + 44;
    if (!block(body, bodyY, cfg::ProfileColor2)) return false;
    int y = bodyY + textHeight(body, w - 90);
    // An empty footer gets neither a rule nor any space in the scroll range.
    if (footer[0]) {
        drawRule(frame, kFooterRuleArt, 9, 40, y, w - 85, ruleClip);
        if (!block(footer, y + 26, cfg::ProfileColor1)) return false;
        y += textHeight(footer, w - 90) + 26;
    }
    // Adding scroll back to y gives the text's end as if unscrolled, so the result does not depend
    // on the current scroll. With h = 300 and the end at 400 the maximum is 180, whether y is 400
    // at scroll 0 or 350 at scroll 50.
    maximumScroll = std::max(0, y + scroll - h + 80);
    if (maximumScroll >= scroll) return true;
    // Deleted text or a taller window can leave the scroll past the new maximum; it is pulled back
    // and the picture drawn once more.
    scroll = maximumScroll;
    return false;
}

void ProfileGump::Draw(const ScreenRect& clip) { DrawCurrentFrame(this, clip); }

// The whole rectangle of the shown form takes the mouse, transparent corners included, unlike
// windows that test the pixel.
bool ProfileGump::IsPointInside(int px, int py) {
    const int w = minimized ? minimizedWidth : width, h = minimized ? minimizedHeight : height;
    return px >= 0 && py >= 0 && px < w && py < h;
}

// ---- Scrolling and size ----

void ProfileGump::OnThumbMove(int position, int range, CGump*) {
    // Maps the thumb's place to pixels: position 50 of range 200 with a maximum of 400 scrolls to
    // 100. The product is formed in 64 bits so it cannot overflow, and a range of 0 means no
    // scroll.
    const long long s = range > 0 ? static_cast<long long>(position) * maximumScroll / range : 0;
    const int wanted = static_cast<int>(std::clamp<long long>(s, 0, maximumScroll));
    // Thumb moves too small to change the scroll skip the costly redraw.
    if (wanted == scroll) return;
    scroll = wanted;
    Redraw();
}

// The width stays that of the scroll art: only the height follows the frame.
void ProfileGump::Resize(int, int newHeight, int) {
    // Both values come from the old height, so they must be taken before height is overwritten.
    const int dh = newHeight - height, halfHeight = height / 2;
    for (CGump* child = firstChild; IsLiveGump(child); child = child->nextSibling) {
        // The thumb keeps its place and gets a longer track. Other children in the lower half,
        // such as the resize button, move with the bottom edge, while the minimize button at the
        // top stays.
        if (child == thumb)
            thumb->maxY += dh;
        else if (child->y > halfHeight)
            child->y += dh;
    }
    height = newHeight;
    // The bitmap has a fixed size, so a new height needs a new frame 0, made only after height is
    // set.
    FreeFrameBitmap(frames[0], "profile frame0 pBMP");
    frames[0] = nullptr;
    MakeFrame(0);
    Redraw();
}

// ---- Mouse ----

void ProfileGump::OnLButtonDown(int px, int py) {
    pressX = px;
    pressY = py;
    moving = 1;
    BringToFront(CGumpManager::textFocusGump == this);
    const std::uint32_t now = platform::GetTickCount();
    // A second press within the double-click time gives state 2, any other press starts again at
    // 1. The unsigned difference stays right when the tick counter wraps.
    clickState = clickState == 1 && now - firstClickTime <= platform::GetDoubleClickTime() ? 2 : 1;
    firstClickTime = now;
}

void ProfileGump::HandleMouseDrag(int px, int py) {
    if (moving) MoveBy(px - pressX, py - pressY, true);
}

void ProfileGump::OnLButtonUp(int, int) {
    moving = 0;
    // The second release of a double click only restores a minimized window; it does not start
    // editing.
    if (clickState == 2) {
        clickState = 0;
        if (minimized) RestoreGump(this);
    } else if (!minimized && editable && !editing) {
        // The previous holder lets go of the focus before this window takes it, and editing is set
        // only after that.
        CGumpManager::ReleaseTextFocus();
        CGumpManager::SetTextFocus(this);
        editing = 1;
        Redraw();
    }
    MouseManager::SetCapture(nullptr);
}

void ProfileGump::OnRButtonUp(int, int) { CloseOnRightRelease(this); }

void ProfileGump::EndEdit() {
    // Makes repeated calls harmless and saves a redraw when the focus is lost without an edit in
    // progress.
    if (!editing) return;
    editing = 0;
    Redraw();
}

// ---- Keys ----

void ProfileGump::OnKey(int key) {
    char16_t* text = EditText();
    const int length = WideLen(text);
    const auto remove = [&] {
        // Moves the tail, its terminator included, one unit left; at the end of the text there is
        // nothing to remove.
        if (caret < length) std::memmove(text + caret, text + caret + 1, sizeof(char16_t) * (length - caret));
    };
    switch (key) {
    case 8:
        if (caret <= 0) return;
        // Backspace is a step to the left followed by the same removal as Delete.
        --caret;
        remove();
        break;
    case 9: return;
    case 27: CGumpManager::ReleaseTextFocus(); return;
    case kKeyEnd:
    case kKeyDown: caret = length; break;
    case kKeyHome:
    case kKeyUp: caret = 0; break;
    case kKeyLeft:
        if (caret > 0) --caret;
        break;
    case kKeyRight:
        if (caret < length) ++caret;
        break;
    case kKeyDelete: remove(); break;
    default: {
        const bool character = key > 0 && key <= 0xFFFF && (key < kFirstVirtualKey || key > kLastVirtualKey) &&
                               UnicodeHasGlyph(static_cast<char16_t>(key));
        // Return is let through without a glyph check and stored as unit 13; other keys must be
        // characters the font can draw.
        if (key != 13 && !character) return;
        // An insertion at length 510 still succeeds and gives 511. A longer received text can be
        // shortened but not extended until it is back at the limit.
        if (length > kTypingLimit) return;
        // One unit more than the tail is moved, so the terminator shifts along with it.
        std::memmove(text + caret + 1, text + caret, sizeof(char16_t) * (length - caret + 1));
        text[caret++] = static_cast<char16_t>(key);
        break;
    }
    }
    Redraw();
}

// ---- The packet ----

ProfileGump* FindProfileGump(std::uint32_t serial) {
    // Walks the linked windows from the front and stops at the first entry that is no longer live.
    for (CGump* g = CGumpManager::frontGump; IsLiveGump(g); g = g->nextSibling)
        if (g->IsProfileGump() && static_cast<ProfileGump*>(g)->serial == serial) return static_cast<ProfileGump*>(g);
    return nullptr;
}

int BuildProfileRequest(std::span<std::uint8_t> buffer, std::uint32_t serial) {
    PacketWriter w(buffer, 0xB8);
    w.PutByte(0);
    w.PutLong(serial);
    return w.Finish();
}

int BuildProfileUpdate(std::span<std::uint8_t> buffer, std::uint32_t serial, const char16_t* body) {
    const int n = WideLen(body);
    PacketWriter w(buffer, 0xB8);
    w.PutByte(1);
    w.PutLong(serial);
    w.PutShort(1);
    // The unit count goes ahead of the text, which has no terminator of its own.
    w.PutShort(static_cast<std::uint16_t>(n));
    for (int i = 0; i < n; ++i) w.PutShort(body[i]);
    return w.Finish();
}

void RequestProfile(const CMobile* mobile) {
    if (!mobile || !MemoryManager::isLive(mobile) || !g_pClientSock) return;
    std::uint8_t packet[8];
    send(packet, BuildProfileRequest(packet, mobile->serial));
}

void HandleProfilePacket(std::span<const std::uint8_t> packet) {
    PacketReader r(packet);
    // The texts are read in the order header, footer, body, and the header alone is in single
    // bytes.
    const std::uint32_t serial = r.GetLong();
    if (PacketMalformed(r, "HandleProfilePacket")) return;
    char narrowHeader[ProfileGump::kTextUnits];
    char16_t header[ProfileGump::kTextUnits], footer[ProfileGump::kTextUnits], body[ProfileGump::kTextUnits];
    readNarrow(r, narrowHeader);
    readWide(r, footer);
    readWide(r, body);
    // A window already open keeps its text, including unsaved edits; the new packet is dropped.
    if (FindProfileGump(serial)) return;
    if (!ServerWindowLimits::MayOpen("profile gump", ServerWindowLimits::kPerKind, "HandleProfilePacket")) return;
    AsciiToWide(header, narrowHeader);
    // Only the live player's own profile can be edited, and so only that one can send an update on
    // closing.
    const bool own = pPlayerObject && MemoryManager::isLive(pPlayerObject) && pPlayerObject->serial == serial;
    // The pointer is not kept because the constructor links the window into the gump list.
    new ProfileGump(header, footer, body, own, serial);
}
