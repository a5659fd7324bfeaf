/*
 * Builds a question box in the middle of the screen, which is the modal gump for as long as it
 * lives. The question is drawn once into the box's bitmap, and the two child buttons run the given
 * callbacks.
 */
#include "login/YesNoGump.h"

#include "gumps/GumpManager.h"
#include "render/Blitters.h"
#include "render/FontManager.h"
#include "render/Surfaces.h"

namespace {

constexpr int kArt = 2070;
constexpr int kFont = 1, kHue = 902;
constexpr int kTextX = 33, kTextY = 30, kWrapWidth = 115;
constexpr ScreenRect kTextClip{33, 30, 148, 63};

} // namespace

CYesNoGump::CYesNoGump(const char* question, ButtonCallback yes, ButtonCallback no) {
    name = "YesNo gump";
    CGumpManager::modalGump = this;
    GetGumpArtSize(kArt, width, height);
    stride = width;
    x = g_screenWidth / 2 - width / 2;
    y = g_screenHeight / 2 - height / 2;
    // The restore and icon positions start at the centred place too.
    restoreX = iconX = x;
    restoreY = iconY = y;
    MakeFrameTable(1);
    FrameBitmap* bitmap = MakeFrame(0);
    DrawGumpArt(BlitSpanCopy, kArt, 0, 0, bitmap->Pixels(), bitmap->width, bitmap->height);
    // A null question is drawn as empty text.
    FontManager::DrawstringBuf(kTextX, kTextY, kFont, kHue, question ? question : "", kWrapWidth, bitmap->Pixels(),
                               bitmap->width, kTextClip, 0, 0, false);

    auto* yesButton = new CButtonGump(100, 75, this, CButtonGump::FireOnRelease, 0, yes, 2074, 2075, 0);
    yesButton->hoverArt = 2076;
    yesButton->AddToParent(this);
    auto* noButton = new CButtonGump(37, 75, this, CButtonGump::FireOnRelease, 0, no, 2071, 2072, 0);
    noButton->hoverArt = 2073;
    noButton->AddToParent(this);
}

CYesNoGump::~CYesNoGump() {
    // Another box may have become modal since, and its registration must stay.
    if (CGumpManager::modalGump == this) CGumpManager::modalGump = nullptr;
    FreeFrames("YesNo frame0 pBMP", "YesNo framedata");
}

void CloseYesNoGump(CGump* box) { CGumpManager::DeleteGump(box); }
