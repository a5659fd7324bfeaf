/*
 * Turns server packets about windows into calls on the gump manager and on the installed openers.
 * A handler reads its fields through a PacketReader, gives up if the packet proves short, and only
 * then looks up the object by serial and acts, so a cut packet changes nothing. Windows that are
 * already open are mostly updated, fronted or left alone; new ones generally have to pass
 * ServerWindowLimits first. Two BurstLimit counters pace the costly side effects, config writes
 * and browser starts, and their state lasts across packets until FlushTipNumbers or
 * FinishWindowPackets restarts it.
 */
#include "net/WindowHandlers.h"

#include "core/CApp.h"
#include "core/Config.h"
#include "core/MemoryManager.h"
#include "core/QXReport.h"
#include "core/Utilities.h"
#include "gumps/Gump.h"
#include "gumps/GumpManager.h"
#include "gumps/GumpOwner.h"
#include "gumps/ServerWindowLimits.h"
#include "gumps/SignGump.h"
#include "gumps/TextManager.h"
#include "gumps/TipsGump.h"
#include "login/IconSlots.h"
#include "net/PacketText.h"
#include "platform/clock.h"
#include "render/Blitters.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/Objects.h"

#include <algorithm>
#include <optional>

using packettext::NameField;

namespace {

// The serial with which HandleOpenContainer opens a gump by its id alone, with no object looked
// up.
constexpr std::uint32_t kNoOwner = 0xFFFFFFFF;
constexpr int kTipFont = 6, kTipWidth = 214;

// Null until SetWindowOpeners is called, so the handlers test it before they use it.
WindowOpeners* g_openers = nullptr;

// The player is answered from its own pointer. isLive is asked before the serial is read, so a
// player object already deleted is not dereferenced. Callers must expect null for an unknown
// serial.
CDynamicObj* objectOf(std::uint32_t serial) {
    if (pPlayerObject && MemoryManager::isLive(pPlayerObject) && pPlayerObject->serial == serial) return pPlayerObject;
    return CObjectManager::FindObject(serial);
}

// For gump pointers kept elsewhere, which may outlast the gump they name.
bool live(const CGump* g) { return g && MemoryManager::isLive(g); }

// A zero-ended text within the rest of the packet; the reader moves past its zero.
std::string zeroEnded(PacketReader& r) {
    std::string text;
    // Running out of bytes ends the text just as a zero does. The test comes before the read, so a
    // missing final zero does not mark the packet malformed.
    while (r.Remaining() > 0) {
        const std::uint8_t c = r.GetByte();
        if (c == 0) break;
        text.push_back(static_cast<char>(c));
    }
    return text;
}

// A field of a byte-sized length that counts its own zero.
std::string counted(PacketReader& r, std::size_t length) { return NameField(r.GetPtr(length)); }

// Null pointers are passed on too: while the restore queue is active it also hears that a request
// opened nothing.
void reportRestored(std::uint32_t serial, CGump* gump, CGump* spellbook) {
    if (CGumpManager::IsRestoreQueueActive()) CGumpManager::OnGumpRestored(serial, gump, spellbook);
}

// Returns the gump only when one is newly opened. A book already open is rendered again and gives
// null, without asking the window limit.
CGump* openSpellbook(CDynamicObj* owner) {
    if (!owner || !owner->IsContainerLike()) return nullptr;
    auto* book = static_cast<CContainerObj*>(owner);
    WindowOpeners* openers = GetWindowOpeners();
    if (!openers) return nullptr;
    if (live(book->openGump)) {
        openers->RerenderSpellbook(book->openGump);
        return nullptr;
    }
    if (!ServerWindowLimits::MayOpen("spellbook gump", ServerWindowLimits::kObjectWindows, "HandleOpenContainer"))
        return nullptr;
    return openers->OpenSpellbook(book);
}

// An object's window counts only when it opens anew: one already open just comes to the front.
bool mayOpenWindowOf(CObj* owner, bool paperdoll, std::string_view name, const char* handler) {
    return CGumpManager::FindGumpByOwner(owner, paperdoll, false) ||
           ServerWindowLimits::MayOpen(name, ServerWindowLimits::kObjectWindows, handler);
}

// The serial is a command here, not an object: 1 opens the radar, 0 closes it, and other values do
// nothing.
void openRadar(std::uint32_t serial, int id) {
    if (serial == 1) {
        CGumpManager::OpenGump(nullptr, id, nullptr, false);
    } else if (serial == 0 && live(CGumpManager::radarGump)) {
        CGump* radar = CGumpManager::radarGump;
        // Cleared before the deletion, so nothing that runs during DeleteGump can reach the dying
        // gump through this pointer.
        CGumpManager::radarGump = nullptr;
        CGumpManager::DeleteGump(radar);
    }
}

CGump* openSignOf(CDynamicObj* owner) {
    for (CGump* g : TopLevelGumpsOf(owner))
        if (g->IsSignGump()) return g;
    return nullptr;
}

// Poster and subject each carry a length byte in front, while the time runs to its zero. Each
// length is read before counted() takes its field, because arguments are evaluated before the body
// runs.
bool readBoardLineText(PacketReader& r, std::string& poster, std::string& subject, std::string& time) {
    poster = counted(r, r.GetByte());
    subject = counted(r, r.GetByte());
    time = zeroEnded(r);
    return !r.Malformed();
}

// Adds one message line to a board window that is already open; it opens none. Both the board and
// the message object must be known.
void boardLine(PacketReader& r) {
    const std::uint32_t boardSerial = r.GetLong();
    const std::uint32_t messageSerial = r.GetLong();
    const std::uint32_t parentSerial = r.GetLong();
    std::string poster, subject, time;
    if (!readBoardLineText(r, poster, subject, time) || PacketMalformed(r, "HandleBulletinBoard")) return;
    CDynamicObj* board = objectOf(boardSerial);
    CDynamicObj* message = objectOf(messageSerial);
    WindowOpeners* openers = GetWindowOpeners();
    if (!board || !board->IsContainerLike() || !message || !openers) return;
    CGump* gump = openers->FindBoardGump(board);
    if (!live(gump)) return;
    // The parent may be null, for a serial that finds no object, and is handed on that way.
    openers->AddBoardLine(gump, message, objectOf(parentSerial), poster, subject, time);
}

void boardMessage(PacketReader& r) {
    r.GetLong(); // the board, not used
    const std::uint32_t messageSerial = r.GetLong();
    BoardMessage m;
    m.poster = counted(r, r.GetByte());
    m.subject = counted(r, r.GetByte());
    m.time = counted(r, r.GetByte());
    m.bodyArt = r.GetShort();
    m.bodyHue = r.GetShort();
    const int pieces = r.GetByte();
    // The count comes from the packet, so the loop also stops once the reader has run out;
    // otherwise up to 255 made-up pieces would be stored.
    for (int i = 0; i < pieces && !r.Malformed(); ++i) {
        const std::uint16_t art = r.GetShort();
        m.pieces.push_back({art, r.GetShort()});
    }
    const int lines = r.GetByte();
    for (int i = 0; i < lines && !r.Malformed(); ++i) {
        std::string line = counted(r, r.GetByte());
        // Lines past the limit are still read, so a packet cut short among them is noticed, but
        // they are not kept.
        if (m.lines.size() < kBoardMessageLines) m.lines.push_back(std::move(line));
    }
    if (PacketMalformed(r, "HandleBulletinBoard")) return;
    CDynamicObj* message = objectOf(messageSerial);
    if (WindowOpeners* openers = GetWindowOpeners(); message && openers) openers->OpenBoardMessage(message, m);
}

// What a stream of packets may cause of a costly thing: `burst` at once, then one more for every
// gap of the client's clock.
class BurstLimit {
public:
    // gapMs must not be 0, since Take divides by it. The count starts full.
    constexpr BurstLimit(int burst, std::uint32_t gapMs) : burst_(burst), gapMs_(gapMs), left_(burst) {}
    // True when one more may happen now.
    bool Take() {
        // With a burst of 8 and a gap of 2000: eight calls at time 0 use everything up. At 5000
        // two gaps have passed, so left_ becomes 2, refilledAt_ moves to 4000 and the call leaves
        // 1. The spare 1000 ms still count, so the next refill comes at 6000 and not at 7000.
        const std::uint32_t now = platform::GetTickCount();
        if (!started_) {
            started_ = true;
            refilledAt_ = now;
        }
        // Unsigned subtraction stays right when the 32-bit clock wraps: from 0xFFFFFFF0 to 10 is
        // 26 ms.
        const std::uint32_t gaps = (now - refilledAt_) / gapMs_;
        if (gaps > 0) {
            // Capped at the burst, so a long quiet time does not save up more than that.
            left_ = static_cast<int>(std::min<std::uint32_t>(static_cast<std::uint32_t>(burst_), left_ + gaps));
            // Moves on by whole gaps only. Setting it to now would lose the started gap, and
            // frequent calls would stretch the wait.
            refilledAt_ += gaps * gapMs_;
        }
        if (left_ == 0) return false;
        --left_;
        return true;
    }
    // The clock starts again at the next Take, not here.
    void Restart() {
        left_ = burst_;
        started_ = false;
    }

private:
    int burst_;
    std::uint32_t gapMs_;
    int left_;
    std::uint32_t refilledAt_ = 0;
    bool started_ = false;
};

// The tip numbers go to qx.cfg at once, 8 in a row and then one for every 2 seconds; a longer
// stream keeps the newest in memory until the next write it may make, the desktop's saving
// (leaving the world, closing), a lost connection, the log-out or the gump manager's end, so it
// cannot rewrite the file thousands of times.
BurstLimit g_tipWrites{8, 2000};
// One slot for each number, so a newer value replaces the one waiting. An empty slot means nothing
// is left to write.
std::optional<std::int32_t> g_waitingLastTip, g_waitingCurrentVer;
// Each web page starts the browser: 4 in a row, then one for every 5 seconds.
BurstLimit g_browserStarts{4, 5000};
// Keeps a run of refused pages to a single log entry; the next page that opens, or
// FinishWindowPackets, clears it.
bool g_browserRefusalLogged = false;

// Any key but LastTip gets the CurrentVer slot, so pass only these two.
std::optional<std::int32_t>& pendingOf(ConfigKey key) {
    return key == ConfigKey::LastTip ? g_waitingLastTip : g_waitingCurrentVer;
}

// Emptying the slot keeps a later flush from putting an older waiting number over this one.
void writeTipNumber(ConfigKey key, std::int32_t value) {
    pendingOf(key).reset();
    saveConfigDirective(key, std::to_string(value).c_str());
}

// The setting in memory changes at once even when the file has to wait, so later comparisons see
// the newest number. If ten numbers for one key arrive together on a full burst, eight are
// written, the ninth waits, and the tenth takes its slot.
void storeTipNumber(ConfigKey key, std::int32_t& setting, std::uint32_t number) {
    setting = static_cast<std::int32_t>(number);
    if (!g_tipWrites.Take()) {
        pendingOf(key) = setting;
        return;
    }
    writeTipNumber(key, setting);
    // The other number may wait from earlier in the stream.
    const ConfigKey other = key == ConfigKey::LastTip ? ConfigKey::CurrentVer : ConfigKey::LastTip;
    // Goes out under the permission already taken, without a second Take.
    if (const std::optional<std::int32_t> waiting = pendingOf(other)) writeTipNumber(other, *waiting);
}

} // namespace

// The one Open method with a default body, so openers need not supply a tips window of their own.
CGump* WindowOpeners::OpenTips(std::span<const std::string> lines, bool tip) {
    auto* tips = new CTipsGump(lines, tip);
    tips->AddToParent(nullptr);
    return tips;
}

// With nothing waiting this writes nothing, but it still gives back the full burst.
void FlushTipNumbers() {
    for (ConfigKey key : {ConfigKey::LastTip, ConfigKey::CurrentVer})
        if (const std::optional<std::int32_t> waiting = pendingOf(key)) writeTipNumber(key, *waiting);
    g_tipWrites.Restart();
}

void FinishWindowPackets() {
    FlushTipNumbers();
    g_browserStarts.Restart();
    g_browserRefusalLogged = false;
}

WindowOpeners* GetWindowOpeners() { return g_openers; }
void SetWindowOpeners(WindowOpeners* openers) { g_openers = openers; }

// The outer loop splits at carriage returns, the inner one cuts each part to fit. "AB\r\rCD" gives
// "AB", an empty line and "CD", since the do-while pushes once even for an empty part. Empty text
// therefore gives one empty line.
std::vector<std::string> BreakTipText(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Start may equal the size: text ending in a carriage return gets a last empty line.
    while (start <= text.size() && lines.size() < kTipLines) {
        const std::size_t end = std::min(text.find('\r', start), text.size());
        std::string rest(text.substr(start, end - start));
        do {
            std::string line = rest.substr(0, std::min(rest.size(), kTipLineChars));
            const int wrap = FontManager::FindWrapPoint(kTipFont, line.c_str(), kTipWidth);
            // wrap is the index of the last character that stays: 9 in a line of 30 keeps 10
            // characters and leaves 20 in rest. A negative result keeps the cut as it is. At least
            // one character is taken from a non-empty rest each time, so the loop ends.
            if (wrap >= 0 && static_cast<std::size_t>(wrap) + 1 < line.size()) line.resize(wrap + 1);
            rest.erase(0, line.size());
            lines.push_back(std::move(line));
        } while (!rest.empty() && lines.size() < kTipLines);
        if (end == text.size()) break;
        start = end + 1;
    }
    return lines;
}

void HandleOpenContainer(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t serial = r.GetLong();
    const int id = r.GetShort();
    if (PacketMalformed(r, "HandleOpenContainer")) return;
    if (serial == kNoOwner) {
        reportRestored(serial, CGumpManager::OpenGump(nullptr, id, nullptr, false), nullptr);
        return;
    }
    CDynamicObj* owner = objectOf(serial);
    CGump* opened = nullptr;
    CGump* spellbook = nullptr;
    switch (id) {
    case 10:
        if (mayOpenWindowOf(owner, true, "paperdoll gump", "HandleOpenContainer"))
            opened = CGumpManager::OpenGump(owner, id, nullptr, false);
        break;
    case 48:
    case 500:
    case 501: opened = CGumpManager::OpenGump(owner, id, nullptr, false); break;
    case 0xFFFF: spellbook = openSpellbook(owner); break;
    // For these ids the serial is a command, so the owner found above is ignored, and the return
    // skips the restore report.
    case 5010:
    case 5011: openRadar(serial, id); return;
    default:
        // The container test also guards against giving a container window to some other kind of
        // object.
        if (owner && owner->IsContainerLike() &&
            mayOpenWindowOf(owner, false, "container gump", "HandleOpenContainer"))
            opened = CGumpManager::OpenGump(owner, id, nullptr, true);
        break;
    }
    // Reached even when nothing opened, so the restore queue is not left waiting on this serial.
    reportRestored(serial, opened, spellbook);
}

// Acts only on a course map whose window is open. Commands 1 to 5 edit pins, 7 switches the edit
// mode, 8 shows the refusal, and the others are ignored.
void HandleCourseEdit(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t serial = r.GetLong();
    const int command = r.GetByte();
    const int value = r.GetByte();
    const std::uint16_t x = r.GetShort();
    const std::uint16_t y = r.GetShort();
    if (PacketMalformed(r, "HandleCourseEdit")) return;
    CDynamicObj* object = objectOf(serial);
    if (!object || !object->IsGumpItem()) return;
    auto* item = static_cast<CGumpItemObj*>(object);
    WindowOpeners* openers = GetWindowOpeners();
    if (!live(item->openMapGump) || !openers) return;
    if (command >= 1 && command <= 5) {
        // The packet's place is shifted by (24, 31), so (100, 50) becomes (124, 81). The casts
        // bring the int sums back to 16 bits.
        item->EditCoursePins(command, value, static_cast<std::uint16_t>(x + 24), static_cast<std::uint16_t>(y + 31));
        openers->RedrawCourseMap(item->openMapGump);
    } else if (command == 7) {
        openers->SetCourseEditMode(item->openMapGump, value == 1);
    } else if (command == 8) {
        TextManager::AddSystemMessage(0, 3, "Request to edit denied.");
    }
}

void HandleBookPages(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t serial = r.GetLong();
    const int pages = r.GetShort();
    if (PacketMalformed(r, "HandleBookPages")) return;
    CDynamicObj* book = objectOf(serial);
    WindowOpeners* openers = GetWindowOpeners();
    CGump* gump = book && openers ? openers->FindBookGump(book) : nullptr;
    if (!live(gump)) return;
    // Read the whole packet first: a page that ends short leaves every page as it was.
    std::vector<std::pair<int, std::vector<std::string>>> read;
    for (int p = 0; p < pages && !r.Malformed(); ++p) {
        const int number = r.GetShort();
        const int count = r.GetShort();
        std::vector<std::string> lines;
        for (int i = 0; i < count && !r.Malformed(); ++i) {
            std::string line = zeroEnded(r);
            // Overlong lines are cut, and lines past the page's limit are dropped only after being
            // read, since the next page's number follows them in the packet.
            if (line.size() > kBookLineChars) line.resize(kBookLineChars);
            if (lines.size() < kBookPageLines) lines.push_back(std::move(line));
        }
        read.emplace_back(number, std::move(lines));
    }
    if (PacketMalformed(r, "HandleBookPages")) return;
    // Pages go in packet order, so if a number comes twice the later page is set last.
    for (const auto& [number, lines] : read) openers->SetBookPage(gump, number, lines);
}

// Subcommand 0 opens a board, 1 adds a message line, 2 opens a message, and others are ignored.
void HandleBulletinBoard(PacketBytes packet) {
    PacketReader r(packet);
    const int subcommand = r.GetByte();
    if (PacketMalformed(r, "HandleBulletinBoard")) return;
    if (subcommand == 0) {
        const std::uint32_t serial = r.GetLong();
        if (PacketMalformed(r, "HandleBulletinBoard")) return;
        const std::string name = zeroEnded(r);
        CDynamicObj* board = objectOf(serial);
        WindowOpeners* openers = GetWindowOpeners();
        if (!board || !board->IsContainerLike() || !openers) return;
        // Board windows already open are fronted instead of being opened twice.
        if (!openers->FrontBoardGumps(board))
            openers->OpenBoard(static_cast<CContainerObj*>(board), name);
    } else if (subcommand == 1) {
        boardLine(r);
    } else if (subcommand == 2) {
        boardMessage(r);
    }
}

void HandleOpenPaperdoll(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t serial = r.GetLong();
    const std::string title = NameField(r.GetPtr(60));
    const std::uint8_t flags = r.GetByte();
    if (PacketMalformed(r, "HandleOpenPaperdoll")) return;
    CDynamicObj* object = objectOf(serial);
    if (!object || !object->IsMobile()) return;
    // A paperdoll already open is restored if minimized and brought to the front; this packet's
    // title and flags are not applied to it, and the limit is not asked.
    if (CGump* open = CGumpManager::FindGumpByOwner(object, true, false)) {
        if (open->minimized) RestoreGump(open);
        open->BringToFront(false);
        return;
    }
    WindowOpeners* openers = GetWindowOpeners();
    if (!openers ||
        !ServerWindowLimits::MayOpen("paperdoll gump", ServerWindowLimits::kObjectWindows, "HandleOpenPaperdoll"))
        return;
    const int art = object == pPlayerObject ? 10 : 11;
    // The width is needed to set the window against the right edge: art 260 wide in an 800 pixel
    // view goes to x 540.
    int width = 0, height = 0;
    GetGumpArtSize(art, width, height);
    openers->OpenPaperdoll(static_cast<CMobile*>(object), title, flags, art,
                           GraphicManager::getGameplayWindowPixelWidth() - width, 0);
}

void HandleSignGump(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t serial = r.GetLong();
    const int art = r.GetShort();
    const std::string first = NameField(r.GetPtr(r.GetShort()));
    const std::string second = NameField(r.GetPtr(r.GetShort()));
    if (PacketMalformed(r, "HandleSignGump")) return;
    // Serial 0 means a sign without an owner. The duplicate test below cannot match such a sign,
    // so only the limit holds back repeated ones.
    CDynamicObj* owner = serial ? objectOf(serial) : nullptr;
    if (owner && openSignOf(owner)) return;
    if (!ServerWindowLimits::MayOpen("sign gump", ServerWindowLimits::kPerKind, "HandleSignGump")) return;
    (new CSignGump(100, 100, art, first, second, owner))->AddToParent(nullptr);
}

void HandleMapGump(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t serial = r.GetLong();
    CourseMapRequest map;
    map.art = r.GetShort();
    map.x1 = r.GetShort();
    map.y1 = r.GetShort();
    map.x2 = r.GetShort();
    map.y2 = r.GetShort();
    map.width = r.GetShort();
    map.height = r.GetShort();
    if (PacketMalformed(r, "HandleMapGump")) return;
    CDynamicObj* object = objectOf(serial);
    WindowOpeners* openers = GetWindowOpeners();
    // IsGumpItem must hold before the cast below. These refusals come before the limit is asked,
    // so a request that could not open never reaches it.
    if (!object || !object->IsGumpItem() || map.art < 5021 || !openers) return;
    if (!ServerWindowLimits::MayOpen("Course gump", ServerWindowLimits::kCourseMaps, "HandleMapGump",
                                     ServerWindowLimits::kCourseMapPixels))
        return;
    openers->OpenCourseMap(static_cast<CGumpItemObj*>(object), map);
}

void HandleBookHeader(PacketBytes packet) {
    PacketReader r(packet);
    const std::uint32_t serial = r.GetLong();
    BookHeader header;
    header.holdsAllPages = r.GetByte() != 0;
    header.writable = r.GetByte() != 0;
    header.pageCount = r.GetShort();
    header.title = NameField(r.GetPtr(60));
    header.author = NameField(r.GetPtr(30));
    if (PacketMalformed(r, "HandleBookHeader")) return;
    CDynamicObj* book = objectOf(serial);
    WindowOpeners* openers = GetWindowOpeners();
    if (!book || !openers) return;
    // An open book takes only the new title and author; the page count and the two flags matter
    // only when the window is created.
    if (CGump* open = openers->FindBookGump(book); live(open))
        openers->SetBookHeader(open, header.title, header.author);
    else if (ServerWindowLimits::MayOpen("book gump", ServerWindowLimits::kObjectWindows, "HandleBookHeader"))
        openers->OpenBook(book, header);
}

void HandleOpenWebPage(PacketBytes packet) {
    PacketReader r(packet);
    // The rest of the packet is the address. A negative remainder is raised to 0, as the cast
    // would turn it into a huge size.
    const auto rest = r.GetPtr(static_cast<std::size_t>(std::max(r.Remaining(), 0)));
    if (PacketMalformed(r, "HandleOpenWebPage")) return;
    const std::string address = NameField(rest);
    // Only web addresses: other schemes would reach other programs through the desktop's opener.
    if (!IsOpenableWebAddress(std::string_view(address))) {
        QXReport::warning("HandleOpenWebPage: refused address \"%s\".\n", address.c_str());
        return;
    }
    // Asked after the address test, so refused addresses do not use up the burst.
    if (!g_browserStarts.Take()) {
        if (!g_browserRefusalLogged)
            QXReport::error("HandleOpenWebPage: web pages come faster than the browser is started for them. not "
                            "opened.\n");
        g_browserRefusalLogged = true;
        return;
    }
    g_browserRefusalLogged = false;
    // Done only once a page will really open; a refused one leaves the display alone.
    LeaveFullScreen();
    OpenURL(address.c_str());
}

// Kind 0 stores its number as LastTip, kind 1 as CurrentVer; any other kind is shown and nothing
// is stored.
void HandleTipWindow(PacketBytes packet) {
    PacketReader r(packet);
    const int kind = r.GetByte();
    const std::uint32_t number = r.GetLong();
    const auto text = r.GetPtr(r.GetShort());
    if (PacketMalformed(r, "HandleTipWindow")) return;
    // Ends at the first zero, or takes the whole field when there is none.
    const std::string copied(text.begin(), std::find(text.begin(), text.end(), std::uint8_t{0}));
    // A notice no newer than the stored version is recorded without a window. The comparison is
    // signed, so 0xFFFFFFFF counts as -1.
    if (kind == 1 && static_cast<std::int32_t>(number) <= cfg::CurrentVer) {
        storeTipNumber(ConfigKey::CurrentVer, cfg::CurrentVer, number);
        return;
    }
    // A window past the limit is not shown, so its number does not count as seen.
    if (!ServerWindowLimits::MayOpen("tips gump", ServerWindowLimits::kPerKind, "HandleTipWindow")) return;
    const std::vector<std::string> lines = BreakTipText(copied);
    if (WindowOpeners* openers = GetWindowOpeners()) openers->OpenTips(lines, kind == 0);
    if (kind == 0) storeTipNumber(ConfigKey::LastTip, cfg::LastTip, number);
    else if (kind == 1) storeTipNumber(ConfigKey::CurrentVer, cfg::CurrentVer, number);
}
