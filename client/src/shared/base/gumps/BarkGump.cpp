/*
 * Shows speech, labels and system messages as small text gumps, over the object they belong to or
 * at the lower left of the play window. The constructors store the text and call Make, which
 * journals it, links the bark into a stack, places it and renders it into a frame that Draw copies
 * to the back buffer. A bark sits in two linked lists: older and newer for its stack, and g_shown
 * across all stacks, which caps the total. Restack keeps a stack inside its bounds, FollowOwner
 * moves it with its owner, and Unstack must run before a bark goes, since others point at it.
 */
#include "gumps/BarkGump.h"

#include "core/CApp.h"
#include "core/Config.h"
#include "core/LanguageManager.h"
#include "core/QXReport.h"
#include "core/TextFunctions.h"
#include "core/TranslationServer.h"
#include "render/TextRecorder.h"
#include "platform/text.h"
#include "gumps/GumpManager.h"
#include "gumps/MapGump.h"
#include "gumps/MouseManager.h"
#include "gumps/ServerWindowLimits.h"
#include "gumps/TextManager.h"
#include "gumps/TextOutline.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "render/DrawManager.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "render/HueManager.h"
#include "render/Surfaces.h"
#include "render/UnicodeFont.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

// Head of the stack of barks without an owner; the rest are reached through older.
CBarkGump* g_messageAreaNewest = nullptr;
// Raised while a restack deletes the oldest barks of a stack.
bool g_restacking = false;

// Asks the memory manager about the address before anything is read through it, since an owner may
// be deleted while its barks remain.
bool liveObject(const CObj* o) { return o && MemoryManager::isLive(o); }

bool mobileOrCorpse(const CObj* o) { return liveObject(o) && (o->IsMobile() || o->IsCorpse()); }

int playHeight() { return std::min(GraphicManager::getGameplayWindowPixelHeight(), g_screenHeight); }

// Colour 30 of a hue's ramp in the display's format (white without a hue).
Color16 rampColour(int hue) {
    // Hues count from 1 here and records from 0, so hue 0 means no record and gives white.
    const HueRecord* record = hue > 0 ? HueManager::Find(hue - 1) : nullptr;
    const Color16 c = record ? record->colors[30] : Color16{0x7FFF};
    return cfg::use565 ? Widen555To565(c) : c;
}

// The unicode font of the barks, selected for the length of a scope.
class BarkFont {
public:
    // The font selection is shared state, so the previous font is put back when the scope ends, on
    // every path out.
    BarkFont() : saved_(UnicodeGetFont()) { UnicodeSetFont(cfg::BarkFontNumber); }
    ~BarkFont() { UnicodeSetFont(saved_); }
    BarkFont(const BarkFont&) = delete;
    BarkFont& operator=(const BarkFont&) = delete;

private:
    int saved_;
};

// The newest bark of each owner's stack.
std::unordered_map<const CObj*, CBarkGump*>& stackHeads() {
    static auto* heads = new std::unordered_map<const CObj*, CBarkGump*>; // outlives the exit list
    return *heads;
}

// Ends of the list that runs through olderShown_ and newerShown_, in the order in which the barks
// were made, whatever stack they are in.
struct ShownBarks {
    CBarkGump* oldest = nullptr;
    CBarkGump* newest = nullptr;
    int count = 0;
};
ShownBarks g_shown;

CBarkGump* newestOf(CBarkGump* b) {
    while (b && b->newer) b = b->newer;
    return b;
}

CBarkGump* oldestOf(CBarkGump* b) {
    while (b && b->older) b = b->older;
    return b;
}

// The first three characters of a language code.
void copyCode(char (&out)[4], const char* code) {
    // A null or short code is padded with zeros: "en" becomes e, n, 0, 0.
    for (int i = 0; i < 3; ++i) out[i] = code && i < static_cast<int>(std::strlen(code)) ? code[i] : '\0';
    out[3] = '\0';
}

std::u16string widened(const std::string& text) {
    std::u16string out;
    for (unsigned char c : text) out.push_back(platform::Cp1252ToUnit(c));
    return out;
}

} // namespace

CBarkGump::CBarkGump(CObj* barkOwner, const char* barkText, std::uint16_t barkHue, std::uint16_t barkFont,
                     CGump* shownIn, int value)
    : CBarkGump(barkOwner, barkHue, barkFont, shownIn, value) {
    // The text and the language must be set before Make, which measures and draws the text.
    text = barkText ? barkText : "";
    const char* code = LanguageManager::getUserLanguageCodeString();
    copyCode(language, code ? code : "enu");
    Make();
}

// Leaves the text unset and does not call Make; the constructor that delegates here does both.
CBarkGump::CBarkGump(CObj* barkOwner, std::uint16_t barkHue, std::uint16_t barkFont, CGump* shownIn, int value)
    : CGump(0, 0, barkOwner, 1, 0, 0), userValue(value), gump(shownIn), hue(barkHue), font(barkFont) {
    name = "bark gump";
    art = -1;
}

CUnicodeBarkGump::CUnicodeBarkGump(CObj* barkOwner, const char16_t* barkText, std::uint16_t barkHue,
                                   std::uint16_t barkFont, const char* code, CGump* shownIn)
    : CBarkGump(barkOwner, barkHue, barkFont, shownIn, 0) {
    name = "unicode bark gump";
    // Make and RedrawText choose the wide text, its measuring and its drawing by this flag, so it
    // is set before Make.
    unicode = true;
    wideText = barkText ? barkText : u"";
    copyCode(language, code && *code ? code : "enu");
    Make();
}

// The order matters: the anchor and the stack links come first, then the size, then the place,
// then the frame, and last the limits on the stack and on the number of barks.
void CBarkGump::Make() {
    if (owner && !liveObject(owner)) owner = nullptr;
    if (gump && !(MemoryManager::isLive(gump) && QX_VALID(gump))) gump = nullptr;
    // Kind and speaker are handed over through TextManager, so they are copied out before the
    // reset.
    const int kind = TextManager::GetBarkKind();
    const std::string speaker = TextManager::GetSpeakerName();
    TextManager::ResetHandOver();
    // The speaker's name or "You see: " goes into the journal line alone; the bark shows the bare
    // text.
    if (unicode) {
        std::u16string line = wideText;
        if (kind == TextManager::Speech) line = widened(speaker + ": ") + line;
        else if (kind == TextManager::Label) line = u"You see: " + line;
        TextManager::AddJournalLineWide(line.c_str(), hue);
    } else {
        std::string line = text;
        if (kind == TextManager::Speech) line = speaker + ": " + line;
        else if (kind == TextManager::Label) line = "You see: " + line;
        TextManager::AddJournalLine(line.c_str(), hue);
    }

    wrapWidth = kMessageAreaWrap;
    int ax = 0, ay = 0;
    bool anchored = true;
    if (owner) {
        wrapWidth = kOwnerWrap;
        ownerStack = true;
        // Items in a container or worn by a mobile are barked over the window that shows them.
        inContainer = owner->IsServerObject() && static_cast<CDynamicObj*>(owner.get())->parent;
        if (inContainer && !gump) gump = CGumpManager::FindGumpOfObject(owner);
        // On false, ax and ay stay 0 and the bark is still built and linked, then hidden at the
        // end.
        anchored = Anchor(ax, ay, kind == TextManager::Label);
        // An older bark of the owner is the newest of its stack.
        CBarkGump*& head = stackHeads()[owner];
        // The entry is trusted only if its bark is live, still has this owner and has nothing
        // newer above it; otherwise a new stack is begun.
        if (head && MemoryManager::isLive(head) && head->ownerStack && head->owner == owner && !head->newer)
            older = head;
        head = this;
        // Unstack looks up the map entry by this key, so it does not depend on owner, which may be
        // cleared by then.
        stackKey_ = owner;
    } else {
        older = g_messageAreaNewest;
        g_messageAreaNewest = this;
        ax = 0;
        ay = playHeight() - (unicode ? 48 : 45);
    }
    if (older) older->newer = this;

    int w = 0, h = 0;
    if (unicode) {
        BarkFont selected;
        int third = 0;
        // Empty text is measured as a space, so that it still gets the height of a line.
        UnicodeCalcInfo(wideText.empty() ? u" " : wideText.c_str(), wrapWidth, w, h, third);
        // Leaves one pixel on each side for the outline; RedrawText starts the text at (1, 1) to
        // match.
        w += 2;
        h += 2;
    } else {
        int baseline = 0;
        FontManager::CalcInfoWrap(font, text.empty() ? " " : text.c_str(), wrapWidth, w, h, baseline, 0);
    }
    width = std::max(w, 1);
    height = std::max(h, 1);
    // Rounded up to a multiple of 8: a width of 61 gives 64, and 64 stays 64.
    stride = (width + 7) & ~7;
    // A line shorter than 15 pixels still counts, or it would expire at once.
    lines = std::max(height / 15, 1);

    if (owner) {
        x = ax - width / 2;
        anchorX = ax;
        anchorY = ay;
        // The wanted place is kept without clamping, beside the x and y in use, so later shifts
        // start from the true place and not from the window's border.
        wantedX = x;
        wantedY = ay - height;
        ClampToBounds(ax, ay);
    } else {
        x = wantedX = 0;
        wantedY = ay - height;
        anchorY = ay;
        ClampToBounds(0, ay);
    }
    // The frame needs the width, height and stride from above, and RedrawText needs the frame.
    MakeFrame(0);
    RedrawText(hue, nullptr);

    for (CBarkGump* b = older; b; b = b->older) {
        // Each older bark makes room for the new one: a wantedY of 20 becomes -10 under a new bark
        // 30 high, while y stops at 0. Restack uses the negative value to see that the stack has
        // reached the top.
        b->wantedY -= height;
        b->y = std::max(b->wantedY, 0);
        b->y = std::min(b->y, BottomBound() - b->height + 1);
    }
    startTime = platform::GetTickCount();
    const int modifier = cfg::BarkTimeModifier;
    // In milliseconds: a modifier of 100 and two lines give 8000, or 4000 without scaling. The
    // wide type keeps the product from overflowing, and a negative modifier ends as 0.
    const long long span = cfg::ScaleBarkTimes ? 4000LL * modifier * lines / 100 : 4000LL * modifier / 100;
    lifetime = static_cast<std::uint32_t>(std::max(span, 0LL));
    AddToParent(nullptr);
    Restack(this);
    // A label of an item in a closed container is journalled and never shown.
    if (!anchored) {
        visible = 0;
        lifetime = 0;
    }
    // Once this bark is counted, the oldest ones go until the cap holds. Delete reaches
    // unlistShown, which lowers the count and moves g_shown.oldest on.
    enlistShown();
    while (g_shown.count > ServerWindowLimits::kOverheadTexts) Delete(g_shown.oldest);
}

void CBarkGump::enlistShown() {
    olderShown_ = g_shown.newest;
    newerShown_ = nullptr;
    (g_shown.newest ? g_shown.newest->newerShown_ : g_shown.oldest) = this;
    g_shown.newest = this;
    shown_ = true;
    ++g_shown.count;
}

void CBarkGump::unlistShown() {
    // Unstack can run twice for one bark, from Delete and from the destructor; the flag keeps the
    // count from falling twice.
    if (!shown_) return;
    (olderShown_ ? olderShown_->newerShown_ : g_shown.oldest) = newerShown_;
    (newerShown_ ? newerShown_->olderShown_ : g_shown.newest) = olderShown_;
    olderShown_ = newerShown_ = nullptr;
    shown_ = false;
    --g_shown.count;
}

int CBarkGump::ShownCount() { return g_shown.count; }

CBarkGump::~CBarkGump() {
    // Covers barks that are destroyed without Delete; after Delete the links are already gone and
    // this changes nothing. The rest of the stack is not rearranged during shutdown or while
    // Restack itself is deleting.
    Unstack(!g_restacking && !CGumpManager::shuttingDown);
    FreeFrames("bark frame0 pBMP", "bark framedata");
}

// Takes the bark out of the shown list, the head map, its stack and its owner, then closes the gap
// if restack is set.
void CBarkGump::Unstack(bool restack) {
    unlistShown();
    if (stackKey_) {
        auto& heads = stackHeads();
        // The map changes only when this bark is the head: the next older one takes over, or the
        // entry goes with the last bark.
        if (const auto it = heads.find(stackKey_); it != heads.end() && it->second == this) {
            if (older)
                it->second = older;
            else
                heads.erase(it);
        }
        stackKey_ = nullptr;
    }
    // A bark alone in its stack has no links to mend and leaves nobody to rearrange.
    if (!older && !newer && g_messageAreaNewest != this) {
        if (ownerStack && liveObject(owner)) owner->RemoveOverheadText(this);
        owner = nullptr;
        return;
    }
    // Remembered before the links are cleared, as it is the way back into the remaining stack.
    CBarkGump* neighbour = newer ? newer : older;
    if (older) older->newer = newer;
    if (newer) newer->older = older;
    if (g_messageAreaNewest == this) g_messageAreaNewest = older;
    older = newer = nullptr;
    if (ownerStack && liveObject(owner)) owner->RemoveOverheadText(this);
    owner = nullptr;
    if (!restack || !neighbour) return;
    // FollowOwner sets y again from the wanted place, which undoes earlier packing, before Restack
    // packs what is left. It leaves the barks of the player and of contained items as they are.
    for (CBarkGump* b = oldestOf(neighbour); b; b = b->newer) FollowOwner(b);
    Restack(neighbour);
}

void CBarkGump::Delete(CBarkGump* bark) {
    if (!bark || !MemoryManager::isLive(bark)) return;
    // Unlinked first, so that no neighbour or list still points at the bark when the gump is
    // deleted.
    bark->Unstack(!g_restacking && !CGumpManager::shuttingDown);
    CGumpManager::DeleteGump(bark);
}

CBarkGump* CBarkGump::MessageAreaNewest() { return g_messageAreaNewest; }

CObj* CBarkGump::GetOwner() const { return liveObject(owner) ? owner.get() : nullptr; }

// The owner's screen point (play-window pixels, or screen pixels over a container gump); false
// for an item in a container that no gump shows.
bool CBarkGump::Anchor(int& ax, int& ay, bool label) const {
    if (inContainer) {
        // A worn item's place is its wearer's paperdoll, whichever paperdoll the bark belongs to.
        const CGump* shown = static_cast<CDynamicObj*>(owner.get())->parent->IsMobile() ? CGumpManager::FindGumpOfObject(owner) : gump;
        if (!shown || !MemoryManager::isLive(shown)) return false;
        int gx = 0, gy = 0;
        GumpToScreenCoords(shown, gx, gy);
        ax = gx + shown->pressX;
        ay = gy + shown->pressY;
        return true;
    }
    const ScreenRect& r = owner->rect;
    // The middle of the owner's rectangle, moved from view coordinates to the window by the view's
    // origin.
    ax = (r.left + r.right) / 2 - g_viewX;
    if (owner->IsMobile()) {
        ScreenRect body{};
        static_cast<CMobile*>(owner.get())->UpdateBodyTop(&body);
        ay = body.top + 4 - g_viewY;
    } else if (label && !owner->IsCorpse() && GraphicManager::pMapGump) {
        // A label of something other than a mobile or corpse appears at the map's press point, not
        // over the object.
        ax = GraphicManager::pMapGump->pressX;
        ay = GraphicManager::pMapGump->pressY;
    } else {
        ay = r.top + 4 - g_viewY;
    }
    return true;
}

int CBarkGump::RightBound() const {
    return inContainer ? g_screenWidth : std::min(GraphicManager::getGameplayWindowPixelWidth(), g_screenWidth);
}

// The last row itself, not one past it: a height of 480 gives 479.
int CBarkGump::BottomBound() const { return (inContainer ? g_screenHeight : playHeight()) - 1; }

void CBarkGump::ClampToBounds(int, int ay) {
    x = std::max(std::min(wantedX, RightBound() - 1 - width), 0);
    y = wantedY;
    // Puts the bark's last row on the bound: with bound 479 and height 30, y is 450. The clamp to
    // 0 comes after it, so a bark too tall for the window keeps its top visible.
    if (ay > BottomBound()) y = BottomBound() - height + 1;
    y = std::max(y, 0);
}

void CBarkGump::FollowOwner(CBarkGump* bark) {
    if (!bark || !bark->ownerStack || bark->inContainer) return;
    CObj* o = bark->GetOwner();
    if (!o || o->IsPlayer()) return;
    int ax = 0, ay = 0;
    if (!bark->Anchor(ax, ay, false)) return;
    // Moving by the anchor's change keeps the offset the bark got from newer ones below it: an
    // anchor going from 200 to 210 shifts it by 10.
    bark->wantedX += ax - bark->anchorX;
    bark->wantedY += ay - bark->anchorY;
    bark->anchorX = ax;
    bark->anchorY = ay;
    bark->ClampToBounds(ax, ay);
}

// Works on the whole stack that bark belongs to: first drops the oldest barks until the rest fit,
// then packs the rest against the top or the bottom if they stick out.
void CBarkGump::Restack(CBarkGump* bark) {
    if (!bark) return;
    CBarkGump* newest = newestOf(bark);
    CBarkGump* oldest = oldestOf(bark);
    const int bound = bark->BottomBound();
    int total = 0;
    for (CBarkGump* b = oldest; b; b = b->newer) total += b->height;
    // Stops at the bark passed in, so the caller's pointer stays good even when that bark alone is
    // too tall.
    while (total > bound && oldest && oldest != bark) {
        // Read before Delete, which clears the links of the bark.
        CBarkGump* next = oldest->newer;
        total -= oldest->height;
        // Keeps Unstack from calling Restack again in the middle of this loop.
        g_restacking = true;
        Delete(oldest);
        g_restacking = false;
        oldest = next;
    }
    if (!oldest) return;
    // Over the top, the stack is laid downwards from row 0, each bark right below its older
    // neighbour. Otherwise, if the newest passes the bottom, it is laid upwards from there.
    if (oldest->wantedY < 0) {
        oldest->y = 0;
        for (CBarkGump* b = oldest->newer; b; b = b->newer) b->y = b->older->y + b->older->height;
    } else if (newest->y + newest->height - 1 > bound) {
        newest->y = bound - newest->height + 1;
        for (CBarkGump* b = newest->older; b; b = b->older) b->y = b->newer->y - b->height;
    }
}

void CBarkGump::RedrawText(int textHue, const ScreenRect*) {
    FrameBitmap* frame = Frame(0);
    if (!frame) return;
    // Draw takes 0 as see-through, and a redraw in another hue must not leave old pixels behind.
    std::fill_n(frame->Pixels(), static_cast<std::size_t>(frame->width) * frame->height, Color16{0});
    const ScreenRect all{0, 0, frame->width, frame->height};
    if (unicode) {
        BarkFont selected;
        UnicodeDrawText(frame->Pixels(), wrapWidth, frame->width, wideText.c_str(), 1, 1, rampColour(textHue),
                        all, false);
        OutlineText(frame->Pixels(), frame->width, frame->height, 1);
    } else {
        FontManager::DrawstringBuf(0, 0, font, textHue, text.c_str(), width, frame->Pixels(), frame->width, all, 0, 0,
                                   false);
    }
}

void CBarkGump::Draw(const ScreenRect& clip) {
    const FrameBitmap* bitmap = Frame(0);
    if (!visible || !bitmap || !g_backBuffer) return;
    int sx = 0, sy = 0;
    GumpToScreenCoords(this, sx, sy);
    // Cut to the bark, then to the screen, then to the clip, so the copy below needs no checks of
    // its own.
    ScreenRect r{sx, sy, sx + std::min<int>(width, bitmap->width), sy + std::min<int>(height, bitmap->height)};
    r = {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, g_screenWidth), std::min(r.bottom, g_screenHeight)};
    if (!RectsOverlap(r, clip)) return;
    ScreenRect o;
    RectIntersect(r, clip, o);
    const bool covered = IsCovered(this);
    // Half of each channel: the top bit of each channel is dropped after the shift.
    const Color16 half = cfg::use565 ? 0x7BEF : 0x3DEF;
    for (int row = o.top; row < o.bottom; ++row) {
        // The source starts as far in as the visible part does: with sx at -5 and o.left at 0,
        // copying begins at column 5 of the frame.
        const Color16* s = bitmap->Pixels() + static_cast<std::ptrdiff_t>(row - sy) * bitmap->width + (o.left - sx);
        Color16* d = BackBufferPixel(o.left, row);
        for (int i = 0; i < o.right - o.left; ++i) {
            if (s[i] == 0) continue;
            // A covered bark is mixed half and half with what is behind it: white over black gives
            // 0x3DEF in 555.
            d[i] = covered ? static_cast<Color16>(((s[i] >> 1) & half) + ((d[i] >> 1) & half)) : s[i];
        }
    }
    if (TextRecorder::g_on)
        TextRecorder::Copied(bitmap->Pixels() + static_cast<std::ptrdiff_t>(o.top - sy) * bitmap->width + (o.left - sx),
                             bitmap->width, BackBufferPixel(o.left, o.top), g_screenWidth, o.right - o.left,
                             o.bottom - o.top, true);
}

// Siblings are walked from the front, so the gumps met before bark are the ones in front of it.
// Only visible barks count as covering.
bool IsCovered(const CBarkGump* bark) {
    if (!bark) {
        QXReport::error("IsCovered: pBark == NULL\n");
        return false;
    }
    const ScreenRect mine = bark->ScreenRectangle();
    for (CGump* g = CGumpManager::frontGump; g && g != bark; g = g->nextSibling) {
        if (!QX_VALID(g)) break;
        if (g->IsBarkGump() && g->visible && RectsOverlap(g->ScreenRectangle(), mine)) return true;
    }
    return false;
}

void CBarkGump::OnLButtonDown(int px, int py) {
    const std::uint32_t now = platform::GetTickCount();
    pressX = px;
    pressY = py;
    leftHeld = true;
    // 1 is a first press, 2 a second one within the double-click time. The unsigned difference
    // stays right when the tick count wraps.
    clickState = clickState == 1 && now - pressTime <= platform::GetDoubleClickTime() ? 2 : 1;
    pressTime = now;
}

void CBarkGump::HandleMouseTick() {
    // A single click is decided only once the double-click time is over. With 500 ms and a press
    // at 1000, the tick at 1501 turns it into a drag if the button is still held, and into a click
    // if not.
    if (clickState != 1 || platform::GetTickCount() - pressTime <= platform::GetDoubleClickTime()) return;
    clickState = 0;
    if (leftHeld)
        dragging = true;
    else
        SingleClick();
}

// Ends a drag or carries out a double click. After a single press clickState stays 1, and
// HandleMouseTick finishes it later.
void CBarkGump::OnLButtonUp(int, int) {
    leftHeld = false;
    if (dragging) {
        dragging = false;
        clickState = 0;
    } else if (clickState == 2) {
        clickState = 0;
        if (mobileOrCorpse(owner)) DoubleClickObject(owner);
    }
    MouseManager::SetCapture(nullptr);
}

void CBarkGump::OnRButtonUp(int, int) {
    MouseManager::SetCapture(nullptr);
    // Has to come last, as the bark's members must not be touched after it.
    Delete(this);
}

void CBarkGump::HandleMouseMove(int, int) {
    // Hovering over speech leaves a text field its focus.
    if (CGumpManager::frontGump != this) BringToFront(true);
    // The hovered flag limits the redraw to the first move over the bark; HandleMouseMoveAway
    // brings the own hue back.
    if (!hovered && mobileOrCorpse(owner)) RedrawText(kHoverHue, nullptr);
    hovered = true;
}

void CBarkGump::HandleMouseMoveAway() {
    if (hovered && mobileOrCorpse(owner)) RedrawText(hue, nullptr);
    hovered = false;
}

void CBarkGump::SingleClick() {
    CObj* o = GetOwner();
    if (mobileOrCorpse(o) && CApp::IsTargeting()) {
        if (o->IsMobile() && cfg::NotorietyQuery) {
            auto* mobile = static_cast<CMobile*>(o);
            const int flags = CApp::GetTargetFlags();
            // Flag 1 asks whether the mobile may be harmed freely, flag 2 whether it may be helped
            // freely. If not, targeting ends and the warning takes the place of the target.
            if ((flags == 1 && !mobile->CanHarmFreely()) || (flags == 2 && !mobile->CanHelpFreely())) {
                CApp::SetTargetFlags(0);
                CApp::EndTargeting();
                ShowCriminalWarning(mobile->serial);
                return;
            }
        }
        auto* object = static_cast<CDynamicObj*>(o);
        // There is no return here, so the same click can go on to ask for a translation.
        CApp::CompleteTarget(object, o->location.x, o->location.y, o->location.z);
    }
    if (!cfg::TranslationServerAutomatic && LanguageTranslationServer::setTargetLanguage(language)) {
        std::u16string line = wideText;
        if (!unicode) {
            // One unit more than the text leaves room for the terminator, which the resize then
            // cuts off: "abc" takes 4 units, then 3.
            line.assign(text.size() + 1, u'\0');
            AsciiToWide(line.data(), text.c_str());
            line.resize(text.size());
        }
        // The answer is matched to the speaker by serial; 0 stands for a bark without a server
        // object.
        const int serial = o && o->IsServerObject() ? static_cast<int>(static_cast<CDynamicObj*>(o)->serial) : 0;
        LanguageTranslationServer::translate(nullptr, line.c_str(), &TranslatedSpeechCallback, o, serial);
    }
}

void TranslatedSpeechCallback(void*, int serial, const char16_t*, const char16_t* text) {
    TranslatedSpeechArrived(static_cast<std::uint32_t>(serial), text);
}

void TranslatedSpeechArrived(std::uint32_t serial, const char16_t* translated) {
    // The speaker may have gone while the translation was under way; the text is then dropped.
    CDynamicObj* speaker = CObjectManager::FindObject(serial);
    if (!speaker) return;
    // The pointer is not kept here: Make links the new bark into its stack and the gump tree.
    new CUnicodeBarkGump(speaker, translated, CBarkGump::kHoverHue, static_cast<std::uint16_t>(cfg::BarkFontNumber),
                         LanguageManager::getUserLanguageCodeString(), nullptr);
}

CBarkGump* ShowDeathText() {
    // Set before the bark is made, as Make reads it; this kind puts no prefix on the journal line.
    TextManager::SetBarkKind(TextManager::System);
    auto* bark = new CBarkGump(nullptr, "You are dead.", 0, 3, nullptr, 0);
    // Make has placed the bark in the message area, so it is centred afterwards, when its size is
    // known. The wanted place is set too, as later shifts of the stack start from it.
    bark->x = bark->wantedX = GraphicManager::getGameplayWindowPixelWidth() / 2 - bark->width / 2;
    bark->y = bark->wantedY = GraphicManager::getGameplayWindowPixelHeight() / 2 - bark->height / 2;
    return bark;
}
