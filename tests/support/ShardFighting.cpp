#include "support/ShardFighting.h"

#include "support/ShardSpeech.h"

namespace qxtest {

std::string WarModeLine(const Bytes& p) {
    return std::string("War mode ") + (p[1] ? "on" : "off") + ", fighting style " + std::to_string(p[2]) +
           ", values " + std::to_string(p[3]) + " and " + std::to_string(p[4]) + ".";
}

std::string QuestArrowClickLine(std::uint8_t button) {
    return std::string("The quest arrow was clicked with the ") + (button == 0 ? "left" : "right") + " button.";
}

bool AnswerFighting(TestShard& shard, const Bytes& p) {
    std::string line;
    if (p.size() == 5 && p[0] == 0x72) {
        shard.SendPacket(p);
        line = WarModeLine(p);
    } else if (p.size() == 6 && p[0] == 0xBF && p[3] == 0 && p[4] == 7) {
        line = QuestArrowClickLine(p[5]);
    } else {
        return false;
    }
    shard.SendPacket(AsciiSpeechPacket(kSystemSerial, 0, 1, 0, 3, "System", line));
    return true;
}

} // namespace qxtest
