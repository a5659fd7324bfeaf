#pragma once
// The chat window's pop-up menu: a framed, scrollable list of items in a selectable text box. A
// chosen line reaches the window with the menu as the reporting child.
#include "comm/TextWindowGump.h"

#include <string>

class ChatBorder;
class ChatScrollBar;
class ChatTextBox;
class CChatMenu;

struct ChatMenuItem {
    std::u16string display; // shown
    std::u16string command; // what choosing it does
};

// A window that keeps pointers to its menus; told when one goes.
class ChatMenuOwner {
public:
    virtual void ForgetMenu(CChatMenu* menu) = 0;

protected:
    ~ChatMenuOwner() = default;
};

class CChatMenu : public CTextWindowGump {
public:
    static constexpr int kHorizontalBorderArt = 2700, kVerticalBorderArt = 2701, kHeaderArt = 252, kThumbArt = 254;
    static constexpr int kRowHeight = 18, kMaxRows = 11, kCapacity = 2048;

    // Not owning items. The parent places the menu afterwards.
    CChatMenu(CGump* parent, const ChatMenuItem* items, int count, int background);
    ~CChatMenu() override;

    // Sets the menu's width and height for the items within the largest size.
    void ComputeSize(const ChatMenuItem* items, int count, int largestWidth, int largestHeight);
    // Cuts the menu to its window after the window was resized.
    void FitToParent();
    void Layout();

    // Only the children are drawn and hit.
    void Draw(const ScreenRect& clip) override { WindowDraw(clip); }
    bool IsPointInside(int px, int py) override { return WindowIsPointInside(px, py); }
    void OnScrollChanged(int position, int range, int boxId) override;
    void OnScrollBarMoved(int position, int range, CGump* bar) override;
    void OnScrollBarStep(int direction, CGump* bar) override;
    void OnLButtonDown(int px, int py) override { ForwardPress(px, py); }
    void OnLButtonUp(int px, int py) override { ForwardRelease(px, py); }
    void HandleMouseDrag(int px, int py) override { ForwardDrag(px, py); }
    void HandleMouseTick() override { ForwardTick(); }
    void OnRButtonUp(int, int) override { CloseOnRightRelease(); }

    ChatTextBox* Box() const { return box_; }
    ChatScrollBar* ScrollBar() const { return bar_; }

private:
    ChatBorder* top_;
    ChatBorder* bottom_;
    ChatBorder* left_;
    ChatBorder* right_;
    ChatTextBox* box_;
    ChatScrollBar* bar_ = nullptr;
};
