#pragma once
// The speech line's text gump at the bottom-left of the play window. Its one frame lives in a
// process-wide pixel buffer that only grows.
#include "gumps/Gump.h"

#include <cstddef>
#include <cstdint>

class CInputGump : public CGump {
public:
    CInputGump(const void* text, int hue, int font, bool unicode);
    ~CInputGump() override;

    // 8-bit text in a font (with FrameCounter on, the frame rate in front).
    void Redraw(const char* text, int hue, int font);
    // UTF-16 text in the barks' unicode font, outlined.
    void RedrawUnicode(const char16_t* text, int hue);

    bool IsInputGump() const override { return true; }
    bool IsGameAreaRelative() const override { return true; }
    bool IsClosable() const override { return false; }

    // Bytes of the shared pixel buffer.
    static std::size_t PixelBufferBytes();
    // Frees the shared pixel buffer once no input gump is left (the gump manager's shutdown).
    static void FreePixelBuffer();

private:
    FrameBitmap* Reserve(int w, int h, const char* caller);
    void MarkOldRect() const;
    std::uint32_t lastRedraw = 0;
};
