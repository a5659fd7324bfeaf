#pragma once
// An editable list of short UTF-16 lines, one text field per line 29 pixels apart in a scrolling
// panel, always ending in a spare line: typing into the spare line adds another, emptying any other
// line removes it. In "(new)" mode the lines are selected by a click instead and Delete removes
// the selected one. Dragging the list drags the window it lies in.
#include "gumps/EditListPanel.h"

#include <cstdint>
#include <list>

class CUnicodeInputControlGump;

struct UnicodeEditLine {
    CUnicodeInputControlGump* field = nullptr;
};

class CUnicodeEditListGump : public CEditListPanel {
public:
    static constexpr int kLineX = 10, kLineTop = 7, kLinePitch = 29, kLineWidth = 136;

    CUnicodeEditListGump(int x, int y, int art, int maximumLines, int maximumCharacters);
    ~CUnicodeEditListGump() override;

    void AddLine(const char16_t* text, int value);
    // Each byte becomes the UTF-16 unit of the same value.
    void AddLineAscii(const char* text, int value);
    void RemoveLine(UnicodeEditLine* node);
    void ScrollUp();
    void ScrollDown();
    // The selected line gets its hue back.
    void OnFocusLost();

    void OnKey(int key) override;
    void OnControlChanged(CGump* control) override;
    void OnTabKey() override;
    void OnControlClicked(CGump* control) override;
    void OnTextFocusLost() override { OnFocusLost(); }
    bool IsUnicodeEditListGump() const override { return true; }

    // The lines from the first to the last, and the line under a field (null when not one).
    const std::list<UnicodeEditLine>& Lines() const { return lines; }
    UnicodeEditLine* NodeOf(const CGump* field);

    CButtonGump* upButton = nullptr;
    CButtonGump* downButton = nullptr;
    std::int32_t newMode = 0;
    UnicodeEditLine* selected = nullptr;
    std::uint16_t savedHue = 0;
    std::int32_t lineCount = 0;
    std::int32_t maximumLines = 0;
    std::int32_t firstShown = 0;
    std::int32_t maximumCharacters = 0;

private:
    void RedrawBackground();
    // Moves every line from index first on by dy, each shown only where it lies wholly in the panel.
    void MoveLines(int first, int dy);
    // The down button shows while a line lies below the panel.
    void UpdateDownButton();

    std::list<UnicodeEditLine> lines;
};

void UnicodeEditListScrollUp(CGump* list);
void UnicodeEditListScrollDown(CGump* list);
