/*
 * XORs each login byte with the low byte of a two-register shift generator; Key sets both
 * registers from the seed, so it must come before the first Apply, and bytes must pass in stream
 * order.
 */
#include "net/LoginCipher.h"

#include "net/ProtocolKeys.h"

void LoginCipher::Key(std::uint32_t seed) {
    const std::uint32_t inverse = ~seed;
    a_ = ((((inverse & 0xFFFF) ^ protocol::kLoginKeyAHigh) & 0xFFFF) << 16) | ((seed & 0xFFFF) ^ protocol::kLoginKeyALow);
    b_ = ((((inverse >> 16) ^ protocol::kLoginKeyBHigh) & 0xFFFF) << 16) | ((seed >> 16) ^ protocol::kLoginKeyBLow);
}

std::uint8_t LoginCipher::Apply(std::uint8_t byte) {
    const std::uint8_t out = byte ^ static_cast<std::uint8_t>(a_);
    // Both registers step from these old values; a_ is overwritten before b_ is worked out.
    const std::uint32_t a = a_, b = b_;
    a_ = ((a >> 1) | (b << 31)) ^ protocol::kLoginStepA;
    const std::uint32_t once = ((b >> 1) | (a << 31)) ^ protocol::kLoginStepB1;
    b_ = ((once >> 1) | (a << 31)) ^ protocol::kLoginStepB2;
    return out;
}
