#pragma once
// Tests of the HTML windows: the messenger art (frame corner 14 x 40, line art 5 high, buttons of a
// size per type) in the world's game data (with its sounds), the fixed-advance fonts, the sound
// voices started, and a window of the kind that records what reaches it.
#include "CommTestSupport.h"
#include "audio/SoundManager.h"
#include "audio/StreamBuf.h"
#include "comm/HtmlGump.h"
#include "core/FileManager.h"
#include "fixtures/GumpArtFixtures.h"
#include "fixtures/InstallWriter.h"
#include "fixtures/MessengerArt.h"
#include "gumps/GumpManager.h"
#include "net/NetInfo.h"
#include "render/FontManager.h"
#include "core/LanguageManager.h"
#include "support/TestEnvironment.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace htmltest {

constexpr int kCornerWidth = 14, kCornerHeight = 40, kLineHeight = 2 * 5 + 18;

// The install with the messenger art (the pieces named in without left out) and the world's sounds.
inline void Start(std::initializer_list<int> without = {}) {
    qxfix::InstallOptions options;
    options.messengerArt = false;
    auto& art = options.gameData.items[12];
    for (const qxfix::MessengerArtPiece& p : qxfix::MessengerArt()) {
        if (std::find(without.begin(), without.end(), p.id) == without.end())
            qxfix::PutPlainGumpArt(options.gameData, p.id, p.width, p.height, p.colour);
        else if (static_cast<std::size_t>(p.id) < art.size())
            art[static_cast<std::size_t>(p.id)] = qxfix::IndexedItem::Absent();
    }
    qxfix::WriteInstallFolder(qxtest::MakeTempDir("install"), options);
    qxtest::StartInstalledData();
    FontManager::startup();
    LanguageManager::startup();
    gumptest::StartScreen();
    std::string folder = CApp::installPath;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    qxfix::WriteFixedAdvanceFonts(folder);
    LoadUnicodeFont();
    UnicodeSetSpaceWidth(6);
    cfg::use565 = false;
    SoundManager::CSoundManager();
    SoundManager::Init(1);
}

inline void Stop() {
    gumptest::CloseWindowsAndWorld();
    SoundManager::shutdown();
}

// Whether sound is playing on a voice.
inline bool Playing(int sound) {
    for (int i = 0; i < SoundManager::kVoices; ++i)
        if (SoundManager::Voice(i)->Sound() == sound) return true;
    return false;
}

// A window of the kind with the buttons (type, placement) asked for, at (0, 0) on top level.
class Window : public HTMLGump {
public:
    Window(int w, int h, std::initializer_list<std::pair<int, int>> buttonList, int minimumWidth = 320,
           int minimumHeight = 160) {
        name = "test html window";
        for (const auto& [type, placement] : buttonList) AddButton(type, placement);
        minWidth = minimumWidth;
        minHeight = minimumHeight;
        Finish(nullptr, w, h);
    }
    void OnButtonPressed(int id) override { pressed.push_back(id); }
    bool OnNoticeAnswer(int tag, const char16_t*, int index) override {
        answerLog->push_back({tag, index});
        if (closeOnAnswer) CGumpManager::DeleteGump(this);
        return !closeOnAnswer;
    }
    int Children() const {
        int n = 0;
        for (const CGump* c = firstChild; c; c = c->nextSibling) ++n;
        return n;
    }

    std::vector<int> pressed;
    std::vector<std::pair<int, int>> answers;
    // Where answers go: a window that closes on its answer cannot be asked afterwards.
    std::vector<std::pair<int, int>>* answerLog = &answers;
    bool closeOnAnswer = false;
};

// The pixels of frame 0 in the text colour.
inline std::vector<std::pair<int, int>> Ink(const HTMLGump& g, ScreenRect within = {0, 0, 10000, 10000}) {
    std::vector<std::pair<int, int>> ink;
    const FrameBitmap* f = g.Frame(0);
    for (int y = std::max(within.top, 0); y < std::min<int>(within.bottom, f->height); ++y)
        for (int x = std::max(within.left, 0); x < std::min<int>(within.right, f->width); ++x)
            if (f->Pixels()[y * f->width + x] == HTMLGump::kTextColour) ink.push_back({x, y});
    return ink;
}

} // namespace htmltest
