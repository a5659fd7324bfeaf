#pragma once
// Horizontal sliders with a draggable thumb, and groups of three sliders whose values are kept at
// a constant sum: moving one takes the difference from the other two, or gives it to them.
#include "gumps/Gump.h"
#include "login/NotifyTarget.h"

#include <cstdint>
#include <vector>

class SliderGroup;
class SliderThumb;

class SliderGump : public CGump {
public:
    // The value range a thumb travels, in pixels.
    static constexpr int kTrack = 96;

    // The track of arts 213, 214 (three times) and 215 with its thumb as the one child. The owner
    // sets index, group and the range and value, then places the thumb and the slider.
    SliderGump();
    ~SliderGump() override;

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;

    // Draws the track into the bitmap, opaque.
    void Render();
    // The thumb's new left edge sets the value and lets the group balance.
    void OnThumbMoved(int left);
    // Puts the thumb at the left edge that reads back as the value.
    void PlaceThumb();

    SliderThumb* thumb = nullptr;
    std::int32_t index = 0;
    SliderGroup* group = nullptr;
    std::int32_t minimum = 0, maximum = 100, value = 0;
};

class SliderThumb : public CGump {
public:
    explicit SliderThumb(SliderGump* owner);
    ~SliderThumb() override;

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void HandleMouseDrag(int x, int y) override;

    SliderGump* slider = nullptr;
    std::uint8_t dragging = 0;

private:
    void Render();
};

// Not a gump: the screen that owns the sliders owns their groups.
class SliderGroup {
public:
    SliderGroup(std::int32_t total, std::int32_t fillTarget, std::int32_t notifyCode, NotifyTarget* owner);
    ~SliderGroup();
    SliderGroup(const SliderGroup&) = delete;
    SliderGroup& operator=(const SliderGroup&) = delete;

    // Joins the slider to the group (three sliders of one range make a group).
    void Add(SliderGump* slider);
    void Remove(SliderGump* slider);

    // Balances the group after the slider with that index moved, then tells the owner.
    void OnSliderMoved(std::int32_t index);
    // Restores the total from the other two sliders; the moved one keeps its value.
    void Rebalance(SliderGump* moved);

    std::int32_t total = 0;
    std::int32_t fillTarget = 0;
    std::int32_t notifyCode = 0;
    NotifyTarget* owner = nullptr;
    std::vector<SliderGump*> sliders;
};
