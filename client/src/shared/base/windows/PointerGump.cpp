#include "windows/PointerGump.h"

#include "render/Blitters.h"

PointerGump::PointerGump(int tx, int ty, int set) : targetX(tx), targetY(ty), artSet(set) {
    name = "pointer gump";
    GetGumpArtSize(kBaseArt, width, height);
    stride = width;
    MakeFrameTable(1);
    MakeFrame(0);
}

PointerGump::~PointerGump() { FreeFrames("pointer frame0 pBMP", "pointer framedata"); }
