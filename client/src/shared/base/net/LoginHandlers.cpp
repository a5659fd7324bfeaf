#include "net/LoginHandlers.h"

#include "core/CApp.h"
#include "core/CharacterFolder.h"
#include "core/Config.h"
#include "core/HWProfile.h"
#include "core/LanguageManager.h"
#include "core/QXReport.h"
#include "core/Utilities.h"
#include "core/WinApp.h"
#include "gumps/GumpManager.h"
#include "gumps/MapGump.h"
#include "gumps/InputWindow.h"
#include "gumps/TextManager.h"
#include "login/FrontEnd.h"
#include "login/FrontEndLists.h"
#include "net/ClientSock.h"
#include "net/PacketBuilders.h"
#include "net/PacketManager.h"
#include "render/DirtyRect.h"
#include "render/Surfaces.h"
#include "render/UnicodeFont.h"
#include "world/MapManager.h"
#include "world/Mobiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kRelayAttempts = 3;
constexpr const char* kServersDown =
    "The Quendaro Online servers are currently down.  Please try again in a few moments.";
constexpr const char* kServerFull =
    "The server you have selected is full, sorry for the inconvenience.  Please use another server or try again "
    "later.";
constexpr const char* kCannotAttach =
    "The client could not attach to the game server. It must have been taken down, please wait a few minutes and "
    "try again.";

// A fixed text field of the packet, cut to at most keep characters, into out (zero-filled).
template <std::size_t N>
void readText(PacketReader& r, std::size_t fieldSize, std::size_t keep, char (&out)[N]) {
    static_assert(N > 0);
    std::memset(out, 0, N);
    const auto field = r.GetPtr(fieldSize);
    const std::size_t limit = std::min({keep, N - 1, field.size()});
    for (std::size_t i = 0; i < limit && field[i] != 0; ++i) out[i] = static_cast<char>(field[i]);
}

// Sends the system information when no profile is stored or the stored one differs.
void sendSystemInfo() {
    HWProfile current, stored;
    HWProfile::Collect(&current);
    if (HWProfile::Load(&stored) && ServerInfoEquals(current, stored)) return;
    std::uint8_t packet[149];
    if (g_pClientSock && BuildSystemInfo(packet, current) > 0) g_pClientSock->Send(packet);
    HWProfile::Save(&current);
}

void storeLoginKey(std::uint8_t key) {
    cfg::NextLoginKey = key;
    char text[8];
    std::snprintf(text, sizeof text, "%d", key);
    saveConfigDirective(ConfigKey::NextLoginKey, text);
}

// No shard to offer: the box waits on the login panel and the connection goes without a loss report.
void serversDown() {
    CloseWaitingGump();
    ShowFrontEndMessage(kServersDown, g_pAcctLoginGump, false);
    g_bConnectionExpected = false;
    if (g_pClientSock) g_pClientSock->Close();
}

// The local zone in hours from UTC (the hardware profile's bias is UTC minus local).
int localTimeZone() { return -g_timeZoneBiasHours; }

void sendPacket(std::span<std::uint8_t> packet, int length) {
    if (g_pClientSock && length > 0) g_pClientSock->Send(packet);
}

// The world-entry requests the server expects, in order.
void sendEntryRequests(std::uint32_t serial) {
    std::uint8_t packet[64];
    if (cfg::ShowTips) sendPacket(packet, BuildTipRequest(packet, static_cast<std::uint16_t>(cfg::LastTip), 1));
    if (cfg::EnableMessenger) sendPacket(packet, BuildPacketBB(packet, serial));
    sendPacket(packet, BuildStatusRequest(packet, 5, serial));
    {
        PacketWriter w(packet, 0xBD);
        w.PutTerminated(kClientVersion);
        sendPacket(packet, w.Finish());
    }
    int width = 640, height = 480;
    if (std::sscanf(cfg::GamePlayWindowSize, "%dx%d", &width, &height) != 2) width = 640, height = 480;
    {
        PacketWriter w(packet, 0xBF);
        w.PutShort(5);
        w.PutLong(static_cast<std::uint32_t>(width));
        w.PutLong(static_cast<std::uint32_t>(height));
        sendPacket(packet, w.Finish());
    }
    {
        PacketWriter w(packet, 0xBF);
        w.PutShort(11);
        const char* code = LanguageManager::getUserLanguageCodeString();
        char three[3] = {};
        for (std::size_t i = 0; code && i < 3 && code[i]; ++i) three[i] = code[i];
        w.PutBytes(three, 3);
        sendPacket(packet, w.Finish());
    }
}

} // namespace

bool ServerInfoEquals(const HWProfile& a, const HWProfile& b) {
    const unsigned slower = std::min(a.processorClock, b.processorClock);
    const unsigned faster = std::max(a.processorClock, b.processorClock);
    return a.processorType == b.processorType && (faster - slower) * 4 <= slower &&
           a.totalRAMInMB == b.totalRAMInMB && a.largestPartitionInMB == b.largestPartitionInMB &&
           a.timeZoneBias == b.timeZoneBias &&
           std::strncmp(a.szVideoCardDescrip1, b.szVideoCardDescrip1, 32) == 0 &&
           std::strncmp(a.szVideoCardDescrip2, b.szVideoCardDescrip2, 32) == 0 &&
           std::strncmp(a.szModemManufacturer, b.szModemManufacturer, 32) == 0 &&
           std::strncmp(a.szModemDescrip, b.szModemDescrip, 32) == 0;
}

void HandleServerList(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint8_t key = r.GetByte();
    const unsigned announced = r.GetShort();
    if (PacketMalformed(r, "HandleServerList")) return;
    sendSystemInfo();
    SetLoginTitle();
    storeLoginKey(key);
    // The count may claim more entries than the packet holds, or than the list can show.
    constexpr int kEntryBytes = 40;
    const unsigned held = static_cast<unsigned>(r.Remaining()) / kEntryBytes;
    const unsigned count = std::min({announced, held, static_cast<unsigned>(ServerTable::kMaxServers)});
    if (count < announced)
        QXReport::warning("HandleServerList: %u servers announced, %u taken.\n", announced, count);
    if (count == 0) return serversDown();

    const int local = localTimeZone();
    g_serverTable.entries.assign(count, ServerEntry{});
    for (ServerEntry& e : g_serverTable.entries) {
        e.id = r.GetShort();
        readText(r, 32, 15, e.name);
        e.percentFull = r.GetByte();
        e.timeZone = static_cast<std::int8_t>(r.GetByte());
        e.address = r.GetLong();
        e.timeZoneDistance = TimeZoneDistance(e.timeZone, local);
    }
    CloseWaitingGump();
    DeleteScreen(g_pLoginGump);
    ShowScreen(g_pAcctLoginGump, false);

    // The table itself takes the first order; the sort buttons start from it.
    const std::vector<int> order = OrderServers(g_serverTable, ServerSortKey::TimeZone);
    std::vector<ServerEntry> sorted;
    for (int i : order) sorted.push_back(g_serverTable.entries[static_cast<std::size_t>(i)]);
    g_serverTable.entries = std::move(sorted);
    std::vector<int> identity(count);
    for (unsigned i = 0; i < count; ++i) identity[i] = static_cast<int>(i);
    OpenShardScreen(identity);
}

void HandleServerRelay(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t address = r.GetLong();
    const std::uint16_t port = r.GetShort();
    const std::uint32_t key = r.GetLong();
    if (PacketMalformed(r, "HandleServerRelay")) return;
    LoginSeed = key;
    if (address == 0) {
        CloseWaitingGump();
        ShowFrontEndMessage(kServerFull, g_pAcctLoginGump, false);
        g_bConnectionExpected = g_bOnGameServer = false;
        if (g_pClientSock) g_pClientSock->Close();
        return;
    }
    SetLoginTitle("Connecting...");

    CClientSock* current = g_pClientSock;
    if (!current || address != current->LocalAddress()) {
        auto* next = new CClientSock;
        bool connected = false;
        for (int i = 0; i < kRelayAttempts && !connected; ++i) connected = next->Connect(address, port) == 1;
        if (!connected) {
            CloseWaitingGump();
            CGumpManager::ShowWaitingGump(kCannotAttach, nullptr, false, false);
            delete next;
            // The login connection is still in its poll; it goes once that has returned.
            if (current) CClientSock::Retire(current);
            g_pClientSock = new CClientSock;
            g_bConnectionExpected = g_bOnGameServer = false;
            return;
        }
        if (current) {
            current->Close();
            delete g_pOldClientSock;
            g_pOldClientSock = current;
        }
        g_pClientSock = next;
    }

    CClientSock* game = g_pClientSock;
    game->SetGameConnection(true);
    std::uint8_t login[65];
    PacketWriter w(login, 0x91);
    w.PutLong(key);
    w.PutText(CApp::acctID, 30);
    w.PutText(CApp::acctPassword, 30);
    if (w.Finish() > 0) game->Send(login);
    g_bOnGameServer = true;
    game->SetGameMode(true);
}

void HandleEnterWorld(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t serial = r.GetLong();
    r.GetLong();
    const std::uint16_t body = r.GetShort();
    const int x = r.GetShort();
    const int y = r.GetShort();
    const int z = static_cast<std::int16_t>(r.GetShort());
    const std::uint8_t direction = r.GetByte();
    const int map = r.GetByte();
    r.GetLong();
    MapArea area;
    area.left = r.GetShort();
    area.top = r.GetShort();
    area.width = r.GetShort();
    area.height = r.GetShort();
    if (PacketMalformed(r, "HandleEnterWorld")) return;

    delete g_pOldClientSock;
    g_pOldClientSock = nullptr;
    const std::string title = std::string(CApp::name) + " (" + ShardName + ")";
    CWinApp::SetTitle(title.c_str());
    MapManager::area = area;
    if (pPlayerObject) {
        CPlayerMobile* p = pPlayerObject;
        p->serial = serial;
        for (std::int32_t& stat : p->rememberedStats) stat = -1;
        p->graphic = body & 0x3FFF;
        CApp::ResetWorld();
        p->direction = direction;
        p->drawZ = z;
        p->AddToWorld(x, y, z);
    } else {
        CApp::ResetWorld();
    }
    MapManager::SetPlayerPosition(x, y, z, map);

    CloseWaitingGump();
    DeleteScreen(g_pLoginGump);
    CloseCreationScreens();
    // The slot list's character passwords are not needed once a character plays.
    g_characterSlots.Clear();
    TextManager::AddSystemMessage(0, 3, "Welcome to Quendaro Online!");
    CApp::ClearBackBuffer();
    g_bInWorld = true;
    sendEntryRequests(serial);
}

void HandleLoginComplete(PacketBytes) {
    // A creation screen that is still open goes; its waiting box reloads when it closes.
    CloseCreationScreens();
    ReloadConfigAndDesktop();
}

void ReloadConfigAndDesktop() {
    CApp::readConfig("qx.cfg", true);
    CApp::LoadMacros();
    g_bLoggedIn = true;
    if (g_pInputWindow) g_pInputWindow->Redraw();
    CMapGump::RebuildEdgeGumps();
    if (pPlayerObject) pPlayerObject->UpdateDrawZ();
    if (cfg::FullScreen != IsFullScreenActive()) {
        SetFullScreen(cfg::FullScreen);
        CApp::readConfig("qx.cfg", true);
    } else {
        CGumpManager::RebuildDC();
    }
    DirtyRect_All();
}

void HandleFeatureFlags(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint16_t flags = r.GetShort();
    if (PacketMalformed(r, "HandleFeatureFlags")) return;
    SetFeatureFlags(flags & 1u);
}

void HandleVersionRequest(PacketBytes) {
    std::uint8_t packet[16];
    PacketWriter w(packet, 0xBD);
    w.PutTerminated(kClientVersion);
    sendPacket(packet, w.Finish());
}

void HandleAssistVersion(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t value = r.GetLong();
    if (PacketMalformed(r, "HandleAssistVersion")) return;
    std::uint8_t answer[20];
    PacketWriter w(answer, 0xBE);
    w.PutLong(value);
    w.PutTerminated(kClientVersion);
    sendPacket(answer, w.Finish());
}
