#pragma once
// The journal (the last 100 lines shown on screen, 8-bit or UTF-16, each with its hue), its log
// file, the hand-over of bark kind and speaker name to the next bark, and single system messages.
#include <cstdint>
#include <string>

class CBarkGump;

struct JournalEntry {
    std::string text;
    std::u16string wide;
    bool unicode = false;
    std::uint16_t hue = 0;
    // Measured in font 9 when the line was added.
    int lineHeight = 0, baseline = 0;
    int font = 0;
};

class TextManager {
public:
    static constexpr int kMaxEntries = 100;
    enum BarkKind { System = 1, Speech = 2, Label = 3 };

    static void startup();
    static void shutdown();
    static void CloseJournalLog();

    // A line of system text in the message area and the journal; null when the font is missing.
    static CBarkGump* AddSystemMessage(int hue, int font, const char* text);
    static void AddJournalLine(const char* text, int hue);
    static void AddJournalLineWide(const char16_t* text, int hue);

    // What the next bark journals its text as; each bark reads and resets both.
    static void SetBarkKind(int kind);
    static int GetBarkKind();
    static void SetSpeakerName(const char* name);
    static const char* GetSpeakerName();
    static void ResetHandOver();

    // While suspended no line is added (texts re-created after an object came back).
    static void SetSuspended(bool on);
    static bool IsSuspended();

    // The list, oldest first.
    static const JournalEntry* Oldest();
    static const JournalEntry* Newest();
    static const JournalEntry* Next(const JournalEntry* entry);
    static const JournalEntry* Previous(const JournalEntry* entry);
    static int Count();
};
