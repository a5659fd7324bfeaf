/*
 * Sends the client requests that ask the player to choose something, and reports each recognised
 * answer back as a line of system speech. SendChoiceRequest picks the request by a word, and
 * AnswerChoice reads the reply by its packet id. Nothing is remembered between the two, so an
 * answer is reported from its own bytes alone, whether or not a request came before it.
 */
#include "support/ShardChoices.h"

#include "support/ShardSpeech.h"
#include "support/WorldPackets.h"

namespace qxtest {
namespace {

// The count leaves out any closing zero, and none is written: "a bottle" goes out as 8 and eight
// bytes.
void putCounted(Bytes& b, const std::string& text) {
    put8(b, static_cast<std::uint32_t>(text.size()));
    b.insert(b.end(), text.begin(), text.end());
}

std::uint16_t get16(const Bytes& p, std::size_t at) {
    // A field that does not fit in the packet reads as 0, so AnswerChoice can take short packets
    // without checking their size for each field.
    return at + 2 > p.size() ? 0 : static_cast<std::uint16_t>((p[at] << 8) | p[at + 1]);
}

void tell(TestShard& shard, const std::string& line) {
    shard.SendPacket(AsciiSpeechPacket(kSystemSerial, 0, 1, 0, 3, "System", line));
}

} // namespace

Bytes TargetRequestPacket(std::uint8_t type, std::uint32_t cursorId, std::uint8_t flags) {
    Bytes b{0x6C, type};
    put32(b, cursorId);
    put8(b, flags);
    // Seven bytes are filled so far; the other twelve stay zero to make up the fixed length of 19.
    b.resize(19, 0);
    return b;
}

Bytes ItemMenuPacket(std::uint32_t serial, std::uint16_t menuId, const std::string& title,
                     const std::vector<MenuItem>& items) {
    Bytes b;
    put32(b, serial);
    put16(b, menuId);
    putCounted(b, title);
    put8(b, static_cast<std::uint32_t>(items.size()));
    for (const MenuItem& i : items) {
        put16(b, i.graphic);
        put16(b, i.hue);
        putCounted(b, i.text);
    }
    return Variable(0x7C, b);
}

Bytes StringQueryPacket(std::uint32_t serial, std::uint16_t queryId, const std::string& prompt, std::uint8_t cancel,
                        std::uint8_t style, std::uint32_t limit, const std::string& description) {
    Bytes b;
    put32(b, serial);
    put16(b, queryId);
    // Unlike the menu texts, the prompt and the description have two-byte counts that include the
    // zero written after them.
    put16(b, static_cast<std::uint32_t>(prompt.size() + 1));
    b.insert(b.end(), prompt.begin(), prompt.end());
    put8(b, 0);
    put8(b, cancel);
    put8(b, style);
    put32(b, limit);
    put16(b, static_cast<std::uint32_t>(description.size() + 1));
    b.insert(b.end(), description.begin(), description.end());
    put8(b, 0);
    return Variable(0xAB, b);
}

Bytes HuePickerPacket(std::uint32_t serial, std::uint16_t echoed, std::uint16_t graphic) {
    Bytes b{0x95};
    put32(b, serial);
    put16(b, echoed);
    put16(b, graphic);
    return b;
}

bool SendChoiceRequest(TestShard& shard, const std::string& word) {
    if (word == "target") {
        shard.SendPacket(TargetRequestPacket(1, kTargetCursor, 0));
    } else if (word == "menu") {
        // These entries have graphics, the last with no text, while the "choose" menu has graphic
        // 0 and text throughout, so the two words cover both kinds of entry.
        shard.SendPacket(ItemMenuPacket(kMenuSerial, 1, "Which will you take?",
                                        {{kMenuGraphics[0], 0, "a bottle"}, {kMenuGraphics[1], 0x0021, "a lantern"},
                                         {kMenuGraphics[2], 0, ""}}));
    } else if (word == "choose") {
        shard.SendPacket(ItemMenuPacket(kMenuSerial, 2, "Where shall we go?",
                                        {{0, 0, "To the pond"}, {0, 0, "Up the hill"}, {0, 0, "Into the house"}}));
    } else if (word == "query") {
        shard.SendPacket(StringQueryPacket(kQuerySerial, 3, "What is your horse's name?", 1, 1, 20,
                                           "At most 20 letters."));
    } else if (word == "dye") {
        shard.SendPacket(HuePickerPacket(kDyeTubSerial, 0x0FAB, kMenuGraphics[0]));
    } else {
        return false;
    }
    return true;
}

bool AnswerChoice(TestShard& shard, const Bytes& p) {
    if (p.empty()) return false;
    switch (p[0]) {
    case 0x6C:
        // Both coordinates must be 0xFFFF for a cancel; one alone is reported as a target. The
        // height is signed, so 0xFFFB is told as -5.
        if (get16(p, 11) == 0xFFFF && get16(p, 13) == 0xFFFF)
            tell(shard, "You cancelled the target.");
        else
            tell(shard, "You targeted " + std::to_string(get16(p, 11)) + ", " + std::to_string(get16(p, 13)) + ", " +
                            std::to_string(static_cast<std::int16_t>(get16(p, 15))) + ".");
        return true;
    case 0x7D: {
        const std::uint16_t choice = get16(p, 7);
        tell(shard, choice == 0 ? "You chose nothing." : "You chose entry " + std::to_string(choice) + ".");
        return true;
    }
    case 0xAC: {
        std::string text;
        for (std::size_t i = 12; i < p.size() && p[i]; ++i) text.push_back(static_cast<char>(p[i]));
        // The byte at 9 tells an answer from a cancel, and a packet too short to hold it counts as
        // a cancel. The text, read from 12 up to a zero or the end, is used only for an answer.
        tell(shard, p.size() > 9 && p[9] ? "You answered: " + text : "You cancelled the query.");
        return true;
    }
    case 0x95:
        tell(shard, "You chose hue " + std::to_string(get16(p, 7)) + ".");
        return true;
    default: return false;
    }
}

} // namespace qxtest
