#include "net/NetCrypt.h"

#include "net/ProtocolKeys.h"

// The low-level Blowfish calls take the feedback block and position exactly as the stage keeps
// them, and need no cipher provider at run time; they are deprecated, not removed.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <openssl/blowfish.h>

#include <cstring>

namespace {

const BF_KEY* keySchedules() {
    static const auto schedules = [] {
        struct Table {
            BF_KEY keys[protocol::kGameKeyCount];
        } t;
        for (int i = 0; i < protocol::kGameKeyCount; ++i)
            BF_set_key(&t.keys[i], protocol::kGameKeyLength, protocol::kGameKeys[i]);
        return t;
    }();
    return schedules.keys;
}

} // namespace

void NetCrypt::Init(std::uint8_t selector, int keyIndex) {
    keySchedules();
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
    BF_cfb64_encrypt(source, destination, count, &keySchedules()[keyIndex_], feedback_, &num, BF_ENCRYPT);
    position_ = static_cast<std::uint8_t>((num & 7) << 4);
}

#pragma GCC diagnostic pop
