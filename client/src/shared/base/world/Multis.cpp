#include "world/Multis.h"

#include "core/QXReport.h"
#include "world/Objects.h"

void MzeduRanager::startup() { QXReport::message("MzeduRanager::startup: begin.\n"); }

void MzeduRanager::PlaceMulti(CDynamicObj* multi, const WorldLoc& location, int) {
    // Without component data the multi stands as a plain object.
    if (multi->IsPlaced()) multi->RemoveFromWorld();
    multi->AddToWorld(location.x, location.y, location.z);
}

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
