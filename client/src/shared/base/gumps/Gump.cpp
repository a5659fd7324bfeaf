/*
 * Implements the common behaviour of window elements: the tree that links them front to back,
 * their frame bitmaps, hit testing and drawing. Positions are relative to the parent, so drawing
 * and hit testing both go through screen coordinates found by walking up the parents. Drawing runs
 * back to front and hit testing front to back, so the gump painted on top is found first. A new
 * gump is in no list until AddToParent links it, and the destructor takes it out of the lists,
 * cursors and owner pointers that name it.
 */
#include "gumps/Gump.h"

#include "core/QXReport.h"
#include "core/Utilities.h"
#include "gumps/ButtonGump.h"
#include "gumps/FrameMemory.h"
#include "gumps/GumpManager.h"
#include "gumps/LiveGump.h"
#include "gumps/MouseManager.h"
#include "gumps/WaitingGump.h"
#include "login/IconSlots.h"
#include "render/Blitters.h"
#include "render/Surfaces.h"
#include "render/TextRecorder.h"
#include "windows/StatusGump.h"
#include "world/Objects.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kInvalidTail = "either pointer 'pGump' is not valid, or the data it points to is not valid.";

// The ends of the list a gump lives in.
CGump*& listFront(CGump* parent) { return parent ? parent->firstChild : CGumpManager::frontGump; }
CGump*& listBack(CGump* parent) { return parent ? parent->lastChild : CGumpManager::backGump; }

// A rectangle wholly off the screen comes out inverted: on a screen 640 wide, left 700 and right
// 750 become 700 and 640. RectsOverlap then rejects it against a clip that lies on the screen.
ScreenRect screenCut(ScreenRect r) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, g_screenWidth);
    r.bottom = std::min(r.bottom, g_screenHeight);
    return r;
}

// Walks up from gump adding (sign 1) or subtracting (sign -1) the positions.
void walkScreenPosition(const CGump* gump, int& px, int& py, int sign, const char* caller) {
    // The game-area origin is added once for the whole chain, even when several gumps on it are
    // relative to that area.
    bool gameArea = false;
    for (const CGump* g = gump; g; g = g->parent) {
        if (!QX_VALID(g)) {
            QXReport::error("%s: %s breaking out of loop.\n", caller, kInvalidTail);
            break;
        }
        px += sign * g->x;
        py += sign * g->y;
        gameArea = gameArea || g->IsGameAreaRelative();
    }
    if (gameArea) {
        px += sign * g_gameAreaX;
        py += sign * g_gameAreaY;
    }
}

} // namespace

// The order of the tests matters: validationCode is read only after the pointer is known to be
// non-null and live in the memory manager.
bool IsLiveGump(const CGump* g) {
    return g && MemoryManager::isLive(g) && g->validationCode == MemoryManager::VALID_OBJECT_BIT_PATTERN;
}

namespace {

// Both sizes are widened before the multiplication, so a large bitmap's pixel count is not worked
// out in int.
std::size_t bitmapBytes(int width, int height) {
    return sizeof(FrameBitmap) + sizeof(Color16) * static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// Memory for a bitmap of width x height (each within 0 .. 0xFFFF), its size set, its pixels as
// they are.
FrameBitmap* takeFrameBitmap(int width, int height) {
    auto* bitmap = static_cast<FrameBitmap*>(FrameMemory::Take(bitmapBytes(width, height)));
    bitmap->width = static_cast<std::uint16_t>(width);
    bitmap->height = static_cast<std::uint16_t>(height);
    return bitmap;
}

} // namespace

// The header stores 16-bit sizes, so larger ones are cut to 65535 first; a width of 70000 would
// otherwise be stored as 4464. The clearing count comes from the stored sizes, not from the
// arguments.
FrameBitmap* AllocFrameBitmap(int width, int height) {
    FrameBitmap* bitmap = takeFrameBitmap(std::clamp(width, 0, 0xFFFF), std::clamp(height, 0, 0xFFFF));
    std::fill_n(bitmap->Pixels(), static_cast<std::size_t>(bitmap->width) * bitmap->height, Color16{0});
    return bitmap;
}

// The copy skips the clearing that AllocFrameBitmap does, because the memcpy overwrites the whole
// pixel area.
FrameBitmap* CopyFrameBitmap(const FrameBitmap& source) {
    FrameBitmap* bitmap = takeFrameBitmap(source.width, source.height);
    std::memcpy(bitmap->Pixels(), source.Pixels(), bitmapBytes(source.width, source.height) - sizeof(FrameBitmap));
    return bitmap;
}

// The recorder needs the byte count from the bitmap's header, so it is told before the memory is
// given back. MakeFrame and FreeFrames also pass entries that were never filled, hence the null
// test.
void FreeFrameBitmap(FrameBitmap* bitmap, const char* label) {
    if (TextRecorder::g_on && bitmap) TextRecorder::Freed(bitmap, bitmapBytes(bitmap->width, bitmap->height));
    FrameMemory::Give(bitmap, label);
}

// Rectangles that only touch do not overlap: {0,0,10,10} and {10,0,20,10} fail because 10 < 10 is
// false.
bool RectsOverlap(const ScreenRect& a, const ScreenRect& b) {
    return b.left < a.right && a.left < b.right && b.top < a.bottom && a.top < b.bottom;
}

// Disjoint rectangles give an inverted result, so callers test RectsOverlap first. The result is
// built whole before the assignment, so out may be a or b itself.
void RectIntersect(const ScreenRect& a, const ScreenRect& b, ScreenRect& out) {
    out = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

void RectUnion(const ScreenRect& a, ScreenRect& b) {
    // Without this case the minimum would drag the corner to the origin: {50,60,70,80} joined to
    // an empty b would give {0,0,70,80}.
    if (b == ScreenRect{}) {
        b = a;
        return;
    }
    b = {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

CGump::CGump() = default;

// The stride is the width rounded up to a multiple of 8, so 130 becomes 136. The restore and icon
// places start at the opening position. The frame table has count empty entries; bitmaps come
// later from MakeFrame.
CGump::CGump(int gx, int gy, CObj* gumpOwner, int count, int w, int h)
    : stride((w + 7) & ~7), width(w), height(h), x(gx), y(gy), owner(this, gumpOwner), restoreX(gx), restoreY(gy),
      iconX(gx), iconY(gy) {
    MakeFrameTable(count);
    if (owner && MemoryManager::isLive(owner) && owner->IsPlayer()) art = 0;
}

CGump::~CGump() {
    if (iconSlotHeld) ReleaseIconSlot(iconSlotX, iconSlotY);

    // A loop in progress may be about to visit this gump, so its cursor moves on to the next
    // sibling. This has to happen before Unlink clears nextSibling.
    if (CGumpManager::updateCursor == this) CGumpManager::updateCursor = nextSibling;
    if (CGumpManager::deleteCursor == this) CGumpManager::deleteCursor = nextSibling;

    MouseManager::ForgetGump(this);
    if (CGumpManager::mouseonGump == this) CGumpManager::mouseonGump = nullptr;
    // The derived part is already destroyed here, so virtual calls made through this gump reach
    // the versions of CGump.
    if (CGumpManager::textFocusGump == this) CGumpManager::ReleaseTextFocus();
    // A stored pointer to a freed gump would be followed by the next event or redraw.
    for (CGump** held : {&CGumpManager::modalGump, &CGumpManager::helpTextGump, &CGumpManager::radarGump,
                         &CGumpManager::optionsGump, &CGumpManager::questArrow})
        if (*held == this) *held = nullptr;
    CGumpManager::ForgetGump(this);

    CWaitingGump::ForgetEverywhere(this);

    // The owner's pointers are cleared only where they still name this gump, so another window
    // opened for the same owner keeps its place. The kind tests come before the casts they
    // justify.
    if (owner && MemoryManager::isLive(owner)) {
        if (owner->IsServerObject()) {
            auto* object = static_cast<CDynamicObj*>(owner.get());
            for (CGump*& g : object->linkedGump)
                if (g == this) g = nullptr;
            if (object->attachedWindow == this) object->attachedWindow = nullptr;
        }
        if (owner->IsContainerLike()) {
            auto* container = static_cast<CContainerObj*>(owner.get());
            if (container->openGump == this) container->openGump = nullptr;
        }
    }

    // Children are deleted through the shared cursor, so a child that takes a sibling with it
    // moves the loop on. The outer values are kept because each child runs the same loop over its
    // own children. While deletingChildren is set, ReleaseTextFocus drops the focus pointer
    // without calling or redrawing anything.
    const bool wasDeletingChildren = CGumpManager::deletingChildren;
    CGump* const outerCursor = CGumpManager::deleteCursor;
    CGumpManager::deletingChildren = true;
    CGumpManager::deleteCursor = firstChild;
    while (CGump* child = CGumpManager::deleteCursor) {
        if (!QX_VALID(child)) {
            QXReport::error("CGump::~CGump: %s breaking out of loop.\n", kInvalidTail);
            break;
        }
        CGumpManager::deleteCursor = child->nextSibling;
        delete child;
    }
    CGumpManager::deleteCursor = outerCursor;
    CGumpManager::deletingChildren = wasDeletingChildren;

    // This comes after the children are gone, since each child's own Unlink writes to this gump's
    // firstChild and lastChild.
    Unlink();
    FreeFrames("frame pBMP", "framedata");
    validationCode = 0;
}

void CGump::Unlink() {
    // These are references to the list ends themselves, either in the parent or in the manager, so
    // assigning to them changes the list even after parent is cleared below.
    CGump*& front = listFront(parent);
    CGump*& back = listBack(parent);
    // A null parent means either top level or not linked at all. The only gump in the top-level
    // list has no siblings either and is recognised by being the front.
    const bool linked = parent || front == this || prevSibling || nextSibling;
    if (!linked) return;
    if (front == this) front = nextSibling;
    if (back == this) back = prevSibling;
    if (prevSibling) prevSibling->nextSibling = nextSibling;
    if (nextSibling) nextSibling->prevSibling = prevSibling;
    prevSibling = nextSibling = nullptr;
    parent = nullptr;
}

// Unlinking first lets the same call insert a new gump, move one to another parent or bring one to
// the front. newParent is a copy, so passing the gump's own parent works although Unlink clears
// that field. walksBefore relies on the rising linkOrder.
void CGump::AddToParent(CGump* newParent) {
    static std::uint64_t links = 0;
    Unlink();
    linkOrder = ++links;
    parent = newParent;
    CGump*& front = listFront(parent);
    CGump*& back = listBack(parent);
    prevSibling = nullptr;
    nextSibling = front;
    if (front)
        front->prevSibling = this;
    else
        back = this;
    front = this;
}

// A gump with neither a parent nor a sibling in front counts only if it is the front itself; an
// unlinked gump therefore fails.
bool CGump::IsTopLevel() const { return !parent && (prevSibling || CGumpManager::frontGump == this); }

bool CGump::IsOpen() const {
    const CGump* root = this;
    while (root->parent) root = root->parent;
    return root->IsTopLevel();
}

void CGump::BringToFront(bool keepFocus) {
    if (IsCharCreationGump()) return;
    CGump* focus = CGumpManager::textFocusGump;
    // Focus survives only on a direct child of this gump; a focused grandchild, or this gump
    // itself, loses it.
    if (!keepFocus && focus && focus->parent != this) CGumpManager::ReleaseTextFocus();

    // Without a sibling in front the gump already leads its list, so neither it nor its barks are
    // relinked.
    if (prevSibling) {
        AddToParent(parent);
        if (!IsBarkGump()) {
            // The next gump is read before the bark moves, because moving it changes prevSibling.
            // Going from the back and putting each bark at the front keeps the barks in their
            // former order among themselves.
            for (CGump* g = CGumpManager::backGump; g && g != this;) {
                if (!QX_VALID(g)) break;
                CGump* toward = g->prevSibling;
                if (g->IsBarkGump() && g->BarkOwnerGump() == this) g->BringToFront(false);
                g = toward;
            }
        }
    }
    // Done after this window has moved, so the linked gump ends up in front of it.
    if (IsShopGump())
        if (CGump* linked = FrontedWith(); IsLiveGump(linked) && linked != this) linked->BringToFront(false);
}

void CGump::MoveBy(int dx, int dy, bool clamp) {
    if (clamp && ClampStatusGroupMove(this, dx, dy)) clamp = false;
    int nx = x + dx, ny = y + dy;
    if (clamp) {
        const int w = minimized ? minimizedWidth : width;
        const int h = minimized ? minimizedHeight : height;
        // At least 50 pixels, or the whole size if smaller, stay on the screen. A window 200 wide
        // on a 640 screen can be placed from x -150 to x 590.
        const int o = std::min(w, 50), p = std::min(h, 50);
        nx = std::max(std::min(nx, g_screenWidth - o), o - w);
        ny = std::max(std::min(ny, g_screenHeight - p), p - h);
    }
    // Barks follow the distance really moved: if 100 was asked for and clamping left 30, they move
    // by 30 and stay over their owner.
    const int movedX = nx - x, movedY = ny - y;
    x = nx;
    y = ny;
    if (movedX == 0 && movedY == 0) return;
    for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling) {
        if (!QX_VALID(g)) break;
        if (g != this && g->IsBarkGump() && g->BarkOwnerGump() == this) g->MoveBy(movedX, movedY, false);
    }
}

void CGump::GumpToScreenCoords(const CGump* gump, int& px, int& py) {
    walkScreenPosition(gump, px, py, 1, "CGump::GumpToScreenCoords");
}

void CGump::ScreenToGumpCoords(const CGump* gump, int& px, int& py) {
    walkScreenPosition(gump, px, py, -1, "CGump::ScreenToGumpCoords");
}

ScreenRect CGump::ScreenRectangle(bool minimizedSize) const {
    int sx = 0, sy = 0;
    GumpToScreenCoords(this, sx, sy);
    const bool small = minimizedSize && minimized;
    return {sx, sy, sx + (small ? minimizedWidth : width), sy + (small ? minimizedHeight : height)};
}

void CGump::BringOntoScreen() {
    x = std::clamp(x, -kMaxPlace, kMaxPlace);
    y = std::clamp(y, -kMaxPlace, kMaxPlace);
    // Where none of the window shows, the player could neither use nor close it.
    const ScreenRect r = ScreenRectangle(true);
    if (!RectsOverlap(r, {0, 0, g_screenWidth, g_screenHeight})) {
        // Adding the difference keeps any offset from a parent or the game area intact. A window
        // 200 wide at 900 on a 640 screen moves by 440 - 900; one wider than the screen gets its
        // left edge at 0.
        x += std::clamp(r.left, 0, std::max(g_screenWidth - (r.right - r.left), 0)) - r.left;
        y += std::clamp(r.top, 0, std::max(g_screenHeight - (r.bottom - r.top), 0)) - r.top;
    }
    if (!minimized) {
        restoreX = x;
        restoreY = y;
    }
}

FrameBitmap* CGump::Frame(int i) const {
    if (!frames || i < 0 || i >= frameCount) return nullptr;
    return frames[i];
}

// The old bitmap is freed first, so pointers taken from Frame(i) earlier are dead afterwards. Rows
// are at least stride pixels long, and the drawing code steps by the bitmap's width, not the
// gump's.
FrameBitmap* CGump::MakeFrame(int i) {
    if (!frames || i < 0 || i >= frameCount) return nullptr;
    FreeFrameBitmap(frames[i], "frame pBMP");
    frames[i] = AllocFrameBitmap(std::max(stride, width), height);
    return frames[i];
}

// The entries must start as null, since MakeFrame and FreeFrames free whatever they find there. A
// count of 0 or less leaves no table, and Frame then returns null for any index.
void CGump::MakeFrameTable(int count) {
    FreeFrames("frame pBMP", "framedata");
    frameCount = std::max(count, 0);
    if (frameCount == 0) return;
    frames = static_cast<FrameBitmap**>(MemoryManager::GetMem(static_cast<long>(sizeof(FrameBitmap*)) * frameCount));
    std::fill_n(frames, frameCount, nullptr);
}

void CGump::FreeFrames(const char* bitmapLabel, const char* tableLabel) {
    if (!frames) return;
    for (int i = 0; i < frameCount; ++i) FreeFrameBitmap(frames[i], bitmapLabel);
    MemoryManager::FreeMem(frames, tableLabel);
    // Clearing the pointer makes a second call do nothing, which lets a derived class free its
    // frames under its own labels before the base destructor calls this again.
    frames = nullptr;
}

bool CGump::IsPointInside(int px, int py) {
    if (px < 0 || py < 0) return false;
    // With an art number set, the shape comes from the art, where pixel 0 counts as a hole, and
    // the frame bitmap is not consulted.
    if (art >= 0) {
        int w = 0, h = 0;
        GetGumpArtSize(art, w, h);
        return px < w && py < h && GetGumpArtPixel(art, px, py) != 0;
    }
    if (px >= width || py >= height) return false;
    if (!IsColorKeyed()) return true;
    // Rows are read as drawing reads them: the bitmap's own row length.
    const FrameBitmap* bitmap = Frame(currentFrame);
    if (!bitmap || px >= bitmap->width || py >= bitmap->height) return false;
    return bitmap->Pixels()[py * bitmap->width + px] != 0;
}

// The point is turned into screen coordinates once and from there into each child's own. A point
// outside this gump's shape never reaches its children. The exclusion covers direct children only,
// as null is passed further down.
CGump* CGump::GetGumpAt(int px, int py, CGump* excluded) {
    if (!IsPointInside(px, py)) return nullptr;
    int sx = px, sy = py;
    GumpToScreenCoords(this, sx, sy);
    for (CGump* child = firstChild; child; child = child->nextSibling) {
        if (!QX_VALID(child)) {
            QXReport::error("CGump::GetGumpAt: %s returning FALSE.\n", kInvalidTail);
            return nullptr;
        }
        if (!child->visible || child == excluded) continue;
        if (child->IsButtonGump() && static_cast<CButtonGump*>(child)->minimizedForm != minimized) continue;
        // Group 0 belongs to every page; a child of another group can be hit only while this gump
        // shows that group.
        if (child->group != 0 && child->group != group) continue;
        int cx = sx, cy = sy;
        ScreenToGumpCoords(child, cx, cy);
        if (child->IsPointInside(cx, cy)) return child->GetGumpAt(cx, cy, nullptr);
    }
    return this;
}

// Nothing is erased here: the pixels under the visible part are saved, so it has to run before the
// gumps are drawn.
void CGump::EraseBackground(const ScreenRect& clip) {
    if (!visible) return;
    const ScreenRect r = screenCut(ScreenRectangle());
    if (!RectsOverlap(r, clip)) return;
    ScreenRect overlap;
    RectIntersect(r, clip, overlap);
    CGumpManager::SaveRect(overlap);
}

void CGump::BlitFrame(const FrameBitmap* bitmap, const ScreenRect& clip, bool keyed) const {
    if (!bitmap || !g_backBuffer) return;
    int sx = 0, sy = 0;
    GumpToScreenCoords(this, sx, sy);
    // Taking the smaller of the gump's and the bitmap's size hides the stride padding and keeps
    // reads inside the bitmap.
    const ScreenRect r = screenCut({sx, sy, sx + std::min<int>(width, bitmap->width),
                                    sy + std::min<int>(height, bitmap->height)});
    if (!RectsOverlap(r, clip)) return;
    ScreenRect o;
    RectIntersect(r, clip, o);
    const BlitSpanFunc span = keyed ? BlitSpanCopy : BlitSpanCopyWords;
    for (int row = o.top; row < o.bottom; ++row) {
        // Subtracting the unclipped corner finds the matching source pixel: with sx at -20 and the
        // overlap starting at 0, copying begins in column 20.
        const Color16* source = bitmap->Pixels() + static_cast<std::ptrdiff_t>(row - sy) * bitmap->width + (o.left - sx);
        span(BackBufferPixel(o.left, row), source, o.right - o.left);
    }
    if (TextRecorder::g_on)
        TextRecorder::Copied(bitmap->Pixels() + static_cast<std::ptrdiff_t>(o.top - sy) * bitmap->width + (o.left - sx),
                             bitmap->width, BackBufferPixel(o.left, o.top), g_screenWidth, o.right - o.left,
                             o.bottom - o.top, keyed);
}

void CGump::Draw(const ScreenRect& clip) { DrawFrameAndChildren(clip); }

void CGump::DrawFrameAndChildren(const ScreenRect& clip) {
    if (!visible) return;
    SetBlitTarget(g_backBuffer, g_screenWidth, g_drawBase);
    BlitFrame(Frame(currentFrame), clip, IsColorKeyed());
    for (CGump* child = lastChild; child; child = child->prevSibling) {
        if (!QX_VALID(child)) {
            QXReport::error("CGump::DrawFrameAndChildren: %s breaking out of loop.\n", kInvalidTail);
            break;
        }
        child->Draw(clip);
    }
}

void CGump::HandleMouseMove(int, int) { ResetCursorForType(0); }

void CGump::HandleMouseMoveAway() { MouseManager::SetCursor(0); }

// The art number doubles as the text number; it is -1 without art, which showToolTip takes as no
// tip.
int CGump::GetToolTipID(int, int) { return toolTipOverride != kNoToolTip ? toolTipOverride : art; }
