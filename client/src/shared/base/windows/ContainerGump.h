#pragma once
// The window of an open container: its gump art with the contained items at their container
// coordinates, hover, clicks, use and pick-up, drops into it, the art-9 idle animation, the
// backpack's icon form, and the opening and closing sounds.
#include "gumps/Gump.h"
#include "windows/GameWindow.h"

#include <cstdint>
#include <vector>

class CContainerObj;
class CObj;

class CContainerGump : public CGump {
public:
    static constexpr int kGumpItemsArt = 2330, kGumpItemsArt2 = 2350, kGumpItemArtBase = 11369;

    // frameCount 2 for art 60 (the icon form); the caller links the window to its parent.
    CContainerGump(int x, int y, CGump* parentWindow, CObj* container, int frameCount, int width, int height, int art);
    ~CContainerGump() override;

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseMove(int x, int y) override;
    void HandleMouseMoveAway() override;
    void HandleMouseDrag(int x, int y) override;
    void HandleMouseTick() override;
    void Update() override;
    bool IsDropTarget() const override { return true; }
    bool IsContainerGump() const override { return true; }

    // Recomposes the part of frame 0 under r (window coordinates, corners included).
    void DrawContents(const ScreenRect& r);
    // Recomposes the rectangle an item covers at its container coordinates.
    void RedrawItemArea(CObj* item);
    // Marks that rectangle for the next drawing, which recomposes what was marked once: an item
    // coming or going costs no more than a frame.
    void MarkItemArea(CObj* item);
    // Recomposes what was marked, if anything.
    void ComposeMarked();
    CObj* ItemAtPoint(int x, int y);
    // The drop of the item in hand at a window point: 1 when a drop request went out, 0 refused.
    int DropDraggedItem(int x, int y);
    // The item under the mouse; null once it is freed, however its slot is used again.
    CObj* Hovered() const;
    void SetHovered(CObj* item);

    std::int32_t closing = 0;
    std::int32_t topMargin = 0;
    std::int32_t containerArt = 0;
    // Set by the trade window on both of its containers; only its own side takes drops and pick-ups.
    CGump* tradeLink = nullptr;
    bool tradeOwnSide = false;
    ClickTiming click;
    std::int32_t animationCount = 0;
    std::int32_t animationFrame = 0;
    // Times the contents were composed (the tests count them).
    std::int32_t compositions = 0;

    // Raised while a closing window deletes its container's contents: no window composes then.
    static bool ContainerDrawLock;
    // The shared interval of the art-9 idle animation.
    static int AnimationInterval;

private:
    CObj* hovered_ = nullptr;
    std::uint32_t hoveredSerial_ = 0;
    CContainerObj* container() const;
    // The rectangle an item covers (exclusive right and bottom), false for an item without art.
    bool ItemRect(const CObj* item, ScreenRect& r) const;
    // The item's rectangle in the window, corners included, or false.
    bool ItemArea(const CObj* item, ScreenRect& r) const;
    bool HitsItem(const CObj* item, int x, int y) const;
    void DrawItem(const CObj* item, const ScreenRect& clip, Color16* target);
    void PickUpHovered();
    void SingleClickHovered();
    void Front();

    std::vector<Color16> items555_; // the items' 5:5:5 picture before widening to 5:6:5
    bool marked_ = false;
    ScreenRect markedArea_; // corners included
};

// The window of the container the player wears on layer 29 (the last one opened), or null.
extern CContainerGump* g_pWornContainerGump;

// The sounds of a container art on opening and closing; -1 for none.
int ContainerOpenSound(int art);
int ContainerCloseSound(int art);

// Registers the container opener with the gump manager.
void RegisterContainerGump();
