#pragma once
// Animated item art, season remaps and the multi placement preview.

#include "render/AnimData.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class animCrap {
public:
    // Reads "animdata.mul" into the table; records the file lacks get interval 8 and frame count 0.
    static void Load();
    // One game tick: every animated object whose record is due steps to its next frame.
    static void Update();
    // The record of the graphic; frame count 0 (nothing animates) while no records are loaded.
    static const AnimDataRecord& Record(int graphic);
    // Game ticks counted so far.
    static std::uint32_t tick;
};

// One component of the preview: offsets from the point under the mouse and its graphic.
struct PreviewComponent {
    std::int16_t dx = 0, dy = 0, dz = 0;
    std::uint16_t graphic = 0;
    std::uint16_t extra = 0;
    std::uint32_t reserved = 0;
};

class MultiPreview {
public:
    MultiPreview() = default;
    ~MultiPreview();
    MultiPreview(const MultiPreview&) = delete;
    MultiPreview& operator=(const MultiPreview&) = delete;

    // 1 when the multi's components were loaded; 0 (the list kept as it was) when it has no data.
    int LoadMulti(int multi, int baseX, int baseY, int baseZ);
    // Five values per component: graphic, extra value, x, y, z; offsets relative to the base point.
    void LoadObjectList(int count, std::span<const std::int32_t> records, int baseX, int baseY, int baseZ);
    void Clear();
    // Creates the preview objects at the world location (x, y), and deletes them again.
    void Place(int x, int y);
    void RemoveObjects();

    const std::vector<PreviewComponent>& Components() const { return components_; }
    const std::string& Name() const { return name_; }

    bool loaded = false;

private:
    std::string name_;
    std::vector<PreviewComponent> components_;
};

extern MultiPreview* g_pMultiPreview;

// Hands the placement packets' preview requests to g_pMultiPreview.
void InstallMultiPreviewSeam();

// Season remap state back to its start (world reset).
void ResetSeasonRemap();
// The land art id of the current season; ids outside 0 .. 16383 and seasons outside 0 .. 3 unchanged.
int RemapArtIdForSeason(int id);
// The static graphic of the current season (seasons 1 and 3 and other graphics unchanged).
int RemapStaticForSeason(int graphic);

// The season, 0 to 4 (initially 1): the world reset and the season packet set it.
extern int g_season;
