#include "gumps/RadarHooks.h"

#include "core/MemoryManager.h"
#include "gumps/Gump.h"
#include "gumps/GumpManager.h"

namespace {

CGump* openRadar() {
    CGump* g = CGumpManager::radarGump;
    return g && MemoryManager::isLive(g) && g->validationCode == MemoryManager::VALID_OBJECT_BIT_PATTERN ? g : nullptr;
}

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
