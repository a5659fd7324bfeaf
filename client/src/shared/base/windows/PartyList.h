#pragma once
// The player's party: ten member slots, the leader first.
#include <cstdint>

class PartyList {
public:
    struct Member {
        std::uint32_t serial = 0; // 0: a free slot
        char name[32] = {};
    };

    // All slots free; an open party window's overlay is cleared.
    PartyList();

    // True when a slot holds the serial (0 matches a free slot).
    bool IsMember(std::uint32_t serial) const;
    // Frees every slot (log-out, a new member list) and clears an open party window's overlay.
    void Clear();

    Member members[10];
    std::uint32_t inviter = 0;
    std::uint8_t invitationPending = 0;
    std::uint8_t mayLootMe = 1;
    std::uint8_t playerLeads = 1;
};

extern PartyList g_partyList;
