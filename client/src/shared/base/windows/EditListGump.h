#pragma once
// A short list of 8-bit rows in a scrolling panel, one text field per row 17 pixels apart, for the
// options window's ignore list. In its "(new)" mode (the only one the window uses) the rows are
// pick-a-player fields, the list always ends in a "(new)" row, a click selects a row and Delete
// removes the selected one. Dragging the list drags the window it lies in.
#include "gumps/EditListPanel.h"

#include <cstdint>
#include <list>

class CInputControlGump;

struct EditListRow {
    CInputControlGump* field = nullptr;
};

class CEditListGump : public CEditListPanel {
public:
    static constexpr int kRowTop = 3, kRowPitch = 17, kRowWidth = 136, kRowHeight = 17;
    // Gump art whose height (plus one) is the scroll step.
    static constexpr int kStepArt = 5031;

    CEditListGump(int x, int y, int art, int maximumRows);
    ~CEditListGump() override;

    void AddLine(const char* text, int value);
    void RemoveLine(EditListRow* row);
    void Render();
    // The selected row gets its hue back and nothing is selected.
    void EndEdit();
    void ScrollUp();
    void ScrollDown();

    void OnKey(int key) override;
    void OnControlChanged(CGump* control) override;
    void OnTabKey() override;
    void OnControlClicked(CGump* control) override;
    void OnTextFocusLost() override { EndEdit(); }
    bool IsEditListGump() const override { return true; }

    // The rows from the first to the last, and the row of a field (null when it is none of them).
    const std::list<EditListRow>& Rows() const { return rows; }
    EditListRow* RowOf(const CGump* field);

    CButtonGump* scrollUpButton = nullptr;
    CButtonGump* scrollDownButton = nullptr;
    std::int32_t newRowMode = 1;
    EditListRow* selectedRow = nullptr;
    std::uint16_t selectedRowHue = 0;
    std::uint16_t textX = 10;
    std::int32_t rowCount = 0;
    std::int32_t maxRows = 0;
    std::int32_t topIndex = 0;
    std::int32_t maxLength = 29;

private:
    static int RowY(int position);
    static int Step();
    bool Fits(int rowY, int extent) const { return rowY >= kRowTop && rowY + extent <= height; }
    // Moves the rows from index first on by dy, each shown where it now fits.
    void MoveRows(int first, int dy);

    std::list<EditListRow> rows;
};

void OnEditListScrollUp(CGump* list);
void OnEditListScrollDown(CGump* list);
