/*
 * Turns a mobile's or corpse's body, facing and activity into an animation number and frame, finds
 * that frame in the cached data files and draws it run by run. GetAnimFrame returns spans into the
 * data cache's memory, so a frame is good only while the cache's generation stands. It also
 * registers the frame for a second store of ready-made images, which BlitAnimFrame uses for unhued
 * draws; a frame that was not registered is drawn from its runs. The run walkers test no lengths,
 * because ReadAnimFrame has already checked that the runs end with their marker inside the item.
 */
#include "render/AnimFrames.h"

#include "core/ByteOrder.h"
#include "core/CDHDCache.h"
#include "render/Blitters.h"
#include "render/DrawManager.h"
#include "render/HueManager.h"
#include "render/KeptImages.h"
#include "render/PixelRuns.h"
#include "render/ShadeTable.h"
#include "world/Mobiles.h"
#include "world/TileData.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr std::size_t kPaletteBytes = 512;
constexpr std::uint32_t kEndMarker = 0x7FFF7FFF;

// The stride is five stored directions for each action, as in 5 x 22 = 110. The ranges adjoin: 200
// bodies of 110 animations end at 22000, where the next class begins, and 200 of 65 more end at
// 35000.
struct BodyClass {
    int first, base, stride, actions;
};

// Bodies 0 - 199, 200 - 399 and 400 - 999; none for 1000 and above.
const BodyClass* bodyClass(int body) {
    static constexpr BodyClass kClasses[] = {{0, 0, 110, 22}, {200, 22000, 65, 13}, {400, 35000, 175, 35}};
    if (body < 0 || body >= 1000) return nullptr;
    return &kClasses[body < 200 ? 0 : body < 400 ? 1 : 2];
}

// One horizontal strip: dx and dy place its first pixel relative to the anchor, and indices points
// at count palette indices inside the frame's own bytes, so a run lives no longer than they do.
struct Run {
    int dx, dy, count;
    const std::uint8_t* indices;
};

// Sign-extends a 10-bit field: 0x1FF stays 511, 0x200 becomes -512 and 0x3FF becomes -1.
int signed10(std::uint32_t v) {
    const int x = static_cast<int>(v & 0x3FF);
    return x & 0x200 ? x - 0x400 : x;
}

// Calls visit(run) for every run up to the end marker while it returns true. The runs were checked
// when the frame was read.
template <typename Visit> void forEachRun(const AnimFrame& frame, Visit visit) {
    const std::uint8_t* p = frame.runs.data();
    for (;;) {
        const std::uint32_t header = ReadLE32U(p);
        if (header == kEndMarker) return;
        const Run run{signed10(header >> 22), signed10(header >> 12), static_cast<int>(header & 0xFFF), p + 4};
        if (!visit(run)) return;
        p += 4 + run.count;
    }
}

// The length of the runs from p up to and including the end marker, 0 when they leave the item.
std::size_t checkedRunsLength(std::span<const std::uint8_t> bytes) {
    std::size_t at = 0;
    // A count that reaches past the end pushes the position beyond the size, which ends the loop
    // with 0. With 10 bytes and a first count of 8, the position becomes 12 and the runs are
    // refused. A good result is at least 4, so 0 is free to mean failure.
    while (at + 4 <= bytes.size()) {
        const std::uint32_t header = ReadLE32U(&bytes[at]);
        at += 4;
        if (header == kEndMarker) return at;
        at += header & 0xFFF;
    }
    return 0;
}

bool contains(std::span<const int> list, int value) { return std::find(list.begin(), list.end(), value) != list.end(); }

// The modulus is one more than the number of frames in the cycle: 10 plays frames 0 to 8, and 1
// holds frame 0.
struct Pose {
    int modulus, action;
};

// The order of the tests is the priority: movement before rest, and a mount before running, war or
// weapon. With forLayer2Item a light source in layer 2 gets a pose of its own, so at peaceful rest
// the item cycles through action 0 while the body holds action 4.
Pose humanPose(int body, bool running, const CMobile& m, bool forLayer2Item) {
    const CDynamicObj* weapon = m.layers[2];
    const bool mounted = m.layers[25] != nullptr;
    const bool torch = forLayer2Item && weapon && (weapon->GetTileFlags() & TileFlags::LightSource);
    const bool war = m.warMode && !m.IsGhost();
    // An empty hand gives -1, which is on neither weapon list. The moving poses therefore test the
    // weapon pointer as well, or an empty hand would take the pose of a one-handed weapon.
    const int weaponBody = weapon ? ItemAnimationBody(weapon->EffectiveGraphic()) : -1;
    if (!m.idle) {
        if (mounted) return {5, running ? 24 : 23};
        if (running) return {10, !weapon || IsTwoHandedAnim(weaponBody) ? 2 : 3};
        if (war) return {10, 15};
        return {10, weapon && !IsTwoHandedAnim(weaponBody) ? 1 : 0};
    }
    if (body == 574) return {10, 0};
    if (mounted) return torch ? Pose{7, 28} : Pose{1, 25};
    if (!war) return torch ? Pose{10, 0} : Pose{1, 4};
    if (torch) return {10, 2};
    const CDynamicObj* other = m.layers[1];
    const bool oneHanded = (other && IsOneHandedAnim(ItemAnimationBody(other->EffectiveGraphic()))) ||
                           IsOneHandedAnim(weaponBody);
    return {1, oneHanded ? 8 : 7};
}

// Serves the bodies below 400. Despite its name, kStill lists the bodies that cycle through five
// frames while idle; other bodies below 150 hold one frame. Bodies 150 to 199 lie in the first
// body class but share their action numbers with those from 200 on, with a longer walk cycle of
// nine frames against four.
Pose creaturePose(int body, bool running, bool idle) {
    static constexpr int kStill[] = {13, 15, 16};
    static constexpr int kRunners[] = {4, 5, 6, 9, 10, 12, 30, 39, 59, 60, 61};
    if (body < 150) {
        if (idle) return contains(kStill, body) ? Pose{6, 8} : Pose{1, 1};
        if (running) return contains(kRunners, body) ? Pose{10, 19} : Pose{10, 0};
        return {10, 0};
    }
    const int walkModulus = body < 200 ? 10 : 5;
    if (idle) return {1, 2};
    return {walkModulus, running ? 1 : 0};
}

// An index from a run is one byte, so the highest, 255, reads bytes 510 and 511, the last of the
// palette.
Color16 paletteColor(const AnimFrame& f, int index) { return ReadLE16(&f.palette[2 * static_cast<std::size_t>(index)]); }

bool isGrey(Color16 c) { return Red5(c) == Green5(c) && Green5(c) == Blue5(c); }

// The new destination pixel for palette colour c under the hue word.
Color16 huedPixel(Color16 c, Color16 destination, std::uint16_t hue, const Color16* ramp) {
    // The low 14 bits are the hue number, with 0 for unhued; 0x8000 limits the hue to grey palette
    // colours, and 0x4000 shades the destination instead of colouring the pixel.
    const bool partial = hue & 0x8000, shade = hue & 0x4000;
    if ((hue & 0x3FFF) == 0) return c;
    if (shade) {
        if (partial && !isGrey(c)) return c;
        // Darker palette colours ask for a higher shade level: red 5 gives 18, while red 23 and
        // above give 0.
        return ShadePixel(destination, std::max(0, 23 - Red5(c)));
    }
    // A hue without a record leaves the palette colour as it is, as does a partial hue on a colour
    // that is not grey.
    if (!ramp || (partial && !isGrey(c))) return c;
    return ramp[Red5(c)];
}

// A frame of the data files as read and checked, kept while the data cache's generation holds:
// the frames drawn every tick are not walked again.
struct KeptFrame {
    // A failed read is kept as well, with found false, so a missing frame is not looked up again
    // on each draw while the generation holds.
    int animation = -1, frame = -1;
    std::uint32_t generation = 0;
    bool found = false;
    int frameCount = 0;
    AnimFrame value;
};

KeptFrame& keptFrameSlot(int animation, int frame) {
    static std::array<KeptFrame, 4096> slots;
    // Different frames can share a slot, so GetAnimFrame compares both numbers before trusting it.
    // Animation 1, frame 32 and animation 2, frame 0 both give key 64. The mask in the next step
    // needs a table size that is a power of two.
    const auto key = static_cast<std::uint32_t>(animation) * 32u + static_cast<std::uint32_t>(frame);
    return slots[(key ^ (key >> 12)) & (slots.size() - 1)];
}

// Unhued frames of the data files kept as images, one each way round, while the data cache's
// generation holds: a frame's many short runs become a few row merges. Only frames whose runs go
// down the rows have one: the run loop stops at the first run below the clip.
struct FrameImage {
    int left = 0, top = 0, width = 0, height = 0; // the box about the anchor
    KeptImage image;
};

// The address of the runs does not identify a frame by itself, since the cache may later hold
// other bytes there; size and generation must match too.
struct FrameImages {
    const std::uint8_t* runs = nullptr;
    std::size_t size = 0;
    std::uint32_t generation = 0;
    FrameImage way[2]; // as stored, mirrored
};

std::array<FrameImages, 2048>& frameImageSlots() {
    // Built on first use and never destroyed, so the budget callback finds the array even while
    // the program's other statics are being built or torn down.
    static auto* slots = new std::array<FrameImages, 2048>;
    return *slots;
}

FrameImages& frameImageSlot(const std::uint8_t* runs) {
    auto& slots = frameImageSlots();
    const auto at = reinterpret_cast<std::uintptr_t>(runs);
    return slots[((at >> 3) ^ (at >> 15)) & (slots.size() - 1)];
}

void dropFrameImages(FrameImages& slot) {
    for (FrameImage& way : slot.way) DropImage(way.image);
}

void dropEveryFrameImage() {
    for (FrameImages& slot : frameImageSlots()) dropFrameImages(slot);
}

// The comma expression registers the callback during static initialisation; the bool merely gives
// it a place to run.
const bool g_frameImagesBudgeted = (OnBudgetPassed(dropEveryFrameImage), true);

// Claims the image slot for a frame just handed out. The old images must be dropped when the key
// changes, or the previous frame's pixels would be drawn under the new one's identity.
void noteCacheFrame(const AnimFrame& frame) {
    FrameImages& slot = frameImageSlot(frame.runs.data());
    const std::uint32_t now = CDHDCache::Generation();
    if (slot.runs == frame.runs.data() && slot.size == frame.runs.size() && slot.generation == now) return;
    dropFrameImages(slot);
    slot.runs = frame.runs.data();
    slot.size = frame.runs.size();
    slot.generation = now;
}

void makeFrameImage(const AnimFrame& frame, bool mirrored, FrameImage& out) {
    // Set before any test, so a frame turned away below is remembered as impossible and frameImage
    // does not try it again on each draw.
    out.image.state = KeptImage::State::impossible;
    // The starting row lies below the smallest possible dy, -512, so the first run always passes
    // the order test.
    int left = 0, right = 0, top = 0, bottom = 0, lastRow = -1024;
    bool any = false, downward = true;
    std::vector<bool> used(65536);
    forEachRun(frame, [&](const Run& run) {
        // Empty runs count for the row order too, because drawFrameRuns would also stop at one
        // below the clip.
        downward = downward && run.dy >= lastRow;
        lastRow = run.dy;
        if (run.count == 0) return true;
        // A run at dx 3 with 4 pixels covers columns 3 to 6; mirrored it starts at -7 and covers
        // -7 to -4. The mirror axis thus lies between columns -1 and 0.
        const int x = mirrored ? -run.dx - run.count : run.dx;
        left = any ? std::min(left, x) : x, right = any ? std::max(right, x + run.count) : x + run.count;
        top = any ? std::min(top, run.dy) : run.dy, bottom = any ? std::max(bottom, run.dy + 1) : run.dy + 1;
        any = true;
        for (int i = 0; i < run.count; ++i) used[paletteColor(frame, run.indices[i])] = true;
        return true;
    });
    // The key marks the uncovered pixels of the box, so it must be a colour that no run uses; with
    // none to be had, the frame stays without an image.
    const int key = FreeImageKey(used);
    if (!any || !downward || key < 0) return;
    const std::size_t width = static_cast<std::size_t>(right - left);
    if (!HoldImage(out.image, width * static_cast<std::size_t>(bottom - top), static_cast<Color16>(key))) return;
    out.left = left;
    out.top = top;
    out.width = right - left;
    out.height = bottom - top;
    // The second pass writes the runs in stored order, so where two overlap the later one wins, as
    // it does when the runs are drawn directly.
    forEachRun(frame, [&](const Run& run) {
        const int x = mirrored ? -run.dx - run.count : run.dx;
        Color16* row = out.image.pixels.data() + static_cast<std::size_t>(run.dy - top) * width + (x - left);
        for (int i = 0; i < run.count; ++i)
            row[i] = paletteColor(frame, run.indices[mirrored ? run.count - 1 - i : i]);
        return true;
    });
}

// The kept image of an unhued frame of the data files, made on its first draw; null otherwise.
const FrameImage* frameImage(const AnimFrame& frame, bool mirrored) {
    FrameImages& slot = frameImageSlot(frame.runs.data());
    const std::uint32_t now = CDHDCache::Generation();
    // Refuses frames that noteCacheFrame has not registered, or whose slot another frame has since
    // taken; the caller then draws the runs.
    if (now == 0 || slot.runs != frame.runs.data() || slot.size != frame.runs.size() || slot.generation != now)
        return nullptr;
    FrameImage& way = slot.way[mirrored ? 1 : 0];
    if (way.image.state == KeptImage::State::none) makeFrameImage(frame, mirrored, way);
    return way.image.state == KeptImage::State::held ? &way : nullptr;
}

void readFrame(int animation, int frame, KeptFrame& kept) {
    kept.animation = animation;
    kept.frame = frame;
    kept.found = false;
    kept.frameCount = 0;
    std::int32_t length = 0, extra = 0;
    const std::uint8_t* item = CDHDCache::GetCacheItem(5, 6, animation, &length, &extra);
    if (item && length > 0)
        kept.found = ReadAnimFrame({item, static_cast<std::size_t>(length)}, frame, &kept.value, &kept.frameCount);
    // Read after the look-up: a miss that took a block moves the generation on.
    kept.generation = CDHDCache::Generation();
}

} // namespace

// Writes out only on success, but sets frameCount either way, so a frame number past the end still
// tells the caller how many there are. Generation 0 counts as nothing kept and forces a fresh
// read.
bool GetAnimFrame(int animation, int frame, AnimFrame* out, int* frameCount) {
    KeptFrame& kept = keptFrameSlot(animation, frame);
    const std::uint32_t now = CDHDCache::Generation();
    if (now == 0 || kept.generation != now || kept.animation != animation || kept.frame != frame)
        readFrame(animation, frame, kept);
    if (frameCount) *frameCount = kept.frameCount;
    if (kept.found) {
        *out = kept.value;
        // Repeated on hits as well: the image table is smaller than the frame table, so another
        // frame may have taken the slot since the last call.
        noteCacheFrame(kept.value);
    }
    return kept.found;
}

// The item holds the palette, a frame count, one 32-bit offset per frame and then the frames, each
// with an 8-byte header before its runs. The fields of out are written after the last check, so a
// refused frame leaves it untouched.
bool ReadAnimFrame(std::span<const std::uint8_t> bytes, int frame, AnimFrame* out, int* frameCount) {
    if (frameCount) *frameCount = 0;
    if (bytes.size() < kPaletteBytes + 4) return false;
    const std::uint32_t count = ReadLE32U(&bytes[kPaletteBytes]);
    // Capped so that a huge stored count does not turn negative as an int.
    if (frameCount) *frameCount = static_cast<int>(std::min<std::uint32_t>(count, 0x7FFFFFFF));
    if (frame < 0 || static_cast<std::uint32_t>(frame) >= count) return false;
    const std::size_t slot = kPaletteBytes + 4 + 4 * static_cast<std::size_t>(frame);
    if (slot + 4 > bytes.size()) return false;
    const std::uint32_t offset = ReadLE32U(&bytes[slot]);
    // Offsets count from the end of the palette: 100 puts the header at byte 612 and the runs at
    // 620. An offset of 0 means the frame is absent.
    if (offset == 0 || kPaletteBytes + offset + 8 > bytes.size()) return false;
    const std::size_t at = kPaletteBytes + offset;
    const std::size_t runsLength = checkedRunsLength(bytes.subspan(at + 8));
    if (runsLength == 0) return false;
    out->centerX = static_cast<std::int16_t>(ReadLE16(&bytes[at]));
    out->centerY = static_cast<std::int16_t>(ReadLE16(&bytes[at + 2]));
    out->width = ReadLE16(&bytes[at + 4]);
    out->height = ReadLE16(&bytes[at + 6]);
    out->palette = bytes.first(kPaletteBytes);
    // Cut just after the end marker, which is what stops forEachRun.
    out->runs = bytes.subspan(at + 8, runsLength);
    return true;
}

int AnimDirectionIndex(int direction) {
    // Five stored directions serve eight facings: 0, 1 and 2 reuse those of 6, 5 and 4 and are
    // drawn mirrored, while 3 and 7 have their own. The mask drops higher bits, such as the 0x80 a
    // corpse's direction may carry.
    static constexpr int kIndex[8] = {3, 2, 1, 0, 1, 2, 3, 4};
    return kIndex[direction & 7];
}

bool IsAnimMirrored(int direction) { return (direction & 7) <= 2; }

// The three orders hold the same 25 layers and differ in the places of 2 and 20: the side order
// moves 2 to the end, and the south-east order moves 20 up to second place.
std::span<const std::uint8_t, 25> WornLayerOrder(int direction) {
    static constexpr std::uint8_t kNorth[25] = {25, 5, 4, 3, 24, 13, 8, 9, 14, 15, 19, 7, 23,
                                                17, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21, 20};
    static constexpr std::uint8_t kSide[25] = {25, 5, 4, 3, 24, 13, 8, 9, 14, 15, 19, 7, 23,
                                               17, 22, 12, 10, 11, 16, 18, 6, 1, 21, 20, 2};
    static constexpr std::uint8_t kSouthEast[25] = {25, 20, 5, 4, 3, 24, 13, 8, 9, 14, 15, 19, 7,
                                                    23, 17, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21};
    switch (direction & 7) {
    case 1: case 2: case 4: case 5: return std::span<const std::uint8_t, 25>(kSide);
    case 3: return std::span<const std::uint8_t, 25>(kSouthEast);
    default: return std::span<const std::uint8_t, 25>(kNorth);
    }
}

// Takes an animation body from ItemAnimationBody, not an item graphic. A weapon may be on neither
// this list nor the two-handed one.
bool IsOneHandedAnim(int body) {
    static constexpr int kList[] = {611, 612, 613, 614, 615, 616, 617, 621, 624, 626,
                                    628, 634, 636, 639, 641, 646, 648, 649, 651};
    return contains(kList, body);
}

bool IsTwoHandedAnim(int body) {
    static constexpr int kList[] = {576, 577, 578, 579, 580, 581, 582, 992, 993};
    return contains(kList, body);
}

int ItemAnimationBody(int graphic) { return TileData::Item(graphic).word1; }

AnimChoice GetMobileAnimId(int body, int direction, int frameCounter, int actionFrame, int actionNumber,
                           bool running, const CMobile& mobile, bool forLayer2Item) {
    const BodyClass* c = bodyClass(body);
    if (!c) return {};
    // The animation for action 0; each further action adds 5. Body 401 facing 3 gives 35000 + 175
    // + 0 = 35175, and its idle action 4 gives 35195.
    const int first = c->base + c->stride * (body - c->first) + AnimDirectionIndex(direction);
    // An actionFrame of -1 means no action is playing, so the pose is worked out from the mobile's
    // state instead.
    if (actionFrame != -1) {
        // An action past its body's table would show another body's animations.
        const int action = actionNumber & 0x7F;
        if (action >= c->actions) return {first, 0};
        return {first + 5 * action, actionFrame};
    }
    const Pose pose = body >= 400 ? humanPose(body, running, mobile, forLayer2Item)
                                  : creaturePose(body, running, mobile.idle != 0);
    const int period = pose.modulus - 1;
    // The second remainder keeps a negative counter in range: with a period of 9, 20 gives frame 2
    // and -1 gives 8. The test for a period of 0 avoids a division by zero for held poses.
    const int frame = period <= 0 ? 0 : ((frameCounter % period) + period) % period;
    return {first + 5 * pose.action, frame};
}

AnimChoice GetCorpseAnimId(int body, int direction) {
    const BodyClass* c = bodyClass(body);
    if (!c) return {};
    // Bit 0x80 picks the second of two death poses where the body has two; bodies 150 to 199 use
    // action 8 either way. Body 400 with direction 0x83 gives 35000 + 5 x 22 = 35110, frame 5.
    const bool second = (direction & 0x80) != 0;
    int action = 0, frame = 5;
    if (body < 150) {
        action = second ? 3 : 2;
        frame = 3;
    } else if (body < 200) {
        action = 8;
    } else if (body < 400) {
        action = second ? 12 : 8;
    } else {
        action = second ? 22 : 21;
    }
    return {c->base + c->stride * (body - c->first) + AnimDirectionIndex(direction) + 5 * action, frame};
}

ScreenRect AnimFrameRect(const AnimFrame& f, bool mirrored, int anchorX, int anchorY) {
    ScreenRect r;
    r.bottom = anchorY - f.centerY;
    // Taken before the bottom is stretched down to the anchor, or the top would move with it. With
    // anchor y 200, centerY 5 and height 60, the top is 135 and the bottom goes from 195 to 200.
    r.top = r.bottom - f.height;
    r.left = anchorX - (mirrored ? f.width - f.centerX : f.centerX);
    r.right = r.left + f.width;
    if (f.centerY >= 0) r.bottom = anchorY;
    return r;
}

namespace {

// Every run of the frame inside the clip, colour(index, destination) giving each pixel; mirrored
// frames walk their indices backwards in a loop of their own.
template <typename Colour>
void drawFrameRuns(const AnimFrame& frame, bool mirrored, int ax, int ay, const ScreenRect& clip, Colour colour) {
    forEachRun(frame, [&](const Run& run) {
        const int y = ay + run.dy;
        // Ends the whole walk, not just this run, so a later run that goes back up into the clip
        // is not drawn. This is why images are made only for frames whose rows go downward.
        if (y >= clip.bottom) return false;
        if (y < clip.top) return true;
        const int x = mirrored ? ax - run.dx - run.count : ax + run.dx;
        const int from = std::max(x, clip.left), to = std::min(x + run.count, clip.right);
        Color16* out = from < to ? BlitTargetPixel(from, y) : nullptr;
        if (!out) return true;
        const int n = to - from;
        if (mirrored) {
            // The leftmost visible column takes the highest index still inside the clip. For a run
            // of 4 at x 10 clipped from 11, that is index 2, then 1 and 0.
            const std::uint8_t* index = run.indices + (x + run.count - 1 - from);
            for (int i = 0; i < n; ++i) out[i] = colour(index[-i], out[i]);
        } else {
            const std::uint8_t* index = run.indices + (from - x);
            for (int i = 0; i < n; ++i) out[i] = colour(index[i], out[i]);
        }
        return true;
    });
}

} // namespace

void BlitAnimFrame(bool mirrored, std::uint16_t hue, int anchorX, int anchorY, const ScreenRect& clip,
                   const AnimFrame& frame) {
    const int ax = anchorX - g_viewX, ay = anchorY - g_viewY;
    // Hue numbers start at 1 and records at 0, so hue 1 looks up record 0.
    const HueRecord* record = (hue & 0x3FFF) ? HueManager::Find((hue & 0x3FFF) - 1) : nullptr;
    const Color16* ramp = record ? record->colors : nullptr;
    if ((hue & 0x3FFF) == 0) {
        if (const FrameImage* kept = frameImage(frame, mirrored)) {
            const int left = std::max(ax + kept->left, clip.left), right = std::min(ax + kept->left + kept->width, clip.right);
            const int top = std::max(ay + kept->top, clip.top), bottom = std::min(ay + kept->top + kept->height, clip.bottom);
            Color16* out = left < right && top < bottom ? BlitTargetPixel(left, top) : nullptr;
            if (out)
                MergeKeyedRows(out, BlitTargetPitch(),
                               kept->image.pixels.data() + static_cast<std::size_t>(top - ay - kept->top) * kept->width +
                                   (left - ax - kept->left),
                               kept->width, right - left, bottom - top, kept->image.key);
            // Returns even when nothing was visible; the run loop would find nothing to draw
            // either.
            return;
        }
        drawFrameRuns(frame, mirrored, ax, ay, clip, [&frame](std::uint8_t i, Color16) { return paletteColor(frame, i); });
    } else if (hue & 0x4000) {
        // The shadow hue darkens what lies beneath: it needs each destination pixel.
        drawFrameRuns(frame, mirrored, ax, ay, clip, [&](std::uint8_t i, Color16 under) {
            return huedPixel(paletteColor(frame, i), under, hue, ramp);
        });
    } else {
        // The hue does not depend on the destination: one palette with the hue applied.
        Color16 palette[256];
        // The destination argument is 0 because huedPixel reads it only for shade hues, which the
        // branch above has taken.
        for (int i = 0; i < 256; ++i) palette[i] = huedPixel(paletteColor(frame, i), 0, hue, ramp);
        drawFrameRuns(frame, mirrored, ax, ay, clip, [&palette](std::uint8_t i, Color16) { return palette[i]; });
    }
}

// Draws into the caller's canvas in its own coordinates, without the view offset or the kept
// images. Pixels outside the runs keep their contents, and a shade hue darkens what the canvas
// already holds. A canvas smaller than width x height is left untouched.
void DecodeAnimFrame(bool mirrored, std::uint16_t hue, std::span<Color16> canvas, int width, int height, int anchorX,
                     int anchorY, const AnimFrame& frame) {
    if (width <= 0 || height <= 0 || canvas.size() < static_cast<std::size_t>(width) * height) return;
    const HueRecord* record = (hue & 0x3FFF) ? HueManager::Find((hue & 0x3FFF) - 1) : nullptr;
    const Color16* ramp = record ? record->colors : nullptr;
    forEachRun(frame, [&](const Run& run) {
        const int y = anchorY + run.dy;
        if (y >= height) return false;
        if (y < 0) return true;
        const int x = mirrored ? anchorX - run.dx - run.count : anchorX + run.dx;
        const int from = std::max(x, 0), to = std::min(x + run.count, width);
        for (int column = from; column < to; ++column) {
            const int k = mirrored ? x + run.count - 1 - column : column - x;
            Color16& out = canvas[static_cast<std::size_t>(y) * width + column];
            out = huedPixel(paletteColor(frame, run.indices[k]), out, hue, ramp);
        }
        return true;
    });
}

void BlitAnimShadow(bool mirrored, int anchorX, int anchorY, const ScreenRect& clip, const AnimFrame& frame) {
    const int ax = anchorX - g_viewX, ay = anchorY - g_viewY;
    forEachRun(frame, [&](const Run& run) {
        // Every second row is skipped and the rest move to half their height, which flattens the
        // figure. The rows left are even, so the halving is exact for negative dy too.
        if (run.dy & 1) return true;
        const int half = run.dy >> 1;
        const int y = ay + half;
        if (y >= clip.bottom) return false;
        if (y < clip.top) return true;
        // Subtracting half slants the shadow: a row at dy -40 lands 20 rows above the anchor and
        // 20 columns to the right. The mirrored form subtracts it as well, so the shadow leans the
        // same way for each facing.
        const int x = mirrored ? ax - run.dx - half - run.count : ax + run.dx - half;
        const int from = std::max(x, clip.left), to = std::min(x + run.count, clip.right);
        Color16* out = from < to ? BlitTargetPixel(from, y) : nullptr;
        // Halves the three 5-bit channels at once; the mask clears the bit each channel would pass
        // down to its neighbour, so 0x7FFF becomes 0x3DEF, or 15 in each.
        for (int column = from; out && column < to; ++column, ++out) *out = static_cast<Color16>((*out >> 1) & 0x3DEF);
        return true;
    });
}
