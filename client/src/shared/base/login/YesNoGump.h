#pragma once
// The modal yes/no question: gump art 2070 with the question and two buttons. It can only be
// closed by one of its actions, which delete it.
#include "gumps/ButtonGump.h"
#include "gumps/Gump.h"

#include <cstdint>

class CYesNoGump : public CGump {
public:
    // The creator links the box at top level; each action receives the box.
    CYesNoGump(const char* question, ButtonCallback yes, ButtonCallback no);
    ~CYesNoGump() override;

    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseDrag(int x, int y) override;
    bool IsClosable() const override { return false; }

    std::int32_t dragging = 0;
};

// The no action of the questions that only close: deletes the box.
void CloseYesNoGump(CGump* box);
