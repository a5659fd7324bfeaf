#pragma once
// Loose files on the search paths.

class FileManager {
public:
    static void startup();
    static void shutdown();
    // The CD data folder; empty when there is none.
    static const char* getCDPath();
};
