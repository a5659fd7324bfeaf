#pragma once
// The party chat window: a small text window that collects the party's messages, with a scroll
// bar, four border strips and a resize button.
#include "comm/TextWindowGump.h"

#include <array>
#include <cstdint>
#include <string_view>

class CButtonGump;
class ChatBorder;
class ChatScrollBar;
class ChatTextBox;

class PartyChatGump : public CTextWindowGump {
public:
    static constexpr int kX = 1, kY = 1, kWidth = 200, kHeight = 100;
    static constexpr int kTopArt = 2700, kSideArt = 2701, kArrowArt = 252, kResizeArt = 2703;
    static constexpr int kCapacity = 128;

    // Linked at top level, its title the first line.
    PartyChatGump();
    ~PartyChatGump() override;

    void Draw(const ScreenRect& clip) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseDrag(int x, int y) override;
    void Resize(int newWidth, int newHeight, int flag) override;
    void OnScrollChanged(int position, int range, int boxId) override;
    void OnScrollBarMoved(int position, int range, CGump* bar) override;
    void OnScrollBarStep(int direction, CGump* bar) override;

    // A line in the party message colour.
    void AddLine(std::u16string_view text);

    ChatTextBox* textBox = nullptr;
    ChatScrollBar* scrollBar = nullptr;
    std::array<ChatBorder*, 4> borders{}; // top, bottom, left, right
    CButtonGump* resizeButton = nullptr;
    std::int32_t moving = 0;

private:
    void Layout();
};

// The one party chat window, or null.
extern PartyChatGump* g_pPartyChatGump;

// Brings the party chat window to the front, or opens it when the player is in the party.
void OpenPartyChatGump();
