/*
 * Claims one exact word, sends one packet for it and leaves other words to the caller.
 */
#include "support/ShardOptions.h"

#include "support/ShardItems.h"

namespace qxtest {

bool AnswerOptionsWord(TestShard& shard, const std::string& word) {
    if (word != "options") return false;
    shard.SendPacket(OpenContainerPacket(0xFFFFFFFF, 5000));
    return true;
}

} // namespace qxtest
