#pragma once
// Overhead and system texts and the journal.

class TextManager {
public:
    static void startup();
    static void shutdown();
    static void CloseJournalLog();
};
