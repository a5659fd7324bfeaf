#pragma once
// The pop-up help of an object: its text in a small scrolling window of the text-window widgets,
// drawn in the help-text font, dragged by its frame; the place it was dragged to is remembered.
#include "comm/TextWindowGump.h"

#include <array>
#include <string_view>

class ChatBorder;
class ChatScrollBar;
class ChatTextBox;

class CHelpTextGump : public CTextWindowGump {
public:
    static constexpr int kWidth = 160, kHeight = 100;
    static constexpr int kTopArt = 2700, kSideArt = 2701, kArrowArt = 252;

    // Linked at top level; at the remembered place when sticky.
    CHelpTextGump(int x, int y, int width, int height, std::u16string_view text);

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override { return WindowIsPointInside(x, y); }
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int, int) override { dragging = false; }
    void HandleMouseDrag(int x, int y) override;
    void OnScrollBarMoved(int position, int range, CGump* bar) override;
    void OnScrollBarStep(int direction, CGump* bar) override;
    void OnScrollChanged(int position, int range, int boxId) override;

    ChatTextBox* textBox = nullptr;
    ChatScrollBar* scrollBar = nullptr;
    std::array<ChatBorder*, 4> borders{}; // top, bottom, left, right
    bool dragging = false;
};

// A help text from the server for an object that exists: prepares the help language and, with the
// pop-up help on, shows the text at the mouse (keeping an open one when persistent).
void ShowObjectHelpText(std::u16string_view text);
// The help language is prepared again after this (the gump manager's shutdown).
void ForgetHelpTextLanguage();
