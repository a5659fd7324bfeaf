#pragma once
// The byte-wise stream cipher of a login connection, keyed by the seed the client sent first.
#include <cstdint>

class LoginCipher {
public:
    void Key(std::uint32_t seed);
    // Enciphers one byte of the outgoing stream and steps the registers.
    std::uint8_t Apply(std::uint8_t byte);

    std::uint32_t A() const { return a_; }
    std::uint32_t B() const { return b_; }

private:
    std::uint32_t a_ = 0, b_ = 0;
};
