/*
 * Paints a small overhead map around the player and shows it turned by 45 degrees inside the frame
 * art. Rebuild runs the chain: buildLand, drawStatics and drawMultiParts fill frame 0 while a
 * height per cell decides what lies on top, then turn projects frame 0 into the display bitmap.
 * Draw shows that display, or frame 1 when minimized. The gump system drives it through the
 * registered hooks, where Update rebuilds at intervals and BlinkPlayerMark toggles the centre
 * pixel.
 */
#include "windows/RadarGump.h"

#include "core/ByteOrder.h"
#include "core/CApp.h"
#include "core/CDHDCache.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "core/QXReport.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "gumps/RadarHooks.h"
#include "render/Blitters.h"
#include "render/HueManager.h"
#include "render/Lighting.h"
#include "render/ShadeTable.h"
#include "render/Surfaces.h"
#include "platform/clock.h"
#include "world/MapManager.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"

#include <algorithm>
#include <array>

namespace {

constexpr int kWrapWidth = MapManager::kWrapWidth, kWorldWidth = MapManager::kWorldWidth,
              kWorldHeight = MapManager::kWorldHeight;
constexpr int kBlocksX = MapManager::kBlocksX, kBlocksY = MapManager::kBlocksY;
constexpr int kStaticRecordBytes = 7;
// Hues above the limit for their kind are ignored by plot, which then keeps the plain radar
// colour.
constexpr int kStaticHueLimit = 1024, kMultiHueLimit = 3000;
// Colour index of an item graphic; graphics from 0xC000 up have none in the table.
constexpr int kItemColours = 0x4000, kLastItemGraphic = 0xBFFF;

// The second remainder brings negative values into range: -3 with size 100 gives 97.
int wrapInto(int v, int size) { return ((v % size) + size) % size; }

// Null for a null or dead pointer and for a gump of another kind, so the hooks can be called with
// whatever the caller holds.
CRadarGump* radarOf(CGump* g) {
    return g && MemoryManager::isLive(g) && g->IsRadarGump() ? static_cast<CRadarGump*>(g) : nullptr;
}

void stepRadar(CGump* g) {
    if (CRadarGump* radar = radarOf(g)) {
        // Update comes first because a rebuild repaints the display and shows the mark anew.
        radar->Update();
        radar->BlinkPlayerMark();
    }
}

void rebuildRadar(CGump* g) {
    if (CRadarGump* radar = radarOf(g)) radar->Rebuild();
}

// The id in the request is the frame art itself, since the openers are registered under the two
// art numbers.
CGump* openRadar(const GumpOpenRequest& request) { return new CRadarGump(0, 0, request.id); }

const CPlayerMobile* livePlayer() {
    const CPlayerMobile* p = pPlayerObject;
    return p && MemoryManager::isLive(p) ? p : nullptr;
}

// The light level the map is shaded for: global minus personal light, none for a ghost.
int shadeLevel(const CPlayerMobile& player) {
    return DarknessLevel(GetGlobalLightLevel(), player.personalLight, false, player.IsGhost());
}

} // namespace

void RegisterRadarGump() {
    CGumpManager::RegisterOpener(CRadarGump::kSmallArt, &openRadar);
    CGumpManager::RegisterOpener(CRadarGump::kLargeArt, &openRadar);
    GetRadarHooks() = {&stepRadar, &rebuildRadar};
}

CRadarGump::CRadarGump(int px, int py, int frameArt) : CGump(px, py, nullptr, 2, 0, 0) {
    name = "radar gump";
    art = frameArt;
    // The colour that marks where the map shows through: turn replaces only display pixels that
    // have this value.
    keyColour_ = cfg::use565 ? 0x0841 : 0x0421;
    CGumpManager::radarGump = this;

    int artWidth = 0, artHeight = 0;
    GetGumpArtSize(frameArt, artWidth, artHeight);
    width = std::max(artWidth, 0);
    height = std::max(artHeight, 0);
    stride = width;
    // The map has half the art's size in each direction; turning it and doubling each cell's
    // height spreads it over the display.
    mapWidth_ = width / 2;
    mapHeight_ = height / 2;
    minimizedWidth = kMinimizedWidth;
    minimizedHeight = kMinimizedHeight;

    frames[0] = AllocFrameBitmap(mapWidth_, mapHeight_);
    frames[1] = AllocFrameBitmap(kMinimizedWidth, kMinimizedHeight);
    std::fill_n(frames[1]->Pixels(), kMinimizedWidth * kMinimizedHeight, kMinimizedColour);
    heights_.assign(static_cast<std::size_t>(mapWidth_) * mapHeight_, 0);

    display_ = AllocFrameBitmap(width, height);
    if (width > 0 && height > 0) DrawGumpArt(BlitSpanCopyWords, frameArt, 0, 0, display_->Pixels(), width, height);
    // An untouched copy of the frame art. Each turn starts from it, because the map overwrites the
    // key-coloured pixels it needs to find.
    framePicture_.assign(display_->Pixels(), display_->Pixels() + static_cast<std::size_t>(width) * height);

    // The colour table must be loaded before the first Rebuild, which looks colours up in it.
    readColours();
    Rebuild();
}

CRadarGump::~CRadarGump() {
    FreeFrameBitmap(display_, "radar display pBMP");
    display_ = nullptr;
    FreeFrames("radar frame pBMP", "radar framedata");
}

void CRadarGump::readColours() {
    // The table has its full size before the file is opened, so lookups stay valid and give 0 if
    // the file is missing.
    colours_.assign(kColourCount, 0);
    FILE* file = FileManager::open("radarcol.mul", "rb");
    if (!file) {
        QXReport::warning("CRadarGump::CRadarGump: cannot open file ''.\n");
        return;
    }
    // A short file keeps what it holds; the rest stays 0.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kColourCount) * 2, 0);
    const std::size_t read = FileManager::read(bytes.data(), 1, bytes.size(), file);
    FileManager::close(file);
    // Only complete pairs are converted: 5 bytes read fill entries 0 and 1, and the odd byte is
    // dropped.
    for (std::size_t i = 0; i + 1 < read; i += 2) colours_[i / 2] = ReadLE16(&bytes[i]);
}

Color16 CRadarGump::shade(Color16 colour, int level) const {
    if (colour == kWhite) colour = kNearWhite;
    // Each channel is looked up on its own in the table for the light level, and the three results
    // are combined into one 555 colour.
    const Color16 shaded = static_cast<Color16>(g_shadeRed32[Red5(colour)][level] | g_shadeGreen32[Green5(colour)][level] |
                                                g_shadeBlue32[Blue5(colour)][level]);
    // The lowest bit keeps every map pixel from being transparent.
    return static_cast<Color16>((cfg::use565 ? Widen555To565(shaded) : shaded) | 1);
}

void CRadarGump::Rebuild() {
    // The time is taken even when there is no player, so a rebuild that cannot draw also waits for
    // the next interval.
    lastRebuild_ = platform::GetTickCount();
    const CPlayerMobile* player = livePlayer();
    if (player && mapWidth_ > 0 && mapHeight_ > 0) {
        // World position of the map's upper left cell; the three drawing steps turn world
        // positions into cells with it and must run after it is set.
        areaLeft_ = player->location.x - mapWidth_ / 2;
        areaTop_ = player->location.y - mapHeight_ / 2;
        const bool secondRegion = player->location.x >= kWrapWidth;
        const int level = shadeLevel(*player);
        // The land goes first because it resets the heights. Statics and then multi parts are
        // tested against them, and at equal height the later one wins.
        buildLand(secondRegion, level);
        drawStatics(secondRegion, level);
        drawMultiParts(level);
    }
    turn();
    // The turn has just wiped the mark. Without this reset the next blink would write back a pixel
    // saved from the old picture.
    markShown_ = false;
    // Any count above 4 makes the call below act at once, so the mark is visible right after a
    // rebuild.
    blinkCounter_ = 100;
    BlinkPlayerMark();
}

void CRadarGump::buildLand(bool secondRegion, int level) {
    Color16* map = frames[0]->Pixels();
    // Heights are stored with 128 added, so that z from -128 to 127 fits a byte as 0 to 255; 128
    // stands for z 0.
    std::fill(heights_.begin(), heights_.end(), std::uint8_t{128});
    // Only the last block is kept: a later cache miss may evict an earlier one.
    int lastBlock = -1;
    const std::uint8_t* block = nullptr;
    for (int r = 0; r < mapHeight_; ++r)
        for (int c = 0; c < mapWidth_; ++c) {
            Color16& pixel = map[r * mapWidth_ + c];
            // Cells without drawable land keep the key colour, and statics can still be drawn over
            // them.
            pixel = keyColour_;
            int x = areaLeft_ + c, y = areaTop_ + r;
            // The first region wraps round at its edges. The second does not, so cells beyond its
            // bounds stay empty.
            if (!secondRegion) {
                x = wrapInto(x, kWrapWidth);
                y = wrapInto(y, kWorldHeight);
            } else if (x < kWrapWidth || x >= kWorldWidth || y < 0 || y >= kWorldHeight) {
                continue;
            }
            // Blocks are 8 by 8 cells and numbered column by column: x = 17, y = 10 lies in block
            // 2 * kBlocksY + 1.
            const int number = (x >> 3) * kBlocksY + (y >> 3);
            if (number != lastBlock) {
                block = CDHDCache::GetRecord(0, number);
                lastBlock = number;
            }
            if (!block) continue;
            // Skips a 4-byte block header, then 3 bytes per cell, row by row. For x = 17, y = 10
            // the cell index is 2 * 8 + 1 = 17, which gives offset 55.
            const std::uint8_t* cell = block + 4 + 3 * (((y & 7) << 3) | (x & 7));
            const int graphic = ReadLE16(cell);
            // The third byte is a signed height. It is noted even when the graphic is not drawn,
            // so an item below that ground stays hidden.
            heights_[static_cast<std::size_t>(r) * mapWidth_ + c] = static_cast<std::uint8_t>(static_cast<std::int8_t>(cell[2]) + 128);
            if (graphic < kItemColours && graphic != 2) pixel = shade(colours_[static_cast<std::size_t>(graphic)], level);
        }
}

// Puts one item on the map if it falls inside the area and is not below what the cell already
// shows. Callers may therefore pass items from blocks that only partly overlap the area.
void CRadarGump::plot(int worldX, int worldY, int z, Color16 colour, int hue, int hueLimit, int level) {
    const int c = worldX - areaLeft_, r = worldY - areaTop_;
    if (c < 0 || r < 0 || c >= mapWidth_ || r >= mapHeight_) return;
    std::uint8_t& height = heights_[static_cast<std::size_t>(r) * mapWidth_ + c];
    const int raised = z + 128;
    // Equal heights pass, so an item lying flat on the ground replaces the land colour.
    if (raised < height) return;
    height = static_cast<std::uint8_t>(raised);
    // Hues count from 1, and 0 leaves the colour alone. The red part of the radar colour, 0 to 31,
    // picks the entry of the hue's ramp.
    if (hue >= 1 && hue <= hueLimit)
        if (const HueRecord* ramp = HueManager::Find(hue - 1)) colour = ramp->colors[Red5(colour)];
    frames[0]->Pixels()[r * mapWidth_ + c] = shade(colour, level);
}

void CRadarGump::drawStatics(bool secondRegion, int level) {
    // The block range is held within the world, so no block number outside the map is asked for.
    const int bx0 = std::max(areaLeft_ / 8, 0), bx1 = std::min(areaLeft_ / 8 + mapWidth_ / 8, kBlocksX - 1);
    const int by0 = std::max(areaTop_ / 8, 0), by1 = std::min(areaTop_ / 8 + mapHeight_ / 8, kBlocksY - 1);
    for (int bx = bx0; bx <= bx1; ++bx) {
        // The two regions are not joined: only the player's side counts.
        if ((bx >= kWrapWidth / 8) != secondRegion) continue;
        for (int by = by0; by <= by1; ++by) {
            const int number = bx * kBlocksY + by;
            // A place without map data has no statics either.
            if (!CDHDCache::GetRecord(0, number)) continue;
            std::int32_t length = 0, extra = 0;
            const std::uint8_t* item = CDHDCache::GetCacheItem(1, 2, number, &length, &extra);
            if (!item || length <= 0) continue;
            // Used before any other cache call, so the item stays where it is.
            for (std::int32_t at = 0; at + kStaticRecordBytes <= length; at += kStaticRecordBytes) {
                // A record holds the graphic in 2 bytes, x and y within the block, a signed height
                // and the hue in 2 bytes. An incomplete record at the end is not read.
                const std::uint8_t* s = item + at;
                const int graphic = ReadLE16(s), x = s[2], y = s[3];
                // Such records are skipped: x or y above 7 would land in another block, and a
                // higher graphic would index past the item colours.
                if (x > 7 || y > 7 || graphic > kLastItemGraphic) continue;
                plot(bx * 8 + x, by * 8 + y, static_cast<std::int8_t>(s[4]), colours_[kItemColours + graphic],
                     ReadLE16(s + 5), kStaticHueLimit, level);
            }
        }
    }
}

void CRadarGump::drawMultiParts(int level) {
    for (const CObj* o = g_objects.multiComponents.head; o; o = g_objects.multiComponents.Next(o)) {
        // The walk ends at an invalid object, because its link to the next one cannot be relied
        // on.
        if (!QX_VALID(o)) break;
        if (o->graphic > kLastItemGraphic) continue;
        plot(o->location.x, o->location.y, o->location.z, colours_[kItemColours + o->graphic], o->hue, kMultiHueLimit,
             level);
    }
}

// Null outside the bitmap, which lets turn and the blink compute positions without checking bounds
// themselves.
Color16* CRadarGump::displayPixel(int x, int y) {
    if (!display_ || x < 0 || y < 0 || x >= display_->width || y >= display_->height) return nullptr;
    return display_->Pixels() + static_cast<std::ptrdiff_t>(y) * display_->width + x;
}

void CRadarGump::turn() {
    std::copy(framePicture_.begin(), framePicture_.end(), display_->Pixels());
    const Color16* map = frames[0]->Pixels();
    const int c0 = width / 2 - 1;
    // A step right on the map goes one pixel right and down, a step down goes left and down. One
    // pixel per cell would fill only every second display pixel, as in a chessboard, so each cell
    // is drawn two pixels high. With width 200, cell k = 50, b = 49 lands on (100, 99) and (100,
    // 100).
    for (int b = 0; b < mapHeight_; ++b)
        for (int k = 1; k < mapWidth_; ++k) {
            const Color16 p = map[b * mapWidth_ + k];
            for (int dy = 0; dy < 2; ++dy)
                if (Color16* d = displayPixel(c0 - b + k, b + k + dy); d && *d == keyColour_) *d = p;
        }
}

void CRadarGump::Update() {
    if (platform::GetTickCount() - lastRebuild_ >= kRebuildInterval) Rebuild();
}

void CRadarGump::BlinkPlayerMark() {
    // Four calls pass and the fifth toggles the mark.
    if (++blinkCounter_ <= 4) return;
    blinkCounter_ = 0;
    Color16* centre = displayPixel(width / 2, height / 2);
    if (!centre) return;
    if (!markShown_) {
        // The map pixel is saved before it is covered, so that the next toggle can put it back.
        savedMark_ = *centre;
        *centre = cfg::use565 ? 0xFFFF : kWhite;
        markShown_ = true;
    } else {
        *centre = savedMark_;
        markShown_ = false;
    }
}

void CRadarGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    SetBlitTarget(g_backBuffer, g_screenWidth, g_drawBase);
    BlitFrame(minimized ? Frame(1) : display_, clip, true);
}

bool CRadarGump::IsPointInside(int px, int py) {
    // Tests the picture actually shown, so the clickable shape follows the minimized state; pixel
    // 0 counts as outside.
    const FrameBitmap* shown = minimized ? Frame(1) : display_;
    if (!shown || px < 0 || py < 0 || px >= shown->width || py >= shown->height) return false;
    return shown->Pixels()[py * shown->width + px] != 0;
}

void CRadarGump::OnLButtonDown(int px, int py) {
    BringToFront(false);
    pressX = px;
    pressY = py;
    click.Press(px, py);
}

void CRadarGump::HandleMouseDrag(int px, int py) {
    if (click.state != 0 && !click.dragStarted && click.MovedAway(px, py)) {
        click.dragStarted = true;
        // Once the pointer has left the press point this is a drag, and the release must not count
        // as a click.
        click.state = 0;
    }
    if (!click.held) return;
    // Limits the new position so that at least kKeepInside pixels of the window's full size stay
    // on the screen at each side.
    const int nx = std::max(kKeepInside - width, std::min(x + px - pressX, g_screenWidth - kKeepInside));
    const int ny = std::max(kKeepInside - height, std::min(y + py - pressY, g_screenHeight - kKeepInside));
    MoveBy(nx - x, ny - y, false);
}

void CRadarGump::HandleMouseTick() { click.OnTick(); }

void CRadarGump::OnLButtonUp(int, int) {
    // A double click does nothing.
    if (!click.Release() && click.state == 2) click.state = 0;
    MouseManager::SetCapture(nullptr);
}

void CRadarGump::OnRButtonUp(int, int) {
    // The capture is dropped first, so the mouse is no longer bound to this window when it is
    // deleted.
    MouseManager::SetCapture(nullptr);
    CGumpManager::DeleteGump(this);
}
