#pragma once
// The scroll on which the server's tips and notices are read: lines in font 6 over the paper strip,
// a thumb and a paged track, dragging, minimizing and resizing in height; a tip also has next and
// previous arrows and a "Don't show again" box that becomes the ShowTips setting on closing.
#include "gumps/Gump.h"
#include "gumps/WindowClicks.h"

#include <array>
#include <span>
#include <string>

class CThumbGump;
class CToggleControlGump;

class CTipsGump : public CGump {
public:
    static constexpr int kMaxLines = 100, kLineBytes = 80, kLineSpacing = 14, kPageStep = 10;

    // Tip mode at (320, 180), a notice at (20, 20); lines past the store are dropped, long ones cut.
    CTipsGump(std::span<const std::string> lines, bool tipMode);
    ~CTipsGump() override;

    // Renders the paper, titles, rules and the lines from the first shown one into frame 0.
    void Render();
    // A held press on the track at y pages toward it.
    void PageTowards(int y);

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseDrag(int x, int y) override;
    void HandleMouseTick() override;
    void OnThumbMove(int position, int range, CGump* thumb) override;
    void Resize(int newWidth, int newHeight, int flag) override;

    int LineCount() const { return lineCount_; }
    const char* Line(int i) const { return lines_[static_cast<std::size_t>(i)].data(); }
    // Whole lines the text rectangle holds.
    int Rows() const { return (textBottom - textTop) / kLineSpacing; }
    bool TipMode() const { return tipMode_; }
    bool OnTrack(int x, int y) const;

    int firstLine = 0;
    int textLeft = 38, textTop = 68, textRight = 0, textBottom = 0;
    CThumbGump* thumb = nullptr;
    CToggleControlGump* dontShow = nullptr;
    WindowPress press;
    // Mouse updates while the track is held; paging acts on the first and every second one after.
    int pageTicks = 0;
    bool pagingHeld = false;

private:
    void Layout();
    void PlaceThumb();

    std::array<std::array<char, kLineBytes>, kMaxLines> lines_{};
    int lineCount_ = 0;
    bool tipMode_;
};
