#pragma once
// Backgrounds painted from gump art into a gump's own frame bitmap: a tiled pattern and the
// nine-piece frame (art + 0 .. art + 8, with ornament pairs art + 11 .. art + 18 along its edges).
struct FrameBitmap;

void TileArtIntoBitmap(int art, FrameBitmap* bitmap);
// Ornaments unless plain.
void FillBitmapWithFrame(int art, FrameBitmap* bitmap, bool plain);
// A left end, the tiled middle and the right end (art, art + 1, art + 2) along the top.
void FillBitmapWithBar(int art, FrameBitmap* bitmap);
void DrawFrameIntoBitmap(int x, int y, int width, int height, int art, FrameBitmap* bitmap, bool plain);
// Lightens a band width pixels wide at (x, y), as high as the left cap art: the caps' non-zero
// pixels (art, art + 1) and every pixel between them; clipped to the bitmap.
void HighlightBandInBitmap(int x, int y, int width, int art, FrameBitmap* bitmap);
