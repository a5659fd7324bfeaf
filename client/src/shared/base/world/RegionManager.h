#pragma once
// Regions of the map from "regions.mul".

class RegionManager {
public:
    static void startup();
};
