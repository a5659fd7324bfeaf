#pragma once
// The journal window: a scroll of paper showing the journal's lines, following new lines unless
// the player has scrolled, paged on its track, dragged, resized in height and minimized.
#include "gumps/Gump.h"
#include "gumps/WindowClicks.h"

#include <functional>

struct JournalEntry;
class CButtonGump;
class CThumbGump;

class CTextGump : public CGump {
public:
    static constexpr int kGumpId = 7;
    static constexpr int kScrollStep = 6;

    CTextGump(int x, int y);
    ~CTextGump() override;

    // The view ends with the newest line's last row.
    void ScrollToEnd();
    // Renders the background and the lines from the first shown one into frame 0.
    void Draw();
    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    // The view from a thumb position of range.
    void ScrollFromThumb(int position, int range);
    // A held press on the track at y pages ten lines toward it.
    void PageTowards(int y);
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseDrag(int x, int y) override;
    void HandleMouseTick() override;
    void OnThumbMove(int position, int range, CGump* thumb) override;
    void Resize(int newWidth, int newHeight, int flag) override;
    bool IsTextGump() const override { return true; }
    bool IsClosable() const override { return true; }

    // Following means the toggle is up; any manual scroll puts it down.
    bool Following() const;
    void SetFollowing(bool on);
    // Scrolls by the arrows' six rows.
    void ScrollRows(int rows);
    // The journal is about to drop its oldest entry (next the one after it).
    void EntryDropped(const JournalEntry* oldest, const JournalEntry* next);
    // A line was added: follow it when following, place the thumb, redraw.
    void LineAdded();
    // The wrapped height of an entry as the journal draws it (at least 1).
    int EntryHeight(const JournalEntry* entry) const;
    int TextWidth() const { return textRight - textLeft + 1; }

    const JournalEntry* firstVisible = nullptr;
    int hiddenRows = 0;
    bool touched = false;
    WindowPress press;
    int textLeft = 38, textTop = 68, textRight = 0, textBottom = 0;
    CThumbGump* thumb = nullptr;
    CButtonGump* followToggle = nullptr;
    // Mouse updates while the track is held; paging acts on every second one.
    int pageTicks = 0;
    bool pagingHeld = false;

private:
    void Layout();
    bool OnTrack(int x, int y) const;
};

// Every open journal at top level.
void ForEachJournal(const std::function<void(CTextGump*)>& visit);
// The opener of gump number 7.
CGump* OpenJournalGump(const struct GumpOpenRequest& request);
