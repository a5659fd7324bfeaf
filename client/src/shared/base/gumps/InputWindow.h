#pragma once
// The speech line.
#include <string_view>

class CInputWindow {
public:
    CInputWindow() = default;
    // Returns true when the key was used.
    bool OnKeyDown(int key, long lParam);
    void OnChar(int code);
    bool IsPromptOpen() const { return false; }
    void SendPromptReply(std::u16string_view text);
    void ClearPendingInput();
    // Rebuilds the speech line's text gump.
    void Redraw();
};

extern CInputWindow* g_pInputWindow;
