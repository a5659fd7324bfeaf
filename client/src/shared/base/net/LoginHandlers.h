#pragma once
// Handlers of the login, shard-choice and character-list packets, from the server list to the
// server's confirmation that the login is complete.
#include <cstdint>
#include <span>

struct HWProfile;

using PacketBytes = std::span<const std::uint8_t>;

void HandleEnterWorld(PacketBytes packet);            // 0x1B
void HandleLoginError(PacketBytes packet);            // 0x53
void HandleLoginComplete(PacketBytes packet);         // 0x55
void HandleCharacterList(PacketBytes packet);         // 0x81
void HandleLoginDenied(PacketBytes packet);           // 0x82
void HandleDeleteRefused(PacketBytes packet);         // 0x85
void HandleCharacterListUpdate(PacketBytes packet);   // 0x86
void HandleServerRelay(PacketBytes packet);           // 0x8C
void HandleServerList(PacketBytes packet);            // 0xA8
void HandleCharacterListCities(PacketBytes packet);   // 0xA9
void HandleFeatureFlags(PacketBytes packet);          // 0xB9
void HandleVersionRequest(PacketBytes packet);        // 0xBD
void HandleAssistVersion(PacketBytes packet);         // 0xBE

// Reads the configuration and macros again, loads the saved desktop and centres the view.
void ReloadConfigAndDesktop();
// Two system-information records describe the same machine: processor clocks within 25 percent
// of the smaller one; processor count and the two last fields are not compared.
bool ServerInfoEquals(const HWProfile& a, const HWProfile& b);

// The client version the server asks for.
inline constexpr const char* kClientVersion = "2.0.0";
