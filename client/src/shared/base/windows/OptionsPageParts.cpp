/*
 * Makes two kinds of control for the options pages: a check box, and a caption drawn once into a
 * pixel picture. Neither is linked to a window here; OnOptionsPage does that.
 */
#include "windows/OptionsPageParts.h"

#include "gumps/DumbGump.h"
#include "gumps/ToggleControlGump.h"
#include "render/UnicodeFont.h"
#include "windows/OptionItems.h"
#include "windows/OptionsGump.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kFont = 1, kHue = 902;
constexpr int kBoxOff = 2151, kBoxOffHover = 2152, kBoxOn = 2153, kBoxOnHover = 2154;

} // namespace

CToggleControlGump* OptionsCheckBox(int x, int y, bool checked) {
    auto* box = new CToggleControlGump(x, y, nullptr, kBoxOff, kBoxOn, kFont, kHue, nullptr, checked, 0, 0);
    box->hoverArtOff = kBoxOffHover;
    box->hoverArtOn = kBoxOnHover;
    box->Render();
    return box;
}

CDumbGump* OptionsLabelPicture(int x, int y, const std::u16string& text) {
    const OptionTextStyle style;
    int w = 0, h = 0, third = 0;
    UnicodeCalcInfoLine(text.c_str(), w, h, third);
    // A negative size would turn into a huge count in the cast below, so it becomes 0 and gives an
    // empty picture.
    w = std::max(w, 0);
    h = std::max(h, 0);
    std::vector<Color16> pixels(static_cast<std::size_t>(w) * h, 0);
    if (w > 0 && h > 0)
        UnicodeDrawLine(pixels.data(), w, text.c_str(), 0, 0, OptionsGump::kTextColour, ScreenRect{0, 0, w, h});
    return new CDumbGump(x, y, w, h, 0, pixels.data(), -1);
}
