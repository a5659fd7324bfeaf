#pragma once
// The game view.

class CMapGump {
public:
    static void UpdatePathWalk();
};
