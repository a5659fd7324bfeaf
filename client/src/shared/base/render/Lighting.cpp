/*
 * Darkens a freshly drawn rectangle by the current light level and lets light-giving objects take
 * part of that darkness away again. A pass cuts the rectangle into blocks, fills a block with the
 * starting darkness, subtracts the shapes of the shown lights that reach it, and then sends its
 * pixels through the shade table. The mono and coloured passes share this path and differ in
 * keeping one value or three per pixel. Shapes are read straight from two mapped files, so startup
 * has to come first; without the files the darkness still applies but no light shines. The global
 * level is kept here too, and setting a new one redraws everything.
 */
#include "render/Lighting.h"

#include "core/ByteOrder.h"
#include "core/CApp.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "platform/files.h"
#include "core/QXReport.h"
#include "render/Blitters.h"
#include "render/CircleTrans.h"
#include "render/DirtyRect.h"
#include "render/DrawManager.h"
#include "render/ObjectPlacement.h"
#include "render/ShadeTable.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/TileData.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <bitset>
#include <memory>
#include <string>

namespace {

// Also sizes the badLogged bitset, so an id that passes the range check has a bit there.
constexpr int kMaxLightId = 99;
constexpr int kIndexEntryBytes = 12;
// The block's values live on the stack: 64 x 48 pixels with 3 bytes each are 9,216 bytes.
constexpr int kBlockWidth = 64, kBlockHeight = 48;
// LightColorDrop has no case for this code: it falls to the default, which takes the same amount
// off the three channels.
constexpr int kWhite = 666;

// A map that reports a missing file in the log only: light files are optional.
class LightFile : public CMMF {
public:
    explicit LightFile(const char* name) : CMMF(name, true) {}
};

struct LightFiles {
    std::unique_ptr<LightFile> index, shapes;
    // True only when both files are open. The index alone may be mapped, so test this before
    // following either pointer.
    bool mapped = false;
    // GetLightShape runs for a light in block after block; the bit keeps a bad entry to one
    // warning.
    std::bitset<kMaxLightId + 1> badLogged;
};
LightFiles g_files;

int g_globalLight = 0;

// Shape amounts through the colour curves.
constexpr std::uint8_t kCurveA[32] = {0, 1, 2, 4, 6, 8, 11, 14, 17, 20, 23, 26, 29, 30, 31, 31,
                                      31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31};
// The curves differ in where they set in: B gives nothing below amount 8, C nothing below 16,
// while A is already full at 14. At amount 20 they give A 31, B 9, C 6 and D 0.
constexpr std::uint8_t kCurveB[32] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,
                                      5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 17, 19, 21, 23, 25, 27};
constexpr std::uint8_t kCurveC[32] = {0, 0, 0, 0, 0, 0, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
                                      1, 2, 3, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28};
// Sets in at 24 and reaches no more than 8, a faint tint near a light's strongest pixels.
constexpr std::uint8_t kCurveD[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};

bool mapLightFile(std::unique_ptr<LightFile>& map, const char* name) {
    const auto path = platform::FindPathNoCase(CApp::MakeInstallPath(name));
    if (!path) {
        QXReport::warning("thelightthingie::startup: '%s' is missing; light sources stay dark.\n", name);
        return false;
    }
    map = std::make_unique<LightFile>(path->c_str());
    if (!map->Open()) {
        QXReport::warning("thelightthingie::startup: '%s' cannot be mapped; light sources stay dark.\n", name);
        map.reset();
        return false;
    }
    return true;
}

bool inRange(int g, int first, int last) { return g >= first && g <= last; }

bool isPlayerGhost() { return pPlayerObject && pPlayerObject->IsGhost(); }

int personalLight() { return pPlayerObject ? pPlayerObject->personalLight : 0; }

int currentDarkness() { return DarknessLevel(g_globalLight, personalLight(), cfg::DarkNights, isPlayerGhost()); }

// Asked of the object the light is placed at, so a carried light goes dark when its bearer is
// hidden or off the draw list.
bool positionShown(const CObj* p) { return p->listed && !p->IsHidden(); }

// The light ids the coloured pass gives some graphics.
bool coloredLightIdTwo(int graphic) { return inRange(graphic, 15874, 15883) || inRange(graphic, 14612, 14633); }

// Indexed by row, column and channel. The mono pass lowers channel 0 alone, and shadeBlock then
// reads that one for red, green and blue.
struct DarknessBlock {
    int width = 0, height = 0;
    std::uint8_t values[kBlockHeight][kBlockWidth][3];
};

// The part of a light's shape over the block, as calls of apply(block x, block y, s).
template <typename Apply> void overBlock(const LightSource& light, const ScreenRect& block, Apply apply) {
    LightShape shape;
    if (!GetLightShape(light.id, &shape)) return;
    // The overlap of two rectangles; without one the loops do not run. A light from x 100 to 164
    // over a block from 128 to 192 gives x 128 .. 163: block columns 0 .. 35 and shape columns 28
    // .. 63.
    const int left = std::max(light.rect.left, block.left), right = std::min(light.rect.right, block.right);
    const int top = std::max(light.rect.top, block.top), bottom = std::min(light.rect.bottom, block.bottom);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            apply(x - block.left, y - block.top, shape.At(x - light.rect.left, y - light.rect.top));
}

template <typename Apply> void forEachLight(const ScreenRect& block, bool colored, Apply apply) {
    for (const CObj* o = g_objects.light.head; o; o = g_objects.light.Next(o)) {
        LightSource light;
        // The order matters: GetLightSource fills in light.position, which the two tests after it
        // read.
        if (!GetLightSource(o, colored, &light) || !positionShown(light.position) ||
            IsLightUnderFloor(light.position))
            continue;
        apply(light, block);
    }
}

// The table works on five-bit channels. In the 5-6-5 layout the green result is shifted by 6, not
// 5, which leaves the lowest of the six green bits 0.
Color16 shaded(Color16 p, int red, int green, int blue) {
    const int r = g_shadeTable[red][Red5(p)], g = g_shadeTable[green][Green5(p)], b = g_shadeTable[blue][Blue5(p)];
    return cfg::use565 ? static_cast<Color16>((r << 11) | (g << 6) | b) : Rgb5(r, g, b);
}

// Shades the block's pixels by their darkness: the channels one by one in the coloured pass.
void shadeBlock(const ScreenRect& block, const DarknessBlock& d, bool colored) {
    for (int y = block.top; y < block.bottom; ++y) {
        // Fetched anew for each row, so the target's pitch is not needed here; inside a row the
        // pointer just advances.
        Color16* out = BlitTargetPixel(block.left, y);
        if (!out) return;
        for (int x = 0; x < block.right - block.left; ++x, ++out) {
            const std::uint8_t* v = d.values[y - block.top][x];
            *out = colored ? shaded(*out, v[0], v[1], v[2]) : shaded(*out, v[0], v[0], v[0]);
        }
    }
}

// Overlapping lights add up, and because the values stop at 0 their order does not matter:
// darkness 20 under amounts 12 and 5 becomes 8, then 3.
void lightBlock(const ScreenRect& block, int darkness, bool colored) {
    DarknessBlock d;
    for (auto& row : d.values)
        for (auto& pixel : row) pixel[0] = pixel[1] = pixel[2] = static_cast<std::uint8_t>(darkness);
    // Lights only lower the darkness, so without any there is nothing to lower.
    if (darkness > 0)
        forEachLight(block, colored, [&](const LightSource& light, const ScreenRect& b) {
            if (!colored) {
                overBlock(light, b, [&](int x, int y, int s) {
                    std::uint8_t& v = d.values[y][x][0];
                    v = static_cast<std::uint8_t>(std::clamp(v - s, 0, 31));
                });
                return;
            }
            // Depends on the graphic alone, so it is looked up once per light and not per pixel.
            const int code = LightColorCode(light.graphic);
            overBlock(light, b, [&](int x, int y, int s) {
                // The channels fall by different amounts, which gives the tint: at darkness 20,
                // code 40 with amount 12 leaves red at 8 and green and blue at 20.
                const DarknessDrop drop = LightColorDrop(code, s);
                std::uint8_t* v = d.values[y][x];
                v[0] = static_cast<std::uint8_t>(std::max(0, v[0] - drop.red));
                v[1] = static_cast<std::uint8_t>(std::max(0, v[1] - drop.green));
                v[2] = static_cast<std::uint8_t>(std::max(0, v[2] - drop.blue));
            });
        });
    shadeBlock(block, d, colored);
}

void lightRect(const ScreenRect& rect, bool colored) {
    // Read once, so that the blocks of one rectangle start from the same darkness. With use565 the
    // pass runs even at 0, as shading is also what packs the pixels into that layout.
    const int darkness = currentDarkness();
    // Nothing to darken and nothing to widen.
    if (darkness == 0 && !cfg::use565) return;
    // The last column and row of blocks are cut to the rectangle: 100 x 50 pixels become widths 64
    // and 36 and heights 48 and 2.
    for (int top = rect.top; top < rect.bottom; top += kBlockHeight)
        for (int left = rect.left; left < rect.right; left += kBlockWidth)
            lightBlock({left, top, std::min(left + kBlockWidth, rect.right), std::min(top + kBlockHeight, rect.bottom)},
                       darkness, colored);
}

// The world model's light: light shapes are redrawn when their objects move.
class RendererLight final : public WorldLight {
public:
    void DirtyLightShape(const CObj* object) override {
        if (!object) return;
        // A mobile shines through the items it wears, so their shapes are redrawn instead of one
        // of its own. The cast is needed because DirtyLightRects is not const.
        if (object->IsMobile())
            const_cast<CMobile*>(static_cast<const CMobile*>(object))->DirtyLightRects();
        else
            thelightthingie::DirtyLightRect(object);
    }
};
RendererLight g_rendererLight;

} // namespace

void thelightthingie::startup() {
    QXReport::output("thelightthingie::startup:\n");
    // The second file is not tried when the first fails. The world's light is installed either
    // way, and lookups then report no shape.
    g_files.mapped = mapLightFile(g_files.index, "lightidx.mul") && mapLightFile(g_files.shapes, "light.mul");
    SetWorldLight(&g_rendererLight);
}

void thelightthingie::shutdown() {
    QXReport::output("thelightthingie::shutdown:\n");
    SetWorldLight(nullptr);
    // Drops both maps, the mapped flag and the logged ids together. Spans handed out by
    // GetLightShape point into the maps and end here.
    g_files = LightFiles{};
    // A later start-up begins by day, as the first one did.
    g_globalLight = 0;
}

void thelightthingie::LightRectColored(const ScreenRect& rect) { lightRect(rect, true); }
void thelightthingie::LightRectMono(const ScreenRect& rect) { lightRect(rect, false); }

void thelightthingie::DirtyLightRect(const CObj* object) {
    LightSource light;
    if (GetLightSource(object, false, &light)) DirtyRect(&light.rect);
}

void CMobile::DirtyLightRects() {
    if (!listed) return;
    // Worn items are placed at their bearer by GetLightSource, so these rectangles lie around the
    // mobile. Items outside the light list give no light and are passed over.
    for (int layer = 0; layer < 26; ++layer)
        if (const CDynamicObj* item = layers[layer]; item && g_objects.light.Contains(item))
            thelightthingie::DirtyLightRect(item);
    if (cfg::UseCircleTrans && IsPlayer()) DirtyRect(&CircleTrans::box);
}

int GetGlobalLightLevel() { return g_globalLight; }

void SetGlobalLightLevel(int level) {
    // Servers may repeat a level; without this test each repeat would redraw the whole window. The
    // level is stored unclamped, as DarknessLevel holds the result to 0 .. 31.
    if (level == g_globalLight) return;
    g_globalLight = level;
    DirtyRect_All();
}

void ResetLightLevels() {
    // Written directly and not through the setter, so no redraw is requested.
    g_globalLight = 0;
    // The player leaves the world after this; its light must not move the level again.
    if (pPlayerObject) pPlayerObject->personalLight = 0;
}

int DarknessLevel(int global, int personal, bool darkNights, bool ghost) {
    if (ghost) return 0;
    // With global 20 and personal 5 the difference is 15, and the result 15, or 24 with dark
    // nights. The product first passes 16 at a difference of 6 (6 * 3 = 18; 5 * 2 is 10), and from
    // there on the result is 24 whatever the difference.
    const int d = global - personal;
    // Only a positive difference darkens: a negative one squared would darken a lit night.
    if (darkNights && global > 12 && d > 0 && d * (d >> 1) > 16) return 24;
    return std::clamp(d, 0, 31);
}

int LightShape::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    // A stored 0xFF reads as -1 and gives 0, a stored 40 gives 31.
    return std::clamp(static_cast<int>(static_cast<std::int8_t>(bytes[static_cast<std::size_t>(y) * width + x])), 0, 31);
}

bool GetLightShape(int id, LightShape* out) {
    if (id < 0 || id > kMaxLightId || !g_files.mapped) return false;
    const LightFile& index = *g_files.index;
    // Entry 5 starts at byte 60 and needs an index of at least 72 bytes: the offset is at 0, the
    // width at 8 and the height at 10.
    const std::size_t at = static_cast<std::size_t>(id) * kIndexEntryBytes;
    if (at + kIndexEntryBytes > static_cast<std::size_t>(index.size())) return false;
    const std::uint8_t* e = index.view() + at;
    // Read as signed, so an offset of 0xFFFFFFFF becomes -1 and is refused below. The sums are
    // 64-bit because width times height can pass what 32 signed bits hold.
    const std::int64_t offset = static_cast<std::int32_t>(ReadLE32U(e));
    const int width = ReadLE16(e + 8), height = ReadLE16(e + 10);
    const std::int64_t bytes = static_cast<std::int64_t>(width) * height;
    if (offset < 0 || width == 0 || height == 0 || offset + bytes > g_files.shapes->size()) {
        // Entries with a negative offset or no size count as empty and are refused without a
        // warning.
        if (!g_files.badLogged[static_cast<std::size_t>(id)] && offset >= 0 && bytes > 0)
            QXReport::warning("GetLightShape: light %d (offset %lld, %d x %d) leaves 'light.mul'; no light.\n", id,
                              static_cast<long long>(offset), width, height);
        g_files.badLogged[static_cast<std::size_t>(id)] = true;
        return false;
    }
    out->width = width;
    out->height = height;
    out->bytes = {g_files.shapes->view() + offset, static_cast<std::size_t>(bytes)};
    return true;
}

bool GetLightSource(const CObj* object, bool coloredPass, LightSource* out) {
    if (!object) return false;
    const CObj* position = object;
    if (object->IsServerObject()) {
        const auto* item = static_cast<const CDynamicObj*>(object);
        // An item inside another object shines from that parent; one that names itself as parent
        // is treated as standing alone.
        if (item->parent && item->parent != object) position = item->parent;
    }
    const int graphic = object->EffectiveGraphic();
    // An object standing by itself carries its light id in direction; for a carried one the id
    // comes from the tile data of its graphic.
    int id = position == object ? object->direction : TileData::Item(graphic).word3;
    // Has to come before the shape lookup, since the id chosen here decides the shape and so the
    // rectangle.
    if (coloredPass && coloredLightIdTwo(graphic)) id = 2;
    if (id < 0 || id > kMaxLightId) return false;
    LightShape shape;
    if (!GetLightShape(id, &shape)) return false;
    int x = 0, y = 0;
    if (position->IsMobile()) {
        MobileAnchor(*static_cast<const CMobile*>(position), &x, &y);
    } else {
        const WorldLoc& at = position->location;
        // One tile east moves the point 22 pixels right and 22 down; one step of z lifts it 4.
        x = 22 * (at.x - at.y + kWorldTileWidth);
        y = 22 * (at.x + at.y) - 4 * at.z + 43;
    }
    x -= g_viewX;
    y -= g_viewY;
    out->position = position;
    out->graphic = graphic;
    out->id = id;
    out->x = x;
    out->y = y;
    // Centred on the point, then raised 22 pixels: a 64 x 48 shape at (300, 200) covers x 268 ..
    // 332 and y 154 .. 202.
    out->rect.left = x - shape.width / 2;
    out->rect.top = y - shape.height / 2 - 22;
    out->rect.right = out->rect.left + shape.width;
    out->rect.bottom = out->rect.top + shape.height;
    return true;
}

bool IsLightUnderFloor(const CObj* position) {
    const WorldLoc& at = position->location;
    const int x = at.x + 1, y = at.y + 1;
    // The table wraps every 64 tiles, so entries of far-off tiles share a cell and the coordinates
    // must be compared. For a light at z 10, entries from z 15 up count.
    for (const CDrawItem* e = DrawMapThingie::table[y & 63][x & 63]; e; e = e->next) {
        if (e->location.x != x || e->location.y != y || e->location.z <= at.z + 4) continue;
        if (e->IsMobile() || e->IsBigMobComponent() || e->IsHidden()) continue;
        // Land blocks the light at once; other entries do so only when their NoRoofCutoff flag is
        // clear.
        if (e->IsLand() || !(e->GetTileFlags() & TileFlags::NoRoofCutoff)) return true;
    }
    return false;
}

// The groups of tests run one after another and a later match overwrites an earlier one. No
// graphic is in two groups now, but a range added further down would win. The gaps count: 6225,
// 6226 and 6570 stay white.
int LightColorCode(int g) {
    int code = kWhite;
    if (g == 4012) code = 30;
    else if (g == 4017) code = 60;
    else if (g == 5703) code = 61;
    else if (g == 6587 || g == 7979) code = 40;
    if (inRange(g, 2555, 2580)) code = 30;
    else if (inRange(g, 2581, 2601) || inRange(g, 2842, 2856)) code = kWhite;
    else if (inRange(g, 3553, 3562)) code = 31;
    else if (inRange(g, 6217, 6224) || inRange(g, 6227, 6234)) code = 61;
    else if (inRange(g, 6522, 6569) || inRange(g, 6571, 6582)) code = 60;
    else if (inRange(g, 7885, 7890)) code = 1;
    if (g == 8148 || g == 3948) code = 2;
    if (inRange(g, 3629, 3632)) code = 62;
    else if (inRange(g, 3633, 3635)) code = 40;
    else if (inRange(g, 3676, 3690)) code = 6;
    else if (inRange(g, 4846, 4941) || inRange(g, 12394, 12955) || inRange(g, 13371, 13420) || inRange(g, 13639, 13644))
        code = 31;
    else if (inRange(g, 14612, 14633)) code = 1;
    else if (inRange(g, 14662, 14692) || inRange(g, 14695, 14714)) code = 6;
    else if (inRange(g, 14732, 14751)) code = 31;
    else if (inRange(g, 15874, 15883)) code = 1;
    else if (inRange(g, 15911, 15930)) code = 31;
    return code;
}

DarknessDrop LightColorDrop(int code, int s) {
    // Keeps the curve lookups inside their 32 entries. Amount 20 gives {31, 15, 0} for code 30 and
    // {6, 3, 0} for code 31.
    s = std::clamp(s, 0, 31);
    const int a = kCurveA[s], b = kCurveB[s], c = kCurveC[s], d = kCurveD[s];
    switch (code) {
    case 62: return {b, b, b};
    case 2: return {s >> 1, s >> 1, s};
    case 1: return {0, c, 0};
    case 50: return {s, s, 0};
    case 6: return {d, 0, c};
    case 30: return {a, a >> 1, 0};
    case 31: return {c, c >> 1, 0};
    case 40: return {s, 0, 0};
    case 60: return {c, c, 0};
    case 61: return {b, b, 0};
    default: return {s, s, s};
    }
}
