/*
 * Gives the world model replaceable services: each getter returns the installed object or a static
 * default, so callers need no null check. Radar changes collect in one flag until the next
 * rebuild, and packets go to the sink if one is set, otherwise to the socket.
 */
#include "world/WorldSeams.h"

#include "core/MemoryManager.h"
#include "gumps/Gump.h"
#include "net/ClientSock.h"

namespace {

WorldWindows g_defaultWindows;
WorldLight g_defaultLight;
WorldSound g_defaultSound;
WorldWindows* g_windows = nullptr;
WorldLight* g_light = nullptr;
WorldSound* g_sound = nullptr;
PacketSink g_sink = nullptr;
bool g_radarMarked = false;

} // namespace

void WorldWindows::DeleteGump(CGump* gump) {
    if (gump && MemoryManager::isLive(gump)) delete gump;
}

WorldWindows& GetWorldWindows() { return g_windows ? *g_windows : g_defaultWindows; }
WorldLight& GetWorldLight() { return g_light ? *g_light : g_defaultLight; }
WorldSound& GetWorldSound() { return g_sound ? *g_sound : g_defaultSound; }
void SetWorldWindows(WorldWindows* windows) { g_windows = windows; }
void SetWorldLight(WorldLight* light) { g_light = light; }
void SetWorldSound(WorldSound* sound) { g_sound = sound; }

void MarkRadarChanged() { g_radarMarked = true; }

void RebuildMarkedRadar() {
    if (!g_radarMarked) return;
    // Cleared before the call, so a change marked during the rebuild is kept for the next one.
    g_radarMarked = false;
    GetWorldWindows().RebuildRadar();
}

void SendWorldPacket(std::span<std::uint8_t> packet) {
    if (packet.empty()) return;
    if (g_sink)
        g_sink(packet);
    else if (g_pClientSock)
        g_pClientSock->Send(packet);
}

void SetWorldPacketSink(PacketSink sink) { g_sink = sink; }

void SendSerialRequest(int (*build)(std::span<std::uint8_t>, std::uint32_t), std::uint32_t serial) {
    std::uint8_t packet[16];
    const int length = build(std::span<std::uint8_t>(packet), serial);
    // A zero or negative length becomes an empty span, which SendWorldPacket() drops.
    SendWorldPacket({packet, static_cast<std::size_t>(length > 0 ? length : 0)});
}
