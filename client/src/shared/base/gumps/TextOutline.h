#pragma once
// A one-pixel outline around text drawn into a 16-bit bitmap.
#include "render/PixelFormat.h"

// Every 0 pixel next to (8 directions) a pixel that is neither 0 nor the outline colour takes the
// outline colour; the outermost rows and columns stay as they are.
void OutlineText(Color16* pixels, int width, int height, Color16 colour);
