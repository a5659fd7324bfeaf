#pragma once
// Map and statics streaming about the player.
#include "render/DrawItem.h"

#include <array>
#include <cstdint>

// The area of the map a map change names, used when the map number changes.
struct MapArea {
    int left = 0, top = 0, width = 0, height = 0;
};

class MapManager {
public:
    // The world in tiles and 8 x 8 blocks; below x 5120 both axes wrap, the band above does not.
    static constexpr int kWorldWidth = 6144, kWorldHeight = 4096, kWrapWidth = 5120;
    static constexpr int kBlocksX = kWorldWidth / 8, kBlocksY = kWorldHeight / 8;
    // Land tiles and statics are kept this many cells about the player on either axis.
    static constexpr int kRange = 18;
    static constexpr int kLoadedBlocks = 36;
    static constexpr int kNoCellGraphic = 32769;

    static void startup();
    // Forgets the loaded blocks, the window and the map number and culls the draw table.
    static void Reset();
    // Stores the player's map position (x -1 keeps it) and the map number; redraws the whole view,
    // and streams about the player when it is placed.
    static void SetPlayerPosition(int x, int y, int z, int mapNumber);
    // The same, with the stream left to the next ApplyStream: a run of places streams once, with
    // what the run's last place would have left. The view and the draw table follow at once; after
    // the stream the view, the roof cut-off and (unless keepDrawZ) the player's draw height are
    // taken again.
    static void AskForPlayerPosition(int x, int y, int z, int mapNumber, bool keepDrawZ = false);
    // A season change: the next ApplyStream drops the statics and the land and streams them again.
    static void AskForSeasonStream();
    // Streams what was asked for since the last stream (once a frame, and before any other stream).
    static void ApplyStream();
    // An acknowledged step; below x 5120 the position wraps and the draw table moves with it.
    static void MovePlayer(int dx, int dy, int z);
    // The draw table's window, the statics and the land tiles about the player, and the land cut-off.
    static void Refresh();
    static void StreamStatics();
    // Forgets which blocks of statics are loaded, so that the next refresh reads them all again.
    static void ForgetStatics();

    // z of the cells (x, y), (x + 1, y), (x + 1, y + 1), (x, y + 1); all 0 outside the world. The
    // result lives in one buffer that the next call overwrites.
    static const std::int8_t* GetCornerHeights(int x, int y);
    // The cell's land graphic for the season; 32769 outside the world.
    static int GetLandGraphic(int x, int y);
    // The cell as the map holds it after the player's wrap (below x 5120 every cell wraps).
    static void WrapCell(int* x, int* y);
    // 1 when no world object strictly between the two locations shares a bit with flags.
    static int LineTrace(const WorldLoc& from, const WorldLoc& to, std::uint32_t flags);

    // The player's map position: it moves only when the server acknowledges a step or sets it.
    static WorldLoc position;
    static int mapNumber;
    static MapArea area;
    // Block numbers (x block * 512 + y block) of the loaded statics, -1 for an empty entry, and the
    // first block of the statics window (-9999 when none).
    static std::array<std::int32_t, kLoadedBlocks> loadedBlocks;
    static int windowBlockX, windowBlockY;

private:
    static void askForPosition(int x, int y, int z, int mapNumber, bool later);
};

// Tiles between two locations, the shorter way across the wrap below x 5120; 9999 between the
// wrapping part and the band.
int MapDistance(const WorldLoc& a, const WorldLoc& b);
int MapDistance(const WorldLoc& a, int x, int y);
