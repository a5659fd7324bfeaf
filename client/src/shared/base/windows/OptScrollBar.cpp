/*
 * Draws the options window's vertical scroll bar and turns mouse input on it into scroll requests
 * to the parent window. The constructor only makes the arrows and a thumb on a 1 x 1 bar, so Place
 * must run before the bar has its real size, track picture and thumb range. A press on the bare
 * track is handed to the arrow on that side of the thumb, and that arrow then gets the ticks and
 * the release as well. If the parent is not an options window, the requests are dropped.
 */
#include "windows/OptScrollBar.h"

#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "login/ButtonCallbacks.h"
#include "render/Blitters.h"
#include "windows/OptionsGump.h"

#include <algorithm>

namespace {

CButtonGump* arrow(OptScrollBar* bar, int id, int art, int pressedArt) {
    auto* button = new CButtonGump(0, 0, bar, CButtonGump::Repeat, 0, ForwardButtonToParent, art, pressedArt, 0);
    // OnButtonPressed compares this id with kDown to tell the arrows apart.
    button->buttonId = id;
    button->reportId = 1;
    button->AddToParent(bar);
    return button;
}

CThumbGump* newThumb(OptScrollBar* bar, int top, int trackEnd) {
    auto* t = new CThumbGump(0, top, true, trackEnd, bar, OptScrollBar::kThumbArt);
    t->AddToParent(bar);
    return t;
}

} // namespace

OptScrollBar::OptScrollBar(OptionsGump* window) : CGump(0, 0, nullptr, 1, 1, 1) {
    name = "OptScrollBar";
    stride = 1;
    MakeFrame(0);
    upButton = arrow(this, kUp, kUpArt, kUpPressedArt);
    downButton = arrow(this, kDown, kDownArt, kDownPressedArt);
    thumb = newThumb(this, 0, 0);
    AddToParent(window);
}

OptScrollBar::~OptScrollBar() {
    heldButton = nullptr;
    FreeFrames("OptScrollBar frame0", "OptScrollBar framedata");
}

bool OptScrollBar::ArtExists() {
    for (int id : {kBottomArt, kMiddleArt, kTopArt})
        if (GumpArtWidth(id) != 0 || GumpArtHeight(id) != 0) return true;
    return false;
}

void OptScrollBar::DrawTrack(FrameBitmap* bitmap, int length) const {
    Color16* pixels = bitmap->Pixels();
    const int top = GumpArtHeight(kTopArt), bottom = GumpArtHeight(kBottomArt), step = GumpArtHeight(kMiddleArt);
    DrawGumpArt(BlitSpanCopy, kTopArt, 0, 0, pixels, bitmap->width, bitmap->height);
    // A middle piece of no height would never reach the bottom: then there is none.
    const int middleEnd = length - bottom;
    // The pieces are clipped at middleEnd so the last one cannot run into the bottom piece. With
    // top 10, step 30 and middleEnd 90 they start at 10, 40 and 70, and the last loses 10 rows.
    if (step > 0)
        for (int y = top; y < middleEnd; y += step)
            DrawGumpArtClipped(BlitSpanCopy, kMiddleArt, ScreenRect{0, 0, bitmap->width, middleEnd}, 0, y, pixels,
                               bitmap->width, bitmap->height);
    DrawGumpArt(BlitSpanCopy, kBottomArt, 0, middleEnd, pixels, bitmap->width, bitmap->height);
}

void OptScrollBar::Place(int px, int py, int length) {
    x = px;
    y = py;
    width = GumpArtWidth(kTopArt);
    height = std::max(length, 0);
    stride = width;
    if (FrameBitmap* bitmap = MakeFrame(0)) DrawTrack(bitmap, height);
    downButton->y = height - downButton->height;
    heldButton = nullptr;
    holding = 0;
    // A thumb gets its track limits when it is made, so a new length needs a new thumb. It runs
    // between the two arrows and stands at the top until SetThumbPosition moves it.
    CGumpManager::DeleteGump(thumb);
    thumb = newThumb(this, upButton->height, height - downButton->height);
}

void OptScrollBar::SetThumbPosition(int index, int count) { thumb->SetPosition(index, count < 1 ? 1 : count); }

OptionsGump* OptScrollBar::Window() const {
    return parent && QX_VALID(parent) && parent->IsOptionsGump() ? static_cast<OptionsGump*>(parent) : nullptr;
}

void OptScrollBar::OnLButtonDown(int px, int py) {
    // The press is shifted into the arrow's own coordinates, here and on release.
    heldButton = py < thumb->y ? upButton : downButton;
    holding = 1;
    heldButton->OnLButtonDown(px - heldButton->x, py - heldButton->y);
}

void OptScrollBar::HandleMouseTick() {
    if (holding && heldButton) heldButton->HandleMouseTick();
}

void OptScrollBar::OnLButtonUp(int px, int py) {
    holding = 0;
    MouseManager::SetCapture(nullptr);
    if (heldButton) heldButton->OnLButtonUp(px - heldButton->x, py - heldButton->y);
    // Cleared last, because the release above still needs the arrow.
    heldButton = nullptr;
}

void OptScrollBar::OnThumbMove(int position, int range, CGump*) {
    if (OptionsGump* window = Window()) window->ScrollTo(position, range);
}

void OptScrollBar::OnButtonPressed(int id) {
    if (OptionsGump* window = Window()) window->ScrollStep(id == kDown);
}
