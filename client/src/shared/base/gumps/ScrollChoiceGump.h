#pragma once
// A framed, scrolling list of up to 100 entries with a scroll thumb and arrow buttons; in its sort
// mode (the shard list) it adds a "Sort by:" label, three sort buttons and three rank marks. A
// chosen entry fills the owner's text field, or, with no field, is the chosen shard.
#include "gumps/Gump.h"

#include <cstdint>

class CInputControlGump;
class CThumbGump;

class CScrollChoiceGump : public CGump {
public:
    static constexpr int kMaxEntries = 100;
    static constexpr int kTextBytes = 80;

    // Only the class: the creator (the profession screen's skill list) fills every field and child.
    CScrollChoiceGump();
    CScrollChoiceGump(CGump* owner, int art, int x, int y, int width, int height, CInputControlGump* ownerField,
                      bool sortMode);
    ~CScrollChoiceGump() override;

    // Appends an entry; ignored once the list is full. The text is cut to 79 characters.
    void AddItem(int id, const char* text, int hue);
    // Empties the entries.
    void Clear();
    void Render();
    // Chooses the entry under a point of the list.
    virtual void ChooseAt(int x, int y);

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseMove(int x, int y) override;
    void HandleMouseMoveAway() override;
    void HandleMouseDrag(int x, int y) override;
    void HandleMouseTick() override;
    void OnThumbMove(int position, int range, CGump* thumb) override;
    bool IsGameAreaRelative() const override { return true; }

    std::int32_t hoverRow = -1;
    std::int32_t held = 0;
    ScreenRect listRect{};
    std::int32_t firstShown = 0;
    std::int32_t count = 0;
    std::int32_t chooseCounter = 0;
    std::int32_t rankMarks[3] = {-1, -1, -1};
    std::int32_t ids[kMaxEntries] = {};
    std::uint16_t hues[kMaxEntries] = {};
    char texts[kMaxEntries][kTextBytes] = {};
    char caption[kTextBytes] = {};
    CGump* ownerGump = nullptr;
    CThumbGump* thumb = nullptr;
    CInputControlGump* ownerField = nullptr;
    std::int32_t closedWithoutChoice = 1;
    std::int32_t trackX = 0, trackTop = 0, trackBottom = 0;
    std::int32_t font = 5;
    std::uint8_t sortMode = 0;

private:
    // The entry index of a row under a list point, or -1.
    int RowAt(int x, int y) const;
};
