#pragma once
// The skills side of the test shard: the player's skill list answers the status request of type 5
// (0x3A type 0), a lock change (0x3A) is kept and recorded, and using a skill (0x12 type 36) is
// recorded and raises the skill by 0.1 (0x3A type 255). The word "skills" shows another
// character's list (0x3A type 1).
#include "support/TestShard.h"

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qxtest {

struct ShardSkill {
    std::uint16_t value = 0, base = 0; // tenths of a percent
    std::uint8_t lock = 0;
};
inline constexpr int kShardSkillCount = 49;

// What the player's skill of slot s starts at on the shard.
ShardSkill StartingSkill(int slot);
// What the other character of the word "skills" has at slot s.
ShardSkill OtherCharacterSkill(int slot);

// Types 0 and 1: records with ids counted from 1, ended by id 0.
Bytes SkillListPacket(std::uint8_t type, std::span<const ShardSkill> skills);
Bytes SkillUpdatePacket(std::uint16_t slot, const ShardSkill& skill); // type 255

class SkillResponder {
public:
    SkillResponder();
    // The player's skills as they start.
    void Reset();
    // Answers 0x34 type 5, 0x3A and 0x12 type 36; false for any other packet.
    bool Answer(TestShard& shard, const Bytes& packet);

    // Read under the login shard's lock.
    const std::vector<std::pair<int, int>>& Locks() const { return locks_; } // skill, state
    const std::vector<int>& Uses() const { return uses_; }
    const ShardSkill& Skill(int slot) const { return skills_[static_cast<std::size_t>(slot)]; }

private:
    std::vector<ShardSkill> skills_;
    std::vector<std::pair<int, int>> locks_;
    std::vector<int> uses_;
};

// The word "skills": the list of another character. False for another word.
bool SendSkillWord(TestShard& shard, const std::string& word);

} // namespace qxtest
