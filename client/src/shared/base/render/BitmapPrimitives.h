#pragma once
// Fills and lines in 16-bit bitmaps that begin with their width and height words, then the pixels
// row by row. Every primitive cuts its work to the bitmap, so points from outside (the course map's
// come from the server) never write past it.
#include "render/PixelFormat.h"

#include <cstdint>
#include <span>

// Columns left..right of rows top..bottom, all inclusive, take the colour. Returns 1.
int FillRect16(int left, int top, int right, int bottom, Color16 colour, std::span<std::uint16_t> bitmap);

// Straight lines, end points included: the colour; each pixel mixed half and half with white; each
// pixel copied from the same place of a source bitmap of the same size.
void DrawLineInBitmap(int x0, int y0, int x1, int y1, Color16 colour, std::span<std::uint16_t> bitmap);
void DrawBlendedLineInBitmap(int x0, int y0, int x1, int y1, std::span<std::uint16_t> bitmap);
void RestoreLineInBitmap(int x0, int y0, int x1, int y1, std::span<std::uint16_t> bitmap,
                         std::span<const std::uint16_t> source);
