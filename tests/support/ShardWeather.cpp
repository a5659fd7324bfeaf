/*
 * Maps a word to one fixed weather packet; the match is exact and case-sensitive, so "Rain" sends
 * nothing and returns false.
 */
#include "support/ShardWeather.h"

#include "support/WorldPackets.h"

namespace qxtest {

// The cast keeps the temperature's bits: -5 travels as 0xFB.
Bytes WeatherPacket(std::uint8_t kind, std::uint8_t count, std::int8_t temperature) {
    return {0x65, kind, count, static_cast<std::uint8_t>(temperature)};
}

bool SendWeatherWords(TestShard& shard, const std::string& word) {
    if (word == "rain")
        shard.SendPacket(WeatherPacket(0, kShardRainCount, 15));
    else if (word == "snow")
        shard.SendPacket(WeatherPacket(2, kShardSnowCount, -5));
    else if (word == "stop")
        shard.SendPacket(WeatherPacket(0xFF, 0, 0));
    else
        return false;
    return true;
}

} // namespace qxtest
