#include "windows/PartyWindows.h"

namespace {

PartyWindows g_defaultPartyWindows;
PartyWindows* g_partyWindows = nullptr;

} // namespace

PartyWindows& GetPartyWindows() { return g_partyWindows ? *g_partyWindows : g_defaultPartyWindows; }
void SetPartyWindows(PartyWindows* windows) { g_partyWindows = windows; }
