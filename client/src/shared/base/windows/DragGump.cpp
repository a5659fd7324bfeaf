/*
 * Runs the small window that follows the mouse while an item, or a plain gump picture, is being
 * dragged. A constructor builds the picture, then places the window centred on the pointer with
 * the mouse captured. Moves carry it along and keep a worn-item preview on the paperdoll
 * underneath. Releasing the left button finds the gump below, picks a handler for its kind and
 * sends the matching packet; the result decides whether the window stays, stays with a refusal
 * sound, or is deleted. The dragged item is shared state in CObjectManager::pickUp, and the
 * destructor ends the holding state.
 */
#include "windows/DragGump.h"

#include "audio/SoundManager.h"
#include "core/CApp.h"
#include "core/Config.h"
#include "core/MemoryManager.h"
#include "core/Utilities.h"
#include "gumps/GumpManager.h"
#include "gumps/MapGump.h"
#include "gumps/MouseManager.h"
#include "net/ClientSock.h"
#include "net/PacketBuilders.h"
#include "platform/window.h"
#include "render/Blitters.h"
#include "render/DrawManager.h"
#include "render/GraphicManager.h"
#include "windows/ContainerGump.h"
#include "windows/PaperdollGump.h"
#include "world/MapManager.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/Objects.h"
#include "world/TileData.h"
#include "world/WorldSeams.h"

#include <cstdlib>

namespace {

constexpr int kRefusalSound = 81;
// Graphics in this range are drawn from gump art instead of item art: 13700 becomes gump 2331 and
// 13729 becomes 2360.
constexpr int kFirstGumpGraphic = 13700, kLastGumpGraphic = 13729, kGumpGraphicOffset = 11369;
constexpr int kFleshArt = 24871;
constexpr int kFallbackArt = 0x4000;
constexpr int kPileOffset = 5;
// Measured in tiles on each axis separately, so a drop three tiles away diagonally is still in
// reach.
constexpr int kGroundReach = 3;
// Sent as x and y when the item goes to an object and not to a chosen spot.
constexpr std::uint16_t kNoPlace = 0xFFFF;
constexpr std::uint32_t kGround = 0xFFFFFFFF;

bool live(const CGump* g) { return g && MemoryManager::isLive(g); }

// A builder result of zero or less means there is nothing to send.
void send(std::span<std::uint8_t> buffer, int length) {
    if (length > 0) SendWorldPacket(buffer.first(static_cast<std::size_t>(length)));
}

void sendDrop(int x, int y, int z, std::uint32_t container) {
    std::uint8_t packet[16];
    send(packet, BuildDropItem(packet, CObjectManager::pickUp.serial, static_cast<std::uint16_t>(x),
                               static_cast<std::uint16_t>(y), static_cast<std::int8_t>(z), container));
}

// The cast is unchecked, so the caller must already know that the object carries a serial.
std::uint32_t serialOf(const CObj* o) { return static_cast<const CDynamicObj*>(o)->serial; }

// A pile under the point takes the dragged pile when both are the same kind.
bool matchingPile(const CObj* o, const DraggedItem& d) {
    return o->amount != 0 && (TileData::Item(o->EffectiveGraphic()).flags & TileFlags::Pile) && d.amount != 0 &&
           (d.tileFlags & TileFlags::Pile) && o->graphic == d.graphic && o->hue == d.hue;
}

// The art of the dragged graphic: coins by amount, censored flesh replaced, a missing art the fallback.
ArtItem itemArt(const DraggedItem& d) {
    // Coins step through three pictures: amounts up to 1 use the base art, 2 to 5 the next, 6 and
    // more the third.
    int artId = 0x4000 + d.graphic;
    if (IsCoinGraphic(d.graphic))
        artId += d.amount <= 1 ? 0 : d.amount <= 5 ? 1 : 2;
    else if (cfg::CensorFlesh && IsCensorFleshGraphic(d.graphic))
        artId = kFleshArt;
    const ArtItem art = GetArtItem(artId);
    const SpriteSize size = GetRleSpriteSize(art);
    return size.width > 0 && size.height > 0 ? art : GetArtItem(kFallbackArt);
}

// Besides choosing the span function this may set the current hue, which is global, so call it
// just before blitting.
BlitSpanFunc itemSpan(const DraggedItem& d) {
    if (cfg::CensorBlood && IsCensorBloodGraphic(d.graphic)) return BlitSpanCensorBlood;
    if (d.hue == 0) return BlitSpanCopy;
    // An entry past the hue table (flag bits kept with a small number) draws unhued.
    SetCurrentHue(d.hue - 1);
    return (d.tileFlags & TileFlags::PartialHue) ? BlitSpanPartialHueKeyed : BlitSpanHueKeyed;
}

// The game view under a screen point (the drag window excluded), the point turned into its
// coordinates; null when another gump or none is there.
CGump* gameViewAt(int& px, int& py, CGump* drag) {
    // px and py change only when a view is returned; on null they are still screen coordinates.
    CGump* under = CGumpManager::GetGumpAt(px, py, drag);
    if (!live(under) || !under->IsMapGump()) return nullptr;
    CGump::ScreenToGumpCoords(under, px, py);
    return under;
}

void playRefusal() { SoundManager::PlaySound(kRefusalSound, 0, 0, false, 0, false); }

} // namespace

CDragGump::CDragGump() : CGump(0, 0, nullptr, 1, 0, 0) {
    name = "drag gump";
    // Must be set before Place, whose closing HandleMouseDrag updates the preview only for a
    // window that carries an item.
    carriesItem_ = true;
    BuildItemPicture(CObjectManager::pickUp);
    Place();
}

CDragGump::CDragGump(int gumpArt) : CGump(0, 0, nullptr, 1, 0, 0) {
    name = "generic drag gump";
    GetGumpArtSize(gumpArt, width, height);
    stride = width;
    if (FrameBitmap* frame = MakeFrame(0)) DrawGumpArt(BlitSpanCopy, gumpArt, 0, 0, frame->Pixels(), width, height);
    Place();
}

CDragGump::~CDragGump() {
    ClearPreview();
    CObjectManager::holding = false;
    // Another drag window may have registered itself since, so the pointer and the capture are
    // given up only if they are still ours.
    if (g_pDragGump == this) g_pDragGump = nullptr;
    if (MouseManager::GetCapture() == this) MouseManager::SetCapture(nullptr);
    platform::ReleaseCapture();
}

void CDragGump::BuildItemPicture(const DraggedItem& d) {
    const int g = d.graphic;
    if (g >= kFirstGumpGraphic && g <= kLastGumpGraphic) {
        const int gumpArt = g - kGumpGraphicOffset;
        GetGumpArtSize(gumpArt, width, height);
        stride = width;
        if (FrameBitmap* frame = MakeFrame(0))
            DrawGumpArt(BlitSpanCopy, gumpArt, 0, 0, frame->Pixels(), width, height);
        return;
    }
    const ArtItem art = itemArt(d);
    const SpriteSize size = GetRleSpriteSize(art);
    // A pile is drawn twice, the second copy 5 pixels right and down, so the frame grows by 5 each
    // way: a 30x20 sprite needs 35x25.
    const bool pile = d.amount > 1 && (TileData::Item(g + d.graphicIncrement).flags & TileFlags::Pile);
    width = size.width + (pile ? kPileOffset : 0);
    height = size.height + (pile ? kPileOffset : 0);
    // Without this an empty sprite in a pile would still leave a 5x5 window.
    if (size.width <= 0 || size.height <= 0) width = height = 0;
    stride = width;
    FrameBitmap* frame = MakeFrame(0);
    if (!frame || width == 0) return;
    const BlitSpanFunc span = itemSpan(d);
    SetBlitTarget(frame->Pixels(), width);
    BlitRleSprite(span, art, 0, 0);
    if (pile) BlitRleSprite(span, art, kPileOffset, kPileOffset);
    // The sprites are blitted as 555 pixels, so in 565 mode the finished frame is converted once,
    // after both copies are down.
    if (!cfg::use565) return;
    Color16* p = frame->Pixels();
    for (std::size_t i = 0, n = static_cast<std::size_t>(width) * height; i < n; ++i) p[i] = Widen555To565(p[i]);
}

void CDragGump::Place() {
    // At most one: the lost connection, 0x27 and the death state find it here.
    g_pDragGump = this;
    int mx = 0, my = 0;
    MouseManager::GetPosition(&mx, &my);
    x = mx - width / 2;
    y = my - height / 2;
    MouseManager::SetCapture(this);
    AddToParent(nullptr);
    ResetCursorForType(0);
    // The point passed is the window's own centre, so nothing moves; the call sets the preview at
    // once, without waiting for the first mouse move.
    HandleMouseDrag(mx - x, my - y);
}

void CDragGump::HandleMouseDrag(int px, int py) {
    // The screen point is taken before MoveBy, because px and py are relative to the window's old
    // place.
    int sx = px, sy = py;
    GumpToScreenCoords(this, sx, sy);
    // Brings the centre back under the pointer: with a width of 40, px 27 moves the window 7 to
    // the right.
    MoveBy(px - width / 2, py - height / 2, false);
    if (carriesItem_) UpdatePreview(CGumpManager::GetGumpAt(sx, sy, this));
    // This window has the capture, so right-button movement is handed on to the game view below.
    if (!rightButtonHeld) return;
    if (CGump* view = gameViewAt(sx, sy, this)) view->HandleMouseDrag(sx, sy);
}

void CDragGump::HandleMouseMove(int px, int py) {
    MouseManager::SetCapture(this);
    HandleMouseDrag(px, py);
}

void CDragGump::OnRButtonDown(int px, int py) {
    rightButtonHeld = 1;
    int sx = px, sy = py;
    GumpToScreenCoords(this, sx, sy);
    if (CGump* view = gameViewAt(sx, sy, this)) {
        // The view is told the pointer's place before the press, as it got no moves while this
        // window held the capture.
        view->HandleMouseMove(sx, sy);
        view->OnRButtonDown(sx, sy);
    }
}

void CDragGump::OnRButtonUp(int px, int py) {
    rightButtonHeld = 0;
    int sx = px, sy = py;
    GumpToScreenCoords(this, sx, sy);
    if (CGump* view = gameViewAt(sx, sy, this)) {
        view->HandleMouseMove(sx, sy);
        view->OnRButtonUp(sx, sy);
    }
}

void CDragGump::HandleMouseTick() {
    if (CGump* view = GraphicManager::pMapGump; live(view)) view->HandleMouseTick();
}

void CDragGump::OnLButtonUp(int px, int py) {
    int sx = px, sy = py;
    GumpToScreenCoords(this, sx, sy);
    switch (DropAt(sx, sy)) {
    case Drop::Nothing:
        break;
    case Drop::Refuse:
        playRefusal();
        break;
    case Drop::Finish:
        // This deletes the window itself, so no member may be touched afterwards.
        CGumpManager::DeleteGump(this);
        break;
    }
}

CDragGump::Drop CDragGump::DropAt(int sx, int sy) {
    CGump* g = CGumpManager::GetGumpAt(sx, sy, this);
    // A greeting card ends the drag wherever it is released; the packet goes out only when a
    // mobile in the game view is under the pointer.
    if (greetingCard && cfg::EnableMessenger) {
        int gx = sx, gy = sy;
        if (gameViewAt(gx, gy, this))
            if (CObj* o = CObjectManager::GetObjAtScreenLoc(gx, gy); o && o->IsMobile()) {
                std::uint8_t packet[16];
                send(packet, BuildPacketBB(packet, serialOf(o)));
            }
        return Drop::Finish;
    }
    // Nothing leaves the drag going silently, while Refuse also leaves it going but plays the
    // sound.
    if (!live(g) || !g->IsDropTarget()) return Drop::Nothing;
    int gx = sx, gy = sy;
    ScreenToGumpCoords(g, gx, gy);
    if (g->IsMapGump()) return DropOnGameView(gx, gy);
    if (g->IsPaperdollGump()) return DropOnPaperdoll(g, gx, gy);
    if (g->IsContainerGump()) {
        const CObj* holder = g->owner;
        if (!holder || !MemoryManager::isLive(holder) || !holder->IsInReach()) return Drop::Refuse;
        return static_cast<CContainerGump*>(g)->DropDraggedItem(gx, gy) ? Drop::Finish : Drop::Refuse;
    }
    if (g->IsSpellbookGump()) {
        const CObj* book = g->owner;
        if (!IsScrollGraphic(CObjectManager::pickUp.graphic) || !book || !MemoryManager::isLive(book) ||
            !book->IsServerObject())
            return Drop::Refuse;
        sendDrop(kNoPlace, kNoPlace, 0, serialOf(book));
        return Drop::Finish;
    }
    return Drop::Refuse;
}

// Only drops the pointer and never touches the paperdoll, unlike ClearPreview, which marks it for
// redraw.
void CDragGump::ForgetPaperdoll(const CGump* paperdoll) {
    if (previewPaperdoll == paperdoll) previewPaperdoll = nullptr;
}

void CDragGump::ClearPreview() {
    if (CPaperdollGump* doll = AsPaperdoll(previewPaperdoll)) {
        doll->pressedLayer = -1;
        doll->mailbagPressed = 0;
        doll->MarkForRedraw();
    }
    previewPaperdoll = nullptr;
}

// The tile's quality is the layer the item is worn on. The preview is set only if that layer is
// valid and free on the wearer, and DropOnPaperdoll relies on this.
void CDragGump::UpdatePreview(CGump* under) {
    CPaperdollGump* doll = AsPaperdoll(under);
    if (!doll) {
        ClearPreview();
        return;
    }
    // Avoids a redraw for every move over the same paperdoll.
    if (doll == previewPaperdoll) return;
    const ItemTileRecord& t = TileData::Item(CObjectManager::pickUp.graphic);
    const CMobile* wearer = doll->OwnerMobile();
    // Over a paperdoll that cannot take the item the preview stays where it was.
    if (!(t.flags & TileFlags::Wearable) || t.quality < 1 || t.quality >= kLayerCount || !wearer ||
        wearer->layers[t.quality])
        return;
    ClearPreview();
    doll->pressedLayer = t.quality;
    doll->MarkForRedraw();
    previewPaperdoll = doll;
}

CDragGump::Drop CDragGump::DropOnPaperdoll(CGump* g, int gx, int gy) {
    CPaperdollGump* doll = AsPaperdoll(g);
    if (!doll) return Drop::Refuse;
    // A worn container under the pointer takes the item first, even when the paperdoll could wear
    // it.
    if (const CDynamicObj* worn = doll->WornItem(doll->LayerAtPoint(gx, gy, true)); worn && worn->IsContainerLike()) {
        sendDrop(kNoPlace, kNoPlace, 0, worn->serial);
        ClearPreview();
        return Drop::Finish;
    }
    const CMobile* wearer = doll->OwnerMobile();
    // Being the previewed paperdoll shows that UpdatePreview accepted the item here, so the layer
    // is not checked again. The test must precede ClearPreview, which resets the pointer.
    if (doll != previewPaperdoll || !wearer) return Drop::Refuse;
    ClearPreview();
    std::uint8_t packet[16];
    send(packet, BuildWearItem(packet, CObjectManager::pickUp.serial,
                               TileData::Item(CObjectManager::pickUp.graphic).quality, wearer->serial));
    return Drop::Finish;
}

// The order of the cases matters: reach is tested before anything else, then a mobile, a container
// and a matching pile take the item themselves. Only land and surfaces pass it on to the ground
// rules.
CDragGump::Drop CDragGump::DropOnGameView(int gx, int gy) {
    CObj* o = CObjectManager::GetObjAtScreenLoc(gx, gy);
    if (!o) return DropOnGround(gx, gy);
    if (!o->IsInReach()) return Drop::Refuse;
    if (o->IsMobile()) {
        sendDrop(kNoPlace, kNoPlace, 0, serialOf(o));
        return Drop::Finish;
    }
    if (o->IsContainerLike()) {
        ScreenRect area;
        GetContainerItemArea(GetContainerGumpID(o->graphic), area);
        // The dragged picture, pile offset included, must fit the container's item area: a 50 wide
        // picture is refused by an area 48 wide.
        if (area.right - area.left < width || area.bottom - area.top < height) return Drop::Refuse;
        sendDrop(kNoPlace, kNoPlace, 0, serialOf(o));
        return Drop::Finish;
    }
    if (o->IsServerObject() && matchingPile(o, CObjectManager::pickUp)) {
        sendDrop(o->location.x, o->location.y, o->location.z, serialOf(o));
        return Drop::Finish;
    }
    if (o->IsLand() || (o->GetTileFlags() & TileFlags::Surface)) return DropOnGround(gx, gy);
    return Drop::Refuse;
}

CDragGump::Drop CDragGump::DropOnGround(int gx, int gy) {
    // The picture is centred on the pointer, so this probes 22 pixels in from its right and bottom
    // edges. A 44x60 picture at (100, 100) probes (100, 108).
    CDrawItem* d = DrawManager::GetDrawItemAtScreenLoc(gx + width / 2 - 22, gy + height / 2 - 22, 0);
    if (!d || !MemoryManager::isLive(d) || !pPlayerObject) return Drop::Nothing;
    const int tx = d->location.x, ty = d->location.y;
    const WorldLoc& p = pPlayerObject->location;
    const WorldLoc eye{p.x, p.y, static_cast<std::int16_t>(p.z + 12)};
    const WorldLoc target{static_cast<std::int16_t>(tx), static_cast<std::int16_t>(ty), 0};
    if (std::abs(tx - p.x) > kGroundReach || std::abs(ty - p.y) > kGroundReach ||
        !MapManager::LineTrace(eye, target, TileFlags::Impassable))
        return Drop::Refuse;
    int z = 0;
    // Walks back through the draw items from the one hit until land or a surface gives the height.
    // Surface is tested before Impassable, so an item with both flags can be dropped on; one that
    // is only impassable refuses. Entries that are neither are passed over, and z stays 0 if the
    // list runs out.
    for (const CDrawItem* e = d; e; e = e->prev) {
        if (e->IsLand()) {
            const std::int8_t* corners = MapManager::GetCornerHeights(tx, ty);
            // Averages two opposite corners in whole numbers: 10 and 13 give 11.
            z = (corners[1] + corners[3]) / 2;
            break;
        }
        const std::uint32_t flags = e->IsItem() ? e->GetTileFlags() : 0;
        if (flags & TileFlags::Surface) {
            // The item rests on top of the surface: one at z 5 with height 6 gives 11.
            const int top = e->location.z + TileData::Item(static_cast<const CObj*>(e)->EffectiveGraphic()).height;
            z = static_cast<std::int8_t>(top);
            break;
        }
        if (flags & TileFlags::Impassable) return Drop::Refuse;
    }
    sendDrop(tx, ty, z, kGround);
    return Drop::Finish;
}
