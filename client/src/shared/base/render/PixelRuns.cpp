#include "render/PixelRuns.h"

#include <cstring>

namespace {

typedef std::uint16_t Lanes8 __attribute__((vector_size(16)));
typedef std::uint16_t Lanes16 __attribute__((vector_size(32)));

template <class Lanes>
[[gnu::always_inline]] inline void mergeLanes(Color16* to, const Color16* from, const Lanes& old, Color16 key) {
    Lanes source;
    std::memcpy(&source, from, sizeof source);
    const Lanes out = source == (Lanes{} + key) ? old : source;
    std::memcpy(to, &out, sizeof out);
}

// A row's last move ends at its end, overlapping the move before unless the count is a multiple of
// the lanes. A pixel's result depends only on its source and its old value, so that move's old
// values are read before the row is written: the read then waits on no store.
template <class Lanes>
[[gnu::always_inline]] inline void mergeRow(Color16* d, const Color16* s, int count, Color16 key) {
    constexpr int n = sizeof(Lanes) / sizeof(Color16);
    Color16* const last = d + count - n;
    const Color16* const lastSource = s + count - n;
    Lanes lastUnder, under;
    std::memcpy(&lastUnder, last, sizeof lastUnder);
    for (; d < last; d += n, s += n) {
        std::memcpy(&under, d, sizeof under);
        mergeLanes<Lanes>(d, s, under, key);
    }
    mergeLanes<Lanes>(last, lastSource, lastUnder, key);
}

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

[[gnu::always_inline]] inline void mergeRows(Color16* d, std::ptrdiff_t dPitch, const Color16* s, std::ptrdiff_t sPitch,
                                             int count, int rows, Color16 key) {
    for (int row = 0; row < rows; ++row, d += dPitch, s += sPitch) mergeAny(d, s, count, key);
}

[[gnu::always_inline]] inline void mergeSpans(Color16* d, std::ptrdiff_t dPitch, const Color16* s, std::ptrdiff_t sPitch,
                                              const PixelSpan* spans, int rows, int left, int right, Color16 key) {
    if (left <= 0 && right >= sPitch) {
        // No span passes a source row, so none needs cutting.
        for (int row = 0; row < rows; ++row, d += dPitch, s += sPitch)
            if (spans[row].from < spans[row].to)
                mergeAny(d + spans[row].from, s + spans[row].from, spans[row].to - spans[row].from, key);
        return;
    }
    for (int row = 0; row < rows; ++row, d += dPitch, s += sPitch) {
        const int from = spans[row].from > left ? spans[row].from : left;
        const int to = spans[row].to < right ? spans[row].to : right;
        if (from < to) mergeAny(d + from, s + from, to - from, key);
    }
}

// The same loops built again for processors with wider vectors, chosen once at the first call.
#if defined(__x86_64__)
#define QX_WIDER_VECTORS 1
[[gnu::target("avx2")]] void mergeRowsWide(Color16* d, std::ptrdiff_t dPitch, const Color16* s, std::ptrdiff_t sPitch,
                                           int count, int rows, Color16 key) {
    mergeRows(d, dPitch, s, sPitch, count, rows, key);
}

[[gnu::target("avx2")]] void mergeSpansWide(Color16* d, std::ptrdiff_t dPitch, const Color16* s, std::ptrdiff_t sPitch,
                                            const PixelSpan* spans, int rows, int left, int right, Color16 key) {
    mergeSpans(d, dPitch, s, sPitch, spans, rows, left, right, key);
}

bool widerVectors() {
    static const bool wider = __builtin_cpu_supports("avx2");
    return wider;
}
#endif

} // namespace

void MergeKeyedRows(Color16* d, std::ptrdiff_t dPitch, const Color16* s, std::ptrdiff_t sPitch, int count, int rows,
                    Color16 key) {
#ifdef QX_WIDER_VECTORS
    if (widerVectors()) return mergeRowsWide(d, dPitch, s, sPitch, count, rows, key);
#endif
    mergeRows(d, dPitch, s, sPitch, count, rows, key);
}

void MergeKeyedSpans(Color16* d, std::ptrdiff_t dPitch, const Color16* s, std::ptrdiff_t sPitch, const PixelSpan* spans,
                     int rows, int left, int right, Color16 key) {
#ifdef QX_WIDER_VECTORS
    if (widerVectors()) return mergeSpansWide(d, dPitch, s, sPitch, spans, rows, left, right, key);
#endif
    mergeSpans(d, dPitch, s, sPitch, spans, rows, left, right, key);
}
