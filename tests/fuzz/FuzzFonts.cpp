// The bitmap fonts from any "fonts.mul" image or patch, measured, wrapped and drawn.
#include "fuzz/FuzzSupport.h"

#include "render/Font.h"
#include "render/FontManager.h"

#include <string>
#include <vector>

namespace {

// The input is loaded as a whole font image and then, if not empty, applied as a patch to one
// slot, with the same text run through each existing font after both steps. The second pass
// therefore sees the patch on top of whatever the image left.
void useFonts(const std::string& text) {
    std::vector<Color16> pixels(200 * 100);
    const ScreenRect clip{0, 0, 200, 100};
    for (int font = 0; font < kFontSlots; ++font) {
        if (!FontManager::FontExists(font)) continue;
        int width = 0, height = 0, baseline = 0, widest = 0, total = 0, first = 0, x = 0, y = 0;
        FontManager::GetStringExtent(font, text.c_str(), width, height, baseline);
        FontManager::CalcInfoWrap(font, text.c_str(), 120, widest, total, first, 4);
        FontManager::FindWrapPoint(font, text.c_str(), 60);
        FontManager::GetStringWrapEndXY(font, static_cast<int>(text.size()), text.c_str(), 80, x, y);
        FontManager::FitStringInBox(font, text.c_str(), 80, 80, 40);
        FontManager::DrawstringBuf(3, 2, font, 0, text.c_str(), 150, pixels.data(), 200, clip, 2, 0, true);
        FontManager::DrawStringBufEllips(-5, 90, font, 0, text.c_str(), pixels.data(), 200, clip);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qxfuzz::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text;
    // Starting at 32 leaves out the zero byte, so c_str() shows the whole text and its length
    // agrees with text.size().
    for (int c = 32; c < 256; ++c) text += static_cast<char>(c);
    text += " wrap\nline two";
    FontManager::LoadFontImage(qxfuzz::Input(data, size));
    useFonts(text);
    if (size > 0) {
        // The remainder runs from 0 to kFontSlots inclusive, so the slot number one past the last
        // is tried too.
        PatchFont(data[0] % (kFontSlots + 1), qxfuzz::Input(data + 1, size - 1));
        useFonts(text);
    }
    return 0;
}
