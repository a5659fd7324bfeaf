#pragma once
// Short runs of pixels copied or filled in fixed-size moves that the compiler keeps inline: the
// moves overlap inside a run rather than pass its ends.
#include "render/PixelFormat.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// count pixels from source bytes of any alignment.
inline void CopyPixelRun(Color16* d, const void* source, int count) {
    const auto* s = static_cast<const std::uint8_t*>(source);
    const auto move = [d, s](int at, auto bytes) { std::memcpy(d + at, s + 2 * at, decltype(bytes)::value); };
    using Four = std::integral_constant<std::size_t, 4>;
    using Eight = std::integral_constant<std::size_t, 8>;
    using Sixteen = std::integral_constant<std::size_t, 16>;
    if (count >= 8) {
        int i = 0;
        for (; i + 8 <= count; i += 8) move(i, Sixteen{});
        if (i < count) move(count - 8, Sixteen{});
    } else if (count >= 4) {
        move(0, Eight{});
        move(count - 4, Eight{});
    } else if (count >= 2) {
        move(0, Four{});
        move(count - 2, Four{});
    } else if (count == 1) {
        move(0, std::integral_constant<std::size_t, 2>{});
    }
}

inline void FillPixelRun(Color16* d, Color16 colour, int count) {
    Color16 pattern[8];
    std::fill_n(pattern, 8, colour);
    for (int i = 0; i < count; i += 8) CopyPixelRun(d + i, pattern, std::min(count - i, 8));
}

// Rows of count pixels, the pitches in pixels: the source where it is not the key, the
// destination where it is; many pixels a move.
void MergeKeyedRows(Color16* d, std::ptrdiff_t dPitch, const Color16* s, std::ptrdiff_t sPitch, int count, int rows,
                    Color16 key);

// Columns [from, to) of a row.
struct PixelSpan {
    std::int32_t from = 0, to = 0;
};
// The same row by row over each row's span cut to columns [left, right); d and s point at
// column 0 of the first row, and every span lies within a source row's sPitch pixels.
void MergeKeyedSpans(Color16* d, std::ptrdiff_t dPitch, const Color16* s, std::ptrdiff_t sPitch, const PixelSpan* spans,
                     int rows, int left, int right, Color16 key);
