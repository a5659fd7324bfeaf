#pragma once
// Every world object: creation from server records, finding by serial, movement and deletion.
#include "world/TileData.h"

class CObjectManager {
public:
    static void startup();
    static void shutdown();
    static void AgeSavedTexts();
    static void UpdateMovement();
    static void DeleteAll();
};
