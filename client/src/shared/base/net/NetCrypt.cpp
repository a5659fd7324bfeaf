/*
 * Enciphers outgoing game bytes as one continuous stream. Init picks the key and start block, and
 * each EncryptOutgoing call resumes from the feedback and position the previous one left, so bytes
 * must pass through once, in sending order.
 */
#include "net/NetCrypt.h"

#include "net/ProtocolKeys.h"
#include "platform/crypto.h"

#include <cstring>
#include <span>
#include <vector>

namespace {

const std::vector<platform::BlowfishKey>& keySchedules() {
    static const auto* schedules = [] {
        auto* keys = new std::vector<platform::BlowfishKey>; // outlives the exit list
        keys->reserve(protocol::kGameKeyCount);
        for (int i = 0; i < protocol::kGameKeyCount; ++i)
            keys->emplace_back(std::span(protocol::kGameKeys[i], protocol::kGameKeyLength));
        return keys;
    }();
    return *schedules;
}

} // namespace

void NetCrypt::Init(std::uint8_t selector, int keyIndex) {
    keySchedules();
    // The second modulo brings negative indexes into 0..24: -1 stays -1 after the first, then
    // becomes 24.
    const int index = ((keyIndex % protocol::kGameKeyCount) + protocol::kGameKeyCount) % protocol::kGameKeyCount;
    const auto& first = protocol::kGameStartBlocksFirst[index];
    const auto& second = protocol::kGameStartBlocksSecond[index];
    std::memcpy(otherBlock_, selector ? second : first, sizeof otherBlock_);
    std::memcpy(feedback_, selector ? first : second, sizeof feedback_);
    position_ = 0;
    keyIndex_ = static_cast<std::uint8_t>(index);
}

void NetCrypt::EncryptOutgoing(const std::uint8_t* source, std::uint8_t* destination, int count) {
    if (count <= 0) return;
    int num = position_ >> 4;
    // Only the first 8 of the 16 feedback bytes take part, one Blowfish block.
    keySchedules()[keyIndex_].Cfb64(source, destination, static_cast<std::size_t>(count),
                                    std::span<std::uint8_t, 8>(feedback_, 8), num, true);
    // Position 5 is stored as 0x50.
    position_ = static_cast<std::uint8_t>((num & 7) << 4);
}
