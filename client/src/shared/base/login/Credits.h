#pragma once
// The credits roll: the lines of "credits.dat" rise over a fixed picture while the file's songs
// play, in a loop of its own that blocks the program until the last line has left the screen or a
// key or a click ends it.
#include "core/Utilities.h"
#include "core/WideString.h"
#include "platform/types.h"

#include <vector>

struct CreditsLine {
    CWideString text;
    int colour = 0; // 15-bit
    int font = 0;   // unicode font number; one outside 0 to 2 draws in font 0
    int width = 0, height = 0;
};

// Paces the frames: a frame that took too long is made up by scrolling more in the next one.
struct FrameTimer {
    int rate = 30, period = 33;
    int start = 0, end = 0; // tick counts of the current frame
    int debt = 0;           // positive: to wait before the next frame; negative: behind

    bool IsBehind() const { return debt < 0; }
    // Whole periods behind; the debt keeps the remainder.
    int CatchUp();
    // The wait owed; the debt becomes 0.
    int TakeWait();
    void StartFrame();
    void EndFrame();
    void Account();
};

// The lines' defaults; "defaultcolor" and "defaultfont" change them for the rest of the process.
extern int g_creditsDefaultColor;
extern int g_creditsDefaultFont;

class CCredits {
public:
    static constexpr int kMaxSongs = 32;

    CCredits();
    CCredits(const CCredits&) = delete;
    CCredits& operator=(const CCredits&) = delete;

    // False, with the screen and the music untouched, when the file is missing or has no text line.
    bool Run();
    bool LoadCredits(std::vector<CreditsLine>& out);
    void DoFrame();
    void Draw();
    void HandleMessage(const platform::Msg& msg);

    int topLine = 0;
    int offset = -30; // the top line's top is at 480 - offset
    bool done = false;
    std::vector<CreditsLine> lines;
    int lineCount = 0;
    IntRing songs{kMaxSongs};
    FrameTimer timer;
};
