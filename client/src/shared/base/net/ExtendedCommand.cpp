/*
 * Reads the 0xBF packet by its 16-bit subcommand and builds the same packet for the party, combat
 * and quest arrow commands going out. HandleExtendedCommand picks a reader, and the party
 * subcommand goes through HandlePartyCommand to a second choice by op. The readers take their
 * fixed fields first, then test PacketMalformed, and only then change state, so a short packet
 * leaves the client as it was. The party code shares g_partyList, with the leader in slot 0, and
 * keeps health bars and leader buttons in step with it. Senders fill a local buffer through a
 * PacketWriter and pass the finished bytes to SendWorldPacket.
 */
#include "net/ExtendedCommand.h"

#include "comm/GMSProtocol.h"
#include "core/CApp.h"
#include "core/Config.h"
#include "core/QXReport.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "gumps/SpeechReceiving.h"
#include "net/PacketBuilders.h"
#include "net/PacketText.h"
#include "platform/text.h"
#include "windows/PartyList.h"
#include "windows/PartyWindows.h"
#include "windows/StatusGump.h"
#include "world/MapManager.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/WorldSeams.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

using packettext::NameField;
using packettext::WideField;

namespace {

constexpr const char* kHandler = "HandleExtendedCommand";
constexpr const char* kPartyHandler = "HandlePartyCommand";

// QuestArrow and the two wrestling values are only sent from here; when received they fall to the
// default case and are ignored. Party goes both ways.
enum Subcommand : std::uint16_t {
    WalkKeys = 1, WalkKey = 2, HelpMail = 3, CloseGump = 4, Party = 6, QuestArrow = 7, Facet = 8,
    WrestlingDisarm = 9, WrestlingStun = 10,
};
// The same op can differ by direction: AddMember goes out with one serial but comes in with the
// whole member list. LootPermission, Accept and Decline are only sent.
enum PartyOp : std::uint8_t {
    AddMember = 1, RemoveMember = 2, PrivateText = 3, PartyText = 4, OtherText = 5, LootPermission = 6,
    Invitation = 7, Accept = 8, Decline = 9,
};

constexpr int kWalkKeyCount = 5;
constexpr std::size_t kHelpTextBytes = 32;
// Counted in UTF-16 units, not bytes, and applied only to received text.
constexpr std::size_t kMaxPartyText = 2048;
constexpr std::uint8_t kPartyStatusRequest = 4;
constexpr int kPartyTextFont = 3;
constexpr int kBarsPerColumn = 5;
// Taken from the array itself, so loops over the slots follow its size.
constexpr std::size_t kSlots = std::extent_v<decltype(PartyList::members)>;
// Stored as a member's name and later compared by newMemberList to learn that the member was out
// of range, so both uses must share this constant.
constexpr const char* kNotOnline = "<Not Online>";

// Room for the header, the subcommand, the op, a serial and a terminated text of units.
std::vector<std::uint8_t> packetBuffer(std::size_t units = 0) { return std::vector<std::uint8_t>(16 + 2 * units); }

// A length of 0 or less sends nothing. The buffer is larger than the packet, so only its finished
// front part goes out.
void send(std::span<std::uint8_t> buffer, int length) {
    if (length > 0) SendWorldPacket(buffer.first(static_cast<std::size_t>(length)));
}

// The writer works in the caller's buffer, which must outlive it.
PacketWriter extended(std::span<std::uint8_t> buffer, std::uint16_t subcommand) {
    PacketWriter w(buffer, 0xBF);
    w.PutShort(subcommand);
    return w;
}

PacketWriter party(std::span<std::uint8_t> buffer, PartyOp op) {
    PacketWriter w = extended(buffer, Party);
    w.PutByte(op);
    return w;
}

void sendPartySerial(PartyOp op, std::uint32_t serial) {
    auto buffer = packetBuffer();
    PacketWriter w = party(buffer, op);
    w.PutLong(serial);
    send(buffer, w.Finish());
}

void putWideText(PacketWriter& w, std::u16string_view text) {
    for (char16_t unit : text) w.PutShort(unit);
    w.PutShort(0);
}

bool isPlayer(std::uint32_t serial) { return pPlayerObject && pPlayerObject->serial == serial; }

// Null both for an unknown serial and for an object that is no mobile; the IsMobile test is what
// makes the cast valid.
CMobile* mobileOf(std::uint32_t serial) {
    CDynamicObj* o = CObjectManager::FindObject(serial);
    return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
}

// Reading each char as unsigned keeps bytes above 0x7F from turning negative before the
// conversion.
std::u16string widened(std::string_view text) {
    std::u16string out;
    for (unsigned char c : text) out.push_back(platform::Cp1252ToUnit(c));
    return out;
}

// The serials of a member list, each read within the packet; those past the tenth are dropped.
std::vector<std::uint32_t> readMembers(PacketReader& r, int count) {
    // Every counted serial is read, even those not kept, so a count larger than the packet shows
    // as malformed. With a count of 12, twelve are read and ten kept.
    std::vector<std::uint32_t> serials;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t serial = r.GetLong();
        if (serials.size() < kSlots) serials.push_back(serial);
    }
    // A malformed packet is left to the caller's own check, as its count means nothing.
    if (static_cast<std::size_t>(count) > kSlots && !r.Malformed())
        QXReport::warning("%s: a party of %d members; those past the tenth are ignored.\n", kPartyHandler, count);
    return serials;
}

void requestStatus(std::uint32_t serial) {
    std::uint8_t packet[16];
    send(packet, BuildStatusRequest(packet, kPartyStatusRequest, serial));
}

void closeStatusOf(std::uint32_t serial) {
    if (CMobile* m = mobileOf(serial))
        for (CStatusGump* g : CStatusGump::WindowsOf(m)) CGumpManager::DeleteGump(g);
}

// A member's own health bar, in two columns of five down the screen's left edge.
void openPartyBar(CMobile* mobile, std::size_t index) {
    auto* bar = new CStatusGump(mobile, true);
    // Index 7 gives column 1 and row 2: one bar width across and two bar heights down.
    const int column = index < kBarsPerColumn ? 0 : 1;
    const int row = static_cast<int>(index % kBarsPerColumn);
    bar->x = bar->restoreX = bar->iconX = column * bar->BarWidth();
    bar->y = bar->restoreY = bar->iconY = row * bar->BarHeight();
    bar->AddButtons();
    bar->AddToParent(nullptr);
}

// Takes the first serial of the list, which is the leader's, or 0 for an empty list.
void leaderIs(std::uint32_t first) {
    const bool leads = isPlayer(first);
    g_partyList.playerLeads = leads ? 1 : 0;
    if (leads)
        GetPartyWindows().AddLeaderButtons();
    else
        GetPartyWindows().RemoveLeaderButtons();
}

// The list held, in order, and whether the player leads it, are those of the serials.
bool holdsList(const std::vector<std::uint32_t>& serials) {
    for (std::size_t i = 0; i < kSlots; ++i)
        if (g_partyList.members[i].serial != (i < serials.size() ? serials[i] : 0)) return false;
    // The flag is compared as well because it can lag behind the serials, as when the list arrived
    // before the player object existed.
    return (g_partyList.playerLeads != 0) == isPlayer(serials.empty() ? 0 : serials.front());
}

// The result points into the list passed in, so it is valid only while that list lives.
const PartyList::Member* heldMember(const PartyList& held, std::uint32_t serial) {
    for (const PartyList::Member& m : held.members)
        if (m.serial == serial) return &m;
    return nullptr;
}

// The same list again changes nothing; a member already held keeps its name and is asked again
// only when it has come into range since.
void newMemberList(PacketReader& r) {
    const int count = r.GetByte();
    const std::vector<std::uint32_t> serials = readMembers(r, count);
    if (PacketMalformed(r, kPartyHandler)) return;
    if (holdsList(serials)) return;
    // Copied before Clear, which would otherwise wipe the names to be carried over.
    const PartyList held = g_partyList;
    g_partyList.Clear();
    for (std::size_t i = 0; i < serials.size(); ++i) {
        PartyList::Member& member = g_partyList.members[i];
        member.serial = serials[i];
        const PartyList::Member* before = heldMember(held, serials[i]);
        bool ask = !before;
        // In range: bars already open gain the party buttons, and a bar is opened only when there
        // is none, so a repeated list makes no second bar.
        if (CMobile* m = mobileOf(serials[i])) {
            const auto open = CStatusGump::WindowsOf(m);
            for (CStatusGump* g : open) g->AddButtons();
            if (open.empty()) openPartyBar(m, i);
            // For a new member before is null, but ask is then already true and the comparison is
            // not reached. Keep this order.
            ask = ask || std::strcmp(before->name, kNotOnline) == 0;
            if (!ask) std::memcpy(member.name, before->name, sizeof member.name);
        } else {
            // The marker replaces even a known name, so the first list that finds the member back
            // in range asks for the status again.
            std::snprintf(member.name, sizeof member.name, "%s", kNotOnline);
        }
        if (ask) requestStatus(serials[i]);
    }
    leaderIs(serials.empty() ? 0 : serials.front());
}

void memberRemoved(PacketReader& r) {
    const int count = r.GetByte();
    // The removed serial stands between the count and the remaining serials, so it must be read
    // before readMembers.
    const std::uint32_t removed = r.GetLong();
    const std::vector<std::uint32_t> remaining = readMembers(r, count);
    if (PacketMalformed(r, kPartyHandler)) return;
    // Compared with the list still held, so this has to come before Clear. It holds when an
    // ordinary member other than the player has left.
    if (removed != g_partyList.members[0].serial && !isPlayer(removed)) {
        closeStatusOf(removed);
        g_partyList.Clear();
        for (std::size_t i = 0; i < remaining.size(); ++i) {
            g_partyList.members[i].serial = remaining[i];
            // Clear dropped the names too, so the status of each remaining member is requested
            // anew.
            requestStatus(remaining[i]);
        }
        leaderIs(remaining.empty() ? 0 : remaining.front());
        return;
    }
    // The leader or the player left: the party is over.
    for (const PartyList::Member& m : g_partyList.members)
        if (m.serial != 0) closeStatusOf(m.serial);
    g_partyList.Clear();
    g_partyList.playerLeads = 1;
    GetPartyWindows().AddLeaderButtons();
}

void partyText(PacketReader& r) {
    const std::uint32_t sender = r.GetLong();
    if (PacketMalformed(r, kPartyHandler)) return;
    // Asks for exactly what is left, so the text needs no second malformed check.
    std::u16string text = WideField(r.GetPtr(static_cast<std::size_t>(r.Remaining())));
    if (text.size() > kMaxPartyText) text.resize(kMaxPartyText);
    std::string name;
    // Empty slots have serial 0, so a sender of 0 must not match them. The name is measured within
    // its array in case no zero ends it, and an unknown sender shows as empty brackets.
    for (const PartyList::Member& m : g_partyList.members)
        if (sender != 0 && m.serial == sender) name.assign(m.name, strnlen(m.name, sizeof m.name));
    const std::u16string line = u"[" + widened(name) + u"]: " + text;
    GetPartyWindows().AddChatLine(line);
    ShowSystemTextWide(cfg::PartyMessageHue, kPartyTextFont, line.c_str(), nullptr);
}

void walkKeys(PacketReader& r) {
    // All five keys are read before the first is set, so a short packet cannot leave a mix of old
    // and new keys.
    std::array<std::uint32_t, kWalkKeyCount> keys{};
    for (std::uint32_t& key : keys) key = r.GetLong();
    if (PacketMalformed(r, kHandler) || !pPlayerObject) return;
    for (int slot = 0; slot < kWalkKeyCount; ++slot) pPlayerObject->SetWalkKey(keys[slot], slot);
}

void walkKey(PacketReader& r) {
    const std::uint32_t key = r.GetLong();
    if (PacketMalformed(r, kHandler) || !pPlayerObject) return;
    pPlayerObject->AddWalkKey(key);
}

// Four fixed texts, each ended inside its field whether or not the server ended it.
void helpMail(PacketReader& r) {
    std::array<std::u16string, 4> texts;
    for (std::u16string& text : texts) text = widened(NameField(r.GetPtr(kHelpTextBytes)));
    if (PacketMalformed(r, kHandler)) return;
    GMSSendMail(false, texts[0], texts[1], false, false, texts[2], false, texts[3], u"Help Email", texts[0].c_str());
}

void closeGump(PacketReader& r) {
    const std::uint32_t serial = r.GetLong();
    const std::uint32_t button = r.GetLong();
    if (PacketMalformed(r, kHandler)) return;
    CGumpManager::CloseGenericGump(serial, static_cast<int>(button));
}

// The cursor art and the where-am-I line read it; the world keeps streaming the map it has.
void facet(PacketReader& r) {
    const int number = r.GetByte();
    if (PacketMalformed(r, kHandler)) return;
    MapManager::mapNumber = number;
    MouseManager::PublishViewState();
}

} // namespace

void HandleExtendedCommand(std::span<const std::uint8_t> packet) {
    PacketReader r(packet);
    const std::uint16_t subcommand = r.GetShort();
    if (PacketMalformed(r, kHandler)) return;
    switch (subcommand) {
    case WalkKeys: walkKeys(r); break;
    case WalkKey: walkKey(r); break;
    case HelpMail: helpMail(r); break;
    case CloseGump: closeGump(r); break;
    case Party: HandlePartyCommand(r); break;
    case Facet: facet(r); break;
    default: break;
    }
}

// Expects the reader just past the subcommand. The three text ops share one reader, so private and
// party messages are shown alike.
void HandlePartyCommand(PacketReader& r) {
    const std::uint8_t op = r.GetByte();
    if (PacketMalformed(r, kPartyHandler)) return;
    switch (op) {
    case AddMember: newMemberList(r); break;
    case RemoveMember: memberRemoved(r); break;
    case PrivateText:
    case PartyText:
    case OtherText: partyText(r); break;
    // Nothing is answered here: the serial is kept for SendPartyAccept and SendPartyDecline, and a
    // later invitation replaces it.
    case Invitation: {
        const std::uint32_t leader = r.GetLong();
        if (PacketMalformed(r, kPartyHandler)) return;
        g_partyList.inviter = leader;
        g_partyList.invitationPending = 1;
        break;
    }
    default: break;
    }
}

void SendPartyAddMember(std::uint32_t serial) { sendPartySerial(AddMember, serial); }

void SendPartyRemoveMember(std::uint32_t serial) { sendPartySerial(RemoveMember, serial); }

// A text of 10 units gets a buffer of 36 bytes and uses 32: 5 before the op, 1 for the op, 4 for
// the serial and 22 for the text with its zero.
void SendPartyPrivateMessage(std::u16string_view text, std::uint32_t serial) {
    auto buffer = packetBuffer(text.size());
    PacketWriter w = party(buffer, PrivateText);
    w.PutLong(serial);
    putWideText(w, text);
    send(buffer, w.Finish());
}

void SendPartyMessage(std::u16string_view text) {
    auto buffer = packetBuffer(text.size());
    PacketWriter w = party(buffer, PartyText);
    putWideText(w, text);
    send(buffer, w.Finish());
}

void SendPartyLootPermission() {
    auto buffer = packetBuffer();
    PacketWriter w = party(buffer, LootPermission);
    w.PutByte(g_partyList.mayLootMe);
    send(buffer, w.Finish());
}

// Replies to the inviter held in g_partyList, so an invitation must have been received first.
void SendPartyAccept() {
    sendPartySerial(Accept, g_partyList.inviter);
    SendPartyLootPermission();
}

void SendPartyDecline() { sendPartySerial(Decline, g_partyList.inviter); }

// No field follows the subcommand, so the packet is finished at once.
void SendWrestlingDisarm() {
    auto buffer = packetBuffer();
    send(buffer, extended(buffer, WrestlingDisarm).Finish());
}

void SendWrestlingStun() {
    auto buffer = packetBuffer();
    send(buffer, extended(buffer, WrestlingStun).Finish());
}

void SendQuestArrowClick(std::uint8_t button) {
    auto buffer = packetBuffer();
    PacketWriter w = extended(buffer, QuestArrow);
    w.PutByte(button);
    send(buffer, w.Finish());
}

void HandleWorldEditVersion(std::span<const std::uint8_t>) {}
void HandleWorldEditStatics(std::span<const std::uint8_t>) {}
void HandleWorldEditMapBlock(std::span<const std::uint8_t>) {}
void HandleWorldEditTileData(std::span<const std::uint8_t>) {}
void HandleWorldEditObject(std::span<const std::uint8_t>) {}
void HandleWorldEdit43(std::span<const std::uint8_t>) {}
void HandleWorldEdit44(std::span<const std::uint8_t>) {}
void HandleWorldEdit45(std::span<const std::uint8_t>) {}
void HandleWorldEdit5C(std::span<const std::uint8_t>) {}
void HandleWorldEditMulti(std::span<const std::uint8_t>) {}
void HandleWorldEditData(std::span<const std::uint8_t>) {}
