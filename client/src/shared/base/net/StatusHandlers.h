#pragma once
// Handlers of mobile status, skills and combat, and the state they keep: the last status record,
// the skill tables and the combat state. Each handler takes one complete packet.
#include "net/HandlerSeams.h"

#include <cstdint>
#include <span>

using PacketBytes = std::span<const std::uint8_t>;

void HandleMobileStatus(PacketBytes packet);       // 0x11
void HandleFollowReply(PacketBytes packet);        // 0x15
void HandleDeathState(PacketBytes packet);         // 0x2C
void HandleMobileAttributes(PacketBytes packet);   // 0x2D
void HandleFightSwing(PacketBytes packet);         // 0x2F
void HandleSetCombatant(PacketBytes packet);       // 0x30
void HandleClearCombatant(PacketBytes packet);     // 0x31
void HandleGroupReply(PacketBytes packet);         // 0x39
void HandleSkills(PacketBytes packet);             // 0x3A
void HandleWarMode(PacketBytes packet);            // 0x72
void HandleUpdatePair1(PacketBytes packet);        // 0xA1 hits
void HandleUpdatePair2(PacketBytes packet);        // 0xA2 mana
void HandleUpdatePair3(PacketBytes packet);        // 0xA3 stamina
void HandleCombatantConfirmed(PacketBytes packet); // 0xAA
void HandlePacketBB(PacketBytes packet);           // 0xBB

extern StatusRecord g_statusRecord;

struct SkillTables {
    static constexpr int kSkillCount = 50;
    static constexpr int kMaxNameLength = 80;
    struct Name {
        char text[kMaxNameLength + 1] = {};
        std::uint8_t usable = 0;
    };
    SkillValue values[kSkillCount];
    Name names[kSkillCount];
    int nameCount = 0;
};
extern SkillTables g_skills;

struct CombatState {
    // The player's combatant (0x30), kept by serial: null once it has left the world.
    std::uint32_t combatantSerial = 0;
    // The mobile the player turns to in war mode (0x2F's defender).
    std::uint32_t faceSerial = 0;
    // The attack target (0xAA); drawn in its notoriety hue.
    std::uint32_t attackTarget = 0;
};
extern CombatState g_combat;

// The combatant object, or null.
CDynamicObj* GetCombatant();
// No combatant and no attack target (world reset).
void ResetCombatState();
