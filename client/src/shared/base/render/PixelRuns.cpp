#include "render/PixelRuns.h"

#include <cstring>

namespace {

typedef std::uint16_t Lanes8 __attribute__((vector_size(16)));
typedef std::uint16_t Lanes16 __attribute__((vector_size(32)));

template <class Lanes>
[[gnu::always_inline]] inline void mergeLanes(Color16* to, const Color16* from, Lanes old, Color16 key) {
    Lanes source;
    std::memcpy(&source, from, sizeof source);
    const Lanes keep = source == (Lanes{} + key);
    const Lanes out = (old & keep) | (source & ~keep);
    std::memcpy(to, &out, sizeof out);
}

// A row not a multiple of the lanes ends on a move that overlaps the one before. A pixel's result
// depends only on its source and its old value, so that move's old values are read before the
// row is written: the read then waits on no store.
template <class Lanes>
[[gnu::always_inline]] inline void mergeRow(Color16* d, const Color16* s, int count, Color16 key) {
    constexpr int n = sizeof(Lanes) / sizeof(Color16);
    Lanes lastUnder, under;
    std::memcpy(&lastUnder, d + count - n, sizeof lastUnder);
    for (int i = 0; i + n <= count; i += n) {
        std::memcpy(&under, d + i, sizeof under);
        mergeLanes<Lanes>(d + i, s + i, under, key);
    }
    if (count % n) mergeLanes<Lanes>(d + count - n, s + count - n, lastUnder, key);
}

} // namespace

// Any count of pixels of one row.
[[gnu::always_inline]] inline void mergeAny(Color16* d, const Color16* s, int count, Color16 key) {
    if (count >= 16) {
        mergeRow<Lanes16>(d, s, count, key);
    } else if (count >= 8) {
        mergeRow<Lanes8>(d, s, count, key);
    } else {
        for (int i = 0; i < count; ++i)
            if (s[i] != key) d[i] = s[i];
    }
}

// Built twice where the processor may have wider vectors; the loader picks the one it can run.
#if defined(__x86_64__)
#define QX_WIDER_VECTORS [[gnu::target_clones("avx2", "default")]]
#else
#define QX_WIDER_VECTORS
#endif

QX_WIDER_VECTORS
void MergeKeyedRows(Color16* d, std::ptrdiff_t dPitch, const Color16* s, std::ptrdiff_t sPitch, int count, int rows,
                    Color16 key) {
    for (int row = 0; row < rows; ++row, d += dPitch, s += sPitch) mergeAny(d, s, count, key);
}

QX_WIDER_VECTORS
void MergeKeyedSpans(Color16* d, std::ptrdiff_t dPitch, const Color16* s, std::ptrdiff_t sPitch, const PixelSpan* spans,
                     int rows, int left, int right, Color16 key) {
    for (int row = 0; row < rows; ++row, d += dPitch, s += sPitch) {
        const int from = spans[row].from > left ? spans[row].from : left;
        const int to = spans[row].to < right ? spans[row].to : right;
        if (from < to) mergeAny(d + from, s + from, to - from, key);
    }
}
