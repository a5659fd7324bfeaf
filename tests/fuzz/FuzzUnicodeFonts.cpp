// The three unicode font files from any bytes, measured, wrapped and drawn.
#include "fuzz/FuzzSupport.h"

#include "render/UnicodeFont.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qxfuzz::Start();
    return 0;
}

// The same image serves as each of the three files.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The files are written before LoadUnicodeFont so that the load meets this input's bytes.
    for (const char* name : {"unifont.mul", "unifont1.mul", "unifont2.mul"})
        qxfuzz::WriteInstallFile(name, qxfuzz::Input(data, size));
    LoadUnicodeFont();
    std::vector<char16_t> text;
    // Each pair of bytes is one UTF-16 unit, low byte first: 0x41 0x00 is 'A'. An odd last byte is
    // left out, and the input gives at most 300 units.
    for (std::size_t i = 0; i + 1 < size && text.size() < 300; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    // The fixed tail gives even an empty input a text with a line break, an accented letter and a
    // Chinese one. The loop copies the literal's own terminating zero too.
    for (char16_t c : u"Hello, world\n\x00e9\x4e2d wrap me please") text.push_back(c);
    text.push_back(0);
    std::vector<Color16> pixels(160 * 120);
    // The clip matches the 160 by 120 buffer exactly.
    const ScreenRect clip{0, 0, 160, 120};
    for (int font = 0; font < 3; ++font) {
        UnicodeSetFont(font);
        int width = 0, height = 0, third = 0, x = 0, y = 0;
        UnicodeStringWidth(text.data());
        UnicodeCalcInfo(text.data(), 100, width, height, third);
        UnicodeCalcInfoN(5, text.data(), 100, x, y);
        UnicodeFindBreak(text.data(), 50);
        UnicodeCharAtX(text.data(), 40);
        UnicodeFitChars(text.data(), 100, 100, 40);
        UnicodeDrawLine(pixels.data(), 160, text.data(), -3, 5, 0x7FFF, clip);
        UnicodeDrawText(pixels.data(), 150, 160, text.data(), 2, 100, 0x1F, clip, true);
        UnicodeDrawLineSel(pixels.data(), 160, text.data(), 0, 60, 1, clip, 2, 1, 4);
    }
    return 0;
}
