#pragma once
// The extended command 0xBF, one id for several small commands chosen by a 16-bit subcommand: walk
// keys, the help mail, closing a server gump, the party and the facet number; and the senders of
// its party and combat subcommands. Each sender goes out on the game connection.
#include "net/PacketManager.h"

#include <cstdint>
#include <span>
#include <string_view>

void HandleExtendedCommand(std::span<const std::uint8_t> packet); // 0xBF

// The world-edit packets, which this client consumes without effect.
void HandleWorldEditVersion(std::span<const std::uint8_t> packet);  // 0x3E
void HandleWorldEditStatics(std::span<const std::uint8_t> packet);  // 0x3F
void HandleWorldEditMapBlock(std::span<const std::uint8_t> packet); // 0x40
void HandleWorldEditTileData(std::span<const std::uint8_t> packet); // 0x41
void HandleWorldEditObject(std::span<const std::uint8_t> packet);   // 0x42
void HandleWorldEdit43(std::span<const std::uint8_t> packet);       // 0x43
void HandleWorldEdit44(std::span<const std::uint8_t> packet);       // 0x44
void HandleWorldEdit45(std::span<const std::uint8_t> packet);       // 0x45
void HandleWorldEdit5C(std::span<const std::uint8_t> packet);       // 0x5C
void HandleWorldEditMulti(std::span<const std::uint8_t> packet);    // 0x92
void HandleWorldEditData(std::span<const std::uint8_t> packet);     // 0x94
// 0xBF/6, the reader at the party op (offset 5).
void HandlePartyCommand(PacketReader& reader);

// Serial 0 lets the server ask for the member with a target cursor.
void SendPartyAddMember(std::uint32_t serial);
void SendPartyRemoveMember(std::uint32_t serial);
void SendPartyPrivateMessage(std::u16string_view text, std::uint32_t serial);
void SendPartyMessage(std::u16string_view text);
// The player's may-loot-me flag.
void SendPartyLootPermission();
// To the inviting leader; then the may-loot-me flag.
void SendPartyAccept();
void SendPartyDecline();
void SendWrestlingDisarm();
void SendWrestlingStun();
// 0 for the left mouse button, 1 for the right.
void SendQuestArrowClick(std::uint8_t button);
