#pragma once
// A recorder of the texts the client draws, followed from the buffer they are drawn into to the
// screen, with the windows they reach it through; chosen gump art is followed the same way. At each
// scripted shot of the headless backend it writes what the presented frame shows beside the shot
// ("<png>.texts"), for the tests that check every text of a run. It is attached only when
// QX_TEXT_RECORD is set (to the art numbers to follow, comma separated, or to anything else); in a
// player's run each hook is one test of a flag.
#include "render/DrawItem.h"
#include "render/PixelFormat.h"

#include <cstddef>
#include <string_view>

namespace TextRecorder {

inline bool g_on = false;

void AttachIfAsked();
void Detach();

// A text drawn: its start, each pixel right after it is written, its end. Fonts 0 to 24 are the
// bitmap fonts, 100 + n the UTF-16 font n.
void BeginText(std::string_view text, int font);
void BeginText(std::u16string_view text, int font);
void TextPixel(const Color16* at);
void EndText();
inline void Pixel(const Color16* at) {
    if (g_on) TextPixel(at);
}

// Gump art drawn by number into a buffer of that pitch, clipped to the rectangle.
void Art(int id, int x, int y, const Color16* destination, int pitch, const ScreenRect& clip);
// count x rows pixels copied (after the copy) from a buffer of one pitch into another; a keyed copy
// leaves the destination where the source is 0.
void Copied(const Color16* from, int fromPitch, const Color16* to, int toPitch, int count, int rows, bool keyed);
// A buffer given back: what was drawn into it is forgotten.
void Freed(const void* begin, std::size_t bytes);
// The top-level window whose drawing follows (key null: none), with its screen rectangle.
void DrawingWindow(const void* key, const char* name, const ScreenRect& rect);
// The mouse cursor is drawn over the screen's rectangle for the frame presented next.
void Cursor(const ScreenRect& rect);
// The back buffer is presented now.
void Presented();

} // namespace TextRecorder
