// The cursor table, the cursor pictures made from game art, and their tints.
#include "gumps/MouseState.h"

#include "core/Config.h"
#include "core/QXReport.h"
#include "render/Blitters.h"
#include "render/HueManager.h"
#include "render/PixelFormat.h"

#include <algorithm>

namespace mousestate {

CursorRow rows[MouseManager::kCursorCount];
CursorImage images[kImageCount];
// Stored with release order after the tints are done and loaded with acquire order in
// PixelsToDraw, so a reader that sees true also sees the finished pixels.
std::atomic<bool> facetCursorsMade{false};

namespace {

constexpr Color16 kHotSpotMarker = 0x03E0; // pure green
constexpr int kFacetHue = 50;              // record of hue 51

void setRow(int row, int first, int last) {
    rows[row] = CursorRow{};
    rows[row].firstArt = first;
    rows[row].lastArt = last;
}

// Hot spot from the markers: a green pixel in the first run of the top row gives x, the first
// row whose first run starts with green gives y. Values without a marker stay.
void readHotSpot(ArtItem art, int height, CursorRow& row) {
    int column = 0;
    std::span<const Color16> run;
    if (GetRleFirstRun(art, 0, &column, &run)) {
        const auto green = std::find(run.begin(), run.end(), kHotSpotMarker);
        if (green != run.end()) row.hotX = static_cast<std::uint8_t>(column + (green - run.begin()));
    }
    for (int y = 0; y < height; ++y) {
        if (GetRleFirstRun(art, y, &column, &run) && !run.empty() && run.front() == kHotSpotMarker) {
            row.hotY = static_cast<std::uint8_t>(y);
            break;
        }
    }
}

// A row can span several arts. Its size is the largest of them, and the markers of a later art
// replace the hot spot found in an earlier one. Arts without a size are skipped.
void loadRow(CursorRow& row) {
    row.width = row.height = 0;
    for (int id = row.firstArt; id >= 0 && id <= row.lastArt; ++id) {
        const ArtItem art = GetArtItem(id);
        const SpriteSize size = GetRleSpriteSize(art);
        if (size.width <= 0 || size.height <= 0) continue;
        readHotSpot(art, size.height, row);
        row.loaded = 1;
        row.width = std::max(row.width, size.width);
        row.height = std::max(row.height, size.height);
    }
}

// The art without its marker row and column (and the last column).
void drawImage(int n) {
    CursorImage& image = images[n];
    image = CursorImage{};
    const ArtItem art = GetArtItem(kFirstCursorArt + n);
    const SpriteSize size = GetRleSpriteSize(art);
    if (size.width <= 0 || size.height <= 0) return;
    image.width = size.width & ~1;
    image.height = size.height;
    const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
    image.normal.assign(count, 0);
    image.tinted.assign(count, 0);
    const ScreenRect clip{1, 1, image.width - 1, image.height};
    // Both copies start with the same pixels: normal may take the combat colour later, while
    // tinted waits for the facet hue.
    for (auto* pixels : {&image.normal, &image.tinted}) {
        SetBlitTarget(pixels->data(), image.width);
        BlitRleSpriteClipped(&BlitSpanCopyWords, art, clip, 0, 0);
    }
    SetBlitTarget(nullptr, 0);
}

// Each channel of the combat colour scaled by the pixel's red channel.
void tintForCombat(std::vector<std::uint16_t>& pixels, Color16 combat) {
    for (auto& p : pixels) {
        // Zero is what the buffer holds where no art was drawn, and it has to stay zero. Elsewhere
        // red 16 with a combat channel of 31 gives 16 * 31 / 32 = 15.
        if (p == 0) continue;
        const int i = Red5(p);
        p = Rgb5(i * Red5(combat) / 32, i * Green5(combat) / 32, i * Blue5(combat) / 32);
    }
}

void widen(std::vector<std::uint16_t>& pixels) {
    for (auto& p : pixels) p = Widen555To565(p);
}

} // namespace

// Rows 0 to 15 go twice through the same eight arts. Rows 23 to 45 repeat the layout of rows 0 to
// 22 with ids 23 higher: row 3 has 0x6056 and row 26 has 0x606D. LoadCursors reads these ranges,
// so the table must be filled before it runs.
void FillCursorTable() {
    for (int r = 0; r < 16; ++r) setRow(r, 0x6053 + r % 8, 0x6053 + r % 8);
    setRow(16, 0x605B, 0x605B);
    setRow(17, 0x605C, 0x605D);
    for (int r = 18; r <= 22; ++r) setRow(r, 0x605E + r - 18, 0x605E + r - 18);
    for (int r = 23; r < 39; ++r) setRow(r, 0x606A + (r - 23) % 8, 0x606A + (r - 23) % 8);
    setRow(39, 0x6072, 0x6072);
    setRow(40, 0x6073, 0x6074);
    for (int r = 41; r <= 45; ++r) setRow(r, 0x6075 + r - 41, 0x6075 + r - 41);
}

void FreeCursorImages() {
    for (auto& image : images) image = CursorImage{};
    // With the flag cleared, MakeFacetCursors will tint the pictures of the next load.
    facetCursorsMade = false;
}

void EmptyCursorTable() {
    for (auto& row : rows) row = CursorRow{};
}

const CursorImage* ImageOf(const Snapshot& snapshot) {
    const int n = snapshot.art - kFirstCursorArt;
    if (n < 0 || n >= kImageCount || images[n].normal.empty()) return nullptr;
    return &images[n];
}

const std::vector<std::uint16_t>& PixelsToDraw(const CursorImage& image) {
    const bool facet = !view.warMode && view.mapNumber > 0 && facetCursorsMade.load(std::memory_order_acquire);
    return facet ? image.tinted : image.normal;
}

} // namespace mousestate

using namespace mousestate;

void MouseManager::MakeFacetCursors() {
    if (facetCursorsMade || view.warMode || view.mapNumber <= 0) return;
    const HueRecord* hue = HueManager::Find(kFacetHue);
    // Without the hue record the flag stays false, so a later call tries again.
    if (!hue) return;
    for (auto& image : images) {
        for (auto& p : image.tinted) {
            if (p == 0) continue;
            // The red channel picks the shade: red 20 takes colors[20], and red 0 is raised to
            // entry 1. The lookup needs 5-5-5 values, so a 5-6-5 pixel is narrowed first and the
            // result widened again.
            const Color16 art = cfg::use565 ? Narrow565To555(p) : p;
            const Color16 c = hue->colors[std::max(Red5(art), 1)];
            p = cfg::use565 ? Widen555To565(c) : c;
        }
    }
    facetCursorsMade.store(true, std::memory_order_release);
}

void MouseManager::LoadCursors() {
    for (auto& row : rows) loadRow(row);
    int widest = 0, highest = 0;
    for (int n = 0; n < kImageCount; ++n) {
        drawImage(n);
        widest = std::max(widest, images[n].width);
        highest = std::max(highest, images[n].height);
    }
    // The combat tint reads 5-5-5 channels, so it must come before the widening below. It leaves
    // the tinted copies alone, since the facet hue is worked out from their plain art.
    if (cfg::CombatHueColor != 0)
        for (int n = 0; n < MouseManager::kPeaceOffset; ++n)
            tintForCombat(images[n].normal, static_cast<Color16>(cfg::CombatHueColor));
    if (cfg::use565)
        for (auto& image : images) {
            widen(image.normal);
            widen(image.tinted);
        }
    CreateCursorBitmaps(widest, highest);
}
