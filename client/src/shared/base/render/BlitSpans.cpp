// The span functions and the hue and blend table they read.
#include "core/Config.h"
#include "render/BlendTables.h"
#include "render/Blitters.h"
#include "render/HueManager.h"

#include <cstring>

namespace {

// The current hue's 32 colours; null draws unhued.
const Color16* g_hue = nullptr;
// Filled at start-up, so Blend has a table to read even before the first SelectBlendTable call.
const std::uint16_t* g_blend = BlendTableForMode(0).data();

// Three quarters s, one quarter d; never 0.
inline Color16 Translucent(Color16 d, Color16 s) {
    // The masks clear the bits that the two shifts would push into the next channel: two low bits
    // per channel for the sum halved twice, one for the source halved once. Source 31 over
    // destination 0 gives (28 >> 1) + 30 = 44, halved to 22; source 0 over 31 gives 7. The final |
    // 1 sets blue's lowest bit, so a keyed copy of the result won't skip the pixel.
    return static_cast<Color16>((((((d & 0x739C) + (s & 0x739C)) >> 1) + (s & 0x7BDE)) >> 1) | 1);
}

inline bool IsGrey(Color16 s) { return Red5(s) == Green5(s) && Green5(s) == Blue5(s); }

inline Color16 Blend(Color16 d, Color16 s) {
    // The destination channel picks the row: destination red 2 and source red 5 read entry 2 * 32
    // + 5 = 69.
    return Rgb5(g_blend[Red5(d) * 32 + Red5(s)], g_blend[Green5(d) * 32 + Green5(s)],
                g_blend[Blue5(d) * 32 + Blue5(s)]);
}

// One loop for each function: op(d, s) gives the new destination pixel.
template <bool keyed, typename Op> inline void ForEach(Color16* d, const Color16* s, int count, Op op) {
    for (int i = 0; i < count; ++i) {
        // A zero source pixel is the transparent key and leaves the destination untouched.
        if (keyed && s[i] == 0) continue;
        d[i] = op(d[i], s[i]);
    }
}

// Red alone picks among the 32 colours; green and blue are ignored. Unkeyed, a zero pixel becomes
// hue[0].
template <bool keyed> inline void Hue(Color16* d, const Color16* s, int count, const Color16* hue) {
    ForEach<keyed>(d, s, count, [hue](Color16, Color16 p) { return hue[Red5(p)]; });
}

// Black counts as grey, so unkeyed zero pixels are hued too.
template <bool keyed> inline void PartialHue(Color16* d, const Color16* s, int count, const Color16* hue) {
    ForEach<keyed>(d, s, count, [hue](Color16, Color16 p) { return IsGrey(p) ? hue[Red5(p)] : p; });
}

template <bool keyed> inline void HueTranslucent(Color16* d, const Color16* s, int count, const Color16* hue) {
    ForEach<keyed>(d, s, count, [hue](Color16 q, Color16 p) { return Translucent(q, hue[Red5(p)]); });
}

template <bool keyed> inline void PartialHueTranslucent(Color16* d, const Color16* s, int count, const Color16* hue) {
    // Only grey pixels mix with the destination; coloured ones replace it.
    ForEach<keyed>(d, s, count,
                   [hue](Color16 q, Color16 p) { return IsGrey(p) ? Translucent(q, hue[Red5(p)]) : p; });
}

} // namespace

// Keeps a pointer into the found record, which the hue spans read until the next call.
void SetCurrentHue(int index) {
    const HueRecord* hue = HueManager::Find(index);
    g_hue = hue ? hue->colors : nullptr;
}

bool IsBlendModeNone(int mode) { return (mode & 0xF) == 0; }

// Must precede the blend table spans; the choice holds until the next call. A return of 0 means no
// blending.
int SelectBlendTable(int mode) {
    g_blend = BlendTableForMode(mode).data();
    return mode & 0xF;
}

void BlitSpanCopyWords(Color16* d, const Color16* s, int count) {
    // A negative count would turn into a huge size in the cast.
    if (count > 0) std::memcpy(d, s, static_cast<std::size_t>(count) * sizeof(Color16));
}

// Callers compare this function's address, and BlitSpanCopyWords', to choose faster paths, so a
// wrapper around either would lose them.
void BlitSpanCopy(Color16* d, const Color16* s, int count) {
    ForEach<true>(d, s, count, [](Color16, Color16 p) { return p; });
}

void BlitSpanHue(Color16* d, const Color16* s, int count) {
    g_hue ? Hue<false>(d, s, count, g_hue) : BlitSpanCopyWords(d, s, count);
}

void BlitSpanHueKeyed(Color16* d, const Color16* s, int count) {
    g_hue ? Hue<true>(d, s, count, g_hue) : BlitSpanCopy(d, s, count);
}

void BlitSpanPartialHue(Color16* d, const Color16* s, int count) {
    g_hue ? PartialHue<false>(d, s, count, g_hue) : BlitSpanCopyWords(d, s, count);
}

void BlitSpanPartialHueKeyed(Color16* d, const Color16* s, int count) {
    g_hue ? PartialHue<true>(d, s, count, g_hue) : BlitSpanCopy(d, s, count);
}

// Looks its hue up on each call and leaves the current hue alone.
void BlitSpanPartialHueOf(Color16* d, const Color16* s, int count, int hueIndex) {
    const HueRecord* hue = HueManager::Find(hueIndex);
    hue ? PartialHue<true>(d, s, count, hue->colors) : BlitSpanCopy(d, s, count);
}

void BlitSpanTranslucent(Color16* d, const Color16* s, int count) { ForEach<false>(d, s, count, Translucent); }

void BlitSpanTranslucentKeyed(Color16* d, const Color16* s, int count) { ForEach<true>(d, s, count, Translucent); }

// Swapped arguments give the destination three quarters: source 31 over 0 yields 7.
void BlitSpanFaint(Color16* d, const Color16* s, int count) {
    ForEach<false>(d, s, count, [](Color16 q, Color16 p) { return Translucent(p, q); });
}

void BlitSpanHalfBlend(Color16* d, const Color16* s, int count) {
    ForEach<true>(d, s, count,
                  [](Color16 q, Color16 p) { return static_cast<Color16>((((q & 0x7BDE) + (p & 0x7BDE)) >> 1) | 1); });
}

void BlitSpanHueTranslucent(Color16* d, const Color16* s, int count) {
    g_hue ? HueTranslucent<false>(d, s, count, g_hue) : BlitSpanTranslucent(d, s, count);
}

void BlitSpanHueTranslucentKeyed(Color16* d, const Color16* s, int count) {
    g_hue ? HueTranslucent<true>(d, s, count, g_hue) : BlitSpanTranslucentKeyed(d, s, count);
}

void BlitSpanPartialHueTranslucent(Color16* d, const Color16* s, int count) {
    g_hue ? PartialHueTranslucent<false>(d, s, count, g_hue) : BlitSpanTranslucent(d, s, count);
}

void BlitSpanPartialHueTranslucentKeyed(Color16* d, const Color16* s, int count) {
    g_hue ? PartialHueTranslucent<true>(d, s, count, g_hue) : BlitSpanTranslucentKeyed(d, s, count);
}

void BlitSpanCensorBlood(Color16* d, const Color16* s, int count) {
    const Color16 blood = static_cast<Color16>(cfg::CensoredBloodColor);
    ForEach<false>(d, s, count, [blood](Color16, Color16 p) {
        const int red = Red5(p);
        // Red must exceed green and blue together: 20, 8, 8 is recoloured, 20, 10, 10 stays.
        if (red <= Green5(p) + Blue5(p)) return p;
        // Scales the blood colour by the pixel's red: a blood channel of 20 becomes 20 * 16 / 32 =
        // 10 at red 15, and stays 20 at red 31.
        return Rgb5(Red5(blood) * (red + 1) / 32, Green5(blood) * (red + 1) / 32, Blue5(blood) * (red + 1) / 32);
    });
}

void BlitSpanHueByGreen(Color16* d, const Color16* s, int count) {
    if (!g_hue) return BlitSpanCopyWords(d, s, count);
    const Color16* hue = g_hue;
    ForEach<false>(d, s, count, [hue](Color16, Color16 p) { return hue[Green5(p)]; });
}

void BlitSpanBlendTable(Color16* d, const Color16* s, int count) { ForEach<false>(d, s, count, Blend); }

// The hue is applied first, then its colour is blended through the selected table.
void BlitSpanHueByGreenBlendTable(Color16* d, const Color16* s, int count) {
    if (!g_hue) return BlitSpanBlendTable(d, s, count);
    const Color16* hue = g_hue;
    ForEach<false>(d, s, count, [hue](Color16 q, Color16 p) { return Blend(q, hue[Green5(p)]); });
}
