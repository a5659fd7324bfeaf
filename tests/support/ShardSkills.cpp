/*
 * Keeps the player's skills in slot order and answers the client's skill packets from them,
 * recording lock changes and uses on the way. Reset restores the starting values but leaves both
 * records as they are.
 */
#include "support/ShardSkills.h"

#include "core/ByteOrder.h"
#include "support/WorldPackets.h"

#include <cstdlib>

namespace qxtest {

ShardSkill StartingSkill(int slot) {
    // The base lies 0, 5 or 10 below the value and the lock runs through 0, 1 and 2. Slot 4 gets
    // value 152, base 147 and lock 1.
    const auto value = static_cast<std::uint16_t>(100 + 13 * slot);
    return {value, static_cast<std::uint16_t>(value - 5 * (slot % 3)), static_cast<std::uint8_t>(slot % 3)};
}

ShardSkill OtherCharacterSkill(int slot) {
    // Falls by 11 a slot and is still 372 at the last one, slot 48, so it does not wrap below
    // zero.
    const auto value = static_cast<std::uint16_t>(900 - 11 * slot);
    return {value, value, 2};
}

Bytes SkillListPacket(std::uint8_t type, std::span<const ShardSkill> skills) {
    Bytes b{type};
    for (std::size_t i = 0; i < skills.size(); ++i) {
        put16(b, static_cast<std::uint32_t>(i + 1));
        put16(b, skills[i].value);
        put16(b, skills[i].base);
        b.push_back(skills[i].lock);
    }
    put16(b, 0);
    return Variable(0x3A, b);
}

// The slot goes out counted from 0, unlike the ids of the full list.
Bytes SkillUpdatePacket(std::uint16_t slot, const ShardSkill& skill) {
    Bytes b{0xFF};
    put16(b, slot);
    put16(b, skill.value);
    put16(b, skill.base);
    b.push_back(skill.lock);
    return Variable(0x3A, b);
}

SkillResponder::SkillResponder() { Reset(); }

void SkillResponder::Reset() {
    skills_.clear();
    for (int s = 0; s < kShardSkillCount; ++s) skills_.push_back(StartingSkill(s));
}

bool SkillResponder::Answer(TestShard& shard, const Bytes& p) {
    if (p[0] == 0x34 && p.size() == 10 && p[5] == 5) {
        shard.SendPacket(SkillListPacket(0, skills_));
        return true;
    }
    if (p[0] == 0x3A && p.size() == 6) {
        const int skill = ReadBE16(p.data() + 3);
        // The change is recorded even for a skill number out of range; the check below guards the
        // table alone.
        locks_.emplace_back(skill, p[5]);
        if (skill < kShardSkillCount) skills_[static_cast<std::size_t>(skill)].lock = p[5];
        return true;
    }
    if (p[0] == 0x12 && p.size() >= 5 && p[3] == 36) {
        // The text follows the type byte and the packet's last byte is left off. From a text such
        // as "12 0", atoi takes 12 and stops at the space.
        const std::string text(p.begin() + 4, p.end() - 1);
        const int skill = std::atoi(text.c_str());
        uses_.push_back(skill);
        // Both bounds are needed because atoi can return a negative number.
        if (skill >= 0 && skill < kShardSkillCount) {
            ShardSkill& s = skills_[static_cast<std::size_t>(skill)];
            ++s.value;
            ++s.base;
            shard.SendPacket(SkillUpdatePacket(static_cast<std::uint16_t>(skill), s));
        }
        return true;
    }
    return false;
}

bool SendSkillWord(TestShard& shard, const std::string& word) {
    if (word != "skills") return false;
    // A separate list, so the player's own skills are not touched.
    std::vector<ShardSkill> skills;
    for (int s = 0; s < kShardSkillCount; ++s) skills.push_back(OtherCharacterSkill(s));
    shard.SendPacket(SkillListPacket(1, skills));
    return true;
}

} // namespace qxtest
