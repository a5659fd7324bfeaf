/*
 * Keeps a composed picture of the container in frame 0 and blits it when the window is drawn. Item
 * changes either recompose a clipped rectangle at once or are merged into one marked rectangle
 * that the next Draw or IsPointInside composes. Mouse input picks an item through ItemAtPoint, and
 * the remembered hovered item is then highlighted, picked up, clicked or used as the click timing
 * decides. A drop only sends a request to the server; it does not move the item here. Container
 * and window refer to each other through openGump and owner, so the owner is tested for being live
 * before it is used.
 */
#include "windows/ContainerGump.h"

#include "audio/SoundManager.h"
#include "core/CApp.h"
#include "core/Config.h"
#include "core/MemoryManager.h"
#include "core/Utilities.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "login/IconSlots.h"
#include "net/ClientSock.h"
#include "net/PacketBuilders.h"
#include "platform/window.h"
#include "render/Blitters.h"
#include "windows/TradeGump.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/Objects.h"
#include "world/TileData.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <cstdint>

CContainerGump* g_pWornContainerGump = nullptr;
bool CContainerGump::ContainerDrawLock = false;
int CContainerGump::AnimationInterval = 20;

namespace {

constexpr int kWornContainerLayer = 29;
// Already an index into the hue table, so it skips the minus one that item hues get in hueEntry.
constexpr int kHoverHue = 53;
constexpr int kFleshArt = 24871; // the art id that replaces censored flesh
constexpr std::uint32_t kWearable = 0x400000, kPartialHue = 0x40000;

// One row joins a group of container arts to its opening and closing sound. Unused places in arts
// stay 0, so 0 cannot be listed as an art.
struct ArtSounds {
    int arts[9];
    int open, close;
};
constexpr ArtSounds kSounds[] = {
    {{60, 61}, 72, 88},
    {{62, 72, 77, 81}, 47, 46},
    {{63, 65}, 79, 88},
    {{66, 67, 68, 73, 74, 75, 76, 78, 79}, 45, 44},
};

// The zero test matters: rows with fewer than nine arts are padded with zeros, and art 0 would
// otherwise match the first row and get sounds 72 and 88.
const ArtSounds* soundsOf(int art) {
    for (const ArtSounds& s : kSounds)
        for (const int a : s.arts)
            if (a != 0 && a == art) return &s;
    return nullptr;
}

void playSound(int sound) {
    // A negative number is the lookup's answer for an art without sounds.
    if (sound >= 0) SoundManager::PlaySound(sound, 0, 0, false, 0, false);
}

// With these two arts the contained items are drawn, measured and hit-tested as gump art instead
// of item art.
bool isGumpItemsArt(int art) { return art == CContainerGump::kGumpItemsArt || art == CContainerGump::kGumpItemsArt2; }

// Hair and beard pieces: worn on layer 11 or 16.
bool isHairOrBeard(const CObj* item) {
    const int g = item->EffectiveGraphic();
    // Graphics from 0x4000 up are turned away before the lookup, so the tile table is only asked
    // here for indexes below that.
    if (g >= 0x4000) return false;
    const ItemTileRecord& t = TileData::Item(g);
    return (t.flags & kWearable) && (t.quality == 11 || t.quality == 16);
}

// The hue table entry of an item, or -1 for its own colours.
int hueEntry(const CObj* item, bool hovered) {
    if (hovered) return kHoverHue;
    if (item->hue == 0) return -1;
    // Item hues count from 1 and the table from 0: hue 34 takes entry 33. Hues above 60000 all
    // take entry 1.
    return item->hue > 60000 ? 1 : item->hue - 1;
}

// A non-null pointer may still refer to a freed object, so both tests are needed before any member
// is read.
bool liveObject(const CObj* o) { return o && MemoryManager::isLive(o); }

// A window needs its container: a request for nothing (or a non-container) opens none.
CGump* openContainer(const GumpOpenRequest& r) {
    if (!liveObject(r.owner) || !r.owner->IsContainerLike()) return nullptr;
    return new CContainerGump(r.x, r.y, r.parent, r.owner, r.id == 60 ? 2 : 1, r.artWidth, r.artHeight, r.id);
}

// A bark gump shown over an item of this window.
bool isBarkOf(const CGump* bark, const CGump* window) { return bark->IsBarkGump() && bark->BarkOwnerGump() == window; }

} // namespace

int ContainerOpenSound(int art) {
    const ArtSounds* s = soundsOf(art);
    return s ? s->open : -1;
}

int ContainerCloseSound(int art) {
    const ArtSounds* s = soundsOf(art);
    return s ? s->close : -1;
}

void RegisterContainerGump() { CGumpManager::RegisterContainerOpener(&openContainer); }

// Builds frame 0 and, for art 60, the icon in frame 1, then composes the contents and plays the
// opening sound. The container learns of its window through openGump before anything is drawn.
CContainerGump::CContainerGump(int px, int py, CGump* parentWindow, CObj* c, int count, int w, int h, int gumpArt)
    : CGump(px, py, c, count, w, h) {
    (void)parentWindow; // the caller links the window
    name = "container gump";
    containerArt = gumpArt;
    topMargin = gumpArt == kGumpItemsArt ? 20 : 0;
    if (CContainerObj* holder = container()) holder->openGump = this;
    stride = width;
    // The margin must be in height before the pictures are sized. For art 2330 a height of 200
    // becomes 220, and DrawContents puts the art from row 20 down.
    height += topMargin;
    MakeFrame(0);
    // Has a cell for each frame pixel, indexed as row * width + column, so DrawContents can use
    // the same index in both pictures.
    items555_.assign(static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0), 0);
    if (gumpArt == 60 && frameCount > 1) {
        int iw = 0, ih = 0;
        GetGumpArtSize(80, iw, ih);
        // The icon has its own size, so the frame made with the window's size is replaced by one
        // that fits art 80.
        FreeFrameBitmap(frames[1], "frame pBMP");
        frames[1] = AllocFrameBitmap(iw, ih);
        if (frames[1]) DrawGumpArt(BlitSpanCopy, 80, 0, 0, frames[1]->Pixels(), iw, ih);
        minimizedWidth = iw;
        minimizedHeight = ih;
        auto* button = new CButtonGump(103, 161, 123, 180, this, CButtonGump::FireOnRelease, 0, &MinimizeGump, 0);
        button->AddToParent(this);
    }
    // DrawContents takes included corners, hence the minus one on both sides.
    DrawContents({0, 0, width - 1, height - 1});
    if (owner && liveObject(owner) && owner->IsServerObject()) {
        const auto* item = static_cast<const CDynamicObj*>(owner.get());
        // Only layer 29 directly on the player counts. A second such window takes the pointer
        // over, which is why the destructor compares it with this.
        if (item->layer == kWornContainerLayer && pPlayerObject && item->parent == pPlayerObject)
            g_pWornContainerGump = this;
    }
    playSound(ContainerOpenSound(containerArt));
}

CContainerGump::~CContainerGump() {
    // The world may destroy a trade container before its trade window.
    if (tradeLink && MemoryManager::isLive(tradeLink) && tradeLink->IsTradeGump())
        static_cast<CTradeGump*>(tradeLink)->ForgetContainerWindow(this);
    for (CGump* g = CGumpManager::frontGump; g;) {
        // The sibling is read first because deleting g takes it out of the list being walked.
        CGump* next = g->nextSibling;
        if (isBarkOf(g, this)) CGumpManager::DeleteGump(g);
        g = next;
    }
    CContainerObj* holder = container();
    ContainerDrawLock = true;
    // A corpse keeps its contents when its window closes; other containers lose theirs. The lock
    // around this stops each removed item from composing a picture that is about to go.
    if (holder && !holder->IsCorpse()) holder->DeleteContents();
    ContainerDrawLock = false;
    SetHovered(nullptr);
    if (g_pWornContainerGump == this) {
        g_pWornContainerGump = nullptr;
        if (holder) {
            // holder was fetched before owner is cleared, since container() returns null from then
            // on and Release still needs the object.
            holder->openGump = nullptr;
            owner = nullptr;
            holder->Release();
        }
    }
    playSound(ContainerCloseSound(containerArt));
}

// Looks the container up anew on each call, so a caller must expect null as soon as the object has
// been freed.
CContainerObj* CContainerGump::container() const {
    if (!liveObject(owner) || !owner->IsContainerLike()) return nullptr;
    return static_cast<CContainerObj*>(owner.get());
}

bool CContainerGump::ItemRect(const CObj* item, ScreenRect& r) const {
    const int ix = item->location.x, iy = item->location.y;
    int w = 0, h = 0;
    if (isGumpItemsArt(containerArt)) {
        // The item's graphic less the base gives the gump art: graphic 11400 is measured as gump
        // 31.
        GetGumpArtSize(item->EffectiveGraphic() - kGumpItemArtBase, w, h);
    } else {
        const ArtItem art = GetArtItem(item->GetArt());
        const SpriteSize size = GetRleSpriteSize(art);
        w = size.width;
        h = size.height;
        // A double pile is drawn twice, the second time 5 pixels right and down. A 30x20 sprite at
        // (40, 50) then covers up to (75, 75) instead of (70, 70).
        if (w > 0 && h > 0 && item->IsDoublePile()) {
            w += 5;
            h += 5;
        }
    }
    if (w <= 0 || h <= 0) return false;
    r = {ix, iy, ix + w, iy + h};
    return true;
}

void CContainerGump::DrawItem(const CObj* item, const ScreenRect& clip, Color16* target) {
    const bool hovered = item == Hovered();
    const int entry = hueEntry(item, hovered);
    const int ix = item->location.x, iy = item->location.y;
    if (isGumpItemsArt(containerArt)) {
        // The hue is shared blitter state, so it has to be set before the keyed blit that reads
        // it.
        if (entry >= 0) SetCurrentHue(entry);
        DrawGumpArtClipped(entry >= 0 ? BlitSpanHueKeyed : BlitSpanCopy, item->EffectiveGraphic() - kGumpItemArtBase,
                           clip, ix, iy, Frame(0)->Pixels(), width, height);
        return;
    }
    int artId = item->GetArt();
    if (cfg::CensorFlesh && item->IsCensorFlesh()) artId = kFleshArt;
    const ArtItem art = GetArtItem(artId);
    if (art.empty()) return;
    BlitSpanFunc span = BlitSpanCopy;
    // Blood censoring comes before any hue, the hover hue included, so a censored item does not
    // light up under the mouse.
    if (cfg::CensorBlood && item->IsCensorBlood()) {
        span = BlitSpanCensorBlood;
    } else if (entry >= 0) {
        SetCurrentHue(entry);
        // A hovered item is hued as a whole even if its tile asks for partial hue, so the
        // highlight covers all of it.
        span = (item->GetTileFlags() & kPartialHue) && !hovered ? BlitSpanPartialHueKeyed : BlitSpanHueKeyed;
    }
    // Both possible targets have rows of width pixels, so the same row length fits the frame and
    // the 5:5:5 picture.
    SetBlitTarget(target, width);
    BlitRleSpriteClipped(span, art, clip, ix, iy);
    if (item->IsDoublePile()) BlitRleSpriteClipped(span, art, clip, ix + 5, iy + 5);
}

// Clears the clip, draws the container art and then the items over it. Nothing is composed while
// the lock is up or when frame 0 does not exist.
void CContainerGump::DrawContents(const ScreenRect& r) {
    FrameBitmap* bitmap = Frame(0);
    if (ContainerDrawLock || !bitmap) return;
    ScreenRect clip;
    // Turns included corners into an exclusive clip: {10, 10, 19, 19} becomes 10 to 20 on both
    // axes, which is 10x10 pixels.
    RectIntersect({r.left, r.top, r.right + 1, r.bottom + 1}, {0, 0, bitmap->width, bitmap->height}, clip);
    // A window with a top margin is always composed whole, whatever rectangle was asked for.
    if (topMargin) clip = {0, 0, bitmap->width, bitmap->height};
    if (clip.right <= clip.left || clip.bottom <= clip.top) return;
    ++compositions;
    // A composition of the whole frame also covers whatever was marked, so the pending mark is
    // dropped.
    if (clip == ScreenRect{0, 0, bitmap->width, bitmap->height}) marked_ = false;
    Color16* pixels = bitmap->Pixels();
    // Without clearing, old item pixels would show through where the container art has transparent
    // ones.
    for (int row = clip.top; row < clip.bottom; ++row)
        std::fill_n(pixels + static_cast<std::ptrdiff_t>(row) * bitmap->width + clip.left, clip.right - clip.left, 0);
    DrawGumpArtClipped(BlitSpanCopy, containerArt, clip, 0, topMargin, pixels, bitmap->width, bitmap->height);
    const CContainerObj* holder = container();
    if (!holder) return;
    // Item art is drawn in 5:5:5; in 5:6:5 it goes through a picture of its own and is widened.
    const bool widen = cfg::use565 && !isGumpItemsArt(containerArt);
    Color16* target = widen ? items555_.data() : pixels;
    if (widen)
        for (int row = clip.top; row < clip.bottom; ++row)
            std::fill_n(target + static_cast<std::ptrdiff_t>(row) * width + clip.left, clip.right - clip.left, 0);
    // Runs from tail to head, so the head of the list ends on top. ItemAtPoint searches the other
    // way and thus finds the item that is seen.
    for (const CObj* item = holder->contents.tail; item; item = decltype(holder->contents)::Prev(item))
        if (!isHairOrBeard(item)) DrawItem(item, clip, target);
    if (!widen) return;
    for (int row = clip.top; row < clip.bottom; ++row)
        for (int col = clip.left; col < clip.right; ++col) {
            const std::ptrdiff_t i = static_cast<std::ptrdiff_t>(row) * width + col;
            // A zero cell holds no item pixel, so the container art already in the frame stays
            // there.
            if (target[i]) pixels[i] = Widen555To565(target[i]);
        }
}

bool CContainerGump::ItemArea(const CObj* item, ScreenRect& r) const {
    // While contents are loading no item has an area, so calls to redraw or mark it do nothing.
    if (!item || CObjectManager::contentsLoading || !ItemRect(item, r)) return false;
    // Keeps a coordinate between 0 and hi - 1. In a window 100 wide, an item covering 90 to 120
    // gives 90 to 99. The inner max keeps the bounds in order for a size of 0.
    const auto clampTo = [](int v, int hi) { return std::clamp(v, 0, std::max(hi - 1, 0)); };
    r = {clampTo(r.left, width), clampTo(r.top, height), clampTo(r.right - 1, width), clampTo(r.bottom - 1, height)};
    return true;
}

void CContainerGump::RedrawItemArea(CObj* item) {
    ScreenRect r;
    if (ItemArea(item, r)) DrawContents(r);
}

// Uses the position the item has now, so an item that moves has to be marked at its old place as
// well as at its new one.
void CContainerGump::MarkItemArea(CObj* item) {
    ScreenRect r;
    if (!ItemArea(item, r)) return;
    if (marked_) {
        // Several marks grow into one box: {10, 10, 20, 20} and {50, 5, 60, 15} become {10, 5, 60,
        // 20}, which may take in unchanged pixels between them.
        r = {std::min(r.left, markedArea_.left), std::min(r.top, markedArea_.top),
             std::max(r.right, markedArea_.right), std::max(r.bottom, markedArea_.bottom)};
    }
    markedArea_ = r;
    marked_ = true;
}

void CContainerGump::ComposeMarked() {
    // While the lock is up the mark is kept, so the area is still composed at a later drawing.
    if (!marked_ || ContainerDrawLock) return;
    marked_ = false;
    DrawContents(markedArea_);
}

// A point hits only where the art has a non-zero pixel, so a click through a transparent hole
// reaches the item beneath.
bool CContainerGump::HitsItem(const CObj* item, int x, int y) const {
    const int ix = item->location.x, iy = item->location.y;
    if (isGumpItemsArt(containerArt)) {
        const int art = item->EffectiveGraphic() - kGumpItemArtBase;
        int w = 0, h = 0;
        GetGumpArtSize(art, w, h);
        return x >= ix && y >= iy && x < ix + w && y < iy + h && GetGumpArtPixel(art, x - ix, y - iy) != 0;
    }
    const ArtItem art = GetArtItem(item->GetArt());
    const SpriteSize size = GetRleSpriteSize(art);
    if (size.width <= 0 || size.height <= 0) return false;
    // The offset lets one test serve both copies of a double pile, each with its own corner.
    const auto hit = [&](int ox, int oy) {
        return x >= ox && y >= oy && x <= ox + size.width - 1 && y <= oy + size.height - 1 &&
               GetRleSpritePixel(art, x - ox, y - oy) != 0;
    };
    return hit(ix, iy) || (item->IsDoublePile() && hit(ix + 5, iy + 5));
}

CObj* CContainerGump::ItemAtPoint(int x, int y) {
    if (x < 0 || y < 0 || x >= width || y >= height) return nullptr;
    CContainerObj* holder = container();
    if (!holder) return nullptr;
    // Starts at the head, the item drawn last. Hair and beard pieces are passed over here just as
    // they are in drawing.
    for (CObj* item = holder->contents.head; item; item = decltype(holder->contents)::Next(item))
        if (!isHairOrBeard(item) && HitsItem(item, x, y)) return item;
    return nullptr;
}

CObj* CContainerGump::Hovered() const {
    // Liveness alone would accept a new object placed in the freed slot, so the serial noted by
    // SetHovered must match too. Objects without a serial are not reported as hovered.
    if (!hovered_ || !MemoryManager::isLive(hovered_) || !hovered_->IsServerObject() ||
        static_cast<const CDynamicObj*>(hovered_)->serial != hoveredSerial_)
        return nullptr;
    return hovered_;
}

void CContainerGump::SetHovered(CObj* item) {
    hovered_ = item;
    hoveredSerial_ = item && item->IsServerObject() ? static_cast<const CDynamicObj*>(item)->serial : 0;
}

void CContainerGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    ComposeMarked();
    // Falls back to the full picture when a minimized window has no icon frame.
    currentFrame = minimized && Frame(1) ? 1 : 0;
    BlitFrame(Frame(currentFrame), clip, true);
}

bool CContainerGump::IsPointInside(int x, int y) {
    // The hit test needs the same finished picture and the same frame choice as Draw, so both are
    // settled first.
    ComposeMarked();
    currentFrame = minimized && Frame(1) ? 1 : 0;
    return FramePixelHit(*this, x, y);
}

void CContainerGump::Front() {
    // A window inside another one has no place of its own in the order, so the outer window is
    // raised.
    CGump& front = parent ? *parent : *this;
    front.BringToFront(false);
}

void CContainerGump::HandleMouseMove(int x, int y) {
    if (!minimized && CApp::IsTargeting())
        MouseManager::SetCursor(19);
    else
        ResetCursorForType(0);
    if (minimized) return;
    CObj* now = ItemAtPoint(x, y);
    // Moves within the same item, or over empty ground, cost no drawing.
    if (now == Hovered()) return;
    CObj* old = Hovered();
    // DrawItem asks Hovered() for the highlight, so the new item must be set before either area is
    // redrawn; otherwise the old one would stay lit.
    SetHovered(now);
    if (old) RedrawItemArea(old);
    if (now) RedrawItemArea(now);
}

void CContainerGump::HandleMouseMoveAway() {
    CObj* old = Hovered();
    SetHovered(nullptr);
    if (old) RedrawItemArea(old);
}

void CContainerGump::OnLButtonDown(int x, int y) {
    Front();
    click.Press(x, y);
    // An icon has no items to press, and a null hover is what lets HandleMouseDrag move the
    // window.
    SetHovered(minimized ? nullptr : ItemAtPoint(x, y));
}

void CContainerGump::HandleMouseDrag(int x, int y) {
    if (!click.held) return;
    if (Hovered()) {
        // Over an item the drag starts once, and only after the mouse has left the press point far
        // enough; small jitters remain a click.
        if (click.state == 0 || click.dragStarted || !click.MovedAway(x, y)) return;
        click.dragStarted = true;
        click.state = 0;
        PickUpHovered();
        return;
    }
    CGump& moved = parent ? *parent : *this;
    moved.MoveBy(x - click.pressX, y - click.pressY, true);
}

void CContainerGump::PickUpHovered() {
    // The other trader's items cannot be taken, and dropping the hover keeps later steps of this
    // press from acting on them.
    if (tradeLink && !tradeOwnSide) {
        SetHovered(nullptr);
        return;
    }
    if (!Hovered() || CObjectManager::holding || (pPlayerObject && pPlayerObject->IsGhost())) return;
    if (!Hovered()->IsServerObject()) return;
    CObjectManager::GetObject(static_cast<CDynamicObj*>(Hovered()), 0);
    // The press ends with the pick-up, so further drag events stop at the held test instead of
    // moving the window.
    click.held = false;
    click.dragStarted = false;
    click.state = 0;
}

void CContainerGump::SingleClickHovered() {
    if (!Hovered() || !Hovered()->IsServerObject()) return;
    auto* item = static_cast<CDynamicObj*>(Hovered());
    // During targeting the item is the answer to the open target, and no click request goes out.
    if (CApp::IsTargeting() && CApp::HasTargetCallback()) {
        CApp::CompleteTarget(item, item->location.x, item->location.y, item->location.z);
        return;
    }
    SendSerialRequest(&BuildSingleClick, item->serial);
}

void CContainerGump::HandleMouseTick() {
    switch (click.OnTick()) {
    case ClickTiming::Tick::StartDrag:
        // A pick-up can also begin from the timing alone, without the movement HandleMouseDrag
        // waits for.
        PickUpHovered();
        break;
    case ClickTiming::Tick::SingleClick:
        SingleClickHovered();
        break;
    case ClickTiming::Tick::Nothing:
        break;
    }
}

void CContainerGump::OnLButtonUp(int, int) {
    if (click.Release()) {
        // the press only picked up or moved
    } else if (click.state == 2) {
        // This branch restores an icon or uses the hovered item. Targeting blocks both, while
        // being a ghost blocks only the use.
        click.state = 0;
        if (!CApp::IsTargeting()) {
            if (minimized)
                RestoreGump(this);
            else if (Hovered() && !(pPlayerObject && pPlayerObject->IsGhost()))
                CObjectManager::UseObject(Hovered());
        }
    } else if (!click.suppressed && click.state == 0 && Hovered()) {
        SingleClickHovered();
    }
    click.suppressed = false;
    // Let the mouse go, or the next press anywhere comes back to this window.
    MouseManager::SetCapture(nullptr);
    platform::ReleaseCapture();
}

void CContainerGump::OnRButtonUp(int x, int y) {
    if (parent) {
        // The parent expects its own coordinates: a release at (10, 20) in a window placed at
        // (100, 50) is passed on as (110, 70).
        int px = x + this->x, py = y + this->y;
        parent->OnRButtonUp(px, py);
        return;
    }
    closing = 1;
    MouseManager::SetCapture(nullptr);
    platform::ReleaseCapture();
    // Capture is let go before this, as the window must not be touched once it is deleted.
    CGumpManager::DeleteGump(this);
}

void CContainerGump::Update() {
    if (containerArt != 9) return;
    if (++animationCount < AnimationInterval) return;
    // The interval is shared by all windows, so a new random value also changes when the others
    // flip.
    AnimationInterval = 5 + Random(20);
    animationCount = 0;
    // Switches between 0 and 1, so gump art 69 and 70 take turns, drawn straight onto the composed
    // frame.
    animationFrame ^= 1;
    if (FrameBitmap* bitmap = Frame(0))
        DrawGumpArt(BlitSpanCopy, 69 + animationFrame, 45, 30, bitmap->Pixels(), bitmap->width, bitmap->height);
}

int CContainerGump::DropDraggedItem(int x, int y) {
    Front();
    // The item in hand goes up after the window does, or the raised window would cover it.
    if (CGump* drag = g_pDragGump; drag && MemoryManager::isLive(drag)) drag->BringToFront(false);
    if (tradeLink && !tradeOwnSide) return 0;
    const DraggedItem& d = CObjectManager::pickUp;
    // Without a live drag gump the size stays 0x0, and the drop point is then used as it is.
    int w = 0, h = 0;
    if (CGump* drag = g_pDragGump; drag && MemoryManager::isLive(drag)) {
        w = drag->width;
        h = drag->height;
    }
    std::uint8_t packet[16];
    const auto send = [&](int px, int py, int pz, std::uint32_t into) {
        const int n = BuildDropItem(packet, d.serial, static_cast<std::uint16_t>(px), static_cast<std::uint16_t>(py),
                                    static_cast<std::int8_t>(pz), into);
        if (n > 0) SendWorldPacket(std::span<std::uint8_t>(packet, static_cast<std::size_t>(n)));
        return 1;
    };
    if (CObj* t = ItemAtPoint(x, y); t && t->IsServerObject()) {
        auto* target = static_cast<CDynamicObj*>(t);
        if (t->IsContainerLike()) {
            ScreenRect area;
            GetContainerItemArea(GetContainerGumpID(t->graphic), area);
            // A container item takes the drop only if its own window area could hold the dragged
            // picture; otherwise the drop is refused.
            if (area.right - area.left < w || area.bottom - area.top < h) return 0;
            // No place inside is chosen for a drop onto a container item, so both coordinates go
            // out as 0xFFFF.
            return send(0xFFFF, 0xFFFF, 0, target->serial);
        }
        // Two piles join only if both have an amount and the pile flag and agree in graphic and
        // hue. Otherwise the item is laid into this container at the drop point.
        const bool pile = t->amount != 0 && (TileData::Item(t->EffectiveGraphic()).flags & TileFlags::Pile) &&
                          d.amount != 0 && (d.tileFlags & TileFlags::Pile) && t->graphic == d.graphic &&
                          t->hue == d.hue;
        if (pile) return send(t->location.x, t->location.y, t->location.z, target->serial);
    }
    if (!liveObject(owner) || !owner->IsServerObject()) return 0;
    ScreenRect area;
    GetContainerItemArea(GetContainerGumpID(owner->graphic), area);
    // Centres the item on the pointer and then fits it into the area. With x 100, w 40 and a right
    // edge of 110, px goes from 80 to 70. Left and top are tested last, so they win for an item
    // larger than the area.
    int px = x - w / 2, py = y - h / 2;
    if (px + w > area.right) px = area.right - w;
    if (py + h > area.bottom) py = area.bottom - h;
    if (px < area.left) px = area.left;
    if (py < area.top) py = area.top;
    return send(px, py, 0, static_cast<CDynamicObj*>(owner.get())->serial);
}
