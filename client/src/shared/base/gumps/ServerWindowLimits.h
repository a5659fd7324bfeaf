#pragma once
// How many windows the server's packets may keep open. Each kind of window a packet opens anew is
// counted among the top-level gumps by its name; one past the limit of its kind is not opened, and
// a server gump (0xB0) is not opened while the open ones hold their budget of memory or drawing.
// A real server's few windows never reach these; a stream of packets cannot fill memory with them.
#include <cstddef>
#include <cstdint>
#include <string_view>

class ServerWindowLimits {
public:
    // Windows of one small kind (tips, signs, menus, queries, trade, profiles...) open at once.
    static constexpr int kPerKind = 16;
    // Windows of one kind tied to an object (containers, spellbooks, books, paperdolls, bulletin
    // boards and their messages) open at once; a player opens a few dozen at most.
    static constexpr int kObjectWindows = 128;
    // Subject lines on the open bulletin boards together, each a strip of about 9 KB; a real board
    // holds a few hundred messages at most.
    static constexpr int kBoardLines = 1024;
    // Course maps, and the pixels of their frames together (one frame of the largest size: each may
    // be up to 4096 x 4096 pixels).
    static constexpr int kCourseMaps = 4;
    static constexpr std::size_t kCourseMapPixels = std::size_t{4096} * 4096;
    // Server gumps open at once; what their frames (each as large as any of its pages makes it) and
    // elements hold together (the elements of one gump at most); the pixels and characters the last
    // whole rebuilds of their frames worked through together (one frame of the largest size). A
    // gump is opened while the open ones are below all three, so a stream builds at most about one
    // gump of the largest kind past them.
    static constexpr int kGenericGumps = 32;
    static constexpr std::size_t kGenericGumpBytes = std::size_t{64} << 20;
    static constexpr std::size_t kGenericGumpWork = std::size_t{4096} * 4096;
    // Graphical effects alive at once; a new one past them ends the oldest (a spell's few dozen
    // never reach it).
    static constexpr int kEffects = 512;
    // Overhead texts and message-area lines shown at once; a new one past them takes the oldest
    // off the screen (the journal keeps its line).
    static constexpr int kOverheadTexts = 1024;

    // True when fewer than `limit` windows named `name` are open, and their frames hold fewer than
    // `pixels`. Otherwise logs an error naming the handler (once, until there is room again), and
    // the caller opens nothing.
    static bool MayOpen(std::string_view name, int limit, const char* handler, std::size_t pixels = SIZE_MAX);
    // The same for a server gump, over the count, the bytes and the work of the open ones.
    static bool MayOpenGenericGump();
    // The same for one more subject line, with `lines` on the open boards.
    static bool MayAddBoardLine(int lines);
};
