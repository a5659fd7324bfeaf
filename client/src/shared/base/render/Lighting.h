#pragma once
// Light levels, light sources and their shapes, the lighting pass over a drawn dirty rectangle,
// and the shade tables.
#include "render/DrawItem.h"

#include <cstdint>
#include <span>

class CObj;

class thelightthingie {
public:
    // Maps "lightidx.mul" and "light.mul" and installs the world model's light.
    static void startup();
    static void shutdown();
    // Light one just-drawn dirty rectangle (play-window pixels).
    static void LightRectColored(const ScreenRect& rect);
    static void LightRectMono(const ScreenRect& rect);
    // Redraws the rectangle of the object's light shape.
    static void DirtyLightRect(const CObj* object);
};

// The global light level (0 bright, 31 dark) as the server last set it; setting a new level redraws
// the whole play window. The player's personal light is taken off it once, in DarknessLevel.
int GetGlobalLightLevel();
void SetGlobalLightLevel(int level);
// The global and the personal light level back to 0 (world reset).
void ResetLightLevels();
// The darkness the passes start from: global minus personal light, darker nights with DarkNights,
// none for a ghost.
int DarknessLevel(int global, int personal, bool darkNights, bool ghost);

// A light shape of "light.mul": width x height amounts (0 .. 31) by which the light lowers the
// darkness. False for ids above 99, a missing file and an entry that leaves the file.
struct LightShape {
    int width = 0, height = 0;
    std::span<const std::uint8_t> bytes;
    // The amount at a shape pixel, held to 0 .. 31 (the file stores signed bytes).
    int At(int x, int y) const;
};
bool GetLightShape(int id, LightShape* out);

// Where a light-giving object shines: the object it is placed at, its light id, the centre and the
// shape's rectangle (play-window pixels). False when it gives no light.
struct LightSource {
    const CObj* position = nullptr;
    int graphic = 0; // of the object that gives the light
    int id = 0;
    int x = 0, y = 0;
    ScreenRect rect;
};
bool GetLightSource(const CObj* object, bool coloredPass, LightSource* out);
// Something solid more than 4 above the light in the cell south-east of it: a roof or a floor.
bool IsLightUnderFloor(const CObj* position);

// The colour of a light by its graphic (666 white), and the darkness it takes off red, green and
// blue at a shape amount s.
int LightColorCode(int graphic);
struct DarknessDrop {
    int red = 0, green = 0, blue = 0;
};
DarknessDrop LightColorDrop(int code, int s);
