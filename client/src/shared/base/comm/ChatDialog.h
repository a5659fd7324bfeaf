#pragma once
// The chat client's prompt: a title, one or two prompts each with an input line, close and OK. A
// parent is told the answer (OnDialogOK, OnDialogCancel); without one, the dialog asks the server for
// the chat name it holds (0xB5) as it closes.
#include "comm/TextWindowGump.h"

#include <vector>

class CButtonGump;
class ChatBorder;
class ChatTextBox;

class ChatDialog : public CTextWindowGump {
public:
    static constexpr int kWidth = 200, kRow = 18;
    static constexpr int kTitleColour = 0x7C1F, kPromptColour = 0x7FE0, kInputColour = 0x7FFF;

    // prompt2 null: one input line. The second line (a password) is drawn masked.
    ChatDialog(CGump* parent, int dialogId, const char16_t* title, const char16_t* prompt1, const char16_t* prompt2);
    ~ChatDialog() override;

    void SetHeight(int height);
    void Layout();

    void OnLButtonDown(int px, int py) override { click_.Press(this, px, py); }
    void OnLButtonUp(int px, int py) override;
    void OnRButtonUp(int, int) override { CloseOnRightRelease(); }
    void HandleMouseTick() override { ForwardTick(); }
    void OnKey(int key) override;
    void OnButtonPressed(int id) override;
    int OnLineEntered(const char16_t* text, CGump* box) override;
    void OnLoseFocus() override;

    int dialogId;
    int cancelled = 1;
    int titleHeight = 0;
    ChatTextBox* titleBox = nullptr;
    ChatTextBox* prompt1 = nullptr;
    ChatTextBox* input1 = nullptr;
    ChatTextBox* prompt2 = nullptr;
    ChatTextBox* input2 = nullptr;
    ChatTextBox* focused = nullptr;
    CButtonGump* closeButton = nullptr;
    CButtonGump* okButton = nullptr;

private:
    ChatTextBox* Box(const char16_t* text, int colour);
    void Focus(ChatTextBox* input);

    WindowClick click_;
    std::vector<ChatBorder*> borders_;
};
