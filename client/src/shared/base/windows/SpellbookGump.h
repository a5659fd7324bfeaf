#pragma once
// The spellbook: eight index pages, one per circle, then one page per spell the book holds, turned
// by the page corners and the circle tabs. A double click on an index entry or a spell's icon casts
// it and minimizes the book; dragging an icon off a spell page puts a spell icon on the desktop,
// which casts its spell on a double click.
#include "gumps/Gump.h"
#include "windows/BookGump.h"

#include <cstdint>

class CContainerObj;

class CSpellbookGump : public CBookGump {
public:
    static constexpr int kBookArt = 2220, kMinimizedArt = 2234, kLeftCorner = 2235, kRightCorner = 2236;
    static constexpr int kFirstTab = 2225, kFirstIcon = 2240, kDivider = 2101;
    static constexpr int kLeftBookmark = 2221, kRightBookmark = 2222, kLeftMark = 2223, kRightMark = 2224;
    static constexpr int kIndexPages = 8;

    // x -1 centres the book in the play window; the caller links it at top level.
    CSpellbookGump(int x, int y, CContainerObj* item);
    ~CSpellbookGump() override;

    // Keyed, unlike the book: the frame is taller than its art, and the rows below it stay clear.
    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void HandleMouseDrag(int x, int y) override;
    void HandleMouseTick() override;
    bool IsDropTarget() const override { return true; }
    bool IsSpellbookGump() const override { return true; }

    // Recounts the spells and composes the spread of the current page.
    void DrawPages() override;
    // Recounts the spells and leaves the composing to the next drawing or hit test: a stream of
    // contents composes once.
    void MarkPages();
    void NextPage() override;
    void PrevPage() override;
    void OnClick(int x, int y) override;
    void OnDoubleClick(int x, int y) override;
    // The contents-list position of the index entry under the point, or -1.
    int IndexEntryAt(int x, int y) const;
    // Turns to the spread that holds page (a saved page).
    void ShowPage(int page);

    std::int32_t swallowRelease = 0;
    std::int32_t pressed = 0;
    std::uint32_t pressTime = 0;
    std::int32_t clickCount = 0;
    std::uint16_t spellCount = 0;
    std::uint16_t indexPageCount = kIndexPages;
    std::int32_t draggedSpell = -1;

private:
    CContainerObj* book() const;
    CObj* ItemAt(int position) const;
    // The item of the left or right spell page, or null on an index spread or a missing page.
    CObj* PageItem(bool left) const;
    // The item whose icon area holds the point on a spell spread, or null.
    CObj* IconItemAt(int x, int y) const;
    bool OnLeftCorner(int x, int y) const;
    bool OnRightCorner(int x, int y) const;
    void DrawIndexPage(bool left);
    void DrawSpellPage(bool left, int spell);
    void Redraw(bool withSound);
    void CountPages();
    void ComposeMarked();
    void Cast(CObj* item);

    int baseline_ = 0, rowHeight_ = 0, iconW_ = 0, iconH_ = 0;
    bool pagesMarked_ = false;
};

class CSpellIconGump : public CGump {
public:
    CSpellIconGump(int x, int y, int spell);
    ~CSpellIconGump() override;

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseDrag(int x, int y) override;
    void HandleMouseTick() override;
    bool IsClosable() const override { return false; }
    bool IsSpellIconGump() const override { return true; }

    std::int32_t swallowRelease = 0;
    std::int32_t dragging = 0;
    std::uint32_t pressTime = 0;
    std::int32_t clickCount = 0;
    std::int32_t spellIndex = 0;
};

// The spell of a spellbook's contents item (its amount less one), or -1 when the amount is no spell.
int SpellOfItem(const CObj* item);

// What the window packets and the world ask of spellbooks: open one for an item (or only redraw the
// open one), and redraw the open one when an item enters the book.
CGump* OpenSpellbookGump(CContainerObj* item);
void RerenderSpellbookGump(CGump* gump);
void RedrawSpellbookOf(CContainerObj* item);
// Fills the desktop's spell icon and spellbook entries.
void RegisterSpellbookGump();
