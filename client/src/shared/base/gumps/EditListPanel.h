#pragma once
// What the two edit lists share: a scrolling panel of rows, one text field each, that grows from
// its spare last row, closes up when a row is emptied, moves the focus on with Tab and selects a
// row by a click. Dragging the panel drags the window it lies in; a right release goes to that
// window.
#include "gumps/Gump.h"
#include "gumps/GumpManager.h"
#include "gumps/WindowClicks.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <list>

class CButtonGump;

class CEditListPanel : public CGump {
public:
    static constexpr int kKeyEnd = 0xE023, kKeyDelete = 0xE02E;
    static constexpr int kRowHue = 902, kSelectedHue = 88;

    CEditListPanel(int x, int y, int art);
    ~CEditListPanel() override;

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void HandleMouseDrag(int x, int y) override;
    void HandleMouseTick() override;
    void OnRButtonUp(int x, int y) override;

    ListPress mouse;

protected:
    // A hidden repeating arrow of the panel, art + 1 under the mouse.
    CButtonGump* AddArrow(int x, int y, int arrowArt, void (*callback)(CGump* list));
    // The panel art, then the row art over the rows' height.
    void RenderPanel(int rowArt, int rowsHeight);

    template <class Field> static void SetHue(Field* field, int newHue) {
        if (!field || field->hue == newHue) return;
        field->hue = static_cast<std::uint16_t>(newHue);
        field->Render();
    }

    template <class Row> static auto Position(std::list<Row>& rows, const Row* row) {
        return std::find_if(rows.begin(), rows.end(), [row](const Row& r) { return &r == row; });
    }

    template <class Row> static Row* RowOfField(std::list<Row>& rows, const CGump* field) {
        if (!field) return nullptr;
        for (Row& row : rows)
            if (row.field == field) return &row;
        return nullptr;
    }

    // Text in the spare last row adds another; an emptied row other than the last goes, and the
    // row before it (or after, for the first) takes the focus with the caret at its end.
    template <class List, class Row, class Text>
    static void RowChanged(List& list, std::list<Row>& rows, Row* row, const Text* spareText, int topY) {
        auto* field = row->field;
        const bool last = row == &rows.back();
        if (last && field->text[0]) {
            list.AddLine(spareText, 0);
            SetHue(field, kRowHue);
        } else if (field->text[0] || last) {
            SetHue(field, kRowHue);
        } else {
            const auto it = Position(rows, row);
            auto* next = it != rows.begin() ? std::prev(it)->field : std::next(it)->field;
            CGumpManager::ReleaseTextFocus();
            CGumpManager::SetTextFocus(next);
            next->OnKey(kKeyEnd);
            next->Render();
            if (next->y <= topY) list.ScrollUp();
            list.RemoveLine(row);
        }
    }

    // Tab gives the focus to the row after the focused one, scrolling it into the panel.
    template <class List, class Row> static void TabToNextRow(List& list, std::list<Row>& rows, int rowHeight) {
        Row* row = RowOfField(rows, CGumpManager::textFocusGump);
        if (!row) return;
        const auto it = std::next(Position(rows, row));
        if (it == rows.end()) return;
        auto* next = it->field;
        CGumpManager::SetTextFocus(next);
        next->Render();
        if (next->y + rowHeight > list.height) list.ScrollDown();
    }

    template <class Row> static void Deselect(Row*& selected, std::uint16_t savedHue) {
        if (selected && selected->field) SetHue(selected->field, savedHue);
        selected = nullptr;
    }

    // The old selection gets its hue back; the clicked row is hued as selected and the panel takes
    // the keys, so that Delete reaches it.
    template <class Row>
    void SelectRow(std::list<Row>& rows, Row*& selected, std::uint16_t& savedHue, const CGump* control) {
        Deselect(selected, savedHue);
        Row* row = RowOfField(rows, control);
        if (!row || !row->field) return;
        selected = row;
        savedHue = row->field->hue;
        SetHue(row->field, kSelectedHue);
        CGumpManager::SetTextFocus(this);
    }
};
