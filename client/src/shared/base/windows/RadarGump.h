#pragma once
// The radar: an overhead map of the land about the player, one pixel a tile, turned 45 degrees into
// the key-coloured area of its frame art, shaded by the light level, with a blinking mark at the
// player. At most one exists (CGumpManager::radarGump); gump numbers 5010 and 5011 open it.
#include "gumps/Gump.h"
#include "windows/GameWindow.h"

#include <cstdint>
#include <vector>

class CRadarGump : public CGump {
public:
    static constexpr int kSmallArt = 5010, kLargeArt = 5011;
    static constexpr std::uint32_t kRebuildInterval = 500;
    static constexpr int kMinimizedWidth = 40, kMinimizedHeight = 20;
    static constexpr Color16 kMinimizedColour = 0x1414;
    // Dragging keeps this much of the radar inside the client area on every side.
    static constexpr int kKeepInside = 160;
    static constexpr int kColourCount = 65536;
    // White stays free for the mark: a white table entry shows as (243, 243, 243).
    static constexpr Color16 kWhite = 0x7FFF, kNearWhite = Rgb5(30, 30, 30);

    // The creator links it.
    CRadarGump(int x, int y, int frameArt);
    ~CRadarGump() override;

    // The map image about the player, turned into the display picture, with the mark shown.
    void Rebuild();
    // Rebuilds once kRebuildInterval ms have passed since the last rebuild.
    void Update() override;
    void BlinkPlayerMark();

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseDrag(int x, int y) override;
    void HandleMouseTick() override;
    bool IsRadarGump() const override { return true; }

    // The smallest non-black colour of the back-buffer format: the frame art's map area and places
    // without map data.
    Color16 KeyColour() const { return keyColour_; }
    // W and H: half the frame art's size.
    int MapWidth() const { return mapWidth_; }
    int MapHeight() const { return mapHeight_; }
    // World x and y of the map image's top-left tile.
    int AreaLeft() const { return areaLeft_; }
    int AreaTop() const { return areaTop_; }
    // The frame art with the turned map in it, of the art's size.
    const FrameBitmap* Display() const { return display_; }
    bool MarkShown() const { return markShown_; }
    const std::vector<std::uint16_t>& Colours() const { return colours_; }

    ClickTiming click;

private:
    void readColours();
    void buildLand(bool secondRegion, int level);
    void drawStatics(bool secondRegion, int level);
    void drawMultiParts(int level);
    // Puts a colour at a map pixel when z is at least as high as what is drawn there.
    void plot(int worldX, int worldY, int z, Color16 colour, int hue, int hueLimit, int level);
    void turn();
    Color16 shade(Color16 colour, int level) const;
    Color16* displayPixel(int x, int y);

    std::vector<std::uint16_t> colours_;
    int areaLeft_ = 0, areaTop_ = 0;
    int mapWidth_ = 0, mapHeight_ = 0;
    FrameBitmap* display_ = nullptr;
    // The frame art as drawn, copied into the display picture before every turn.
    std::vector<Color16> framePicture_;
    std::vector<std::uint8_t> heights_;
    Color16 keyColour_ = 0;
    bool markShown_ = false;
    Color16 savedMark_ = 0;
    int blinkCounter_ = 0;
    std::uint32_t lastRebuild_ = 0;
};

// Registers the openers of 5010 and 5011 and the gump manager's radar hooks.
void RegisterRadarGump();
