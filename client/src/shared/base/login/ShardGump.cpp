/*
 * Lets the player pick the shard to play on and sends the pick to the server. The constructor
 * settles on a preselected id; Enter, Next and Choose all act on it and end in ChooseShard, which
 * has SelectShard store and send it and then deletes the screen. Leaving returns to a newly opened
 * main menu instead. The sort functions rebuild a server list from g_serverTable in the wanted
 * order.
 */
#include "login/ShardGump.h"

#include "core/CharacterFolder.h"
#include "core/Config.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/InputControlGump.h"
#include "gumps/MouseManager.h"
#include "gumps/ScrollChoiceGump.h"
#include "login/CharCreateInfo.h"
#include "login/FrontEnd.h"
#include "login/FrontEndLists.h"
#include "login/MainMenuGump.h"
#include "net/ClientSock.h"
#include "net/PacketBuilders.h"
#include "net/ServerPing.h"

#include <cstdio>

namespace {

constexpr int kLabelHue = 1153;

bool named(const ServerEntry& e) { return e.name[0] != '\0'; }

// The first entry with the id that has a name, or null.
const ServerEntry* namedEntry(int id) {
    for (const ServerEntry& e : g_serverTable.entries)
        if (e.id == id && named(e)) return &e;
    return nullptr;
}

void addLabel(CGump* parent, const char* text, int x, int y, int w) {
    auto* label = new CInputControlGump(x, y, parent, w, 30, CInputControlGump::Choice, 63, 9, kLabelHue, false, false,
                                        false);
    label->SetText(text);
    label->AddToParent(parent);
}

ShardGump* screen() { return g_pShardGump && QX_VALID(g_pShardGump) ? static_cast<ShardGump*>(g_pShardGump) : nullptr; }

// Rebuilds the list's rows in the order of key and marks the first.
void sortList(CGump* g, ServerSortKey key, int marker) {
    if (!g || !QX_VALID(g)) return;
    auto* list = static_cast<CScrollChoiceGump*>(g);
    // The pings have to be requested before OrderServers sorts by them.
    if (key == ServerSortKey::Ping) PingServers();
    list->Clear();
    for (int i : OrderServers(g_serverTable, key)) {
        const ServerEntry& e = g_serverTable.entries[static_cast<std::size_t>(i)];
        // The row carries the server's id, not its place in the table, so it stays right in any
        // order.
        list->AddItem(e.id, named(e) ? e.name : "Unknown Server", 0);
    }
    // Each sort order has its own mark, 0 to 2, holding the id of its first server, or -1 when the
    // list is empty.
    list->rankMarks[marker] = list->count > 0 ? list->ids[0] : -1;
    list->Render();
}

} // namespace

ShardGump::ShardGump() : CGump(0, 0, nullptr, 1, 640, 480) {
    name = "shard gump";
    stride = width;
    MakeFrame(0);
    CGumpManager::SetTextFocus(this);

    const ServerEntry* last = namedEntry(cfg::LastServerID);
    if (last) cfg::LastServerID = last->id;
    // The last used shard wins if it is still in the table under a name; otherwise the first entry
    // is taken, or 0 when the table is empty.
    preselectedId = last ? last->id : g_serverTable.count() > 0 ? g_serverTable.entries[0].id : 0;
    const ServerEntry* pre = g_serverTable.Find(preselectedId);
    std::snprintf(preselectedName, sizeof preselectedName, "%s", pre ? pre->name : "");

    serverList = new CScrollChoiceGump(this, 3500, 150, 90, 400, 316, nullptr, true);
    serverList->AddToParent(this);
    AddFrontEndButton(this, 150, 390, 1417, 1417, 1417, CGump::kNoToolTip, nullptr); // decoration, no action
    chooseButton = AddFrontEndButton(this, 160, 400, 5608, 5610, 5609, 100015, OnShardChooseButton);
    addLabel(this, preselectedName, 240, 418, 160);
    nextButton = AddFrontEndButton(this, 610, 445, 5540, 5542, 5541, 100019, OnShardNextButton);
    backButton = AddFrontEndButton(this, 586, 445, 5537, 5539, 5538, 100018, LeaveShardChoice);
    addLabel(this, "Select which shard to play on:", 230, 60, 300);
}

ShardGump::~ShardGump() {
    if (g_pShardGump == this) g_pShardGump = nullptr;
    FreeFrames("shard frame0 pBMP", "shard framedata");
}

bool ShardGump::IsPointInside(int px, int py) {
    // Reaches past the 640 x 480 bitmap so that it covers an 800 x 600 view too.
    return px >= 0 && py >= 0 && px < width + 200 && py < height + 150;
}

void ShardGump::OnLButtonUp(int, int) { MouseManager::SetCapture(nullptr); }

void ShardGump::OnKey(int key) {
    // 13 is the Enter key's code.
    if (key == 13) OnEnterKey();
}

void ShardGump::OnEnterKey() { ChooseShard(preselectedId); }

void ShardGump::ChooseShard(int id) {
    SelectShard(id);
    // The list closes with a choice made, whichever way it was made: the relay is awaited.
    if (serverList) serverList->closedWithoutChoice = 0;
    // Deletes the object it runs on, so neither this method nor its callers may use the screen
    // afterwards.
    CGumpManager::DeleteGump(this);
}

void ShardGump::ChooseSelected() {
    // Unlike Next and Enter, Choose does nothing when the id has no named entry.
    if (namedEntry(preselectedId)) ChooseShard(preselectedId);
}

// An id without a named entry leaves ShardName as it was, but is still saved, sent and recorded.
// The packet goes out only when there is a socket and the builder returned a length above 0.
void SelectShard(int id) {
    if (const ServerEntry* e = namedEntry(id)) std::snprintf(ShardName, sizeof ShardName, "%s", e->name);
    cfg::LastServerID = id;
    char text[16];
    std::snprintf(text, sizeof text, "%d", id);
    saveConfigDirective(ConfigKey::LastServerID, text);
    std::uint8_t packet[3];
    if (g_pClientSock && BuildSelectServer(packet, static_cast<std::uint16_t>(id)) > 0) g_pClientSock->Send(packet);
    g_creationRecord.shard = static_cast<std::uint8_t>(id);
}

void OnShardNextButton(CGump*) {
    if (ShardGump* s = screen()) {
        s->visible = 0;
        s->ChooseShard(s->preselectedId);
    }
}

void OnShardChooseButton(CGump*) {
    if (ShardGump* s = screen()) {
        s->visible = 0;
        s->ChooseSelected();
    }
}

void LeaveShardChoice(CGump*) {
    DeleteScreen(g_pShardGump);
    // The old main menu is removed first, so that OpenMainMenu starts without one.
    DeleteScreen(g_pMainMenuGump);
    OpenMainMenu();
}

void SortServersByTimeZone(CGump* list) { sortList(list, ServerSortKey::TimeZone, 0); }
void SortServersByLoad(CGump* list) { sortList(list, ServerSortKey::Load, 1); }
void SortServersByPing(CGump* list) { sortList(list, ServerSortKey::Ping, 2); }
