#pragma once
// The messenger's list views: the message list of the Messages window and the address list of the
// address book and the address picker. They rebuild their rows from the stores at every repaint and
// keep only a selection (by message number or address entry, never a table index) and a scroll
// position. Only rows on view are made; the others are counted for the scroll range.
#include "comm/TextWindowGump.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class ChatScrollBar;
class HTMLBox;
class MessengerMessageList;
class MessengerAddressList;

// Rows draw their own bitmap, then their cells, and pass the mouse on to their list.
class MessengerListRow : public CTextWindowGump {
public:
    static constexpr int kCellFlags = 0x1B7;

    explicit MessengerListRow(const char* label);

    void Draw(const ScreenRect& clip) override;
    void OnLButtonUp(int px, int py) override;
    void HandleMouseDrag(int px, int py) override;
    void OnRButtonUp(int px, int py) override { ForwardRightRelease(px, py); }
    void HandleMouseTick() override { ForwardTick(); }

    bool selected = false;

protected:
    // Place, size and a new cleared bitmap.
    void Place(const ScreenRect& rect);
    HTMLBox* MakeCell(int cellId, const char16_t* text, bool italic);
    void PlaceCell(HTMLBox* cell, int cx, int cw);
    // The press goes to the list first.
    void PassPress(int px, int py);
};

class MessengerMessageRow : public MessengerListRow {
public:
    MessengerMessageRow(MessengerMessageList* list, int messageIndex, const char16_t* from, const char16_t* subject,
                        const char16_t* date, int read);

    void SetRect(const ScreenRect& rect, int fromX, int subjectX, int dateX);
    void OnLButtonDown(int px, int py) override;

    int messageIndex;
    std::int32_t messageNumber = 0;
    HTMLBox* fromCell;
    HTMLBox* subjectCell;
    HTMLBox* dateCell;
    int fromX = 0, subjectX = 0, dateX = 0;
};

class MessengerGroupHeader : public MessengerListRow {
public:
    MessengerGroupHeader(MessengerMessageList* list, int firstMessage, const char16_t* text, int lowestRead);

    void SetRect(const ScreenRect& rect);
    void OnLButtonDown(int px, int py) override;

    int firstMessage;
    std::int32_t firstNumber = 0;
    HTMLBox* cell;
    bool expanded = false;
};

class MessengerAddressRow : public MessengerListRow {
public:
    MessengerAddressRow(MessengerAddressList* list, int addressIndex, const char16_t* text);

    void SetRect(const ScreenRect& rect);
    void OnLButtonDown(int px, int py) override;

    int addressIndex;
    HTMLBox* cell;
};

// What the two lists share: the frame, the content area, the scroll bar and its notifications.
class MessengerListView : public CTextWindowGump {
public:
    static constexpr int kRowHeight = 18;
    static constexpr int kFrameArt = 3500, kBarWidthArt = 252;

    MessengerListView(CGump* window, const char* label);

    virtual void Redraw() = 0;

    void Draw(const ScreenRect& clip) override;
    void OnLButtonDown(int px, int py) override;
    void OnLButtonUp(int px, int py) override;
    void HandleMouseDrag(int px, int py) override;
    void OnRButtonUp(int px, int py) override { ForwardRightRelease(px, py); }
    void HandleMouseTick() override { ForwardTick(); }
    void OnKey(int key) override;
    void OnScrollBarMoved(int position, int range, CGump* bar) override;
    void OnScrollBarStep(int direction, CGump* bar) override;
    bool IsMailboxView() const override { return true; }

    int contentLeft = 0, contentTop = 0, contentWidth = 0, contentBottom = 0;
    int scrollRange = 1;
    int scrollPosition = 0;
    std::array<int, 9> frameArt{};
    ChatScrollBar* scrollBar;

protected:
    // The rectangle, a new bitmap and the content area inside the frame.
    void Place(int x, int y, int width, int height);
    void DrawFrame();
    void PlaceThumb();
    // Rows and headers times 18, less the visible height: rounded up to 18, or 1 when nothing scrolls.
    static int RangeFor(int rows, int visibleHeight);
    template <class Row> static void DeleteRows(std::vector<Row*>& rows);
};

class MessengerMessageList : public MessengerListView {
public:
    // The window receives OnButtonPressed with this to read the selected message.
    static constexpr int kReadButton = 49;

    MessengerMessageList(CGump* window, int userValue);
    ~MessengerMessageList() override;

    // Negative columns are settled from the content area.
    void SetRect(int x, int y, int width, int height, int fromX = -1, int subjectX = -1, int dateX = -1);
    void Redraw() override;
    void BuildRows();

    // The ends of the selection as table indexes now, -1 when nothing is selected.
    int SelectionStart() const;
    int SelectionEnd() const;
    // The selection by the messages' numbers; a number no longer stored clears it at the next build.
    void Select(std::int32_t startNumber, std::int32_t endNumber);
    void ClearSelection();
    bool HasSelection() const { return hasSelection_; }
    std::int32_t SelectionStartNumber() const { return startNumber_; }
    std::int32_t SelectionEndNumber() const { return endNumber_; }

    // From the rows' presses.
    void RowPressed(std::int32_t number);
    void HeaderPressed(std::int32_t firstNumber, bool expanded);

    int userValue;
    std::vector<MessengerGroupHeader*> headersBefore;
    std::vector<MessengerMessageRow*> messageRows;
    std::vector<MessengerGroupHeader*> headersAfter;
    int fromX = -1, subjectX = -1, dateX = -1;
    // Headers and rows of the last build, on view or not.
    int rowCount = 0;

private:
    void DeleteAllRows();
    void DrawCaption(const char16_t* text, int x, int colour, std::uint32_t style);
    void ReadSelected();

    bool hasSelection_ = false;
    std::int32_t startNumber_ = 0, endNumber_ = 0;
};

class MessengerAddressList : public MessengerListView {
public:
    MessengerAddressList(CGump* window, int userValue, int secondUserValue);
    ~MessengerAddressList() override;

    void SetRect(int x, int y, int width, int height);
    void Redraw() override;
    void BuildRows();

    // The chosen address's index in the table now, -1 when none is chosen or it is no longer stored.
    int Selection() const;
    void SelectIndex(int addressIndex);
    void ClearSelection() { hasSelection_ = false; }

    int userValue;
    int secondUserValue;
    std::vector<MessengerAddressRow*> rows;

private:
    bool hasSelection_ = false;
    std::u16string address_, name_, description_;
};

// Repaint every list view of the kind in the gump tree (the stores' replies call these).
void RedrawOpenMessageLists();
void RedrawOpenAddressLists();
