#pragma once
// Pieces the options window's built pages share: a control put on the window in a group, the page
// check box and a caption drawn in the items' text style.
#include "gumps/Gump.h"

#include <cstdint>
#include <string>

class CDumbGump;
class CToggleControlGump;

template <typename T>
T* OnOptionsPage(CGump* window, T* control, std::uint8_t group) {
    control->group = group;
    control->AddToParent(window);
    return control;
}

// Art 2151 and 2153 with their hover pictures, font 1, hue 902, no label.
CToggleControlGump* OptionsCheckBox(int x, int y, bool checked);
// The caption on one line, in a picture of its own size.
CDumbGump* OptionsLabelPicture(int x, int y, const std::u16string& text);
