/*
 * Emulates a text screen in a static array of character and attribute bytes. Output goes through
 * putchar, which writes at a shared cursor and then moves it, and the mode decides what happens
 * past the bottom line. The other functions clear the screen or read back a cell and the cursor.
 */
#include "core/MonochromeMonitor.h"

#include "core/QXReport.h"

#include <cstring>

namespace {

std::uint8_t g_screen[MonochromeMonitor::SCREEN_HEIGHT][MonochromeMonitor::SCREEN_WIDTH][2];
int g_column = 0, g_line = 0;
bool g_cleared = false;
int g_mode = 0;

void blankLine(int line) {
    for (auto& cell : g_screen[line]) {
        cell[0] = ' ';
        cell[1] = 7;
    }
}

} // namespace

void MonochromeMonitor::clear() {
    // Only the first call fills the screen; later calls keep its contents and the cursor.
    if (g_cleared) return;
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i) putchar(' ');
    g_column = g_line = 0;
    g_cleared = true;
}

void MonochromeMonitor::setMode(int mode) { g_mode = mode; }

void MonochromeMonitor::putchar(char c) {
    if (c == '\n') {
        g_column = 0;
        ++g_line;
    } else {
        if ((g_column + g_line * SCREEN_WIDTH) * 2 >= 3999) {
            QXReport::error("MonochromeMonitor::putchar: offset >= SCREEN_WIDTH * SCREEN_HEIGHT * 2\n");
            g_column = g_line = 0;
        }
        g_screen[g_line][g_column][0] = static_cast<std::uint8_t>(c);
        g_screen[g_line][g_column][1] = 7;
        if (++g_column >= SCREEN_WIDTH) {
            g_column = 0;
            ++g_line;
        }
    }
    if (g_line >= SCREEN_HEIGHT) {
        if (g_mode == 2) {
            std::memmove(g_screen[0], g_screen[1], sizeof g_screen[0] * (SCREEN_HEIGHT - 1));
            blankLine(SCREEN_HEIGHT - 1);
            g_column = 0;
            g_line = SCREEN_HEIGHT - 1;
        } else {
            g_column = g_line = 0;
        }
    }
}

std::uint8_t MonochromeMonitor::cellChar(int column, int line) { return g_screen[line][column][0]; }
int MonochromeMonitor::cursorColumn() { return g_column; }
int MonochromeMonitor::cursorLine() { return g_line; }
