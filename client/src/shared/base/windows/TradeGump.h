#pragma once
// The secure trade window: the player's offer (left) and the partner's (right) as two container
// windows, an accept box each and both names. Only the server's updates change the boxes; a right
// click asks the server to cancel.
#include "gumps/Gump.h"

#include <cstdint>
#include <string_view>

class CContainerGump;
class CContainerObj;
class CMobile;
class CToggleControlGump;

class CTradeGump : public CGump {
public:
    static constexpr int kArt = 2150, kSideArt = 82;
    static constexpr int kBoxOff = 2151, kBoxHoverOff = 2152, kBoxOn = 2153, kBoxHoverOn = 2154;

    // The caller links the window at top level.
    CTradeGump(CMobile* partner, std::uint32_t ownContainer, std::uint32_t partnerContainer,
               std::string_view partnerText);
    ~CTradeGump() override;

    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseDrag(int x, int y) override;
    void OnControlChanged(CGump* control) override;
    bool IsClosable() const override { return false; }
    bool IsTradeGump() const override { return true; }

    // The server's update: the boxes show both accept states.
    void SetAccepted(bool own, bool partner);
    // A container window of this trade is going.
    void ForgetContainerWindow(const CGump* window);
    // The own side's container, or null.
    CContainerObj* OwnContainer() const;

    std::int32_t moving = 0;
    char partnerName[32] = {};
    CMobile* partner = nullptr;
    CContainerGump* ownWindow = nullptr;
    CContainerGump* partnerWindow = nullptr;
    CToggleControlGump* ownBox = nullptr;
    CToggleControlGump* partnerBox = nullptr;

private:
    CContainerGump* MakeSide(std::uint32_t serial, int x, int y, bool own);
    void DrawNames();
};

// The trade window of a container's window, or null.
CTradeGump* TradeGumpOf(CContainerObj* container);
// The partner left the world: the server hears the cancel and the window goes.
void CancelTradeWith(CMobile* partner, CGump* tradeGump);
