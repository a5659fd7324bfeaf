#pragma once
// The test shard's side of the client's cipher stages, written separately from the client's code:
// the login stream cipher keyed by the seed, and the Blowfish game stage in the deciphering direction.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace qxtest {

class LoginStreamDecipher {
public:
    explicit LoginStreamDecipher(std::uint32_t seed);
    std::uint8_t operator()(std::uint8_t byte);

private:
    std::uint32_t lo_, hi_; // the client's registers A and B
};

class GameStreamDecipher {
public:
    GameStreamDecipher();
    ~GameStreamDecipher();
    GameStreamDecipher(GameStreamDecipher&&) noexcept;
    GameStreamDecipher& operator=(GameStreamDecipher&&) noexcept;
    void operator()(std::uint8_t* bytes, std::size_t count);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace qxtest
