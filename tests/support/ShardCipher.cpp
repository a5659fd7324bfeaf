#include "support/ShardCipher.h"

#include "net/ProtocolKeys.h"

#include "platform/crypto.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>

namespace qxtest {

using namespace protocol;

LoginStreamDecipher::LoginStreamDecipher(std::uint32_t seed) {
    const std::uint16_t sLow = seed & 0xFFFF, sHigh = seed >> 16;
    const std::uint16_t aLow = sLow ^ kLoginKeyALow;
    const std::uint16_t aHigh = static_cast<std::uint16_t>(~sLow) ^ kLoginKeyAHigh;
    const std::uint16_t bHigh = static_cast<std::uint16_t>(~sHigh) ^ kLoginKeyBHigh;
    const std::uint16_t bLow = sHigh ^ kLoginKeyBLow;
    lo_ = std::uint32_t{aHigh} << 16 | aLow;
    hi_ = std::uint32_t{bHigh} << 16 | bLow;
}

std::uint8_t LoginStreamDecipher::operator()(std::uint8_t byte) {
    const std::uint8_t clear = byte ^ (lo_ & 0xFF);
    const std::uint32_t topFromB = (hi_ & 1) ? 0x80000000u : 0, topFromA = (lo_ & 1) ? 0x80000000u : 0;
    const std::uint32_t nextA = (topFromB | lo_ >> 1) ^ kLoginStepA;
    std::uint32_t nextB = (topFromA | hi_ >> 1) ^ kLoginStepB1;
    nextB = (topFromA | nextB >> 1) ^ kLoginStepB2;
    lo_ = nextA;
    hi_ = nextB;
    return clear;
}

struct GameStreamDecipher::State {
    std::optional<platform::BlowfishKey> key;
    std::uint8_t feedback[8];
    int num = 0;
    int index = 1;
    std::size_t used = 0; // bytes under the current key

    void load(int keyIndex, const std::uint8_t (&block)[kGameBlockLength]) {
        index = keyIndex;
        key.emplace(std::span(kGameKeys[index], kGameKeyLength));
        std::memcpy(feedback, block, sizeof feedback);
        num = 0;
        used = 0;
    }
};

GameStreamDecipher::GameStreamDecipher() : state_(std::make_unique<State>()) {
    state_->load(1, kGameStartBlocksFirst[1]);
}

GameStreamDecipher::~GameStreamDecipher() = default;
GameStreamDecipher::GameStreamDecipher(GameStreamDecipher&&) noexcept = default;
GameStreamDecipher& GameStreamDecipher::operator=(GameStreamDecipher&&) noexcept = default;

void GameStreamDecipher::operator()(std::uint8_t* bytes, std::size_t count) {
    State& s = *state_;
    while (count > 0) {
        if (s.used == static_cast<std::size_t>(kGameBytesPerKey)) {
            const int next = (s.index + 3) % 11;
            s.load(next, kGameStartBlocksSecond[next]);
        }
        const std::size_t n = std::min(count, static_cast<std::size_t>(kGameBytesPerKey) - s.used);
        s.key->Cfb64(bytes, bytes, n, s.feedback, s.num, false);
        s.used += n;
        bytes += n;
        count -= n;
    }
}

} // namespace qxtest

