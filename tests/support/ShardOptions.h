#pragma once
// The word "options": the shard opens the options window (0x24 with no owner and gump 5000), as
// the paperdoll's options button would.
#include "support/TestShard.h"

#include <string>

namespace qxtest {

// True when the word was one of these.
bool AnswerOptionsWord(TestShard& shard, const std::string& word);

} // namespace qxtest
