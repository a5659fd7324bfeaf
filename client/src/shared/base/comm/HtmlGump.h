#pragma once
// The base of the messenger and web-page windows: a framed, movable, resizable and minimizable window
// of the text-window family with a title, a notice text, up to four header lines, up to fifteen
// standard buttons and fixed places for its boxes and list views. The two small dialogs (a question
// with OK and Cancel, and an information box) report their answer to their parent window.
#include "comm/TextWindowGump.h"

#include <array>
#include <string>
#include <string_view>

class CButtonGump;
class HTMLBox;
class MessengerAddressList;
class MessengerMessageList;

class HTMLGump : public CTextWindowGump {
public:
    enum ButtonType {
        ResizeButton = 0, MinimizeButton = 1, CloseButton = 2, OkButton = 3, CancelButton = 4, BackButton = 5,
        SendButton = 6, ReplyButton = 7, DeleteButton = 8, DeleteCardButton = 9, ForwardButton = 10,
        EditDescriptionButton = 11, NewMessageButton = 12, AddressesButton = 13, CheckBoxButton = 14,
        kButtonTypes = 15
    };
    // Texts from the service are cut to this many units.
    static constexpr std::size_t kTextUnits = 255;
    static constexpr int kIconArt = 4001, kUnreadIconArt = 4000, kTitleStyle = 0x14, kHeaderStyle = 0x4;
    static constexpr int kFrameArt = 2600, kLineArt = 2700, kTextColour = 1, kOpenSound = 81;
    static constexpr int kLabelEnd = 120, kHeaderStep = 23;

    HTMLGump();
    ~HTMLGump() override;

    // Once per type; types outside 0..14 are ignored.
    void AddButton(int type, int placement);
    void RebuildFrame();
    void LayoutChildren();
    void SetSizeAndLayout(int newWidth, int newHeight);

    CGump* GetGumpAt(int px, int py, CGump* excluded) override { return WindowGetGumpAt(px, py, excluded); }
    void EraseBackground(const ScreenRect& clip) override { WindowEraseBackground(clip); }
    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int px, int py) override;
    void OnLButtonDown(int px, int py) override;
    void OnLButtonUp(int px, int py) override;
    void OnRButtonUp(int px, int py) override;
    void HandleMouseDrag(int px, int py) override;
    void HandleMouseTick() override;
    void Resize(int newWidth, int newHeight, int flag) override;
    void OnKey(int key) override;
    bool IsHTMLGump() const override { return true; }

    // A child dialog's answer; false when the window has closed itself.
    virtual bool OnNoticeAnswer(int tag, const char16_t* text, int index);
    virtual void UpdateButtonStates() {}

    // Texts are kept to kTextUnits.
    void SetTitle(std::u16string_view text);
    void SetNotice(std::u16string_view text);
    void SetCheckBoxCaption(std::u16string_view text);
    static std::u16string Cut(std::u16string_view text) { return std::u16string(text.substr(0, kTextUnits)); }

    // The live window kind that child is, or null.
    static HTMLGump* Of(CGump* gump);

    std::array<CButtonGump*, kButtonTypes> buttons{};
    std::array<int, kButtonTypes> placements{};
    bool titleCentred = false, mainBoxOneLine = false;
    std::u16string title, notice;
    bool showTo = false, showFrom = false, showDate = false, showSubject = false;
    std::u16string toText, fromText, dateText, subjectText;
    std::u16string checkBoxCaption;
    MessengerAddressList* addressList = nullptr;
    MessengerMessageList* messageList = nullptr;
    HTMLBox* toBox = nullptr;
    HTMLBox* subjectBox = nullptr;
    HTMLBox* mainBox = nullptr;
    int minWidth = 320, minHeight = 160;

protected:
    // The construction pattern's end: the size (raised to the minimum), frame, layout and the link to
    // the parent window (or the top level).
    void Finish(CGump* parentWindow, int requestedWidth, int requestedHeight);
    // The child when it is still one of this window's, else null.
    template <class T> T* Live(T* child) const;

private:
    void DrawIcon(int artId);
    void DrawTexts(FrameBitmap& frame);
    void PlaceButtons(int Wc, int Hc);
    void PlaceChildren(int Wc, int Hc);

    bool dragging_ = false;
    WindowClick click_;
};

// The question dialog: OK answers the parent (or, without one, tag 51 opens the GM chat); Cancel
// closes it without an answer.
class CMessengerNoticeGump : public HTMLGump {
public:
    static constexpr int kGMChatTag = 51;

    CMessengerNoticeGump(CGump* parent, int x, int y, int width, int height, int tag, std::u16string_view text);
    ~CMessengerNoticeGump() override;
    void OnButtonPressed(int id) override;

    int tag;
};

// The information dialog: OK answers the parent, if any, and closes it.
class CMessengerInfoGump : public HTMLGump {
public:
    CMessengerInfoGump(CGump* parent, int x, int y, int width, int height, int tag, std::u16string_view text);
    void OnButtonPressed(int id) override;

    int tag;
};

template <class T> T* HTMLGump::Live(T* child) const {
    return child && MemoryManager::isLive(child) && child->parent == this ? child : nullptr;
}

// The open GM chat question without a parent (the service's request), or null.
CMessengerNoticeGump* OpenGMChatQuestion();
