#pragma once
// Base class of every window element: position and size, frame bitmaps, the owner object, the links
// of the gump tree, and the virtual operations through which the manager, the mouse and the keys
// reach a gump. Kinds are answered by virtual predicates; the base answers false except for
// IsColorKeyed and IsClosable.
#include "core/SharedTypes.h"
#include "core/MemoryManager.h"
#include "gumps/GumpOwner.h"
#include "render/DrawItem.h"
#include "render/PixelFormat.h"

#include <cstdint>

class CObj;

// uint16 width, uint16 height, then width x height pixels row by row.
struct FrameBitmap {
    std::uint16_t width = 0;
    std::uint16_t height = 0;

    Color16* Pixels() { return reinterpret_cast<Color16*>(this + 1); }
    const Color16* Pixels() const { return reinterpret_cast<const Color16*>(this + 1); }
};
static_assert(sizeof(FrameBitmap) == 4);

// A bitmap of width x height pixels cleared to 0, from the memory manager; sizes below 0 count as 0.
FrameBitmap* AllocFrameBitmap(int width, int height);
void FreeFrameBitmap(FrameBitmap* bitmap, const char* label);

// Right and bottom exclusive.
bool RectsOverlap(const ScreenRect& a, const ScreenRect& b);
// The part of a inside b.
void RectIntersect(const ScreenRect& a, const ScreenRect& b, ScreenRect& out);
// Grows b to cover a; a b of all zeros is empty and becomes a.
void RectUnion(const ScreenRect& a, ScreenRect& b);

class CGump : public CValidated {
public:
    static constexpr int kNoToolTip = -123;

    CGump();
    CGump(int x, int y, CObj* owner, int frameCount, int width, int height);
    ~CGump() override;
    CGump(const CGump&) = delete;
    CGump& operator=(const CGump&) = delete;

    // Operations in slot order.
    virtual CGump* GetGumpAt(int x, int y, CGump* excluded);
    virtual void EraseBackground(const ScreenRect& clip);
    virtual void Draw(const ScreenRect& clip);
    // The shared draw: the current frame where it meets the clip, then the children.
    void DrawFrameAndChildren(const ScreenRect& clip);
    virtual bool IsPointInside(int x, int y);
    virtual void OnLButtonDown(int x, int y) { (void)x, (void)y; }
    virtual void OnLButtonUp(int x, int y) { (void)x, (void)y; }
    virtual void OnRButtonDown(int x, int y) { (void)x, (void)y; }
    virtual void OnRButtonUp(int x, int y) { (void)x, (void)y; }
    virtual void HandleMouseMove(int x, int y);
    virtual void HandleMouseMoveAway();
    virtual void HandleMouseDrag(int x, int y) { (void)x, (void)y; }
    virtual void HandleMouseTick() {}
    virtual void OnThumbMove(int position, int range, CGump* thumb) { (void)position, (void)range, (void)thumb; }
    virtual void OnThumbRelease(int position, int range, CGump* thumb) { (void)position, (void)range, (void)thumb; }
    virtual void Resize(int newWidth, int newHeight, int flag) { (void)newWidth, (void)newHeight, (void)flag; }
    virtual void RequestObjectHelp(int x, int y) { (void)x, (void)y; }
    virtual void OnKey(GumpKey key) { (void)key; }
    virtual void OnControlChanged(CGump* control) { (void)control; }
    virtual void OnTabKey() {}
    virtual void OnEnterKey() {}
    virtual void OnEscapeKey() {}
    virtual void OnControlClicked(CGump* control) { (void)control; }
    virtual void OnControlDoubleClicked(CGump* control) { (void)control; }
    virtual void Update() {}
    virtual void OnChoiceListClosed() {}
    virtual void OnChoiceControlClicked(CGump* control) { (void)control; }
    virtual int GetToolTipID(int x, int y);
    virtual void OnButtonPressed(int id) { (void)id; }

    virtual bool IsDropTarget() const { return false; }
    virtual bool IsGameAreaRelative() const { return false; }
    virtual bool IsGenericGump() const { return false; }
    virtual bool IsMapGump() const { return false; }
    virtual bool IsGameAreaEdgeGump() const { return false; }
    virtual bool IsInputGump() const { return false; }
    virtual bool IsPaperdollGump() const { return false; }
    virtual bool IsPartyGump() const { return false; }
    virtual bool IsColorKeyed() const { return true; }
    virtual bool IsClosable() const { return true; }
    virtual bool IsBarkGump() const { return false; }
    virtual bool IsDragGump() const { return false; }
    virtual bool IsChatGump() const { return false; }
    virtual bool IsGMChatGump() const { return false; }
    virtual bool IsGMChatPart() const { return false; }
    virtual bool IsHTMLGump() const { return false; }
    virtual bool IsMailboxView() const { return false; }
    virtual bool IsTextWindowGump() const { return false; }
    virtual bool IsContainerGump() const { return false; }
    virtual bool IsTextGump() const { return false; }
    virtual bool IsThumbGump() const { return false; }
    virtual bool IsStackGump() const { return false; }
    virtual bool IsShopGump() const { return false; }
    virtual bool IsBillGump() const { return false; }
    virtual bool IsButtonGump() const { return false; }
    virtual bool IsStatusGump() const { return false; }
    virtual bool IsTargetGump() const { return false; }
    virtual bool IsSkillGump() const { return false; }
    virtual bool IsCourseGump() const { return false; }
    virtual bool IsCharCreationGump() const { return false; }
    virtual bool IsOptionsGump() const { return false; }
    virtual bool IsToggleControlGump() const { return false; }
    virtual bool IsInputControlGump() const { return false; }
    virtual bool IsUnicodeInputControlGump() const { return false; }
    virtual bool IsBookGump() const { return false; }
    virtual bool IsSpellbookGump() const { return false; }
    virtual bool IsMacroCmdGump() const { return false; }
    virtual bool IsBBGump() const { return false; }
    virtual bool IsBBLineGump() const { return false; }
    virtual bool IsBBMsgGump() const { return false; }
    virtual bool IsFightingGump() const { return false; }
    virtual bool IsMissileGump() const { return false; }
    virtual bool IsSignGump() const { return false; }
    virtual bool IsHueGump() const { return false; }
    virtual bool IsEditListGump() const { return false; }
    virtual bool IsUnicodeEditListGump() const { return false; }
    virtual bool IsSpellIconGump() const { return false; }
    virtual bool IsWaitingGump() const { return false; }
    virtual bool IsRadarGump() const { return false; }
    virtual bool IsTradeGump() const { return false; }
    virtual bool IsToolTipGump() const { return false; }
    virtual bool IsProfileGump() const { return false; }
    virtual bool IsPointerGump() const { return false; }
    virtual bool IsSkillStateButton() const { return false; }
    virtual bool IsAcctLogin() const { return false; }

    // What the editing kinds do when they lose the text focus (controls re-render without the caret,
    // text windows end their entry); called by CGumpManager::ReleaseTextFocus.
    virtual void OnTextFocusLost() {}
    // Barks: the gump whose overhead texts they are, and whether their lifetime has run out.
    virtual CGump* BarkOwnerGump() const { return nullptr; }
    virtual bool BarkExpired(std::uint32_t now) const {
        (void)now;
        return false;
    }
    // The gump that comes to the front whenever this one does (a shop window's bill).
    virtual CGump* FrontedWith() const { return nullptr; }

    // Front of the parent's children, or of the top-level list with a null parent.
    void AddToParent(CGump* newParent);
    // In the manager's list of top-level gumps.
    bool IsTopLevel() const;
    // In that list, or a child of a gump in it however deep.
    bool IsOpen() const;
    void BringToFront(bool keepFocus);
    void MoveBy(int dx, int dy, bool clamp);

    // Add, respectively subtract, the screen position of gump; a null gump leaves the point alone.
    static void GumpToScreenCoords(const CGump* gump, int& px, int& py);
    static void ScreenToGumpCoords(const CGump* gump, int& px, int& py);
    // The screen rectangle with the normal (or, when asked and minimized, the minimized) size.
    ScreenRect ScreenRectangle(bool minimizedSize = false) const;
    // A place read from outside (a packet, a saved desktop) further out than this is taken at this
    // distance first, so that sums of places and sizes stay far within 32 bits.
    static constexpr int kMaxPlace = 1 << 16;
    // For a place read from outside: a window of which nothing shows is moved on, its top-left
    // corner inside and as much of it shown as fits; a place that shows any part of it stays.
    void BringOntoScreen();

    // The frame bitmap at index i, or null.
    FrameBitmap* Frame(int i) const;
    // Makes frame i a cleared bitmap of stride x height (replacing one that was there).
    FrameBitmap* MakeFrame(int i);
    // Replaces the frame table by one of count empty entries.
    void MakeFrameTable(int count);
    // Copies the part of bitmap that overlaps clip to the back buffer at the gump's screen position,
    // rows bitmap width apart, keyed (pixel 0 skipped) or whole.
    void BlitFrame(const FrameBitmap* bitmap, const ScreenRect& clip, bool keyed) const;

    const char* name = "normal gump";
    std::int32_t rememberedButtonId = 0;
    std::int32_t currentFrame = 0;
    std::int32_t frameCount = 0;
    std::int32_t stride = 0;
    std::int32_t width = 0, height = 0;
    std::int32_t minimizedWidth = 0, minimizedHeight = 0;
    std::int32_t x = 0, y = 0;
    // The world object the gump shows; the object clears it when it is destroyed.
    GumpOwner owner{this, nullptr};
    FrameBitmap** frames = nullptr;
    CGump* nextSibling = nullptr; // toward the back
    CGump* prevSibling = nullptr; // toward the front
    CGump* firstChild = nullptr;  // front-most
    CGump* parent = nullptr;
    CGump* lastChild = nullptr;   // back-most
    // Rises with every linking: of two siblings, the one linked later is nearer the front.
    std::uint64_t linkOrder = 0;
    std::int32_t art = -1;
    std::uint8_t group = 0;
    std::int32_t minimized = 0;
    std::int32_t visible = 1;
    std::int32_t pressX = 0, pressY = 0;
    std::int32_t restoreX = 0, restoreY = 0;
    std::int32_t iconX = 0, iconY = 0;
    std::int32_t iconSlotX = 0, iconSlotY = 0;
    // Whether the icon-slot key is held in the slot table now: a restore lets it go but keeps the key.
    bool iconSlotHeld = false;
    // Set when the gump goes in a close of all gumps; its destructor then only frees.
    bool closedWholesale = false;
    std::int32_t toolTipOverride = kNoToolTip;
    // Counts the repeats of a held child button; its buttons set it to 0 when pressed and released.
    std::int32_t repeatCounter = 0;

protected:
    // Frees the frame bitmaps and the table under the class's labels; the base destructor frees
    // what is left under its own.
    void FreeFrames(const char* bitmapLabel, const char* tableLabel);

private:
    void Unlink();
};
