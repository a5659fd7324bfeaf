/*
 * Edits the three entries of CApp::fightingStyle: the style and two slider values on a scale of
 * 100. The constructor reads them into two radios and two thumbs; the user's changes stay in those
 * gumps until Apply copies them back and sends them through SendWarMode. Button callbacks are
 * plain functions that get a gump and go through fightingOf before touching the window. Closing by
 * the close button or the right mouse button drops unapplied changes. g_pFightingGump tracks the
 * single window for the desktop hooks.
 */
#include "windows/FightingGump.h"

#include "core/CApp.h"
#include "core/MemoryManager.h"
#include "core/Utilities.h"
#include "gumps/ButtonGump.h"
#include "gumps/Desktop.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "gumps/WindowClicks.h"
#include "login/IconSlots.h"
#include "net/ClientSock.h"
#include "net/PacketBuilders.h"
#include "render/Blitters.h"
#include "world/Mobiles.h"

#include <algorithm>

CFightingGump* g_pFightingGump = nullptr;

namespace {

constexpr int kSliderX = 92, kSliderY[2] = {107, 150}, kTrackEnd = 197, kThumbArt = 2117, kThumbPressedArt = 2118;
constexpr int kStyle1X = 151, kStyle0X = 85, kRadioY = 64;
constexpr int kStyle1Art = 2111, kStyle0Art = 2114;
constexpr int kCloseArt = 2119, kApplyArt = 2122, kDefaultArt = 2125, kOkArt = 2128;

struct ArrowRect {
    int x0, y0, x1, y1;
};
// Left and right of each slider, both corners included.
constexpr ArrowRect kLeftArrow[2] = {{81, 108, 91, 121}, {81, 150, 91, 164}};
constexpr ArrowRect kRightArrow[2] = {{198, 108, 206, 121}, {198, 150, 206, 164}};

// The button callbacks come through here, so a null, dead or different gump turns into null before
// the static_cast.
CFightingGump* fightingOf(CGump* g) {
    return g && MemoryManager::isLive(g) && g->IsFightingGump() ? static_cast<CFightingGump*>(g) : nullptr;
}

void onClose(CGump* g) {
    if (fightingOf(g)) CGumpManager::DeleteGump(g);
}

void onApply(CGump* g) {
    if (CFightingGump* f = fightingOf(g)) f->Apply();
}

void onDefault(CGump* g) {
    if (CFightingGump* f = fightingOf(g)) f->SetDefault();
}

void onOk(CGump* g) {
    if (CFightingGump* f = fightingOf(g)) {
        // Apply comes first because it reads the radios and thumbs, which go with the window.
        f->Apply();
        CGumpManager::DeleteGump(f);
    }
}

// The slider and direction are template arguments because a button callback receives nothing but
// the gump; each arrow gets its own instance.
template <int Slider, int Dx>
void onArrow(CGump* g) {
    if (CFightingGump* f = fightingOf(g)) f->StepSlider(Slider, Dx);
}

// An art button with its pressed and hover arts at the next two numbers.
CButtonGump* addArtButton(CGump* parent, int x, int y, int kind, int state, ButtonCallback callback, int art) {
    auto* b = new CButtonGump(x, y, parent, kind, state, callback, art, art + 1, 0);
    b->hoverArt = art + 2;
    b->AddToParent(parent);
    return b;
}

void addArrow(CGump* parent, const ArrowRect& r, ButtonCallback callback) {
    auto* b = new CButtonGump(r.x0, r.y0, r.x1, r.y1, parent, CButtonGump::Repeat, 0, callback, 0);
    b->AddToParent(parent);
}

// The frame bitmap of an art, or null when the art is missing.
FrameBitmap* artFrame(int artId) {
    int w = 0, h = 0;
    GetGumpArtSize(artId, w, h);
    if (w <= 0 || h <= 0) return nullptr;
    FrameBitmap* bitmap = AllocFrameBitmap(w, h);
    if (bitmap) DrawGumpArt(BlitSpanCopy, artId, 0, 0, bitmap->Pixels(), w, h);
    return bitmap;
}

CGump* openWindow() { return g_pFightingGump; }

CGump* makeWindow(int x, int y) {
    // A desktop file holding the record twice keeps the later window.
    CGumpManager::DeleteGump(g_pFightingGump);
    return new CFightingGump(x, y);
}

} // namespace

void RegisterFightingGump() {
    DesktopWindows& hooks = GetDesktopWindows();
    hooks.fightingWindow = &openWindow;
    hooks.makeFighting = &makeWindow;
}

void SendWarMode(int style, int value1, int value2) {
    if (!pPlayerObject || !MemoryManager::isLive(pPlayerObject) || !g_pClientSock) return;
    std::uint8_t packet[8];
    const int n = BuildWarMode(packet, static_cast<std::uint8_t>(pPlayerObject->warMode),
                               static_cast<std::uint8_t>(style), static_cast<std::uint8_t>(value1),
                               static_cast<std::uint8_t>(value2));
    if (n > 0) g_pClientSock->Send(std::span<std::uint8_t>(packet, static_cast<std::size_t>(n)));
}

CFightingGump::CFightingGump(int px, int py) : CGump(px, py, nullptr, 2, 0, 0) {
    name = "fightingstyle gump";
    g_pFightingGump = this;
    GetGumpArtSize(kFrameArt, width, height);
    stride = width;
    frames[0] = artFrame(kFrameArt);
    frames[1] = artFrame(kMinimizedArt);
    GetGumpArtSize(kMinimizedArt, minimizedWidth, minimizedHeight);

    // Any stored style other than 1 is shown as style 0: its radio is lit and the thumbs are
    // hidden.
    const int style = CApp::fightingStyle[0];
    for (int i = 0; i < 2; ++i) {
        auto* thumb = new CThumbGump(kSliderX, kSliderY[i], false, kTrackEnd, this, kThumbArt);
        thumb->hoverArt = kThumbPressedArt;
        thumb->AddToParent(this);
        placed_[i].value = CApp::fightingStyle[1 + i];
        thumb->SetPosition(placed_[i].value, 100);
        thumb->visible = style == 1;
        sliders[i] = thumb;
    }
    addArrow(this, kLeftArrow[0], &onArrow<0, -1>);
    addArrow(this, kRightArrow[0], &onArrow<0, 1>);
    addArrow(this, kLeftArrow[1], &onArrow<1, -1>);
    addArrow(this, kRightArrow[1], &onArrow<1, 1>);
    style1Radio = addArtButton(this, kStyle1X, kRadioY, CButtonGump::Toggle, style == 1 ? 1 : 0, nullptr, kStyle1Art);
    style0Radio = addArtButton(this, kStyle0X, kRadioY, CButtonGump::Toggle, style == 1 ? 0 : 1, nullptr, kStyle0Art);
    auto* minimize = new CButtonGump(254, 20, 277, 44, this, CButtonGump::FireOnRelease, 0, &MinimizeGump, 0);
    minimize->AddToParent(this);
    addArtButton(this, 25, 177, CButtonGump::FireOnRelease, 0, &onClose, kCloseArt);
    addArtButton(this, 88, 178, CButtonGump::FireOnRelease, 0, &onApply, kApplyArt);
    addArtButton(this, 151, 177, CButtonGump::FireOnRelease, 0, &onDefault, kDefaultArt);
    addArtButton(this, 213, 177, CButtonGump::FireOnRelease, 0, &onOk, kOkArt);
}

CFightingGump::~CFightingGump() {
    // A window destroyed after its successor was built must not clear the successor's pointer.
    if (g_pFightingGump == this) g_pFightingGump = nullptr;
    FreeFrames("fighting frame pBMP", "fighting framedata");
}

int CFightingGump::ChosenStyle() const { return style1Radio && style1Radio->currentFrame == 1 ? 1 : 0; }

// An untouched slider returns the stored value, because whole pixels can't express every one: on a
// track of 90 pixels, offset 89 gives 8900 / 90 = 98 and offset 90 gives 100, so 99 would be lost.
int CFightingGump::SliderValue(int i) const {
    const CThumbGump* thumb = sliders[i];
    if (!placed_[i].moved) return placed_[i].value;
    // The thumb's own range, so that the end of its track gives 100.
    const int range = thumb->maxX - thumb->minX;
    return range > 0 ? (thumb->x - thumb->minX) * 100 / range : 0;
}

void CFightingGump::Apply() {
    const int style = ChosenStyle(), value1 = SliderValue(0), value2 = SliderValue(1);
    CApp::fightingStyle[0] = static_cast<std::uint8_t>(style);
    CApp::fightingStyle[1] = static_cast<std::uint8_t>(value1);
    CApp::fightingStyle[2] = static_cast<std::uint8_t>(value2);
    SendWarMode(style, value1, value2);
}

// The frame is set first because OnControlChanged takes a button that is not at frame 1 for one
// just clicked off, and would return without clearing the other radio. The slider values stay as
// they are.
void CFightingGump::SetDefault() {
    style0Radio->currentFrame = 1;
    OnControlChanged(style0Radio);
}

void CFightingGump::StepSlider(int i, int dx) {
    CThumbGump* thumb = sliders[i];
    if (!thumb->visible) return;
    const int nx = std::clamp(thumb->x + dx, thumb->minX, std::max(thumb->minX, thumb->maxX));
    // At an end of the track the step changes nothing, and an unmoved slider keeps its exact
    // value.
    if (nx == thumb->x) return;
    thumb->x = nx;
    placed_[i].moved = true;
}

void CFightingGump::OnThumbMove(int, int, CGump* thumb) {
    for (int i = 0; i < 2; ++i)
        if (thumb == sliders[i]) placed_[i].moved = true;
}

void CFightingGump::OnControlChanged(CGump* control) {
    const bool isButton = control && control->IsButtonGump();
    if (isButton && control->currentFrame != 1) {
        // A radio button is not cleared by clicking it.
        control->currentFrame = 1;
        return;
    }
    // Clears the frame of every other child button, the other radio among them; ChosenStyle below
    // reads style1Radio, so this has to come before it.
    for (CGump* child = firstChild; child; child = child->nextSibling)
        if (child != control && child->IsButtonGump()) child->currentFrame = 0;
    const bool sliding = ChosenStyle() == 1;
    for (CThumbGump* thumb : sliders) thumb->visible = sliding;
}

void CFightingGump::Draw(const ScreenRect& clip) {
    // Falls back to the full frame when the minimized bitmap is missing. IsPointInside repeats the
    // choice because FramePixelHit tests whatever currentFrame names.
    currentFrame = minimized && Frame(1) ? 1 : 0;
    DrawCurrentFrame(this, clip);
}

bool CFightingGump::IsPointInside(int px, int py) {
    currentFrame = minimized && Frame(1) ? 1 : 0;
    return FramePixelHit(*this, px, py);
}

void CFightingGump::OnLButtonDown(int px, int py) {
    BringToFront(false);
    pressX = px;
    pressY = py;
    click.Press(px, py);
}

void CFightingGump::HandleMouseDrag(int px, int py) {
    ResetCursorForType(0);
    // Past the threshold, clearing state takes the press out of the click count, so the release
    // ends a drag and not a double click.
    if (click.state != 0 && !click.dragStarted && click.MovedAway(px, py)) {
        click.dragStarted = true;
        click.state = 0;
    }
    // The window follows from the first pixel, before the threshold counts it as a drag;
    // subtracting the press point keeps the grabbed spot under the mouse.
    if (click.held) MoveBy(px - pressX, py - pressY, true);
}

// The result is ignored; the call is needed to expire a pending click, or a much later press would
// count as the second of a double click.
void CFightingGump::HandleMouseTick() { click.OnTick(); }

void CFightingGump::OnLButtonUp(int, int) {
    const bool dragged = click.Release();
    if (!dragged && click.state == 2) {
        click.state = 0;
        if (minimized) RestoreGump(this);
    }
    MouseManager::SetCapture(nullptr);
}

void CFightingGump::OnRButtonUp(int, int) {
    MouseManager::SetCapture(nullptr);
    CGumpManager::DeleteGump(this);
}
