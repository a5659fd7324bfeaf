#pragma once
// Multis: houses, boats and other objects made of many components.
#include "render/DrawItem.h"

#include <cstdint>

class CObj;
class CDynamicObj;

struct MultiComponentNode {
    CObj* object = nullptr;
    std::int16_t dx = 0, dy = 0, dz = 0;
    MultiComponentNode* prev = nullptr;
    MultiComponentNode* next = nullptr;
};

// The components of one multi, held by the multi object.
struct MultiComponentList {
    MultiComponentNode* first = nullptr;
    MultiComponentNode* last = nullptr;
    int number = -1;
    bool keepComponents = false; // the world reset releases the components with the rest
    int extent = 0;              // the largest max(|dx|, |dy|), added to the multi's range tests
    bool placed = false;
};

class MzeduRanager {
public:
    static void startup();
    // A new component list for the multi from its data; 0 (the old list kept) when there is none.
    static int BuildComponents(int number, CDynamicObj* multi);
    // Places a multi item at the location with its components; without data as a plain object.
    static void PlaceMulti(CDynamicObj* multi, const WorldLoc& location, int number);
    static void PlaceComponents(MultiComponentList* list, const WorldLoc& location);
    // Releases the components unless the list keeps them, and deletes the list.
    static void FreeComponentList(MultiComponentList* list);
};

// Enters a component in the object manager's multi-component list.
void AddMultiComp(CObj* component);
