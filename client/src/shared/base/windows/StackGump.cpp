/*
 * An amount picker for one pile: the chosen number lives in amount, with its digits in text, and
 * both the slider and the keyboard change them. A slider move arrives in OnThumbMove and goes
 * through SetAmount; a key goes through OnKey, which also moves the slider to match. Either way
 * DrawAmount paints the whole of frame 0 again from text. Confirming reads the amount and the pile
 * first, then closes the window and asks the object manager for that many.
 */
#include "windows/StackGump.h"

#include "core/MemoryManager.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "render/Blitters.h"
#include "render/FontManager.h"
#include "world/ObjectManager.h"
#include "world/Objects.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kFont = 1, kHue = 902;
constexpr int kTextX = 29, kCaretX = 30, kTextDrop = 42;
constexpr int kSliderX = 28, kSliderY = 16, kSliderEnd = 136, kSliderArt = 2117, kSliderPressedArt = 2118;
constexpr int kOkX = 102, kOkY = 37, kOkArt = 2141, kOkPressedArt = 2142, kOkHoverArt = 2076;
constexpr int kBackspace = 8, kEnter = 13;

CGump* openStack(const GumpOpenRequest& r) {
    // The static_cast below relies on these checks: the owner must still be alive and be a server
    // object before it is treated as a CDynamicObj.
    if (!r.owner || !MemoryManager::isLive(r.owner) || !r.owner->IsServerObject()) return nullptr;
    return new StackGump(r.x, r.y, static_cast<CDynamicObj*>(r.owner));
}

} // namespace

void RegisterStackGump() { CGumpManager::RegisterOpener(StackGump::kGumpId, &openStack); }

// The width is rounded up to a multiple of eight, so art 141 pixels wide gives a 144 pixel frame.
StackGump::StackGump(int px, int py, CDynamicObj* pile)
    : CGump(px, py, pile, 1, (GetGumpArt(kFrameArt).width + 7) & ~7, GetGumpArt(kFrameArt).height) {
    name = "stack gump";
    // The pile's window: it closes when the pile leaves the world, and the base lets go of it.
    pile->attachedWindow = this;
    // The window starts with the whole pile chosen. maximum keeps the amount of this moment and is
    // not updated if the pile changes while the window is open.
    maximum = amount = pile->amount;
    std::snprintf(text, sizeof text, "%d", amount);
    MakeFrame(0);
    // The focus comes before the first drawing, because DrawAmount paints the caret only while
    // this window holds it.
    CGumpManager::SetTextFocus(this);
    DrawAmount();
    slider = new CThumbGump(kSliderX, kSliderY, false, kSliderEnd, this, kSliderArt);
    slider->hoverArt = kSliderPressedArt;
    slider->AddToParent(this);
    PlaceSlider();
    auto* ok = new CButtonGump(kOkX, kOkY, this, CButtonGump::FireOnRelease, 0, &OnStackOkButton, kOkArt,
                               kOkPressedArt, 0);
    ok->hoverArt = kOkHoverArt;
    ok->AddToParent(this);
}

CDynamicObj* StackGump::Pile() const {
    // The owner is checked again at each call, as the pile may have gone since the window opened.
    if (!owner || !MemoryManager::isLive(owner) || !owner->ReleasedOnCull()) return nullptr;
    return static_cast<CDynamicObj*>(owner.get());
}

void StackGump::DrawAmount() {
    FrameBitmap* frame = Frame(0);
    if (!frame) return;
    Color16* pixels = frame->Pixels();
    std::memset(pixels, 0, static_cast<std::size_t>(frame->width) * frame->height * sizeof(Color16));
    DrawGumpArt(BlitSpanCopy, kFrameArt, 0, 0, pixels, frame->width, frame->height);
    int w = 0, h = 0, baseline = 0;
    FontManager::GetStringExtent(kFont, "Aq", w, h, baseline);
    const int row = baseline + kTextDrop;
    const ScreenRect clip{0, 0, frame->width, frame->height};
    if (text[0]) FontManager::DrawString(kTextX, row, kFont, kHue, text, pixels, frame->width, clip);
    if (CGumpManager::textFocusGump != this) return;
    // The caret stands right after the digits, so their width is measured; with no text it sits at
    // kCaretX.
    const int textWidth = text[0] ? FontManager::GetStringWidth(kFont, static_cast<int>(std::strlen(text)), text) : 0;
    FontManager::DrawString(kCaretX + textWidth, row, kFont, kHue, "_", pixels, frame->width, clip);
}

bool StackGump::IsPointInside(int px, int py) { return px >= 0 && py >= 0 && px < width && py < height; }

void StackGump::OnLButtonDown(int px, int py) {
    pressX = px;
    pressY = py;
    moving = 1;
    BringToFront(false);
    CGumpManager::SetTextFocus(this);
    DrawAmount();
}

void StackGump::OnLButtonUp(int, int) {
    moving = 0;
    if (MouseManager::GetCapture() == this) MouseManager::SetCapture(nullptr);
}

void StackGump::OnRButtonUp(int, int) {
    if (MouseManager::GetCapture() == this) MouseManager::SetCapture(nullptr);
    CGumpManager::DeleteGump(this);
}

void StackGump::HandleMouseDrag(int px, int py) {
    if (moving) MoveBy(px - pressX, py - pressY, true);
}

void StackGump::OnThumbMove(int position, int range, CGump*) {
    // A track no longer than the thumb gives no range: nothing is divided by it.
    SetAmount(range > 0 ? static_cast<int>(static_cast<long long>(position) * maximum / range) : 0);
}

void StackGump::SetAmount(int value) {
    amount = value;
    std::snprintf(text, sizeof text, "%d", amount);
    DrawAmount();
}

void StackGump::PlaceSlider() {
    if (slider && MemoryManager::isLive(slider)) slider->SetPosition(amount, maximum);
}

void StackGump::OnKey(int key) {
    if (key == kEnter) {
        OnStackOkButton(this);
        return;
    }
    const bool digit = key >= '0' && key <= '9';
    if (key != kBackspace && !digit) return;
    // The first digit or backspace wipes the amount shown at opening, so typing starts a new
    // number instead of extending the old one.
    if (!typed) {
        typed = 1;
        text[0] = 0;
    }
    std::size_t n = std::strlen(text);
    // A leading zero is refused, and the length test keeps one byte for the terminator, so text
    // holds at most seven digits. A digit that would pass the maximum is taken back: with 60 in
    // the pile, 6 then 5 makes 65, and the text returns to 6.
    if (key == kBackspace) {
        if (n > 0) text[--n] = 0;
    } else if (!(key == '0' && n == 0) && n + 1 < sizeof text) {
        text[n] = static_cast<char>(key);
        text[n + 1] = 0;
        if (std::atoi(text) > maximum) text[n] = 0;
    }
    // Empty text reads as 0, which OnStackOkButton treats as nothing to pick up.
    amount = std::atoi(text);
    DrawAmount();
    PlaceSlider();
}

void OnStackOkButton(CGump* window) {
    if (!window || !MemoryManager::isLive(window) || !window->IsStackGump()) return;
    auto* stack = static_cast<StackGump*>(window);
    // The amount and the pile are copied out before OnRButtonUp deletes the window; the stack
    // pointer must not be used after that call.
    const int amount = stack->amount;
    CDynamicObj* pile = stack->Pile();
    stack->OnRButtonUp(0, 0);
    if (pile && amount != 0) CObjectManager::GetObject(pile, amount);
}
