/*
 * Joins two draws from the system's random source into one 64-bit value.
 */
#include "world/SerialHash.h"

#include <random>

std::uint64_t DrawSerialSeed() {
    std::random_device seed;
    return (std::uint64_t{seed()} << 32) ^ seed();
}
