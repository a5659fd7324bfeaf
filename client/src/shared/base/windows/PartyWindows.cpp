/*
 * Keeps the one switchable PartyWindows pointer: callers get the installed object, or the built-in
 * default while none is installed.
 */
#include "windows/PartyWindows.h"

#include "core/QXReport.h"

namespace {

PartyWindows g_defaultPartyWindows;
PartyWindows* g_partyWindows = nullptr;

} // namespace

void PartyWindows::OpenPartyChatGump() { QXReport::message("PartyWindows: the party chat window is not built yet. ignored.\n"); }

PartyWindows& GetPartyWindows() { return g_partyWindows ? *g_partyWindows : g_defaultPartyWindows; }
void SetPartyWindows(PartyWindows* windows) { g_partyWindows = windows; }
