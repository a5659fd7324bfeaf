#pragma once
// What the 8-bit and the UTF-16 text fields share: the state, the key, caret and click rules and
// the layout of what a field shows. The text kind's fonts come in through the measuring and
// drawing operations each field class supplies.
#include "gumps/Gump.h"

#include <cstdint>
#include <string>

template <typename Char, int TextSize>
class TTextFieldGump : public CGump {
public:
    enum Kind : std::uint8_t { Text = 0, Number = 1, Choice = 2 };
    static constexpr int kTextSize = TextSize;
    static constexpr int kMaximumText = TextSize - 1;

    ~TTextFieldGump() override;

    virtual void Render();

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseMove(int x, int y) override;
    void HandleMouseMoveAway() override;
    void HandleMouseTick() override;
    void OnKey(int key) override;
    void OnTextFocusLost() override;

    // Replaces the text (cut to the buffer) and renders.
    void SetText(const Char* text);
    // Zero-fills the text, so that a secret typed into it does not stay in memory.
    void WipeText();

    std::int32_t longPress = 0;
    std::int32_t held = 0;
    std::uint32_t firstClickTime = 0;
    std::int32_t clickState = 0;
    std::int32_t editable = 0;
    std::int32_t password = 0;
    std::int32_t locked = 0;
    std::int32_t choice = 0;
    std::int32_t lettersAndDigitsOnly = 0;
    std::int32_t barBackground = 0;
    std::int32_t clearBackground = 0;
    std::int32_t multiLine = 0;
    std::int32_t fitWidth = 0;
    std::int32_t hover = 0;
    std::int32_t pressedLook = 0;
    std::uint16_t emptyArt = 0, hoverArt = 0, pressedArt = 0;
    std::uint8_t marginX = 3, marginY = 2;
    std::uint8_t kind = Text;
    std::int32_t value = 0;
    Char text[TextSize] = {};
    std::int32_t listArt = 0;
    std::int32_t maximum = 0;
    std::int32_t caret = 0;
    std::int32_t firstShown = 0;
    std::uint16_t font = 0, hue = 0;

protected:
    using String = std::basic_string<Char>;

    TTextFieldGump(int x, int y, int width, int height) : CGump(x, y, nullptr, 1, width, height) {}
    // Called by the field class's constructor, once its fonts can answer.
    void Init(int fieldKind, int most, int textFont, int textHue, bool isEditable, bool isChoice);
    // The background art as the state selects it; 0 for none.
    int BackgroundArt() const;
    // Draws the text and the caret into the bitmap with the hue given.
    void RenderText(FrameBitmap* bitmap, int textHue);
    virtual bool HasHoverLook() const { return hoverArt != 0; }

    // The text kind's fonts.
    virtual void LineMetrics(int& lineHeight, int& baseline) const = 0;
    virtual int Width(const String& s) const = 0;
    virtual int CharWidth(Char c) const = 0;
    // Leading characters whose widths stay below width.
    virtual int CharsThatFit(const String& s, int width) const = 0;
    // The width of a line and the height of wrapped text, for the overflow tests.
    virtual int LineWidth(const String& s) const = 0;
    virtual int WrappedHeight(const String& s, int wrapWidth) const = 0;
    virtual void WrapEnd(const String& s, int n, int wrapWidth, int& x, int& y) const = 0;
    virtual int FitInBox(const String& s, int wrapWidth, int x, int y) const = 0;
    virtual String NumberText() const = 0;
    // The character a key types, or 0 when the font or the field's filter refuses it.
    virtual Char Typed(int key) const = 0;
    virtual void DrawLine(FrameBitmap* bitmap, int x, int y, const String& s, int textHue, const ScreenRect& clip) = 0;
    virtual void DrawCut(FrameBitmap* bitmap, int x, int y, const String& s, int textHue, const ScreenRect& clip) = 0;
    virtual void DrawWrapped(FrameBitmap* bitmap, int x, int y, const String& s, int wrapWidth, int textHue,
                             const ScreenRect& clip) = 0;
    virtual void DrawCaret(FrameBitmap* bitmap, int x, int y, const ScreenRect& clip) = 0;
    // A double click, before the parent hears of it.
    virtual void OnDoubleClick() {}

private:
    // What the field shows: the text, or the value in decimal for number kinds.
    String Shown() const;
    int Length() const { return static_cast<int>(std::char_traits<Char>::length(text)); }
    bool IsNumberKind() const { return kind != Text && kind != Choice; }
    void KeepCaretVisible();
    void Backspace();
    void InsertCharacter(int key);
    void PlaceCaretAt(int x, int y);
};

extern template class TTextFieldGump<char, 184>;
extern template class TTextFieldGump<char16_t, 182>;
