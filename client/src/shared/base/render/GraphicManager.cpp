/*
 * Loads the palette, the grey lookup and the per-body movement table, then composes each frame.
 * DrawFrame draws the world or, while the death counter runs, darkens what the ring back buffer
 * already holds, and then lays the gumps and the input line on top. The counter and the buffer's
 * own pixels carry the fade from frame to frame. startup has to run before CreateStartupGumps,
 * because it resets the map gump pointer.
 */
#include "render/GraphicManager.h"

#include "core/CApp.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "core/QXReport.h"
#include "gumps/BarkGump.h"
#include "gumps/GumpManager.h"
#include "gumps/MapGump.h"
#include "login/MainMenuGump.h"
#include "net/ClientSock.h"
#include "net/PacketBuilders.h"
#include "platform/display.h"
#include "render/DirtyRect.h"
#include "render/DrawManager.h"
#include "render/Surfaces.h"

#include <algorithm>
#include <iterator>

PaletteEntry g_palette[256];
bool g_is8BitDesktop = false;
std::uint16_t g_greyTable[32768];
std::int32_t g_deathFadeFrame = 0;
std::int8_t MovesPerTile[1000][2];
CMapGump* GraphicManager::pMapGump = nullptr;

namespace {

// Always 640 x 480 or 800 x 600; the setter stores no other pair.
int g_playWidth = 640, g_playHeight = 480;

void buildGreyTable() {
    g_greyTable[0] = 0;
    for (int c = 1; c < 32768; ++c) {
        const int r = c >> 10, g = (c >> 5) & 31, b = c & 31;
        // The weights add up to 800, so dividing by 100 and then by 8 keeps the grey within 0 ..
        // 31: white gives 24800 / 100 = 248, then 31; pure red gives 16616 / 100 = 166, then 20.
        const int v = ((536 * r + 104 * g + 160 * b) / 100) >> 3;
        g_greyTable[c] = static_cast<std::uint16_t>(v << 10 | v << 5 | v);
    }
}

// One step off each 5-bit channel. In 5:6:5 green keeps its five high bits and the low green
// bit becomes 0, as in the 5:5:5 pixels the buffer was widened from.
template <int RedShift, int GreenShift>
std::uint16_t darken(std::uint16_t p) {
    int r = (p >> RedShift) & 31, g = (p >> GreenShift) & 31, b = p & 31;
    // A channel at 0 stays there; going to -1 would set bits all over the other channels.
    if (r) --r;
    if (g) --g;
    if (b) --b;
    return static_cast<std::uint16_t>(r << RedShift | g << GreenShift | b);
}

// Darkens the world view in the ring: play height rows of play width pixels from the ring offset.
void darkenWorldView() {
    const int total = g_screenWidth * g_screenHeight;
    if (!g_backBuffer || total <= 0) return;
    const ScreenRect play = PlayWindowRect();
    // Right and bottom serve as the size, which relies on the play window starting at 0, 0.
    const int width = play.right, height = play.bottom;
    int index = RingOffset() % total;
    for (int row = 0; row < height; ++row) {
        // A row may straddle the ring's end: with a total of 307200, index 307000 and width 640,
        // 200 pixels are darkened there and the other 440 at the buffer's start.
        const int first = std::min(width, total - index);
        GraphicManager::DarkenSpan(g_backBuffer + index, first);
        if (first < width) GraphicManager::DarkenSpan(g_backBuffer, width - first);
        index += g_screenWidth;
        if (index >= total) index -= total;
    }
}

// The counter is cleared before the socket test, so the world is drawn again even when there is no
// connection to send the choice on.
void endDeathFade() {
    g_deathFadeFrame = 0;
    DirtyRect_All();
    if (!g_pClientSock) return;
    std::uint8_t packet[2];
    const int length = BuildDeathMenuChoice(packet, 2);
    if (length > 0) g_pClientSock->Send(std::span(packet, static_cast<std::size_t>(length)));
}

} // namespace

void GraphicManager::startup() {
    QXReport::message("GraphicManager::startup: begin.\n");
    if (FILE* file = FileManager::open("palette.mul", "rb")) {
        // Zeroed first, so a short file leaves the remaining palette entries black.
        std::uint8_t bytes[768] = {};
        FileManager::read(bytes, 1, sizeof bytes, file);
        FileManager::close(file);
        for (int i = 0; i < 256; ++i) g_palette[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
    }
    g_is8BitDesktop = platform::GetDesktopBitsPerPixel() == 8;
    buildGreyTable();
    pMapGump = nullptr;
    LoadAnimInfo();
}

// The palette goes too: a later start-up without "palette.mul" begins from zeroes as the first did.
void GraphicManager::shutdown() {
    QXReport::message("GraphicManager::shutdown: begin.\n");
    std::fill(std::begin(g_palette), std::end(g_palette), PaletteEntry{});
}

// Missing entries (a short or absent file) and values that are not positive keep the defaults:
// the walk code divides by them.
void GraphicManager::LoadAnimInfo() {
    for (auto& body : MovesPerTile) {
        body[0] = 4;
        body[1] = 2;
    }
    FILE* file = FileManager::open("animinfo.mul", "rb");
    if (!file) return;
    std::int8_t bytes[2000];
    const std::size_t count = FileManager::read(bytes, 1, sizeof bytes, file);
    FileManager::close(file);
    // Bytes come in pairs per body: byte 7 is body 3's running count. They are signed, so 0x80 and
    // above count as negative and keep the default.
    for (std::size_t i = 0; i < count; ++i)
        if (bytes[i] > 0) MovesPerTile[i / 2][i % 2] = bytes[i];
}

void GraphicManager::CreateStartupGumps() {
    pMapGump = new CMapGump;
    pMapGump->visible = 0;
    CGumpManager::RebuildDC();
    OpenMainMenu();
}

void GraphicManager::DrawFrame() {
    if (!g_pClientSock) return;
    CApp::ClearAskedBackBuffer();
    if (g_deathFadeFrame == 0) {
        DrawManager::DrawWorld();
    } else {
        // The world is not redrawn during the fade, so each pass darkens the result of the one
        // before. Started at 1, the counter reaches 32 after 31 passes, just enough to take a full
        // channel from 31 to 0.
        darkenWorldView();
        ++g_deathFadeFrame;
        if (g_deathFadeFrame == 16) ShowDeathText();
        if (g_deathFadeFrame >= 32) endDeathFade();
    }
    CGumpManager::DrawAllGumps(ScreenRect{0, 0, g_screenWidth, g_screenHeight}, true);
    CApp::RedrawInputLine();
}

void GraphicManager::DarkenSpan(std::uint16_t* pixels, int count) {
    const auto step = cfg::use565 ? darken<11, 6> : darken<10, 5>;
    for (int i = 0; i < count; ++i) pixels[i] = step(pixels[i]);
}

// A step in tileX goes 22 pixels right and 22 down, a step in tileY 22 left and 22 down.
void GraphicManager::TileToScreen(int tileX, int tileY, int* x, int* y) {
    *x = (tileX - tileY + kWorldTileWidth) * 22 - g_viewX;
    *y = (tileX + tileY) * 22 - g_viewY + 20;
}

// Land ids are masked to 0x3FFF: above it lies item art in another layout.
ArtItem GraphicManager::GetLandArt(int id) {
    const ArtItem art = GetArtItem(id & 0x3FFF);
    return art.empty() ? GetArtItem(0) : art;
}

int GraphicManager::getGameplayWindowPixelWidth() { return g_playWidth; }
int GraphicManager::getGameplayWindowPixelHeight() { return g_playHeight; }
int GraphicManager::getGameplayWindowHalfWidth() { return g_playWidth / 2; }
int GraphicManager::getGameplayWindowHalfHeight() { return g_playHeight / 2; }

void GraphicManager::setGameplayWindowPixelWidthAndHeight(int width, int height) {
    if ((width == 640 && height == 480) || (width == 800 && height == 600)) {
        g_playWidth = width;
        g_playHeight = height;
        return;
    }
    // Any other size selects 640 x 480, even when 800 x 600 was in force.
    QXReport::warning("GraphicManager::setGameplayWindowPixelWidthAndHeight: Currently only supports 640x480 & "
                      "800x600. Using 640x480.\n");
    g_playWidth = 640;
    g_playHeight = 480;
}
