// Static art and gump art walked row by row into spans, and pixel rectangles.
#include "render/Blitters.h"

#include "core/ByteOrder.h"
#include "core/CDHDCache.h"
#include "core/Config.h"
#include "render/KeptImages.h"
#include "render/PixelRuns.h"
#include "render/TextRecorder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

static_assert(std::endian::native == std::endian::little, "art pixels are handed to the span functions in place");

namespace {

// Below it: land art, raw diamonds rather than runs.
constexpr int kFirstItemArt = 0x4000;

// A scratch row of at least count pixels.
Color16* ScratchRow(std::vector<Color16>& row, int count) {
    if (row.size() < static_cast<std::size_t>(count)) row.resize(static_cast<std::size_t>(count));
    return row.data();
}

// Columns [left, right) and rows [top, bottom) of a picture to draw.
struct Limits {
    int left, right, top, bottom;
    bool empty() const { return left >= right || top >= bottom; }
};

// The part of a width x height picture at (x, y) that lies inside the clip rectangle.
Limits ClipLimits(const ScreenRect& clip, int x, int y, int width, int height) {
    return {std::max(clip.left - x, 0), std::min(clip.right - x, width), std::max(clip.top - y, 0),
            std::min(clip.bottom - y, height)};
}

// The clip rectangle cut to a buffer of width x height pixels.
ScreenRect Intersect(const ScreenRect& a, int width, int height) {
    return {std::max(a.left, 0), std::max(a.top, 0), std::min(a.right, width), std::min(a.bottom, height)};
}

// A run of a checked sprite: where it goes in its row, how long it is and where its pixels
// start in the item. Kept in a table, so that drawing a run does not wait on reading the one
// before it.
struct WholeRun {
    std::uint16_t column, count;
    std::uint32_t offset;
};

// Static art items of the data cache, as GetArtItem handed them out, with what a check of their
// runs found; kept while the cache's generation holds, so each item is checked once. A whole
// item keeps its runs' table: rows[r] .. rows[r + 1] are row r's runs.
struct CheckedArt {
    enum class State : std::uint8_t { unknown, whole, broken };
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::uint32_t generation = 0;
    State state = State::unknown;
    std::vector<WholeRun> runs;
    std::vector<std::uint32_t> rows;
    KeptImage image;
    // The image's rows from the first run to the end of the last, at least 16 columns where the
    // width allows: a wider merge costs no more.
    std::vector<PixelSpan> spans;
};

std::array<CheckedArt, 8192>& checkedArtSlots() {
    static auto* slots = new std::array<CheckedArt, 8192>(); // outlives the exit list
    return *slots;
}

CheckedArt& checkedArtSlot(const std::uint8_t* data) {
    auto& slots = checkedArtSlots();
    const auto at = reinterpret_cast<std::uintptr_t>(data);
    return slots[((at >> 4) ^ (at >> 17)) & (slots.size() - 1)];
}

void noteCacheArt(ArtItem item) {
    CheckedArt& slot = checkedArtSlot(item.data());
    const std::uint32_t now = CDHDCache::Generation();
    if (slot.data == item.data() && slot.size == item.size() && slot.generation == now) return;
    slot.data = item.data();
    slot.size = item.size();
    slot.generation = now;
    slot.state = CheckedArt::State::unknown;
    DropImage(slot.image);
}

// Gump art items of the data cache, as GetGumpArt handed them out, with their image once drawn.
struct CheckedGump {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    int width = 0, height = 0;
    std::uint32_t generation = 0;
    KeptImage image;
};

std::array<CheckedGump, 1024>& checkedGumpSlots() {
    static auto* slots = new std::array<CheckedGump, 1024>(); // outlives the exit list
    return *slots;
}

CheckedGump& checkedGumpSlot(const std::uint8_t* data) {
    auto& slots = checkedGumpSlots();
    const auto at = reinterpret_cast<std::uintptr_t>(data);
    return slots[((at >> 4) ^ (at >> 14)) & (slots.size() - 1)];
}

void noteCacheGump(const GumpArt& art) {
    CheckedGump& slot = checkedGumpSlot(art.item.data());
    const std::uint32_t now = CDHDCache::Generation();
    if (slot.data == art.item.data() && slot.size == art.item.size() && slot.width == art.width &&
        slot.height == art.height && slot.generation == now)
        return;
    DropImage(slot.image);
    slot = {art.item.data(), art.item.size(), art.width, art.height, now, {}};
}

void dropEveryImage() {
    for (CheckedArt& slot : checkedArtSlots()) DropImage(slot.image);
    for (CheckedGump& slot : checkedGumpSlots()) DropImage(slot.image);
}

const bool g_imagesBudgeted = (OnBudgetPassed(dropEveryImage), true);

// Static art, read within the item's bytes.
class RleSprite {
public:
    explicit RleSprite(ArtItem item) : item_(item) {
        if (item.size() < 8) return;
        const int width = ReadLE16(&item[4]), height = ReadLE16(&item[6]);
        if (8 + 2 * static_cast<std::size_t>(height) > item.size()) return;
        width_ = width;
        height_ = height;
        whole_ = KnownWhole(item);
        // Pixels are handed out in place; an item at an odd address is copied once.
        if (reinterpret_cast<std::uintptr_t>(item.data()) % alignof(Color16) != 0) {
            static thread_local std::vector<Color16> aligned;
            std::memcpy(ScratchRow(aligned, static_cast<int>(item.size() / 2 + 1)), item.data(), item.size());
            item_ = ArtItem(reinterpret_cast<const std::uint8_t*>(aligned.data()), item.size());
        }
    }

    int width() const { return width_; }
    int height() const { return height_; }
    // Every row's runs lie inside the item, end in a zero count there and stay inside the width.
    bool whole() const { return whole_ != nullptr; }

    // Calls visit(column, pixels, count) for each run of the row, in order, while it returns true.
    template <typename Visit> void ForEachRun(int row, Visit visit) const {
        if (whole_) return ForEachWholeRun(row, visit);
        const std::size_t runs = 8 + 2 * static_cast<std::size_t>(height_);
        std::size_t at = runs + 2 * static_cast<std::size_t>(ReadLE16(&item_[8 + 2 * row]));
        int column = 0;
        while (at + 4 <= item_.size()) {
            const int offset = ReadLE16(&item_[at]);
            int count = ReadLE16(&item_[at + 2]);
            if (count == 0) return;
            at += 4;
            count = static_cast<int>(std::min<std::size_t>(count, (item_.size() - at) / 2));
            column += offset;
            if (count == 0 || !visit(column, reinterpret_cast<const Color16*>(&item_[at]), count)) return;
            column += count;
            at += 2 * static_cast<std::size_t>(count);
        }
    }

    // The same for a whole sprite, from its runs' table: no checks left to make.
    template <typename Visit> void ForEachWholeRun(int row, Visit visit) const {
        const std::uint8_t* base = item_.data();
        const WholeRun* run = whole_->runs.data();
        for (std::uint32_t k = whole_->rows[row], end = whole_->rows[row + 1]; k < end; ++k)
            if (!visit(run[k].column, reinterpret_cast<const Color16*>(base + run[k].offset), run[k].count)) return;
    }

    // Each row's span of the image made by Image().
    const PixelSpan* Spans() const { return whole_->spans.data(); }

    // A whole sprite's image, made on the first call; null when it cannot be held: no value is
    // left free for the key, or it would not fit the budget.
    const KeptImage* Image() const {
        if (!whole_) return nullptr;
        KeptImage& image = whole_->image;
        if (image.state == KeptImage::State::none) MakeImage(image);
        return image.state == KeptImage::State::held ? &image : nullptr;
    }

private:
    void MakeImage(KeptImage& image) const {
        image.state = KeptImage::State::impossible;
        const std::size_t count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
        // The key is a value no pixel of the sprite has: the unused high bit first.
        std::vector<bool> used(65536);
        for (const WholeRun& run : whole_->runs)
            for (int i = 0; i < run.count; ++i) used[ReadLE16(item_.data() + run.offset + 2 * i)] = true;
        const int key = FreeImageKey(used);
        if (key < 0 || !HoldImage(image, count, static_cast<Color16>(key))) return;
        std::vector<PixelSpan>& spans = whole_->spans;
        spans.assign(static_cast<std::size_t>(height_), PixelSpan{});
        for (int row = 0; row < height_; ++row) {
            PixelSpan& span = spans[static_cast<std::size_t>(row)];
            span = {width_, 0};
            ForEachWholeRun(row, [&](int column, const Color16* pixels, int runCount) {
                std::memcpy(image.pixels.data() + static_cast<std::size_t>(row) * width_ + column, pixels,
                            2 * static_cast<std::size_t>(runCount));
                span = {std::min(span.from, column), std::max(span.to, column + runCount)};
                return true;
            });
            if (span.from >= span.to) continue;
            span.to = std::min(std::max(span.to, span.from + 16), width_);
            span.from = std::max(std::min(span.from, span.to - 16), 0);
        }
    }

    // Checks every row's runs and fills the slot's table; false when a run leaves the item or the width.
    bool CheckRuns(CheckedArt& slot) const {
        slot.runs.clear();
        slot.rows.assign(1, 0);
        const std::size_t runs = 8 + 2 * static_cast<std::size_t>(height_);
        for (int row = 0; row < height_; ++row) {
            std::size_t at = runs + 2 * static_cast<std::size_t>(ReadLE16(&item_[8 + 2 * row]));
            for (int column = 0;;) {
                if (at + 4 > item_.size()) return false;
                const int count = ReadLE16(&item_[at + 2]);
                if (count == 0) break;
                column += ReadLE16(&item_[at]);
                slot.runs.push_back({static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(count),
                                     static_cast<std::uint32_t>(at + 4)});
                column += count;
                at += 4 + 2 * static_cast<std::size_t>(count);
                if (at > item_.size() || column > width_) return false;
            }
            slot.rows.push_back(static_cast<std::uint32_t>(slot.runs.size()));
        }
        return true;
    }

    // Only items of the data cache are known; their check is made on the first draw.
    CheckedArt* KnownWhole(ArtItem item) const {
        CheckedArt& slot = checkedArtSlot(item.data());
        const std::uint32_t now = CDHDCache::Generation();
        if (now == 0 || slot.data != item.data() || slot.size != item.size() || slot.generation != now) return nullptr;
        if (slot.state == CheckedArt::State::unknown) {
            slot.state = CheckRuns(slot) ? CheckedArt::State::whole : CheckedArt::State::broken;
            if (slot.state == CheckedArt::State::broken) {
                slot.runs.clear();
                slot.rows.clear();
            }
        }
        return slot.state == CheckedArt::State::whole ? &slot : nullptr;
    }

    ArtItem item_;
    int width_ = 0, height_ = 0;
    CheckedArt* whole_ = nullptr;
};

// Walks the sprite's rows and runs inside the limits (sprite coordinates); the sprite's (0, 0)
// lies at linear index origin of the blit target.
// ownsLimits: every pixel inside the limits lies in the caller's clip, so a row merge may write
// back the transparent ones.
void BlitRle(BlitSpanFunc span, const RleSprite& sprite, std::ptrdiff_t origin, Limits limits, bool ownsLimits) {
    limits.right = std::min(limits.right, sprite.width());
    limits.bottom = std::min(limits.bottom, sprite.height());
    if (limits.empty() || !g_blitTarget.pixels) return;
    if (span == &BlitSpanCopyWords && ownsLimits) {
        if (const KeptImage* image = sprite.Image()) {
            const BlitTarget& target = g_blitTarget;
            MergeKeyedSpans(target.pixels + (target.base + origin + static_cast<std::ptrdiff_t>(limits.top) * target.pitch),
                            target.pitch, image->pixels.data() + static_cast<std::size_t>(limits.top) * sprite.width(),
                            sprite.width(), sprite.Spans() + limits.top, limits.bottom - limits.top, limits.left,
                            limits.right, image->key);
            return;
        }
    }
    if (span == &BlitSpanCopyWords && limits.left == 0 && limits.right == sprite.width()) {
        if (sprite.whole()) {
            for (int row = limits.top; row < limits.bottom; ++row) {
                Color16* line =
                    g_blitTarget.pixels + (g_blitTarget.base + origin + static_cast<std::ptrdiff_t>(row) * g_blitTarget.pitch);
                sprite.ForEachWholeRun(row, [line](int column, const Color16* pixels, int count) {
                    CopyPixelRun(line + column, pixels, count);
                    return true;
                });
            }
            return;
        }
        // Whole rows of a plain copy: runs go straight in, cut only at the sprite's width.
        const int right = limits.right;
        for (int row = limits.top; row < limits.bottom; ++row) {
            Color16* line = g_blitTarget.pixels + (g_blitTarget.base + origin + static_cast<std::ptrdiff_t>(row) * g_blitTarget.pitch);
            sprite.ForEachRun(row, [line, right](int column, const Color16* pixels, int count) {
                if (column >= right) return false;
                CopyPixelRun(line + column, pixels, std::min(count, right - column));
                return true;
            });
        }
        return;
    }
    for (int row = limits.top; row < limits.bottom; ++row) {
        // An index, not a pointer: the row start may lie outside the buffer where the clip does not.
        const std::ptrdiff_t line = g_blitTarget.base + origin + static_cast<std::ptrdiff_t>(row) * g_blitTarget.pitch;
        sprite.ForEachRun(row, [&](int column, const Color16* pixels, int count) {
            if (column >= limits.right) return false;
            const int start = std::max(column, limits.left);
            const int end = std::min(column + count, limits.right);
            if (end > start) span(g_blitTarget.pixels + (line + start), pixels + (start - column), end - start);
            return true;
        });
    }
}

// Gump art rows expanded into a line buffer, read within the item's bytes.
class GumpArtRows {
public:
    explicit GumpArtRows(const GumpArt& art) : art_(art) {
        valid_ = art.width > 0 && art.height > 0 && 4 * static_cast<std::size_t>(art.height) <= art.item.size();
    }

    bool valid() const { return valid_; }

    // Calls visit(column, length, colour) for the row's runs, cut at column end.
    template <typename Visit> void ForEachRun(int row, int end, Visit visit) const {
        std::size_t at = 4 * static_cast<std::size_t>(ReadLE32U(&art_.item[4 * row]));
        for (int column = 0; column < end && at + 4 <= art_.item.size(); at += 4) {
            const std::uint32_t run = ReadLE32U(&art_.item[at]);
            const int length = std::min(static_cast<int>(run >> 16), end - column);
            if (length == 0) continue;
            visit(column, length, static_cast<Color16>(run & 0xFFFF));
            column += length;
        }
    }

    // Columns [0, end) of the row; columns no run covers are 0.
    void Expand(int row, Color16* line, int end) const {
        int filled = 0;
        ForEachRun(row, end, [&](int column, int length, Color16 colour) {
            std::fill(line + column, line + column + length, colour);
            filled = column + length;
        });
        std::fill(line + filled, line + end, Color16{0});
    }

private:
    const GumpArt& art_;
    bool valid_ = false;
};

// The image of gump art of the data cache, made on its first draw: its rows as a line buffer
// would hold them. Null for bytes from outside the cache or when it cannot be held.
const KeptImage* gumpImage(const GumpArt& art, const GumpArtRows& rows) {
    CheckedGump& slot = checkedGumpSlot(art.item.data());
    const std::uint32_t now = CDHDCache::Generation();
    if (now == 0 || slot.data != art.item.data() || slot.size != art.item.size() || slot.width != art.width ||
        slot.height != art.height || slot.generation != now)
        return nullptr;
    KeptImage& image = slot.image;
    if (image.state == KeptImage::State::none) {
        const std::size_t count = static_cast<std::size_t>(art.width) * static_cast<std::size_t>(art.height);
        if (!HoldImage(image, count, 0)) return nullptr;
        for (int row = 0; row < art.height; ++row)
            rows.Expand(row, image.pixels.data() + static_cast<std::size_t>(row) * art.width, art.width);
    }
    return image.state == KeptImage::State::held ? &image : nullptr;
}

void NarrowSpan(Color16* pixels, int count) {
    for (int i = 0; i < count; ++i) pixels[i] = Narrow565To555(pixels[i]);
}

void WidenSpan(Color16* pixels, int count) {
    for (int i = 0; i < count; ++i) pixels[i] = Widen555To565(pixels[i]);
}

bool IsPlainCopy(BlitSpanFunc span) { return span == &BlitSpanCopy || span == &BlitSpanCopyWords; }

// A span over a destination that holds the screen's format: in 5:6:5 the span function sees the
// destination as 5:5:5, so blends come out as they do in 5:5:5.
void SpanOverScreenPixels(BlitSpanFunc span, Color16* destination, const Color16* source, int count) {
    if (!cfg::use565) return span(destination, source, count);
    NarrowSpan(destination, count);
    span(destination, source, count);
    WidenSpan(destination, count);
}

} // namespace

ArtItem GetArtItem(int artId) {
    std::int32_t length = 0, extra = 0;
    const std::uint8_t* item = CDHDCache::GetCacheItem(3, 4, artId, &length, &extra);
    if (!item || length <= 0) return {};
    const ArtItem art{item, static_cast<std::size_t>(length)};
    if (artId >= kFirstItemArt) noteCacheArt(art);
    return art;
}

void SetBlitTarget(Color16* pixels, int pitch, std::ptrdiff_t base) { g_blitTarget = {pixels, pitch, base}; }

SpriteSize GetRleSpriteSize(ArtItem sprite) {
    const RleSprite parsed(sprite);
    return {parsed.width(), parsed.height()};
}

void BlitRleSprite(BlitSpanFunc span, ArtItem sprite, int x, int y) {
    const RleSprite parsed(sprite);
    BlitRle(span, parsed, static_cast<std::ptrdiff_t>(y) * g_blitTarget.pitch + x, {0, parsed.width(), 0, parsed.height()},
            false);
}

void BlitRleSpriteClipped(BlitSpanFunc span, ArtItem sprite, const ScreenRect& clip, int x, int y) {
    const RleSprite parsed(sprite);
    BlitRle(span, parsed, static_cast<std::ptrdiff_t>(y) * g_blitTarget.pitch + x,
            ClipLimits(clip, x, y, parsed.width(), parsed.height()), true);
}

void ForEachClippedRleRun(ArtItem sprite, const ScreenRect& clip, int x, int y,
                          const std::function<void(int x, int y, const Color16* pixels, int count)>& visit) {
    const RleSprite parsed(sprite);
    const Limits limits = ClipLimits(clip, x, y, parsed.width(), parsed.height());
    if (limits.empty()) return;
    for (int row = limits.top; row < limits.bottom; ++row)
        parsed.ForEachRun(row, [&](int column, const Color16* pixels, int count) {
            if (column >= limits.right) return false;
            const int start = std::max(column, limits.left), end = std::min(column + count, limits.right);
            if (end > start) visit(x + start, y + row, pixels + (start - column), end - start);
            return true;
        });
}

bool GetRleFirstRun(ArtItem sprite, int row, int* column, std::span<const Color16>* pixels) {
    const RleSprite parsed(sprite);
    if (row < 0 || row >= parsed.height()) return false;
    bool found = false;
    parsed.ForEachRun(row, [&](int start, const Color16* run, int count) {
        *column = start;
        *pixels = {run, static_cast<std::size_t>(count)};
        found = true;
        return false;
    });
    return found;
}

Color16 GetRleSpritePixel(ArtItem sprite, int x, int row) {
    const RleSprite parsed(sprite);
    Color16 found = 0;
    if (row < 0 || row >= parsed.height()) return 0;
    parsed.ForEachRun(row, [&](int column, const Color16* pixels, int count) {
        if (x < column) return false;
        if (x < column + count) {
            std::memcpy(&found, pixels + (x - column), sizeof found);
            return false;
        }
        return true;
    });
    return found;
}

void DrawGumpArt(BlitSpanFunc span, const GumpArt& art, int x, int y, Color16* destination, int width, int height) {
    DrawGumpArtClipped(span, art, ScreenRect{0, 0, width, height}, x, y, destination, width, height);
}

void DrawGumpArtClipped(BlitSpanFunc span, const GumpArt& art, const ScreenRect& clip, int x, int y,
                        Color16* destination, int width, int height) {
    const GumpArtRows rows(art);
    const Limits limits = ClipLimits(Intersect(clip, width, height), x, y, art.width, art.height);
    if (!rows.valid() || limits.empty() || !destination) return;
    if (!cfg::use565 && IsPlainCopy(span)) {
        if (const KeptImage* image = gumpImage(art, rows)) {
            // A keyed copy leaves the destination where the image is 0; a whole copy writes it.
            const int count = limits.right - limits.left, rowCount = limits.bottom - limits.top;
            Color16* out = destination + static_cast<std::ptrdiff_t>(y + limits.top) * width + x + limits.left;
            const Color16* in = image->pixels.data() + static_cast<std::size_t>(limits.top) * art.width + limits.left;
            if (span == &BlitSpanCopy) {
                MergeKeyedRows(out, width, in, art.width, count, rowCount, 0);
                return;
            }
            for (int row = 0; row < rowCount; ++row, out += width, in += art.width)
                std::memcpy(out, in, 2 * static_cast<std::size_t>(count));
            return;
        }
        // Runs fill the destination directly: a keyed copy leaves it where a run's colour is 0 and
        // past the last run; a whole copy writes those as 0.
        const bool keyed = span == &BlitSpanCopy;
        for (int row = limits.top; row < limits.bottom; ++row) {
            Color16* out = destination + static_cast<std::ptrdiff_t>(y + row) * width + x;
            int filled = limits.left;
            rows.ForEachRun(row, limits.right, [&](int column, int length, Color16 colour) {
                const int from = std::max(column, limits.left), to = column + length;
                if (to > from && (colour != 0 || !keyed)) FillPixelRun(out + from, colour, to - from);
                filled = std::max(filled, to);
            });
            if (!keyed && filled < limits.right) FillPixelRun(out + filled, 0, limits.right - filled);
        }
        return;
    }
    static thread_local std::vector<Color16> lineBuffer;
    Color16* line = ScratchRow(lineBuffer, limits.right);
    for (int row = limits.top; row < limits.bottom; ++row) {
        rows.Expand(row, line, limits.right);
        Color16* out = destination + static_cast<std::ptrdiff_t>(y + row) * width + x + limits.left;
        SpanOverScreenPixels(span, out, line + limits.left, limits.right - limits.left);
    }
}

Color16 GetGumpArtPixel(const GumpArt& art, int x, int y) {
    const GumpArtRows rows(art);
    if (!rows.valid() || x < 0 || x >= art.width || y < 0 || y >= art.height) return 0;
    Color16 found = 0;
    rows.ForEachRun(y, x + 1, [&](int column, int length, Color16 colour) {
        if (x >= column && x < column + length) found = colour;
    });
    return cfg::use565 ? Widen555To565(found) : found;
}

void BlitRect(BlitSpanFunc span, const Color16* source, int sourceWidth, int sourceHeight, int x, int y,
              Color16* destination, int width, int height) {
    BlitRectClipped(span, source, ScreenRect{0, 0, width, height}, sourceWidth, sourceHeight, x, y, destination,
                    width, height);
}

void BlitRectClipped(BlitSpanFunc span, const Color16* source, const ScreenRect& clip, int sourceWidth,
                     int sourceHeight, int x, int y, Color16* destination, int width, int height) {
    const Limits limits = ClipLimits(Intersect(clip, width, height), x, y, sourceWidth, sourceHeight);
    if (limits.empty() || !source || !destination) return;
    const int count = limits.right - limits.left;
    // In 5:6:5 both sides are narrowed around the span; plain copies need no conversion.
    const bool convert = cfg::use565 && !IsPlainCopy(span);
    static thread_local std::vector<Color16> sourceLine;
    for (int row = limits.top; row < limits.bottom; ++row) {
        const Color16* in = source + static_cast<std::ptrdiff_t>(row) * sourceWidth + limits.left;
        Color16* out = destination + static_cast<std::ptrdiff_t>(y + row) * width + x + limits.left;
        if (!convert) {
            span(out, in, count);
            continue;
        }
        Color16* narrowed = ScratchRow(sourceLine, count);
        for (int i = 0; i < count; ++i) narrowed[i] = Narrow565To555(in[i]);
        SpanOverScreenPixels(span, out, narrowed, count);
    }
    if (TextRecorder::g_on)
        TextRecorder::Copied(source + static_cast<std::ptrdiff_t>(limits.top) * sourceWidth + limits.left, sourceWidth,
                             destination + static_cast<std::ptrdiff_t>(y + limits.top) * width + x + limits.left, width,
                             count, limits.bottom - limits.top, span != &BlitSpanCopyWords);
}

GumpArt GetGumpArt(int gumpArtId) {
    std::int32_t length = 0, extra = 0;
    const std::uint8_t* item = CDHDCache::GetCacheItem(11, 12, gumpArtId, &length, &extra);
    if (!item || length <= 0) return {};
    const auto size = static_cast<std::uint32_t>(extra);
    const GumpArt art{std::span(item, static_cast<std::size_t>(length)), static_cast<int>(size >> 16),
                      static_cast<int>(size & 0xFFFF)};
    noteCacheGump(art);
    return art;
}

void GetGumpArtSize(int gumpArtId, int& width, int& height) {
    const GumpArt art = GetGumpArt(gumpArtId);
    width = art.width;
    height = art.height;
}

int GumpArtWidth(int gumpArtId) { return GetGumpArt(gumpArtId).width; }
int GumpArtHeight(int gumpArtId) { return GetGumpArt(gumpArtId).height; }

void DrawGumpArt(BlitSpanFunc span, int gumpArtId, int x, int y, Color16* destination, int width, int height) {
    DrawGumpArt(span, GetGumpArt(gumpArtId), x, y, destination, width, height);
    if (TextRecorder::g_on) TextRecorder::Art(gumpArtId, x, y, destination, width, {0, 0, width, height});
}

void DrawGumpArtClipped(BlitSpanFunc span, int gumpArtId, const ScreenRect& clip, int x, int y, Color16* destination,
                        int width, int height) {
    DrawGumpArtClipped(span, GetGumpArt(gumpArtId), clip, x, y, destination, width, height);
    if (TextRecorder::g_on)
        TextRecorder::Art(gumpArtId, x, y, destination, width, Intersect(clip, width, height));
}

Color16 GetGumpArtPixel(int gumpArtId, int x, int y) { return GetGumpArtPixel(GetGumpArt(gumpArtId), x, y); }
