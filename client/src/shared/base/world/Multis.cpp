/*
 * Builds multis from cached records and keeps their components in step with the multi object.
 * PlaceMulti is the way in for an item: it drops a list made for another number, has
 * BuildComponents read the records when no list is left, then puts the multi and its components
 * into the world. Each component sits at the multi's location plus its own offset, so a move has
 * to place all of them again. The list hangs on the multi's componentList, and FreeComponentList
 * ends it.
 */
#include "world/Multis.h"

#include "core/ByteOrder.h"
#include "core/CDHDCache.h"
#include "core/MemoryManager.h"
#include "core/QXReport.h"
#include "world/ObjectManager.h"
#include "world/Objects.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::int32_t kMultiRecordBytes = 12;
constexpr std::uint32_t kVisibleComponent = 1;

struct MultiRecord {
    std::uint16_t graphic;
    std::int16_t dx, dy, dz;
    std::uint32_t flags;
};

// The multi's records, copied at once: making components reads tile data, not the cache, but the
// item is only valid until the next miss.
std::vector<MultiRecord> readMulti(int number) {
    std::int32_t length = 0, extra = 0;
    const std::uint8_t* item = number >= 0 ? CDHDCache::GetCacheItem(13, 14, number, &length, &extra) : nullptr;
    std::vector<MultiRecord> records;
    if (!item) return records;
    // The division ignores an incomplete record at the end: 30 bytes give 2 records.
    for (std::int32_t i = 0; i < length / kMultiRecordBytes; ++i) {
        const std::uint8_t* p = item + i * kMultiRecordBytes;
        records.push_back({ReadLE16(p), static_cast<std::int16_t>(ReadLE16(p + 2)),
                           static_cast<std::int16_t>(ReadLE16(p + 4)), static_cast<std::int16_t>(ReadLE16(p + 6)),
                           ReadLE32U(p + 8)});
    }
    return records;
}

bool sameLocation(const WorldLoc& a, const WorldLoc& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

} // namespace

void MzeduRanager::startup() { QXReport::message("MzeduRanager::startup: begin.\n"); }

void AddMultiComp(CObj* component) {
    if (!QX_VALID(component)) {
        QXReport::error("AddMultiComp: either pointer 'pObj' is not valid, or the data it points to is not valid. "
                        "the program may crash!\n");
        return;
    }
    component->SetMultiComponent();
    g_objects.multiComponents.PushBack(component);
}

int MzeduRanager::BuildComponents(int number, CDynamicObj* multi) {
    // The records are read before the old list is freed, so a failed read leaves the multi with
    // the components it had.
    const std::vector<MultiRecord> records = readMulti(number);
    if (records.empty()) return 0;
    FreeComponentList(multi->componentList);
    auto* list = new MultiComponentList;
    list->number = number;
    multi->componentList = list;
    // Record 0 is the multi's own graphic, whatever its flags.
    multi->graphic = static_cast<std::uint16_t>(records[0].graphic & 0x3FFF);
    for (std::size_t i = 1; i < records.size(); ++i) {
        const MultiRecord& r = records[i];
        // This compares the whole value, so a record with flags 3 is skipped just as one with 0
        // is.
        if (r.flags != kVisibleComponent) continue;
        auto* node = new MultiComponentNode;
        node->object = NewMultiComponentObj(r.graphic);
        node->dx = r.dx;
        node->dy = r.dy;
        node->dz = r.dz;
        node->prev = list->last;
        (list->last ? list->last->next : list->first) = node;
        list->last = node;
        AddMultiComp(node->object);
        // The extent is the largest offset on either axis: offsets (-3, 2) and (1, 5) give 5.
        list->extent = std::max({list->extent, std::abs(int{r.dx}), std::abs(int{r.dy})});
    }
    return 1;
}

void MzeduRanager::PlaceMulti(CDynamicObj* multi, const WorldLoc& location, int number) {
    // A reference, so the list BuildComponents stores in the multi shows up here. For the same
    // reason it must be nulled after the free below, or BuildComponents would free the old list a
    // second time.
    MultiComponentList*& list = multi->componentList;
    if (list && list->number != number) {
        FreeComponentList(list);
        list = nullptr;
    }
    if (!list) BuildComponents(number, multi);
    if (!list) {
        // Without component data the multi stands as a plain object.
        if (multi->IsPlaced()) multi->RemoveFromWorld();
        multi->AddToWorld(location.x, location.y, location.z);
        return;
    }
    // Placing an unchanged multi again is skipped. A newly built list has placed false, so its
    // components still get placed when the multi itself has not moved.
    if (list->placed && multi->listed && multi->IsPlaced() && sameLocation(multi->location, location)) return;
    if (multi->IsPlaced()) multi->RemoveFromWorld();
    multi->AddToWorld(location.x, location.y, location.z);
    PlaceComponents(list, location);
}

void MzeduRanager::PlaceComponents(MultiComponentList* list, const WorldLoc& location) {
    for (MultiComponentNode* n = list->first; n; n = n->next) {
        CObj* o = n->object;
        if (o->IsPlaced()) o->RemoveFromWorld();
        o->AddToWorld(location.x + n->dx, location.y + n->dy, location.z + n->dz);
    }
    list->placed = true;
}

// Accepts null. Callers must replace or clear their own pointer afterwards, since the list itself
// is deleted. With keepComponents set only the nodes and the list go, and the component objects
// live on.
void MzeduRanager::FreeComponentList(MultiComponentList* list) {
    if (!list) return;
    for (MultiComponentNode* n = list->first; n;) {
        MultiComponentNode* next = n->next;
        if (!list->keepComponents && n->object) n->object->Release();
        delete n;
        n = next;
    }
    delete list;
}
