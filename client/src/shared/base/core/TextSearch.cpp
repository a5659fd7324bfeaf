/*
 * Finds a word in 8-bit or UTF-16 text without regard to case, and masks listed words in place.
 * Both searches share one template, which folds the word once and the text as it is compared.
 * Masking repeats the wide search behind each hit; the 8-bit form converts to UTF-16, masks there
 * and converts back unit by unit, so positions fit both forms.
 */
#include "core/TextSearch.h"

#include "core/CApp.h"
#include "core/TextFunctions.h"
#include "platform/text.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// Boyer-Moore over folded units, with the bad-character and good-suffix shifts; the tables are sized
// by the word, so a word of any length is searched.
template <typename Unit, typename Fold>
int boyerMoore(const Unit* word, int m, const Unit* text, int n, Fold fold) {
    if (m <= 0 || n < m) return -1;
    std::vector<Unit> x(static_cast<std::size_t>(m));
    for (int i = 0; i < m; ++i) x[i] = fold(word[i]);

    std::unordered_map<Unit, int> badChar;
    // The last unit is left out, since its own distance would be 0. "label" gives l 4, a 3, b 2, e
    // 1.
    for (int i = 0; i < m - 1; ++i) badChar[x[i]] = m - 1 - i;

    // suff[i] is the length of the longest piece ending at i that also ends the word. "abab" has
    // suff 0, 2, 0, 4 and ends up with the shifts 2, 2, 4, 1.
    std::vector<int> suff(static_cast<std::size_t>(m)), goodSuffix(static_cast<std::size_t>(m), m);
    suff[m - 1] = m;
    for (int i = m - 2, g = m - 1, f = m - 1; i >= 0; --i) {
        if (i > g && suff[i + m - 1 - f] < i - g) {
            suff[i] = suff[i + m - 1 - f];
        } else {
            g = std::min(g, i);
            f = i;
            while (g >= 0 && x[g] == x[g + m - 1 - f]) --g;
            suff[i] = f - g;
        }
    }
    for (int i = m - 1, j = 0; i >= 0; --i)
        if (suff[i] == i + 1)
            for (; j < m - 1 - i; ++j)
                if (goodSuffix[j] == m) goodSuffix[j] = m - 1 - i;
    // Rising i lets the smallest shift win, so no occurrence is jumped over.
    for (int i = 0; i <= m - 2; ++i) goodSuffix[m - 1 - suff[i]] = m - 1 - i;

    for (int j = 0; j <= n - m;) {
        int i = m - 1;
        while (i >= 0 && x[i] == fold(text[i + j])) --i;
        if (i < 0) return j;
        const auto bc = badChar.find(fold(text[i + j]));
        const int shift = (bc == badChar.end() ? m : bc->second) - m + 1 + i;
        // The bad-character shift can be 0 or negative when the unit stands further right in the
        // word; goodSuffix is at least 1 and keeps the loop moving.
        j += std::max(goodSuffix[i], shift);
    }
    return -1;
}

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

} // namespace

int SearchNoCase(const char* word, const char* text) {
    if (!word || !text) return -1;
    return boyerMoore(word, static_cast<int>(std::strlen(word)), text, static_cast<int>(std::strlen(text)), lower);
}

int WideSearchNoCase(const char16_t* word, const char16_t* text) {
    if (!word || !text) return -1;
    return boyerMoore(word, WideLen(word), text, WideLen(text), WideCaseFold);
}

void MaskWords(char16_t* text, std::span<const std::u16string> words) {
    if (!text) return;
    static constexpr char16_t kMask[] = u"!@#$%&*";
    for (const auto& word : words) {
        const int m = static_cast<int>(word.size());
        if (m == 0) continue;
        for (char16_t* from = text;;) {
            const int at = WideSearchNoCase(word.c_str(), from);
            if (at < 0) break;
            // "bad" becomes "!*#": 98, 97 and 100 leave 0, 6 and 2 when divided by 7.
            for (int i = 0; i < m; ++i) from[at + i] = kMask[from[at + i] % 7];
            from += at + m;
        }
    }
}

void MaskObscenities(char16_t* text) { MaskWords(text, CApp::obsceneWords); }

void MaskObscenitiesAnsi(char* text) {
    if (!text) return;
    constexpr std::size_t kMax = 8191;
    const std::size_t n = std::min(std::strlen(text), kMax);
    std::u16string wide(n, u'\0');
    for (std::size_t i = 0; i < n; ++i) wide[i] = platform::Cp1252ToUnit(static_cast<unsigned char>(text[i]));
    MaskObscenities(wide.data());
    for (std::size_t i = 0; i < n; ++i) text[i] = platform::UnitToCp1252(wide[i]);
}
