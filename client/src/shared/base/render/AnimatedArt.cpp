/*
 * Steps animated item art once per game tick, swaps land and static graphics by season, and keeps
 * the component list behind the multi placement preview. Load fills g_animData, which Update then
 * advances; the frame position lives in the record shared by a graphic, so its objects show the
 * same frame. Preview components come from LoadMulti or LoadObjectList, directly or through the
 * seam, and Place turns them into objects that RemoveObjects deletes. Both season remaps read
 * g_season on each call and look up once.
 */
#include "render/AnimatedArt.h"

#include "core/ByteOrder.h"
#include "core/CDHDCache.h"
#include "core/FileManager.h"
#include "core/MemoryManager.h"
#include "core/QXReport.h"
#include "net/TargetHandlers.h"
#include "world/ObjectManager.h"
#include "world/Objects.h"

#include <cstdio>
#include <initializer_list>
#include <map>
#include <utility>

MultiPreview* g_pMultiPreview = nullptr;
// Update raises the count before using it, so the first tick it handles is 1.
std::uint32_t animCrap::tick = 0;
int g_season = 1;

namespace {

constexpr std::size_t kGroupBytes = kAnimDataGroupHeaderBytes + kAnimDataGroupRecords * kAnimDataRecordBytes;
constexpr std::int32_t kMultiRecordBytes = 12;

// Stops at the first read that yields nothing, so a read error looks like a shorter file; the
// caller has to check sizes itself.
std::vector<std::uint8_t> readWhole(FILE* f) {
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[16384];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    return bytes;
}

} // namespace

void animCrap::Load() {
    QXReport::message("animCrap::Load: begin.\n");
    // Every record is reset before the file is opened, so each early exit below leaves the table
    // in a defined state.
    for (AnimDataRecord& r : g_animData) {
        r = {};
        r.interval = 8;
    }
    FILE* f = FileManager::open("animdata.mul", "rb");
    if (!f) {
        QXReport::warning("animCrap::Load: could not open animdata.mul. nothing animates.\n");
        return;
    }
    const std::vector<std::uint8_t> bytes = readWhole(f);
    FileManager::close(f);
    // Records past a short file's end stay as for a missing file.
    for (int k = 0; k < kAnimDataCount; ++k) {
        // Each group starts with a header, so the offset counts the headers of all groups up to
        // and including this one. Record kAnimDataGroupRecords, the first of the second group,
        // lies at kGroupBytes + kAnimDataGroupHeaderBytes.
        const std::size_t at = static_cast<std::size_t>(k / kAnimDataGroupRecords) * kGroupBytes +
                               kAnimDataGroupHeaderBytes + (k % kAnimDataGroupRecords) * kAnimDataRecordBytes;
        // The whole record must fit, so a cut-off last record is not read. Offsets rise with k, so
        // no later record could fit either.
        if (at + kAnimDataRecordBytes > bytes.size()) {
            QXReport::warning("animCrap::Load: animdata.mul ends at record %d. the rest do not animate.\n", k);
            break;
        }
        ReadAnimDataRecord(&bytes[at], g_animData[static_cast<std::size_t>(k)]);
    }
}

const AnimDataRecord& animCrap::Record(int graphic) { return g_animData[static_cast<std::size_t>(graphic & 0x3FFF)]; }

void animCrap::Update() {
    ++tick;
    for (CObj* o = g_objects.animated.head; o; o = g_objects.animated.Next(o)) {
        // An invalid object ends the walk, since going on would need the link inside it.
        if (!QX_VALID(o)) {
            QXReport::error("animCrap::Update: either pointer 'pObj' is not valid, or the data it points to is not "
                            "valid. breaking out of loop.\n");
            break;
        }
        // A hidden object keeps its last increment and does not step the record.
        if (o->IsHidden()) continue;
        // Taken by reference because the frame position is kept in the table. The interval is
        // tested for 0 before it serves as divisor. With interval 8 and startDelay 3 the record is
        // due at ticks 5, 13, 21 and so on.
        AnimDataRecord& r = g_animData[o->graphic & 0x3FFF];
        // A record without frames never advances, so a missing file animates nothing.
        if (r.interval == 0 || r.frameCount == 0 || (tick + r.startDelay) % r.interval != 0) continue;
        // The object leaves the draw list before its graphicIncrement changes and returns
        // afterwards, so it is not listed while its picture is being switched.
        o->RemoveFromDrawList();
        // The first due object of a graphic moves the index and stamps the tick; later ones in the
        // same tick reuse it. Without the stamp, three objects sharing a record would skip it
        // three frames ahead at once.
        if (r.lastTick != tick) {
            // The index stays below the frame count, which the reader holds to the 64 offsets.
            r.currentIndex = static_cast<std::uint8_t>(r.currentIndex + 1 >= r.frameCount ? 0 : r.currentIndex + 1);
            r.lastTick = tick;
        }
        // A record already stamped with this tick skips the step above, so the index is checked
        // again before it selects an offset.
        if (r.currentIndex >= r.frameCount) r.currentIndex = 0;
        o->graphicIncrement = r.offsets[r.currentIndex];
        o->AddToDrawList();
    }
}

// ---------------------------------------------------------------- the placement preview

MultiPreview::~MultiPreview() { RemoveObjects(); }

// Replaces the component list from 12-byte records: graphic at byte 0, signed x, y and z at bytes
// 2, 4 and 6. An incomplete record at the end is dropped, so 30 bytes give 2 components. Objects
// already placed are left alone.
int MultiPreview::LoadMulti(int multi, int baseX, int baseY, int baseZ) {
    std::int32_t length = 0, extra = 0;
    const std::uint8_t* item = multi >= 0 ? CDHDCache::GetCacheItem(13, 14, multi, &length, &extra) : nullptr;
    const std::int32_t count = item ? length / kMultiRecordBytes : 0;
    if (count <= 0) {
        QXReport::warning("MultiPreview::LoadMulti: multi %d has no data. keeping the preview as it was.\n", multi);
        return 0;
    }
    components_.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* p = item + i * kMultiRecordBytes;
        // The inner cast restores the sign before the base is subtracted: a stored 0xFFFD is -3,
        // and with base 2 the offset becomes -5.
        components_.push_back({static_cast<std::int16_t>(static_cast<std::int16_t>(ReadLE16(p + 2)) - baseX),
                               static_cast<std::int16_t>(static_cast<std::int16_t>(ReadLE16(p + 4)) - baseY),
                               static_cast<std::int16_t>(static_cast<std::int16_t>(ReadLE16(p + 6)) - baseZ),
                               ReadLE16(p), 0, 0});
    }
    name_ = "multi";
    loaded = true;
    return 1;
}

void MultiPreview::LoadObjectList(int count, std::span<const std::int32_t> records, int baseX, int baseY,
                                  int baseZ) {
    // The smaller of the claimed count and what the span holds wins, and a negative count becomes
    // 0: count 4 with 12 values gives 2 components. Unlike LoadMulti, an empty result still
    // replaces the old list.
    const std::size_t n = std::min<std::size_t>(count > 0 ? static_cast<std::size_t>(count) : 0, records.size() / 5);
    components_.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t* r = &records[5 * i];
        components_.push_back({static_cast<std::int16_t>(r[2] - baseX), static_cast<std::int16_t>(r[3] - baseY),
                               static_cast<std::int16_t>(r[4] - baseZ), static_cast<std::uint16_t>(r[0]),
                               static_cast<std::uint16_t>(r[1]), 0});
    }
    name_ = "objlist";
    loaded = true;
}

void MultiPreview::Clear() {
    RemoveObjects();
    components_.clear();
    name_.clear();
}

// The new objects are not recorded here; RemoveObjects finds them through g_objects.preview. A
// second call adds another set, so remove the old one first when moving the preview.
void MultiPreview::Place(int x, int y) {
    for (const PreviewComponent& c : components_) new CPreviewObj(c.graphic, x + c.dx, y + c.dy);
}

// Takes the head again after each delete, so it relies on the destructor unlinking the object;
// otherwise the loop would not end.
void MultiPreview::RemoveObjects() {
    while (CPreviewObj* o = g_objects.preview.head) delete o;
}

namespace {

// The placement packets reach the preview through the targeting handlers' seam.
class PreviewSeam : public PlacementPreview {
public:
    // The global is looked up on each request, so the seam may be installed before a preview
    // exists; requests are dropped while it is null.
    void LoadMulti(int multi, int x, int y, int z) override {
        if (g_pMultiPreview) g_pMultiPreview->LoadMulti(multi, x, y, z);
    }
    void LoadObjectList(std::span<const std::int32_t> values, int first, int second, int third) override {
        if (g_pMultiPreview)
            g_pMultiPreview->LoadObjectList(static_cast<int>(values.size() / 5), values, first, second, third);
    }
};

} // namespace

// The function-local static makes repeated calls install the same seam object.
void InstallMultiPreviewSeam() {
    static auto* seam = new PreviewSeam(); // outlives the exit list
    SetPlacementPreview(seam);
}

// ---------------------------------------------------------------- seasons

void ResetSeasonRemap() { g_season = 1; }

// Of the four land tables only the winter one (season 3) differs from the identity.
int RemapArtIdForSeason(int id) {
    static const auto* kWinter = new std::map<int, int>{ // outlives the exit list
        {196, 282},  {197, 283},  {198, 284},  {199, 285},  {206, 1472}, {248, 282},  {249, 283},  {250, 284},
        {251, 285},  {804, 913},  {805, 914},  {806, 915},  {807, 916},  {808, 917},  {809, 918},  {1521, 282},
        {1522, 283}, {1523, 284}, {1524, 285}, {1529, 282}, {1530, 283}, {1531, 284}, {1532, 285}, {1533, 283},
        {1534, 284}, {1535, 285}, {1536, 283}, {1537, 284}, {1538, 285}, {1539, 284}, {1540, 285}};
    // In season 3 id 196 becomes 282, in the others it stays 196. Several ids share a target (248
    // and 1521 also give 282), so the original id cannot be recovered from the result.
    if (g_season != 3 || id < 0 || id >= 16384) return id;
    const auto it = kWinter->find(id);
    return it == kWinter->end() ? id : it->second;
}

namespace {

using StaticTable = std::map<int, int>;

// Both ends are included, and an entry already present for a graphic is overwritten.
void mapRange(StaticTable& t, int first, int last, int to) {
    for (int g = first; g <= last; ++g) t[g] = to;
}

void mapEach(StaticTable& t, std::initializer_list<int> graphics, int to) {
    for (int g : graphics) t[g] = to;
}

StaticTable springStatics() {
    return {{3239, 3204}, {3244, 3142}, {3245, 3144}, {3246, 3146}, {3253, 3146}, {3247, 3150},
            {3248, 3149}, {3254, 3371}, {3341, 3371}, {3348, 3371}, {3340, 3369}, {3342, 3262},
            {3343, 3263}, {3344, 3264}, {3345, 3207}, {3346, 3128}, {3347, 3375}};
}

StaticTable autumnStatics() {
    StaticTable t = {{3204, 6946}, {3248, 6946}, {3230, 3391}, {3305, 3391}, {3239, 3144}, {3244, 6943},
                     {3245, 6944}, {3246, 6945}, {3247, 3341}, {3253, 3344}, {3254, 3371}, {3271, 3150},
                     {3278, 3279}, {3281, 3282}, {3284, 3285}, {3291, 3292}, {3294, 3295}, {3297, 3298},
                     {3300, 3301}, {3303, 3304}, {3306, 3392}, {3477, 3479}, {3481, 3483}};
    mapRange(t, 3211, 3214, 3270);
    return t;
}

// The lists and ranges do not overlap, so their order does not matter now; a graphic added twice
// would silently take the later target.
StaticTable desolationStatics() {
    StaticTable t;
    mapEach(t, {3127, 3128, 3143, 3146, 3147, 3149, 3212, 3213, 3219, 3220, 3223, 3224, 3255, 3269, 3344, 3346,
                3347, 3352, 3353, 3373, 3375},
            7086);
    mapRange(t, 3231, 3238, 7086);
    mapRange(t, 3248, 3252, 7086);
    mapRange(t, 3340, 3342, 7086);
    mapEach(t, {3141, 3144, 3150, 3205, 3239, 3246, 3247, 3253, 3349, 3369}, 7068);
    mapEach(t, {3142, 3145, 3254}, 7069);
    mapEach(t, {3214, 3225, 3226, 3244, 3350}, 7053);
    mapRange(t, 3257, 3262, 7053);
    mapEach(t, {3345, 3348, 3351}, 4651);
    mapRange(t, 3240, 3243, 4651);
    // The first entry spells out std::pair so that the element type can be deduced; the bare
    // braces after it could not supply it.
    for (const auto& [from, to] : {std::pair{3148, 6934}, {3204, 7044}, {3211, 7044}, {3230, 4482}, {3245, 6881},
                                   {3256, 7402}, {3271, 6925}, {3305, 3799}, {3306, 3391}, {3343, 6940},
                                   {3371, 6933}, {7038, 7732}})
        t[from] = to;
    return t;
}

} // namespace

int RemapStaticForSeason(int graphic) {
    // The tables outlive the exit list.
    static const auto* kSpring = new StaticTable(springStatics());
    static const auto* kAutumn = new StaticTable(autumnStatics());
    static const auto* kDesolation = new StaticTable(desolationStatics());
    // Graphic 3247 becomes 3150 in season 0, 3341 in season 2 and 7068 in season 4. No replacement
    // is itself a key of the same table, so remapping a result again in the same season changes
    // nothing.
    const StaticTable* table = g_season == 0   ? kSpring
                               : g_season == 2 ? kAutumn
                               : g_season == 4 ? kDesolation
                                               : nullptr;
    if (!table) return graphic;
    const auto it = table->find(graphic);
    return it == table->end() ? graphic : it->second;
}
