/*
 * Parses the line-based record beside a screenshot, choosing by the first word of a line whether
 * it gives the screen size, a window or a text. Texts name their window by key, and WindowOf looks
 * that key up only when asked, so the two kinds of line may come in either order.
 */
#include "support/ShotTexts.h"

#include <fstream>
#include <sstream>

namespace qxtest {
namespace {

std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A backslash that ends the string has nothing to escape and is kept as it stands.
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

} // namespace

const DrawnWindow* ShotTexts::WindowOf(const DrawnText& t) const {
    for (const DrawnWindow& w : windows)
        if (w.key == t.window) return &w;
    return nullptr;
}

ShotTexts ReadShotTexts(const std::string& pngPath) {
    ShotTexts out;
    std::ifstream in(pngPath + ".texts");
    for (std::string line; std::getline(in, line);) {
        std::istringstream ls(line);
        std::string kind;
        ls >> kind;
        if (kind == "screen") {
            ls >> out.width >> out.height;
        } else if (kind == "window") {
            DrawnWindow w;
            ls >> w.key >> w.z >> w.box.left >> w.box.top >> w.box.right >> w.box.bottom;
            std::getline(ls >> std::ws, w.name);
            out.windows.push_back(w);
        } else if (kind == "text" || kind == "art") {
            DrawnText t;
            t.art = kind == "art";
            std::string id, bar;
            ls >> id >> t.window >> t.font >> t.drawn >> t.placed >> t.shown >> t.hiddenBySelf >> t.hiddenByOther >>
                t.box.left >> t.box.top >> t.box.right >> t.box.bottom >> bar;
            // Searching right behind the first bar lets its following space open the second
            // separator, so an empty run list is still found.
            const std::size_t runsEnd = line.find(" | ", line.find(" |") + 2);
            std::istringstream runs(line.substr(line.find(" |") + 2, runsEnd - line.find(" |") - 2));
            // A run is a row and a half-open span: 5 2 4 gives the points (2, 5) and (3, 5).
            for (int y = 0, x0 = 0, x1 = 0; runs >> y >> x0 >> x1;)
                for (int x = x0; x < x1; ++x) t.points.emplace_back(x, y);
            if (runsEnd != std::string::npos) t.text = unescape(line.substr(runsEnd + 3));
            out.texts.push_back(std::move(t));
        }
    }
    return out;
}

} // namespace qxtest
