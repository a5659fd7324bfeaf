#pragma once
// The widget that shows a formatted document inside an optional nine-piece border, scrolls it with an
// optional scroll bar, follows its links, and (unless read-only) edits the document's first run.
#include "comm/HtmlDocument.h"
#include "comm/TextWindowGump.h"

#include <array>
#include <memory>
#include <string>

class ChatScrollBar;

class HTMLBox : public CTextWindowGump {
public:
    static constexpr int kStep = 18;
    static constexpr int kSingleLineLimit = 100, kTextLimit = 30000;
    static constexpr int kBorderArt = 3000, kAltBorderArt = 3500, kBarWidthArt = 252;

    HTMLBox(CGump* parent, int id, int flags, int userValue, bool addToParent);
    ~HTMLBox() override;

    // Redraws unless told not to (a text set next redraws it).
    void SetRect(int x, int y, int width, int height, bool redraw = true);
    void SetHTML(const char16_t* text, int textColour);
    void Redraw();
    void FocusStart();
    void InsertText(std::u16string_view text);
    void DeleteChar();
    void DeleteSelection(bool cut);
    void ScrollToCaret();

    void Draw(const ScreenRect& clip) override;
    void OnLButtonDown(int px, int py) override;
    void OnLButtonUp(int px, int py) override;
    void HandleMouseDrag(int px, int py) override;
    void OnKey(int key) override;
    void OnRButtonUp(int px, int py) override { ForwardRightRelease(px, py); }
    void HandleMouseTick() override { ForwardTick(); }
    void OnScrollBarMoved(int position, int range, CGump* bar) override;
    void OnScrollBarStep(int direction, CGump* bar) override;

    // The nine-piece frame (corners, edges, centre in art's order) over the bitmap's columns left of right.
    static void DrawFrame(FrameBitmap& bitmap, const std::array<int, 9>& art, int right);
    // Inverts the pixels of area within the bitmap; a transparent pixel becomes 1.
    static void InvertContent(FrameBitmap& bitmap, const ScreenRect& area);

    // The text cut with Shift+Delete, pasted with Shift+Insert; one for the process.
    static std::u16string EditCutBuffer;

    int id;
    int userValue;
    bool highlighted = false;
    bool placeholder = true;
    int maxScroll = 1;
    int scroll = 0;
    int anchor = -1;
    int end = -1;
    std::array<int, 9> borderArt{};
    int flags;
    ScreenRect content{0, 0, 1, 1};
    std::unique_ptr<HTMLDocument> document;
    ChatScrollBar* scrollBar = nullptr;

private:
    bool Editable() const;
    bool InContent(int px, int py) const;
    int Length() const;
    std::u16string* FirstRun();
    void EmptyPlaceholder();
    void TakeFocus();
    void PlaceThumb();
    void FollowLink(int px, int py);
    void MoveVertically(int key, bool shift);
    // Redraw, then the end into view.
    void Moved();
};
