#include "net/DispatchTable.h"

#include "net/PacketManager.h"

#include <array>

void IgnorePacket(std::span<const std::uint8_t>) {}

namespace {

struct HandlerEntry {
    std::uint8_t id;
    PacketHandler handler;
};

// One line per handler, in id order. Packet 0x33 (grouping) is the connection's own.
constexpr HandlerEntry kHandlers[] = {
    {0x69, &IgnorePacket},
    {0x6A, &IgnorePacket},
    {0x73, &IgnorePacket},
    {0xC3, &IgnorePacket},
    {0xC4, &IgnorePacket},
};

std::array<PacketHandler, kPacketIdCount> makeTable() {
    std::array<PacketHandler, kPacketIdCount> table{};
    for (const HandlerEntry& e : kHandlers) table[e.id] = e.handler;
    return table;
}

std::array<PacketHandler, kPacketIdCount> g_table = makeTable();

bool dispatched(std::uint8_t id) { return id >= kFirstDispatchedId && IsKnownPacketId(id); }

} // namespace

PacketHandler GetPacketHandler(std::uint8_t id) { return dispatched(id) ? g_table[id] : nullptr; }

PacketHandler SetPacketHandler(std::uint8_t id, PacketHandler handler) {
    if (!dispatched(id)) return nullptr;
    PacketHandler previous = g_table[id];
    g_table[id] = handler;
    return previous;
}
