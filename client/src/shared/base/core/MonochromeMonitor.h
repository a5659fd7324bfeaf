#pragma once
// An 80 x 25 debug text screen kept in memory.
#include <cstdint>

class MonochromeMonitor {
public:
    static constexpr int SCREEN_WIDTH = 80;
    static constexpr int SCREEN_HEIGHT = 25;

    static void clear();
    static void setMode(int mode); // 0 off, 1 on and wrapping, 2 on and scrolling
    static void putchar(char c);

    static std::uint8_t cellChar(int column, int line);
    static int cursorColumn();
    static int cursorLine();
};
