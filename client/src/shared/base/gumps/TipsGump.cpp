/*
 * Shows a list of text lines in a scrollable window and, in tip mode, stores the "Don't show
 * again" choice when it is destroyed. The constructor copies the lines, builds a full and a
 * minimized frame and adds the child controls. firstLine is the shared scroll state: PageTowards
 * and OnThumbMove change it, PlaceThumb passes it on to the thumb, and Render repaints frame 0
 * from it. After a size change Layout has to run before PlaceThumb and Render, which depend on the
 * new text rectangle.
 */
#include "gumps/TipsGump.h"

#include "core/Config.h"
#include "core/QXReport.h"
#include "core/Utilities.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "gumps/ToggleControlGump.h"
#include "login/ButtonCallbacks.h"
#include "login/IconSlots.h"
#include "render/Blitters.h"
#include "render/FontManager.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kBackgroundArt = 2080, kScrollUpArt = 2084, kScrollDownArt = 2085, kRuleArt = 2091,
              kMinimizeArt = 2093, kResizeArt = 2094, kResizeHoverArt = 2095, kThumbArt = 31;
constexpr int kTipTitleArt = 2506, kTipMinimizedArt = 2507, kPreviousArt = 2508, kNextArt = 2509,
              kCheckOffArt = 2510, kCheckOnArt = 2511, kNoticeTitleArt = 2514, kNoticeMinimizedArt = 2515;
constexpr int kFont = 6, kCheckFont = 9, kCheckHue = 648;

} // namespace

// The width is rounded up to a multiple of 8, so art 250 wide would give 256. Resize applies the
// same rounding.
CTipsGump::CTipsGump(std::span<const std::string> lines, bool tipMode)
    : CGump(tipMode ? 320 : 20, tipMode ? 180 : 20, nullptr, 2, (GetGumpArt(kBackgroundArt).width + 7) & ~7, 300),
      tipMode_(tipMode) {
    name = "tips gump";
    art = -1;
    // The store holds kMaxLines lines of kLineBytes - 1 characters; the rest is dropped or cut.
    lineCount_ = static_cast<int>(std::min<std::size_t>(lines.size(), kMaxLines));
    for (int i = 0; i < lineCount_; ++i) {
        const std::string& line = lines[static_cast<std::size_t>(i)];
        // lines_ starts zeroed and at most 79 bytes are copied, so each line keeps a terminating
        // zero and Line() can return it as a C string.
        std::memcpy(lines_[static_cast<std::size_t>(i)].data(), line.data(),
                    std::min<std::size_t>(line.size(), kLineBytes - 1));
    }

    GetGumpArtSize(kTipMinimizedArt, minimizedWidth, minimizedHeight);
    MakeFrame(0);
    frames[1] = AllocFrameBitmap(minimizedWidth, minimizedHeight);
    DrawGumpArt(BlitSpanCopy, tipMode ? kTipMinimizedArt : kNoticeMinimizedArt, 0, 0, frames[1]->Pixels(),
                frames[1]->width, frames[1]->height);
    Layout();

    const int h = GumpArtHeight(kResizeArt);
    thumb = new CThumbGump(256, 72, true, height - h - 56, this, kThumbArt);
    thumb->AddToParent(this);
    auto button = [this](int bx, int by, int kind, ButtonCallback callback, int buttonArt) {
        auto* b = new CButtonGump(bx, by, this, kind, 0, callback, buttonArt, 0, 0);
        b->AddToParent(this);
        return b;
    };
    button(137, 0, CButtonGump::FireOnRelease, &MinimizeGump, kMinimizeArt);
    button(137, height - h - 3, CButtonGump::FireOnRelease, &ResizeTextWindow, kResizeArt)->hoverArt = kResizeHoverArt;
    // The arrows only repeat; the thumb and the track do the scrolling.
    button(249, 56, CButtonGump::Repeat, nullptr, kScrollUpArt);
    button(249, height - h - 52, CButtonGump::Repeat, nullptr, kScrollDownArt);
    if (tipMode) {
        button(251, height - h - 24, CButtonGump::FireOnRelease, &TipsNext, kNextArt);
        button(35, height - h - 24, CButtonGump::FireOnRelease, &TipsPrevious, kPreviousArt);
        // The box states the opposite of the setting: it starts checked when ShowTips is off.
        dontShow = new CToggleControlGump(96, height - h - 27, this, kCheckOffArt, kCheckOnArt, kCheckFont, kCheckHue,
                                          "Don't show again", !cfg::ShowTips, 0, 0);
        dontShow->AddToParent(this);
    }
    PlaceThumb();
    Render();
}

CTipsGump::~CTipsGump() {
    if (tipMode_) {
        // The box is a child gump and may already be gone, so its liveness is tested before
        // checked is read. Without a live box the setting becomes yes.
        cfg::ShowTips = !(dontShow && MemoryManager::isLive(dontShow) && dontShow->checked);
        saveConfigDirective(ConfigKey::ShowTips, cfg::ShowTips ? "yes" : "no");
    }
    if (frames) {
        FreeFrameBitmap(frames[0], "tips frame0 pBMP");
        FreeFrameBitmap(frames[1], "tips frame1 pBMP");
        // Cleared so that FreeFrames is not handed pointers to bitmaps already freed.
        frames[0] = frames[1] = nullptr;
    }
    FreeFrames("tips frame pBMP", "tips framedata");
    QXReport::message("CTipsGump::~CTipsGump()\n");
}

// Keeps textRight odd, which with the even textLeft of 38 makes the text width even. At 256 by
// 300, textRight is 207 and textBottom 222, so Rows() is (222 - 68) / 14 = 11.
void CTipsGump::Layout() {
    textRight = width - 49;
    if (textRight % 2 == 0) textRight = width - 50;
    textBottom = height - 78;
}

void CTipsGump::PlaceThumb() {
    if (thumb) thumb->SetPosition(firstLine, lineCount_);
}

void CTipsGump::Render() {
    FrameBitmap* frame = Frame(0);
    if (!frame) return;
    Color16* pixels = frame->Pixels();
    std::fill_n(pixels, static_cast<std::size_t>(frame->width) * frame->height, Color16{0});
    const int a = GumpArtHeight(kMinimizeArt), h = GumpArtHeight(kResizeArt);
    DrawGumpArtTiledV(kBackgroundArt, 2, frame, a - 1, h);
    if (tipMode_)
        DrawGumpArt(BlitSpanCopy, kTipTitleArt, 127, a + 9, pixels, frame->width, frame->height);
    else
        DrawGumpArt(BlitSpanCopy, kNoticeTitleArt, 112, a + 11, pixels, frame->width, frame->height);
    DrawGumpArt(BlitSpanCopy, kRuleArt, 30, a + 34, pixels, frame->width, frame->height);
    DrawGumpArt(BlitSpanCopy, kRuleArt, 31, height - h - 48, pixels, frame->width, frame->height);
    // The text edges are inclusive while the clip rectangle ends one past them, hence the + 1.
    const ScreenRect area{textLeft, textTop, textRight + 1, textBottom + 1};
    const int last = std::min(lineCount_, firstLine + Rows());
    for (int i = std::max(firstLine, 0), rowY = textTop; i < last; ++i, rowY += kLineSpacing)
        if (Line(i)[0])
            FontManager::DrawstringBuf(textLeft, rowY, kFont, 0, Line(i), textRight - textLeft + 1, pixels,
                                       frame->width, area, 0, 0, false);
}

void CTipsGump::Draw(const ScreenRect& clip) { DrawCurrentFrame(this, clip); }

bool CTipsGump::IsPointInside(int px, int py) {
    const FrameBitmap* bitmap = Frame(minimized ? 1 : 0);
    return bitmap && px >= 0 && py >= 0 && px < bitmap->width && py < bitmap->height;
}

bool CTipsGump::OnTrack(int px, int py) const {
    return px >= width - 48 && px <= width - 25 && py >= textTop && py <= textBottom;
}

// Moves firstLine by 10 lines toward the press, kept within the list. If the thumb would pass the
// pressed point, it is set on that point and firstLine is worked out from there instead, so a held
// press settles at the mouse and does not swing back and forth around it.
void CTipsGump::PageTowards(int py) {
    if (lineCount_ <= 0 || !thumb) return;
    const int point = py - 8;
    const bool back = point < thumb->y;
    firstLine = std::clamp(firstLine + (back ? -kPageStep : kPageStep), 0, lineCount_ - 1);
    PlaceThumb();
    if (back ? thumb->y < point : thumb->y > point) {
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires. OnThumbMove renders, hence the return without a second Render.
        thumb->y = std::clamp(point, thumb->minY, std::max(thumb->minY, thumb->maxY));
        OnThumbMove(thumb->y - thumb->minY, thumb->maxY - thumb->minY, thumb);
        return;
    }
    Render();
}

void CTipsGump::OnThumbMove(int position, int range, CGump*) {
    if (lineCount_ <= 0 || position <= 1 || range <= 0)
        firstLine = 0;
    else if (position >= range)
        firstLine = lineCount_ - 1;
    else
        firstLine = static_cast<int>(static_cast<long long>(position) * lineCount_ / range);
    Render();
}

void CTipsGump::OnLButtonDown(int px, int py) {
    CountPress(this, press, px, py);
    BringToFront(false);
    // Without lines there is nothing to page.
    pagingHeld = !minimized && lineCount_ > 0 && OnTrack(px, py);
    // Starting from zero makes the first tick after the press page at once.
    pageTicks = 0;
}

void CTipsGump::HandleMouseTick() {
    // The counter advances only while the track is held, so ticks 0, 2, 4 and so on page and the
    // ones between are skipped.
    if (press.leftHeld && pagingHeld && pageTicks++ % 2 == 0) PageTowards(pressY);
    EndClickCountOnTimeOut(press);
}

void CTipsGump::OnLButtonUp(int, int) {
    pagingHeld = false;
    ReleaseLeftPress(this, press);
}

void CTipsGump::OnRButtonUp(int, int) { CloseOnRightRelease(this); }

void CTipsGump::HandleMouseDrag(int px, int py) {
    // A press that began on the track pages and must not drag the window as well.
    if (!pagingHeld) MoveWhileHeld(this, press, px, py);
}

// The children are moved before width and height change, because the differences need the old
// size. The old frame 0 is then released and a new one made from the new size; frame 1 has its own
// fixed size and stays. firstLine is kept, so the same line remains on top.
void CTipsGump::Resize(int newWidth, int newHeight, int) {
    newWidth = (std::max(newWidth, 1) + 7) & ~7;
    newHeight = std::max(newHeight, 1);
    MoveChildrenOnResize(*this, thumb, newWidth - width, newHeight - height);
    width = newWidth;
    height = newHeight;
    stride = width;
    FreeFrameBitmap(frames[0], "tips frame0 pBMP");
    frames[0] = nullptr;
    MakeFrame(0);
    Layout();
    PlaceThumb();
    Render();
}
