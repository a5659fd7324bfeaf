#include "windows/PartyList.h"

PartyList g_partyList;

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
}
