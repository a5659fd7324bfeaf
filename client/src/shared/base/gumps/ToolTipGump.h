#pragma once
// The framed UTF-16 tooltip the manager shows for one frame while the mouse rests on a gump.
#include "gumps/Gump.h"

#include <cstdint>

class ToolTipGump : public CGump {
public:
    // Links itself at the front of the top-level list. Tooltip frame art of the wrong size ends the
    // program with a message.
    ToolTipGump(int x, int y, const char16_t* text);
    ~ToolTipGump() override;

    void OnLButtonDown(int x, int y) override;
    bool IsToolTipGump() const override { return true; }

    std::int32_t textWidth = 0, textHeight = 0;
    std::int32_t borders[4] = {4, 4, 4, 4};
};
