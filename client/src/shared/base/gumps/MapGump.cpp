/*
 * Turns mouse input over the play window into requests to the server and local actions. Press
 * handlers record time and place, the drag handler starts a drag once the mouse has moved far
 * enough, and the tick handler settles a press that is still undecided when the double-click time
 * has run out. The settled gesture then becomes a single click, double click, drag or path search.
 * A found path lives in g_pathWalk, and UpdatePathWalk feeds it to the walk queue. Separately,
 * four edge strips, held in g_pGameAreaEdge, are placed round the play area and shift the shared
 * game-area offset when dragged.
 */
#include "gumps/MapGump.h"

#include "core/CApp.h"
#include "core/Config.h"
#include "core/LanguageManager.h"
#include "core/MemoryManager.h"
#include "core/QXReport.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "login/ButtonCallbacks.h"
#include "login/YesNoGump.h"
#include "net/PacketBuilders.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "render/AnimatedArt.h"
#include "render/Blitters.h"
#include "render/DirtyRect.h"
#include "render/DrawManager.h"
#include "render/GraphicManager.h"
#include "render/ObjectPlacement.h"
#include "render/Surfaces.h"
#include "windows/PartyList.h"
#include "windows/StatusGump.h"
#include "world/ObjectManager.h"
#include "world/PathManager.h"
#include "world/Walking.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

GameAreaEdgeGump* g_pGameAreaEdge[4] = {};
std::uint32_t g_questionSerial = 0;

namespace {

constexpr int kEdgeArtHorizontal = 2700;
constexpr int kEdgeArtVertical = 2701;
constexpr int kDragThreshold = 4;
constexpr int kInnocentHue = 89;
constexpr int kClickPathLimit = 500;
constexpr const char* kCriminalWarning = "This may flag you criminal!";

// The live check comes before warMode is read, so a player object that is gone counts as peace.
bool playerInWarMode() { return pPlayerObject && MemoryManager::isLive(pPlayerObject) && pPlayerObject->warMode; }

void say(const char* text) {
    if (pPlayerObject) pPlayerObject->AddOverheadText(text, 0, 3, nullptr, false);
}

void redraw(const CDrawItem* item) {
    if (item && MemoryManager::isLive(item)) item->DirtyOwnRect();
}

// Each axis is tested on its own and the limit itself still counts as a still mouse: a move of (4,
// 4) is not a drag, a move of (5, 0) is.
bool movedPastThreshold(int x, int y, int fromX, int fromY) {
    return std::abs(x - fromX) > kDragThreshold || std::abs(y - fromY) > kDragThreshold;
}

// One step toward the cursor; it runs when the cursor is far from the centre.
void mouseStep() { StopFollowAndWalk(MouseManager::GetDirectionFromCenter(true), -1); }

// True while the walk is blocked or holds more steps than have been applied; a right release then
// leaves its pending step to the next tick.
bool stepWaiting() { return g_walk.blocked || g_walk.count > g_walk.applied; }

bool insideGameArea(int x, int y) {
    return x >= 0 && y >= 0 && x < GraphicManager::getGameplayWindowPixelWidth() &&
           y < GraphicManager::getGameplayWindowPixelHeight();
}

// Fixes the second argument of BuildStatusRequest so that the function has the packet-and-serial
// form SendSerialRequest takes.
int buildStatusRequest(std::span<std::uint8_t> packet, std::uint32_t serial) {
    return BuildStatusRequest(packet, 4, serial);
}

// Every corpse of the cell list this one is in that lies exactly where it does, itself included.
void useCorpsesAt(CCorpse* corpse) {
    // A corpse outside any cell list has no neighbours to search, so it alone is used.
    if (!corpse->listed) {
        CObjectManager::UseObject(corpse);
        return;
    }
    // The corpse may be anywhere in its list, so the walk first rewinds to the head; starting at
    // the corpse would miss those listed before it.
    CDrawItem* e = corpse;
    while (e->prev) e = e->prev;
    for (; e; e = e->next) {
        if (!e->IsItem() || !static_cast<CObj*>(e)->IsCorpse()) continue;
        const WorldLoc& at = e->location;
        if (at.x == corpse->location.x && at.y == corpse->location.y && at.z == corpse->location.z)
            CObjectManager::UseObject(static_cast<CObj*>(e));
    }
}

// The mobile's health bar pulled off it: its status gump follows the mouse as if pressed at the
// middle of its minimized form.
void pullStatusBar(CMobile* mobile) {
    CGump* g = CGumpManager::FindGumpByOwner(mobile, false, false);
    if (!g) {
        // Pulled out of the world every mobile's status starts as its bar, the player's too.
        g = new CStatusGump(mobile, true);
        g->AddToParent(nullptr);
    }
    // The search by owner can return another kind of gump, and only a status gump may receive the
    // faked press.
    if (!g || !QX_VALID(g) || std::strcmp(g->name, "status gump") != 0) return;
    g->OnLButtonDown(g->minimizedWidth / 2, g->minimizedHeight / 2);
    // The capture sends the rest of the drag to the status gump, so the bar moves with the button
    // still held from the world press.
    MouseManager::SetCapture(g);
    SendSerialRequest(&buildStatusRequest, mobile->serial);
}

// The serial is stored because the box's callbacks are plain functions that are given no object
// here. ShowCriminalWarning uses the same variable, so a later question replaces the serial of an
// earlier one.
void ShowAttackWarning(std::uint32_t serial) {
    g_questionSerial = serial;
    auto* box = new CYesNoGump(NotorietyWarningFlag() ? kCriminalWarning : "This will lower notoriety !",
                               &ConfirmAttack, &CloseYesNoGump);
    box->AddToParent(nullptr);
}

// The question appears only when the NotorietyQuery option is on and the target has the innocent
// hue; in every other case the attack request goes out at once.
void attack(CMobile* mobile) {
    if (cfg::NotorietyQuery && GetNotorietyHue(mobile) == kInnocentHue)
        ShowAttackWarning(mobile->serial);
    else
        SendSerialRequest(&BuildAttackRequest, mobile->serial);
}

} // namespace

void ShowCriminalWarning(std::uint32_t serial) {
    g_questionSerial = serial;
    auto* box = new CYesNoGump(kCriminalWarning, &ConfirmCriminalAction, &CancelCriminalAction);
    box->AddToParent(nullptr);
}

CMapGump::CMapGump() : CGump(0, 0, nullptr, 1, 0, 0) {
    QXReport::message("CMapGump::CMapGump(): begin.\n");
    name = "map gump";
    AddToParent(nullptr);
    if (cfg::AllowWindowResize) CreateEdgeGumps();
}

// Overwrites all four slots without deleting what they held, so the old strips must be gone first,
// as RebuildEdgeGumps ensures.
void CMapGump::CreateEdgeGumps() {
    for (int which = 0; which < 4; ++which) g_pGameAreaEdge[which] = new GameAreaEdgeGump(which);
}

CMapGump::~CMapGump() {
    QXReport::message("CMapGump::~CMapGump()\n");
    highlightedMobile = nullptr;
    hoveredItem = nullptr;
    // Only the registered game view clears the global pointer, so destroying another instance
    // leaves the current one registered.
    if (GraphicManager::pMapGump == this) GraphicManager::pMapGump = nullptr;
}

// Reads the current play-window size at each call, so a resize needs no update here.
bool CMapGump::IsPointInside(int x, int y) { return insideGameArea(x, y); }

// Must run before the object's memory goes away, since the next highlight change would otherwise
// touch the old pointer to redraw it. Only addresses are compared; the object itself is not read.
void CMapGump::ForgetObject(const CObj* object) {
    if (highlightedMobile == object) highlightedMobile = nullptr;
    if (hoveredItem == object) hoveredItem = nullptr;
}

void CMapGump::OnLButtonDown(int x, int y) {
    CGumpManager::ReleaseTextFocus();
    if (g_pMultiPreview && g_pMultiPreview->loaded) {
        g_pMultiPreview->Clear();
        g_pMultiPreview->loaded = false;
    }
    leftHeld = true;
    pressX = x;
    pressY = y;
    // A second press within the double-click time keeps the serial found at the first press, so
    // the double click still reaches an object that has moved from under the cursor in between.
    if (leftState == 1) {
        leftState = 2;
        return;
    }
    leftState = 1;
    leftPressTime = platform::GetTickCount();
    CObj* o = CObjectManager::GetObjAtScreenLoc(x, y);
    pressedSerial = o && o->IsServerObject() ? static_cast<CDynamicObj*>(o)->serial : 0;
}

// A first release normally does nothing, because leftState is still 1 and a second press may
// follow; HandleMouseTick makes it a single click later. With the target cursor showing there is
// no such wait and the click counts at once. A release that ends a drag is never a click.
void CMapGump::OnLButtonUp(int x, int y) {
    leftHeld = false;
    if (dragBegun) {
        dragBegun = false;
        leftState = 0;
    } else if (leftState == 2) {
        leftState = 0;
        CObj* o = pressedSerial ? CObjectManager::FindObject(pressedSerial) : nullptr;
        // The object may have vanished since the first press, or there was none; whatever lies
        // under the cursor now is taken instead.
        if (!o) o = CObjectManager::GetObjAtScreenLoc(x, y);
        DoubleClickObject(o);
        pressedSerial = 0;
    } else if ((!dragDone && leftState == 0) || MouseManager::GetCursor() == MouseManager::kTargetCursor) {
        leftState = 0;
        SingleClick(x, y);
    }
    dragDone = false;
    MouseManager::SetCapture(nullptr);
}

// Unsigned subtraction keeps the elapsed time right when the tick counter wraps: a press at
// 0xFFFFFF00 seen at 0x00000100 is 0x200, or 512 ms, old.
void CMapGump::HandleMouseTick() {
    const std::uint32_t now = platform::GetTickCount();
    const std::uint32_t doubleClickTime = platform::GetDoubleClickTime();
    // A held button asks for a step each tick. walkPending covers a press released before any tick
    // saw it, which still gives one step.
    if (rightHeld || walkPending) {
        walkPending = false;
        mouseStep();
    }
    if (rightState == 1 && now - rightPressTime > doubleClickTime) rightState = 0;
    if (leftState == 1 && now - leftPressTime > doubleClickTime) {
        leftState = 0;
        pressedSerial = 0;
        // Once the time is up, a button still down means a drag even without movement, and a
        // released one means a single click. Both use the press position, not the present one.
        if (leftHeld) {
            dragBegun = true;
            StartDrag(pressX, pressY);
        } else {
            SingleClick(pressX, pressY);
        }
    }
}

void CMapGump::HandleMouseDrag(int x, int y) {
    // Moving away with the right button down drops the press as the first half of a double click,
    // so steering the walk does not end in a path search.
    if (rightHeld && rightState != 0 && movedPastThreshold(x, y, rightPressX, rightPressY)) rightState = 0;
    if (leftHeld && leftState != 0 && movedPastThreshold(x, y, pressX, pressY)) {
        dragBegun = true;
        leftState = 0;
        StartDrag(pressX, pressY);
    }
    lastMouseX = x;
    lastMouseY = y;
}

// A pending target takes the click before anything else. Otherwise Alt without Ctrl on a mobile
// controls following, and any other click asks for the object's name, locally or from the server.
void CMapGump::SingleClick(int x, int y) {
    if (CApp::IsTargeting()) {
        CDrawItem* pick = DrawManager::GetDrawItemAtScreenLoc(x, y, CApp::GetTargetKind() != 1);
        if (pick && cfg::NotorietyQuery && pick->IsMobile()) {
            auto* mobile = static_cast<CMobile*>(pick);
            const int flags = CApp::GetTargetFlags();
            // Flag 1 is checked as a harmful target and flag 2 as a helpful one. If the mobile may
            // not be freely targeted that way, targeting ends here and the warning's answer
            // decides what follows.
            if ((flags == 1 && !mobile->CanHarmFreely()) || (flags == 2 && !mobile->CanHelpFreely())) {
                CApp::SetTargetFlags(0);
                CApp::EndTargeting();
                highlightedMobile = nullptr;
                redraw(mobile);
                ShowCriminalWarning(mobile->serial);
                return;
            }
        }
        // Only an item that passes ReleasedOnCull is cast to CDynamicObj. Any other pick still
        // completes the target through its location, with a null object.
        CDynamicObj* object = pick && pick->IsItem() && pick->ReleasedOnCull() ? static_cast<CDynamicObj*>(pick) : nullptr;
        if (pick)
            CApp::CompleteTarget(object, pick->location.x, pick->location.y, pick->location.z, pick);
        else
            CApp::CompleteTarget(nullptr, -1, -1, 0);
        redraw(pick);
        return;
    }

    CObj* o = CObjectManager::GetObjAtScreenLoc(x, y);
    if (!o) return;
    const bool alt = platform::GetKeyState(platform::VK_MENU) < 0, ctrl = platform::GetKeyState(platform::VK_CONTROL) < 0;
    if (alt && !ctrl && o->IsMobile() && pPlayerObject) {
        CPlayerMobile* p = pPlayerObject;
        if (o == p) {
            // The message depends on the old following value, so it must be chosen before the
            // field is cleared.
            say(p->following ? "Stopped following." : "Not following.");
            p->following = 0;
            EndPathWalk();
        } else {
            const auto* m = static_cast<CMobile*>(o);
            say("Now following.");
            p->following = 1;
            p->followedSerial = m->serial;
            // The offset is player minus target: a player at (100, 50) following a mobile at (103,
            // 48) stores (-3, 2).
            p->followDx = p->location.x - m->location.x;
            p->followDy = p->location.y - m->location.y;
        }
        return;
    }
    if (!o->IsServerObject())
        CObjectManager::ShowItemLabel(o);
    else
        SendSerialRequest(&BuildSingleClick, static_cast<CDynamicObj*>(o)->serial);
}

void CMapGump::StartDrag(int x, int y) {
    // Set before any early return, so that even a drag that picks up nothing keeps the release
    // from acting as a click.
    dragDone = true;
    CObj* o = CObjectManager::GetObjAtScreenLoc(x, y);
    CMobile* mobile = o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
    const bool member = mobile && g_partyList.IsMember(mobile->serial);
    // A ghost can drag only the status bars of party members; everything else is refused.
    if (pPlayerObject && pPlayerObject->IsGhost() && !member) {
        dragBegun = false;
        leftState = 0;
        return;
    }
    if (mobile) {
        pullStatusBar(mobile);
        return;
    }
    if (!o || CObjectManager::holding || !o->IsServerObject() || !o->IsMovable()) return;
    CObjectManager::GetObject(static_cast<CDynamicObj*>(o), 0);
    dragBegun = false;
    leftState = 0;
}

void CMapGump::OnRButtonDown(int x, int y) {
    rightHeld = true;
    if (rightState == 1) {
        rightState = 2;
    } else {
        rightState = 1;
        rightPressTime = platform::GetTickCount();
    }
    rightPressX = x;
    rightPressY = y;
    walkPending = true;
}

void CMapGump::OnRButtonUp(int x, int y) {
    rightHeld = false;
    if (rightState == 2) {
        // The second press completes a path request; it must not also step toward the cursor.
        rightState = 0;
        walkPending = false;
        Pathfind(x, y);
    } else if (walkPending && rightState == 0 && !stepWaiting()) {
        walkPending = false;
        if (insideGameArea(x, y)) mouseStep();
    }
    // Also after a double click: a capture kept by the game view would take the next press anywhere.
    CGump* capture = MouseManager::GetCapture();
    if (capture && MemoryManager::isLive(capture) && !capture->IsDragGump()) MouseManager::SetCapture(nullptr);
}

// A step still being shown does not stop the search: the first press of the double click has
// usually taken one toward the cursor, and the path starts after it.
void CMapGump::Pathfind(int x, int y) {
    // A new search is refused while a path is being walked, so a repeated double click does not
    // replace the current path.
    if (!cfg::AllowPathfind || g_pathWalk.active || g_walk.blocked || !pPlayerObject) return;
    const CDrawItem* goal = DrawManager::GetDrawItemAtScreenLoc(x, y, 0);
    if (!goal) return;
    const WorldLoc start = WalkStartLocation();
    const WorldLoc& to = goal->location;
    PathNode* found = nullptr;
    // Exactly there first, else next to it.
    for (int tolerance = 0; tolerance <= 1 && !found; ++tolerance)
        found = PathManager::FindPath(start.x, start.y, start.z, to.x, to.y, to.z, kClickPathLimit, tolerance);
    if (!found) {
        say("Can't get there");
        return;
    }
    BeginPathWalk(found, FacingAfterQueue());
    say("Pathfinding!");
}

// Adds at most one request per call and holds back while three or more steps are queued. The path
// ends when the current node has no successor.
void CMapGump::UpdatePathWalk() {
    PathWalk& w = g_pathWalk;
    if (!w.active || !w.current || g_walk.count >= 3) return;
    PathNode* next = w.current->toGoal;
    if (!next) {
        EndPathWalk();
        return;
    }
    int direction = -1;
    for (int d = 0; d < 8; ++d)
        if (kWalkDx[d] == next->x - w.current->x && kWalkDy[d] == next->y - w.current->y) direction = d;
    // A change of direction takes a request of its own, so the node advances only when its stored
    // direction already matches. With 2 stored and 4 needed, the first call stores 4 and stays on
    // the node; the next call finds 4 and moves on, carrying the direction to the new node.
    if (direction == w.current->direction) w.current = next;
    w.current->direction = direction;
    // Walk directions are one ahead of the indexes of kWalkDx and kWalkDy, wrapping at eight:
    // index 7 becomes direction 0. No match leaves -1 and sends nothing.
    if (direction >= 0) RequestWalk((direction + 1) & 7, -1, true);
}

void CMapGump::HandleMouseMove(int x, int y) {
    const bool targeting = CApp::IsTargeting();
    MouseManager::SetCursor(targeting ? MouseManager::kTargetCursor : 0);
    lastMouseX = x;
    lastMouseY = y;
    CObj* o = CObjectManager::GetObjAtScreenLoc(x, y);
    if (playerInWarMode() || targeting)
        SetHighlightedMobile(o && o->IsMobile() && !o->IsPlayer() ? static_cast<CMobile*>(o) : nullptr);
    SetHoveredItem(o && o->IsServerObject() && o->IsMovable() ? static_cast<CDynamicObj*>(o) : nullptr);
}

void CMapGump::HandleMouseMoveAway() {
    SetHighlightedMobile(nullptr);
    SetHoveredItem(nullptr);
}

// The callers pass a local copy, so nulling it only stops the redraw of the old object; they
// overwrite the member themselves right after.
bool CMapGump::HighlightUsable(CDynamicObj*& object, const char* name) {
    if (!object) return false;
    if (QX_VALID(object)) return true;
    QXReport::error("CMapGump::HandleMouseMove: either pointer '%s' is not valid, or the data it points to is not "
                    "valid. object '%s' is corrupted. code would have crashed. setting '%s = 0'\n",
                    name, name, name);
    object = nullptr;
    return false;
}

void CMapGump::SetHighlightedMobile(CMobile* mobile) {
    // Mouse moves arrive constantly, so an unchanged target returns without marking anything for
    // redraw. A change redraws both the old and the new mobile.
    if (mobile == highlightedMobile) return;
    CDynamicObj* old = highlightedMobile;
    if (HighlightUsable(old, "onMobile")) {
        if (!old->IsMobile()) QXReport::error("CMapGump::HandleMouseMove: ! onMobile->IsMobile()\n");
        redraw(old);
    }
    highlightedMobile = mobile;
    redraw(mobile);
}

void CMapGump::SetHoveredItem(CDynamicObj* item) {
    if (item == hoveredItem) return;
    CDynamicObj* old = hoveredItem;
    if (HighlightUsable(old, "onObj")) redraw(old);
    hoveredItem = item;
    redraw(item);
}

void CMapGump::RequestObjectHelp(int x, int y) {
    CDrawItem* item = DrawManager::GetDrawItemAtScreenLoc(x, y, 1);
    if (!item || !item->IsItem() || !item->ReleasedOnCull()) return;
    std::uint8_t packet[16];
    const int n = BuildObjectHelpRequest(packet, static_cast<CDynamicObj*>(item)->serial, 0,
                                         LanguageManager::getUserLanguageCodeString());
    if (n > 0) SendWorldPacket({packet, static_cast<std::size_t>(n)});
}

void CMapGump::RebuildEdgeGumps() {
    for (auto*& edge : g_pGameAreaEdge) {
        CGumpManager::DeleteGump(edge);
        // The reference makes this clear the global slot itself, so no deleted strip stays
        // reachable when resizing is off and none are created.
        edge = nullptr;
    }
    DirtyRect_All();
    if (cfg::AllowWindowResize) CreateEdgeGumps();
    DirtyRect_All();
}

// The order of the tests matters: the player's own figure is opened even in war mode and never
// reaches the attack branch, while other mobiles are attacked only in war mode. While a target is
// awaited nothing happens.
void DoubleClickObject(CObj* object) {
    if (!object || !MemoryManager::isLive(object) || !object->IsServerObject() || CApp::IsTargeting()) return;
    auto* o = static_cast<CDynamicObj*>(object);
    if (o->IsPlayer() || (o->IsMobile() && !playerInWarMode())) {
        SendSerialRequest(&BuildDoubleClick, o->serial);
    } else if (o->serial & kItemSerialBit) {
        if (o->IsCorpse())
            useCorpsesAt(static_cast<CCorpse*>(o));
        else
            CObjectManager::UseObject(o);
    } else if (o->IsMobile()) {
        attack(static_cast<CMobile*>(o));
    }
}

GameAreaEdgeGump::GameAreaEdgeGump(int which) {
    QXReport::message("GameAreaEdgeGump::GameAreaEdgeGump(int which): begin.\n");
    name = "GameAreaEdgeGump";
    int v = 0, unused = 0, h = 0;
    GetGumpArtSize(kEdgeArtVertical, v, unused);
    GetGumpArtSize(kEdgeArtHorizontal, unused, h);
    const int pw = GraphicManager::getGameplayWindowPixelWidth(), ph = GraphicManager::getGameplayWindowPixelHeight();
    const bool horizontal = which < 2;
    // The strips lie just outside the play area, and the top and bottom ones also cover the
    // corners. With a 640 by 480 area and art 4 thick, the top strip is at (-4, -4), 648 wide and
    // 4 high, and the right one is at (640, 0), 4 wide and 480 high.
    x = which == 3 ? pw : -v;
    y = which == 0 ? -h : which == 1 ? ph : 0;
    width = horizontal ? pw + 2 * v : v;
    height = horizontal ? h : ph;
    // Rounds the row length up to a multiple of 8: 645 becomes 648, and 648 stays.
    stride = (width + 7) & ~7;
    restoreX = iconX = x;
    restoreY = iconY = y;
    MakeFrameTable(1);
    FrameBitmap* bitmap = MakeFrame(0);
    if (bitmap) {
        // The art repeated along the strip; the last copy is cut at its end.
        const GumpArt art = GetGumpArt(horizontal ? kEdgeArtHorizontal : kEdgeArtVertical);
        const int step = horizontal ? art.width : art.height;
        // The step > 0 test keeps art of zero size from looping forever.
        for (int at = 0; step > 0 && at < (horizontal ? width : height); at += step)
            DrawGumpArt(&BlitSpanCopyWords, art, horizontal ? at : 0, horizontal ? 0 : at, bitmap->Pixels(),
                        bitmap->width, bitmap->height);
    }
    AddToParent(nullptr);
}

GameAreaEdgeGump::~GameAreaEdgeGump() {
    // Clears its own slot, so the table does not keep a dangling pointer whichever way the strip
    // is deleted.
    for (auto*& edge : g_pGameAreaEdge)
        if (edge == this) edge = nullptr;
    FreeFrames("GameAreaEdge frame0", "GameAreaEdge framedata");
}

void GameAreaEdgeGump::OnLButtonDown(int px, int py) {
    pressed = true;
    grabX = px;
    grabY = py;
}

void GameAreaEdgeGump::OnLButtonUp(int, int) {
    pressed = false;
    MouseManager::SetCapture(nullptr);
}

void GameAreaEdgeGump::HandleMouseDrag(int px, int py) {
    if (!pressed) return;
    // The strip moves with the game area, so the point's distance from the grab point is the
    // mouse movement not yet applied.
    const auto moved = [](int offset, int by, int play, int screen) {
        // Keeps the whole play area on the screen: 640 on a screen of 800 allows offsets 0 to 160,
        // so 150 moved by 30 gives 160. The outer max makes the offset 0 when the play area is
        // larger than the screen.
        return std::max(0, std::min(offset + by, screen - play));
    };
    const int nx = moved(g_gameAreaX, px - grabX, GraphicManager::getGameplayWindowPixelWidth(), g_screenWidth);
    const int ny = moved(g_gameAreaY, py - grabY, GraphicManager::getGameplayWindowPixelHeight(), g_screenHeight);
    if (nx == g_gameAreaX && ny == g_gameAreaY) return;
    g_gameAreaX = nx;
    g_gameAreaY = ny;
    MouseManager::PublishViewState();
    DirtyRect_All();
}
