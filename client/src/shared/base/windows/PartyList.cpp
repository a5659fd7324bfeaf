#include "windows/PartyList.h"

#include "windows/PartyGump.h"

PartyList g_partyList;

namespace {

// The leader and loot texts are written anew on the next draw.
void clearOpenOverlay() {
    if (g_pPartyGump) g_pPartyGump->ClearOverlay();
}

} // namespace

PartyList::PartyList() { clearOpenOverlay(); }

bool PartyList::IsMember(std::uint32_t serial) const {
    for (const Member& m : members)
        if (m.serial == serial) return true;
    return false;
}

void PartyList::Clear() {
    for (Member& m : members) {
        m.serial = 0;
        m.name[0] = '\0';
    }
    clearOpenOverlay();
}
