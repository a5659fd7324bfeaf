/*
 * Draws one line of text into a bitmap at the bottom-left of the play window. A redraw marks the
 * old rectangle dirty, measures the text, takes a cleared bitmap of that size from Reserve and
 * draws into it. The pixels belong to one process-wide vector rather than to the gump, so two
 * input gumps would draw over each other, and the destructor detaches the frame instead of freeing
 * it.
 */
#include "gumps/InputGump.h"

#include "core/Config.h"
#include "core/QXReport.h"
#include "gumps/TextOutline.h"
#include "platform/clock.h"
#include "render/DirtyRect.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "render/HueManager.h"
#include "render/UnicodeFont.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The frame's bitmap (header and pixels) of every input gump.
std::vector<Color16>& pixelFrameMemory() {
    static auto* memory = new std::vector<Color16>; // must survive until the exit list runs
    return *memory;
}

} // namespace

// The unicode flag alone decides how text is read, so it must match the pointer's real character
// type.
CInputGump::CInputGump(const void* text, int hue, int font, bool unicode) : CGump(0, 0, nullptr, 1, 0, 0) {
    name = "input gump";
    art = -1;
    y = GraphicManager::getGameplayWindowPixelHeight();
    lastRedraw = platform::GetTickCount();
    AddToParent(nullptr);
    if (unicode)
        RedrawUnicode(static_cast<const char16_t*>(text), hue);
    else
        Redraw(static_cast<const char*>(text), hue, font);
}

CInputGump::~CInputGump() {
    // The shared buffer is not the gump's to free.
    if (frames) frames[0] = nullptr;
}

std::size_t CInputGump::PixelBufferBytes() { return pixelFrameMemory().size() * sizeof(Color16); }

void CInputGump::FreePixelBuffer() { pixelFrameMemory() = {}; }

FrameBitmap* CInputGump::Reserve(int w, int h, const char* caller) {
    auto& memory = pixelFrameMemory();
    // Two bytes a pixel plus four for the width and height in front: 100 by 20 needs 4004 bytes,
    // or 2002 elements.
    const std::size_t bytes = 2u * static_cast<std::size_t>(w) * h + 4;
    if (memory.size() * sizeof(Color16) < bytes) {
        memory.assign(bytes / sizeof(Color16), 0);
        QXReport::message("%s: %d bytes of pixelFrameMemory at address %p\n", caller, static_cast<int>(bytes),
                          static_cast<void*>(memory.data()));
    }
    auto* frame = reinterpret_cast<FrameBitmap*>(memory.data());
    frame->width = static_cast<std::uint16_t>(w);
    frame->height = static_cast<std::uint16_t>(h);
    std::fill_n(frame->Pixels(), static_cast<std::size_t>(w) * h, Color16{0});
    width = stride = w;
    height = h;
    x = 0;
    y = GraphicManager::getGameplayWindowPixelHeight() - h;
    // Stored again on each call, because growing the vector can move its memory.
    if (frames) frames[0] = frame;
    return frame;
}

void CInputGump::MarkOldRect() const {
    const ScreenRect old{x, y, x + width, y + height};
    if (width > 0 && height > 0) DirtyRect(&old);
}

void CInputGump::Redraw(const char* text, int hue, int font) {
    // This must come before Reserve, which overwrites the position and size of the old text.
    MarkOldRect();
    std::string shown = text ? text : "";
    const std::uint32_t now = platform::GetTickCount();
    if (cfg::FrameCounter) {
        // Unsigned subtraction stays right when the tick count wraps. A gap of 40 ms shows 25 fps,
        // and a gap of 0 shows 0 instead of dividing by it.
        const std::uint32_t passed = now - lastRedraw;
        char counter[32];
        std::snprintf(counter, sizeof counter, "%3d fps ", passed ? static_cast<int>(1000 / passed) : 0);
        shown = counter + shown;
    }
    lastRedraw = now;
    int w = 0, h = 0, baseline = 0;
    if (FontManager::FontExists(font)) FontManager::GetStringExtent(font, shown.c_str(), w, h, baseline);
    FrameBitmap* frame = Reserve(std::max(w, 2), std::max(h, 1), "CInputGump::Redraw");
    const ScreenRect all{0, 0, frame->width, frame->height};
    FontManager::DrawString(0, baseline, font, hue, shown.c_str(), frame->Pixels(), frame->width, all);
}

void CInputGump::RedrawUnicode(const char16_t* text, int hue) {
    MarkOldRect();
    lastRedraw = platform::GetTickCount();
    const int saved = UnicodeGetFont();
    UnicodeSetFont(cfg::BarkFontNumber);
    const char16_t* shown = text ? text : u"";
    int w = 0, h = 0, third = 0;
    UnicodeCalcInfoLine(shown, w, h, third);
    // Two extra pixels each way and a text origin of 1, 1 leave a one-pixel margin for the
    // outline.
    FrameBitmap* frame = Reserve(w + 2, h + 2, "CInputGump::RedrawUnicode");
    // Hues count from 1 here; 0, a negative or an unknown hue gives white.
    const HueRecord* record = hue > 0 ? HueManager::Find(hue - 1) : nullptr;
    Color16 colour = record ? record->colors[30] : Color16{0x7FFF};
    if (cfg::use565) colour = Widen555To565(colour);
    const ScreenRect all{0, 0, frame->width, frame->height};
    UnicodeDrawLine(frame->Pixels(), frame->width, shown, 1, 1, colour, all);
    OutlineText(frame->Pixels(), frame->width, frame->height, 1);
    UnicodeSetFont(saved);
}
