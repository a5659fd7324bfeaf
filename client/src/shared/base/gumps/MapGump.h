#pragma once
// The game view.
#include "gumps/Gump.h"

class CDynamicObj;
class CMobile;

class CMapGump : public CGump {
public:
    static void UpdatePathWalk();

    // The mobile under the cursor in war mode or while targeting, and the movable item under the
    // cursor; the world draws both highlighted.
    CMobile* highlightedMobile = nullptr;
    CDynamicObj* hoveredItem = nullptr;
};
