#pragma once
// The game view: the gump that spans the play window and turns presses, releases, drags and
// hovering over the world into requests, and the four strips that frame the game area.
#include "gumps/Gump.h"

#include <cstdint>

class CDynamicObj;
class CMobile;

class CMapGump : public CGump {
public:
    CMapGump();
    ~CMapGump() override;

    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseMove(int x, int y) override;
    void HandleMouseMoveAway() override;
    void HandleMouseDrag(int x, int y) override;
    void HandleMouseTick() override;
    void RequestObjectHelp(int x, int y) override;
    bool IsDropTarget() const override { return true; }
    bool IsGameAreaRelative() const override { return true; }
    bool IsMapGump() const override { return true; }
    // The game view outlives every "close all" (a death closes the closable windows).
    bool IsClosable() const override { return false; }

    // One step of the path walk, each game step.
    static void UpdatePathWalk();
    // The strips again after the play-window size may have changed (login complete).
    static void RebuildEdgeGumps();
    // The four game-area edges.
    static void CreateEdgeGumps();
    // A world object is being destroyed: the highlights let go of it.
    void ForgetObject(const CObj* object);

    // The server object under the first left press, 0 when none.
    std::uint32_t pressedSerial = 0;
    bool dragBegun = false;
    bool leftHeld = false;
    // A drag start was attempted since the press.
    bool dragDone = false;
    std::uint32_t leftPressTime = 0;
    // 0 none, 1 one press waiting for a second, 2 second press.
    int leftState = 0;
    bool rightHeld = false;
    bool walkPending = false;
    std::uint32_t rightPressTime = 0;
    int rightState = 0;
    int rightPressX = 0, rightPressY = 0;
    int lastMouseX = 0, lastMouseY = 0;
    // Drawn highlighted: the mobile under the cursor in war mode or while targeting (never the
    // player), and the movable server item under the cursor.
    CMobile* highlightedMobile = nullptr;
    CDynamicObj* hoveredItem = nullptr;

private:
    void SingleClick(int x, int y);
    void StartDrag(int x, int y);
    void Pathfind(int x, int y);
    void SetHighlightedMobile(CMobile* mobile);
    void SetHoveredItem(CDynamicObj* item);
    // Drops a highlight that fails validation; true when it may be used.
    bool HighlightUsable(CDynamicObj*& object, const char* name);
};

// Shared by the game view, bark gumps and status gumps.
void DoubleClickObject(CObj* object);
// The question before targeting an innocent; yes finishes the targeting with the object.
void ShowCriminalWarning(std::uint32_t serial);
// The serial the game view's last question is about.
extern std::uint32_t g_questionSerial;

// One of the four strips round the play window (0 top, 1 bottom, 2 left, 3 right); dragging one
// moves the whole game area inside the window.
class GameAreaEdgeGump : public CGump {
public:
    explicit GameAreaEdgeGump(int which);
    ~GameAreaEdgeGump() override;

    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void HandleMouseDrag(int x, int y) override;
    bool IsGameAreaRelative() const override { return true; }
    bool IsGameAreaEdgeGump() const override { return true; }
    bool IsColorKeyed() const override { return false; }
    bool IsClosable() const override { return false; }

    bool pressed = false;
    int grabX = 0, grabY = 0;
};

extern GameAreaEdgeGump* g_pGameAreaEdge[4];
