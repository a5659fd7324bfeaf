#pragma once
// Tests of the text windows: the gump test install with fonts of fixed advances (big 8, normal 6,
// small 4 pixels a character), the box font settings on the normal font with a 6-pixel space, and
// family members that record what reaches them.
#include "comm/TextWindowGump.h"
#include "core/CApp.h"
#include "core/Config.h"
#include "core/TextFunctions.h"
#include "fixtures/FontWriter.h"
#include "render/UnicodeFont.h"
#include "support/GumpTestSupport.h"

#include <string>
#include <vector>

namespace commtest {

inline void Start(const std::vector<gumptest::Art>& arts = {}) {
    gumptest::Start(arts);
    std::string folder = CApp::installPath;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    qxfix::WriteFixedAdvanceFonts(folder);
    LoadUnicodeFont();
    UnicodeSetSpaceWidth(6);
    cfg::ChatFontNumber = 1;
    cfg::ChatSpaceWidth = 6;
    cfg::ChatAntiAlias = false;
    cfg::use565 = false;
}

// A window of the family that records the notifications it receives.
class SpyWindow : public CTextWindowGump {
public:
    explicit SpyWindow(CGump* parentGump = nullptr, int w = 300, int h = 200) : CTextWindowGump(0, 0, nullptr, 1, w, h) {
        name = "spy window";
        MakeFrame(0);
        AddToParent(parentGump);
    }
    void OnItemChosen(const char16_t* text, CGump* child) override {
        chosen.emplace_back(text);
        chosenFrom.push_back(child);
    }
    void OnScrollChanged(int position, int range, int boxId) override { scrolls.push_back({position, range, boxId}); }
    int OnLineEntered(const char16_t* text, CGump*) override {
        entered.emplace_back(text);
        return accept;
    }
    void OnLoseFocus() override { ++lostFocus; }

    struct Scroll {
        int position, range, boxId;
    };
    std::vector<std::u16string> chosen, entered;
    std::vector<CGump*> chosenFrom;
    std::vector<Scroll> scrolls;
    int accept = 1;
    int lostFocus = 0;
};

} // namespace commtest
