/*
 * Composes a character's window into one bitmap, from the background up through name, icons and
 * body to the worn items, layer by layer. Changes set needsRedraw, and the next visible Draw calls
 * Redraw to compose the picture anew. A press records the layer under the pointer, and the click
 * timing then sorts the gesture into a drag, a single click or a double click. The buttons are
 * child controls whose callbacks receive the paperdoll. Profile, party and message windows are
 * reached through entry points that can be replaced.
 */
#include "windows/PaperdollGump.h"

#include "comm/ChatProtocol.h"
#include "comm/Messenger.h"
#include "core/CApp.h"
#include "core/Config.h"
#include "core/MemoryManager.h"
#include "core/Utilities.h"
#include "gumps/BarkGump.h"
#include "gumps/ButtonGump.h"
#include "gumps/Desktop.h"
#include "gumps/GumpManager.h"
#include "gumps/InputWindow.h"
#include "gumps/LiveGump.h"
#include "gumps/MouseManager.h"
#include "gumps/TextManager.h"
#include "login/IconSlots.h"
#include "login/LogOut.h"
#include "login/YesNoGump.h"
#include "net/ClientSock.h"
#include "net/HandlerSeams.h"
#include "net/PacketBuilders.h"
#include "platform/debug.h"
#include "platform/window.h"
#include "render/Blitters.h"
#include "render/FontManager.h"
#include "render/UnicodeFont.h"
#include "windows/DragGump.h"
#include "windows/PaperdollSeams.h"
#include "windows/PartyGump.h"
#include "windows/ProfileGump.h"
#include "windows/StatusGump.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/Objects.h"
#include "world/TileData.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Layer numbers from back to front: Redraw paints in this order, so a later layer covers an
// earlier one.
const int CPaperdollGump::kDefaultOrder[kLayerOrderCount] = {20, 5,  4,  3,  24, 19, 13, 17, 8, 9, 14, 15, 7,
                                                             23, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21, 25};
// Differs in layer 19 alone, which moves from before 13 to after 15 and so lies over 13, 17, 8, 9,
// 14 and 15.
const int CPaperdollGump::kAlternateOrder[kLayerOrderCount] = {20, 5,  4,  3,  24, 13, 17, 8, 9, 14, 15, 19, 7,
                                                               23, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21, 25};

namespace {

constexpr int kButtonX = 185;
constexpr int kLabelHue = 995, kLabelFont = 3;
constexpr int kNameFont = 1, kNameHue = 902, kNameX = 39, kNameWrap = 186, kNameLineHeight = 13;
constexpr int kProfileIconX = 23, kPartyIconX = 37, kIconY = 196;
constexpr int kMailbagX = 80, kMailbagY = 4, kMailbagArt = 4001, kUnreadMailbagArt = 4000;
constexpr int kBackpackLayer = 21;
constexpr int kGhostRobe = 51;
constexpr int kFemaleBase = 401;
constexpr int kHuedBody = 987, kHuedBodyEntry = 1001, kHuedBodyOverlay = 50987;
constexpr int kFirstInvalidAnim = 0xFFF6;
constexpr std::uint8_t kFemaleFlag = 0x02;
constexpr std::uint32_t kPartialHue = 0x40000;
constexpr const char* kGhostText = "I am dead and cannot do that.";
constexpr const char* kQuitQuestion = "Quit         Quendaro Online?";
constexpr const char* kGreetingText = "Drag the mailbag to another player to give them your greeting card.";

// Takes the length a packet builder returned; zero or less sends nothing.
void send(std::span<std::uint8_t> buffer, int length) {
    if (length > 0) SendWorldPacket(buffer.first(static_cast<std::size_t>(length)));
}

// The animation number of a worn graphic; 0 for none.
int animOf(const CObj* item) { return item ? TileData::Item(item->EffectiveGraphic()).word1 : 0; }

// The hue table entry of a hue number: the blitters draw an entry past the table unhued.
int hueEntry(int hue) { return (hue - 1) & 0x3FFF; }

bool artExists(int art) {
    int w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return w > 0 && h > 0;
}

// Half the picture, half what lies below; the result is never the transparent 0.
Color16 halfBlend(Color16 below, Color16 over) {
    // The mask clears the lowest bit of each colour channel, so that halving the sum shifts no bit
    // into the channel below. In 565, white over black gives 0xF7DE >> 1, which is 0x7BEF.
    const Color16 mask = cfg::use565 ? 0xF7DE : 0x7BDE;
    return static_cast<Color16>((((below & mask) + (over & mask)) >> 1) | 1);
}

// The next sibling is read after f returns, so f must not delete the window it is given.
template <typename F> void forEachPaperdoll(F f) {
    for (CGump* g = CGumpManager::frontGump; IsLiveGump(g); g = g->nextSibling)
        if (CPaperdollGump* doll = AsPaperdoll(g)) f(*doll);
}

CPaperdollGump* dollOf(CGump* button) { return AsPaperdoll(button); }

// The buttons' actions; each receives the paperdoll.
void statusButton(CGump* parent) {
    CPaperdollGump* doll = dollOf(parent);
    CMobile* m = doll ? doll->OwnerMobile() : nullptr;
    if (!m) return;
    if (CGump* open = CGumpManager::FindGumpByOwner(m, false, false)) {
        // A minimized status window is restored for the player only; another mobile's is just
        // brought to the front.
        if (open->minimized && m->IsPlayer()) RestoreGump(open);
        open->BringToFront(false);
    } else {
        (new CStatusGump(m, !m->IsPlayer()))->AddToParent(nullptr);
    }
    // Sent whether the window was found open or has just been made.
    std::uint8_t packet[16];
    send(packet, BuildStatusRequest(packet, 4, m->serial));
}

void warButton(CGump* parent) {
    CPaperdollGump* doll = dollOf(parent);
    // ownPaperdoll is settled when the window is built, so the owner is also compared with the
    // player object of this moment.
    if (doll && doll->ownPaperdoll && doll->OwnerMobile() == pPlayerObject) CApp::ToggleWarMode(-1);
}

void journalButton(CGump*) { CGumpManager::OpenGump(nullptr, 7, nullptr, false); }

void skillsButton(CGump*) {
    if (!pPlayerObject) return;
    std::uint8_t packet[16];
    send(packet, BuildStatusRequest(packet, 5, pPlayerObject->serial));
    // No window is opened here: the click sends the request and sets this flag on the skills
    // window.
    GetSkillsWindow().SetOpenOnSkillList(true);
}

void chatButton(CGump*) {
    for (CGump* g = CGumpManager::frontGump; IsLiveGump(g); g = g->nextSibling)
        if (g->IsChatGump()) {
            g->BringToFront(false);
            return;
        }
    // With no chat window to raise, the server is asked to open chat, which needs an open
    // connection.
    if (!g_pClientSock || !g_pClientSock->IsOpen()) return;
    std::uint8_t packet[64];
    send(packet, BuildOpenChat(packet, u""));
}

void optionsButton(CGump*) { CGumpManager::OpenGump(nullptr, 5000, nullptr, false); }

void helpButton(CGump*) { SendHelpRequest(); }

void logOutButton(CGump*) {
    // The desktop is saved before the question is shown, so it is saved even if the player then
    // declines to quit.
    CGumpManager::SaveDesktop();
    (new CYesNoGump(kQuitQuestion, &OnLogOutConfirmed, &CloseYesNoGump))->AddToParent(nullptr);
}

// A request without an owner gets the player's paperdoll, and an owner that is not a live mobile
// gets null. The name starts empty, and linking the window is left to the caller.
CGump* openFromManager(const GumpOpenRequest& r) {
    CObj* o = r.owner ? r.owner : pPlayerObject;
    if (!o || !MemoryManager::isLive(o) || !o->IsMobile()) return nullptr;
    return new CPaperdollGump(r.x, r.y, r.parent, static_cast<CMobile*>(o), 0, 0, 0, "", 0);
}

// The default entry points, which the windows' own functions serve.
PaperdollEntryPoints g_defaultEntryPoints;
PaperdollEntryPoints* g_entryPoints = nullptr;

} // namespace

void PaperdollEntryPoints::RequestProfile(CMobile* owner) { ::RequestProfile(owner); }
void PaperdollEntryPoints::OpenPartyGump() { ::OpenPartyGump(); }
void PaperdollEntryPoints::OpenMessagesGump() { CGumpManager::OpenMessagesGump(); }

PaperdollEntryPoints& GetPaperdollEntryPoints() { return g_entryPoints ? *g_entryPoints : g_defaultEntryPoints; }
// Null brings the default entry points back. The pointer is kept but not owned, so the object must
// outlive its use here.
void SetPaperdollEntryPoints(PaperdollEntryPoints* entryPoints) { g_entryPoints = entryPoints; }

CPaperdollGump* AsPaperdoll(CGump* gump) {
    return IsLiveGump(gump) && gump->IsPaperdollGump() ? static_cast<CPaperdollGump*>(gump) : nullptr;
}

void SetPaperdollWarArt(bool war) {
    forEachPaperdoll([war](CPaperdollGump& doll) {
        if (doll.ownPaperdoll && doll.owner == pPlayerObject) doll.SetWarArt(war);
    });
}

// Only marks the windows: several changes before the next Draw cost one Redraw.
void MarkPaperdollsOf(const CMobile* mobile) {
    if (!mobile) return;
    forEachPaperdoll([mobile](CPaperdollGump& doll) {
        if (doll.owner == mobile) doll.MarkForRedraw();
    });
}

// Keeps one paperdoll per mobile: if one is open it is restored and raised, and the name, flags
// and position passed in are then ignored.
CGump* OpenPaperdollGump(CMobile* mobile, std::string_view name, std::uint8_t flags, int x, int y) {
    if (!mobile || !MemoryManager::isLive(mobile)) return nullptr;
    if (CGump* open = CGumpManager::FindGumpByOwner(mobile, true, false)) {
        if (open->minimized) RestoreGump(open);
        open->BringToFront(false);
        return open;
    }
    auto* doll = new CPaperdollGump(x, y, nullptr, mobile, 0, 0, 0, name, flags);
    doll->AddToParent(nullptr);
    return doll;
}

void RegisterPaperdollGump() { CGumpManager::RegisterOpener(CPaperdollGump::kGumpId, &openFromManager); }

// The parent and the three plain int arguments are unused; the caller links the window afterwards.
CPaperdollGump::CPaperdollGump(int px, int py, CGump*, CMobile* mobile, int, int, int, std::string_view text,
                               std::uint8_t flags)
    : CGump(px, py, mobile, 2, 0, 0) {
    name = "paperdoll gump";
    art = -1; // its own bitmap, for the player's paperdoll too
    ownPaperdoll = mobile && MemoryManager::isLive(mobile) && mobile == pPlayerObject ? 1 : 0;
    // A longer name is cut to kNameChars, and the terminator goes at index n, so the buffer needs
    // one char more than that.
    const std::size_t n = std::min(text.size(), kNameChars);
    std::memcpy(paperdollName, text.data(), n);
    paperdollName[n] = '\0';

    // The size comes from the player's own background for other characters too, and must be known
    // before MakeFrame.
    GetGumpArtSize(kOwnBackground, width, height);
    stride = width;
    MakeFrame(0);
    GetGumpArtSize(kMinimizedArt, minimizedWidth, minimizedHeight);
    // The minimized picture is drawn once, here; Redraw touches frame 0 only.
    frames[1] = AllocFrameBitmap(minimizedWidth, minimizedHeight);
    if (frames[1])
        DrawGumpArt(BlitSpanCopy, kMinimizedArt, 0, 0, frames[1]->Pixels(), minimizedWidth, minimizedHeight);
    if (cfg::EnableMessenger) mailbagArt = Messenger::CountUnread() != 0 ? kUnreadMailbagArt : kMailbagArt;

    // The saved desktop's record is the player's own paperdoll.
    const auto saved = ownPaperdoll ? TakeRestoreRecord(DSK_PAPERDOLL) : std::nullopt;
    // The saved position replaces the one passed in, and is then corrected in case it no longer
    // fits the screen.
    if (saved) {
        x = saved->x;
        y = saved->y;
        BringOntoScreen();
    }
    // Follows the saved position, so that the restore and icon places start from where the window
    // really stands.
    restoreX = iconX = x;
    restoreY = iconY = y;
    if (mobile && MemoryManager::isLive(mobile)) mobile->openGump = this;
    AddButtons(flags);
    // Composed at once, so that it is hit where it shows before its first draw.
    Redraw();
    // Minimizing comes last, when the buttons, the restore position and the full picture are
    // ready.
    if (saved && saved->minimized) {
        MinimizeGump(this);
        BringOntoScreen();
    }
}

CPaperdollGump::~CPaperdollGump() {
    // Labels shown by ShowLabel name this window as their owner and must go with it. The next
    // sibling is read first because DeleteGump may destroy g.
    for (CGump* g = CGumpManager::frontGump; IsLiveGump(g);) {
        CGump* next = g->nextSibling;
        if (g->IsBarkGump() && g->BarkOwnerGump() == this) CGumpManager::DeleteGump(g);
        g = next;
    }
    // The dragged item may still hold this window as its preview target, which would be a dangling
    // pointer.
    if (CGump* drag = g_pDragGump; IsLiveGump(drag) && drag->IsDragGump())
        static_cast<CDragGump*>(drag)->ForgetPaperdoll(this);
    // Cleared only if it still points here, since another window may have taken its place.
    if (CMobile* m = OwnerMobile(); m && m->openGump == this) m->openGump = nullptr;
    FreeFrames("paperdoll pBMP", "paperdoll framedata");
}

// Adds the buttons, with three pictures in a row for each that has art: normal 2027 means 2028
// pressed and 2029 under the pointer. Another character's paperdoll gets the status button alone.
void CPaperdollGump::AddButtons(std::uint8_t flags) {
    const auto add = [this](int y, int normal, ButtonCallback action) {
        auto* b = new CButtonGump(kButtonX, y, this, CButtonGump::FireOnRelease, 0, action, normal, normal + 1, 0);
        b->hoverArt = normal + 2;
        b->AddToParent(this);
        return b;
    };
    add(233, 2027, &statusButton);
    if (!ownPaperdoll) return;
    warButton = add(205, kPeaceArt, &::warButton);
    // Any nonzero flags value selects the war pictures.
    SetWarArt(flags != 0);
    add(124, 2012, &journalButton);
    add(151, 2015, &skillsButton);
    CButtonGump* chat = add(179, 2018, &chatButton);
    if (GetFeatureFlags() == 0) chat->disabled = 1;
    add(71, 2006, &optionsButton);
    add(44, 2031, &helpButton);
    add(98, 2009, &logOutButton);
    // This button is given four coordinates and no art numbers.
    auto* minimize = new CButtonGump(223, 258, 245, 280, this, CButtonGump::FireOnRelease, 0, &MinimizeGump, 0);
    minimize->AddToParent(this);
}

void CPaperdollGump::SetWarArt(bool war) {
    if (!IsLiveGump(warButton)) return;
    const int first = war ? kWarArt : kPeaceArt;
    warButton->art = first;
    warButton->pressedArt = first + 1;
    warButton->hoverArt = first + 2;
}

// The mobile can be deleted while its window stays open, so callers ask again each time and must
// handle null.
CMobile* CPaperdollGump::OwnerMobile() const {
    if (!owner || !MemoryManager::isLive(owner) || !owner->IsMobile()) return nullptr;
    return static_cast<CMobile*>(owner.get());
}

// A layer out of range gives null, so the -1 of LayerAtPoint can be passed straight in.
CDynamicObj* CPaperdollGump::WornItem(int layer) const {
    const CMobile* m = OwnerMobile();
    if (!m || layer < 0 || layer >= kLayerCount) return nullptr;
    CDynamicObj* item = m->layers[layer];
    return item && MemoryManager::isLive(item) ? item : nullptr;
}

// Chosen by what is worn: animation 538 on layer 13 or 528 on layer 19.
bool CPaperdollGump::UsesAlternateOrder() const {
    return animOf(WornItem(13)) == 538 || animOf(WornItem(19)) == 528;
}

void CPaperdollGump::Redraw() {
    needsRedraw = 0;
    platform::OutputDebugString("ReDraw Paperdoll Gump\n");
    FrameBitmap* frame = Frame(0);
    if (!frame) return;
    Color16* pixels = frame->Pixels();
    const int w = frame->width, h = frame->height;
    // Cleared first, so that where the new art is transparent nothing of the last picture shows
    // through.
    std::fill_n(pixels, static_cast<std::size_t>(w) * h, Color16{0});
    const auto draw = [&](BlitSpanFunc span, int gumpArt) {
        DrawGumpArt(span, gumpArt, kFigureX, kFigureY, pixels, w, h);
    };

    DrawGumpArt(BlitSpanCopy, ownPaperdoll ? kOwnBackground : kOtherBackground, 0, 0, pixels, w, h);
    // Keeps the name out of the lowest 22 rows of the window.
    const ScreenRect nameClip{0, 0, w, h - 22};
    FontManager::DrawstringBuf(kNameX, ownPaperdoll ? 264 : 263, kNameFont, kNameHue, paperdollName, kNameWrap,
                               pixels, w, nameClip, 0, kNameLineHeight, false);
    DrawGumpArt(BlitSpanCopy, kNameIcon, kProfileIconX, kIconY, pixels, w, h);
    if (ownPaperdoll) {
        DrawGumpArt(BlitSpanCopy, kNameIcon, kPartyIconX, kIconY, pixels, w, h);
        if (cfg::EnableMessenger) {
            mailbagArt = Messenger::CountUnread() != 0 ? kUnreadMailbagArt : kMailbagArt;
            DrawGumpArt(BlitSpanCopy, mailbagArt, kMailbagX, kMailbagY, pixels, w, h);
        }
    }

    CMobile* m = OwnerMobile();
    // Stays 0 for a body that is none of those below: no figure is drawn then, and of the layers
    // only the backpack.
    int base = 0;
    if (m) {
        const int body = m->graphic;
        if (body == 400 || body == 402) base = 400;
        else if (body == 401 || body == 403) base = 401;
        else if (body == kHuedBody) base = (m->status & kFemaleFlag) ? 401 : 400;
    }
    if (base != 0) {
        const int hue = m->hue;
        // Hue 0 means uncoloured and is tested before hueEntry, which would turn it into 0x3FFF.
        // Hue 1 becomes entry 0.
        if (hue != 0) SetCurrentHue(m->graphic == kHuedBody ? kHuedBodyEntry : hueEntry(hue));
        // Base 400 gives picture 12 and base 401 gives picture 13.
        draw(hue != 0 ? BlitSpanPartialHueKeyed : BlitSpanCopy, base - 388);
        // This body takes two passes: the figure in the fixed hue entry, then an overlay in the
        // mobile's own hue. With hue 0 both are copied uncoloured.
        if (m->graphic == kHuedBody) {
            if (hue != 0) SetCurrentHue(hueEntry(hue));
            draw(hue != 0 ? BlitSpanPartialHueKeyed : BlitSpanCopy, kHuedBodyOverlay);
        }
    }

    const int* order = UsesAlternateOrder() ? kAlternateOrder : kDefaultOrder;
    // The preview shows only while an item is held and its drag window names this paperdoll as the
    // target.
    const bool previewing = mailbagPressed == 0 && CObjectManager::holding &&
                            IsLiveGump(g_pDragGump) && g_pDragGump->IsDragGump() &&
                            static_cast<CDragGump*>(g_pDragGump)->previewPaperdoll == this;
    for (int i = 0; i < kLayerOrderCount; ++i) {
        const int layer = order[i];
        if (base == 0 && layer != kBackpackLayer) continue;
        const CDynamicObj* item = WornItem(layer);
        // A covered item is not drawn, but its layer can still show the preview below.
        const bool covered = m && IsLayerCovered(layer, m->layers);
        if (item && !covered) {
            const int a = animOf(item);
            int itemArt = kItemArtBase + a;
            // A female figure uses her own art for an item when it exists, and the common art
            // otherwise.
            if (base == kFemaleBase && artExists(kFemaleArtBase + a)) itemArt = kFemaleArtBase + a;
            BlitSpanFunc span = BlitSpanCopy;
            if (item->hue != 0) {
                SetCurrentHue(hueEntry(item->hue));
                span = (item->GetTileFlags() & kPartialHue) ? BlitSpanPartialHueKeyed : BlitSpanHueKeyed;
            }
            draw(span, itemArt);
            continue;
        }
        // Reached when the layer is empty or covered, so a visible worn item wins over the
        // preview.
        if (!previewing || layer != pressedLayer) continue;
        // The wear preview: the dragged item's art, coloured first, then half over what is below.
        const DraggedItem& d = CObjectManager::pickUp;
        const ItemTileRecord& t = TileData::Item(d.graphic);
        const int previewArt = kItemArtBase + t.word1;
        int pw = 0, ph = 0;
        GetGumpArtSize(previewArt, pw, ph);
        if (pw <= 0 || ph <= 0) continue;
        std::vector<Color16> picture(static_cast<std::size_t>(pw) * ph, 0);
        BlitSpanFunc span = BlitSpanCopy;
        if (d.hue != 0) {
            SetCurrentHue(hueEntry(d.hue));
            span = (t.flags & kPartialHue) ? BlitSpanPartialHueKeyed : BlitSpanHueKeyed;
        }
        DrawGumpArt(span, previewArt, 0, 0, picture.data(), pw, ph);
        // The two limits cut off what would run past the right or bottom edge of the window's
        // bitmap.
        for (int row = 0; row < ph && kFigureY + row < h; ++row)
            for (int col = 0; col < pw && kFigureX + col < w; ++col) {
                const Color16 p = picture[static_cast<std::size_t>(row) * pw + col];
                Color16& below = pixels[static_cast<std::size_t>(kFigureY + row) * w + kFigureX + col];
                if (p) below = halfBlend(below, p);
            }
    }
    if (m) m->DirtyOwnRect();
}

void CPaperdollGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    // Tested after visible, so a hidden window keeps its mark and is composed when it shows again.
    if (needsRedraw) Redraw();
    currentFrame = minimized && Frame(1) ? 1 : 0;
    CGump::Draw(clip);
}

bool CPaperdollGump::IsPointInside(int px, int py) {
    // Chosen here as well as in Draw, because a hit can be tested after minimizing and before the
    // next draw.
    currentFrame = minimized && Frame(1) ? 1 : 0;
    return FramePixelHit(*this, px, py);
}

// Finds the topmost worn item with a visible pixel at the point, walking the layers from front to
// back; -1 means none. The backpack counts only on request: a press leaves it out, so it cannot be
// dragged off, while clicks include it, so it can be opened.
int CPaperdollGump::LayerAtPoint(int px, int py, bool withLayer21) const {
    if (minimized || px < kFigureX || py < kFigureY) return -1;
    for (int i = kLayerOrderCount - 1; i >= 0; --i) {
        const int layer = kAlternateOrder[i];
        // Layers 11 and 16 are skipped, so a click on them reaches whatever lies beneath.
        if (layer == 11 || layer == 16 || (layer == kBackpackLayer && !withLayer21)) continue;
        const int a = animOf(WornItem(layer));
        // An empty layer has animation 0 and drops out here.
        if (a < 1 || a >= kFirstInvalidAnim) continue;
        if (GetGumpArtPixel(kItemArtBase + a, px - kFigureX, py - kFigureY) != 0) return layer;
    }
    return -1;
}

// Tests the icon's whole rectangle, not its pixels, with both edges counted as inside. The party
// and mailbag icons answer on the player's own paperdoll only.
bool CPaperdollGump::InArea(Area area, int px, int py) const {
    int w = 0, h = 0, left = 0, top = kIconY;
    switch (area) {
    case Area::Profile:
        GetGumpArtSize(kNameIcon, w, h);
        left = kProfileIconX;
        break;
    case Area::Party:
        if (!ownPaperdoll) return false;
        GetGumpArtSize(kNameIcon, w, h);
        left = kPartyIconX;
        break;
    case Area::Mailbag:
        if (!ownPaperdoll || !cfg::EnableMessenger) return false;
        GetGumpArtSize(mailbagArt, w, h);
        left = kMailbagX;
        top = kMailbagY;
        break;
    case Area::None:
        return false;
    }
    return px >= left && px <= left + w && py >= top && py <= top + h;
}

void CPaperdollGump::HandleMouseMove(int, int) {
    if (CApp::IsTargeting())
        MouseManager::SetCursor(19);
    else
        ResetCursorForType(0);
}

void CPaperdollGump::OnLButtonDown(int px, int py) {
    click.Press(px, py);
    pressX = px;
    pressY = py;
    BringToFront(false);
    // The layer found decides what a drag does: -1 moves the window, any other value tries to pick
    // something up.
    pressedLayer = LayerAtPoint(px, py, false);
    // The mailbag is tested only where no item was hit, so a worn item over it wins.
    if (ownPaperdoll && cfg::EnableMessenger && pressedLayer == -1 && InArea(Area::Mailbag, px, py)) {
        pressedLayer = kMailbagLayer;
        mailbagPressed = 1;
    }
}

void CPaperdollGump::HandleMouseDrag(int px, int py) {
    if (!click.held) return;
    if (click.state != 0 && !click.dragStarted && click.MovedAway(px, py)) {
        click.dragStarted = true;
        // Ends the click, so the release after a drag is not taken for a double click.
        click.state = 0;
        PickUpPressed();
    }
    // held is tested again because PickUpPressed clears it once an item is lifted, and the window
    // must then stay put.
    if (click.held && pressedLayer == -1) MoveBy(px - click.pressX, py - click.pressY, true);
}

// A single click arrives from here and not from the release, and it uses the place of the press,
// not where the pointer is now.
void CPaperdollGump::HandleMouseTick() {
    switch (click.OnTick()) {
    case ClickTiming::Tick::StartDrag:
        PickUpPressed();
        break;
    case ClickTiming::Tick::SingleClick:
        OnSingleClick(click.pressX, click.pressY);
        break;
    case ClickTiming::Tick::Nothing:
        break;
    }
}

void CPaperdollGump::OnLButtonUp(int px, int py) {
    if (!click.Release() && click.state == 2) {
        click.state = 0;
        OnDoubleClick(px, py);
    }
    pressedLayer = -1;
    mailbagPressed = 0;
    MouseManager::SetCapture(nullptr);
}

void CPaperdollGump::OnRButtonUp(int, int) {
    // The capture goes first: after DeleteGump no member of this window may be touched.
    MouseManager::SetCapture(nullptr);
    CGumpManager::DeleteGump(this);
}

void CPaperdollGump::PickUpPressed() {
    if (pressedLayer == -1) return;
    if (pressedLayer != kMailbagLayer) {
        mailbagPressed = 0;
        CDynamicObj* item = WornItem(pressedLayer);
        // Items come off the player's own paperdoll only, and not as a ghost or with something
        // already in hand.
        if (!item || !ownPaperdoll || OwnerMobile() != pPlayerObject || pPlayerObject->IsGhost() ||
            CObjectManager::holding)
            return;
        CObjectManager::GetObject(item, 0);
        // Read after GetObject, which may have put a new drag window there. Naming this paperdoll
        // lets Redraw preview the item on it.
        if (CGump* drag = g_pDragGump; IsLiveGump(drag) && drag->IsDragGump())
            static_cast<CDragGump*>(drag)->previewPaperdoll = this;
        needsRedraw = 1;
        // The press ends here, so the caller does not go on to move the window with the item.
        click.held = false;
        click.dragStarted = false;
        click.state = 0;
        return;
    }
    if (!ownPaperdoll || !cfg::EnableMessenger || !mailbagPressed) return;
    auto* card = new CDragGump(mailbagArt);
    card->greetingCard = 1;
    greetingCardDrag = card;
    TextManager::AddSystemMessage(0, 3, kGreetingText);
}

// The label hangs on the player's backpack object and names this window as owner; without a live
// backpack the text goes to the system messages.
void CPaperdollGump::ShowLabel(const char* text) {
    CDynamicObj* pack = pPlayerObject ? pPlayerObject->layers[kBackpackLayer] : nullptr;
    if (pack && MemoryManager::isLive(pack))
        new CBarkGump(pack, text, kLabelHue, kLabelFont, this, 0);
    else
        TextManager::AddSystemMessage(kLabelHue, kLabelFont, text);
}

void CPaperdollGump::OnSingleClick(int px, int py) {
    if (CDynamicObj* item = WornItem(LayerAtPoint(px, py, true))) {
        // While a target is being chosen the click delivers the item as that target; otherwise it
        // asks the server about the item.
        if (CApp::IsTargeting() && CApp::HasTargetCallback())
            CApp::CompleteTarget(item, item->location.x, item->location.y, item->location.z);
        else
            SendSerialRequest(&BuildSingleClick, item->serial);
        return;
    }
    if (InArea(Area::Profile, px, py)) ShowLabel("Character Profile");
    if (InArea(Area::Mailbag, px, py)) ShowLabel("Mailbag");
    if (InArea(Area::Party, px, py)) ShowLabel("Party Manifest");
}

void CPaperdollGump::OnDoubleClick(int px, int py) {
    if (CApp::IsTargeting()) return;
    // Comes before the hit tests, since a minimized window shows none of the figure or icons.
    if (minimized) {
        RestoreGump(this);
        return;
    }
    if (CDynamicObj* item = WornItem(LayerAtPoint(px, py, true))) {
        // A ghost may use nothing but an item with the robe graphic; anything else brings the
        // overhead text.
        if (pPlayerObject && pPlayerObject->IsGhost() && item->graphic != kGhostRobe)
            pPlayerObject->AddOverheadText(kGhostText, kLabelHue, kLabelFont, nullptr, false);
        else
            CObjectManager::UseObject(item);
        return;
    }
    PaperdollEntryPoints& entry = GetPaperdollEntryPoints();
    // A profile is requested for the paperdoll's owner, so it needs both the socket and a mobile
    // that is still live.
    if (InArea(Area::Profile, px, py) && g_pClientSock)
        if (CMobile* m = OwnerMobile()) entry.RequestProfile(m);
    if (InArea(Area::Mailbag, px, py)) entry.OpenMessagesGump();
    if (InArea(Area::Party, px, py)) entry.OpenPartyGump();
}
