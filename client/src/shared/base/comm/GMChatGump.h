#pragma once
// The one-to-one chat with a game master over the game-master service: a title row with minimize
// and close buttons, the message log with its scroll bar, the input line and a resize handle.
// Opening accepts the GM's request (command 10), each typed line goes out as command 12 and closing
// ends the chat (command 11); the service's lines come back through AddMessageLine.
#include "comm/ChatBorder.h"
#include "comm/ChatScrollBar.h"
#include "comm/ChatTextBox.h"
#include "comm/TextWindowGump.h"

#include <array>
#include <string_view>

class CButtonGump;

// The widgets of the GM chat window: the chat widgets, told apart by their kind.
class CGMChatBorder : public ChatBorder {
public:
    using ChatBorder::ChatBorder;
    bool IsGMChatPart() const override { return true; }
    bool IsTextWindowGump() const override { return false; }
};

class CGMChatTextBox : public ChatTextBox {
public:
    CGMChatTextBox(CGump* parent, int wrap, int capacity, int boxId, int background);
    bool IsGMChatPart() const override { return true; }
    bool IsTextWindowGump() const override { return false; }
};

class CGMChatScrollBar : public ChatScrollBar {
public:
    using ChatScrollBar::ChatScrollBar;
    // As the chat bar, two pixels wider: the track art is tiled from x 0 and its last two columns
    // stay black.
    void SetGeometry(int x, int y, int length);
    bool IsGMChatPart() const override { return true; }
    bool IsTextWindowGump() const override { return false; }
};

class CGMChatGump : public CTextWindowGump {
public:
    static constexpr int kIconArt = 2642, kHorizontalArt = 2700, kVerticalArt = 2701, kResizeArt = 2703,
                         kCloseArt = 2708, kClosePressedArt = 2709, kMinimizeArt = 2710, kMinimizePressedArt = 2711;
    static constexpr int kLowerPaneHeight = 120, kLowestPaneTop = 90;
    static constexpr int kNameUnits = 255;
    static constexpr int kTitleBoxId = 0, kMessageBoxId = 1, kInputBoxId = 2;
    static constexpr int kBorderCount = 7;

    CGMChatGump(int x, int y, int width, int height, int chatId, std::u16string_view gmName);
    ~CGMChatGump() override;

    void AddMessageLine(const char16_t* text, int type, int rangeStart, int rangeEnd, const char* tag);
    void LayoutBorders();
    void LayoutControls();

    CGump* GetGumpAt(int px, int py, CGump* excluded) override { return WindowGetGumpAt(px, py, excluded); }
    void EraseBackground(const ScreenRect& clip) override { WindowEraseBackground(clip); }
    void Draw(const ScreenRect& clip) override { WindowDraw(clip); }
    bool IsPointInside(int px, int py) override { return WindowIsPointInside(px, py); }
    void OnLButtonDown(int px, int py) override { click_.Press(this, px, py); }
    void HandleMouseTick() override { click_.Tick(this); }
    void HandleMouseDrag(int px, int py) override { click_.Drag(this, px, py); }
    void OnLButtonUp(int px, int py) override;
    void Resize(int newWidth, int newHeight, int flag) override;
    void OnKey(int key) override;
    void OnItemChosen(const char16_t* text, CGump* child) override;
    int OnLineEntered(const char16_t* text, CGump* box) override;
    void OnScrollChanged(int position, int range, int boxId) override;
    void OnScrollBarMoved(int position, int range, CGump* bar) override;
    void OnScrollBarStep(int direction, CGump* bar) override;
    void OnLoseFocus() override;
    // The manager's focus release reaches the window although it is no text-window gump.
    void OnTextFocusLost() override { OnLoseFocus(); }

    bool IsGMChatGump() const override { return true; }
    bool IsGMChatPart() const override { return true; }
    bool IsTextWindowGump() const override { return false; }

    int ChatId() const { return chatId_; }
    std::u16string_view GMName() const { return gmName_.data(); }
    int LowerPaneHeight() const { return lowerPaneHeight_; }
    CGMChatTextBox* TitleBox() const { return titleBox_; }
    CGMChatTextBox* MessageBox() const { return messageBox_; }
    CGMChatTextBox* InputBox() const { return inputBox_; }
    CGMChatScrollBar* ScrollBar() const { return scrollBar_; }
    CButtonGump* MinimizeButton() const { return minimizeButton_; }
    CButtonGump* CloseButton() const { return closeButton_; }
    CButtonGump* ResizeButton() const { return resizeButton_; }
    // Top, bottom, under the title row, above the input pane, left, right, the title row's left end.
    const std::array<CGMChatBorder*, kBorderCount>& Borders() const { return borders_; }

    // Ends the chat with the service (command 11), once: from the destruction, or earlier when the
    // service connection goes before the window.
    void EndChat();

private:
    // The payload of commands 10 and 11: the chat id in decimal, a blank, the GM's name.
    std::u16string Session() const;
    void TakeFocus();
    void TranslateLineUnderMouse();

    bool chatEnded_ = false;
    CButtonGump* minimizeButton_ = nullptr;
    CButtonGump* resizeButton_ = nullptr;
    CButtonGump* closeButton_ = nullptr;
    CGMChatTextBox* titleBox_ = nullptr;
    CGMChatTextBox* inputBox_ = nullptr;
    CGMChatTextBox* messageBox_ = nullptr;
    CGMChatScrollBar* scrollBar_ = nullptr;
    std::array<CGMChatBorder*, kBorderCount> borders_{};
    int lowerPaneHeight_ = kLowerPaneHeight;
    int chatId_ = 0;
    std::array<char16_t, kNameUnits + 1> gmName_{};
    WindowClick click_;
};

// The open GM chat window, or null.
extern CGMChatGump* g_pGMChatGump;

// The translation link's answer for a GM chat text box (the user data): a line of the name, ": " and
// the text. A box that has gone meanwhile is not touched.
void AddTranslatedGMChatLine(void* box, int requestId, const char16_t* name, const char16_t* text);

// A "/m" message of the service (the chat id, a blank, the name from nameAt, a blank, the text from
// textAt) shown in the open window as "name: text".
void AddGMChatServiceLine(std::u16string_view message, std::size_t nameAt, std::size_t textAt);

// The saved desktop's hooks of the window (its record 12): the open window and its maker, which
// opens it for the GM request the service made.
void RegisterGMChatGump();
