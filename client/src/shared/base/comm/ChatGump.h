#pragma once
// The chat conference window: the left pane holds the conference caption with its menu button, the
// message log and the input box; the right pane the command caption with its menu button and the
// conference's users. Typed lines are read for the localised command words and go out as 0xB3.
#include "comm/ChatMenu.h"
#include "comm/ChatProtocol.h"
#include "comm/TextWindowGump.h"
#include "login/ButtonCallbacks.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

class CButtonGump;
class ChatBorder;
class ChatScrollBar;
class ChatTextBox;

// The command words by chat string number and the letters they stand for; entry 0 is the default.
struct ChatCommand {
    int chatString; // -1: the default
    char16_t letter;
};
extern const std::array<ChatCommand, 29> ChatCommandTable;

struct TypedChatLine {
    char16_t letter = u'a';
    std::u16string argument;
    bool operator==(const TypedChatLine&) const = default;
};
// The letter of the first command word the text starts with (its last character not compared, any
// letter case) and the text after it, one blank skipped; else 'a' and the whole text. The words are
// chat strings, looked up through words (null: none).
using ChatWordLookup = const char16_t* (*)(int number);
TypedChatLine ParseTypedChatLine(std::u16string_view text, ChatWordLookup words = &GetChatString);

class ChatGump : public CTextWindowGump, public ChatWindowEntries, public ChatMenuOwner, public PaneSplitWindow {
public:
    static constexpr int kIconArt = 2642, kNewLineIconArt = 2643, kHorizontalArt = 2700, kVerticalArt = 2701,
                         kResizeArt = 2703, kCloseArt = 2708, kClosePressedArt = 2709, kMinimizeArt = 2710,
                         kMinimizePressedArt = 2711, kMenuArt = 252, kMenuPressedArt = 253, kTrackArt = 256;
    static constexpr int kRightPaneWidth = 200, kLowerPaneHeight = 120, kLeastSplitX = 34, kLeastSplitY = 90;
    static constexpr int kConferenceCaptionId = 0, kCommandCaptionId = 1, kMessageBoxId = 2, kInputBoxId = 3,
                         kUserListId = 4;
    static constexpr int kNewConferenceDialogId = -1;
    static constexpr int kBorderCount = 9, kCommandCount = 10;

    ChatGump(int x, int y, int width, int height, std::u16string_view ownName);
    ~ChatGump() override;

    int GetSplitX() const override;
    int GetSplitY() const override;
    void AddMessageLine(const char16_t* text, int type, int rangeStart, int rangeEnd, const char* tag) override;
    void AddConference(const char16_t* name, bool password) override;
    void RemoveConference(const char16_t* name) override;
    void ForgetMenu(CChatMenu* menu) override;
    void BuildCommandMenu();
    void LayoutBorders();
    void LayoutControls();
    // Message 1005 for an open window: the server's chat name for the player.
    void SetOwnChatName(std::u16string_view name) { ownName_ = name; }

    // The handlers' entries.
    CGump* WindowGump() override { return this; }
    ChatTextBox* MessageBox() override { return messageBox_; }
    ChatTextBox* UserList() override { return userList_; }
    ChatTextBox* ConferenceCaption() override { return conferenceCaption_; }
    const std::u16string& OwnChatName() const override { return ownName_; }
    void MarkNewLine() override;

    CGump* GetGumpAt(int px, int py, CGump* excluded) override { return WindowGetGumpAt(px, py, excluded); }
    void EraseBackground(const ScreenRect& clip) override { WindowEraseBackground(clip); }
    void Draw(const ScreenRect& clip) override { WindowDraw(clip); }
    bool IsPointInside(int px, int py) override { return WindowIsPointInside(px, py); }
    void OnLButtonDown(int px, int py) override { click_.Press(this, px, py); }
    void HandleMouseTick() override { click_.Tick(this); }
    void HandleMouseDrag(int px, int py) override { click_.Drag(this, px, py); }
    void OnLButtonUp(int px, int py) override;
    // With the split flag the window keeps its size and the left and upper panes take the size given.
    void Resize(int newWidth, int newHeight, int split) override;
    void OnKey(int key) override;
    void OnButtonPressed(int id) override;
    void OnItemChosen(const char16_t* text, CGump* child) override;
    void OnScrollChanged(int position, int range, int boxId) override;
    int OnLineEntered(const char16_t* text, CGump* box) override;
    void OnScrollBarMoved(int position, int range, CGump* bar) override;
    void OnScrollBarStep(int direction, CGump* bar) override;
    void OnDialogOK(CGump* dialog, const char16_t* first, const char16_t* second) override;
    void OnLoseFocus() override;
    bool IsChatGump() const override { return true; }

    int RightPaneWidth() const { return rightPane_; }
    int LowerPaneHeight() const { return lowerPane_; }
    bool NewLineMarked() const { return newLineMark_; }
    const std::vector<ChatMenuItem>& Conferences() const { return conferences_; }
    const std::array<ChatMenuItem, kCommandCount>& Commands() const { return commands_; }
    CChatMenu* ConferenceMenu() const { return conferenceMenu_; }
    CChatMenu* CommandMenu() const { return commandMenu_; }
    ChatTextBox* CommandCaption() const { return commandCaption_; }
    ChatTextBox* InputBox() const { return inputBox_; }
    ChatScrollBar* MessageScrollBar() const { return messageBar_; }
    ChatScrollBar* UserScrollBar() const { return userBar_; }
    CButtonGump* MinimizeButton() const { return minimizeButton_; }
    CButtonGump* ResizeButton() const { return resizeButton_; }
    CButtonGump* SplitButton() const { return splitButton_; }
    CButtonGump* CloseButton() const { return closeButton_; }
    CButtonGump* ConferenceButton() const { return conferenceButton_; }
    CButtonGump* CommandButton() const { return commandButton_; }
    // Top, bottom, under the header row, above the input pane, left, right, between the panes,
    // behind the conference and behind the command menu button.
    const std::array<ChatBorder*, kBorderCount>& Borders() const { return borders_; }

private:
    void PaintIcon(bool newLine);
    void TakeFocus();
    void HandleClick(int px, int py);
    void TranslateLineUnderMouse();
    void CloseMenu(CChatMenu*& menu);
    // What choosing a menu text did: nothing (no such item), the line set, or a prompt opened.
    enum class Choice { None, Done, Prompted };
    Choice ChooseConference(const char16_t* text);
    Choice ChooseCommand(const char16_t* text);
    void SendLine(std::u16string_view line);

    CButtonGump* minimizeButton_ = nullptr;
    CButtonGump* resizeButton_ = nullptr;
    CButtonGump* splitButton_ = nullptr;
    CButtonGump* closeButton_ = nullptr;
    CButtonGump* conferenceButton_ = nullptr;
    CButtonGump* commandButton_ = nullptr;
    ChatTextBox* conferenceCaption_ = nullptr;
    ChatTextBox* commandCaption_ = nullptr;
    ChatTextBox* inputBox_ = nullptr;
    ChatTextBox* userList_ = nullptr;
    ChatTextBox* messageBox_ = nullptr;
    ChatScrollBar* messageBar_ = nullptr;
    ChatScrollBar* userBar_ = nullptr;
    std::array<ChatBorder*, kBorderCount> borders_{};
    CChatMenu* conferenceMenu_ = nullptr;
    CChatMenu* commandMenu_ = nullptr;
    int lowerPane_ = kLowerPaneHeight;
    int rightPane_ = kRightPaneWidth;
    WindowClick click_;
    // Item 0 creates a conference; the server adds the others (message 1000).
    std::vector<ChatMenuItem> conferences_;
    std::array<ChatMenuItem, kCommandCount> commands_;
    std::u16string ownName_;
    bool newLineMark_ = false;
};

// The open chat window, or null.
extern ChatGump* g_pChatGump;

// Message 1005: opens the window for the player's chat name at the saved place (minimized when it
// was saved so), else at (0, 0) sized 640 x 480. An open window takes the name and comes to the front.
void OpenChatGump(const char16_t* ownName);

// The chat protocol's opener and the saved desktop's hooks of the window (its record 10).
void RegisterChatGump();
