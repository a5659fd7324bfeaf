#pragma once
// Small services: the message box, web pages, cursor reset, leaving full screen, an integer ring.
#include "platform/messages.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The one message box for conditions the user must see; with end set the process ends with code 1.
void ShowMessageBox(const char* text, const char* caption, bool end, std::uint32_t icon = platform::MB_OK);

// Starts the user's web browser with the address; the process id, -1 on a failed start, 0 when no
// browser is known.
long LaunchHtmlHandler(const char* address, const char* workingDirectory);
bool OpenURL(const char* address);
// Whether an address from outside (a page's link, a server's web-page request) may be opened: only
// "http://" or "https://" with every unit printable ASCII, checked before any narrowing to 8 bits.
bool IsOpenableWebAddress(std::u16string_view address);
bool IsOpenableWebAddress(std::string_view address);

void ResetCursorForType(int id);
void LeaveFullScreen();
void SetFullScreen(bool on);
bool IsGodClient();

struct FrameBitmap;
struct ScreenRect;
// Copies of a gump art side by side from (x, y) up to the clip's right edge, the last one cut
// there. Art of width or height 0 draws nothing.
void DrawGumpArtTiledH(int x, int y, int art, FrameBitmap* bitmap, const ScreenRect& clip);
// A vertical strip: art at (0, topY), the middle pieces art + 1 .. art + middleCount in turn below
// it, and art + middleCount + 1 ending bottomMargin above the bottom; narrower pieces are centred
// on the top piece. A middle piece of height 0 ends the fill.
void DrawGumpArtTiledV(int art, int middleCount, FrameBitmap* bitmap, int topY, int bottomMargin);

// A small cyclic array of integers.
class IntRing {
public:
    explicit IntRing(int capacity) : items_(capacity > 0 ? static_cast<std::size_t>(capacity) : 0) {}
    void Reset();
    int Current() const;
    int Next();
    void Push(int value);
    int Count() const { return count_; }

private:
    std::vector<int> items_;
    int position_ = 0;
    int count_ = 0;
};
