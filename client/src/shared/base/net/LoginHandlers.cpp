/*
 * Takes the player from the account login to the world: server packets become shard and character
 * tables, screens, message boxes and answers. Most handlers read their fields, leave on a
 * malformed packet, and only then change shared state such as the client socket, the slot and
 * server tables and the connection flags. The usual path is a server list, a relay that swaps
 * sockets and sends the game login, a character list, world entry, and a login-complete packet
 * that reloads configuration and desktop. g_bOnGameServer, set by the relay, decides how a
 * combined character list is read.
 */
#include "net/LoginHandlers.h"

#include "core/CApp.h"
#include "core/CharacterFolder.h"
#include "core/Config.h"
#include "core/HWProfile.h"
#include "core/LanguageManager.h"
#include "core/QXReport.h"
#include "core/Utilities.h"
#include "core/WinApp.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/MapGump.h"
#include "render/CircleTrans.h"
#include "render/GraphicManager.h"
#include "gumps/InputWindow.h"
#include "gumps/TextManager.h"
#include "gumps/ScrollChoiceGump.h"
#include "gumps/ServerWindowLimits.h"
#include "gumps/WaitingGump.h"
#include "login/ButtonCallbacks.h"
#include "login/FrontEnd.h"
#include "login/LogOut.h"
#include "login/LoginGump.h"
#include "login/MainMenuGump.h"
#include "login/FrontEndLists.h"
#include "net/ClientSock.h"
#include "net/HandlerSeams.h"
#include "net/PacketBuilders.h"
#include "net/PacketManager.h"
#include "render/DirtyRect.h"
#include "render/DrawManager.h"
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
// Serves two places: the relay, once its attempts to connect have failed, and HandleLoginError,
// for codes that have no text of their own.
constexpr const char* kCannotAttach =
    "The client could not attach to the game server. It must have been taken down, please wait a few minutes and "
    "try again.";

// A fixed text field of the packet, cut to at most keep characters, into out (zero-filled).
template <std::size_t N>
void readText(PacketReader& r, std::size_t fieldSize, std::size_t keep, char (&out)[N]) {
    static_assert(N > 0);
    std::memset(out, 0, N);
    const auto field = r.GetPtr(fieldSize);
    // N - 1 keeps the last zero of out as terminator, and field.size() covers a field shorter than
    // asked for. The whole field is taken from the reader whatever keep says, so the next read
    // starts after it.
    const std::size_t limit = std::min({keep, N - 1, field.size()});
    for (std::size_t i = 0; i < limit && field[i] != 0; ++i) out[i] = static_cast<char>(field[i]);
}

// Sends the system information when no profile is stored or the stored one differs.
void sendSystemInfo() {
    HWProfile current, stored;
    HWProfile::Collect(&current);
    // When Load fails, the comparison is skipped and the information is sent. A processor clock
    // that moved a little still counts as equal, see ServerInfoEquals.
    if (HWProfile::Load(&stored) && ServerInfoEquals(current, stored)) return;
    std::uint8_t packet[149];
    if (g_pClientSock && BuildSystemInfo(packet, current) > 0) g_pClientSock->Send(packet);
    HWProfile::Save(&current);
}

void storeLoginKey(std::uint8_t key) {
    cfg::NextLoginKey = key;
    // The key is one byte, so its text is at most "255" and fits with its terminator.
    char text[8];
    std::snprintf(text, sizeof text, "%d", key);
    saveConfigDirective(ConfigKey::NextLoginKey, text);
}

// No shard to offer: the box waits on the login panel and the connection goes without a loss report.
void serversDown() {
    CloseWaitingGump();
    ShowFrontEndMessage(kServersDown, g_pAcctLoginGump, false);
    // Cleared before EndStream, so that the stream already counts as no longer expected when it
    // ends.
    g_bConnectionExpected = false;
    if (g_pClientSock) g_pClientSock->EndStream();
}

CLoginGump* characterList() {
    // The global may still hold a gump that has been deleted, so isLive is asked before the cast.
    // Callers take null to mean that no character list is open.
    return g_pLoginGump && MemoryManager::isLive(g_pLoginGump) ? static_cast<CLoginGump*>(g_pLoginGump) : nullptr;
}

// The five slots of a character-list packet into the slot table (names and passwords cut at 29),
// each named one onto the list when there is one.
void readSlots(PacketReader& r, std::uint8_t count, CLoginGump* list) {
    g_characterSlots.Clear();
    // The count is capped at the five slots of the table, but the loop below reads all five
    // whatever it says. The packet carries 5 * 60 = 300 bytes of slots in every case, and the
    // reader must stand after them for what follows.
    g_characterSlots.count = std::min<int>(count, 5);
    for (int slot = 0; slot < 5; ++slot) {
        CharacterSlot& c = g_characterSlots.slots[slot];
        readText(r, 30, 29, c.name);
        readText(r, 30, 29, c.password);
        if (list && c.name[0]) list->AddCharacter(c.name, c.password, slot);
    }
}

// The start cities: "city: building" with the server's index, at most as many as the packet holds.
void readCities(PacketReader& r) {
    // One index byte and two text fields of 31 bytes. With 9 cities announced and 200 bytes left,
    // 200 / 63 = 3 are read.
    constexpr int kCityBytes = 63;
    const unsigned announced = r.GetByte();
    const unsigned held = static_cast<unsigned>(r.Remaining()) / kCityBytes;
    const unsigned count = std::min({announced, held, static_cast<unsigned>(StartCityTable::kMaxCities)});
    g_startCities.cities.assign(count, StartCity{});
    for (StartCity& c : g_startCities.cities) {
        c.index = r.GetByte();
        char city[31], building[31];
        readText(r, 31, 30, city);
        readText(r, 31, 30, building);
        std::snprintf(c.text, sizeof c.text, "%s: %s", city, building);
    }
}

// Runs of equal city names go, as blocks, into a random order.
void shuffleCityRuns() {
    // Only neighbours with the same name, the text before the colon, share a run: cities A, A, B,
    // A give the three blocks AA, B and A. The order inside a block is kept.
    std::vector<std::vector<StartCity>> runs;
    for (const StartCity& c : g_startCities.cities) {
        const auto name = [](const StartCity& s) { return std::string(s.text, std::strcspn(s.text, ":")); };
        if (runs.empty() || name(runs.back().front()) != name(c)) runs.emplace_back();
        runs.back().push_back(c);
    }
    // Fisher-Yates from the last block down: each is swapped with one at an index picked by
    // Random(i + 1). With no cities i starts at -1 and the loop does not run.
    for (int i = static_cast<int>(runs.size()) - 1; i > 0; --i) std::swap(runs[static_cast<std::size_t>(i)], runs[static_cast<std::size_t>(Random(i + 1))]);
    g_startCities.cities.clear();
    for (const auto& run : runs) g_startCities.cities.insert(g_startCities.cities.end(), run.begin(), run.end());
}

// A new character list from the packet's slots: shown, or straight to character creation when it
// holds none. The combined list of 0x81 carries shards between the slots and the cities.
void showCharacterList(PacketReader& r, std::uint8_t count, bool withServers) {
    SetLoginTitle();
    DeleteScreen(g_pLoginGump);
    auto* list = new CLoginGump;
    g_pLoginGump = list;
    list->AddToParent(nullptr);
    // Hidden while it is filled, so that an empty list is never shown before character creation
    // takes over.
    list->visible = 0;
    readSlots(r, count, list);
    // Each shard entry is 17 bytes, an id and a 16-byte name. They are skipped here because the
    // shard is already chosen, but the cities can only be read from behind them.
    if (withServers) r.GetPtr(static_cast<std::size_t>(r.GetByte()) * 17);
    readCities(r);
    CloseWaitingGump();
    ShowScreen(g_pAcctLoginGump, false);
    if (list->count == 0)
        OnNewCharacterButton(list);
    else
        list->visible = 1;
}

// The local zone in hours from UTC (the hardware profile's bias is UTC minus local).
int localTimeZone() { return -g_timeZoneBiasHours; }

// The length only decides whether to send: zero or less, from a builder that made no packet, sends
// nothing. The span handed to Send is the whole buffer.
void sendPacket(std::span<std::uint8_t> packet, int length) {
    if (g_pClientSock && length > 0) g_pClientSock->Send(packet);
}

// The world-entry requests the server expects, in order.
void sendEntryRequests(std::uint32_t serial) {
    // One buffer serves all the requests, so each must be sent before the next is built.
    std::uint8_t packet[64];
    if (cfg::ShowTips) sendPacket(packet, BuildTipRequest(packet, static_cast<std::uint16_t>(cfg::LastTip), 1));
    if (cfg::EnableMessenger) sendPacket(packet, BuildPacketBB(packet, serial));
    sendPacket(packet, BuildStatusRequest(packet, 5, serial));
    // The list that answers it on entering the world opens no window.
    GetSkillsWindow().SetOpenOnSkillList(false);
    {
        PacketWriter w(packet, 0xBD);
        w.PutTerminated(kClientVersion);
        sendPacket(packet, w.Finish());
    }
    int width = 640, height = 480;
    // Both numbers must be read, else both go back to the default. Text such as "800x" sets only
    // the width and would otherwise leave a mixed 800 by 480.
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
        // Exactly three bytes go out, without a terminator. A two-letter code is filled up with a
        // zero, and a null code sends three zeros.
        char three[3] = {};
        for (std::size_t i = 0; code && i < 3 && code[i]; ++i) three[i] = code[i];
        w.PutBytes(three, 3);
        sendPacket(packet, w.Finish());
    }
}

} // namespace

bool ServerInfoEquals(const HWProfile& a, const HWProfile& b) {
    // Clocks count as equal while they differ by at most a quarter of the slower one, so a
    // measurement that varies does not send the profile again. 2000 and 2500 match (500 * 4 <=
    // 2000); 2000 and 2501 do not (2004 > 2000).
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
    // Checked before anything is sent or stored, so a packet too short for its key and count
    // changes nothing.
    if (PacketMalformed(r, "HandleServerList")) return;
    sendSystemInfo();
    SetLoginTitle();
    storeLoginKey(key);
    // The count may claim more entries than the packet holds, or than the list can show.
    constexpr int kEntryBytes = 40;
    // An entry is 2 + 32 + 1 + 1 + 4 = 40 bytes. Whole entries only: 100 bytes left hold 2, and
    // the count taken is the smallest of the three limits.
    const unsigned held = static_cast<unsigned>(r.Remaining()) / kEntryBytes;
    const unsigned count = std::min({announced, held, static_cast<unsigned>(ServerTable::kMaxServers)});
    if (count < announced)
        QXReport::warning("HandleServerList: %u servers announced, %u taken.\n", announced, count);
    // The system information has been sent and the login key stored by now, even when there is no
    // shard to offer.
    if (count == 0) return serversDown();

    const int local = localTimeZone();
    g_serverTable.entries.assign(count, ServerEntry{});
    for (ServerEntry& e : g_serverTable.entries) {
        e.id = r.GetShort();
        // The field takes 32 bytes in the packet, but only 15 characters are kept.
        readText(r, 32, 15, e.name);
        e.percentFull = r.GetByte();
        // The zone is a signed byte: 0xFB is -5, west of UTC.
        e.timeZone = static_cast<std::int8_t>(r.GetByte());
        e.address = r.GetLong();
        e.timeZoneDistance = TimeZoneDistance(e.timeZone, local);
    }
    CloseWaitingGump();
    DeleteScreen(g_pLoginGump);
    ShowScreen(g_pAcctLoginGump, false);

    // The table itself takes the first order; the sort buttons start from it.
    const std::vector<int> order = OrderServers(g_serverTable, ServerSortKey::TimeZone);
    // The order holds indices into the old table, so the sorted entries are gathered apart and
    // moved in afterwards. An order of 2, 0, 1 puts old entry 2 first; from then on the plain
    // order 0, 1, 2 is the sorted one, and that is what the shard screen gets.
    std::vector<ServerEntry> sorted;
    for (int i : order) sorted.push_back(g_serverTable.entries[static_cast<std::size_t>(i)]);
    g_serverTable.entries = std::move(sorted);
    std::vector<int> identity(count);
    for (unsigned i = 0; i < count; ++i) identity[i] = static_cast<int>(i);
    OpenShardScreen(identity);
}

void HandleCharacterListCities(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint8_t count = r.GetByte();
    if (PacketMalformed(r, "HandleCharacterListCities")) return;
    // These packets hold no shards between the slots and the cities, hence false.
    showCharacterList(r, count, false);
}

void HandleCharacterList(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint8_t count = r.GetByte();
    const std::uint8_t key = r.GetByte();
    if (PacketMalformed(r, "HandleCharacterList")) return;
    // On the game server the same packet is the real character list, and its key is read but not
    // stored. Before that it serves to offer the shards, which the rest of this handler does.
    if (g_bOnGameServer) return showCharacterList(r, count, true);

    sendSystemInfo();
    storeLoginKey(key);
    r.GetPtr(5 * 60); // the slots mean nothing before a shard is chosen
    const unsigned announced = r.GetByte();
    constexpr int kEntryBytes = 17;
    const unsigned servers = std::min({announced, static_cast<unsigned>(r.Remaining()) / kEntryBytes,
                                       static_cast<unsigned>(ServerTable::kMaxServers)});
    // Tested before the table is replaced, so a broken or empty shard list leaves the old entries
    // as they were.
    if (PacketMalformed(r, "HandleCharacterList") || servers == 0) return serversDown();
    g_serverTable.entries.assign(servers, ServerEntry{});
    for (ServerEntry& e : g_serverTable.entries) {
        e.id = r.GetByte();
        readText(r, 16, 15, e.name);
    }
    // Steps over entries announced but not taken, so that the cities are read from their proper
    // place. With 40 announced and 32 taken, that is 8 * 17 = 136 bytes.
    r.GetPtr((announced - servers) * kEntryBytes);
    readCities(r);
    shuffleCityRuns();

    // Names ending in a number carry their time zone after the last blank.
    const ServerEntry& first = g_serverTable.entries.front();
    const std::size_t length = std::strlen(first.name);
    // Only the first name is tested, and its form is taken to hold for the whole table. A name
    // "Shard -5" becomes "Shard" with zone -5; an entry without a blank keeps its name and zone.
    if (length > 0 && first.name[length - 1] >= '0' && first.name[length - 1] <= '9') {
        for (ServerEntry& e : g_serverTable.entries) {
            char* blank = std::strrchr(e.name, ' ');
            if (!blank) continue;
            e.timeZone = static_cast<std::int8_t>(std::atoi(blank + 1));
            *blank = '\0';
        }
    }
    // Worked out only now, because the names may just have supplied the zones.
    const int local = localTimeZone();
    for (ServerEntry& e : g_serverTable.entries) e.timeZoneDistance = TimeZoneDistance(e.timeZone, local);
    if (!ServerWindowLimits::MayOpen("scrollchoice gump", ServerWindowLimits::kPerKind, "HandleCharacterList")) return;
    auto* list = new CScrollChoiceGump(nullptr, 3500, 100, 100, 100, 100, nullptr, false);
    std::snprintf(list->caption, sizeof list->caption, "%s",
                  "Sorted by time zone.  Best service likely with first selection.");
    // Here the rows are added in sorted order while the table keeps the packet's order, unlike in
    // HandleServerList, which sorts the table itself.
    for (int i : OrderServers(g_serverTable, ServerSortKey::TimeZone)) AddShardRow(*list, g_serverTable.entries[static_cast<std::size_t>(i)]);
    list->Render();
    list->AddToParent(nullptr);
}

void HandleCharacterListUpdate(PacketBytes packet) {
    CLoginGump* list = characterList();
    if (!list) return;
    PacketReader r(packet);
    const std::uint8_t count = r.GetByte();
    if (PacketMalformed(r, "HandleCharacterListUpdate")) return;
    // All five slots are emptied first, since readSlots adds only named characters and would leave
    // a deleted one on the list. The packet has passed its check by now, so a malformed one does
    // not clear the list.
    for (int slot = 0; slot < 5; ++slot) list->RemoveCharacter(slot);
    readSlots(r, count, list);
    CloseWaitingGump();
    list->visible = 1;
}

void HandleLoginDenied(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint8_t reason = r.GetByte();
    if (PacketMalformed(r, "HandleLoginDenied")) return;
    CloseWaitingGump();
    // Reason 254 shows no message: it only hides the shard screen before the account login returns
    // below.
    if (reason == 254) {
        ShowScreen(g_pShardGump, false);
    } else {
        // The text may point into this buffer, so the message must be shown inside this block. A
        // page address too long for it is cut by snprintf.
        char blocked[256];
        std::snprintf(blocked, sizeof blocked,
                      "Your account has been blocked.  To learn how to have it reactivated, visit %s",
                      GetFrontEndAddresses().reactivationPage.c_str());
        const char* text = reason == 0   ? "Either the Account Name or Password you provided were incorrect.  If this "
                                           "is a new account your account may not be active yet.  Please try again "
                                           "shortly."
                           : reason == 1 ? "Someone is already using this account."
                           : reason == 2 ? blocked
                           : reason == 3 ? "Your account credentials are invalid. Check your user ID and password and "
                                           "try again."
                                         : "There is some problem communicating with Harrowfen. Please restart "
                                           "Quendaro Online and try again.";
        // The last argument is true for a wrong name or password (0) and for the reasons above 3
        // that share the general text, false for 1, 2 and 3.
        ShowFrontEndMessage(text, g_pAcctLoginGump, reason == 0 || reason > 3);
    }
    ShowScreen(g_pAcctLoginGump, true);
    // The refusal ends this connection: no reconnect sends the refused login again, only the
    // player's next try.
    g_bConnectionExpected = false;
    if (g_pClientSock) g_pClientSock->EndStream();
}

void HandleDeleteRefused(PacketBytes packet) {
    CLoginGump* list = characterList();
    if (!list) return;
    PacketReader r(packet);
    const std::uint8_t reason = r.GetByte();
    if (PacketMalformed(r, "HandleDeleteRefused")) return;
    static constexpr const char* kReasons[] = {
        "That character password is invalid.",
        "That character does not exist.",
        "That character is being played right now.",
        "That character is not old enough to delete. The character must be 7 days old before it can be deleted.",
        "That character is currently queued for backup and cannot be deleted.",
    };
    CloseWaitingGump();
    // The reason is the index into the table: 0 to 4 have their own sentence, while 5 and above
    // get the general one instead of reading past the end.
    ShowFrontEndMessage(reason < std::size(kReasons) ? kReasons[reason] : "Couldn't carry out your request.", list,
                        false);
}

void HandleLoginError(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint8_t code = r.GetByte();
    if (PacketMalformed(r, "HandleLoginError")) return;
    CloseCreationScreens();
    CloseWaitingGump();
    // Whether a list is still open decides both the wording and where the box goes: on the list,
    // else on the account login screen.
    CLoginGump* list = characterList();
    const char* text = kCannotAttach;
    bool logOut = false;
    switch (code) {
    case 0:
        text = list ? "Incorrect password." : "You entered an incorrect password.  Closing...";
        // Only a wrong password with no list open asks for the log-out; every other code leaves
        // this false.
        logOut = !list;
        break;
    case 1:
        if (!list) {
            // The server cannot end the program: the box, then back to the main menu.
            ShowMessageBox("Character does not exist.\n Closing...", "Access Denied!", false);
            LogOutToMainMenu();
            return;
        }
        text = "This character does not exist anymore.  You will have to recreate it.";
        list->RemoveCharacter(CApp::characterSlot);
        // The selection moves to the slot before the removed one and stops at the first: 3 becomes
        // 2, 0 stays 0.
        CApp::characterSlot = std::max(CApp::characterSlot - 1, 0);
        break;
    case 2: text = "This character already exists.\nPlaying..."; break;
    case 5:
        text = "Another character from this account is currently online in this world.  You must either log in as "
               "that character or wait for it to time out.";
        break;
    case 6:
        text = "An error has occurred in the synchronization between the login servers and this world.  Please close "
               "your client and try again.";
        break;
    case 7:
        text = "You have been idle for too long.  If you do not do anything in the next minute, you will be logged "
               "out.";
        break;
    // Codes without a case, such as 3 and 4, keep the text about the game server that was set at
    // the start.
    default: break;
    }
    ShowFrontEndMessage(text, list ? list : g_pAcctLoginGump, logOut);
}

void HandleServerRelay(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t address = r.GetLong();
    const std::uint16_t port = r.GetShort();
    const std::uint32_t key = r.GetLong();
    if (PacketMalformed(r, "HandleServerRelay")) return;
    // Set before a connection is opened; the same key goes out again in the game login below.
    LoginSeed = key;
    // A zero address means that the chosen server takes nobody. No connection is tried, and the
    // login connection ends too.
    if (address == 0) {
        CloseWaitingGump();
        ShowFrontEndMessage(kServerFull, g_pAcctLoginGump, false);
        g_bConnectionExpected = g_bOnGameServer = false;
        if (g_pClientSock) g_pClientSock->EndStream();
        return;
    }
    SetLoginTitle("Connecting...");

    CClientSock* current = g_pClientSock;
    // When the relay names the address that LocalAddress gives for the current connection, that
    // connection goes on as the game connection and no new one is made.
    if (!current || address != current->LocalAddress()) {
        auto* next = new CClientSock;
        bool connected = false;
        // Tries up to three times and stops at the first success, for which Connect returns 1.
        for (int i = 0; i < kRelayAttempts && !connected; ++i) connected = next->Connect(address, port) == 1;
        if (!connected) {
            CloseWaitingGump();
            CGumpManager::ShowWaitingGump(kCannotAttach, nullptr, false, false);
            delete next;
            // The login connection is still in its poll; it goes once that has returned.
            CClientSock::Retire(current);
            // A new, unconnected socket takes the place of the retired one, so the global does not
            // point at a connection that is about to go.
            g_pClientSock = new CClientSock;
            g_bConnectionExpected = g_bOnGameServer = false;
            return;
        }
        // The login connection stays, closed, until the world is entered; what else its receive
        // held came from the login server and is dropped.
        if (current) current->EndStream();
        // A login connection kept from an earlier relay is retired before its pointer is
        // overwritten, or nothing would hold it any more. HandleEnterWorld retires the one stored
        // here.
        CClientSock::Retire(g_pOldClientSock);
        g_pOldClientSock = current;
        g_pClientSock = next;
    }

    CClientSock* game = g_pClientSock;
    game->SetGameConnection(true);
    // 1 + 4 + 30 + 30 = 65 bytes: the packet number, the key, and the account name and password as
    // fixed fields.
    std::uint8_t login[65];
    PacketWriter w(login, 0x91);
    w.PutLong(key);
    w.PutText(CApp::acctID, 30);
    w.PutText(CApp::acctPassword, 30);
    if (w.Finish() > 0) game->Send(login);
    g_bOnGameServer = true;
    // Switched on only after the login packet has been given to Send; keep this order, as the
    // login is sent before game mode holds.
    game->SetGameMode(true);
}

void HandleEnterWorld(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t serial = r.GetLong();
    // Read only to move on: this and the later unused long keep the following fields in their
    // places.
    r.GetLong();
    const std::uint16_t body = r.GetShort();
    const int x = r.GetShort();
    const int y = r.GetShort();
    // The height is signed: 0xFFFB is -5.
    const int z = static_cast<std::int16_t>(r.GetShort());
    const std::uint8_t direction = r.GetByte();
    const int map = r.GetByte();
    r.GetLong();
    MapArea area;
    area.left = r.GetShort();
    area.top = r.GetShort();
    area.width = r.GetShort();
    area.height = r.GetShort();
    // All fields are read before this check and nothing global is touched above it, so a short
    // packet leaves the current world alone.
    if (PacketMalformed(r, "HandleEnterWorld")) return;

    CClientSock::Retire(g_pOldClientSock);
    g_pOldClientSock = nullptr;
    const std::string title = std::string(CApp::name) + " (" + ShardName + ")";
    CWinApp::SetTitle(title.c_str());
    MapManager::area = area;
    // A player object that already exists is used again under the new serial. Without one the
    // world is only reset, and the requests below still carry the serial from the packet.
    if (pPlayerObject) {
        CPlayerMobile* p = pPlayerObject;
        p->SetSerial(serial);
        // Clears what was remembered for the character played before.
        for (std::int32_t& stat : p->rememberedStats) stat = -1;
        // Keeps the low 14 bits: 0x4190 becomes 0x0190.
        p->graphic = body & 0x3FFF;
        CApp::ResetWorld();
        p->direction = direction;
        p->drawZ = z;
        // Must follow ResetWorld, so that the player is placed in the new world and not in the one
        // being cleared.
        p->AddToWorld(x, y, z);
    } else {
        CApp::ResetWorld();
    }
    // The map streams once a frame; the player keeps the draw height it entered at.
    MapManager::AskForPlayerPosition(x, y, z, map, true);

    CloseWaitingGump();
    DeleteScreen(g_pLoginGump);
    CloseCreationScreens();
    // The slot list's character passwords are not needed once a character plays.
    g_characterSlots.Clear();
    TextManager::AddSystemMessage(0, 3, "Welcome to Quendaro Online!");
    CApp::AskToClearBackBuffer();
    g_bInWorld = true;
    DrawManager::UpdateRoofCutoff();
    // Comes last, when the player, the map position and the in-world flag are all set for the
    // answers.
    sendEntryRequests(serial);
}

void HandleLoginComplete(PacketBytes) {
    // A log-in completes once: each later 0x55 would read the files again and close every window.
    if (g_bLoggedIn || WaitingBoxReloads()) return;
    // A creation screen that is still open goes; its waiting box, when up, reloads as it closes.
    CWaitingGump* box = CreationWaitingBox();
    // The box was looked up first and is used after this call, so closing the creation screens
    // must leave it alive.
    CloseCreationScreens();
    if (CButtonGump* button = box ? box->Button() : nullptr) {
        // With a button on the box the reload waits until the player presses it; without a box or
        // a button it runs at once.
        button->callback = &ReloadAfterLoginComplete;
        button->visible = 1;
        return;
    }
    ReloadConfigAndDesktop();
}

void ReloadConfigAndDesktop() {
    // Comes first because later steps, such as the full-screen test, use the values it reads.
    CApp::readConfig("qx.cfg", true);
    CApp::LoadMacros();
    // From here on HandleLoginComplete ignores further packets of its kind.
    g_bLoggedIn = true;
    if (g_pInputWindow) g_pInputWindow->Redraw();
    // Must come before LoadDesktop, or the windows just restored would be closed again.
    CGumpManager::CloseAllGumps();
    CGumpManager::LoadDesktop();
    // The game view, hidden since start-up or the last log-out, takes the mouse over the world now.
    if (GraphicManager::pMapGump) GraphicManager::pMapGump->visible = 1;
    CMapGump::RebuildEdgeGumps();
    if (pPlayerObject) pPlayerObject->UpdateDrawZ();
    // The circle sits 5 pixels above the middle of the game view: a half height of 240 gives 235.
    CircleTrans::SetCenter(GraphicManager::getGameplayWindowHalfWidth(),
                           GraphicManager::getGameplayWindowHalfHeight() - 5);
    // The mode is switched only when the setting differs from the real state, and the
    // configuration is then read once more. Otherwise rebuilding the drawing context is enough.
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
    // Only the lowest bit is passed on: flags of 3 give 1, flags of 2 give 0.
    SetFeatureFlags(flags & 1u);
}

// The request's own bytes are not read. The answer is the same version packet that
// sendEntryRequests sends unasked on entering the world.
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
    // The server's value goes back unchanged ahead of the version text, which is why this buffer
    // is 4 bytes larger than the one in HandleVersionRequest.
    w.PutLong(value);
    w.PutTerminated(kClientVersion);
    sendPacket(answer, w.Finish());
}
