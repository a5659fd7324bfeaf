#include "world/RegionManager.h"

#include "core/ByteOrder.h"
#include "core/FileManager.h"
#include "core/QXReport.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr const char* kFileName = "regions.mul";

// The layouts, told apart by the file's first word.
enum class Layout { Oldest, Face, Newest };
constexpr std::size_t kOldestSize = 58, kFaceSize = 105, kNewestSize = 107;
constexpr std::uint16_t kFaceWord = 0xFACE;

std::array<std::unique_ptr<RegionRecord>, RegionManager::kRegionCount> g_regions;

std::int16_t s16(const std::uint8_t* p) { return static_cast<std::int16_t>(ReadLE16(p)); }

// The fields of one record from its start; false for a region number outside the table.
bool parseRecord(const std::uint8_t* p, Layout layout, RegionRecord& out, int& number) {
    out.Clear();
    std::memcpy(out.name, p, sizeof out.name);
    number = s16(p + 40);
    for (int i = 0; i < 6; ++i) out.fields[i] = s16(p + 42 + 2 * i);
    if (layout != Layout::Oldest) {
        // After the six fields come 4 bytes the record does not keep, then the second name.
        const std::uint8_t* q = p + 58;
        std::memcpy(out.secondName, q, sizeof out.secondName);
        q += 40;
        out.extra[0] = s16(q);
        out.extra[1] = s16(q + 2);
        if (layout == Layout::Face) {
            out.flag = q[4];
        } else {
            out.extra[2] = s16(q + 4);
            out.flag = q[6];
            out.last = s16(q + 7);
        }
    }
    return number >= 0 && number < RegionManager::kRegionCount;
}

} // namespace

void RegionRecord::Clear() { std::memset(this, 0, sizeof *this); }

void RegionManager::startup() {
    QXReport::message("RegionManager::startup: begin.\n");
    for (auto& r : g_regions) r.reset();
    readRegionsIntoMemory();
}

void RegionManager::readRegionsIntoMemory() {
    FILE* file = FileManager::open(kFileName, "rb");
    if (!file) {
        QXReport::error("RegionManager::readRegionsIntoMemory: cannot open file '%s'.\n", kFileName);
        return;
    }
    QXReport::message("RegionManager::readRegionsIntoMemory: ???.\n");
    // A file too short for the word reads as the oldest layout, which then finds no record.
    std::uint8_t word[2] = {};
    FileManager::read(word, 1, 2, file);
    const std::uint16_t first = ReadLE16(word);
    const Layout layout = first < kFaceWord ? Layout::Oldest : first == kFaceWord ? Layout::Face : Layout::Newest;
    if (layout == Layout::Oldest) FileManager::seek(file, 0, SEEK_SET);
    const std::size_t size = layout == Layout::Oldest ? kOldestSize : layout == Layout::Face ? kFaceSize : kNewestSize;

    std::uint8_t buffer[kNewestSize];
    for (int i = 0; i < kRegionCount && FileManager::read(buffer, 1, size, file) == size; ++i) {
        auto record = std::make_unique<RegionRecord>();
        int number = 0;
        if (!parseRecord(buffer, layout, *record, number)) continue;
        g_regions[static_cast<std::size_t>(number)] = std::move(record);
    }
    FileManager::close(file);
}

const RegionRecord* RegionManager::GetRegion(int number) {
    if (number < 0 || number >= kRegionCount) return nullptr;
    return g_regions[static_cast<std::size_t>(number)].get();
}
