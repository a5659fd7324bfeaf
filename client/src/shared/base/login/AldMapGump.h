#pragma once
// The last screen of character creation: the start city chosen on a map, with its description
// beside it; creating sends the character-creation request under the "Creating character... " box.
#include "gumps/Gump.h"

#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

class CButtonGump;
class HTMLBox;

struct StartCityPlace {
    const char* name;
    int x, y; // the name's point; the button's too, but for Eastwatch
};

// In the order of the start-city table the character list filled.
inline constexpr StartCityPlace StartCities[] = {
    {"Eldergrove", 101, 143}, {"Kesh", 247, 96},    {"Caldry", 173, 203},   {"Eastwatch", 335, 160},
    {"Dunmoor", 200, 307},    {"Selvane", 335, 252}, {"Tarsk", 161, 396},   {"Fenharrow", 99, 247},
    {"Ostmark", 277, 133},
};
inline constexpr int kStartCityCount = static_cast<int>(std::size(StartCities));

// All nine after the free choice of professions, else Kesh, Caldry, Eastwatch and Dunmoor.
bool IsCityOffered(int city);
// The text of a city's block of the "citytext" section, its entries apart by "\n\n"; none without
// the section or the block.
std::optional<std::u16string> CityDescriptionText(int city);

class CAldMapGump : public CGump {
public:
    explicit CAldMapGump(int mapArt);
    ~CAldMapGump() override;

    void Render();
    // The offered city whose name lies under the point, or -1.
    int CityAt(int x, int y) const;
    void ShowCityDescription();

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void HandleMouseMove(int x, int y) override;
    void HandleMouseMoveAway() override {}
    void HandleMouseTick() override;
    bool IsGameAreaRelative() const override { return true; }
    bool IsClosable() const override { return false; }

    HTMLBox* descriptionBox = nullptr;
    ScreenRect nameClip{0, 0, 640, 480};
    float heldTooLong = 0.0f;
    std::uint32_t firstClickTime = 0;
    std::int32_t clickState = 0;
    std::int32_t tickCounter = 0;
    std::int32_t pressed = 0;
    std::int32_t selectedCity = 2;
    std::int32_t hoveredCity = 2;
    CButtonGump* backButton = nullptr;
    CButtonGump* createButton = nullptr;

private:
    // Selects the city under the point when it is another one.
    void SelectAt(int x, int y);
};

// Button actions of the screen.
void CreateCharacter(CGump* screen);
void OnCityBack(CGump* screen);
// The appearance screen's Next: a new start-city screen at top level, unless one is there.
void OpenStartCityScreen();
