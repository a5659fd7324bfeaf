// Drawing items as static art, and corpses and mobiles as animation frames with their worn items.
#include "render/ObjectPlacement.h"

#include "core/CApp.h"
#include "core/Config.h"
#include "gumps/MapGump.h"
#include "net/StatusHandlers.h"
#include "render/BigMobComponent.h"
#include "render/Blitters.h"
#include "render/CircleTrans.h"
#include "render/DrawManager.h"
#include "render/GraphicManager.h"
#include "render/LandRaster.h"
#include "render/MissileGump.h"
#include "world/ObjectManager.h"
#include "world/SeatedMobiles.h"

#include <algorithm>

namespace {

// Everything grey: the player is a ghost, or the server hides the object.
constexpr std::uint16_t kGreyHue = 995;
// The hue record of the item under the mouse.
constexpr int kHighlightHueIndex = 53;
// Or'ed into the 16-bit hue that goes to BlitAnimFrame with a worn item, so hue 0x0021 travels as
// 0x8021.
constexpr std::uint16_t kPartialHueBit = 0x8000;

bool playerIsGhost() { return pPlayerObject && pPlayerObject->IsGhost(); }

// Gives null both when there is no map gump and when the pointer is no longer live, so callers
// test the result before reading it.
CMapGump* worldView() {
    CMapGump* view = GraphicManager::pMapGump;
    return view && MemoryManager::isLive(view) ? view : nullptr;
}

bool isHoveredItem(const CObj* o) {
    const CMapGump* view = worldView();
    return view && view->hoveredItem && static_cast<const CObj*>(view->hoveredItem) == o;
}

bool isHighlightedMobile(const CMobile* m) {
    const CMapGump* view = worldView();
    return view && view->highlightedMobile == m;
}

// The span function for the mode word: the tile flags' translucent, foliage and partial-hue bits,
// plus 2 for a hue.
BlitSpanFunc spanForMode(std::uint32_t mode) {
    // Combinations not listed fall to the plain copy. 0x40000 is one: partial hue without the 2
    // has no hue to apply.
    switch (mode) {
    case 0x2:
    case 0x20002: return BlitSpanHue;
    case 0x8:
    case 0x40008: return BlitSpanTranslucent;
    case 0xA: return BlitSpanHueTranslucent;
    case 0x20008:
    case 0x60008: return BlitSpanFaint;
    case 0x40002:
    case 0x60002: return BlitSpanPartialHue;
    case 0x4000A: return BlitSpanPartialHueTranslucent;
    default: return BlitSpanCopyWords;
    }
}

std::uint16_t wornHue(const CDynamicObj& item) {
    return static_cast<std::uint16_t>(item.hue | ((item.GetTileFlags() & TileFlags::PartialHue) ? kPartialHueBit : 0));
}

// Draws one frame (and its shadow first when asked) of an animation at an anchor.
void drawFrame(const AnimChoice& choice, bool mirrored, std::uint16_t hue, int ax, int ay, const ScreenRect& clip,
               bool shadow) {
    AnimFrame f;
    // A missing frame draws nothing at all, the shadow included.
    if (!GetAnimFrame(choice.animation, choice.frame, &f)) return;
    if (shadow) BlitAnimShadow(mirrored, ax, ay, clip, f);
    BlitAnimFrame(mirrored, hue, ax, ay, clip, f);
}

} // namespace

// Returns 0 for no mark. The current attack target is marked at all times; another mobile only
// while it is highlighted and the player is targeting or in war mode.
int GameViewMarkHue(const CMobile& m) {
    if (m.IsPlayer()) return 0;
    const bool marking = CApp::IsTargeting() || (pPlayerObject && pPlayerObject->warMode);
    // The test against 0 keeps "no target" from matching a mobile whose serial is 0.
    const bool combatant = g_combat.attackTarget != 0 && m.serial == g_combat.attackTarget;
    return (marking && isHighlightedMobile(&m)) || combatant ? GetNotorietyHue(&m) : 0;
}

void CObj::DrawClip(const ScreenRect& clip) {
    if (graphic == 1 || (graphic >= 8600 && graphic <= 8610)) return;
    // IsServerObject must be tested first: only then is the cast to CDynamicObj valid.
    const bool grey = (IsServerObject() && (static_cast<const CDynamicObj*>(this)->status & CDynamicObj::StatusHidden)) ||
                      playerIsGhost();
    const std::uint32_t flags = GetTileFlags();
    if (flags & TileFlags::NoDraw) return;
    const int art = DisplayedArt(*this);
    const ArtItem sprite = art >= 0 ? GetArtItem(art) : ArtItem{};
    const SpriteSize size = GetRleSpriteSize(sprite);
    const int x = rect.left - g_viewX, y = rect.top - g_viewY;
    // Art without a size is replaced by land tile 0 at the same spot, with no hue, highlight or
    // second pile copy.
    if (size.width <= 0 || size.height <= 0) {
        (grey ? BlitLandTileGrey : BlitLandTile)(0, x, y, clip);
        return;
    }
    if (hue > 60000) return;
    const int shownHue = grey ? kGreyHue : hue;
    const bool highlighted = isHoveredItem(this);
    // The hue index is one below the hue, so grey 995 selects 994. The highlight is already an
    // index and wins over grey. Hue 0 gives -1, but then the mode gets no 2 and no hue span is
    // picked.
    SetCurrentHue(highlighted ? kHighlightHueIndex : shownHue - 1);
    // Grey drops the tile bits, so a translucent item is drawn solid with mode 2. Otherwise flags
    // 0x40008 with a hue become 0x4000A, the partial-hue translucent span.
    std::uint32_t mode = grey ? 0 : (flags & 0x60008);
    if (shownHue != 0 || highlighted) mode += 2;
    BlitSpanFunc span = spanForMode(mode);
    // Replaces the span even for a hovered item, as long as its shown hue is 0.
    if (shownHue == 0 && cfg::CensorBlood && IsCensorBlood()) span = BlitSpanCensorBlood;
    const bool faded = cfg::UseCircleTrans && span != &BlitSpanFaint && CircleTrans::IsItemInCircle(*this);
    // Always through the clip, also when the sprite lies inside it: the clip tells the blitter
    // which pixels it may write back.
    const auto blit = [&](int at, int top) {
        if (faded)
            CircleTrans::BlitSprite(span, sprite, clip, at, top);
        else
            BlitRleSpriteClipped(span, sprite, clip, at, top);
    };
    blit(x, y);
    if (IsDoublePile()) blit(x + 5, y + 5);
}

// Preview components are drawn translucent: the graphic's flag word gets 0x8 for the call.
void CPreviewObj::DrawClip(const ScreenRect& clip) {
    // This word belongs to the table entry for the graphic, not to this object. Left changed, it
    // would affect other items of the same graphic, so it must be put back after the draw.
    std::uint32_t& flags = ItemTileData[EffectiveGraphic() & 0x3FFF].flags;
    const std::uint32_t saved = flags;
    flags |= TileFlags::Translucent;
    CObj::DrawClip(clip);
    flags = saved;
}

// The corpse's amount holds the body it is drawn with. Hidden status greys only that body, while a
// ghost player sees the worn items grey too.
void CCorpse::DrawClip(const ScreenRect& clip) {
    const int body = amount;
    if (body >= 1000 || CObjectManager::IsDeathLinked(serial, 0)) return;
    ScreenRect c = clip;
    // Outside a band entry, rows from the anchor row down are cut off: anchor row 500 with view
    // offset 200 ends the clip at 300.
    if (!g_drawnByBandEntry) c.bottom = std::min(c.bottom, anchorRow - g_viewY);
    if (c.top >= c.bottom) return;
    const bool hidden = status & StatusHidden, ghost = playerIsGhost();
    const int ax = 22 * (location.x - location.y + kWorldTileWidth) + 1;
    const bool mirrored = IsAnimMirrored(direction);
    drawFrame(GetCorpseAnimId(body, direction), mirrored, hidden || ghost ? kGreyHue : hue, ax, anchorRow, c, false);
    // Bodies below 400 are drawn without worn items.
    if (body < 400) return;
    for (const std::uint8_t layer : WornLayerOrder(direction)) {
        if (layer == 21 || layer == 25) continue;
        const CDynamicObj* item = WornItem(layer);
        if (!item) continue;
        const int animation = ItemAnimationBody(item->EffectiveGraphic());
        if (animation < 400 || animation > 999) continue;
        drawFrame(GetCorpseAnimId(animation, direction), mirrored, ghost ? kGreyHue : wornHue(*item), ax, anchorRow,
                  c, false);
    }
}

void CMobile::DrawClip(const ScreenRect& clip) {
    // This return and the sitting one come before effectsLast exists, so its destructor does not
    // run for them.
    if (graphic >= 1000) return;
    if (IsSittingOnChair(*this)) {
        DrawSitting(clip);
        return;
    }
    // Whatever the figure draws, the effects fixed on the mobile are drawn over it last.
    struct EffectsLast {
        const CMobile& mobile;
        const ScreenRect& clip;
        // Runs on every later return, even when the narrowed clip is empty, and uses the caller's
        // full clip rather than c.
        ~EffectsLast() { DrawAttachedEffects(mobile, clip); }
    } effectsLast{*this, clip};
    const bool player = IsPlayer(), hidden = status & StatusHidden;
    // Other mobiles turn grey for a ghost player; the player turns grey only when hidden.
    const bool ghostView = !player && playerIsGhost();
    int forced = GameViewMarkHue(*this);
    // Hidden overrides the notoriety mark. A forced value of 0 means the mobile keeps its normal
    // colouring.
    if (hidden) forced = kGreyHue;

    ScreenRect c = clip;
    if (!g_drawnByBandEntry && graphic < 400) c.bottom = std::min(c.bottom, anchorRow - g_viewY);
    if (c.top >= c.bottom) return;
    int ax = 0, ay = 0;
    MobileAnchor(*this, &ax, &ay);
    const bool mirrored = IsAnimMirrored(direction);
    const int body = DrawnBody(*this);
    const bool shadow = HasShadow(body) && !(player && (hidden || IsGhost()));

    AnimChoice choice = CurrentMobileFrame(*this, body);
    AnimFrame f;
    // The frame is fetched before shadow is tested because the call also fills animFrameCount,
    // which is wanted without a shadow too.
    if (GetAnimFrame(choice.animation, choice.frame, &f, &animFrameCount) && shadow)
        BlitAnimShadow(mirrored, ax, ay, c, f);

    // The mount is drawn after the rider's shadow and before the rider's body, so the body ends up
    // on top.
    if (const CDynamicObj* mount = layers[25]) {
        const int mountBody = ItemAnimationBody(mount->EffectiveGraphic());
        // The mark never colours the mount, and a hidden status greys it only for the player's own
        // mobile.
        const std::uint16_t mountHue = player ? (hidden ? kGreyHue : mount->hue) : (ghostView ? kGreyHue : mount->hue);
        drawFrame(CurrentMobileFrame(*this, mountBody), mirrored, mountHue, ax, ay, c, shadow);
        choice = CurrentMobileFrame(*this, body);
    }

    // Precedence is forced hue, then ghost grey, then the mobile's own hue; worn items follow the
    // same order.
    const std::uint16_t bodyHue = forced ? static_cast<std::uint16_t>(forced) : ghostView ? kGreyHue : hue;
    drawFrame(choice, mirrored, bodyHue, ax, ay, c, false);
    if (body < 400) return;

    const CDynamicObj* robe = layers[22];
    // Graphic 8270 on layer 22 suppresses hair items in the loop below.
    const bool hairHidden = robe && robe->EffectiveGraphic() == 8270;
    const auto order = WornLayerOrder(direction);
    const WornItems worn(*this);
    // Starts at the second entry of the order, unlike the corpse loop, which walks all of it and
    // skips layer 25 by number.
    for (std::size_t i = 1; i < order.size(); ++i) {
        const int layer = order[i];
        if (layer == 21 || IsLayerCovered(layer, layers)) continue;
        const CDynamicObj* item = worn.At(layer);
        if (!item || (hairHidden && IsHairItem(item))) continue;
        int animation = ItemAnimationBody(item->EffectiveGraphic());
        if (animation < 400 || animation > 999) continue;
        // Body 401 has its own animation for 538. The swap follows the range check, and 986 lies
        // within 400 to 999 as well.
        if (animation == 538 && body == 401) animation = 986;
        const std::uint16_t itemHue = forced ? static_cast<std::uint16_t>(forced) : ghostView ? kGreyHue : wornHue(*item);
        drawFrame(CurrentMobileFrame(*this, animation, layer == 2), mirrored, itemHue, ax, ay, c, false);
    }
}
