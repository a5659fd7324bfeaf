#pragma once
// The game view.
#include "gumps/Gump.h"

class CMapGump : public CGump {
public:
    static void UpdatePathWalk();
};
