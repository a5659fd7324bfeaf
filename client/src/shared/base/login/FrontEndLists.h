#pragma once
// The login screens' lists, filled by the login handlers: the shards of the last server list, the
// character slots and the start cities.
#include <cstdint>
#include <vector>

struct ServerEntry {
    std::uint16_t id = 0;
    char name[16] = {}; // at most 15 characters; empty when the server sent none
    std::uint8_t percentFull = 0;
    std::int8_t timeZone = 0; // hours from UTC; 50 marks a shard never placed first
    int timeZoneDistance = 0; // hours to the local zone the shorter way round the dial
    std::uint16_t ping = 0;   // milliseconds over 20 passes, 0 until measured
    std::uint32_t address = 0;
};

struct ServerTable {
    static constexpr std::size_t kMaxServers = 100; // the rows a shard list holds
    std::vector<ServerEntry> entries;
    int count() const { return static_cast<int>(entries.size()); }
    // The first entry with the id, or null.
    const ServerEntry* Find(int id) const;
};
extern ServerTable g_serverTable;

struct CharacterSlot {
    char name[30] = {};
    char password[30] = {};
};
struct CharacterSlotTable {
    int count = 0;
    CharacterSlot slots[5];
    // Clears every name and password.
    void Clear();
};
extern CharacterSlotTable g_characterSlots;

struct StartCity {
    char text[64] = {}; // "city: building"
    std::uint8_t index = 0; // the server's number of the city
};
struct StartCityTable {
    static constexpr std::size_t kMaxCities = 32;
    std::vector<StartCity> cities;
};
extern StartCityTable g_startCities;

// The hours between a shard's zone and the local one, the shorter way round a 24-hour dial.
int TimeZoneDistance(int shardZone, int localZone);
// The shard order of the server list and the sort buttons: position by position, the first entry
// with the smallest key among those not yet placed; entries whose time zone is 50 are never picked.
// Indices into the table, in that order.
enum class ServerSortKey { TimeZone, Load, Ping };
std::vector<int> OrderServers(const ServerTable& table, ServerSortKey key);

void FreeFrontEndLists();
