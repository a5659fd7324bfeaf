/*
 * Shows a framed message with one button, centred on the play window or on the login screen. Both
 * constructors store the shortened text and hand over to Build, which paints the frames, takes the
 * text focus and adds the button. The button and Enter both end in CloseWaitingGumpAndLogOut,
 * which shows the waited-for gump again and deletes the box. The destructor gives back what Build
 * took: the focus, the busy cursor and the entry in the table of waiting boxes. That table lets
 * ForgetEverywhere clear the pointers to a gump that is going away.
 */
#include "gumps/WaitingGump.h"

#include "core/Config.h"
#include "core/TextFunctions.h"
#include "gumps/BackgroundPainters.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/InputControlGump.h"
#include "gumps/MouseManager.h"
#include "gumps/UnicodeInputControlGump.h"
#include "login/LogOut.h"
#include "net/ClientSock.h"
#include "render/Blitters.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "render/HueManager.h"
#include "render/UnicodeFont.h"

#include <algorithm>
#include <unordered_map>

namespace {

constexpr int kFrameArt = 2600;
constexpr int kButtonArt = 1150;
constexpr int kTextHue = 902;
constexpr std::size_t kTextBytes = 512;

// The cursor is set as in the world, so the busy cursor shows before the login too.
void setCursorAsLoggedIn(int id) {
    const bool saved = g_bLoggedIn;
    g_bLoggedIn = true;
    MouseManager::SetCursor(id);
    g_bLoggedIn = saved;
}

// The boxes by the gump each waits for.
std::unordered_multimap<const CGump*, CWaitingGump*>& waiters() {
    // A multimap, because several boxes may wait for the same gump.
    static auto* boxes = new std::unordered_multimap<const CGump*, CWaitingGump*>; // outlives the exit list
    return *boxes;
}

void forgetWaiter(const CGump* waited, const CWaitingGump* box) {
    auto [it, end] = waiters().equal_range(waited);
    for (; it != end; ++it)
        if (it->second == box) {
            // Erasing invalidates the iterator, so the loop must stop here; Build enters a box
            // just once, so nothing is left to find.
            waiters().erase(it);
            return;
        }
}

} // namespace

CWaitingGump::CWaitingGump(int, int, const char* text, CGump* waited, bool isBusy, bool isLarge, bool logOut)
    : large(isLarge), logOutOnClose(logOut), waitedFor(waited), busy(isBusy) {
    // A null text gives an empty message, as a string must not be built from a null pointer.
    text8 = text ? std::string(text).substr(0, kTextBytes - 1) : std::string();
    Build();
}

CWaitingGump::CWaitingGump(int, int, const char16_t* text, CGump* waited, bool isBusy, bool isLarge, bool logOut)
    : large(isLarge), logOutOnClose(logOut), waitedFor(waited), unicode(1), busy(isBusy) {
    text16 = text ? std::u16string(text).substr(0, kTextBytes / 2 - 1) : std::u16string();
    Build();
}

void CWaitingGump::Build() {
    name = "waiting gump";
    if (waitedFor) waiters().emplace(waitedFor, this);
    art = kFrameArt;
    // The old focus has to be read before this box takes it, or the destructor could not hand it
    // back.
    previousFocus = CGumpManager::textFocusGump;
    CGumpManager::SetTextFocus(this);

    int cw = 0, ch = 0;
    GetGumpArtSize(kFrameArt, cw, ch);
    // The 268 and 115 added here are the wrap widths DrawText uses, and 124 and 33 are the heights
    // of its text areas (168 - 44 and 77 - 44). Change them together.
    width = large ? 2 * cw + 268 : 2 * cw + 115;
    height = large ? 2 * ch + 124 : 2 * ch + 33;
    stride = width;
    if (g_bLoggedIn) {
        x = GraphicManager::getGameplayWindowPixelWidth() / 2 - width / 2;
        y = GraphicManager::getGameplayWindowPixelHeight() / 2 - height / 2;
    } else {
        // Before login the box is centred on a 640 by 480 screen.
        x = 320 - width / 2;
        y = 240 - height / 2;
    }

    MakeFrameTable(2);
    // Frame 1 keeps the bare background; frame 0 is a copy of it with the text on top, and is the
    // one Draw shows.
    FrameBitmap* background = MakeFrame(1);
    FillBitmapWithFrame(kFrameArt, background, false);
    FrameBitmap* front = MakeFrame(0);
    std::copy_n(background->Pixels(), static_cast<std::size_t>(background->width) * background->height, front->Pixels());
    DrawText(front);

    int bw = 0, bh = 0;
    GetGumpArtSize(kButtonArt, bw, bh);
    // Placed two button heights above the bottom edge, which leaves one button height free below
    // it. The art numbers differ between busy and plain boxes.
    auto* button = new CButtonGump((width - bw) / 2, height - 2 * bh, this, CButtonGump::FireOnRelease, 0,
                                   CloseWaitingGumpAndLogOut, busy ? 1150 : 1153, busy ? 1152 : 1155, 0);
    button->hoverArt = busy ? 1151 : 1154;
    button->AddToParent(this);
    // The destructor tests the same two flags to undo this, so neither may change while the box
    // lives, or the busy count goes out of balance.
    if (busy && large) {
        MouseManager::PushBusy();
        setCursorAsLoggedIn(17);
    }
}

void CWaitingGump::DrawText(FrameBitmap* frame) const {
    const ScreenRect area = large ? ScreenRect{44, 44, 312, 168} : ScreenRect{44, 44, 159, 77};
    const int wrap = large ? 268 : 115;
    if (!unicode) {
        FontManager::DrawstringBuf(area.left, area.top, large ? 2 : 1, kTextHue, text8.c_str(), wrap, frame->Pixels(),
                                   frame->width, area, 0, 0, true);
        return;
    }
    // The unicode font and space width are shared by all unicode drawing, so both are put back
    // afterwards; otherwise later text would be measured and drawn with this box's settings.
    const int savedFont = UnicodeGetFont();
    const int savedSpace = UnicodeGetSpaceWidth();
    UnicodeSetFont(0);
    UnicodeSetSpaceWidth(6);
    // The text hue counts from 1 and the table from 0, so 902 looks up entry 901.
    const HueRecord* hue = HueManager::Find(kTextHue - 1);
    Color16 colour = hue ? hue->colors[30] : 0x7FFF;
    if (cfg::use565) colour = Widen555To565(colour);
    UnicodeDrawText(frame->Pixels(), wrap, frame->width, text16.c_str(), area.left, area.top, colour, area, true);
    UnicodeSetSpaceWidth(savedSpace);
    UnicodeSetFont(savedFont);
}

CWaitingGump::~CWaitingGump() {
    // After ForgetEverywhere the pointer is null and the table entry already gone.
    if (waitedFor) forgetWaiter(waitedFor, this);
    if (busy && large) {
        MouseManager::PopBusy();
        setCursorAsLoggedIn(17);
    }
    if (CGumpManager::modalGump == this) CGumpManager::modalGump = nullptr;
    if (g_pWaitingGump == this) g_pWaitingGump = nullptr;
    // The earlier focus may have been deleted while the box was up, so it is checked before use.
    // If it is gone, the focus is released only when this box still holds it.
    if (previousFocus && MemoryManager::isLive(previousFocus)) {
        CGumpManager::SetTextFocus(previousFocus);
        // The field shows its caret again.
        if (previousFocus->IsInputControlGump()) static_cast<CInputControlGump*>(previousFocus)->Render();
        if (previousFocus->IsUnicodeInputControlGump())
            static_cast<CUnicodeInputControlGump*>(previousFocus)->Render();
    } else if (CGumpManager::textFocusGump == this)
        CGumpManager::ReleaseTextFocus();
    FreeFrames("waiting frame0 pBMP", "waiting framedata");
}

void CWaitingGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    BlitFrame(Frame(0), clip, true);
    // Children are drawn from the last to the first, so the first child ends up on top.
    for (CGump* child = lastChild; child && QX_VALID(child); child = child->prevSibling) child->Draw(clip);
}

bool CWaitingGump::IsPointInside(int px, int py) {
    // A large box claims every point, even outside its art. A small one is hit only where its
    // pixel is not 0, the transparent value.
    if (large) return true;
    const FrameBitmap* frame = Frame(0);
    if (!frame || px < 0 || py < 0 || px >= frame->width || py >= frame->height) return false;
    return frame->Pixels()[py * frame->width + px] != 0;
}

void CWaitingGump::OnLButtonDown(int px, int py) {
    if (CGumpManager::modalGump != this) BringToFront(false);
    dragging = 1;
    pressX = px;
    pressY = py;
}

void CWaitingGump::OnLButtonUp(int, int) {
    dragging = 0;
    MouseManager::SetCapture(nullptr);
}

void CWaitingGump::HandleMouseDrag(int px, int py) {
    // Large boxes stay where they are; small ones move so that the press point stays under the
    // mouse.
    if (dragging && !large) MoveBy(px - pressX, py - pressY, true);
}

void CWaitingGump::OnKey(int key) {
    if (key != 13) return;
    GumpCallbackScope scope;
    // The callback may delete this box, so no member may be touched after the call. The default
    // close is used when the button is missing or has no callback.
    const CButtonGump* button = Button();
    (button && button->callback ? button->callback : &CloseWaitingGumpAndLogOut)(this);
}

CButtonGump* CWaitingGump::Button() const {
    return firstChild && QX_VALID(firstChild) && firstChild->IsButtonGump() ? static_cast<CButtonGump*>(firstChild)
                                                                             : nullptr;
}

void CWaitingGump::ForgetEverywhere(const CGump* gump) {
    auto [it, end] = waiters().equal_range(gump);
    while (it != end) {
        CWaitingGump* box = it->second;
        // The entry is erased before the box is looked at, and erase supplies the next iterator,
        // so the walk stays valid. A box waiting for itself is left alone.
        it = waiters().erase(it);
        if (MemoryManager::isLive(box) && box != gump && box->waitedFor == gump) box->waitedFor = nullptr;
    }
}

void CloseWaitingGumpAndLogOut(CGump* box) {
    if (!box || !QX_VALID(box) || !box->IsWaitingGump()) return;
    auto* waiting = static_cast<CWaitingGump*>(box);
    if (waiting->waitedFor && MemoryManager::isLive(waiting->waitedFor)) waiting->waitedFor->visible = 1;
    if (g_pWaitingGump == waiting) g_pWaitingGump = nullptr;
    if (waiting->logOutOnClose) LogOutToMainMenu();
    CGumpManager::DeleteGump(waiting);
}
