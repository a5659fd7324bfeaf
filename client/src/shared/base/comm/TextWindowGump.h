#pragma once
// The family of the communication windows and their widgets. Widgets report to their window only
// through the eight notifications below; the composite windows (chat, GM chat, HTML windows) have no
// picture of their own and use the window-level operations in place of the CGump defaults.
#include "gumps/Gump.h"

#include <cstdint>
#include <functional>

class CTextWindowGump : public CGump {
public:
    using CGump::CGump;

    // The notifications, after the CGump slots.
    virtual void OnItemChosen(const char16_t* text, CGump* child);
    virtual void OnScrollChanged(int position, int range, int boxId) { (void)position, (void)range, (void)boxId; }
    // Non-zero: the line is accepted and the box starts a new one.
    virtual int OnLineEntered(const char16_t* text, CGump* box) {
        (void)text, (void)box;
        return 1;
    }
    virtual void OnScrollBarMoved(int position, int range, CGump* bar) { (void)position, (void)range, (void)bar; }
    virtual void OnScrollBarStep(int direction, CGump* bar) { (void)direction, (void)bar; }
    virtual void OnDialogCancel(CGump* dialog) { (void)dialog; }
    virtual void OnDialogOK(CGump* dialog, const char16_t* first, const char16_t* second) {
        (void)dialog, (void)first, (void)second;
    }
    virtual void OnLoseFocus() {}

    bool IsColorKeyed() const override { return false; }
    bool IsClosable() const override { return true; }
    bool IsTextWindowGump() const override { return true; }
    // The manager's focus release reaches the family's slot; the GM chat parts, which answer
    // IsGMChatPart instead, are not told.
    void OnTextFocusLost() override;

    // The gump as a member of the family, or null: a gump outside it never receives a notification.
    static CTextWindowGump* Member(CGump* gump);
    // The parent when it is a member; a report that meets any other parent ends there.
    CTextWindowGump* FamilyParent() const { return Member(parent); }

protected:
    // Building blocks of the widgets: the mouse passed to the parent in its coordinates.
    void ForwardPress(int px, int py);
    void ForwardRelease(int px, int py);
    void ForwardDrag(int px, int py);
    void ForwardRightRelease(int px, int py);
    void ForwardTick();
    void CloseOnRightRelease();

    // The window-level operations of the composite windows.
    CGump* WindowGetGumpAt(int px, int py, CGump* excluded);
    void WindowEraseBackground(const ScreenRect& clip);
    void WindowDraw(const ScreenRect& clip);
    bool WindowIsPointInside(int px, int py);

public:
    // Present-queue records past which a composite window adds none of its own.
    static constexpr int kWindowQueueLimit = 4096;
};

// The click protocol of the chat, GM chat and prompt windows: bring to front and remember the press,
// double click on the minimized icon, drag while pressed, and the click itself on release.
struct WindowClick {
    int counter = 0; // 1 a press is pending, 2 a double click
    std::uint32_t time = 0;
    bool pressed = false;
    bool moved = false;

    void Press(CGump* window, int px, int py);
    void Tick(CGump* window);
    void Drag(CGump* window, int px, int py);
    // An open window (also one restored just now) handles the click with handle; the capture is
    // released in every case.
    void Release(CGump* window, int px, int py, const std::function<void(int, int)>& handle);
};
