#pragma once
// The entries of the options window's item tabs: a caption and a control bound to one option by
// its key. Items are not gumps: they draw into their window's bitmap at the y it gives them and
// write their value through the option setters only when the window applies.
#include "render/DrawItem.h"

#include <array>
#include <cstdint>
#include <string>

struct FrameBitmap;
class OptionsGump;
class CHueGump;

// The text settings items are measured and drawn with (unicode font 0, space width 6, no outline),
// kept while the object lives; the previous settings come back after it.
class OptionTextStyle {
public:
    OptionTextStyle();
    ~OptionTextStyle();
    OptionTextStyle(const OptionTextStyle&) = delete;
    OptionTextStyle& operator=(const OptionTextStyle&) = delete;

private:
    int font_, spaceWidth_;
    std::uint8_t outline_;
};

class OptionItem {
public:
    // Texts are cut to the 511 units their buffers hold.
    static constexpr std::size_t kMaxText = 511;

    OptionItem(int tab, std::u16string caption, std::u16string key, OptionsGump* owner);
    virtual ~OptionItem() = default;
    OptionItem(const OptionItem&) = delete;
    OptionItem& operator=(const OptionItem&) = delete;

    virtual int GetHeight() = 0;
    virtual void Draw(FrameBitmap* bitmap, int y, const ScreenRect& clip) = 0;
    virtual void Apply() {}
    // A press, or a drag while the item holds the mouse, at window coordinates; top is the item's
    // top. True keeps the mouse until the release.
    virtual bool OnClick(int x, int y, int top) = 0;
    virtual void ResetToDefault() {}

    std::int32_t tab;
    std::u16string caption;
    std::u16string key;
    OptionsGump* owner;

protected:
    // The caption's height wrapped at width.
    int CaptionHeight(int wrapWidth) const;
    void DrawCaption(FrameBitmap* bitmap, int x, int y, int wrapWidth, const ScreenRect& clip) const;
    void Redraw() const;
    void MarkChanged() const;
};

class CheckboxOptionItem : public OptionItem {
public:
    CheckboxOptionItem(int tab, std::u16string caption, std::u16string key, OptionsGump* owner);
    int GetHeight() override;
    void Draw(FrameBitmap* bitmap, int y, const ScreenRect& clip) override;
    void Apply() override;
    bool OnClick(int x, int y, int top) override;
    void ResetToDefault() override;

    std::uint8_t value = 0;
};

class ColorOptionItem : public OptionItem {
public:
    ColorOptionItem(int tab, std::u16string caption, std::u16string key, OptionsGump* owner, bool isHue);
    int GetHeight() override;
    void Draw(FrameBitmap* bitmap, int y, const ScreenRect& clip) override;
    void Apply() override;
    bool OnClick(int x, int y, int top) override;
    void ResetToDefault() override;
    // The picker's answer; -1 means cancelled.
    static void HuePicked(int hue);

    std::int32_t value = 0;
    std::int32_t isHue = 0;
};

// The colour item whose picker is open, and that picker; at most one in the whole program.
extern ColorOptionItem* g_editedColorItem;
extern CHueGump* g_openHuePicker;

class UnifontOptionItem : public OptionItem {
public:
    UnifontOptionItem(int tab, std::u16string caption, std::u16string key, OptionsGump* owner);
    int GetHeight() override;
    void Draw(FrameBitmap* bitmap, int y, const ScreenRect& clip) override;
    void Apply() override;
    bool OnClick(int x, int y, int top) override;
    void ResetToDefault() override;

    std::int32_t value = 0;
};

class SliderOptionItem : public OptionItem {
public:
    SliderOptionItem(int tab, std::u16string caption, std::u16string key, OptionsGump* owner, int minimum,
                     int maximum);
    int GetHeight() override;
    void Draw(FrameBitmap* bitmap, int y, const ScreenRect& clip) override;
    void Apply() override;
    bool OnClick(int x, int y, int top) override;
    void ResetToDefault() override;

    std::int32_t value = 0;
    std::int32_t minimum = 0, maximum = 0;
};

class DummyOptionItem : public OptionItem {
public:
    using OptionItem::OptionItem;
    int GetHeight() override { return 0; }
    void Draw(FrameBitmap*, int, const ScreenRect&) override {}
    bool OnClick(int, int, int) override { return false; }
};

class RadioOptionItem : public OptionItem {
public:
    static constexpr int kMaxChoices = 12;

    // The choices come from the directive's "[a|b|c]".
    RadioOptionItem(int tab, std::u16string caption, std::u16string key, OptionsGump* owner,
                    std::u16string_view directive);
    int GetHeight() override;
    void Draw(FrameBitmap* bitmap, int y, const ScreenRect& clip) override;
    void Apply() override;
    bool OnClick(int x, int y, int top) override;
    void ResetToDefault() override;

    std::u16string value;
    std::array<std::u16string, kMaxChoices> choices;
    std::int32_t choiceCount = 0;
};
