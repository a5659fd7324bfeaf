/*
 * Keeps the mouse point, chooses the cursor row and routes buttons, drags, hovering and ticks to
 * gumps. Button handlers and OnMouseMove store the point as the image's corner, and GetPosition
 * adds the hot spot back for hit tests and for measuring from the view centre. A press picks the
 * capture gump, which gets the following button, drag and tick calls until it is released or
 * dropped. SetCursor records a request, UpdateCursorShape turns it into a table row and
 * TakeSnapshot hands the result to the drawing code. startup has to run first, because it resets
 * this shared state and fills the cursor table.
 */
#include "gumps/MouseManager.h"

#include "core/CApp.h"
#include "core/Config.h"
#include "core/LanguageManager.h"
#include "core/MemoryManager.h"
#include "core/QXReport.h"
#include "gumps/Gump.h"
#include "gumps/GumpManager.h"
#include "gumps/MapGump.h"
#include "gumps/MouseState.h"
#include "net/ClientSock.h"
#include "net/PacketBuilders.h"
#include "platform/clock.h"
#include "render/DrawManager.h"
#include "render/GraphicManager.h"
#include "world/MapManager.h"
#include "world/Mobiles.h"
#include "world/WorldSeams.h"

#include <algorithm>

platform::CriticalSection MouseManager::surfaceLock;

namespace mousestate {

ViewState view;
std::atomic<bool> softwareCursor{false};
std::atomic<std::int32_t> cursorChanged{1};
platform::CriticalSection positionSection, cursorSection, drawSizeSection;

namespace {

// Position section: the image's top-left corner.
int g_storedX = 0, g_storedY = 0;
// Cursor section (written by exchange so the timer's unlocked reads see whole values).
std::atomic<std::int32_t> g_requested{0};
std::atomic<int> g_current{-1};
// Draw-size section.
int g_currentArt = -1, g_currentWidth = 0, g_currentHeight = 0;
// The size handed out by the last TakeSnapshot, which can lag behind the current size once another
// row has been chosen.
int g_drawnWidth = 0, g_drawnHeight = 0;

// Depth of nested busy stretches; while it is above zero SetCursor requests the busy cursor
// whatever id it is given.
int g_busy = 0;
// Not owned. A gump that goes away has to pass through ForgetGump, or this pointer outlives it.
CGump* g_capture = nullptr;

// Rows are filled once at start-up; only the current cursor moves the hot spot.
void hotSpotOf(int cursor, int* x, int* y) {
    *x = *y = 0;
    // Before the first choice the cursor is -1, and a row may not be loaded yet; both count as a
    // hot spot of (0, 0).
    if (cursor < 0 || cursor >= MouseManager::kCursorCount || !rows[cursor].loaded) return;
    *x = rows[cursor].hotX;
    *y = rows[cursor].hotY;
}

void storePoint(int x, int y) {
    platform::CriticalSectionLock lock(positionSection);
    int hx = 0, hy = 0;
    // With a hot spot of (5, 3) a message at (100, 50) is stored as (95, 47), and GetPosition
    // answers (100, 50) again while the same row is current.
    hotSpotOf(g_current, &hx, &hy);
    g_storedX = x - hx;
    g_storedY = y - hy;
}

// Hot point minus the game-view centre.
void offsetFromCentre(int* dx, int* dy) {
    int x = 0, y = 0;
    MouseManager::GetPosition(&x, &y);
    *dx = x - (view.gameAreaX + view.playWidth / 2);
    *dy = y - (view.gameAreaY + view.playHeight / 2);
}

// Eight sectors clockwise from 0 for straight up, parted by lines of slope 1:2 and 2:1, so the
// straight directions are wider than the diagonals. Screen y grows downwards: (100, -30) fails the
// first two tests, then -60 < 100 gives 2, to the right. The centre itself, (0, 0), falls through
// to 0.
int directionOf(int dx, int dy) {
    if (dx > 0) {
        if (dy < -2 * dx) return 0;
        if (2 * dy < -dx) return 1;
        if (2 * dy < dx) return 2;
        if (dy < 2 * dx) return 3;
        return 4;
    }
    if (dy > -2 * dx) return 4;
    if (2 * dy > -dx) return 5;
    if (2 * dy > dx) return 6;
    if (dy > 2 * dx) return 7;
    return 0;
}

// Weighted squared distance from the view centre. The limit the callers use, 409600, is 640
// squared, so the ellipse reaches 640 / 3, about 213 pixels, sideways and 640 / 4 = 160 up or
// down. The long long factors keep large offsets from overflowing an int.
long long ellipse(int dx, int dy) { return 9LL * dx * dx + 16LL * dy * dy; }

struct Point {
    int x = 0, y = 0;
};

// Stores a button message's point and answers the hot point.
Point buttonPoint(int x, int y) {
    storePoint(x, y);
    Point p;
    MouseManager::GetPosition(&p.x, &p.y);
    return p;
}

// Converts its own copy of the point, so the caller's screen point can still be used for other
// gumps.
Point inGump(const CGump* gump, Point p) {
    CGump::ScreenToGumpCoords(gump, p.x, p.y);
    return p;
}

// A stored gump pointer that fails validation is logged and dropped; false for none.
bool liveOrDropped(CGump*& gump, const char* where, const char* name) {
    if (!gump) return false;
    if (QX_VALID(gump)) return true;
    QXReport::error("%s: either pointer '%s' is not valid, or the data it points to is not valid. setting '%s = 0'.\n",
                    where, name, name);
    gump = nullptr;
    return false;
}

bool inHelpText(const CGump* gump) {
    // Looks at the direct parent alone: the help text gump itself and deeper descendants do not
    // count.
    return CGumpManager::helpTextGump && gump->parent == CGumpManager::helpTextGump;
}

// The right button's hit test: only the modal gump while one is open, else the top-level gumps
// from the front without the barks, so a right click passes through speech over heads.
CGump* rightClickTarget(Point p) {
    CGump* modal = CGumpManager::modalGump;
    if (modal && QX_VALID(modal)) {
        const Point in = inGump(modal, p);
        // A point outside the modal gump answers null rather than falling through to the gumps
        // behind it.
        return modal->IsPointInside(in.x, in.y) ? modal->GetGumpAt(in.x, in.y, nullptr) : nullptr;
    }
    for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling) {
        // The walk ends at an invalid gump, because its nextSibling cannot be followed.
        if (!QX_VALID(g)) return nullptr;
        if (!g->visible || g->IsBarkGump()) continue;
        const Point in = inGump(g, p);
        // The first visible gump containing the point decides, even if GetGumpAt finds nothing in
        // it.
        if (g->IsPointInside(in.x, in.y)) return g->GetGumpAt(in.x, in.y, nullptr);
    }
    return nullptr;
}

// Progress of one hover: 0 looks for a new object, 1 waits for the mouse to rest, 2 sends the
// request, 3 waits for the text and 4 holds until another hover may begin. object stays set after
// the request, so the same object is not asked about again until the mouse has left it.
struct HelpHover {
    int state = 0;
    std::uint32_t start = 0, requested = 0;
    CDynamicObj* object = nullptr;
    Point last;
};
HelpHover g_help;

// The server item or mobile drawn under the hot point in the game view, or null.
CDynamicObj* serverObjectInView(Point p) {
    // This local hides the published ViewState of the same name for the rest of the function.
    CGump* view = GraphicManager::pMapGump;
    if (!view || !QX_VALID(view)) return nullptr;
    const Point in = inGump(view, p);
    CDrawItem* item = DrawManager::GetDrawItemAtScreenLoc(in.x, in.y, 1);
    // The cast to CDynamicObj depends on both tests before it; other draw items answer null.
    return item && item->IsItem() && item->ReleasedOnCull() ? static_cast<CDynamicObj*>(item) : nullptr;
}

void requestObjectHelp(std::uint32_t serial) {
    std::uint8_t packet[16];
    const int n = BuildObjectHelpRequest(packet, serial, 0, LanguageManager::getUserLanguageCodeString());
    if (n > 0) SendWorldPacket({packet, static_cast<std::size_t>(n)});
}

// The help text stays while the mouse is on it, while it is sticky or while its child holds the
// capture.
void closeHelpTextWhenLeft(Point p) {
    CGump* help = CGumpManager::helpTextGump;
    if (!help || !QX_VALID(help)) return;
    const ScreenRect r = help->ScreenRectangle();
    const bool inside = p.x > r.left && p.y > r.top && p.x < r.right && p.y < r.bottom;
    // Liveness is tested before the parent is read, since the capture may already have been
    // deleted.
    const bool captured = g_capture && MemoryManager::isLive(g_capture) && g_capture->parent == help;
    if (inside || cfg::PopupHelpSticky || captured) return;
    // Cleared before the deletion, so code that runs during it no longer finds this gump as the
    // help text.
    CGumpManager::helpTextGump = nullptr;
    CGumpManager::DeleteGump(help);
}

} // namespace

// Holds all three sections together, so the point, row, art and size belong to the same cursor. It
// is more than a read: it also records the size as drawn, which GetDrawnCursorSize then reports.
Snapshot TakeSnapshot() {
    platform::CriticalSectionLock position(positionSection);
    platform::CriticalSectionLock cursor(cursorSection);
    platform::CriticalSectionLock size(drawSizeSection);
    Snapshot s;
    s.x = g_storedX;
    s.y = g_storedY;
    s.cursor = g_current;
    s.art = g_currentArt;
    s.width = g_drawnWidth = g_currentWidth;
    s.height = g_drawnHeight = g_currentHeight;
    return s;
}

} // namespace mousestate

using namespace mousestate;

namespace {

// No cursor shown, none asked for and nothing captured: as the process begins.
void forgetCursor() {
    g_storedX = g_storedY = 0;
    g_requested = 0;
    g_current = -1;
    g_currentArt = -1;
    g_currentWidth = g_currentHeight = g_drawnWidth = g_drawnHeight = 0;
    g_busy = 0;
    g_capture = nullptr;
    g_help = HelpHover{};
    // Start-up therefore switches the software cursor off, and EnableSoftwareCursor has to be
    // called after it to have an effect.
    softwareCursor = false;
}

} // namespace

void MouseManager::startup() {
    QXReport::message("MouseManager::startup: begin.\n");
    forgetCursor();
    // forgetCursor leaves this flag alone, so it is raised here to make the first cursor count as
    // a change.
    cursorChanged = 1;
    FreeCursorImages();
    FillCursorTable();
    PublishViewState();
}

void MouseManager::shutdown() {
    QXReport::message("MouseManager::shutdown: begin.\n");
    // Held through the whole teardown, so presenting and the software cursor cannot use images or
    // bitmaps while they are being freed.
    platform::CriticalSectionLock lock(surfaceLock);
    FreeCursorImages();
    // The loaded rows' hot spots and the drawn size belong to the freed images, the capture to gone
    // gumps: a later start-up, or a caller without one, finds no cursor.
    EmptyCursorTable();
    forgetCursor();
    ResetSoftwareCursor();
}

void MouseManager::EnableSoftwareCursor(bool on) { softwareCursor = on; }

void MouseManager::PublishViewState() {
    CPlayerMobile* player = pPlayerObject;
    view.warMode = player && MemoryManager::isLive(player) && player->warMode != 0;
    view.gameAreaX = g_gameAreaX;
    view.gameAreaY = g_gameAreaY;
    view.playWidth = GraphicManager::getGameplayWindowPixelWidth();
    view.playHeight = GraphicManager::getGameplayWindowPixelHeight();
    view.mapNumber = MapManager::mapNumber;
}

void MouseManager::SetCapture(CGump* gump) {
    if (gump && !QX_VALID(gump)) {
        QXReport::error("MouseManager::SetCapture: either pointer 'pCapture' is not valid, or the data it points to "
                        "is not valid. setting 'pCapture = 0'.\n");
        gump = nullptr;
    }
    g_capture = gump;
}

CGump* MouseManager::GetCapture() { return g_capture; }

void MouseManager::ForgetGump(CGump* gump) {
    if (gump && g_capture == gump) g_capture = nullptr;
}

void MouseManager::GetPosition(int* x, int* y) {
    platform::CriticalSectionLock lock(positionSection);
    int hx = 0, hy = 0;
    hotSpotOf(g_current, &hx, &hy);
    if (x) *x = g_storedX + hx;
    if (y) *y = g_storedY + hy;
}

int MouseManager::GetCursor() { return g_requested; }

int MouseManager::GetCurrentCursor() { return g_current; }

void MouseManager::GetDrawnCursorSize(int* width, int* height) {
    platform::CriticalSectionLock lock(drawSizeSection);
    if (width) *width = g_drawnWidth;
    if (height) *height = g_drawnHeight;
}

void MouseManager::SetCursor(int id) {
    // Replaced before the busy test, so asking for the busy cursor before log-in does not raise
    // the busy count.
    if (!g_bLoggedIn) id = kDefaultCursor;
    // A direct request for the busy cursor counts as one PushBusy and lasts until a PopBusy.
    if (id == kBusyCursor && g_busy <= 0) g_busy = 1;
    // An id refused while busy is not remembered. After two PushBusy calls SetCursor(17) requests
    // 20; two PopBusy calls later the request is still 20, until the next SetCursor(17) makes it
    // 17.
    const int effective = g_busy > 0 ? kBusyCursor : id;
    if (effective != g_requested) {
        platform::InterlockedExchange(g_requested, effective);
        platform::InterlockedExchange(cursorChanged, 1);
    }
}

void MouseManager::PushBusy() { ++g_busy; }

// Stops at zero, so an unmatched PopBusy does not swallow a later PushBusy.
void MouseManager::PopBusy() { g_busy = std::max(g_busy - 1, 0); }

bool MouseManager::IsCursorChanged() { return cursorChanged != 0; }

void MouseManager::OnMouseMove(int x, int y) {
    storePoint(x, y);
    UpdateCursorShape();
}

void MouseManager::UpdateCursorShape() {
    // Direction and offset are worked out before cursorSection is entered, because GetPosition
    // enters positionSection. The other way round would reverse the order TakeSnapshot uses, and
    // two threads could deadlock.
    const int d = GetDirectionFromCenter(false);
    int dx = 0, dy = 0;
    offsetFromCentre(&dx, &dy);
    platform::CriticalSectionLock lock(cursorSection);
    int id = g_requested;
    // A request of 0 means the cursor follows the mouse: row 17 outside the game area, 0 to 7
    // beyond the ellipse and 8 to 15 within it. Pointing right near the centre outside war mode
    // gives 2 + 8 + 23 = 33.
    if (id == 0) id = d == -1 ? kDefaultCursor : ellipse(dx, dy) > 409600 ? d : d + 8;
    if (!view.warMode) id += kPeaceOffset;
    // An unchanged row returns before the flag is raised, so moving within one sector causes no
    // cursor change.
    if (id < -1 || id >= kCursorCount || id == g_current) return;
    cursorChanged = 1;
    {
        platform::CriticalSectionLock size(drawSizeSection);
        g_currentWidth = id >= 0 ? rows[id].width : 0;
        g_currentHeight = id >= 0 ? rows[id].height : 0;
        g_currentArt = id >= 0 ? rows[id].firstArt : -1;
    }
    g_current = id;
}

int MouseManager::GetDirectionFromCenter(bool anywhere) {
    int x = 0, y = 0;
    GetPosition(&x, &y);
    // The right and bottom edges lie outside: an area at x 0 that is 640 wide covers 0 to 639.
    if (!anywhere && (x < view.gameAreaX || y < view.gameAreaY || x >= view.gameAreaX + view.playWidth ||
                      y >= view.gameAreaY + view.playHeight))
        return -1;
    int dx = 0, dy = 0;
    offsetFromCentre(&dx, &dy);
    return directionOf(dx, dy);
}

bool MouseManager::IsNearCenter() {
    int dx = 0, dy = 0;
    offsetFromCentre(&dx, &dy);
    // The same limit as in UpdateCursorShape: exactly 409600, such as 160 pixels straight down,
    // still counts as near.
    return ellipse(dx, dy) < 409601;
}

void MouseManager::OnLButtonDown(int x, int y) {
    const Point p = buttonPoint(x, y);
    GumpCallbackScope scope;
    // A capture left from an earlier press keeps receiving the buttons; the hit test runs just
    // when there is none.
    if (!g_capture) g_capture = CGumpManager::GetGumpAt(p.x, p.y, nullptr, true);
    if (!liveOrDropped(g_capture, "MouseManager::OnLButtonDown", "pCapture")) return;
    const Point in = inGump(g_capture, p);
    g_capture->OnLButtonDown(in.x, in.y);
}

void MouseManager::OnLButtonUp(int x, int y) {
    const Point p = buttonPoint(x, y);
    GumpCallbackScope scope;
    if (!liveOrDropped(g_capture, "MouseManager::OnLButtonUp", "pCapture")) return;
    if (inHelpText(g_capture)) {
        CGump* released = g_capture;
        // Released before the call, so the handler may set a new capture or delete its gump. For
        // other gumps this method leaves the capture alone, and letting go is up to their own
        // handler.
        g_capture = nullptr;
        released->OnLButtonUp(p.x, p.y);
        return;
    }
    const Point in = inGump(g_capture, p);
    g_capture->OnLButtonUp(in.x, in.y);
}

void MouseManager::OnRButtonDown(int x, int y) {
    const Point p = buttonPoint(x, y);
    GumpCallbackScope scope;
    if (!g_capture) g_capture = rightClickTarget(p);
    if (!liveOrDropped(g_capture, "MouseManager::OnRButtonDown", "pCapture")) return;
    const Point in = inGump(g_capture, p);
    g_capture->OnRButtonDown(in.x, in.y);
}

void MouseManager::OnRButtonUp(int x, int y) {
    const Point p = buttonPoint(x, y);
    GumpCallbackScope scope;
    if (liveOrDropped(g_capture, "MouseManager::OnRButtonUp", "pCapture")) {
        if (inHelpText(g_capture)) {
            // A child of the help text gets no right-button release; the test below can close the
            // whole help text instead.
            g_capture = nullptr;
        } else {
            const Point in = inGump(g_capture, p);
            g_capture->OnRButtonUp(in.x, in.y);
        }
    }
    // A right click on the help text closes it.
    CGump* help = CGumpManager::helpTextGump;
    if (help && QX_VALID(help)) {
        const ScreenRect r = help->ScreenRectangle();
        if (p.x > r.left && p.y > r.top && p.x < r.right && p.y < r.bottom) {
            CGumpManager::helpTextGump = nullptr;
            CGumpManager::DeleteGump(help);
        }
    }
}

void MouseManager::Update() {
    PublishViewState();
    GumpCallbackScope scope;
    UpdateHelpHovering();
    Point p;
    GetPosition(&p.x, &p.y);
    if (liveOrDropped(g_capture, "MouseManager::Update", "pCapture")) {
        const Point in = inGump(g_capture, p);
        g_capture->HandleMouseDrag(in.x, in.y);
    }
    // The hover target is looked up after the drag, since the drag may have moved the captured
    // gump.
    CGump* under = CGumpManager::GetGumpAt(p.x, p.y, nullptr, false);
    if (under && !liveOrDropped(under, "MouseManager::Update", "pGump")) under = nullptr;
    CGump*& mouseon = CGumpManager::mouseonGump;
    // mouseon is a reference to the manager's own pointer, so dropping an invalid gump clears it
    // there too. The old gump hears that the mouse left before the new one gets its move.
    if (mouseon && mouseon != under && liveOrDropped(mouseon, "MouseManager::Update", "CGumpManager::mouseonGump"))
        mouseon->HandleMouseMoveAway();
    mouseon = under;
    if (under) {
        const Point in = inGump(under, p);
        under->HandleMouseMove(in.x, in.y);
        under->HandleMouseTick();
    }
    // Validated again because the handlers above may have released or deleted the capture. A
    // captured gump that is also under the mouse gets two ticks in one Update.
    if (liveOrDropped(g_capture, "MouseManager::Update", "pCapture")) g_capture->HandleMouseTick();
}

void MouseManager::UpdateHelpHovering() {
    const std::uint32_t now = platform::GetTickCount();
    Point p;
    GetPosition(&p.x, &p.y);
    CDynamicObj* under = serverObjectInView(p);
    HelpHover& h = g_help;
    if (!under) h.object = nullptr;
    // One call advances at most one state, so a request takes several ticks even with no delay
    // configured.
    switch (h.state) {
    case 0:
        h.start = now;
        if (under && under != h.object) {
            h.object = under;
            h.state = 1;
        }
        break;
    case 1:
        // The delay counts from finding the object, not from the last movement, but the point must
        // also match the one last noted. With a delay of 500, an object found at 1000 and a mouse
        // still moving at 1600 gives state 2 on the first later tick without movement. Unsigned
        // subtraction stays right when the tick counter wraps.
        if (p.x == h.last.x && p.y == h.last.y && now - h.start >= static_cast<std::uint32_t>(cfg::PopupHelpPreDelay))
            h.state = 2;
        else
            h.last = p;
        break;
    case 2:
        if (h.object && cfg::PopupHelpEnabled) {
            if (!QX_VALID(h.object)) {
                QXReport::error("MouseManager::UpdateHelpHovering: pointer 'hover_object' is not valid,setting to 0.\n");
                h.object = nullptr;
            } else {
                requestObjectHelp(h.object->serial);
            }
        }
        h.requested = now;
        h.state = 3;
        break;
    case 3:
        // Goes on when a help text opens or after 2000 ticks, so an unanswered request does not
        // block later ones.
        if (CGumpManager::helpTextGump || now - h.requested >= 2000) h.state = 4;
        break;
    default:
        if (!cfg::PopupHelpPersistant || !CGumpManager::helpTextGump) h.state = 0;
        break;
    }
    closeHelpTextWhenLeft(p);
}

void GetLocationAtScreenPoint(int x, int y, int* mapX, int* mapY) {
    const CDrawItem* land = DrawManager::GetLandAtScreenLoc(x, y);
    *mapX = land ? land->location.x : -1;
    *mapY = land ? land->location.y : -1;
}
