#pragma once
// What the client's text recorder (QX_TEXT_RECORD) wrote beside a headless shot: the windows drawn
// in that frame and every text and followed piece of gump art that shows in it.
#include <string>
#include <utility>
#include <vector>

namespace qxtest {

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
    bool Inside(const Box& outer) const {
        return left >= outer.left && top >= outer.top && right <= outer.right && bottom <= outer.bottom;
    }
    bool Meets(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};

struct DrawnWindow {
    int key = -1, z = -1; // z: drawing order, back to front
    Box box;
    std::string name;
};

struct DrawnText {
    bool art = false;
    int window = -1;
    int font = 0; // bitmap fonts 0 to 24, 100 + n the UTF-16 font n; for art its number
    // Pixels it was drawn with, of those the ones that reached the screen, and of those the ones
    // that show now, are covered by the window's own drawing, or by something else.
    int drawn = 0, placed = 0, shown = 0, hiddenBySelf = 0, hiddenByOther = 0;
    Box box; // of the pixels placed on the screen
    std::vector<std::pair<int, int>> points; // (x, y) of the pixels that show
    std::string text;
};

struct ShotTexts {
    int width = 0, height = 0;
    std::vector<DrawnWindow> windows;
    std::vector<DrawnText> texts;
    // The window a text reached the screen through; null for none.
    const DrawnWindow* WindowOf(const DrawnText& t) const;
};

// Reads "<png>.texts"; empty when there is none.
ShotTexts ReadShotTexts(const std::string& pngPath);

} // namespace qxtest
