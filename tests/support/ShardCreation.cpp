#include "support/ShardCreation.h"

namespace qxtest {

std::optional<CreationRequest> DecodeCreateCharacter(const Bytes& packet) {
    if (packet.size() != 104 || packet[0] != 0x00) return std::nullopt;
    std::size_t at = 1;
    auto u8 = [&] { return packet[at++]; };
    auto u16 = [&] { return static_cast<std::uint16_t>((u8() << 8) | u8()); };
    auto u32 = [&] { return static_cast<std::uint32_t>((u16() << 16) | u16()); };
    auto text = [&](std::size_t size) {
        std::string s;
        for (std::size_t i = 0; i < size; ++i)
            if (const char c = static_cast<char>(packet[at + i]); c && s.size() == i) s += c;
        at += size;
        return s;
    };
    CreationRequest r;
    r.pattern = u32();
    r.word1 = u16();
    r.word2 = u16();
    r.zero = u8();
    r.name = text(30);
    r.password = text(30);
    r.sex = u8();
    r.strength = u8();
    r.dexterity = u8();
    r.intelligence = u8();
    for (auto& skill : r.skills) {
        skill[0] = u8();
        skill[1] = u8();
    }
    r.skinHue = u16();
    r.hairStyle = u16();
    r.hairHue = u16();
    r.beardStyle = u16();
    r.beardHue = u16();
    r.shard = u8();
    r.startCity = u8();
    r.slot = u32();
    r.address = u32();
    r.shirtHue = u16();
    r.pantsHue = u16();
    return r;
}

} // namespace qxtest
