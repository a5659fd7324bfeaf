#pragma once
// The test shard's weather words: "rain" and "snow" start it, "stop" ends it (packet 0x65).
#include "support/TestShard.h"

#include <cstdint>
#include <string>

namespace qxtest {

inline constexpr std::uint8_t kShardRainCount = 40, kShardSnowCount = 70;

// 0x65: kind (0xFF ends the weather), particle count, temperature.
Bytes WeatherPacket(std::uint8_t kind, std::uint8_t count, std::int8_t temperature);
// Answers the weather words; false for any other word.
bool SendWeatherWords(TestShard& shard, const std::string& word);

} // namespace qxtest
