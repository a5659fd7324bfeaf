#pragma once
// The saved desktop: which windows were open and where, written per character when the player
// leaves the world and read back after the next login. Windows the server opens take their saved
// places from the restore table; containers and spellbooks are asked for one at a time through the
// restore queue. The chat, GM chat, web-page and messages windows find their remembered places here.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class CGump;

// Record types of the desktop file (the byte before each record's fields).
enum DesktopRecordType : std::uint8_t {
    DSK_PAPERDOLL = 0,
    DSK_STATUS = 1,
    DSK_TEXT = 2,
    DSK_CONTAINER = 3,
    DSK_SKILLS = 4,
    DSK_SPELLBOOK = 5,
    DSK_CLIENTCFG = 6,
    DSK_FIGHTING = 7,
    DSK_SPELLICON = 8,
    DSK_HELPTEXT = 9,
    DSK_CHAT = 10,
    DSK_OLDWINDOW = 11,
    DSK_GMCHAT = 12,
    DSK_WEBPAGE = 13,
    DSK_MESSAGES = 14,
    DSK_RADAR = 15,
    DSK_WINDOW = 16,
    DSK_TYPE_COUNT = 17,
};

// Bytes of a record's fields after its type byte.
std::size_t DesktopRecordSize(std::uint8_t type);

// The saved place of a window the server opens (paperdoll, skills, containers, spellbooks).
struct RestoreRecord {
    std::uint8_t type = 0;
    std::uint32_t serial = 0;
    std::uint8_t minimized = 0, page = 0;
    std::uint16_t width = 0, height = 0;
    std::int32_t x = 0, y = 0;
};
inline constexpr std::size_t kRestoreTableSize = 50;

// Whether the table holds the records of the last desktop load (the paperdoll and skills windows
// consult it only then).
bool RestoreTableInUse();
// Takes the first record of the type out of the table: the paperdoll and the skills window call it
// when the server opens them.
std::optional<RestoreRecord> TakeRestoreRecord(std::uint8_t type);
const std::vector<RestoreRecord>& RestoreTable();
// Empties the table and the records kept for absent windows (the gump manager's shutdown): a later
// start-up restores and writes back nothing stale.
void ForgetDesktopRecords();
// Serials of the containers and spellbooks still to be asked for, in order.
const std::vector<std::uint32_t>& RestoreQueue();

// A remembered window place; x -1 when none is remembered.
struct WindowPlace {
    std::int32_t x = -1, y = 0, width = 0, height = 0, minimized = 0;
};
// The chat window's values: its place, the right pane's width and the lower pane's height, and
// whether it was open.
struct ChatPlace {
    std::int32_t x = -1, y = 0, width = 0, height = 0, rightPane = 0, lowerPane = 0, minimized = 0, open = 0;
};
struct DesktopPlaces {
    ChatPlace chat;
    WindowPlace gmChat, webPage, messages;
};
// Kept in memory from the file for the windows' openers (and updated by the windows as they close).
DesktopPlaces& RememberedPlaces();

// What the desktop needs of windows built elsewhere. A window fills its entries when it registers.
// An entry left empty means the window is not there yet: its records are kept as they were read
// and written back, and nothing opens.
struct DesktopWindows {
    // The open window of a one-at-a-time kind (its singleton pointer), or null.
    CGump* (*skillsWindow)() = nullptr;
    CGump* (*fightingWindow)() = nullptr;
    CGump* (*chatWindow)() = nullptr;
    CGump* (*gmChatWindow)() = nullptr;
    CGump* (*webPageWindow)() = nullptr;
    CGump* (*messagesWindow)() = nullptr;
    // Makers of the windows the desktop opens by itself; the desktop links what they return at top
    // level and minimizes it as saved.
    CGump* (*makeFighting)(int x, int y) = nullptr;
    CGump* (*makeSpellIcon)(int x, int y, int spell) = nullptr;
    CGump* (*makeGMChat)(int x, int y, int width, int height) = nullptr;
    CGump* (*makeWebPage)(int x, int y, int width, int height) = nullptr;
    CGump* (*makeMessages)(int x, int y, int width, int height) = nullptr;
    // The spell number a spell icon casts.
    int (*spellOfIcon)(const CGump* icon) = nullptr;
    // The page a spellbook window shows, and turning it to a saved page.
    int (*spellbookPage)(const CGump* book) = nullptr;
    void (*setSpellbookPage)(CGump* book, int page) = nullptr;
    // The chat window's right pane width and lower pane height.
    void (*chatLayout)(const CGump* chat, std::int32_t& rightPane, std::int32_t& lowerPane) = nullptr;
    // The skill groups of the skills window.
    void (*loadSkillGroups)() = nullptr;
    void (*saveSkillGroups)() = nullptr;
};
DesktopWindows& GetDesktopWindows();

// The desktop file of the current character: "desktop.qxs" in its folder when the names are known,
// else "desktop.qx1" .. "desktop.qx5" of the character slot (empty for a slot outside 0 to 4).
std::string DesktopFileName(bool characterFolder);

// The records a save writes, after the player serial. For tests and the fixture writers.
std::vector<std::uint8_t> ComposeDesktop();
// Restores from the bytes of a desktop file; the number of restore-table records.
int RestoreDesktop(std::span<const std::uint8_t> file);

// Whether the main window waits for a desktop window record (lowered when one was applied).
extern bool g_windowPlacementPending;
