/*
 * Turns client requests into packets. Each builder opens a PacketWriter on the caller's buffer
 * with the packet id, appends the fields and returns the result of Finish. The order and width of
 * the Put calls are the packet layout, so moving or resizing one changes what the server reads.
 * Where a count precedes a list, the count and the loop are clipped to the same limit. No state is
 * kept between calls, and only the speech builder reads settings beyond its arguments.
 */
#include "net/PacketBuilders.h"

#include "core/CApp.h"
#include "core/HWProfile.h"
#include "login/CharCreateInfo.h"
#include "net/PacketManager.h"

#include <algorithm>
#include <cstring>

namespace {

// Opens the payload of the create-character, play-character and status requests.
constexpr std::uint32_t kPacketMark = 0xEDEDEDED; // reads the same in either byte order
// Width in bytes of the name, password, account and author fields; the terminating zero leaves 29
// characters for text.
constexpr std::size_t kNameField = 30;

// A text field of a length byte that counts the text and its zero, then the text and the zero.
void putCountedText(PacketWriter& w, std::string_view text) {
    // The length byte also counts the zero, so 254 characters give 255, the largest value it
    // holds; one more would wrap to 0. Empty text goes as a count of 1 and a lone zero.
    text = text.substr(0, 254);
    w.PutByte(static_cast<std::uint8_t>(text.size() + 1));
    w.PutTerminated(text);
}

// Stops at the first zero or at size, so an array filled to its end without a zero is not read
// past. The view points into the caller's array and copies nothing.
std::string_view fixedField(const char* field, std::size_t size) { return {field, strnlen(field, size)}; }

} // namespace

int BuildCreateCharacter(PacketBuffer buffer, const CharCreateInfo& r, std::string_view name, std::string_view password,
                         std::uint32_t localAddress) {
    PacketWriter w(buffer, 0x00);
    w.PutLong(kPacketMark);
    w.PutShort(0xFFFF);
    w.PutShort(0xFFFF);
    w.PutByte(0);
    w.PutText(name, kNameField);
    w.PutText(password, kNameField);
    w.PutByte(r.sex);
    w.PutByte(r.strength);
    w.PutByte(r.dexterity);
    w.PutByte(r.intelligence);
    // One id and value pair goes out for each element of the record's skills, with no count before
    // them. Changing the size of that array would shift each field from the skin hue on.
    for (const CharCreateInfo::Skill& s : r.skills) {
        w.PutByte(s.id);
        w.PutByte(s.value);
    }
    w.PutShort(r.skinHue);
    w.PutShort(r.hairStyle);
    w.PutShort(r.hairHue);
    w.PutShort(r.beardStyle);
    w.PutShort(r.beardHue);
    w.PutByte(r.shard);
    w.PutByte(r.startCity);
    w.PutLong(r.slot);
    w.PutLong(localAddress);
    w.PutShort(r.shirtHue);
    w.PutShort(r.pantsHue);
    return w.Finish();
}

int BuildDisconnectNotice(PacketBuffer buffer) {
    PacketWriter w(buffer, 0x01);
    w.PutLong(0xFFFFFFFF);
    return w.Finish();
}

int BuildWalkRequest(PacketBuffer buffer, std::uint8_t direction, std::uint8_t sequence, std::uint32_t walkKey) {
    PacketWriter w(buffer, 0x02);
    w.PutByte(direction);
    w.PutByte(sequence);
    w.PutLong(walkKey);
    return w.Finish();
}

int BuildAsciiSpeech(PacketBuffer buffer, std::uint8_t mode, std::string_view text) {
    const bool emote = mode == 2;
    PacketWriter w(buffer, 0x03);
    // The mode goes out unchanged, whatever its value; it only decides which hue and font follow.
    w.PutByte(mode);
    w.PutShort(emote ? CApp::emoteHue : CApp::speechHue);
    w.PutShort(emote ? CApp::emoteFont : CApp::speechFont);
    w.PutTerminated(text);
    return w.Finish();
}

namespace {

// Shared body of the requests whose whole payload is one object serial. The four builders below
// differ only in the id they pass, so a change here alters all four packets.
int buildSerialPacket(PacketBuffer buffer, std::uint8_t id, std::uint32_t serial) {
    PacketWriter w(buffer, id);
    w.PutLong(serial);
    return w.Finish();
}

} // namespace

int BuildAttackRequest(PacketBuffer buffer, std::uint32_t serial) { return buildSerialPacket(buffer, 0x05, serial); }
int BuildDoubleClick(PacketBuffer buffer, std::uint32_t serial) { return buildSerialPacket(buffer, 0x06, serial); }
int BuildSingleClick(PacketBuffer buffer, std::uint32_t serial) { return buildSerialPacket(buffer, 0x09, serial); }
int BuildNameRequest(PacketBuffer buffer, std::uint32_t serial) { return buildSerialPacket(buffer, 0x98, serial); }

int BuildPickUpItem(PacketBuffer buffer, std::uint32_t serial, std::uint16_t amount) {
    PacketWriter w(buffer, 0x07);
    w.PutLong(serial);
    w.PutShort(amount);
    return w.Finish();
}

int BuildDropItem(PacketBuffer buffer, std::uint32_t serial, std::uint16_t x, std::uint16_t y, std::int8_t z,
                  std::uint32_t container) {
    PacketWriter w(buffer, 0x08);
    w.PutLong(serial);
    w.PutShort(x);
    w.PutShort(y);
    // The cast keeps the bit pattern of a negative height: -5 goes out as 0xFB.
    w.PutByte(static_cast<std::uint8_t>(z));
    w.PutLong(container);
    return w.Finish();
}

int BuildTextCommand(PacketBuffer buffer, std::uint8_t type, std::string_view text) {
    PacketWriter w(buffer, 0x12);
    w.PutByte(type);
    w.PutTerminated(text);
    return w.Finish();
}

int BuildWearItem(PacketBuffer buffer, std::uint32_t item, std::uint8_t layer, std::uint32_t mobile) {
    PacketWriter w(buffer, 0x13);
    w.PutLong(item);
    w.PutByte(layer);
    w.PutLong(mobile);
    return w.Finish();
}

// The request has no variable part: its two payload bytes are always zero.
int BuildMoveResync(PacketBuffer buffer) {
    PacketWriter w(buffer, 0x22);
    w.PutByte(0);
    w.PutByte(0);
    return w.Finish();
}

int BuildDeathMenuChoice(PacketBuffer buffer, std::uint8_t choice) {
    PacketWriter w(buffer, 0x2C);
    w.PutByte(choice);
    return w.Finish();
}

int BuildStatusRequest(PacketBuffer buffer, std::uint8_t type, std::uint32_t serial) {
    PacketWriter w(buffer, 0x34);
    w.PutLong(kPacketMark);
    w.PutByte(type);
    w.PutLong(serial);
    return w.Finish();
}

int BuildSkillLock(PacketBuffer buffer, std::uint16_t skill, std::uint8_t state) {
    PacketWriter w(buffer, 0x3A);
    w.PutShort(skill);
    w.PutByte(state);
    return w.Finish();
}

int BuildBuyItems(PacketBuffer buffer, std::uint32_t vendor, std::uint8_t flag, std::span<const BuyLine> lines) {
    PacketWriter w(buffer, 0x3B);
    w.PutLong(vendor);
    w.PutByte(flag);
    // Unlike the sell packet, no line count is written. Each line adds 7 bytes (layer 1, serial 4,
    // amount 2), so three lines add 21, and an empty list leaves just the vendor and flag.
    for (const BuyLine& line : lines) {
        w.PutByte(line.layer);
        w.PutLong(line.serial);
        w.PutShort(line.amount);
    }
    return w.Finish();
}

int BuildCourseCommand(PacketBuffer buffer, std::uint32_t mapSerial, std::uint8_t command, std::uint8_t pin, int x,
                       int y) {
    PacketWriter w(buffer, 0x56);
    w.PutLong(mapSerial);
    w.PutByte(command);
    w.PutByte(pin);
    // Shifts the origin from the gump to the point (24, 31) inside it: a pin at (100, 50) is sent
    // as (76, 19). The cast keeps the low 16 bits of a negative result, so x = 10 gives -14 and
    // goes out as 0xFFF2.
    w.PutShort(static_cast<std::uint16_t>(x - 24));
    w.PutShort(static_cast<std::uint16_t>(y - 31));
    return w.Finish();
}

int BuildPlayCharacter(PacketBuffer buffer, std::string_view name, std::string_view password, std::uint32_t slot,
                       std::uint32_t localAddress) {
    PacketWriter w(buffer, 0x5D);
    w.PutLong(kPacketMark);
    w.PutText(name, kNameField);
    w.PutText(password, kNameField);
    w.PutLong(slot);
    w.PutLong(localAddress);
    return w.Finish();
}

// Uses the id and leading fields of BuildBookPages, but puts 0xFFFF where that packet has its line
// count and sends no lines after it. A change to the shared fields has to be made in both
// builders.
int BuildBookPage(PacketBuffer buffer, std::uint32_t book, std::uint16_t page) {
    PacketWriter w(buffer, 0x66);
    w.PutLong(book);
    w.PutShort(1);
    w.PutShort(page);
    w.PutShort(0xFFFF); // asks for the page
    return w.Finish();
}

int BuildBookPages(PacketBuffer buffer, std::uint32_t book, std::uint16_t page,
                   std::span<const std::string_view> lines) {
    PacketWriter w(buffer, 0x66);
    w.PutLong(book);
    w.PutShort(1);
    w.PutShort(page);
    w.PutShort(static_cast<std::uint16_t>(std::min<std::size_t>(lines.size(), 0xFFFF)));
    // Lines carry no length of their own; the zero after each one separates it from the next. An
    // empty line is therefore a single zero byte and still counts as a line.
    for (std::string_view line : lines.first(std::min<std::size_t>(lines.size(), 0xFFFF))) w.PutTerminated(line);
    return w.Finish();
}

int BuildBookHeader(PacketBuffer buffer, std::uint32_t book, std::string_view title, std::string_view author) {
    PacketWriter w(buffer, 0x93);
    w.PutLong(book);
    w.PutByte(0);
    w.PutByte(0);
    w.PutShort(0);
    // The title field is 60 bytes, so at most 59 characters fit before its zero; the author field
    // after it takes 29. Both keep their full width for short text.
    w.PutText(title, 60);
    w.PutText(author, kNameField);
    return w.Finish();
}

int BuildTargetResponse(PacketBuffer buffer, std::uint8_t type, std::uint32_t cursorId, std::uint8_t flags,
                        std::uint32_t serial, std::int16_t x, std::int16_t y, std::int16_t z, std::uint16_t graphic) {
    PacketWriter w(buffer, 0x6C);
    w.PutByte(type);
    w.PutLong(cursorId);
    w.PutByte(flags);
    w.PutLong(serial);
    // The three signed coordinates go out as their 16-bit two's complement patterns, so -1 becomes
    // 0xFFFF.
    w.PutShort(static_cast<std::uint16_t>(x));
    w.PutShort(static_cast<std::uint16_t>(y));
    w.PutShort(static_cast<std::uint16_t>(z));
    w.PutShort(graphic);
    return w.Finish();
}

int BuildSecureTrade(PacketBuffer buffer, std::uint8_t action, std::uint32_t first, std::uint32_t second,
                     std::uint32_t third) {
    PacketWriter w(buffer, 0x6F);
    w.PutByte(action);
    w.PutLong(first);
    w.PutLong(second);
    w.PutLong(third);
    // A zero byte closes the packet whatever the action is.
    w.PutByte(0);
    return w.Finish();
}

// Shares id 0x71 and the order subcommand, board, message serial with BuildBulletinBoardPost,
// which goes on with text. The subcommand comes from the caller in both, and neither checks that
// it suits the fields sent.
int BuildBulletinBoardRequest(PacketBuffer buffer, std::uint8_t subcommand, std::uint32_t board,
                              std::uint32_t message) {
    PacketWriter w(buffer, 0x71);
    w.PutByte(subcommand);
    w.PutLong(board);
    w.PutLong(message);
    return w.Finish();
}

int BuildBulletinBoardPost(PacketBuffer buffer, std::uint8_t subcommand, std::uint32_t board, std::uint32_t parent,
                           std::string_view subject, std::span<const std::string_view> lines) {
    PacketWriter w(buffer, 0x71);
    w.PutByte(subcommand);
    w.PutLong(board);
    w.PutLong(parent);
    putCountedText(w, subject);
    // The line count is a single byte, so a post of 300 lines is sent as its first 255 and the
    // rest are dropped. Each line takes at most 256 bytes: the length byte, 254 characters and the
    // zero.
    const std::size_t count = std::min<std::size_t>(lines.size(), 0xFF);
    w.PutByte(static_cast<std::uint8_t>(count));
    for (std::string_view line : lines.first(count)) putCountedText(w, line);
    return w.Finish();
}

int BuildWarMode(PacketBuffer buffer, std::uint8_t war, std::uint8_t style, std::uint8_t value1, std::uint8_t value2) {
    PacketWriter w(buffer, 0x72);
    w.PutByte(war);
    w.PutByte(style);
    w.PutByte(value1);
    w.PutByte(value2);
    return w.Finish();
}

int BuildPing(PacketBuffer buffer, std::uint8_t value) {
    PacketWriter w(buffer, 0x73);
    w.PutByte(value);
    return w.Finish();
}

int BuildRename(PacketBuffer buffer, std::uint32_t serial, std::string_view name) {
    PacketWriter w(buffer, 0x75);
    w.PutLong(serial);
    w.PutText(name, kNameField);
    return w.Finish();
}

int BuildMenuChoice(PacketBuffer buffer, std::uint32_t serial, std::uint16_t menu, std::uint16_t index,
                    std::uint16_t graphic, std::uint16_t hue) {
    PacketWriter w(buffer, 0x7D);
    w.PutLong(serial);
    w.PutShort(menu);
    w.PutShort(index);
    w.PutShort(graphic);
    w.PutShort(hue);
    return w.Finish();
}

int BuildAccountLogin(PacketBuffer buffer, std::string_view account, std::string_view password, std::uint8_t loginKey) {
    PacketWriter w(buffer, 0x80);
    w.PutText(account, kNameField);
    w.PutText(password, kNameField);
    w.PutByte(loginKey);
    return w.Finish();
}

// No name is sent: the slot is the only field that tells which character is meant.
int BuildDeleteCharacter(PacketBuffer buffer, std::string_view password, std::uint32_t slot,
                         std::uint32_t localAddress) {
    PacketWriter w(buffer, 0x83);
    w.PutText(password, kNameField);
    w.PutLong(slot);
    w.PutLong(localAddress);
    return w.Finish();
}

int BuildHueChoice(PacketBuffer buffer, std::uint32_t serial, std::uint16_t echoed, std::uint16_t hue) {
    PacketWriter w(buffer, 0x95);
    w.PutLong(serial);
    w.PutShort(echoed);
    w.PutShort(hue);
    return w.Finish();
}

int BuildAsciiPromptReply(PacketBuffer buffer, std::uint32_t serial, std::uint32_t promptId, std::uint32_t type,
                          std::string_view text) {
    PacketWriter w(buffer, 0x9A);
    w.PutLong(serial);
    w.PutLong(promptId);
    w.PutLong(type);
    w.PutTerminated(text);
    return w.Finish();
}

int BuildHelpRequest(PacketBuffer buffer, std::uint8_t kind, std::string_view text) {
    PacketWriter w(buffer, 0x9B);
    w.PutByte(kind);
    // The text always fills a 256-byte field, however short it is, with room for 255 characters
    // and the zero.
    w.PutText(text, 256);
    return w.Finish();
}

int BuildSellItems(PacketBuffer buffer, std::uint32_t vendor, std::span<const SellLine> lines) {
    // The count field has 16 bits, so the list is clipped before the count is written. Each line
    // adds 6 bytes, a serial and an amount; an empty list sends a count of 0.
    const std::size_t count = std::min<std::size_t>(lines.size(), 0xFFFF);
    PacketWriter w(buffer, 0x9F);
    w.PutLong(vendor);
    w.PutShort(static_cast<std::uint16_t>(count));
    for (const SellLine& line : lines.first(count)) {
        w.PutLong(line.serial);
        w.PutShort(line.amount);
    }
    return w.Finish();
}

int BuildSelectServer(PacketBuffer buffer, std::uint16_t index) {
    PacketWriter w(buffer, 0xA0);
    w.PutShort(index);
    return w.Finish();
}

int BuildSystemInfo(PacketBuffer buffer, const HWProfile& p) {
    PacketWriter w(buffer, 0xA4);
    w.PutByte(p.processorType);
    w.PutShort(p.processorClock);
    w.PutByte(p.nProcessors);
    // Four fields of 32 bytes each, 128 in all. Reading stops at 32 bytes, so each array must be
    // that long or hold a zero earlier. The packet field keeps its own zero, so a description
    // using all 32 bytes loses its last character.
    for (const char* text : {p.szVideoCardDescrip1, p.szVideoCardDescrip2, p.szModemManufacturer, p.szModemDescrip})
        w.PutText(fixedField(text, 32), 32);
    w.PutShort(p.totalRAMInMB);
    w.PutShort(p.largestPartitionInMB);
    // A negative bias keeps its bit pattern: -60 is sent as 0xFFFFFFC4.
    w.PutLong(static_cast<std::uint32_t>(p.timeZoneBias));
    w.PutLong(0);
    w.PutLong(0);
    return w.Finish();
}

int BuildTipRequest(PacketBuffer buffer, std::uint16_t tip, std::uint8_t flag) {
    PacketWriter w(buffer, 0xA7);
    w.PutShort(tip);
    w.PutByte(flag);
    return w.Finish();
}

int BuildStringQueryReply(PacketBuffer buffer, std::uint32_t serial, std::uint16_t queryId, std::uint8_t answer,
                          std::string_view text) {
    // The length field counts the zero too, so 0xFFFE characters give 0xFFFF, the most 16 bits
    // hold. The cut must come before both the length and the text are written, or they would
    // disagree.
    text = text.substr(0, 0xFFFE);
    PacketWriter w(buffer, 0xAC);
    w.PutLong(serial);
    w.PutShort(queryId);
    w.PutByte(answer);
    w.PutShort(static_cast<std::uint16_t>(text.size() + 1));
    w.PutTerminated(text);
    return w.Finish();
}

int BuildObjectHelpRequest(PacketBuffer buffer, std::uint32_t serial, std::uint8_t flag, std::string_view language) {
    // Exactly three bytes with no terminator, so "en" becomes 'e', 'n', 0 and "enu" fills the
    // array. PutText with a width of 3 would give up the last letter for its zero, hence the raw
    // copy.
    std::uint8_t code[3] = {};
    std::memcpy(code, language.data(), std::min(language.size(), sizeof code));
    PacketWriter w(buffer, 0xB6);
    w.PutLong(serial);
    w.PutByte(flag);
    w.PutBytes(code, sizeof code);
    return w.Finish();
}

// The same serial is written twice, so this cannot go through buildSerialPacket.
int BuildPacketBB(PacketBuffer buffer, std::uint32_t serial) {
    PacketWriter w(buffer, 0xBB);
    w.PutLong(serial);
    w.PutLong(serial);
    return w.Finish();
}

int BuildUnicodePromptReply(PacketBuffer buffer, std::uint32_t serial, std::uint32_t promptId, std::uint32_t type,
                            std::string_view language, std::u16string_view text) {
    PacketWriter w(buffer, 0xC2);
    w.PutLong(serial);
    w.PutLong(promptId);
    w.PutLong(type);
    // Four bytes here, three letters and a zero, where the object help request sends three bare
    // bytes.
    w.PutText(language, 4);
    // Each UTF-16 unit takes two bytes, so "Hi" goes as 00 48 00 69, and a surrogate pair goes as
    // its two units in order. No count is written, so the end of the text follows only from the
    // packet's length.
    for (char16_t unit : text) w.PutShort(unit);
    return w.Finish();
}
