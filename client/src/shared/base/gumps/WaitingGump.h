#pragma once
// The modal message box with one button: progress ("Connecting... "), errors and notices.
#include "gumps/Gump.h"

#include <cstdint>
#include <string>

class CButtonGump;

class CWaitingGump : public CGump {
public:
    // The message is held in 512 bytes: longer texts are cut to 511 8-bit characters or 255 UTF-16
    // units. The box is centred whatever x and y are given.
    CWaitingGump(int x, int y, const char* text, CGump* waitedFor, bool busy, bool large, bool logOutOnClose);
    CWaitingGump(int x, int y, const char16_t* text, CGump* waitedFor, bool busy, bool large, bool logOutOnClose);
    ~CWaitingGump() override;

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void HandleMouseDrag(int x, int y) override;
    void OnKey(int key) override;
    bool IsGameAreaRelative() const override { return true; }
    bool IsWaitingGump() const override { return true; }
    bool IsClosable() const override { return false; }

    // The box's one button; Enter does what it does.
    CButtonGump* Button() const;
    // Every box waiting for the gump forgets it (the gump is going); the boxes are found by it.
    static void ForgetEverywhere(const CGump* gump);

    std::int32_t dragging = 0;
    std::int32_t large = 0;
    std::int32_t logOutOnClose = 0;
    std::string text8;
    std::u16string text16;
    CGump* waitedFor = nullptr;
    CGump* previousFocus = nullptr;
    std::int32_t unicode = 0;
    std::int32_t busy = 0;

private:
    void Build();
    void DrawText(FrameBitmap* frame) const;
};

// The button of every waiting box (and Enter on it): shows the waited-for gump again, then logs out
// when the box asks for it, else deletes the box.
void CloseWaitingGumpAndLogOut(CGump* box);
