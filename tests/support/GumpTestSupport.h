#pragma once
// Gump tests: an install whose gump art holds the pictures a test asks for, the 640 x 480 screen
// with the gump manager started, and a gump with its own bitmap that records what reaches it.
#include "fixtures/IndexedData.h"
#include "gumps/Gump.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace gumptest {

struct Art {
    int id = 0, width = 0, height = 0;
    std::vector<std::uint16_t> pixels; // empty: every pixel colour
    std::uint16_t colour = 0x1234;
    Art(int artId, int w, int h, std::vector<std::uint16_t> p = {}, std::uint16_t c = 0x1234)
        : id(artId), width(w), height(h), pixels(std::move(p)), colour(c) {}
};

// Writes the install (the framework's art, then arts) and starts the data files, hues, the
// language sections, the screen and the gump manager.
void Start(const std::vector<Art>& arts = {}, const std::vector<std::string>& configLines = {});
// Only the main window (640 x 480) with its back buffer, and the gump manager.
void StartScreen();

// Closes every gump, frees the deferred ones, empties the world and deletes the player: the
// teardown of tests that open windows over world objects.
void CloseWindowsAndWorld();

// The main loop's take, translate and dispatch of every message waiting.
void DispatchWaitingMessages();

// Names of gumps in the order they were destroyed.
std::vector<std::string>& Destroyed();

// A gump whose frame 0 is painted by paint(x, y) (0 transparent); colour-keyed unless told.
class TestGump : public CGump {
public:
    TestGump(const char* label, int x, int y, int width, int height,
             std::function<Color16(int, int)> paint = [](int, int) { return Color16{0x7C00}; });
    ~TestGump() override;

    bool IsColorKeyed() const override { return keyed; }
    bool IsBarkGump() const override { return bark; }
    bool IsCharCreationGump() const override { return charCreation; }
    bool IsGameAreaRelative() const override { return gameArea; }
    CGump* BarkOwnerGump() const override { return barkOwner; }
    bool BarkExpired(std::uint32_t now) const override { return expiresAt != 0 && now > expiresAt; }
    void OnKey(int key) override;
    void OnButtonPressed(int id) override { pressed.push_back(id); }

    bool keyed = true, bark = false, charCreation = false, gameArea = false;
    CGump* barkOwner = nullptr;
    std::uint32_t expiresAt = 0; // 0: never
    std::function<void(int)> onKey;
    std::vector<int> keys, pressed;
};

// A top-level gump (linked), and a child of parent.
TestGump* TopLevel(const char* label, int x, int y, int width, int height);
TestGump* Child(CGump* parent, const char* label, int x, int y, int width, int height);

} // namespace gumptest
