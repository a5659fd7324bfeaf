#pragma once
// 8-bit and unicode fonts.

class FontManager {
public:
    static void startup();
    static void shutdown();
};
