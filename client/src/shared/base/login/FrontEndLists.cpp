/*
 * Holds the three global tables of the login screens and the arithmetic that orders the shards.
 * OrderServers sorts indices, not entries, so the table keeps the order it was filled in.
 */
#include "login/FrontEndLists.h"

#include <cstdlib>
#include <cstring>
#include <utility>

ServerTable g_serverTable;
CharacterSlotTable g_characterSlots;
StartCityTable g_startCities;

namespace {

constexpr std::int8_t kUnplacedZone = 50;

int keyOf(const ServerEntry& e, ServerSortKey key) {
    switch (key) {
    case ServerSortKey::TimeZone: return e.timeZoneDistance;
    case ServerSortKey::Load: return e.percentFull;
    case ServerSortKey::Ping: return e.ping;
    }
    return 0;
}

// Overwrites the bytes so that no password stays behind in freed or reused memory.
void wipe(void* p, std::size_t n) {
    // Volatile keeps the compiler from dropping writes to memory that nobody reads afterwards.
    volatile auto* b = static_cast<volatile unsigned char*>(p);
    while (n--) *b++ = 0;
}

} // namespace

const ServerEntry* ServerTable::Find(int id) const {
    for (const ServerEntry& e : entries)
        if (e.id == id) return &e;
    return nullptr;
}

void CharacterSlotTable::Clear() {
    count = 0;
    wipe(slots, sizeof slots);
}

int TimeZoneDistance(int shardZone, int localZone) {
    // For zones 9 and -8 the direct way is 17 hours and the way round is 24 - 8 - 9 = 7, so the
    // result is 7.
    const int direct = std::abs(shardZone - localZone);
    const int around = shardZone > 0 ? 24 + localZone - shardZone : 24 + shardZone - localZone;
    return direct < around ? direct : around;
}

std::vector<int> OrderServers(const ServerTable& table, ServerSortKey key) {
    const int count = table.count();
    std::vector<int> order(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) order[static_cast<std::size_t>(i)] = i;
    const auto& e = table.entries;
    // A selection sort on the indices: loads 30, 10, 20 turn 0,1,2 into 1,0,2 and then 1,2,0. Here
    // pos is a position in the order, not a table index, and it stays -1 when only entries of zone
    // 50 remain, which then keep their places.
    for (int i = 0; i + 1 < count; ++i) {
        int pos = -1;
        for (int j = i; j < count; ++j) {
            const ServerEntry& a = e[static_cast<std::size_t>(order[static_cast<std::size_t>(j)])];
            if (a.timeZone == kUnplacedZone) continue;
            if (pos < 0 || keyOf(a, key) < keyOf(e[static_cast<std::size_t>(order[static_cast<std::size_t>(pos)])], key))
                pos = j;
        }
        if (pos >= 0 && pos != i) std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(pos)]);
    }
    return order;
}

void FreeFrontEndLists() {
    g_serverTable.entries.clear();
    g_serverTable.entries.shrink_to_fit();
    g_characterSlots.Clear();
    g_startCities.cities.clear();
    g_startCities.cities.shrink_to_fit();
}
