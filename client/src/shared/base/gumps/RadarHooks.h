#pragma once
// The radar's entry points for the gump manager, which knows the radar only as a gump: its step
// before the top-level updates (the rebuild check and the mark's blink) and its rebuild for the
// world model. The radar window installs them.
class CGump;

struct RadarHooks {
    void (*step)(CGump* radar) = nullptr;
    void (*rebuild)(CGump* radar) = nullptr;
};

RadarHooks& GetRadarHooks();
// Calls a hook on the open radar; nothing without one of them.
void StepOpenRadar();
void RebuildOpenRadar();
