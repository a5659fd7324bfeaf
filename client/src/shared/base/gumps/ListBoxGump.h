#pragma once
// The two drop-down lists: the held-button list on a scroll-paper strip (opens under the press,
// moving highlights, releasing chooses) and the framed popup list (the pointer highlights, a click
// chooses). The chosen entry fills the target field, whose parent hears of it; the list then
// deletes itself. Both scroll one row per mouse tick while the pointer stays above or below them.
#include "gumps/Gump.h"

#include <cstdint>

class CInputControlGump;

class CListBoxGump : public CGump {
public:
    static constexpr int kMaxEntries = 100;
    static constexpr int kTextBytes = 41;
    static constexpr int kRowHeight = 14;

    ~CListBoxGump() override;

    // Appends an entry (ignored once the list is full, the text cut to 40 characters), grows the
    // list by a row and to the text's width, and keeps it on the 640 x 480 screen.
    void AddItem(int id, const char* text);
    // Row -1 redraws everything.
    virtual void Render(int row) = 0;

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void HandleMouseTick() override;

    CInputControlGump* targetField = nullptr;
    std::int32_t scrollable = 0;
    std::int32_t count = 0;
    std::int32_t highlighted = -1;
    std::int32_t visibleRows = 0;
    std::int32_t firstShown = 0;
    std::int32_t ids[kMaxEntries] = {};
    char texts[kMaxEntries][kTextBytes] = {};
    std::uint16_t font = 0, hue = 0;

protected:
    CListBoxGump(int x, int y, int art, int width, int height, int font, int hue, int visibleRows);
    // The frame bitmap of the list's size now, made (cleared) when missing or of another size.
    FrameBitmap* Bitmap();
    // Highlights a row (-1 none), redrawing the old and the new one.
    void Highlight(int row);
    // Fills the target field with the highlighted entry and tells its parent; unless the entry is
    // the one the field holds already and onlyWhenDifferent is set.
    void ChooseHighlighted(bool onlyWhenDifferent);
    int RowBaseline() const;
};

class CListBoxControlGump : public CListBoxGump {
public:
    // As wide as the art, two art heights and 4 high; invisible until its opener shows it.
    CListBoxControlGump(int x, int y, int art, int font, int hue, int visibleRows);

    void Render(int row) override;
    void HandleMouseDrag(int x, int y) override;
    void OnLButtonUp(int x, int y) override;

private:
    int ArtHeight() const;
    int TextLeft() const;
};

class CListBoxPopupGump : public CListBoxGump {
public:
    CListBoxPopupGump(int x, int y, int art, int width, int height, int font, int hue, int visibleRows);

    void Render(int row) override;
    void HandleMouseDrag(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
};
