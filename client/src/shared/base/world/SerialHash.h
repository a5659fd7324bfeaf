#pragma once
// The hash of the tables keyed by serial. Its seed is drawn at random, so no choice of serials
// lines the entries up; every output bit depends on every input bit, so serials in a row, or any
// other pattern, spread evenly whatever the seed.
#include <cstdint>

// A seed from the system's random source.
std::uint64_t DrawSerialSeed();

// A bijective finaliser of the serial mixed with the seed.
constexpr std::uint64_t SeededSerialHash(std::uint32_t serial, std::uint64_t seed) {
    std::uint64_t h = serial ^ seed;
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9u;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBu;
    return h ^ (h >> 31);
}
