#pragma once
// Which handler each incoming packet id goes to. Handlers are listed in DispatchTable.cpp, one line
// each; an id without a handler is logged and skipped.
#include <cstdint>
#include <span>

// Takes one complete packet; read it with PacketReader, which never reads past its end.
using PacketHandler = void (*)(std::span<const std::uint8_t> packet);

// Ids the dispatcher hands to handlers; the ids below are consumed without effect.
inline constexpr unsigned kFirstDispatchedId = 0x11;

// Consumes a packet without effect and without a log line.
void IgnorePacket(std::span<const std::uint8_t> packet);

PacketHandler GetPacketHandler(std::uint8_t id);
// Replaces the handler of a dispatched id and returns the previous one (null outside the range).
PacketHandler SetPacketHandler(std::uint8_t id, PacketHandler handler);
