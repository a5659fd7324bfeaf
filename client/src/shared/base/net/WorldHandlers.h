#pragma once
// Handlers of the server's object, movement, container, equipment and season packets. Each takes one
// complete packet, reads it with the bounded reader, and skips it with a logged error when it is
// malformed or names an index outside its table.
#include <cstdint>
#include <span>

using PacketBytes = std::span<const std::uint8_t>;

void HandleWorldItem(PacketBytes packet);            // 0x1A
void HandleDeleteObject(PacketBytes packet);         // 0x1D
void HandlePlayerUpdate(PacketBytes packet);         // 0x20
void HandleMoveReject(PacketBytes packet);           // 0x21
void HandleMoveAccept(PacketBytes packet);           // 0x22
void HandleContainerAddItem(PacketBytes packet);     // 0x25
void HandlePickupRefused(PacketBytes packet);        // 0x27
void HandleDropRefused(PacketBytes packet);          // 0x28
void HandleDropAccepted(PacketBytes packet);         // 0x29
void HandleEquipItem(PacketBytes packet);            // 0x2E
void HandleWalkTo(PacketBytes packet);               // 0x38
void HandleContainerContents(PacketBytes packet);    // 0x3C
void HandleAnimation(PacketBytes packet);            // 0x6E
void HandleMapChange(PacketBytes packet);            // 0x76
void HandleMobileMoving(PacketBytes packet);         // 0x77
void HandleMobileIncoming(PacketBytes packet);       // 0x78
void HandleCorpseEquipment(PacketBytes packet);      // 0x89
void HandleForcedWalk(PacketBytes packet);           // 0x97
// The region record, which the client does not use: consumed without effect.
void HandleRegionRecord(PacketBytes packet);         // 0x57
void HandleDeathAnimation(PacketBytes packet);       // 0xAF
void HandleSeasonChange(PacketBytes packet);         // 0xBC
