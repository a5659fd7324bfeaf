/*
 * Holds helpers for the client's surroundings and drawing: message boxes, opening web pages, the
 * cursor and full screen, tiled gump art, and a small ring of numbers. OpenURL builds on
 * LaunchHtmlHandler and turns a failed start into a notice in the game. The full-screen calls
 * share the game area's origin and mark the whole screen for redrawing.
 */
#include "core/Utilities.h"

#include "core/QXReport.h"
#include "core/WinApp.h"
#include "gumps/Gump.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "gumps/ServerWindowLimits.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/sysinfo.h"
#include "render/Blitters.h"
#include "render/DirtyRect.h"
#include "render/Surfaces.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

void ShowMessageBox(const char* text, const char* caption, bool end, std::uint32_t icon) {
    platform::MessageBox(text, caption, platform::MB_OK | icon);
    if (end) std::exit(1);
}

namespace {

constexpr const char* kBrowser = "xdg-open";

} // namespace

// Returns -1 for an empty or refused address and 0 when the browser command is not on the search
// path; otherwise the result of starting it, where OpenURL takes a value above 0 as success.
long LaunchHtmlHandler(const char* address, const char* workingDirectory) {
    if (!address || !*address) return -1;
    // An address that looks like an option would be read as one by the browser.
    if (address[0] == '-') {
        QXReport::warning("LaunchHtmlHandler: refusing address '%s'.\n", address);
        return -1;
    }
    if (!platform::ProgramOnSearchPath(kBrowser)) return 0;
    return platform::RunCommandLine({kBrowser, address}, workingDirectory ? workingDirectory : "");
}

bool OpenURL(const char* address) {
    const long started = LaunchHtmlHandler(address, "");
    if (started > 0) return true;
    // A server's web pages come back every few seconds: the notices count with the other waiting boxes.
    if (ServerWindowLimits::MayOpen("waiting gump", ServerWindowLimits::kPerKind, "OpenURL"))
        CGumpManager::ShowWaitingGump("Web browser not found!", nullptr, false, false);
    return false;
}

namespace {

// The scheme must be in small letters, and each unit must be visible ASCII: a blank, a control
// character or an accented letter refuses the whole address.
template <typename Unit>
bool openable(std::basic_string_view<Unit> address) {
    const auto startsWith = [&](std::string_view scheme) {
        return address.size() >= scheme.size() && std::equal(scheme.begin(), scheme.end(), address.begin());
    };
    if (!startsWith("http://") && !startsWith("https://")) return false;
    return std::all_of(address.begin(), address.end(), [](Unit unit) {
        const auto u = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Unit>>(unit));
        return u >= 0x21 && u <= 0x7E;
    });
}

} // namespace

bool IsOpenableWebAddress(std::u16string_view address) { return openable(address); }

bool IsOpenableWebAddress(std::string_view address) { return openable(address); }

void ResetCursorForType(int id) {
    const bool item = (id >= 1 && id <= 8) || (id >= 31 && id <= 38);
    MouseManager::SetCursor(item ? 0 : 17);
}

void LeaveFullScreen() {
    // The request below is a toggle, so without this test it would switch a windowed client to
    // full screen.
    if (!IsFullScreenActive()) return;
    CWinApp::PostToggleFullScreen();
    g_gameAreaX = g_gameAreaY = 0;
    DirtyRect_All();
}

void SetFullScreen(bool on) {
    if (on == IsFullScreenActive()) return;
    CWinApp::PostToggleFullScreen();
    g_gameAreaX = g_gameAreaY = 0;
    DirtyRect_All();
}

bool IsGodClient() { return false; }

void DrawGumpArtTiledH(int x, int y, int art, FrameBitmap* bitmap, const ScreenRect& clip) {
    if (!bitmap) return;
    const GumpArt piece = GetGumpArt(art);
    // A width of 0 would never move px forward.
    if (piece.width <= 0 || piece.height <= 0) return;
    Color16* pixels = bitmap->Pixels();
    for (int px = x; px <= clip.right; px += piece.width) {
        // With x 0, width 20 and right edge 50, the pieces at 0 and 20 are drawn whole and the one
        // at 40 is clipped.
        if (px + piece.width <= clip.right)
            DrawGumpArt(BlitSpanCopy, piece, px, y, pixels, bitmap->width, bitmap->height);
        else
            DrawGumpArtClipped(BlitSpanCopy, piece, clip, px, y, pixels, bitmap->width, bitmap->height);
    }
}

// Draws a column from consecutive art ids: the top, middleCount middle pieces used in turn, then
// the bottom. With art 100 and middleCount 3 the middles are 101 to 103 and the bottom 104.
// Middles and bottom are centred on the width of the top.
void DrawGumpArtTiledV(int art, int middleCount, FrameBitmap* bitmap, int topY, int bottomMargin) {
    if (!bitmap) return;
    Color16* pixels = bitmap->Pixels();
    const int w = bitmap->width, h = bitmap->height;
    const GumpArt top = GetGumpArt(art);
    if (top.width <= 0 || top.height <= 0) return;
    DrawGumpArt(BlitSpanCopy, top, 0, topY, pixels, w, h);
    const GumpArt bottom = GetGumpArt(art + middleCount + 1);
    const int bottomY = h - bottom.height - bottomMargin - 1;
    // Cuts the last middle piece at the bottom piece's first row.
    const ScreenRect above{0, 0, w, std::max(bottomY, 0)};
    int y = topY + top.height - 1;
    // middleCount is tested before the remainder is taken, so 0 middles never divides by 0.
    for (int i = 0; middleCount > 0 && y < bottomY; i = (i + 1) % middleCount) {
        const GumpArt piece = GetGumpArt(art + 1 + i);
        if (piece.width <= 0 || piece.height <= 0) break;
        DrawGumpArtClipped(BlitSpanCopy, piece, above, (top.width - piece.width) / 2, y, pixels, w, h);
        y += piece.height;
    }
    if (bottom.width > 0 && bottom.height > 0)
        DrawGumpArt(BlitSpanCopy, bottom, (top.width - bottom.width) / 2, bottomY, pixels, w, h);
}

void IntRing::Reset() { position_ = count_ = 0; }

int IntRing::Current() const { return count_ > 0 ? items_[static_cast<std::size_t>(position_)] : 0; }

// Steps first and then reads: after pushing 5, 6 and 7, Current gives 5 and repeated calls give 6,
// 7, 5. An empty ring gives 0, which looks the same as a stored 0.
int IntRing::Next() {
    if (count_ == 0) return 0;
    if (++position_ >= count_) position_ = 0;
    return items_[static_cast<std::size_t>(position_)];
}

// A full ring keeps its old values and drops the new one; the current position does not move.
void IntRing::Push(int value) {
    if (count_ >= static_cast<int>(items_.size())) {
        QXReport::warning("IntRing::Push: ring full, dropping %d.\n", value);
        return;
    }
    items_[static_cast<std::size_t>(count_++)] = value;
}
