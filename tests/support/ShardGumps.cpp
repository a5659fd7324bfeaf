#include "support/ShardGumps.h"

#include "fixtures/PickerArt.h"
#include "fixtures/ServerGumpArt.h"
#include "support/ShardChoices.h"
#include "support/ShardSpeech.h"
#include "support/WorldPackets.h"

namespace qxtest {
namespace {

std::uint32_t get(const Bytes& p, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | (at + i < p.size() ? p[at + i] : 0);
    return v;
}

// Hues of the test install: 992 is yellow, 1001 light cyan.
constexpr int kTitleHue = 992, kTextHue = 1001;

} // namespace

Bytes GenericGumpPacket(std::uint32_t serial, std::uint32_t typeId, std::uint32_t x, std::uint32_t y,
                        const std::string& layout, const std::vector<std::u16string>& texts) {
    Bytes b;
    put32(b, serial);
    put32(b, typeId);
    put32(b, x);
    put32(b, y);
    put16(b, static_cast<std::uint32_t>(layout.size() + 1));
    b.insert(b.end(), layout.begin(), layout.end());
    put8(b, 0);
    put16(b, static_cast<std::uint32_t>(texts.size()));
    for (const std::u16string& t : texts) {
        put16(b, static_cast<std::uint32_t>(t.size()));
        for (char16_t c : t) put16(b, c);
    }
    return Variable(0xB0, b);
}

std::string ServerGumpLayout() {
    using namespace qxfix;
    const std::string title = std::to_string(kTitleHue), hue = std::to_string(kTextHue);
    auto n = [](auto v) { return std::to_string(v); };
    // Page 0 shows on every page; page 2's text and arrow come before page 1's grouped radio buttons.
    return "{page 0}{resizepic 0 0 " + n(kMenuFrameArt) + " 380 250}{gumppic 16 16 " + n(kCrestArt) + "}" +
           "{tilepic 320 16 " + n(kMenuGraphics[0]) + "}{text 70 18 " + title + " 0}" +
           "{croppedtext 70 42 200 18 " + hue + " 1}" +
           "{checkbox 20 76 5002 5003 0 " + n(kServerGumpBox) + "}{text 44 74 " + hue + " 2}" +
           "{gumppic 18 176 " + n(kEntryFieldArt) + "}{textentry 22 178 200 18 " + title + " " +
           n(kServerGumpEntry) + " 3}" + "{button 300 200 5042 5043 1 0 " + n(kServerGumpOk) + "}" + "{page 2}{text 20 112 " + hue + " 7}{button 330 140 " + n(kPageArrowArt) + " " +
           n(kPageArrowArt + 1) + " 0 1 0}" + "{page 1}{text 230 140 " + hue + " 6}{button 330 140 " +
           n(kPageArrowArt) + " " + n(kPageArrowArt + 1) + " 0 2 0}" + "{group 1}{radio 20 110 " +
           n(kRadioOffArt) + " " + n(kRadioOnArt) + " 1 " + n(kServerGumpNorth) + "}{text 40 108 " + hue +
           " 4}{radio 20 134 " + n(kRadioOffArt) + " " + n(kRadioOnArt) + " 0 " + n(kServerGumpSouth) +
           "}{text 40 132 " + hue + " 5}";
}

std::vector<std::u16string> ServerGumpTexts() {
    return {u"A word from the test shard",
            u"This line is much too long for its little box and ends in dots",
            u"Tick this box",
            u"Your name",
            u"The north road",
            u"The south road",
            u"Next page",
            u"Page two: the arrow leads back."};
}

std::string DescribeGumpReply(const Bytes& p) {
    std::string line = "Gump reply: button " + std::to_string(get(p, 11, 4)) + ", switches";
    const std::uint32_t switches = get(p, 15, 4);
    std::size_t at = 19;
    if (switches == 0) line += " none";
    for (std::uint32_t i = 0; i < switches && at + 4 <= p.size(); ++i, at += 4) line += " " + std::to_string(get(p, at, 4));
    const std::uint32_t entries = get(p, at, 4);
    at += 4;
    for (std::uint32_t i = 0; i < entries && at + 4 <= p.size(); ++i) {
        const std::uint32_t length = get(p, at + 2, 2);
        std::string text;
        for (std::uint32_t c = 0; c < length && at + 6 + 2 * c <= p.size(); ++c) {
            const std::uint32_t unit = get(p, at + 4 + 2 * c, 2);
            text.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
        }
        line += ", entry \"" + text + "\"";
        at += 4 + 2 * length;
    }
    return line + ".";
}

bool SendServerGump(TestShard& shard, const std::string& word) {
    if (word != "gump") return false;
    shard.SendPacket(GenericGumpPacket(kServerGumpSerial, kServerGumpType, 120, 80, ServerGumpLayout(),
                                       ServerGumpTexts()));
    return true;
}

bool AnswerServerGump(TestShard& shard, const Bytes& p) {
    if (p.empty() || p[0] != 0xB1) return false;
    shard.SendPacket(AsciiSpeechPacket(kSystemSerial, 0, 1, 0, 3, "System", DescribeGumpReply(p)));
    return true;
}

} // namespace qxtest
