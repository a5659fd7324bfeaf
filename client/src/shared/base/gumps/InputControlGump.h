#pragma once
// The 8-bit text field: single-line or wrapped text, password, number and choice fields. It takes
// keys while it holds the text focus and reports to its parent through the parent's notifications;
// it renders itself into its own bitmap after every change.
#include "gumps/TextFieldGump.h"

#include <cstdint>

class CDynamicObj;

class CInputControlGump : public TTextFieldGump<char, 184> {
public:
    // Sized from the art, one row higher; a width other than 0 replaces the art's and draws the art
    // as a three-piece bar.
    CInputControlGump(int x, int y, CGump* parent, int art, int listArt, int kind, int maximum, int font, int hue,
                      bool editable, bool choice, int width);
    // An explicit size without art; the bitmap is cleared behind the text.
    CInputControlGump(int x, int y, CGump* parent, int width, int height, int kind, int maximum, int font, int hue,
                      bool editable, bool choice, bool barBackground);
    ~CInputControlGump() override;

    bool IsInputControlGump() const override { return true; }

    // The target-done callback of a pick-a-player field.
    static void OnPlayerTargeted(CDynamicObj* object, int x, int y, int z);

    std::int32_t nameCharactersOnly = 0;
    std::int32_t pickPlayer = 0;

protected:
    void LineMetrics(int& lineHeight, int& baseline) const override;
    int Width(const String& s) const override;
    int CharWidth(char c) const override;
    int CharsThatFit(const String& s, int width) const override;
    int LineWidth(const String& s) const override { return Width(s); }
    int WrappedHeight(const String& s, int wrapWidth) const override;
    void WrapEnd(const String& s, int n, int wrapWidth, int& x, int& y) const override;
    int FitInBox(const String& s, int wrapWidth, int x, int y) const override;
    String NumberText() const override;
    char Typed(int key) const override;
    void DrawLine(FrameBitmap* bitmap, int x, int y, const String& s, int textHue, const ScreenRect& clip) override;
    void DrawCut(FrameBitmap* bitmap, int x, int y, const String& s, int textHue, const ScreenRect& clip) override;
    void DrawWrapped(FrameBitmap* bitmap, int x, int y, const String& s, int wrapWidth, int textHue,
                     const ScreenRect& clip) override;
    void DrawCaret(FrameBitmap* bitmap, int x, int y, const ScreenRect& clip) override;
    void OnDoubleClick() override;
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
