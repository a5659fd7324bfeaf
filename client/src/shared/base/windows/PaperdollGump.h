#pragma once
// A mobile's figure dressed in what it wears, with its name: the worn items are taken off by
// dragging, put on by dropping onto the figure (with a wear preview), used with a double click and
// named with a single click. The player's own paperdoll carries the buttons of the game's windows,
// the log-out question and the peace/war toggle.
#include "gumps/Gump.h"
#include "windows/GameWindow.h"

#include <cstdint>
#include <string_view>

class CButtonGump;
class CDragGump;
class CDynamicObj;
class CMobile;

class CPaperdollGump : public CGump {
public:
    static constexpr int kGumpId = 10;
    static constexpr int kOwnBackground = 2000, kOtherBackground = 2001, kNameIcon = 2002, kMinimizedArt = 2030;
    static constexpr int kPeaceArt = 2021, kWarArt = 2024;
    static constexpr int kItemArtBase = 50000, kFemaleArtBase = 60000;
    static constexpr int kFigureX = 8, kFigureY = 19;
    static constexpr int kMailbagLayer = 65535;
    static constexpr int kLayerOrderCount = 25;
    static constexpr std::size_t kNameChars = 59;

    // The size comes from gump art 2000, not from the arguments; the creator links the window.
    CPaperdollGump(int x, int y, CGump* parentWindow, CMobile* owner, int unused1, int unused2, int unused3,
                   std::string_view name, std::uint8_t flags);
    ~CPaperdollGump() override;

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseMove(int x, int y) override;
    void HandleMouseDrag(int x, int y) override;
    void HandleMouseTick() override;
    bool IsDropTarget() const override { return true; }
    bool IsPaperdollGump() const override { return true; }

    void MarkForRedraw() { needsRedraw = 1; }
    // Recomposes frame 0 from the owner's body and what it wears.
    void Redraw();
    // The equipment layer under a window point, or -1; layer 21 only when asked.
    int LayerAtPoint(int x, int y, bool withLayer21) const;
    void PickUpPressed();
    void OnSingleClick(int x, int y);
    void OnDoubleClick(int x, int y);
    // The peace/war button shows the war art set or the peace one.
    void SetWarArt(bool war);

    CMobile* OwnerMobile() const;
    // The item the owner wears on a layer, or null.
    CDynamicObj* WornItem(int layer) const;

    CButtonGump* warButton = nullptr;
    // While an item is dragged over the window: the wear-preview layer the drag window set.
    std::int32_t pressedLayer = -1;
    std::int32_t mailbagPressed = 0;
    std::int32_t ownPaperdoll = 0;
    char paperdollName[kNameChars + 1] = {};
    ClickTiming click;
    std::int32_t mailbagArt = 0;
    CDragGump* greetingCardDrag = nullptr;
    std::int32_t needsRedraw = 1;

    // The drawing order of the layers, first to last; the alternate one draws 19 after 15.
    static const int kDefaultOrder[kLayerOrderCount];
    static const int kAlternateOrder[kLayerOrderCount];

private:
    enum class Area { None, Profile, Party, Mailbag };
    // The name areas under a point, in that order (they may overlap).
    bool InArea(Area area, int x, int y) const;
    bool UsesAlternateOrder() const;
    void AddButtons(std::uint8_t flags);
    void ShowLabel(const char* text);
};

// Every paperdoll of the player shows the war art set or the peace one.
void SetPaperdollWarArt(bool war);
// Every paperdoll of the mobile recomposes at its next draw.
void MarkPaperdollsOf(const CMobile* mobile);
// The paperdoll window under a gump, or null.
CPaperdollGump* AsPaperdoll(CGump* gump);
// The paperdoll of 0x88 and of gump 10: an open one of the mobile comes to the front (restored),
// else a new one is made at (x, y) at top level.
CGump* OpenPaperdollGump(CMobile* mobile, std::string_view name, std::uint8_t flags, int x, int y);

// Registers the opener of gump 10.
void RegisterPaperdollGump();
