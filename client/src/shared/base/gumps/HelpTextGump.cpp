/*
 * Builds and runs the small window that shows an object's help text. ShowObjectHelpText settles
 * the language and the enabled setting, keeps or replaces an open window, then makes a
 * CHelpTextGump at the mouse. Scrolling runs both ways: bar events reach the text box, and the box
 * reports its position back to the thumb. A drag stores the window's place in CGumpManager, where
 * a sticky window later reads it.
 */
#include "gumps/HelpTextGump.h"

#include "comm/ChatBorder.h"
#include "comm/ChatScrollBar.h"
#include "comm/ChatTextBox.h"
#include "core/Config.h"
#include "core/LanguageManager.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "render/Blitters.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

// The help-text flag for one step that measures or draws the window's boxes.
class HelpTextFont {
public:
    // The former value is put back at the end, so a scope opened inside another does not lower the
    // outer one's flag early.
    HelpTextFont() : was_(CGumpManager::helpTextDrawing) { CGumpManager::helpTextDrawing = true; }
    ~HelpTextFont() { CGumpManager::helpTextDrawing = was_; }
    HelpTextFont(const HelpTextFont&) = delete;
    HelpTextFont& operator=(const HelpTextFont&) = delete;

private:
    bool was_;
};

// Only the name's own letters are lowered, and a different length fails: "English" matches, "en"
// does not.
bool isEnglish(std::string_view name) {
    constexpr std::string_view english = "english";
    return std::equal(name.begin(), name.end(), english.begin(), english.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

} // namespace

CHelpTextGump::CHelpTextGump(int gx, int gy, int w, int h, std::u16string_view text)
    : CTextWindowGump(gx, gy, nullptr, 0, w, h) {
    name = "helptext gump";
    stride = width;
    const HelpTextFont font;
    textBox = new ChatTextBox(this, 1, 0, 1, 0, 0);
    scrollBar = new ChatScrollBar(this);
    for (ChatBorder*& border : borders) border = new ChatBorder(this);
    // A view need not end in a null character, so the copy supplies the terminator for AddLine,
    // which gets no length.
    const std::u16string line(text);
    textBox->AddLine(line.c_str(), cfg::PopupHelpTextColor, cfg::PopupHelpTextColor, -1, -1, nullptr);

    int a = 0, b = 0, c = 0, unused = 0;
    GetGumpArtSize(kTopArt, unused, a);
    GetGumpArtSize(kSideArt, b, unused);
    GetGumpArtSize(kArrowArt, c, unused);
    // Here a is the top art's height, b the side art's width and c the arrow art's width. In a 160
    // x 100 window with a = 10, b = 8 and c = 15, the text box starts at (23, 10) and measures 129
    // x 80.
    borders[0]->SetGeometry(false, kTopArt, 0, 0, width);
    borders[1]->SetGeometry(false, kTopArt, 0, height - a, width);
    borders[2]->SetGeometry(true, kSideArt, 0, a, height - 2 * a);
    borders[3]->SetGeometry(true, kSideArt, width - b, a, height - 2 * a);
    scrollBar->SetGeometry(b, a, height - 2 * a);
    textBox->SetRect(b + c, a, width - 2 * b - c, height - 2 * a);
    textBox->SetScroll(0);

    AddToParent(nullptr);
    if (cfg::PopupHelpSticky) {
        x = CGumpManager::helpTextX;
        y = CGumpManager::helpTextY;
        BringOntoScreen();
    }
}

void CHelpTextGump::Draw(const ScreenRect& clip) {
    const HelpTextFont font;
    CGump::Draw(clip);
}

void CHelpTextGump::OnLButtonDown(int px, int py) {
    dragging = true;
    pressX = px;
    pressY = py;
}

void CHelpTextGump::HandleMouseDrag(int px, int py) {
    if (!dragging) return;
    MoveBy(px - pressX, py - pressY, true);
    CGumpManager::helpTextX = x;
    CGumpManager::helpTextY = y;
}

void CHelpTextGump::OnScrollBarMoved(int position, int range, CGump*) {
    const HelpTextFont font;
    if (textBox && QX_VALID(textBox)) textBox->ScrollTo(position, range);
}

void CHelpTextGump::OnScrollBarStep(int direction, CGump*) {
    const HelpTextFont font;
    if (textBox && QX_VALID(textBox)) textBox->ScrollStep(direction);
}

// The thumb follows what the arrows and the track scrolled.
void CHelpTextGump::OnScrollChanged(int position, int range, int) {
    if (scrollBar && QX_VALID(scrollBar)) scrollBar->SetThumbPosition(position, range);
}

namespace {
bool g_helpTextLanguageReady = false;
}

void ForgetHelpTextLanguage() { g_helpTextLanguageReady = false; }

void CGumpManager::InitHelpTextLanguage() {
    if (g_helpTextLanguageReady) return;
    g_helpTextLanguageReady = true;
    LanguageManager::startup();
    if (!cfg::PopupHelpEnabledGiven) cfg::PopupHelpEnabled = !isEnglish(LanguageManager::getLanguageName());
}

void ShowObjectHelpText(std::u16string_view text) {
    // Must come before the check below, since it may change PopupHelpEnabled.
    CGumpManager::InitHelpTextLanguage();
    if (!cfg::PopupHelpEnabled) return;
    if (CGump* open = CGumpManager::helpTextGump; open && QX_VALID(open)) {
        // A persistent window stays open and the new text is dropped.
        if (cfg::PopupHelpPersistant) return;
        CGumpManager::helpTextGump = nullptr;
        CGumpManager::DeleteGump(open);
    }
    int mx = 0, my = 0;
    MouseManager::GetPosition(&mx, &my);
    auto* help = new CHelpTextGump(mx, my, CHelpTextGump::kWidth, CHelpTextGump::kHeight, text);
    CGumpManager::helpTextGump = help;
    // The window was made with its corner at the mouse; this centres it there, so 160 x 100 at
    // (300, 200) goes to (220, 150).
    if (!cfg::PopupHelpSticky) help->MoveBy(-help->width / 2, -help->height / 2, true);
}
