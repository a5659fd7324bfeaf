#pragma once
// Indexed game data through the hard-disk mapping or the CD cache, with patch records.

class CDHDCache {
public:
    static void startup();
    static void shutdown();
    static void Init();
};

class CVersionManager {
public:
    static void startup();
};

void LoadVersionFile();

// Raised by the first exit-list entry; from then on no data is served and no song starts.
extern bool shutdownSequenceStarted;
