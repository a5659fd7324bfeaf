#pragma once
// The course map: a map of a world rectangle (a fixed picture, or for art 5021 a density map made
// from "mzedurap.rle") with the item's numbered pins joined by lines. While the server grants edit
// mode a click adds or inserts a pin and a pin can be dragged to a new place or out of the window;
// every change goes to the server as 0x56 and is applied to the item's pins at once.
#include "gumps/Gump.h"
#include "windows/GameWindow.h"

#include <cstdint>
#include <span>
#include <vector>

class CButtonGump;
class CGumpItemObj;
struct CourseMapRequest;

class CCourseGump : public CGump {
public:
    static constexpr int kWorldWidth = 5120, kWorldHeight = 4096;
    static constexpr int kMapLeft = 24, kMapTop = 31;
    static constexpr int kPinArt = 5020, kGeneratedArt = 5021, kFrameArt = 5170;
    static constexpr int kEditArt = 5016, kEditingArt = 5017, kClearArt = 5018;
    static constexpr int kMostPins = 50;
    // Past this on either side a window is not made: its frames would be gigabytes.
    static constexpr int kLargestFrame = 4096;
    static constexpr int kDensityHue = 348;
    // The map file could not be opened and its message box was shown: tried once a run.
    static bool mapFileFailed;

    CCourseGump(int x, int y, int art, CGumpItemObj* item, int x1, int y1, int x2, int y2, int mapWidth,
                int mapHeight);
    ~CCourseGump() override;

    // The window of a 0x90, linked at top level; null (logged) when it would be too large.
    static CCourseGump* Open(CGumpItemObj* item, const CourseMapRequest& map);
    // A live course window, or null.
    static CCourseGump* Of(CGump* gump);

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseMove(int x, int y) override;
    void HandleMouseDrag(int x, int y) override;
    void HandleMouseTick() override;
    bool IsCourseGump() const override { return true; }

    // Recomposes frame 0: map, lines, pins, highlight and emblem. The map's picture is made once:
    // it does not change with the pins.
    void DrawMap();
    // The server's pin edits recompose at the next drawing or hit test, once for a stream of them.
    void MarkRedraw();
    // A single click in edit mode: a pin inserted into the leg near the point, else appended.
    void AddPin(int x, int y);
    // Lifts the held pin out of the course; the rubber bands follow the mouse.
    void StartPinDrag(int x, int y);
    // Operation 7 of the server.
    void SetEditMode(bool on);

    // The item, while the world still has it.
    CGumpItemObj* Item() const;
    // A 0x56 command for the item; nothing once the item has gone.
    void SendCommand(int op, int index, int x, int y) const;

    ClickTiming click; // state: the click count; held: pressed; dragStarted: dragging
    // Pins are kept by position, so a server edit in the middle of a drag frees nothing we hold.
    int heldPin = -1;   // position of the pin under the press (edit mode only)
    bool pinLifted = false;
    int liftedAt = -1;  // the lifted pin's position, where its successor now stands
    int hiddenJoinFrom = -1; // the predecessor's position, recorded when both neighbours exist
    bool bandsDrawn = false;
    bool hideJoin = false;
    bool highlightOn = false;
    bool editMode = false;
    std::int16_t highlightX = 0, highlightY = 0;
    int bandEndX = 0, bandEndY = 0;
    std::uint8_t anchorCount = 0;
    struct Anchor {
        std::int16_t x = 0, y = 0;
        int number = 0;
    };
    Anchor anchors[2];
    FrameBitmap* backup = nullptr;
    CButtonGump* clearButton = nullptr;
    CButtonGump* editButton = nullptr;
    int worldLeft = 0, worldTop = 0, worldRight = 0, worldBottom = 0;
    int mapWidth = 0, mapHeight = 0;

private:
    // The first drawing, into frame 0 as it was made (cleared): the generated map in its frame, or
    // the art, kept as the picture that the course is drawn over from then on.
    void MakePicture(FrameBitmap* frame);
    void DrawGeneratedMap(FrameBitmap* frame) const;
    void DrawMarked();
    int PinUnder(int x, int y, bool last) const;
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    void DrawBands(int x, int y);
    void EraseBands();

    int mapArt_ = 0;
    FrameBitmap* picture_ = nullptr;
    bool redrawMarked_ = false;
    int windowPressX_ = 0, windowPressY_ = 0; // the window's place at the press
};

// The density map of a world rectangle onto a map area: each map pixel's count of marked cells of
// an "mzedurap.rle" image (at most 255). Bad headers give no counts; the decoder stops at the end.
// The counts of a map area of width x height pixels, row by row, and the highest (at least 1).
struct DensityCounts {
    int width = 0, height = 0;
    std::span<const std::uint8_t> counts;
    int highest = 1;
};
struct DensityMap {
    int width = 0, height = 0;
    std::vector<std::uint8_t> counts;
    int highest = 1;

    operator DensityCounts() const { return {width, height, counts, highest}; }
};
DensityMap DecodeDensityMap(std::span<const std::uint8_t> file, int x1, int y1, int x2, int y2, int mapWidth,
                            int mapHeight);
// The same into counts of width x height, all 0 at the start; returns the highest count.
int CountDensity(std::span<const std::uint8_t> file, int x1, int y1, int x2, int y2, int width, int height,
                 std::span<std::uint8_t> counts);
// Writes the counted pixels into a frame at the map area's corner in the ramp's colours.
void PaintDensityMap(const DensityCounts& map, std::span<const Color16, 32> ramp, bool use565, FrameBitmap* frame);

// The button actions, with the window.
void OnCourseEditToggle(CGump* window);
void OnCourseClear(CGump* window);
