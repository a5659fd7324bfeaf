/*
 * Plays the credits: it reads credits.dat into measured lines, rolls them up over a background
 * picture and ends after the last line or on a key or mouse button. Run loads the lines, then
 * calls DoFrame until done is set. DoFrame waits or catches up as FrameTimer tells it, takes
 * messages, moves the roll one pixel per step, then draws and presents once. A "!" line in the
 * file sets the style of the next text line, changes the defaults or adds a song.
 */
#include "login/Credits.h"

#include "audio/MusicManager.h"
#include "core/CApp.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "core/LineReader.h"
#include "render/Blitters.h"
#include "render/HueManager.h"
#include "render/Surfaces.h"
#include "render/UnicodeFont.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/sequencer.h"
#include "platform/window.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

int g_creditsDefaultColor = 0x7777;
int g_creditsDefaultFont = 0;

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kStartOffset = -30;
constexpr int kSliceMs = 20;
constexpr int kBackgroundArt = 1280, kMenuArt = 5500;
constexpr std::string_view kBlanks = " \t\n\r\f";
constexpr std::string_view kFirstSeparators = " \t\n\r\f=";

// The next token from pos on; the separator that ends it is used up, as strtok does.
std::optional<std::string_view> nextToken(std::string_view line, std::size_t& pos, std::string_view separators) {
    // For "! font 3" successive calls give "!", "font" and "3" and leave pos at 2, 7 and 8; the
    // next call finds nothing.
    const std::size_t begin = line.find_first_not_of(separators, pos);
    if (begin == std::string_view::npos) {
        pos = line.size();
        return std::nullopt;
    }
    const std::size_t end = std::min(line.find_first_of(separators, begin), line.size());
    pos = end < line.size() ? end + 1 : end;
    return line.substr(begin, end - begin);
}

int decimal(std::string_view text) {
    // The copy supplies the terminator that strtol needs; text without a number gives 0.
    const std::string s(text);
    return static_cast<int>(std::clamp<long>(std::strtol(s.c_str(), nullptr, 10), INT_MIN, INT_MAX));
}

// The globals are read each time a style is made, so a default changed by a directive holds for
// later lines, and it outlasts the roll.
struct LineStyle {
    int colour = g_creditsDefaultColor;
    int font = g_creditsDefaultFont;
};

// Applies a directive line to the next text line's style and the songs; false for a text line.
bool applyDirective(std::string_view line, LineStyle& next, IntRing& songs) {
    std::size_t pos = 0;
    const auto first = nextToken(line, pos, kFirstSeparators);
    // The mark must stand alone: "! color" begins a directive, while "!color" is one token and
    // makes a text line.
    if (!first || *first != "!") return false;
    while (const auto keyword = nextToken(line, pos, kBlanks)) {
        const std::string_view k = *keyword;
        if (k != "color" && k != "defaultcolor" && k != "font" && k != "defaultfont" && k != "song") continue;
        const auto value = nextToken(line, pos, kBlanks);
        if (!value) break;
        if (k == "color") {
            next.colour = ParseColorString(*value);
        } else if (k == "defaultcolor") {
            next.colour = g_creditsDefaultColor = ParseColorString(*value);
        } else if (k == "font") {
            next.font = decimal(*value);
        } else if (k == "defaultfont") {
            next.font = g_creditsDefaultFont = decimal(*value);
        } else {
            songs.Push(decimal(*value));
        }
    }
    return true;
}

// Runs with the line's font selected, then puts the previous one back.
template <typename F>
void inFont(int font, F&& f) {
    const int previous = UnicodeGetFont();
    if (font != previous) UnicodeSetFont(font);
    f();
    if (font != previous) UnicodeSetFont(previous);
}

// The roll's part of the back buffer.
ScreenRect screenClip() { return {0, 0, std::min(kWidth, g_screenWidth), std::min(kHeight, g_screenHeight)}; }

Color16 screenColour(int colour) {
    const auto c = static_cast<Color16>(colour & 0x7FFF);
    return cfg::use565 ? Widen555To565(c) : c;
}

// Copies every pixel of the art; without the art the area is cleared, so no frame leaves a trail.
void drawPicture(int art) {
    const ScreenRect clip = screenClip();
    if (GetGumpArt(art).width == 0) {
        for (int y = clip.top; y < clip.bottom; ++y)
            std::fill_n(g_backBuffer + static_cast<std::ptrdiff_t>(y) * g_screenWidth, clip.right, Color16{0});
        return;
    }
    DrawGumpArtClipped(BlitSpanCopy, art, clip, 0, 0, g_backBuffer, g_screenWidth, g_screenHeight);
}

} // namespace

int FrameTimer::CatchUp() {
    // Division truncates toward zero: a debt of -45 with a period of 20 gives 2 extra steps and
    // leaves -5 for later.
    const int behind = -(debt / period);
    debt %= period;
    return behind;
}

int FrameTimer::TakeWait() { return std::exchange(debt, 0); }

void FrameTimer::StartFrame() { start = static_cast<int>(platform::GetTickCount()); }

void FrameTimer::EndFrame() { end = static_cast<int>(platform::GetTickCount()); }

void FrameTimer::Account() {
    // Tick counts wrap: the frame's length is their unsigned difference.
    const auto elapsed = static_cast<std::int64_t>(static_cast<std::uint32_t>(end) - static_cast<std::uint32_t>(start));
    // Time to spare is positive, lateness negative: from a debt of 0 with a period of 20, a frame
    // of 12 ms leaves 8 to wait, one of 50 ms leaves -30.
    debt = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{debt} + period - elapsed, INT_MIN, INT_MAX));
}

CCredits::CCredits() { songs.Reset(); }

// Lines gather in a local list that is moved to out only on success, so a missing file or one
// without text lines leaves out as it was. A blank line counts as text and keeps its place in the
// roll.
bool CCredits::LoadCredits(std::vector<CreditsLine>& out) {
    FILE* file = FileManager::open("credits.dat", "rt");
    if (!file) return false;
    std::vector<CreditsLine> read;
    LineStyle style;
    std::string line;
    while (ReadLine(file, line)) {
        if (applyDirective(line, style, songs)) continue;
        CreditsLine& l = read.emplace_back();
        l.text = CWideString(line.c_str());
        l.colour = style.colour;
        l.font = style.font;
        // Colour and font hold for one text line; the next starts from the defaults.
        style = LineStyle{};
    }
    FileManager::close(file);
    if (read.empty()) return false;
    for (CreditsLine& l : read)
        inFont(l.font, [&] {
            int third = 0;
            UnicodeCalcInfoLine(l.text.c_str(), l.width, l.height, third);
        });
    out = std::move(read);
    return true;
}

bool CCredits::Run() {
    // Loading comes before the music is stopped, so a failed load leaves it playing.
    if (!LoadCredits(lines)) return false;
    lineCount = static_cast<int>(lines.size());
    MusicManager::Stop();
    if (songs.Count() > 0) MusicManager::PlaySong(songs.Current(), true, false);
    while (!done) DoFrame();
    MusicManager::Stop();
    CApp::ClearGameView();
    if (g_backBuffer) drawPicture(kMenuArt);
    return true;
}

void CCredits::DoFrame() {
    int steps = 1, wait = 0;
    if (timer.IsBehind())
        steps += timer.CatchUp();
    else
        wait = timer.TakeWait();
    const auto takeMessage = [this] {
        platform::Msg msg;
        if (platform::PeekMessage(&msg, true)) HandleMessage(msg);
    };
    // Short slices keep the roll open to input: a wait of 50 sleeps 20, 20 and 10, with one
    // message taken after each.
    while (!done && wait > 0) {
        const int slice = std::min(wait, kSliceMs);
        platform::Sleep(static_cast<std::uint32_t>(slice));
        wait -= slice;
        if (!done) takeMessage();
    }
    if (!done) takeMessage();
    // Ended by the player: no further frame is shown.
    if (done) return;

    timer.StartFrame();
    for (int i = 0; i < steps && !done; ++i) {
        const int h = topLine < lineCount ? lines[static_cast<std::size_t>(topLine)].height : 0;
        ++offset;
        if (offset < h + kHeight) continue;
        ++topLine;
        if (topLine < lineCount)
            offset = h - lines[static_cast<std::size_t>(topLine)].height + kHeight;
        else
            done = true;
    }
    // Drawn once however many steps were made, so a late roll skips pixels to keep its speed.
    Draw();
    PresentBackBuffer();
    timer.EndFrame();
    timer.Account();
}

void CCredits::Draw() {
    if (!g_backBuffer) return;
    drawPicture(kBackgroundArt);
    const ScreenRect clip = screenClip();
    int y = kHeight - offset;
    for (int i = topLine; i < lineCount && y < kHeight; ++i) {
        const CreditsLine& l = lines[static_cast<std::size_t>(i)];
        const int x = (kWidth - l.width) / 2;
        inFont(l.font, [&] { UnicodeDrawLine(g_backBuffer, g_screenWidth, l.text.c_str(), x, y, screenColour(l.colour), clip); });
        y += l.height;
    }
}

void CCredits::HandleMessage(const platform::Msg& msg) {
    switch (msg.message) {
    case platform::WM_DESTROY:
    case platform::WM_CLOSE:
    case platform::WM_QUIT:
        done = true;
        // Closing the window ends the whole process here with status 1; Run does not return.
        std::exit(1);
    case platform::WM_KEYDOWN:
    case platform::WM_LBUTTONDOWN:
    case platform::WM_LBUTTONUP:
    case platform::WM_RBUTTONDOWN:
    case platform::WM_RBUTTONUP:
        done = true;
        return;
    case platform::MM_MCINOTIFY:
        // Only a song's own end moves the list on; closing a song (the roll's start) reports too.
        if (msg.wParam == platform::MCI_NOTIFY_SUCCESSFUL && songs.Count() > 0)
            MusicManager::PlaySong(songs.Next(), true, false);
        return;
    default:
        platform::DefWindowProc(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    }
}
