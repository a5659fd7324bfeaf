/*
 * Follows drawn pixels by memory address and value, so that a text can be found again after it is
 * copied between buffers. Drawing fills one record pixel by pixel, a copy derives new records from
 * those whose pixels lie in the copied block, and a freed buffer takes its records with it.
 * Back-buffer pixels also carry the record and window that wrote them last. Presenting compares
 * all this with the back buffer and builds a report, which the shot hook later writes out. The
 * hooks share one state and rely on being called in drawing order, with the window announced
 * before its drawing and copies reported after they are done.
 */
#include "render/TextRecorder.h"

#include "render/Blitters.h"
#include "render/Surfaces.h"

#include "platform/display.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace TextRecorder {
namespace {

using Address = std::uintptr_t;

// Ordering looks at the address alone, so two dots at one address count as equal in the sorts and
// the set union even when their inks differ.
struct Dot {
    Address at;
    Color16 ink; // as it was written
    bool operator<(const Dot& o) const { return at < o.at; }
};

// A text (or a piece of art) in one buffer: drawn there, or copied there from another record.
struct Record {
    std::string text; // UTF-8
    // An art of -1 marks a text; otherwise the record is gump art and the font is not used.
    int font = 0, art = -1;
    // Never empty once the record is stored: front() and back() are taken as its lowest and
    // highest address without a test.
    std::vector<Dot> pixels; // by address
    std::size_t drawn = 0;     // the pixels it was drawn with, before any copy
    int window = -1;           // the window it reached the screen through
};

struct Window {
    std::string name;
    ScreenRect rect;
    int z = -1; // drawing order in the frame presented last, back to front; -1 not drawn there
    // The frame number of its last drawing. A window whose number is not the current frame is left
    // out of the report.
    int drawnIn = -1;
};

// What one record looks like in the presented frame. Each placed pixel falls into exactly one of
// shown, hiddenBySelf and hiddenByOther, so the three add up to placed. The box spans all placed
// pixels, hidden ones too, with right and bottom exclusive.
struct Shown {
    const Record* record = nullptr;
    std::uint64_t id = 0;
    int placed = 0, shown = 0, hiddenBySelf = 0, hiddenByOther = 0;
    ScreenRect box{};
    std::vector<std::pair<int, int>> points; // (y, x) of the pixels that show
};

struct State {
    std::set<int> art;
    // Starts at 1 because 0 in the owner table means no record. Numbers only grow, so map order is
    // also age order.
    std::uint64_t next = 1;
    std::map<std::uint64_t, Record> records;
    // The record a copy made of a record at a place: (source, where its first pixel went).
    std::map<std::pair<std::uint64_t, Address>, std::uint64_t> copies;
    Record current;
    bool drawing = false;
    // Maps a window's key to its index in windows. Entries stay until Detach, so an index held by
    // a record or an owner pixel remains valid.
    std::map<const void*, int> windowSlots;
    std::vector<Window> windows;
    int window = -1;
    int frame = 0, z = 0;
    // Per back-buffer pixel: the record whose pixel was put there last (0 none) and the window
    // whose drawing put anything there last (-1 none).
    std::vector<std::uint64_t> owner;
    std::vector<int> ownerWindow;
    ScreenRect cursor{};
    std::string report;
};

State& st() {
    static auto* s = new State; // outlives the exit list
    return *s;
}

// Trimming goes down to three quarters of this, so it runs once in a while and not for each new
// record at the limit.
constexpr std::size_t kMostRecords = 40000;

// A result of 0 means there is no usable back buffer, and backIndex then places no address on the
// screen.
std::size_t backBufferPixels() {
    return g_backBuffer && g_screenWidth > 0 && g_screenHeight > 0
               ? static_cast<std::size_t>(g_screenWidth) * static_cast<std::size_t>(g_screenHeight)
               : 0;
}

// The back-buffer index of an address, or -1.
std::ptrdiff_t backIndex(Address a) {
    const std::size_t total = backBufferPixels();
    const auto base = reinterpret_cast<Address>(g_backBuffer);
    if (total == 0 || a < base || a >= base + 2 * total) return -1;
    // Pixels are two bytes wide and the rows follow each other without padding: an address 10
    // bytes past the base is index 5.
    return static_cast<std::ptrdiff_t>((a - base) / 2);
}

void ensureOwners() {
    State& s = st();
    const std::size_t total = backBufferPixels();
    // A different pixel count makes the old indices meaningless, so all claims are dropped and not
    // carried over.
    if (s.owner.size() != total) {
        s.owner.assign(total, 0);
        s.ownerWindow.assign(total, -1);
    }
}

// Callers pass one byte or one UTF-16 unit at a time, so values stop at 0xFFFF and three bytes are
// enough. For example 0xE9 becomes 0xC3 0xA9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void dropOldest() {
    State& s = st();
    if (s.records.size() <= kMostRecords) return;
    // The lowest numbers go first, being the oldest. With 40001 records, 10001 are erased and
    // 30000 remain.
    for (auto it = s.records.begin(); it != s.records.end() && s.records.size() > kMostRecords * 3 / 4;)
        it = s.records.erase(it);
    // Links to erased records are removed as well, or the table would keep growing.
    for (auto it = s.copies.begin(); it != s.copies.end();)
        it = s.records.count(it->second) ? std::next(it) : s.copies.erase(it);
}

// Claims the back-buffer pixels of a record for it and for the window drawing now.
void own(std::uint64_t id, const std::vector<Dot>& pixels) {
    State& s = st();
    ensureOwners();
    for (const Dot& p : pixels)
        if (const std::ptrdiff_t i = backIndex(p.at); i >= 0) {
            // A later claim replaces an earlier one, so after overlapping drawing the pixel
            // belongs to whoever came last.
            s.owner[static_cast<std::size_t>(i)] = id;
            s.ownerWindow[static_cast<std::size_t>(i)] = s.window;
        }
}

// Keeps a record drawn into a buffer, unless the same one is kept already.
void keep(Record r) {
    State& s = st();
    if (r.pixels.empty()) return;
    // Bold or overlapping glyphs write a pixel more than once. Keeping one dot per address makes
    // drawn a count of pixels, not of writes, and gives the order the other functions need.
    std::sort(r.pixels.begin(), r.pixels.end());
    r.pixels.erase(std::unique(r.pixels.begin(), r.pixels.end(),
                               [](const Dot& a, const Dot& b) { return a.at == b.at; }),
                   r.pixels.end());
    r.drawn = r.pixels.size();
    // The cheap tests on size and first address come first, so the full pixel comparison runs for
    // few records.
    for (auto& [id, old] : s.records)
        if (old.pixels.size() == r.pixels.size() && old.pixels.front().at == r.pixels.front().at &&
            old.text == r.text && old.art == r.art && old.font == r.font &&
            std::equal(old.pixels.begin(), old.pixels.end(), r.pixels.begin(),
                       [](const Dot& a, const Dot& b) { return a.at == b.at && a.ink == b.ink; })) {
            // A text redrawn in place keeps its number, but it must claim its pixels again because
            // something else may have taken them since.
            if (backIndex(r.pixels.front().at) >= 0) own(id, old.pixels);
            return;
        }
    const std::uint64_t id = s.next++;
    // The lowest pixel decides whether the record was drawn straight to the screen. One drawn into
    // another buffer keeps window -1 until a copy brings it to the screen.
    if (backIndex(r.pixels.front().at) >= 0) {
        r.window = s.window;
        // Must come before the record is moved into the map, which takes its pixels away.
        own(id, r.pixels);
    }
    s.records.emplace(id, std::move(r));
    dropOldest();
}

void writeReport(const char* path) {
    // Binary mode keeps line ends as a single line feed on each platform.
    std::ofstream(std::string(path) + ".texts", std::ios::binary) << st().report;
}

// Keeps a text on one report line. Backslashes are doubled so that a written backslash and n can
// be told from a real line feed. Bytes of multi-byte UTF-8 characters are 0x80 or above and so
// match none of the cases.
void escapeInto(std::string& out, const std::string& text) {
    for (char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\\') out += "\\\\";
        else out += c;
    }
}

} // namespace

void AttachIfAsked() {
    const char* asked = std::getenv("QX_TEXT_RECORD");
    if (!asked || !*asked) return;
    State& s = st();
    // Reads numbers with any single character between them: "12,40" gives 12, skips the comma,
    // then gives 40. Text that does not start with a number ends the loop, and the recorder is
    // attached with the art found so far, perhaps none.
    for (const char* p = asked; *p;) {
        char* end = nullptr;
        const long id = std::strtol(p, &end, 10);
        if (end == p) break;
        s.art.insert(static_cast<int>(id));
        // At the terminator the pointer stays put, since one step more would read past the string.
        p = *end ? end + 1 : end;
    }
    g_on = true;
    platform::SetShotHook(&writeReport);
}

void Detach() {
    if (!g_on) return;
    g_on = false;
    platform::SetShotHook(nullptr);
    // Releases all records and restarts the numbering, so a later attach begins from nothing.
    st() = State{};
}

void BeginText(std::string_view text, int font) {
    if (!g_on) return;
    State& s = st();
    // Starting a text discards whatever an unfinished one had gathered.
    s.current = Record{};
    // Each byte is taken as the code point of the same value. Without the unsigned cast, bytes
    // from 0x80 up could turn into huge values.
    for (char c : text) appendUtf8(s.current.text, static_cast<unsigned char>(c));
    s.current.font = font;
    s.drawing = true;
}

void BeginText(std::u16string_view text, int font) {
    if (!g_on) return;
    State& s = st();
    s.current = Record{};
    for (char16_t c : text) appendUtf8(s.current.text, c);
    s.current.font = font;
    s.drawing = true;
}

// Reads the value back from the buffer, so it has to run after the write. Pixels outside a begun
// text are ignored.
void TextPixel(const Color16* at) {
    State& s = st();
    if (s.drawing) s.current.pixels.push_back({reinterpret_cast<Address>(at), *at});
}

void EndText() {
    if (!g_on) return;
    State& s = st();
    if (!s.drawing) return;
    s.drawing = false;
    keep(std::move(s.current));
}

void Art(int id, int x, int y, const Color16* destination, int pitch, const ScreenRect& clip) {
    if (!g_on || !destination || pitch <= 0) return;
    State& s = st();
    int w = 0, h = 0;
    GetGumpArtSize(id, w, h);
    const int left = std::max(x, clip.left), top = std::max(y, clip.top);
    const int right = std::min(x + w, clip.right), bottom = std::min(y + h, clip.bottom);
    // Nothing is left after clipping; an art of zero width or height ends here too.
    if (left >= right || top >= bottom) return;
    const bool followed = s.art.count(id) != 0;
    Record r;
    r.art = id;
    r.text = "#" + std::to_string(id);
    for (int row = top; row < bottom; ++row)
        for (int col = left; col < right; ++col) {
            const Color16* at = destination + static_cast<std::ptrdiff_t>(row) * pitch + col;
            // Only art on the followed list has its pixels looked up, and its pixels of value 0
            // are not part of the record.
            if (followed ? GetGumpArtPixel(id, col - x, row - y) != 0 : false)
                r.pixels.push_back({reinterpret_cast<Address>(at), *at});
            // Whatever art a window draws straight to the screen covers what was there.
            if (const std::ptrdiff_t i = backIndex(reinterpret_cast<Address>(at)); i >= 0) {
                ensureOwners();
                s.ownerWindow[static_cast<std::size_t>(i)] = s.window;
                s.owner[static_cast<std::size_t>(i)] = 0;
            }
        }
    // Comes after the loop because the loop resets ownership; keep then claims the recorded pixels
    // for the art.
    if (followed) keep(std::move(r));
}

void Copied(const Color16* from, int fromPitch, const Color16* to, int toPitch, int count, int rows, bool keyed) {
    if (!g_on || !from || !to || count <= 0 || rows <= 0 || fromPitch <= 0 || toPitch <= 0) return;
    State& s = st();
    const auto base = reinterpret_cast<Address>(from);
    // One past the last copied pixel, in bytes. Two rows of 30 from a pitch of 100 end at 2 * (100
    // + 30) = 260.
    const Address end = base + 2 * (static_cast<Address>(rows - 1) * fromPitch + count);
    // Where a source address lands, for a block of rows fromPitch apart (outside the block too).
    const auto landing = [&](Address a, bool& inside) {
        // The difference is made signed before halving, so an address below the block gives a
        // negative pixel offset.
        const auto off = static_cast<std::ptrdiff_t>(a - base) / 2;
        std::ptrdiff_t row = off / fromPitch, col = off % fromPitch;
        // Division rounds toward zero, so negative offsets need moving to the row above: -3 with a
        // pitch of 10 gives row 0, column -3, corrected to row -1, column 7.
        if (col < 0) col += fromPitch, --row;
        inside = off >= 0 && row < rows && col < count;
        return reinterpret_cast<Address>(to + row * toPitch + col);
    };
    const bool toScreen = backIndex(reinterpret_cast<Address>(to)) >= 0;
    if (toScreen) {
        // What the copy wrote belongs to the window drawing now, text or not.
        ensureOwners();
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < count; ++col) {
                // A keyed copy left this destination pixel alone, so its former owner keeps it.
                if (keyed && from[static_cast<std::ptrdiff_t>(row) * fromPitch + col] == 0) continue;
                if (const std::ptrdiff_t i = backIndex(reinterpret_cast<Address>(to + row * toPitch + col)); i >= 0) {
                    s.owner[static_cast<std::size_t>(i)] = 0;
                    s.ownerWindow[static_cast<std::size_t>(i)] = s.window;
                }
            }
    }
    // New records are gathered first and stored after the loop. Stored at once, they would get the
    // highest numbers and be visited by the same loop as sources.
    struct Made {
        std::pair<std::uint64_t, Address> key; // the source and where its first pixel lands
        Record copy;
    };
    std::vector<std::uint64_t> dead;
    std::vector<Made> made;
    for (const auto& [id, r] : s.records) {
        // The sorted addresses allow a quick skip of records whose whole span misses the block.
        if (r.pixels.back().at < base || r.pixels.front().at >= end) continue;
        std::vector<Dot> carried;
        int inBlock = 0;
        for (const Dot& p : r.pixels) {
            bool inside = false;
            const Address d = landing(p.at, inside);
            if (!inside) continue;
            ++inBlock;
            // The source pixel has been overwritten since the text was drawn, so it no longer
            // carries the text.
            if (*reinterpret_cast<const Color16*>(p.at) != p.ink) continue;
            // The ink is read from the destination, because that is the value later copies and the
            // presentation will compare against.
            carried.push_back({d, *reinterpret_cast<const Color16*>(d)});
        }
        if (inBlock == 0) continue;
        // Drawn over since: what the buffer holds there now is not this text.
        if (static_cast<int>(carried.size()) * 10 < inBlock * 6) {
            dead.push_back(id);
            continue;
        }
        bool inside = false;
        // The first pixel's landing place is worked out even when it lies outside the block.
        // Copying a text in strips with the same displacement therefore gives one key, and the
        // strips join into one record.
        Made m{{id, landing(r.pixels.front().at, inside)}, {}};
        m.copy.text = r.text;
        m.copy.font = r.font;
        m.copy.art = r.art;
        m.copy.drawn = r.drawn;
        m.copy.window = toScreen ? s.window : r.window;
        std::sort(carried.begin(), carried.end());
        m.copy.pixels = std::move(carried);
        made.push_back(std::move(m));
    }
    // Done before the new copies are stored, so that a copy is never merged into a record just
    // found to be overwritten.
    for (std::uint64_t id : dead) s.records.erase(id);
    for (Made& m : made) {
        // One record for a source at one place: a copy of the same again adds what it had not reached.
        const std::vector<Dot> carried = toScreen ? m.copy.pixels : std::vector<Dot>{};
        const auto known = s.copies.find(m.key);
        const auto old = known != s.copies.end() ? s.records.find(known->second) : s.records.end();
        std::uint64_t target = 0;
        // Either this source was never copied to this place, or the record made then has been
        // erased. Both get a new number.
        if (old == s.records.end()) {
            target = s.next++;
            s.copies[m.key] = target;
            s.records.emplace(target, std::move(m.copy));
        } else {
            target = old->first;
            Record& r = old->second;
            std::vector<Dot> merged;
            merged.reserve(r.pixels.size() + m.copy.pixels.size());
            // set_union keeps the first range's element of equal ones: the newer value of a pixel.
            std::set_union(m.copy.pixels.begin(), m.copy.pixels.end(), r.pixels.begin(), r.pixels.end(),
                           std::back_inserter(merged));
            r.pixels = std::move(merged);
            r.window = m.copy.window;
        }
        // Sources were visited in number order, so where two overlap the newer one claims the
        // pixel last.
        if (toScreen) own(target, carried);
    }
    for (auto c = s.copies.begin(); c != s.copies.end();)
        c = s.records.count(c->second) ? std::next(c) : s.copies.erase(c);
    dropOldest();
}

void Freed(const void* begin, std::size_t bytes) {
    if (!g_on || !begin) return;
    State& s = st();
    // Only records lying wholly in the freed range go. Copies already made elsewhere have records
    // of their own and live on.
    const auto lo = reinterpret_cast<Address>(begin), hi = lo + bytes;
    for (auto it = s.records.begin(); it != s.records.end();)
        it = it->second.pixels.front().at >= lo && it->second.pixels.back().at < hi ? s.records.erase(it)
                                                                                   : std::next(it);
}

void DrawingWindow(const void* key, const char* name, const ScreenRect& rect) {
    if (!g_on) return;
    State& s = st();
    if (!key) {
        s.window = -1;
        return;
    }
    auto [slot, added] = s.windowSlots.try_emplace(key, static_cast<int>(s.windows.size()));
    // Added before the reference below is taken, since growing the vector may move its elements.
    if (added) s.windows.emplace_back();
    Window& w = s.windows[static_cast<std::size_t>(slot->second)];
    // The place in the drawing order is set by the first call in a frame; further calls keep it
    // unless the name changed.
    if (added || w.drawnIn != s.frame || w.name != name) {
        w.z = s.z++;
        w.drawnIn = s.frame;
    }
    w.name = name ? name : "";
    w.rect = rect;
    s.window = slot->second;
}

void Cursor(const ScreenRect& rect) {
    if (g_on) st().cursor = rect;
}

void Presented() {
    if (!g_on) return;
    State& s = st();
    // Drawing after this point belongs to no window until the next one is announced.
    s.window = -1;
    const std::size_t total = backBufferPixels();
    if (total == 0) return;
    ensureOwners();
    const int width = g_screenWidth;
    // The back buffer is used as a ring: this index holds the top left pixel of the screen.
    const auto d = static_cast<std::ptrdiff_t>(ScreenRingStart());
    std::vector<Shown> shown;
    std::vector<std::uint64_t> gone;
    for (const auto& [id, r] : s.records) {
        if (backIndex(r.pixels.front().at) < 0) continue;
        Shown out;
        out.record = &r;
        out.id = id;
        // Starts inside out so that the first pixel sets all four sides.
        out.box = {1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
        for (const Dot& p : r.pixels) {
            const std::ptrdiff_t i = backIndex(p.at);
            if (i < 0) continue;
            const auto k = static_cast<std::size_t>(i);
            // The remainder can be negative, so total is added before taking it again. With total
            // 100 and start 30, index 10 gives -20, then 80.
            const std::ptrdiff_t screen = ((i - d) % static_cast<std::ptrdiff_t>(total) + static_cast<std::ptrdiff_t>(total)) %
                                          static_cast<std::ptrdiff_t>(total);
            const int x = static_cast<int>(screen % width), y = static_cast<int>(screen / width);
            ++out.placed;
            out.box = {std::min(out.box.left, x), std::min(out.box.top, y), std::max(out.box.right, x + 1),
                       std::max(out.box.bottom, y + 1)};
            const ScreenRect& c = s.cursor;
            // Both tests are needed: another drawing may have left the same colour there, and a
            // write that no hook reported changes the colour but not the owner.
            if (s.owner[k] == id && g_backBuffer[k] == p.ink) {
                ++out.shown;
                out.points.emplace_back(y, x);
            } else if (s.ownerWindow[k] == r.window && r.window >= 0 &&
                       !(x >= c.left && x < c.right && y >= c.top && y < c.bottom)) {
                ++out.hiddenBySelf;
            } else {
                ++out.hiddenByOther;
            }
        }
        // A record with nothing visible is forgotten and must be drawn or copied again to be
        // reported.
        if (out.shown == 0) gone.push_back(id);
        else shown.push_back(std::move(out));
    }
    std::string& report = s.report;
    report = "screen " + std::to_string(width) + " " + std::to_string(g_screenHeight) + "\n";
    for (std::size_t k = 0; k < s.windows.size(); ++k) {
        const Window& w = s.windows[k];
        if (w.drawnIn != s.frame) continue;
        report += "window " + std::to_string(k) + " " + std::to_string(w.z) + " " + std::to_string(w.rect.left) +
                  " " + std::to_string(w.rect.top) + " " + std::to_string(w.rect.right) + " " +
                  std::to_string(w.rect.bottom) + " " + w.name + "\n";
    }
    for (Shown& t : shown) {
        const Record& r = *t.record;
        std::sort(t.points.begin(), t.points.end());
        // The fields are number, window, art or font number, pixels drawn, placed, shown, hidden
        // by its own window, hidden by others, then the box. The text comes last, so bars and
        // spaces in it do no harm.
        report += std::string(r.art >= 0 ? "art " : "text ") + std::to_string(t.id) + " " + std::to_string(r.window) +
                  " " + std::to_string(r.art >= 0 ? r.art : r.font) + " " + std::to_string(r.drawn) + " " +
                  std::to_string(t.placed) + " " + std::to_string(t.shown) + " " + std::to_string(t.hiddenBySelf) +
                  " " + std::to_string(t.hiddenByOther) + " " + std::to_string(t.box.left) + " " +
                  std::to_string(t.box.top) + " " + std::to_string(t.box.right) + " " + std::to_string(t.box.bottom) +
                  " |";
        // The pixels that show, as runs "y x0 x1" (x1 past the run).
        for (std::size_t i = 0; i < t.points.size();) {
            // Points (5,10), (5,11), (5,12) and (5,20) come out as "5 10 13 5 20 21".
            std::size_t j = i + 1;
            while (j < t.points.size() && t.points[j].first == t.points[i].first &&
                   t.points[j].second == t.points[j - 1].second + 1)
                ++j;
            report += " " + std::to_string(t.points[i].first) + " " + std::to_string(t.points[i].second) + " " +
                      std::to_string(t.points[j - 1].second + 1);
            i = j;
        }
        report += " | ";
        escapeInto(report, r.text);
        report += "\n";
    }
    // Left until now because erasing inside the loop over the records would invalidate its
    // iterator.
    for (std::uint64_t id : gone) s.records.erase(id);
    // The cursor rectangle counts for one presentation only and has to be given again.
    s.cursor = {};
    ++s.frame;
    s.z = 0;
}

} // namespace TextRecorder
