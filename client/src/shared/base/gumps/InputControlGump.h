#pragma once
// The 8-bit text field: single-line or wrapped text, password, number and choice fields. It takes
// keys while it holds the text focus and reports to its parent through the parent's notifications;
// it renders itself into its own bitmap after every change.
#include "gumps/Gump.h"

#include <cstdint>

class CDynamicObj;

class CInputControlGump : public CGump {
public:
    enum Kind : std::uint8_t { Text = 0, Number = 1, Choice = 2 };
    static constexpr int kTextSize = 184;

    // Sized from the art, one row higher; a width other than 0 replaces the art's and draws the art
    // as a three-piece bar.
    CInputControlGump(int x, int y, CGump* parent, int art, int listArt, int kind, int maximum, int font, int hue,
                      bool editable, bool choice, int width);
    // An explicit size without art; the bitmap is cleared behind the text.
    CInputControlGump(int x, int y, CGump* parent, int width, int height, int kind, int maximum, int font, int hue,
                      bool editable, bool choice, bool barBackground);
    ~CInputControlGump() override;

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
    bool IsInputControlGump() const override { return true; }

    // Replaces the text (cut to the maximum and to the buffer) and renders.
    void SetText(const char* text);
    // Zero-fills the text, so that a secret typed into it does not stay in memory.
    void WipeText();

    // The target-done callback of a pick-a-player field.
    static void OnPlayerTargeted(CDynamicObj* object, int x, int y, int z);

    std::int32_t longPress = 0;
    std::int32_t held = 0;
    std::uint32_t firstClickTime = 0;
    std::int32_t clickState = 0;
    std::int32_t editable = 0;
    std::int32_t password = 0;
    std::int32_t locked = 0;
    std::int32_t choice = 0;
    std::int32_t lettersAndDigitsOnly = 0;
    std::int32_t nameCharactersOnly = 0;
    std::int32_t barBackground = 0;
    std::int32_t clearBackground = 0;
    std::int32_t multiLine = 0;
    std::int32_t fitWidth = 0;
    std::int32_t pickPlayer = 0;
    std::int32_t hover = 0;
    std::int32_t pressedLook = 0;
    std::uint16_t emptyArt = 0, hoverArt = 0, pressedArt = 0;
    std::uint8_t marginX = 3, marginY = 2;
    std::uint8_t kind = Text;
    std::int32_t value = 0;
    char text[kTextSize] = {};
    std::int32_t listArt = 0;
    std::int32_t maximum = 0;
    std::int32_t caret = 0;
    std::int32_t firstShown = 0;
    std::uint16_t font = 0, hue = 0;

protected:
    // The background art as the state selects it; 0 for none.
    int BackgroundArt() const;
    // Draws the text and the caret into the bitmap with the hue given.
    void RenderText(FrameBitmap* bitmap, int textHue);
    virtual bool HasHoverLook() const { return hoverArt != 0; }

private:
    void Init(int fieldKind, int most, int textFont, int textHue, bool isEditable, bool isChoice);
    // What the field shows: the text, or the value in decimal for number kinds.
    const char* Shown(char (&buffer)[16]) const;
    bool IsNumberKind() const { return kind != Text && kind != Choice; }
    void KeepCaretVisible();
    void Backspace();
    void InsertCharacter(int key);
    void PlaceCaretAt(int x, int y);
};

// The front-end field: a nine-piece frame behind the text, hover and pressed text hues and an icon.
class CHoverInputControlGump : public CInputControlGump {
public:
    CHoverInputControlGump(int x, int y, CGump* parent, int width, int height, int kind, int maximum, int font,
                           int hue, bool editable, bool choice, bool barBackground);

    void Render() override;

    std::int32_t iconArt = -1;
    std::uint16_t hoverHue = 0;
    std::uint16_t pressedHue = 0;

protected:
    bool HasHoverLook() const override { return hoverArt != 0 || hoverHue != 0; }
};

// The field waiting for a picked mobile's name, or null.
extern CInputControlGump* g_nameQueryField;
