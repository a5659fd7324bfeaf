#pragma once
// Animated item art, season remaps and the multi placement preview.

#include <cstdint>

// The animated-art record of an item graphic: graphic offsets of its frames, the frame count,
// the interval and the start delay in ticks.
struct AnimCrapRecord {
    std::int8_t offsets[64] = {};
    std::uint8_t currentIndex = 0, frameCount = 0, interval = 8, startDelay = 0;
};

class animCrap {
public:
    static void Load();
    // The record of the graphic; frame count 0 (nothing animates) while no records are loaded.
    static const AnimCrapRecord& Record(int graphic);
};

class MultiPreview {
public:
    MultiPreview() = default;
    // Creates the preview objects at the world location (x, y), and deletes them again.
    void Place(int x, int y);
    void RemoveObjects();

    bool loaded = false;
};

extern MultiPreview* g_pMultiPreview;

// Season remap state back to its start (world reset).
void ResetSeasonRemap();
// The land art id of the current season; ids outside 0 .. 16383 and seasons outside 0 .. 3 unchanged.
int RemapArtIdForSeason(int id);

// The season, 0 to 4 (initially 1): the world reset and the season packet set it.
extern int g_season;
