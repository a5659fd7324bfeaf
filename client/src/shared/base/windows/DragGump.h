#pragma once
// The picture of the item in hand (or of the greeting card) under the mouse: it holds the mouse
// capture from the pick-up to the drop, lets the right button keep walking through the game view,
// and on the left release decides where the item goes and sends the drop.
#include "gumps/Gump.h"

#include <cstdint>

struct DraggedItem;

class CDragGump : public CGump {
public:
    // The item in hand, from the pick-up record.
    CDragGump();
    // A picture of gump art: the greeting card (the caller raises greetingCard).
    explicit CDragGump(int gumpArt);
    ~CDragGump() override;

    void OnLButtonUp(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseMove(int x, int y) override;
    void HandleMouseDrag(int x, int y) override;
    void HandleMouseTick() override;
    bool IsDragGump() const override { return true; }
    bool IsClosable() const override { return false; }

    // A paperdoll that is going: the drag window no longer previews on it.
    void ForgetPaperdoll(const CGump* paperdoll);

    // The paperdoll that shows the dragged item as a wear preview, or null.
    CGump* previewPaperdoll = nullptr;
    std::int32_t greetingCard = 0;
    std::int32_t rightButtonHeld = 0;

private:
    enum class Drop { Nothing, Refuse, Finish };

    void BuildItemPicture(const DraggedItem& item);
    // Centred on the mouse, with the capture, at the top level.
    void Place();
    Drop DropAt(int screenX, int screenY);
    Drop DropOnGameView(int x, int y);
    Drop DropOnGround(int x, int y);
    Drop DropOnPaperdoll(CGump* paperdoll, int x, int y);
    // The wear preview follows the gump under the point.
    void UpdatePreview(CGump* under);
    void ClearPreview();

    bool carriesItem_ = false;
};
