#include "login/SkillNames.h"

#include "core/CDHDCache.h"

#include <algorithm>
#include <cstring>

SkillNameTable g_skillNames;
SkillValueTable g_skillValues;

namespace {

constexpr DataFileId kSkillIndex = 15, kSkillData = 16;

// Plain byte-string order: unsigned bytes, a shorter prefix first.
bool nameGreater(const char* a, const char* b) { return std::strcmp(a, b) > 0; }

void sortAlphabetically(SkillNameTable& t) {
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int i = 0; i + 1 < t.count; ++i) {
            if (nameGreater(t.names[t.alphabetical[i]], t.names[t.alphabetical[i + 1]])) {
                std::swap(t.alphabetical[i], t.alphabetical[i + 1]);
                swapped = true;
            }
        }
    }
}

} // namespace

void LoadSkillNames() {
    SkillNameTable& t = g_skillNames;
    t = SkillNameTable{}; // nothing of an earlier, longer file stays behind
    for (int id = 0; id < SkillNameTable::kRecords; ++id) {
        std::int32_t length = 0;
        const std::uint8_t* record = CDHDCache::GetCacheItem(kSkillIndex, kSkillData, id, &length, nullptr);
        // A record of length 0 has no flag byte: it counts as missing, and its slot goes to the next.
        if (!record || length <= 0) continue;
        char* name = t.names[t.count];
        t.flags[t.count] = record[0];
        const auto textBytes = static_cast<std::size_t>(length - 1);
        const std::size_t n = std::min<std::size_t>(textBytes, SkillNameTable::kNameSize - 1);
        // The name ends at its zero byte, or at the record's end when it has none.
        const void* zero = std::memchr(record + 1, 0, n);
        std::memcpy(name, record + 1, zero ? static_cast<const std::uint8_t*>(zero) - (record + 1) : n);
        ++t.count;
    }
    std::memset(t.alphabetical, 0, sizeof t.alphabetical);
    for (int i = 0; i < t.count; ++i) t.alphabetical[i] = static_cast<std::uint8_t>(i);
    sortAlphabetically(t);
}
