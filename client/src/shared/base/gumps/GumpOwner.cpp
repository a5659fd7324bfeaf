/*
 * Keeps, for each object, a doubly linked list of the gumps that show it. Assigning an object
 * takes the link out of its old list and puts it at the front of the new one, destruction takes it
 * out, and the two lookups copy the list into a vector.
 */
#include "gumps/GumpOwner.h"

#include "core/MemoryManager.h"
#include "gumps/Gump.h"
#include "world/Objects.h"

GumpOwner::GumpOwner(CGump* gump, CObj* object) : gump_(gump) { *this = object; }

GumpOwner::~GumpOwner() { unlink(); }

GumpOwner& GumpOwner::operator=(CObj* object) {
    if (object == object_) return *this;
    unlink();
    if (!object || !MemoryManager::isLive(object)) return *this;
    object_ = object;
    next_ = object->ownedGumps;
    if (next_) next_->prev_ = this;
    object->ownedGumps = this;
    return *this;
}

void GumpOwner::unlink() {
    if (!object_) return;
    // No previous link means this one heads the list, so the object's head pointer moves on
    // instead.
    if (prev_)
        prev_->next_ = next_;
    else
        object_->ownedGumps = next_;
    if (next_) next_->prev_ = prev_;
    object_ = nullptr;
    prev_ = next_ = nullptr;
}

std::vector<CGump*> GumpsOf(const CObj* object) {
    std::vector<CGump*> gumps;
    if (!object || !MemoryManager::isLive(object)) return gumps;
    for (const GumpOwner* o = object->ownedGumps; o; o = o->next()) gumps.push_back(o->gump());
    return gumps;
}

std::vector<CGump*> TopLevelGumpsOf(const CObj* object) {
    std::vector<CGump*> gumps = GumpsOf(object);
    std::erase_if(gumps, [](const CGump* g) { return !g->IsTopLevel(); });
    return gumps;
}
