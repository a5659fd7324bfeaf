/*
 * Maps an incoming packet id to the function that handles it. A constant list of id and handler
 * pairs is expanded into an array indexed by id, so a lookup is a range check and one index
 * instead of a search. Ids the list leaves out hold null, which a caller has to treat as having no
 * handler. Handlers can be swapped while the program runs; a swap changes the array and not the
 * list, so it lasts until the next swap or the end of the process.
 */
#include "net/DispatchTable.h"

#include "comm/ChatProtocol.h"
#include "net/EffectHandlers.h"
#include "net/ExtendedCommand.h"
#include "net/LoginHandlers.h"
#include "net/PacketManager.h"
#include "net/SpeechHandlers.h"
#include "net/StatusHandlers.h"
#include "net/TargetHandlers.h"
#include "net/WindowHandlers.h"
#include "net/WorldHandlers.h"
#include "gumps/SpeechReceiving.h"
#include "windows/ProfileGump.h"

#include <array>

// Ids mapped here, such as 0x69 and 0x73, have a non-null entry, which is what sets them apart
// from ids that are logged for want of a handler.
void IgnorePacket(std::span<const std::uint8_t>) {}

namespace {

// One row of the list below. The position of a row has no bearing on lookup, because makeTable
// files it under its id.
struct HandlerEntry {
    std::uint8_t id;
    PacketHandler handler;
};

// One line per handler, in id order. Packet 0x33 (grouping) is the connection's own.
constexpr HandlerEntry kHandlers[] = {
    {0x1A, &HandleWorldItem},
    {0x1B, &HandleEnterWorld},
    {0x1D, &HandleDeleteObject},
    {0x20, &HandlePlayerUpdate},
    {0x21, &HandleMoveReject},
    {0x22, &HandleMoveAccept},
    {0x25, &HandleContainerAddItem},
    {0x27, &HandlePickupRefused},
    {0x28, &HandleDropRefused},
    {0x29, &HandleDropAccepted},
    {0x2E, &HandleEquipItem},
    {0x38, &HandleWalkTo},
    {0x3C, &HandleContainerContents},
    {0x53, &HandleLoginError},
    {0x55, &HandleLoginComplete},
    {0x57, &HandleRegionRecord},
    {0x6E, &HandleAnimation},
    {0x76, &HandleMapChange},
    {0x77, &HandleMobileMoving},
    {0x78, &HandleMobileIncoming},
    {0x81, &HandleCharacterList},
    {0x82, &HandleLoginDenied},
    {0x85, &HandleDeleteRefused},
    {0x86, &HandleCharacterListUpdate},
    {0x89, &HandleCorpseEquipment},
    {0x8C, &HandleServerRelay},
    {0x97, &HandleForcedWalk},
    {0xA8, &HandleServerList},
    {0xA9, &HandleCharacterListCities},
    {0xAF, &HandleDeathAnimation},
    {0xB2, &HandleChatMessage},
    {0xB3, &HandleChatText},
    {0xB5, &HandleOpenChatReply},
    {0xB9, &HandleFeatureFlags},
    {0xBC, &HandleSeasonChange},
    {0xBD, &HandleVersionRequest},
    {0xBE, &HandleAssistVersion},
    // Speech, numbered messages, prompts and help text.
    {0x1C, &HandleAsciiSpeech},
    {0x9A, &HandleAsciiPrompt},
    {0xAE, &ReceiveUnicodeSpeech},
    {0xB7, &HandleObjectHelpText},
    {0xC1, &HandleLocalizedMessage},
    {0xC2, &HandleUnicodePrompt},
    // Windows the server opens or fills.
    {0x24, &HandleOpenContainer},
    {0x56, &HandleCourseEdit},
    {0x66, &HandleBookPages},
    {0x71, &HandleBulletinBoard},
    {0x88, &HandleOpenPaperdoll},
    {0x8B, &HandleSignGump},
    {0x90, &HandleMapGump},
    {0x93, &HandleBookHeader},
    {0xA5, &HandleOpenWebPage},
    {0xA6, &HandleTipWindow},
    {0xB8, &HandleProfilePacket},
    {0x69, &IgnorePacket},
    {0x6A, &IgnorePacket},
    {0x73, &IgnorePacket},
    {0xC3, &IgnorePacket},
    {0xC4, &IgnorePacket},
    // Mobile status, skills and combat.
    {0x11, &HandleMobileStatus},
    {0x15, &HandleFollowReply},
    {0x2C, &HandleDeathState},
    {0x2D, &HandleMobileAttributes},
    {0x2F, &HandleFightSwing},
    {0x30, &HandleSetCombatant},
    {0x31, &HandleClearCombatant},
    {0x39, &HandleGroupReply},
    {0x3A, &HandleSkills},
    {0x72, &HandleWarMode},
    {0xA1, &HandleUpdatePair1},
    {0xA2, &HandleUpdatePair2},
    {0xA3, &HandleUpdatePair3},
    {0xAA, &HandleCombatantConfirmed},
    {0xBB, &HandlePacketBB},
    // Effects, light, sound, music, weather and time.
    {0x23, &HandleDragEffect},
    {0x4E, &HandlePersonalLight},
    {0x4F, &HandleGlobalLight},
    {0x54, &HandleSoundEffect},
    {0x5B, &HandleGameTime},
    {0x65, &HandleWeather},
    {0x6D, &HandleMusic},
    {0x70, &HandleGraphicEffect},
    {0x7B, &HandleSequence},
    {0xBA, &HandleQuestArrow},
    {0xC0, &HandleHuedEffect},
    // Targeting, shops, trade, menus, queries and server gumps.
    {0x3B, &HandleVendorBuyState},
    {0x6C, &HandleTargetRequest},
    {0x6F, &HandleSecureTrade},
    {0x74, &HandleShopPrices},
    {0x7C, &HandleItemMenu},
    {0x95, &HandleHuePickerRequest},
    {0x98, &HandleNameReply},
    {0x99, &HandleMultiTarget},
    {0x9E, &HandleSellList},
    {0xAB, &HandleStringQuery},
    {0xB0, &HandleGenericGump},
    {0xB4, &HandleMultiTargetList},
    // The extended command and the world-edit packets, which have no effect in this client.
    {0xBF, &HandleExtendedCommand},
    {0x3E, &HandleWorldEditVersion},
    {0x3F, &HandleWorldEditStatics},
    {0x40, &HandleWorldEditMapBlock},
    {0x41, &HandleWorldEditTileData},
    {0x42, &HandleWorldEditObject},
    {0x43, &HandleWorldEdit43},
    {0x44, &HandleWorldEdit44},
    {0x45, &HandleWorldEdit45},
    {0x5C, &HandleWorldEdit5C},
    {0x92, &HandleWorldEditMulti},
    {0x94, &HandleWorldEditData},
};

// Value-initialization sets each slot to null before the rows are filled in. If two rows share an
// id, the later one wins silently. The index is unchecked, so an id in the list must be below
// kPacketIdCount.
std::array<PacketHandler, kPacketIdCount> makeTable() {
    std::array<PacketHandler, kPacketIdCount> table{};
    for (const HandlerEntry& e : kHandlers) table[e.id] = e.handler;
    return table;
}

// Filled during static initialization. A handler installed from another file's static initializer
// could be overwritten by that, so swaps belong after start-up.
std::array<PacketHandler, kPacketIdCount> g_table = makeTable();

// Guards both accessors before g_table is indexed, since the array's operator[] does no checking
// of its own. Ids below kFirstDispatchedId fail even when known: a row for 0x05 would be stored in
// the table but could not be looked up.
bool dispatched(std::uint8_t id) { return id >= kFirstDispatchedId && IsKnownPacketId(id); }

} // namespace

PacketHandler GetPacketHandler(std::uint8_t id) { return dispatched(id) ? g_table[id] : nullptr; }

// A null result has two meanings: the id is not dispatched and nothing changed, or it had no
// handler until now. Passing null removes a handler, and passing the returned pointer back
// restores the earlier one. For example, replacing 0x69 first returns IgnorePacket, while 0x05
// returns null and leaves the table alone.
PacketHandler SetPacketHandler(std::uint8_t id, PacketHandler handler) {
    if (!dispatched(id)) return nullptr;
    PacketHandler previous = g_table[id];
    g_table[id] = handler;
    return previous;
}
