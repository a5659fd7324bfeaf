#pragma once
// Overhead and system texts and the journal.

class TextManager {
public:
    static void startup();
    static void shutdown();
    static void CloseJournalLog();
    // A line of system text in the message area and the journal.
    static void AddSystemMessage(int hue, int font, const char* text);
};
