#pragma once
// The text widget of the text windows: a bounded list of UTF-16 lines in the unicode fonts, each
// with its colour, a second colour for one character range and a language tag. It serves as a
// scrolling log, a list of clickable entries and an input line whose newest line is edited.
#include "comm/TextWindowGump.h"

#include <deque>
#include <string>

struct ChatTextLine {
    std::u16string text;
    int colour = 0;
    int rangeColour = 0;
    int rangeStart = -1; // first index in the range colour, -1 none
    int rangeEnd = -1;   // last index, inclusive
    int height = 18;
    char tag[4] = {};
};

class ChatTextBox : public CTextWindowGump {
public:
    static constexpr int kRowHeight = 18;
    static constexpr int kMaxTypedLength = 1023;

    // background: 0 or more a 15-bit colour, negative -(gump art) tiled.
    ChatTextBox(CGump* parent, int wrap, int selectable, int capacity, int boxId, int background);

    void SetRect(int x, int y, int width, int height);
    void AddLine(const char16_t* text, int colour, int rangeColour, int rangeStart, int rangeEnd, const char* tag);
    void SetOrAddLine(const char16_t* text, int colour, int rangeColour, int rangeStart, int rangeEnd,
                      const char* tag);
    void RemoveLine(const char16_t* text);
    void Clear();
    void SetScroll(int position);
    // Position of the caller's range, mapped onto the box's.
    void ScrollTo(int position, int callerRange);
    void ScrollStep(int direction);
    void RewrapAll();
    void RewrapLastLine();
    void ShowCaret();
    // A trailing '$' is taken off and submits the line as Enter does.
    void SetLastLineText(const char16_t* text);
    void AppendToLastLine(const char16_t* text);
    // Empty text and 0 on an empty box.
    const char16_t* GetLastLineText() const;
    int GetLastLineHeight() const;
    int GetLastLineWidth() const;
    // The drawn width of one line in the font settings the boxes draw with.
    static int LineWidth(const char16_t* text);

    struct LineHit {
        const ChatTextLine* line = nullptr;
        int top = 0;
    };
    // The line under the mouse pointer and its top row in the box; no line when the pointer is outside.
    LineHit LineUnderMouse() const;
    void Redraw();
    // Draws every character of the lines as '*' (a password being typed); the text stays as it is.
    void SetMasked(bool on) { masked_ = on; }

    void OnLButtonDown(int px, int py) override;
    void OnLButtonUp(int px, int py) override;
    void HandleMouseMove(int px, int py) override;
    void HandleMouseMoveAway() override;
    void HandleMouseDrag(int px, int py) override;
    void HandleMouseTick() override { ForwardTick(); }
    void OnRButtonUp(int px, int py) override { ForwardRightRelease(px, py); }
    void OnKey(int key) override;
    void OnLoseFocus() override;

    int BoxId() const { return boxId_; }
    int LineCount() const { return static_cast<int>(lines_.size()); }
    int ScrollRange() const { return scrollRange_; }
    int ScrollPosition() const { return scrollPosition_; }
    int Caret() const { return caret_; }
    int Background() const { return background_; }
    // Oldest first.
    const std::deque<ChatTextLine>& Lines() const { return lines_; }

protected:
    // From now on the box measures and draws with a 6-pixel space and no outline, whatever the chat
    // options say.
    void UsePlainSpacing() { plainSpacing_ = true; }

private:
    void Measure(ChatTextLine& line) const;
    void ReportScroll();
    void Edited();
    // The '$' rule of the two setters.
    void TakeLastLine(std::u16string text);
    void DrawBackground(FrameBitmap& bitmap);
    void DrawCaret(FrameBitmap& bitmap, const ChatTextLine& newest, int top) const;
    void Invert(FrameBitmap& bitmap, int top, int rows) const;

    int boxId_;
    int wrap_;
    int selectable_;
    int capacity_;
    int scrollRange_;
    int scrollPosition_ = 0;
    int caret_ = -1;
    int background_;
    bool masked_ = false;
    bool plainSpacing_ = false;
    std::deque<ChatTextLine> lines_;
};
