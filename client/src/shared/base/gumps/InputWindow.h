#pragma once
// The speech line: the typed text in 8-bit or UTF-16 form (by UnicodeSpeech), its speech mode, the
// last line sent, the answer to a server prompt, the party line, and its text gump.
#include <cstdint>
#include <string>
#include <string_view>

class CInputGump;

// The server's text prompt waiting for the next typed line (packets 0x9A and 0xC2).
struct PendingPrompt {
    bool pending = false;
    bool unicode = false;
    std::uint32_t serial = 0;
    std::uint32_t id = 0;
};
extern PendingPrompt g_pendingPrompt;
// The character message that follows a key the speech line used (Ctrl+Q) is dropped.
extern bool g_swallowNextChar;

class CInputWindow {
public:
    static constexpr int kMaxLength = 128;
    static constexpr int kLineBytes = 264;
    static constexpr int kMaxWidth = 600;
    enum Mode { Talk = 0, Emote = 2, Whisper = 8, Yell = 9, Party = 11 };

    CInputWindow();
    virtual ~CInputWindow();
    CInputWindow(const CInputWindow&) = delete;
    CInputWindow& operator=(const CInputWindow&) = delete;

    // Returns true when the key was used.
    bool OnKeyDown(int key, long lParam);
    // A character: 8-bit, or a UTF-16 unit with UnicodeSpeech on.
    void OnChar(int code);
    // Rebuilds the speech line's text gump.
    void Redraw();
    bool IsPromptOpen() const { return g_pendingPrompt.pending; }
    // Answers the prompt; type 1 an answer, 0 a cancel.
    void SendPromptReply(int type, const char* text);
    void SendPromptReplyWide(int type, const char16_t* text);
    // Escape on a pending prompt: a cancel in the line's form.
    void CancelPrompt();
    void SetMode(int newMode) { mode = newMode; }
    // Replaces the typed text (8-bit text, widened with UnicodeSpeech on); cut at kMaxLength.
    void SetText(std::string_view text);
    void SetFocus();
    // Empties the line; the mode returns to talk.
    void ClearPendingInput();

    // The line as 8-bit text (UTF-16 narrowed, characters from 128 dropped).
    std::string_view Narrow() const;

    int length = 0;
    // One buffer for both forms: text8 with UnicodeSpeech off, text16 with it on.
    union {
        char text8[kLineBytes];
        char16_t text16[kLineBytes / 2];
    };
    int mode = Talk;
    CInputGump* gump = nullptr;
    union {
        char last8[kLineBytes];
        char16_t last16[kLineBytes / 2];
    };
    int lastLength = 0;
    int lastMode = Talk;
    // What the last redraw showed (prefix, text and caret).
    std::u16string shown;

private:
    void Append(int code);
    void Terminate();
    void PartyLine();
    mutable char narrow_[kLineBytes] = {};
};

extern CInputWindow* g_pInputWindow;

// Sends the help request (0x9B).
void SendHelpRequest();
// Skips leading spaces and copies the next word with A..Z lowered (at most size - 1 characters);
// the position after the word and one following separator.
const char* NextWordLower(const char* source, char* destination, int size);
