#pragma once
// State of the mouse manager shared by its files (the manager, the cursor art, the software cursor).
#include "gumps/MouseManager.h"
#include "platform/sync.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace mousestate {

constexpr int kFirstCursorArt = 0x6053;
constexpr int kImageCount = 39;

struct CursorRow {
    int firstArt = -1, lastArt = -1;
    std::uint8_t hotX = 0, hotY = 0;
    int width = 0, height = 0;
    int loaded = 0;
};

// One picture per cursor art; pixel 0 is transparent. normal carries the war-mode tint, tinted the
// map tint once it is made.
struct CursorImage {
    int width = 0, height = 0;
    std::vector<std::uint16_t> normal, tinted;
};

// What the drawing paths take from the live state in one go.
struct Snapshot {
    int x = 0, y = 0; // top-left corner of the image
    int cursor = -1, art = -1, width = 0, height = 0;
};

// Published by the main thread for the timer thread.
struct ViewState {
    std::atomic<bool> warMode{false};
    std::atomic<int> gameAreaX{0}, gameAreaY{0}, playWidth{640}, playHeight{480}, mapNumber{0};
};

extern CursorRow rows[MouseManager::kCursorCount];
extern CursorImage images[kImageCount];
extern ViewState view;
// Set once the map-tinted set exists (the timer reads the tinted buffers only after it).
extern std::atomic<bool> facetCursorsMade;
extern std::atomic<bool> softwareCursor;
extern std::atomic<std::int32_t> cursorChanged;

// Entered in this order where several are needed; each only for a few reads or writes.
extern platform::CriticalSection positionSection, cursorSection, drawSizeSection;

// Fills the art ids of the table; every row unloaded.
void FillCursorTable();
void FreeCursorImages();
// Every row empty, no art and no hot spot: the table before the first start-up.
void EmptyCursorTable();
// The save and compose bitmaps, wide and high enough for the largest image.
void CreateCursorBitmaps(int width, int height);
// Deletes the bitmaps and forgets the saved background.
void ResetSoftwareCursor();
Snapshot TakeSnapshot();
// The pixels to draw for a snapshot (the map-tinted set when it applies), or null.
const CursorImage* ImageOf(const Snapshot& snapshot);
const std::vector<std::uint16_t>& PixelsToDraw(const CursorImage& image);

} // namespace mousestate
