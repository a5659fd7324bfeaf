#pragma once
// The UTF-16 text field: the 8-bit field's kinds, keys, caret and clicks over UTF-16 text in the
// unicode fonts. A choice text too wide for the field falls back to the field's 8-bit font.
#include "gumps/TextFieldGump.h"

struct UnicodeEditLine;

class CUnicodeInputControlGump : public TTextFieldGump<char16_t, 182> {
public:
    // An explicit size without art; the bitmap is cleared behind the text. The hue is a hue table
    // entry counted from 0.
    CUnicodeInputControlGump(int x, int y, CGump* parent, int width, int height, int kind, int maximum, int font,
                             int hue, bool editable, bool choice, bool barBackground);

    bool IsUnicodeInputControlGump() const override { return true; }

    // The edit list's node of this line; the field itself does not use it.
    UnicodeEditLine* listNode = nullptr;

protected:
    void LineMetrics(int& lineHeight, int& baseline) const override;
    int Width(const String& s) const override;
    int CharWidth(char16_t c) const override;
    int CharsThatFit(const String& s, int width) const override;
    int LineWidth(const String& s) const override;
    int WrappedHeight(const String& s, int wrapWidth) const override;
    void WrapEnd(const String& s, int n, int wrapWidth, int& x, int& y) const override;
    int FitInBox(const String& s, int wrapWidth, int x, int y) const override;
    String NumberText() const override;
    char16_t Typed(int key) const override;
    void DrawLine(FrameBitmap* bitmap, int x, int y, const String& s, int textHue, const ScreenRect& clip) override;
    void DrawCut(FrameBitmap* bitmap, int x, int y, const String& s, int textHue, const ScreenRect& clip) override;
    void DrawWrapped(FrameBitmap* bitmap, int x, int y, const String& s, int wrapWidth, int textHue,
                     const ScreenRect& clip) override;
    void DrawCaret(FrameBitmap* bitmap, int x, int y, const ScreenRect& clip) override;
};

// The screen colour of colour 1 of a hue table entry counted from 0 (white for an entry missing).
Color16 UnicodeFieldColour(int hue);
