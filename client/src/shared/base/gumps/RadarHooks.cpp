/*
 * Looks the open radar up again on every step or rebuild call, so a radar that is no longer live
 * is passed over, as is an unset hook.
 */
#include "gumps/RadarHooks.h"

#include "gumps/GumpManager.h"
#include "gumps/LiveGump.h"

namespace {

CGump* openRadar() { return IsLiveGump(CGumpManager::radarGump) ? CGumpManager::radarGump : nullptr; }

} // namespace

RadarHooks& GetRadarHooks() {
    static RadarHooks hooks;
    return hooks;
}

void StepOpenRadar() {
    if (CGump* g = openRadar(); g && GetRadarHooks().step) GetRadarHooks().step(g);
}

void RebuildOpenRadar() {
    if (CGump* g = openRadar(); g && GetRadarHooks().rebuild) GetRadarHooks().rebuild(g);
}
