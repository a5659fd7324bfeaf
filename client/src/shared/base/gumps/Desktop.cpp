/*
 * Saves the player's open windows to a desktop file and brings them back at the next load. The
 * file is the character's serial followed by records, each a type byte and fields of a fixed size.
 * Loading opens at once the windows the client can make itself; for the others it notes the place
 * in a table, asks the server, and applies the place when the window comes. Containers wait in a
 * queue that UpdateRestoreQueue works through and OnGumpRestored shortens. Records still waiting
 * or without a window are written back on saving, so their places are not lost.
 */
#include "gumps/Desktop.h"

#include "audio/MusicManager.h"
#include "audio/SoundManager.h"
#include "comm/ChatProtocol.h"
#include "comm/GMSProtocol.h"
#include "comm/Messenger.h"
#include "comm/WebPageGump.h"
#include "core/ByteOrder.h"
#include "core/CApp.h"
#include "core/CharacterFolder.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "core/QXReport.h"
#include "core/WinApp.h"
#include "gumps/Gump.h"
#include "gumps/GumpManager.h"
#include "gumps/LiveGump.h"
#include "login/IconSlots.h"
#include "login/SkillNames.h"
#include "net/ClientSock.h"
#include "net/GMSSock.h"
#include "net/HandlerSeams.h"
#include "net/PacketBuilders.h"
#include "net/WindowHandlers.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/window.h"
#include "render/GraphicManager.h"
#include "render/Surfaces.h"
#include "windows/OptionValues.h"
#include "windows/StatusGump.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

// LoadDesktop sets this and applyMainWindow clears it once it has moved the window. It stays set
// when the file has no usable window record or the client runs in full screen.
bool g_windowPlacementPending = false;

namespace {

constexpr const char* kCharacterFile = "desktop.qxs";
constexpr int kBackpackLayer = 21;
constexpr std::uint32_t kPaperdollBit = 0x80000000u;

// A record read for a window that is not there (or did not open), written back as it was.
struct KeptRecord {
    std::uint8_t type = 0;
    std::uint32_t serial = 0;
    std::vector<std::uint8_t> bytes; // the type byte and the fields
};

// The table holds places for windows that come later, the queue the serials of containers and
// spellbooks still to be opened, and kept the raw bytes of records no window could take. A queued
// serial normally has its place in the table, and the two are joined by serial. backpackOpened
// tells UpdateRestoreQueue when an item it cannot find may be given up.
struct DesktopState {
    std::vector<RestoreRecord> table;
    bool tableInUse = false;
    std::vector<std::uint32_t> queue;
    bool restoreFinished = true;
    bool backpackOpened = false;
    std::time_t lastRun = 0;
    std::vector<KeptRecord> kept;
    DesktopPlaces places;
    DesktopWindows windows;
    // The windows a load placed; brought onto the screen once the file's screen size is known.
    std::vector<CGump*> placed;
};

DesktopState& state() {
    static auto* s = new DesktopState(); // outlives the exit list
    return *s;
}

CPlayerMobile* player() { return pPlayerObject && MemoryManager::isLive(pPlayerObject) ? pPlayerObject : nullptr; }

bool ownedByPlayer(const CGump* g) {
    const CPlayerMobile* p = player();
    return p && g->owner == p;
}

// Runs an optional window hook. An unset hook and a gump that is not live both come back as null,
// so callers have one case to handle.
template <typename Hook, typename... Args>
CGump* call(Hook hook, Args... args) {
    if (!hook) return nullptr;
    CGump* g = hook(args...);
    return IsLiveGump(g) ? g : nullptr;
}

// ---- Writing ----

class RecordWriter {
public:
    void Byte(std::uint8_t v) { bytes_.push_back(v); }
    void Short(std::uint16_t v) {
        std::uint8_t b[2];
        WriteLE16(b, v);
        bytes_.insert(bytes_.end(), b, b + 2);
    }
    void Long(std::int32_t v) {
        std::uint8_t b[4];
        WriteLE32(b, v);
        bytes_.insert(bytes_.end(), b, b + 4);
    }
    void Raw(std::span<const std::uint8_t> b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

std::int32_t toLong(std::uint32_t v) { return static_cast<std::int32_t>(v); }

void writePlaceAndMinimized(RecordWriter& w, std::uint8_t type, const CGump* g) {
    w.Byte(type);
    w.Long(g->x);
    w.Long(g->y);
    w.Byte(g->minimized ? 1 : 0);
}

void writeSized(RecordWriter& w, std::uint8_t type, std::int32_t x, std::int32_t y, int minimized, int width,
                int height) {
    w.Byte(type);
    w.Long(x);
    w.Long(y);
    w.Byte(minimized ? 1 : 0);
    w.Short(static_cast<std::uint16_t>(std::clamp(width, 0, 0xFFFF)));
    w.Short(static_cast<std::uint16_t>(std::clamp(height, 0, 0xFFFF)));
}

// GM chat, web page and messages: place, size, minimized and the open value 1.
void writeServiceWindow(RecordWriter& w, std::uint8_t type, const CGump* g, WindowPlace& place) {
    place = {g->x, g->y, g->width, g->height, g->minimized ? 1 : 0};
    w.Byte(type);
    for (std::int32_t v : {place.x, place.y, place.width, place.height, place.minimized, 1}) w.Long(v);
}

// The records of one top-level gump; the type written, or -1.
int writeWindow(RecordWriter& w, CGump* g) {
    auto& s = state();
    auto& hooks = s.windows;
    if (g->IsPaperdollGump() && ownedByPlayer(g)) {
        writePlaceAndMinimized(w, DSK_PAPERDOLL, g);
        return DSK_PAPERDOLL;
    }
    if (g->IsStatusGump() && ownedByPlayer(g)) {
        writePlaceAndMinimized(w, DSK_STATUS, g);
        return DSK_STATUS;
    }
    if (g->IsTextGump()) {
        writeSized(w, DSK_TEXT, g->x, g->y, g->minimized, g->width, g->height);
        return DSK_TEXT;
    }
    if (hooks.skillsWindow && g == hooks.skillsWindow()) {
        writeSized(w, DSK_SKILLS, g->x, g->y, g->minimized, g->width, g->height);
        return DSK_SKILLS;
    }
    if (g == CGumpManager::optionsGump) {
        writePlaceAndMinimized(w, DSK_CLIENTCFG, g);
        return DSK_CLIENTCFG;
    }
    if (hooks.fightingWindow && g == hooks.fightingWindow()) {
        writePlaceAndMinimized(w, DSK_FIGHTING, g);
        return DSK_FIGHTING;
    }
    if (g->IsSpellIconGump() && hooks.spellOfIcon) {
        w.Byte(DSK_SPELLICON);
        w.Long(g->x);
        w.Long(g->y);
        w.Byte(static_cast<std::uint8_t>(hooks.spellOfIcon(g)));
        return DSK_SPELLICON;
    }
    if (hooks.gmChatWindow && g == hooks.gmChatWindow()) {
        writeServiceWindow(w, DSK_GMCHAT, g, s.places.gmChat);
        return DSK_GMCHAT;
    }
    if (hooks.webPageWindow && g == hooks.webPageWindow()) {
        writeServiceWindow(w, DSK_WEBPAGE, g, s.places.webPage);
        return DSK_WEBPAGE;
    }
    if (hooks.messagesWindow && g == hooks.messagesWindow()) {
        writeServiceWindow(w, DSK_MESSAGES, g, s.places.messages);
        return DSK_MESSAGES;
    }
    if (g == CGumpManager::radarGump) {
        w.Byte(DSK_RADAR);
        w.Long(g->x);
        w.Long(g->y);
        w.Byte(g->art == 5010 ? 1 : 0);
        return DSK_RADAR;
    }
    if (hooks.chatWindow && g == hooks.chatWindow()) {
        // The chat window only updates its remembered place here and falls through to -1.
        // writeChat makes the record, because that one is written even when no chat window is
        // open.
        ChatPlace& chat = s.places.chat;
        chat.x = g->x;
        chat.y = g->y;
        chat.width = g->width;
        chat.height = g->height;
        if (hooks.chatLayout) hooks.chatLayout(g, chat.rightPane, chat.lowerPane);
        chat.minimized = g->minimized ? 1 : 0;
    }
    return -1;
}

void writeChat(RecordWriter& w, bool chatOpen) {
    auto& s = state();
    ChatPlace& chat = s.places.chat;
    // Without a chat window in the client the flag read is kept for the next load.
    if (s.windows.chatWindow) chat.open = chatOpen ? 1 : 0;
    w.Byte(DSK_CHAT);
    for (std::int32_t v : {chat.x, chat.y, chat.width, chat.height, chat.rightPane, chat.lowerPane, chat.minimized,
                           chat.open})
        w.Long(v);
}

void writeMainWindow(RecordWriter& w) {
    int wx = 0, wy = 0;
    CWinApp::GetWindowPos(&wx, &wy);
    w.Byte(DSK_WINDOW);
    for (std::int32_t v : {g_gameAreaX, g_gameAreaY, wx, wy, g_screenWidth, g_screenHeight}) w.Long(v);
    w.Byte(CWinApp::IsMaximized() ? 1 : 0);
}

// Containers from the owner up to the outermost, or 0 when it does not lie in the player.
int depthInPlayer(const CObj* o) {
    const CPlayerMobile* p = player();
    if (!p || !o || !MemoryManager::isLive(o) || !o->IsInside(p)) return 0;
    int depth = 0;
    // The backpack, whose parent is the player, gets depth 1, and a bag inside it gets 2. IsInside
    // has been checked first, so the walk up the parents ends at the player.
    for (const CObj* c = static_cast<const CDynamicObj*>(o)->parent; c && c != p;
         c = static_cast<const CDynamicObj*>(c)->parent)
        ++depth;
    return depth + 1;
}

std::uint32_t serialOf(const CObj* o) { return static_cast<const CDynamicObj*>(o)->serial; }

// Goes over the open windows once for each depth, so a container is written before those lying in
// it. Loading queues them in file order, and an inner container can only be opened once its outer
// one has made it known. The serials go into written so that writeWaitingContainers does not
// repeat them.
void writeContainers(RecordWriter& w, std::vector<std::uint32_t>& written) {
    auto& hooks = state().windows;
    for (int depth = 1;; ++depth) {
        bool wrote = false;
        for (CGump* g = CGumpManager::frontGump; IsLiveGump(g); g = g->nextSibling) {
            const bool book = g->IsSpellbookGump();
            if (!book && !g->IsContainerGump()) continue;
            if (depthInPlayer(g->owner) != depth) continue;
            const std::uint32_t serial = serialOf(g->owner);
            if (book) {
                writePlaceAndMinimized(w, DSK_SPELLBOOK, g);
                w.Byte(static_cast<std::uint8_t>(hooks.spellbookPage ? hooks.spellbookPage(g) : 0));
                w.Long(toLong(serial));
            } else {
                w.Byte(DSK_CONTAINER);
                w.Long(g->x);
                w.Long(g->y);
                w.Long(toLong(serial));
                w.Byte(g->minimized ? 1 : 0);
            }
            written.push_back(serial);
            wrote = true;
        }
        if (!wrote) break;
    }
}

bool isWritten(const std::vector<std::uint32_t>& written, std::uint32_t serial) {
    return std::find(written.begin(), written.end(), serial) != written.end();
}

// Restore records whose windows have not come yet keep their places for the next load.
void writePending(RecordWriter& w, const std::vector<int>& typesWritten) {
    auto& s = state();
    auto wroteType = [&](int type) {
        return std::find(typesWritten.begin(), typesWritten.end(), type) != typesWritten.end();
    };
    for (const KeptRecord& k : s.kept) {
        if (k.type == DSK_SPELLBOOK || k.type == DSK_CONTAINER) continue;
        if (k.type != DSK_SPELLICON && wroteType(k.type)) continue;
        w.Raw(k.bytes);
    }
    if (!s.tableInUse) return;
    for (const RestoreRecord& r : s.table) {
        if (r.type == DSK_PAPERDOLL && !wroteType(DSK_PAPERDOLL)) {
            w.Byte(DSK_PAPERDOLL);
            w.Long(r.x);
            w.Long(r.y);
            w.Byte(r.minimized);
        } else if (r.type == DSK_SKILLS && !wroteType(DSK_SKILLS)) {
            writeSized(w, DSK_SKILLS, r.x, r.y, r.minimized, r.width, r.height);
        }
    }
}

// Containers and spellbooks still waiting for the server, and spellbooks kept for a window that is
// not there, after those written from open windows.
void writeWaitingContainers(RecordWriter& w, std::vector<std::uint32_t>& written) {
    auto& s = state();
    for (const KeptRecord& k : s.kept) {
        if (k.type != DSK_SPELLBOOK || isWritten(written, k.serial)) continue;
        w.Raw(k.bytes);
        written.push_back(k.serial);
    }
    for (std::uint32_t serial : s.queue) {
        if (isWritten(written, serial)) continue;
        const auto it = std::find_if(s.table.begin(), s.table.end(), [serial](const RestoreRecord& r) {
            return r.serial == serial && (r.type == DSK_CONTAINER || r.type == DSK_SPELLBOOK);
        });
        if (it == s.table.end()) continue;
        if (it->type == DSK_CONTAINER) {
            w.Byte(DSK_CONTAINER);
            w.Long(it->x);
            w.Long(it->y);
            w.Long(toLong(serial));
            w.Byte(it->minimized);
        } else {
            w.Byte(DSK_SPELLBOOK);
            w.Long(it->x);
            w.Long(it->y);
            w.Byte(it->minimized);
            w.Byte(it->page);
            w.Long(toLong(serial));
        }
        written.push_back(serial);
    }
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    if (platform::WriteFileAtomically(path, bytes.data(), bytes.size())) return true;
    QXReport::error("Could not open file for writing: %s\n:", path.c_str());
    return false;
}

void writeDesktopFile(const std::vector<std::uint8_t>& bytes) {
    // With a character folder the file goes there, and an existing file whose name differs only in
    // case is overwritten instead of getting a second one beside it. Otherwise the slot's file is
    // used, and a slot without a file name saves nothing.
    if (HasCharacterFolder()) {
        const std::string path = std::string(FileManager::getHDPath()) + CharacterFilePath(kCharacterFile);
        const std::string folder = path.substr(0, path.rfind('/'));
        if (!platform::MakeDirectories(folder)) {
            QXReport::error("Could not create directory: %s\n:", folder.c_str());
            return;
        }
        writeFile(platform::FindPathNoCase(path, true).value_or(path), bytes);
        return;
    }
    const std::string name = DesktopFileName(false);
    if (name.empty()) {
        QXReport::warning("CGumpManager::SaveDesktop: no desktop file for character slot %d. not saved.\n",
                          CApp::characterSlot);
        return;
    }
    writeFile(FileManager::pathForWriting(name.c_str()), bytes);
}

// ---- Reading ----

class FieldReader {
public:
    explicit FieldReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint8_t Byte() { return bytes_[pos_++]; }
    std::uint16_t Short() {
        const std::uint16_t v = ReadLE16(&bytes_[pos_]);
        pos_ += 2;
        return v;
    }
    std::int32_t Long() {
        const std::int32_t v = ReadLE32(&bytes_[pos_]);
        pos_ += 4;
        return v;
    }
    // A window's x or y, kept near the screen: any 32-bit place may stand in the file.
    std::int32_t Place() { return std::clamp(Long(), -CGump::kMaxPlace, CGump::kMaxPlace); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

void send(int (*build)(PacketBuffer, std::uint8_t, std::uint32_t), std::uint8_t type, std::uint32_t serial) {
    std::uint8_t packet[16];
    const int n = build(PacketBuffer(packet), type, serial);
    if (n > 0) SendWorldPacket({packet, static_cast<std::size_t>(n)});
}

void sendDoubleClick(std::uint32_t serial) {
    std::uint8_t packet[8];
    const int n = BuildDoubleClick(PacketBuffer(packet), serial);
    if (n > 0) SendWorldPacket({packet, static_cast<std::size_t>(n)});
}

bool gameConnected() { return g_pClientSock && g_pClientSock->IsOpen(); }
bool serviceConnected() { return g_pGMSSock && g_pGMSSock->IsOpen(); }

bool playerIsGhost() {
    const CPlayerMobile* p = player();
    return p && p->IsGhost();
}

// Minimized as saved, then at the saved place (a minimized window's place is its icon's).
void place(CGump* g, int x, int y, bool minimized) {
    if (minimized) MinimizeGump(g);
    g->x = x;
    g->y = y;
}

// A window the file places: brought onto the screen at the end of the load.
void placeRead(CGump* g, int x, int y, bool minimized) {
    place(g, x, y, minimized);
    state().placed.push_back(g);
}

// A size from the file, kept within the screen so it cannot ask for any bitmap.
int clampSize(int value, int screen) { return std::clamp(value, 1, std::max(screen, 1)); }

void keep(std::uint8_t type, std::uint32_t serial, std::span<const std::uint8_t> fields) {
    KeptRecord k{type, serial, {type}};
    k.bytes.insert(k.bytes.end(), fields.begin(), fields.end());
    state().kept.push_back(std::move(k));
}

// False means the record was dropped because the table is full. Callers then do not ask the server
// for the window, since there would be no place to give it.
bool addRestoreRecord(const RestoreRecord& r) {
    auto& table = state().table;
    if (table.size() >= kRestoreTableSize) {
        QXReport::warning("CGumpManager::LoadDesktop: the restore table is full (%zu). record of type %d dropped.\n",
                          kRestoreTableSize, r.type);
        return false;
    }
    table.push_back(r);
    return true;
}

// Adding a serial starts the restore again: the queue counts as active, and the backpack has to be
// opened anew before missing items may be dropped.
void queueContainer(std::uint32_t serial) {
    auto& s = state();
    s.queue.push_back(serial);
    s.restoreFinished = false;
    s.backpackOpened = false;
}

// Any size the window can be resized to: at least the play size, at most the display (when known)
// and 4096 on each side.
bool supportedScreen(int width, int height) {
    constexpr int kLargestSide = 4096;
    const int displayWidth = platform::GetSystemMetrics(platform::SM_CXSCREEN);
    const int displayHeight = platform::GetSystemMetrics(platform::SM_CYSCREEN);
    const int maxWidth = displayWidth > 0 ? std::min(displayWidth, kLargestSide) : kLargestSide;
    const int maxHeight = displayHeight > 0 ? std::min(displayHeight, kLargestSide) : kLargestSide;
    return width >= std::max(GraphicManager::getGameplayWindowPixelWidth(), 1) &&
           height >= std::max(GraphicManager::getGameplayWindowPixelHeight(), 1) && width <= maxWidth &&
           height <= maxHeight;
}

void applyMainWindow(std::uint8_t type, FieldReader& r) {
    // The initializers of one declaration run from left to right, so the fields are read in file
    // order. As arguments of a single call they would have no fixed order.
    const int areaX = r.Long(), areaY = r.Long(), windowX = r.Long(), windowY = r.Long();
    const int width = r.Long(), height = r.Long();
    // The older record is one byte shorter and has no maximized flag; the test of the type keeps
    // Byte from reading past its end.
    const bool maximized = type == DSK_WINDOW && r.Byte() == 1;
    if (!supportedScreen(width, height)) {
        QXReport::warning("CGumpManager::LoadDesktop: screen size %dx%d is not supported. ignored.\n", width, height);
        return;
    }
    g_screenWidth = width;
    g_screenHeight = height;
    // In full screen the size is taken over but the play area goes to the corner and the window is
    // not moved. Otherwise the area is kept inside: with a screen 1024 wide and a play window of
    // 800, areaX ends up between 0 and 224.
    if (IsFullScreenActive()) {
        g_gameAreaX = g_gameAreaY = 0;
        return;
    }
    g_gameAreaX = std::clamp(areaX, 0, std::max(0, width - GraphicManager::getGameplayWindowPixelWidth()));
    g_gameAreaY = std::clamp(areaY, 0, std::max(0, height - GraphicManager::getGameplayWindowPixelHeight()));
    CWinApp::MoveWindow(windowX, windowY, width, height);
    if (maximized) CWinApp::ShowMaximized();
    g_windowPlacementPending = false;
}

void readServicePlace(FieldReader& r, WindowPlace& place, std::int32_t& open) {
    place.x = r.Place();
    place.y = r.Place();
    place.width = r.Long();
    place.height = r.Long();
    place.minimized = r.Long();
    open = r.Long();
}

// One record's fields (all of them are there).
void readRecord(std::uint8_t type, std::span<const std::uint8_t> fields) {
    auto& s = state();
    auto& hooks = s.windows;
    CPlayerMobile* p = player();
    const std::uint32_t playerSerial = p ? p->serial : 0;
    FieldReader r(fields);
    switch (type) {
    case DSK_PAPERDOLL: {
        // A ghost's paperdoll is neither noted nor asked for. Otherwise the place goes into the
        // table first, and the request is a double click on the player's own serial with the top
        // bit set.
        if (playerIsGhost()) break;
        RestoreRecord rec{type, playerSerial};
        rec.x = r.Place();
        rec.y = r.Place();
        rec.minimized = r.Byte();
        if (addRestoreRecord(rec)) sendDoubleClick(playerSerial | kPaperdollBit);
        break;
    }
    case DSK_STATUS: {
        const int x = r.Place(), y = r.Place();
        const bool small = r.Byte() == 1;
        // The saved flag chooses the small or the full form in the constructor, so placeRead is
        // told not to minimize the window as well.
        auto* g = new CStatusGump(p, small);
        placeRead(g, x, y, false);
        g->AddToParent(nullptr);
        send(&BuildStatusRequest, 4, playerSerial);
        break;
    }
    case DSK_TEXT: {
        const int x = r.Place(), y = r.Place();
        const bool minimized = r.Byte() != 0;
        const int width = r.Short(), height = r.Short();
        CGump* g = CGumpManager::OpenGump(nullptr, 7, nullptr, false);
        if (!IsLiveGump(g)) {
            QXReport::warning("CGumpManager::LoadDesktop, case 'DSK_TEXT': Prevented client crash by testing for "
                              "return value from 'CGumpManager::OpenGump(NULL,7,NULL,FALSE);'. It is NULL!\n");
            keep(type, 0, fields);
            break;
        }
        if (width > 0 && height > 0)
            g->Resize(clampSize(width, g_screenWidth), clampSize(height, g_screenHeight), 0);
        placeRead(g, x, y, minimized);
        break;
    }
    case DSK_CONTAINER:
    case DSK_SPELLBOOK: {
        RestoreRecord rec{type};
        rec.x = r.Place();
        rec.y = r.Place();
        if (type == DSK_CONTAINER) {
            rec.serial = static_cast<std::uint32_t>(r.Long());
            rec.minimized = r.Byte();
        } else {
            rec.minimized = r.Byte();
            rec.page = r.Byte();
            rec.serial = static_cast<std::uint32_t>(r.Long());
            // Without the page hook the raw record is kept too, so that the page number survives
            // the next save.
            if (!hooks.spellbookPage) keep(type, rec.serial, fields);
        }
        if (addRestoreRecord(rec) && !playerIsGhost()) queueContainer(rec.serial);
        break;
    }
    case DSK_SKILLS: {
        RestoreRecord rec{type, playerSerial};
        rec.x = r.Place();
        rec.y = r.Place();
        rec.minimized = r.Byte();
        rec.width = r.Short();
        rec.height = r.Short();
        if (!addRestoreRecord(rec)) break;
        send(&BuildStatusRequest, 5, playerSerial);
        GetSkillsWindow().SetOpenOnSkillList(true);
        break;
    }
    case DSK_CLIENTCFG: {
        const int x = r.Place(), y = r.Place();
        const bool minimized = r.Byte() == 1;
        CGump* g = CGumpManager::OpenGump(nullptr, 5000, nullptr, false);
        if (!IsLiveGump(g)) {
            QXReport::warning("CGumpManager::LoadDesktop, case 'DSK_CLIENTCFG': Prevented client crash by testing for "
                              "return value from 'CGumpManager::OpenGump(NULL,5000,NULL,FALSE);'. It is NULL!\n");
            keep(type, 0, fields);
            break;
        }
        placeRead(g, x, y, minimized);
        break;
    }
    case DSK_FIGHTING: {
        const int x = r.Place(), y = r.Place();
        const bool minimized = r.Byte() != 0;
        // A minimized window is made at 0, 0, because the saved place is that of its icon;
        // placeRead sets it after minimizing.
        CGump* g = call(hooks.makeFighting, minimized ? 0 : x, minimized ? 0 : y);
        if (!g) {
            keep(type, 0, fields);
            break;
        }
        placeRead(g, x, y, minimized);
        g->AddToParent(nullptr);
        break;
    }
    case DSK_SPELLICON: {
        const int x = r.Place(), y = r.Place(), spell = r.Byte();
        // A spell the icons do not know makes no icon and is not written back.
        if (!hooks.makeSpellIcon)
            keep(type, 0, fields);
        else if (CGump* g = call(hooks.makeSpellIcon, x, y, spell)) {
            placeRead(g, x, y, false);
            g->AddToParent(nullptr);
        }
        break;
    }
    case DSK_HELPTEXT:
        CGumpManager::helpTextX = r.Place();
        CGumpManager::helpTextY = r.Place();
        break;
    case DSK_CHAT: {
        ChatPlace& chat = s.places.chat;
        // The eight values come in the order writeChat wrote them. x and y are clamped afterwards,
        // since Long, unlike Place, takes any value.
        for (std::int32_t* v : {&chat.x, &chat.y, &chat.width, &chat.height, &chat.rightPane, &chat.lowerPane,
                                &chat.minimized, &chat.open})
            *v = r.Long();
        chat.x = std::clamp(chat.x, -CGump::kMaxPlace, CGump::kMaxPlace);
        chat.y = std::clamp(chat.y, -CGump::kMaxPlace, CGump::kMaxPlace);
        const bool chatOpen = hooks.chatWindow && hooks.chatWindow();
        if (chat.open && !chatOpen && gameConnected()) OpenChat();
        break;
    }
    case DSK_GMCHAT: {
        std::int32_t open = 0;
        // Only the place is remembered. The open value is read but does not open the chat; that
        // happens through OpenGMChatGump.
        readServicePlace(r, s.places.gmChat, open);
        if (!hooks.makeGMChat) keep(type, 0, fields);
        break;
    }
    case DSK_WEBPAGE:
    case DSK_MESSAGES: {
        const bool web = type == DSK_WEBPAGE;
        std::int32_t open = 0;
        // The place is stored before the window is opened, because the open functions below take
        // position and size from it.
        readServicePlace(r, web ? s.places.webPage : s.places.messages, open);
        if (!(web ? hooks.makeWebPage : hooks.makeMessages)) {
            keep(type, 0, fields);
            break;
        }
        CGump* (*const window)() = web ? hooks.webPageWindow : hooks.messagesWindow;
        const bool isOpen = window && IsLiveGump(window());
        if (open && !isOpen && serviceConnected()) web ? CGumpManager::OpenWebPageGump() : CGumpManager::OpenMessagesGump();
        break;
    }
    case DSK_RADAR: {
        const int x = r.Place(), y = r.Place();
        const bool small = r.Byte() == 1;
        CGump* g = CGumpManager::OpenGump(nullptr, small ? 5010 : 5011, nullptr, false);
        if (!IsLiveGump(g)) {
            keep(type, 0, fields);
            break;
        }
        placeRead(g, x, y, false);
        break;
    }
    case DSK_OLDWINDOW:
    case DSK_WINDOW: applyMainWindow(type, r); break;
    default: break;
    }
}

// Makes a remembered service window (or a default one) and minimizes it as remembered.
CGump* makeServiceWindow(CGump* (*make)(int, int, int, int), const WindowPlace& place, int defaultX, int defaultY,
                         int defaultWidth, int defaultHeight) {
    // An x of -1 stands for a place never saved, and then the defaults are used. A remembered size
    // is limited to the present screen: 1200 on a screen 1024 wide becomes 1024, and 0 becomes 1.
    const bool remembered = place.x != -1;
    CGump* g = remembered ? call(make, place.x, place.y, clampSize(place.width, g_screenWidth),
                                 clampSize(place.height, g_screenHeight))
                          : call(make, defaultX, defaultY, defaultWidth, defaultHeight);
    if (!g) return nullptr;
    if (remembered && place.minimized) MinimizeGump(g);
    g->BringOntoScreen();
    return g;
}

CGump* frontOpen(CGump* (*window)()) {
    CGump* g = window ? window() : nullptr;
    if (!IsLiveGump(g)) return nullptr;
    g->BringToFront(false);
    return g;
}

} // namespace

// Bytes that follow the type byte. A text window has two 4-byte places, a flag and two 2-byte
// sizes: 4 + 4 + 1 + 2 + 2 = 13. The array is indexed by the type's number, so its order must
// follow the enum. An unknown type gives 0, which RestoreDesktop takes as the sign to skip it.
std::size_t DesktopRecordSize(std::uint8_t type) {
    static constexpr std::size_t kSizes[DSK_TYPE_COUNT] = {9, 9, 13, 13, 13, 14, 9, 9, 9, 8, 32, 24, 24, 24, 24, 9, 25};
    return type < DSK_TYPE_COUNT ? kSizes[type] : 0;
}

bool RestoreTableInUse() { return state().tableInUse; }

// Hands out the first record of the type and removes it, so a second call gets the next one or
// nothing. Once taken it is also gone from writePending, and the open window writes its own place.
std::optional<RestoreRecord> TakeRestoreRecord(std::uint8_t type) {
    auto& s = state();
    if (!s.tableInUse) return std::nullopt;
    const auto it = std::find_if(s.table.begin(), s.table.end(), [type](const RestoreRecord& r) { return r.type == type; });
    if (it == s.table.end()) return std::nullopt;
    RestoreRecord r = *it;
    s.table.erase(it);
    return r;
}

const std::vector<RestoreRecord>& RestoreTable() { return state().table; }
const std::vector<std::uint32_t>& RestoreQueue() { return state().queue; }
DesktopPlaces& RememberedPlaces() { return state().places; }
DesktopWindows& GetDesktopWindows() { return state().windows; }

std::string DesktopFileName(bool characterFolder) {
    if (characterFolder) return HasCharacterFolder() ? CharacterFilePath(kCharacterFile) : std::string();
    const int slot = CApp::characterSlot;
    // Slots 0 to 4 give desktop.qx1 to desktop.qx5; any other slot gives an empty name, on which
    // callers neither load nor save.
    if (slot < 0 || slot > 4) return {};
    char name[16];
    std::snprintf(name, sizeof name, "desktop.qx%d", slot + 1);
    return name;
}

// Builds the whole file in memory. The open windows go first, because writePending needs the list
// of types already written. Containers follow, outermost first, and those still waiting come after
// them with the same list of serials. Without a player the leading serial is 0.
std::vector<std::uint8_t> ComposeDesktop() {
    RecordWriter w;
    const CPlayerMobile* p = player();
    w.Long(toLong(p ? p->serial : 0));
    std::vector<int> types;
    bool chatOpen = false;
    auto& hooks = state().windows;
    for (CGump* g = CGumpManager::frontGump; IsLiveGump(g); g = g->nextSibling) {
        if (hooks.chatWindow && g == hooks.chatWindow()) chatOpen = true;
        const int type = writeWindow(w, g);
        if (type >= 0) types.push_back(type);
    }
    writePending(w, types);
    writeChat(w, chatOpen);
    writeMainWindow(w);
    std::vector<std::uint32_t> containers;
    writeContainers(w, containers);
    writeWaitingContainers(w, containers);
    w.Byte(DSK_HELPTEXT);
    w.Long(CGumpManager::helpTextX);
    w.Long(CGumpManager::helpTextY);
    return w.Take();
}

// Refuses a file whose first four bytes are not the player's serial. After them a paperdoll
// record, for example, takes byte 4 for its type and bytes 5 to 13 for its fields. A record cut
// short ends the reading, but what was read before it stands. Returns how many records still wait
// in the table for a window.
int RestoreDesktop(std::span<const std::uint8_t> file) {
    auto& s = state();
    const CPlayerMobile* p = player();
    if (file.size() < 4 || !p || ReadLE32U(file.data()) != p->serial) {
        QXReport::message("CGumpManager::LoadDesktop: the desktop file is not this character's. nothing restored.\n");
        return 0;
    }
    s.table.clear();
    s.tableInUse = true;
    s.placed.clear();
    std::size_t pos = 4;
    while (pos < file.size()) {
        const std::uint8_t type = file[pos++];
        const std::size_t size = DesktopRecordSize(type);
        if (size == 0) continue; // an unknown type is passed over as one byte
        if (file.size() - pos < size) {
            QXReport::warning("CGumpManager::LoadDesktop: record of type %d cut short by the end of the file.\n", type);
            break;
        }
        readRecord(type, file.subspan(pos, size));
        pos += size;
    }
    for (CGump* g : s.placed)
        if (IsLiveGump(g)) g->BringOntoScreen();
    s.placed.clear();
    if (s.table.empty()) s.tableInUse = false;
    return static_cast<int>(s.table.size());
}

void CGumpManager::SaveDesktop() {
    // Outside the world nothing is written, so the last saved desktop stays as it is.
    if (!g_bInWorld) return;
    CApp::SaveMacros();
    if (state().windows.saveSkillGroups) state().windows.saveSkillGroups();
    SaveConfigOptions();
    FlushTipNumbers();
    writeDesktopFile(ComposeDesktop());
    Messenger::ResetAddresses();
    Messenger::ResetMessages();
}

int CGumpManager::LoadDesktop() {
    auto& s = state();
    // Starting the clock here delays the first step of UpdateRestoreQueue until more than two
    // seconds after the load.
    s.lastRun = platform::CurrentTime();
    g_windowPlacementPending = true;
    CApp::LoadMacros();
    if (s.windows.loadSkillGroups) s.windows.loadSkillGroups();
    LoadSkillNames();
    CApp::LoadCharData();
    if (passwordSavingOff) {
        saveConfigDirective(ConfigKey::RememberAcctPW, "no");
        saveConfigDirective(ConfigKey::AcctPassword, "");
        saveConfigDirective(ConfigKey::NumPassTries, "-1");
    }
    MusicManager::Enable(cfg::Music);
    SoundManager::Enable(cfg::Sound);
    if (cfg::Sound) SoundManager::SetVolume(cfg::SoundVol);

    // Both are emptied before the file is looked for, even if none is found. Otherwise records of
    // the character loaded before could be written into this one's file.
    s.kept.clear();
    ClearRestoreQueue();
    std::vector<std::uint8_t> file;
    const std::string folderFile = DesktopFileName(true);
    if (!folderFile.empty()) FileManager::load(folderFile.c_str(), file);
    // The slot's file is used when the character folder gives no file or an empty one. With
    // neither, the load ends with nothing to restore.
    if (file.empty()) {
        const std::string slotFile = DesktopFileName(false);
        if (!slotFile.empty()) FileManager::load(slotFile.c_str(), file);
    }
    if (file.empty()) return 0;
    return RestoreDesktop(file);
}

bool CGumpManager::IsRestoreQueueActive() { return !state().restoreFinished; }

void CGumpManager::ClearRestoreQueue() {
    auto& s = state();
    s.queue.clear();
    s.restoreFinished = true;
}

// Drops the places still waiting and the kept records. The queue is separate and is emptied by
// ClearRestoreQueue.
void ForgetDesktopRecords() {
    auto& s = state();
    s.table.clear();
    s.tableInUse = false;
    s.kept.clear();
}

// Takes at most one step, and with times in whole seconds at least three seconds after the last.
// It asks for the first queued item found in the player, or drops one that can no longer turn up.
// Items not yet known are passed over until the backpack has been opened, since its contents may
// still arrive. With a bag queued before the backpack, the bag is skipped and the backpack opened
// first.
void CGumpManager::UpdateRestoreQueue() {
    auto& s = state();
    const std::time_t now = platform::CurrentTime();
    if (now - s.lastRun <= 2) return;
    s.lastRun = now;
    if (!g_bLoggedIn) {
        ClearRestoreQueue();
        return;
    }
    CPlayerMobile* p = player();
    const CDynamicObj* backpack = p ? p->layers[kBackpackLayer] : nullptr;
    for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
        const CDynamicObj* o = CObjectManager::FindObject(*it);
        const bool inPlayer = o && p && o->IsInside(p);
        // Once the backpack is open, an item not in the player is given up, apart from the
        // backpack itself. The erase invalidates the iterator, so the function must return here.
        if (s.backpackOpened && (!backpack || *it != backpack->serial) && !inPlayer) {
            s.queue.erase(it);
            if (s.queue.empty()) s.restoreFinished = true;
            return;
        }
        if (inPlayer) {
            // The serial stays in the queue until OnGumpRestored removes it, so an unanswered
            // request is sent again at the next step.
            sendDoubleClick(*it);
            return;
        }
    }
}

// To be called when the window for a serial has opened. The backpack is noted even if it was not
// queued, because UpdateRestoreQueue waits for it. For a queued serial the saved place is applied
// and the serial leaves the queue. The table record stays, but writeWaitingContainers goes by the
// queue and will not write it again.
void CGumpManager::OnGumpRestored(std::uint32_t serial, CGump* gump, CGump* spellbook) {
    auto& s = state();
    CPlayerMobile* p = player();
    const CDynamicObj* backpack = p ? p->layers[kBackpackLayer] : nullptr;
    if (backpack && MemoryManager::isLive(backpack) && backpack->serial == serial) s.backpackOpened = true;
    const auto it = std::find(s.queue.begin(), s.queue.end(), serial);
    if (it == s.queue.end()) return;
    s.queue.erase(it);
    if (s.queue.empty()) s.restoreFinished = true;
    const auto rec = std::find_if(s.table.begin(), s.table.end(), [serial](const RestoreRecord& r) {
        return r.serial == serial && (r.type == DSK_CONTAINER || r.type == DSK_SPELLBOOK);
    });
    if (rec == s.table.end()) return;
    if (IsLiveGump(spellbook)) {
        if (s.windows.setSpellbookPage) s.windows.setSpellbookPage(spellbook, rec->page);
        place(spellbook, rec->x, rec->y, rec->minimized != 0);
        spellbook->BringOntoScreen();
    } else if (IsLiveGump(gump)) {
        place(gump, rec->x, rec->y, rec->minimized != 0);
        gump->BringOntoScreen();
    }
}

void CGumpManager::OpenGMChatGump() {
    auto& s = state();
    // An open window is only brought to the front; a new one is made only while the service is
    // connected.
    if (frontOpen(s.windows.gmChatWindow)) return;
    if (!serviceConnected()) return;
    // The window tells the service itself that the chat is accepted.
    CGump* g = makeServiceWindow(s.windows.makeGMChat, s.places.gmChat, 0, 0, 640, 480);
    if (g) g->AddToParent(nullptr);
}

void CGumpManager::OpenWebPageGump() {
    auto& s = state();
    if (frontOpen(s.windows.webPageWindow)) return;
    CGump* g = makeServiceWindow(s.windows.makeWebPage, s.places.webPage, 0, 0, 640, 480);
    if (!g) return;
    g->AddToParent(nullptr);
    // Sent after the window has been made, and not when an open window was merely brought to the
    // front.
    GMSSendCommandW(1, kDefaultHelpPage);
}

void CGumpManager::OpenMessagesGump() {
    auto& s = state();
    // Sent on every call, also when the window is already open. In that case the window comes to
    // the front and is restored if it was minimized.
    GMSSendCommandA(9, "");
    if (CGump* open = frontOpen(s.windows.messagesWindow)) {
        if (open->minimized) RestoreGump(open);
        return;
    }
    CGump* g = makeServiceWindow(s.windows.makeMessages, s.places.messages, 120, 90, 400, 400);
    if (g) g->AddToParent(nullptr);
}
