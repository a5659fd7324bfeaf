#pragma once
// Rain, snow and storms over the game view.

class WeatherManager {
public:
    static void startup();
    static void shutdown();
    static void Update();
    // The view scrolled: every particle moves with the world.
    static void Shift(int dx, int dy);
};
