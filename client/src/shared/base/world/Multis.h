#pragma once
// Multis: houses, boats and other objects made of many components.

class MzeduRanager {
public:
    static void startup();
};
