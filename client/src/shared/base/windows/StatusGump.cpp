/*
 * Shows a mobile's status either as a full sheet or as a small bar, and lets the small bars dock
 * into groups that move, come forward and close together. Status packets reach the windows through
 * StatusGumpWindows, which stores the values in record and calls Redraw. Redraw composes three
 * bitmaps, the sheet in frame 0, the bar in frame 1 and a shared overlay in frame 2, and Draw
 * later blits the overlay over whichever form is showing. Docking takes two steps: dragging a lone
 * bar picks and lines up with a target in FindSnap, and releasing the button links the two in
 * Dock. Group and neighbour links are plain pointers, so LeaveGroup and the destructor must clear
 * them before a window goes.
 */
#include "windows/StatusGump.h"

#include "core/CApp.h"
#include "core/Config.h"
#include "core/MemoryManager.h"
#include "core/Names.h"
#include "core/Utilities.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/InputControlGump.h"
#include "gumps/MapGump.h"
#include "gumps/MouseManager.h"
#include "login/ButtonCallbacks.h"
#include "login/IconSlots.h"
#include "net/HandlerSeams.h"
#include "net/PacketBuilders.h"
#include "net/TargetHandlers.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "render/Blitters.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "render/ObjectPlacement.h"
#include "render/Surfaces.h"
#include "windows/PartyList.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/Objects.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kTextFont = 1, kTextHue = 902;
constexpr int kPartyFont = 3, kSelfHue = 1153;
constexpr int kEntryHue = 14, kEntryChars = 29;
constexpr int kBarX = 34, kBarHeight = 11, kNameClipWidth = 138;
constexpr std::uint8_t kPoisoned = 0x04, kFlagged = 0x08;
constexpr const char* kSelf = "[* SELF *]";

// Windows whose owner is not the player, oldest first; the constructor relies on this order when
// it closes one to make room.
std::vector<CStatusGump*>& otherWindows() {
    static auto* list = new std::vector<CStatusGump*>; // outlives the exit list
    return *list;
}

// Every status window alive, so that a destroyed one can be forgotten by all the others.
std::vector<CStatusGump*>& allWindows() {
    static auto* list = new std::vector<CStatusGump*>; // outlives the exit list
    return *list;
}

bool liveStatus(const CGump* g) {
    // The order matters: liveness is settled before the validation code is read, and both before
    // the virtual call.
    return g && MemoryManager::isLive(g) && g->validationCode == MemoryManager::VALID_OBJECT_BIT_PATTERN &&
           g->IsStatusGump();
}

CStatusGump* asStatus(CGump* g) { return liveStatus(g) ? static_cast<CStatusGump*>(g) : nullptr; }

void clear(FrameBitmap* bitmap) {
    if (bitmap) std::fill_n(bitmap->Pixels(), static_cast<std::size_t>(bitmap->width) * bitmap->height, Color16{0});
}

void drawArt(FrameBitmap* into, int art, BlitSpanFunc span, int x = 0, int y = 0) {
    if (into) DrawGumpArt(span, art, x, y, into->Pixels(), into->width, into->height);
}

void drawText(FrameBitmap* into, int x, int y, int font, int hue, const char* text, const ScreenRect& clip) {
    if (into) FontManager::DrawString(x, y, font, hue, text, into->Pixels(), into->width, clip);
}

// trunc(v / m x 109); a maximum of 0 or a value above it fills the bar.
int filledColumns(int value, int maximum) {
    // For example, 25 of 50 gives 54.5, cut to 54 columns. The test for 0 also keeps the division
    // below from dividing by zero.
    if (maximum == 0 || value > maximum) return CStatusGump::kBarWidth;
    return static_cast<int>(static_cast<double>(value) / maximum * CStatusGump::kBarWidth);
}

// The minimize button: the overlay goes, then the window minimizes to its icon place.
void minimizeStatus(CGump* window) {
    CStatusGump* g = asStatus(window);
    if (!g) return;
    // Draw lays frame 2 over both forms, so without this the sheet's texts would stay on top of
    // the small bar until the next full Redraw.
    clear(g->Frame(2));
    MinimizeGump(g);
}

CGump* openStatus(const GumpOpenRequest& r) {
    if (!r.owner || !MemoryManager::isLive(r.owner) || !r.owner->IsMobile()) return nullptr;
    // The player's own window opens as the full sheet, another mobile's as the small bar.
    return new CStatusGump(r.owner, !r.owner->IsPlayer());
}

void sendWorld(std::span<std::uint8_t> packet, int length) {
    // A length of zero or less means there is no packet to send.
    if (length > 0) SendWorldPacket(packet.first(static_cast<std::size_t>(length)));
}

CMobile* mobileOf(std::uint32_t serial) {
    CDynamicObj* o = CObjectManager::FindObject(serial);
    return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
}

// The status packets' view of the windows.
class StatusGumpWindows final : public StatusWindows {
public:
    void StatusArrived(std::uint32_t serial, const StatusRecord& record, bool renamable) override {
        CMobile* m = mobileOf(serial);
        if (!m) return;
        // TakeRecord must come before OpenNameEntry, which moves the fresh name out of the record
        // into the entry field, and Redraw comes last so that it paints the result of both.
        for (CStatusGump* g : CStatusGump::WindowsOf(m)) {
            g->TakeRecord(record);
            if (renamable) g->OpenNameEntry();
            g->Redraw();
        }
    }
    void AttributesChanged(CMobile* mobile, std::optional<StatPair> hits, std::optional<StatPair> mana,
                           std::optional<StatPair> stamina) override {
        const auto windows = CStatusGump::WindowsOf(mobile);
        if (windows.empty()) return;
        CStatusGump* g = windows.front();
        // A missing pair leaves the old values as they are, so a change of hits alone keeps mana
        // and stamina. Values are narrowed to 16 bits, as the record stores them.
        const auto take = [](const std::optional<StatPair>& pair, std::uint16_t& value, std::uint16_t& maximum) {
            if (!pair) return;
            value = static_cast<std::uint16_t>(pair->current);
            maximum = static_cast<std::uint16_t>(pair->maximum);
        };
        take(hits, g->record.hits, g->record.maxHits);
        take(mana, g->record.mana, g->record.maxMana);
        take(stamina, g->record.stamina, g->record.maxStamina);
        g->Redraw();
    }
};

StatusGumpWindows g_statusWindows;

} // namespace

void RegisterStatusGump() {
    CGumpManager::RegisterOpener(CStatusGump::kGumpId, &openStatus);
    // From here on the status packets find the windows through this object, which has static
    // storage and so stays valid between openings.
    SetStatusWindows(&g_statusWindows);
}

const std::vector<CStatusGump*>& CStatusGump::OtherWindows() { return otherWindows(); }

// Gives a separate list in the order of the top-level gump chain, so the caller's loop does not
// depend on the sibling links. A null owner gives an empty list.
std::vector<CStatusGump*> CStatusGump::WindowsOf(const CObj* owner) {
    std::vector<CStatusGump*> found;
    if (!owner) return found;
    for (CGump* g = CGumpManager::frontGump; g && MemoryManager::isLive(g); g = g->nextSibling)
        if (CStatusGump* s = asStatus(g); s && s->owner == owner) found.push_back(s);
    return found;
}

void CStatusGump::RedrawAll() {
    for (CGump* g = CGumpManager::frontGump; g && MemoryManager::isLive(g); g = g->nextSibling)
        if (CStatusGump* s = asStatus(g)) s->Redraw(1, 1, 1, 1);
}

void RedrawStatusGumpsOf(const CObj* owner) {
    for (CStatusGump* g : CStatusGump::WindowsOf(owner)) g->Redraw(1, 1, 1, 1);
}

bool KeepStatusGump(CGump* gump, bool statusStays) { return statusStays && liveStatus(gump); }

// Limits a group's move by the group's outermost corners instead of those of the dragged window,
// so that no member is pushed off screen by another. False means the window is not in a group and
// dx and dy are untouched.
bool ClampStatusGroupMove(const CGump* gump, int& dx, int& dy) {
    if (!liveStatus(gump)) return false;
    auto* g = const_cast<CStatusGump*>(static_cast<const CStatusGump*>(gump));
    if (!g->Grouped()) return false;
    int left = g->x, right = g->x, top = g->y, bottom = g->y;
    for (const CStatusGump* m : g->GroupMembers()) {
        left = std::min(left, m->x);
        right = std::max(right, m->x);
        top = std::min(top, m->y);
        bottom = std::max(bottom, m->y);
    }
    const int w = g->minimized ? g->minimizedWidth : g->width;
    const int h = g->minimized ? g->minimizedHeight : g->height;
    // On a screen 800 wide with the rightmost member at 700, a move of 100 is cut to 49, which
    // leaves that member at 749 with 51 columns in view. On the left, a 150 pixel bar may go no
    // further than -100, which leaves 50 columns.
    dx = std::min(dx, g_screenWidth - 51 - right);
    if (left + dx < 50 - w) dx = 50 - w - left;
    dy = std::min(dy, g_screenHeight - 51 - bottom);
    if (top + dy < 50 - h) dy = 50 - h - top;
    return true;
}

// The base gets a size of 0 by 0, so the sizes have to be read from the art before the frames are
// made. The player's window stays out of the otherWindows list and does not count towards its
// limit.
CStatusGump::CStatusGump(CObj* statusOwner, bool barForm) : CGump(0, 0, statusOwner, 3, 0, 0) {
    name = "status gump";
    const bool player = statusOwner && MemoryManager::isLive(statusOwner) && statusOwner->IsPlayer();
    if (!player) {
        auto& list = otherWindows();
        if (list.size() >= static_cast<std::size_t>(kMaxOtherWindows)) {
            // Off the list at once: a deletion inside a callback waits for the callback's end.
            CStatusGump* oldest = list.front();
            list.erase(list.begin());
            CGumpManager::DeleteGump(oldest);
        }
        list.push_back(this);
    }
    allWindows().push_back(this);
    if (statusOwner && MemoryManager::isLive(statusOwner) && statusOwner->IsServerObject()) {
        // Takes the owner's first link if it is free, otherwise the second, replacing what the
        // second held.
        CGump** links = static_cast<CDynamicObj*>(statusOwner)->linkedGump;
        (links[0] ? links[1] : links[0]) = this;
    }

    int fullWidth = 0, fullHeight = 0;
    GetGumpArtSize(kFullArt, fullWidth, fullHeight);
    width = stride = (fullWidth + 7) & ~7;
    height = fullHeight;
    GetGumpArtSize(player ? kPlayerBarArt : kOtherBarArt, minimizedWidth, minimizedHeight);

    int mx = 0, my = 0;
    MouseManager::GetPosition(&mx, &my);
    // The window opens with the small bar's centre under the mouse, whichever form it takes. With
    // the mouse at 790 on a screen 800 wide, a 150 pixel bar would start at 715, and the check
    // below pulls it back to 649 so that it fits.
    int px = std::max(mx - minimizedWidth / 2, 0), py = std::max(my - minimizedHeight / 2, 0);
    const int w = barForm ? minimizedWidth : width, h = barForm ? minimizedHeight : height;
    if (px + w >= g_screenWidth - 1) px = g_screenWidth - w - 1;
    if (py + h >= g_screenHeight - 1) py = g_screenHeight - h - 1;
    x = restoreX = iconX = px;
    y = restoreY = iconY = py;
    // The form has to be settled before the first Redraw, which paints bars or texts into the
    // overlay according to it.
    minimized = barForm ? 1 : 0;

    MakeFrame(0);
    frames[1] = AllocFrameBitmap(minimizedWidth, minimizedHeight);
    MakeFrame(2);
    AddButtons();
    Redraw();
    auto* minimize = new CButtonGump(240, 112, 263, 136, this, CButtonGump::FireOnRelease, 0, &minimizeStatus, 0);
    minimize->AddToParent(this);
}

// LeaveGroup must run while this window is still in allWindows, because GroupMembers uses that
// list's size as its limit; with one fewer, a group made up of every window would lose its last
// member.
CStatusGump::~CStatusGump() {
    std::erase(otherWindows(), this);
    LeaveGroup();
    std::erase(allWindows(), this);
    // LeaveGroup mends the chain and the neighbours, but another window may still hold this one as
    // its snap target. Clearing each kind of link here leaves no window pointing at freed memory.
    for (CStatusGump* g : allWindows()) {
        for (CStatusGump** link : {&g->groupHead, &g->nextInGroup, &g->snapTarget, &g->leftNeighbour,
                                   &g->rightNeighbour, &g->upperNeighbour, &g->lowerNeighbour})
            if (*link == this) *link = nullptr;
    }
    FreeFrames("status pBMP", "status framedata");
}

// Null once the owner has died or if it is no mobile. Redraw and IsPointInside stop on null, and
// the drawing helpers called by Redraw use the result unchecked on the strength of that.
CMobile* CStatusGump::OwnerMobile() const {
    if (!owner || !MemoryManager::isLive(owner) || !owner->IsMobile()) return nullptr;
    return static_cast<CMobile*>(owner.get());
}

bool CStatusGump::OwnerIsPlayer() const {
    const CMobile* m = OwnerMobile();
    return m && m->IsPlayer();
}

bool CStatusGump::PartyMember() const {
    const CMobile* m = OwnerMobile();
    // A serial of 0 is ruled out before the party list is asked.
    return m && m->serial != 0 && g_partyList.IsMember(m->serial);
}

void CStatusGump::TakeRecord(const StatusRecord& r) {
    // The whole name is zeroed and the copy stops one byte short of the smaller buffer, so the
    // last byte stays zero and the name can be printed with %s.
    std::memset(record.name, 0, sizeof record.name);
    std::memcpy(record.name, r.name, std::min(sizeof record.name, sizeof r.name) - 1);
    record.hits = r.hits;
    record.maxHits = r.maxHits;
    record.sex = r.sex;
    record.strength = r.strength;
    record.dexterity = r.dexterity;
    record.intelligence = r.intelligence;
    // shown holds stamina and its maximum first, then mana and its maximum.
    record.stamina = r.shown[0];
    record.maxStamina = r.shown[1];
    record.mana = r.shown[2];
    record.maxMana = r.shown[3];
    record.gold = r.gold;
    record.armour = r.armour;
    record.weight = r.weight;
}

void CStatusGump::AddButtons() {
    // Safe to call again: the buttons are made once, and only if the owner is in the party at that
    // time.
    if (PartyMember() && !partyButtons[0]) {
        // The heights match the hits and mana bars that DrawBars paints at 20 and 33 for a party
        // member, so the buttons stand to the left of those two bars.
        const int arts[2] = {kSpellArt1, kSpellArt2}, ys[2] = {20, 33};
        for (int i = 0; i < 2; ++i) {
            auto* b = new CButtonGump(16, ys[i], this, CButtonGump::FireOnRelease, 2, &ForwardButtonToParent, arts[i],
                                      kSpellPressedArt, 1);
            // This number comes back in OnButtonPressed, where it picks the spell.
            b->buttonId = i;
            b->reportId = 1;
            b->AddToParent(this);
            partyButtons[i] = b;
        }
    }
    Redraw();
}

void CStatusGump::OpenNameEntry() {
    // The field is made once and takes the name it finds then; later records do not overwrite what
    // is being typed.
    if (!nameEntry) {
        nameEntry = new CInputControlGump(13, 12, this, BarWidth() - 32, 16, CInputControlGump::Text, kEntryChars,
                                          kTextFont, kEntryHue, true, false, false);
        nameEntry->SetText(record.name);
        nameEntry->AddToParent(this);
    }
    // The field now shows the name, so the record's copy is blanked to keep DrawName from painting
    // the same text underneath. Redraw accepts an empty name as long as the field exists.
    std::memset(record.name, 0, sizeof record.name);
}

void CStatusGump::OnEnterKey() {
    if (!nameEntry || !MemoryManager::isLive(nameEntry)) return;
    // A refused name returns before the focus is released, so the player can go on editing it.
    if (IsUnacceptableName(nameEntry->text)) {
        CGumpManager::ShowWaitingGump("Unacceptable name.", nullptr, false, false);
        return;
    }
    const CMobile* m = OwnerMobile();
    if (!m) return;
    std::uint8_t packet[35];
    sendWorld(packet, BuildRename(packet, m->serial, nameEntry->text));
    CGumpManager::ReleaseTextFocus();
}

void CStatusGump::OnButtonPressed(int id) {
    // The buttons stay after the member has left the party, so membership is checked again at each
    // press, and a spell still waiting for its cursor is dropped.
    if (!PartyMember()) {
        partySpellPending = 0;
        return;
    }
    static constexpr int kSpells[2] = {29, 11};
    if (id != 0 && id != 1) return;
    char text[12];
    std::snprintf(text, sizeof text, "%d", kSpells[id]);
    CApp::SendTextCommand('V', text);
    // Marks the cast as waiting; AnswerPartyTarget looks at this flag and the time on the next
    // redraws.
    partySpellPending = 1;
    partySpellTime = platform::GetTickCount();
}

// A party spell's target cursor is answered with this member; a spell that brought no cursor in
// time is forgotten, so a later unrelated request is not answered with the member.
void CStatusGump::AnswerPartyTarget() {
    if (!partySpellPending) return;
    if (platform::GetTickCount() - partySpellTime > kPartySpellWindowMs) {
        partySpellPending = 0;
        return;
    }
    const CMobile* m = OwnerMobile();
    // With no cursor yet the flag stays set, so a later Redraw tries again until the time runs
    // out.
    if (!CApp::IsTargeting() || !m) return;
    std::uint8_t response[19];
    sendWorld(response, BuildTargetResponse(response, 0, g_pendingTarget.cursorId,
                                            static_cast<std::uint8_t>(CApp::GetTargetFlags()), m->serial, 0, 0, 0, 0));
    // The request has been answered, so the cursor and its saved state are cleared; otherwise a
    // click could answer the same request a second time.
    CApp::EndTargeting();
    CApp::SetTargetKind(0);
    CApp::SetTargetFlags(0);
    g_pendingTarget.type = 0;
    partySpellPending = 0;
}

// Composes the bitmaps; nothing reaches the screen until Draw. The four arguments are ignored, so
// a call with ones does the same as a call without. It is also the place where a waiting party
// spell gets its target, which is why that comes before the painting.
void CStatusGump::Redraw(int, int, int, int) {
    if (!OwnerMobile()) return;
    AnswerPartyTarget();
    needsRedraw = 0;
    int w = 0, h = 0, baseline = 0;
    FontManager::GetStringExtent(kTextFont, "Aq", w, h, baseline);
    FrameBitmap* full = Frame(0);
    clear(full);
    drawArt(full, kFullArt, BlitSpanCopy);
    // The background must come before DrawName, which writes into the same frame 1.
    DrawBarBackground();
    // With neither a name nor a name field there is no status to show yet, so just the backgrounds
    // are painted and the overlay is left as it was.
    if (record.name[0] == '\0' && !nameEntry) return;
    clear(Frame(2));
    if (minimized) DrawBars();
    if (!minimized) DrawTexts(baseline);
    if (minimized) DrawName(baseline);
}

// Paints frame 1 without text. A party member's bar is left empty, the player's own follows war
// mode, and another mobile's is tinted by its notoriety.
void CStatusGump::DrawBarBackground() {
    FrameBitmap* bar = Frame(1);
    if (PartyMember()) {
        clear(bar);
        return;
    }
    clear(bar);
    if (OwnerIsPlayer()) {
        drawArt(bar, OwnerMobile()->warMode ? kWarBarArt : kPlayerBarArt, BlitSpanCopy);
        return;
    }
    const CMobile* m = OwnerMobile();
    const int notoriety = m->GetNotoriety(), hue = GetNotorietyHue(m);
    // These two notorieties, and a hue of 0, use the art in its own colours; the others go through
    // the hue blitter.
    if (notoriety == 3 || notoriety == 4 || hue == 0) {
        drawArt(bar, kOtherBarArt, BlitSpanCopy);
        return;
    }
    // The hue is the table entry itself.
    SetCurrentHue(hue);
    drawArt(bar, kOtherBarArt, BlitSpanHueKeyed);
}

// Paints one bar into the overlay: the empty art first, then the filled part over it. The fill art
// is cut off at the right instead of being squeezed: 25 of 50 at bx 34 gives a clip from 34 to 88.
// A party bar ignores fillArt and is told apart by its hue.
void CStatusGump::Bar(int bx, int by, int value, int maximum, int fillArt, int hueEntry, bool party) {
    FrameBitmap* overlay = Frame(2);
    if (!overlay) return;
    drawArt(overlay, party ? kPartyBackArt : kBarBackArt, BlitSpanCopy, bx, by);
    const int filled = filledColumns(value, maximum);
    // An empty bar keeps its background and has nothing to fill.
    if (filled <= 0) return;
    BlitSpanFunc span = BlitSpanCopy;
    if (party && hueEntry != 0) {
        SetCurrentHue(hueEntry);
        span = BlitSpanHueKeyed;
    }
    const ScreenRect clip{bx, by, bx + filled, by + kBarHeight};
    DrawGumpArtClipped(span, party ? kPartyFillArt : fillArt, clip, bx, by, overlay->Pixels(), overlay->width,
                       overlay->height);
}

void CStatusGump::DrawBars() {
    const CMobile* m = OwnerMobile();
    const std::uint8_t flags = m->status;
    if (PartyMember()) {
        // Poison wins when both flags are set, so flags of 0x0C give 368, not 53. The player's own
        // bar below follows the same order with art in place of hues.
        const int hitsHue = flags & kPoisoned ? 368 : flags & kFlagged ? 53 : 0;
        Bar(kBarX, 20, record.hits, record.maxHits, kPartyFillArt, hitsHue, true);
        Bar(kBarX, 33, record.mana, record.maxMana, kPartyFillArt, 1153, true);
        Bar(kBarX, 46, record.stamina, record.maxStamina, kPartyFillArt, 16, true);
    } else if (m->IsPlayer()) {
        const int hitsArt = flags & kPoisoned ? kPoisonFillArt : flags & kFlagged ? kHealthFillArt2 : kBarFillArt;
        Bar(kBarX, 12, record.hits, record.maxHits, hitsArt, 0, false);
        Bar(kBarX, 25, record.mana, record.maxMana, kBarFillArt, 0, false);
        Bar(kBarX, 38, record.stamina, record.maxStamina, kBarFillArt, 0, false);
    } else {
        // For a mobile outside the party only the hits are shown.
        Bar(kBarX, 38, record.hits, record.maxHits, kBarFillArt, 0, false);
    }
}

// Fills the overlay with the sheet's values; the caller passes the font's baseline, which is added
// to each line's height.
void CStatusGump::DrawTexts(int b) {
    FrameBitmap* overlay = Frame(2);
    if (!overlay) return;
    const ScreenRect clip{0, 0, overlay->width, overlay->height};
    struct Line {
        int x, y;
        char text[32];
    };
    // The first entry is the name, the next five the left column and the last five the right one;
    // the indices used below depend on this order.
    Line lines[11] = {{86, 43, {}}, {86, 62, {}}, {86, 74, {}}, {86, 86, {}}, {86, 98, {}}, {86, 110, {}},
                      {173, 62, {}}, {173, 74, {}}, {173, 86, {}}, {173, 98, {}}, {173, 110, {}}};
    const StatusValues& r = record;
    // snprintf cuts a longer name to 31 characters. Two 16-bit numbers with a slash need 11 at
    // most, so the pairs fit.
    std::snprintf(lines[0].text, sizeof lines[0].text, "%s", r.name);
    std::snprintf(lines[1].text, sizeof lines[1].text, "%u", unsigned{r.strength});
    std::snprintf(lines[2].text, sizeof lines[2].text, "%u", unsigned{r.dexterity});
    std::snprintf(lines[3].text, sizeof lines[3].text, "%u", unsigned{r.intelligence});
    std::snprintf(lines[4].text, sizeof lines[4].text, "%s", r.sex == 0 ? "M" : "F");
    std::snprintf(lines[5].text, sizeof lines[5].text, "%u", unsigned{r.armour});
    std::snprintf(lines[6].text, sizeof lines[6].text, "%u/%u", unsigned{r.hits}, unsigned{r.maxHits});
    std::snprintf(lines[7].text, sizeof lines[7].text, "%u/%u", unsigned{r.mana}, unsigned{r.maxMana});
    std::snprintf(lines[8].text, sizeof lines[8].text, "%u/%u", unsigned{r.stamina}, unsigned{r.maxStamina});
    std::snprintf(lines[9].text, sizeof lines[9].text, "%u", static_cast<unsigned>(r.gold));
    std::snprintf(lines[10].text, sizeof lines[10].text, "%u", unsigned{r.weight});
    for (const Line& l : lines) drawText(overlay, l.x, b + l.y, kTextFont, kTextHue, l.text, clip);
}

void CStatusGump::DrawName(int b) {
    FrameBitmap* bar = Frame(1);
    if (!bar) return;
    // The clip stops a long name at column 138, or at the bar's edge if that comes first.
    const ScreenRect clip{0, 0, std::min<int>(kNameClipWidth, bar->width), bar->height};
    const CMobile* m = OwnerMobile();
    // In the party the player's bar carries the self mark and the others their name in their
    // notoriety hue. Outside it, the player's own bar shows no name.
    if (PartyMember()) {
        if (m->IsPlayer())
            drawText(bar, 16, b + 4, kPartyFont, kSelfHue, kSelf, clip);
        else
            drawText(bar, 16, b + 4, kPartyFont, GetNotorietyHue(m), record.name, clip);
    } else if (!m->IsPlayer()) {
        drawText(bar, 16, b + 14, kTextFont, kTextHue, record.name, clip);
    }
}

void CStatusGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    currentFrame = minimized ? 1 : 0;
    SetBlitTarget(g_backBuffer, g_screenWidth, g_drawBase);
    BlitFrame(Frame(currentFrame), clip, true);
    BlitFrame(Frame(2), clip, true);
    // Children are drawn from the last to the first, so the front one ends on top. A button shows
    // in the form it was made for, while other children, such as the name field, show on the small
    // bar alone.
    for (CGump* child = lastChild; child; child = child->prevSibling) {
        if (!QX_VALID(child)) break;
        const bool shown = child->IsButtonGump() ? static_cast<CButtonGump*>(child)->minimizedForm == minimized
                                                 : minimized != 0;
        if (shown) child->Draw(clip);
    }
}

bool CStatusGump::IsPointInside(int px, int py) {
    if (!OwnerMobile()) return false;
    currentFrame = minimized ? 1 : 0;
    const FrameBitmap* f = Frame(currentFrame);
    if (!f || px < 0 || py < 0 || px >= f->width || py >= f->height) return false;
    // Outside a party, empty pixels of the art let the click through. A party member's background
    // is cleared to zero, so that test would make the bar nearly impossible to grab, and its whole
    // rectangle counts instead.
    return PartyMember() || f->Pixels()[py * f->width + px] != 0;
}

// The members in chain order, or just this window when it has no group. The result is a separate
// list, so callers may relink or delete members while they go through it. The size limit ends the
// walk even if the chain were to loop.
std::vector<CStatusGump*> CStatusGump::GroupMembers() {
    std::vector<CStatusGump*> members;
    if (!groupHead) {
        members.push_back(this);
        return members;
    }
    for (CStatusGump* g = groupHead; g && members.size() < allWindows().size(); g = g->nextInGroup)
        members.push_back(g);
    return members;
}

// The others are raised first and this window last, so that the one clicked ends in front.
void CStatusGump::Front() {
    for (CStatusGump* g : GroupMembers())
        if (g != this) g->BringToFront(false);
    BringToFront(false);
}

void CStatusGump::OnLButtonDown(int px, int py) {
    click.held = true;
    pressX = px;
    pressY = py;
    // While a target is being chosen, a press on the window picks its owner as if the mobile
    // itself had been clicked.
    if (CApp::IsTargeting() && CApp::HasTargetCallback()) {
        CMobile* m = OwnerMobile();
        const int flags = CApp::GetTargetFlags();
        // With the query switched on, a harmful target (1) or a helpful one (2) that is not free
        // to choose ends the targeting and brings up the warning in place of completing it.
        if (m && cfg::NotorietyQuery &&
            ((flags == 1 && !m->CanHarmFreely()) || (flags == 2 && !m->CanHelpFreely()))) {
            CApp::SetTargetFlags(0);
            CApp::EndTargeting();
            ShowCriminalWarning(m->serial);
        } else if (owner && MemoryManager::isLive(owner) && owner->IsServerObject()) {
            CApp::CompleteTarget(static_cast<CDynamicObj*>(owner.get()), owner->location.x, owner->location.y,
                                 owner->location.z);
        }
    }
    // This happens after targeting too, so the press can still begin a drag.
    Front();
    click.Press(px, py);
}

void CStatusGump::HandleMouseTick() { click.OnTick(); }

void CStatusGump::HandleMouseMove(int, int) {
    if (CApp::IsTargeting())
        MouseManager::SetCursor(19);
    else
        ResetCursorForType(0);
}

void CStatusGump::HandleMouseDrag(int px, int py) {
    if (!click.held) return;
    // Once the mouse has moved far enough the press becomes a drag, and clearing the state keeps
    // its release from counting towards a double click.
    if (click.state != 0 && click.MovedAway(px, py)) {
        click.dragStarted = true;
        click.state = 0;
    }
    const int beforeX = x, beforeY = y;
    if (Grouped()) {
        MoveBy(px - pressX, py - pressY, true);
        // The others follow by the distance this window really moved, not by that of the mouse, so
        // the group keeps its shape when the move was cut short.
        const int dx = x - beforeX, dy = y - beforeY;
        if (dx == 0 && dy == 0) return;
        for (CStatusGump* g : GroupMembers())
            if (g != this) g->MoveBy(dx, dy, false);
        return;
    }
    MoveBy(px - pressX, py - pressY, true);
    // Just a lone bar looks for a place to dock; a window already in a group has returned above.
    if (minimized) FindSnap();
}

// Picks the side of other on which a bar at this position would dock, or None when it is a full
// bar size away or that side is taken. The larger distance decides: 40 across and 10 down gives
// Right, and equal distances go to Above or Below.
CStatusGump::Side CStatusGump::SnapSide(int px, int py, const CStatusGump& other) const {
    const int dx = px - other.x, dy = py - other.y;
    if (std::abs(dx) >= BarWidth() || std::abs(dy) >= BarHeight()) return None;
    if (std::abs(dy) < std::abs(dx)) {
        if (dx < 0) return other.leftNeighbour ? None : Left;
        return other.rightNeighbour ? None : Right;
    }
    if (dy < 0) return other.upperNeighbour ? None : Above;
    return other.lowerNeighbour ? None : Below;
}

void CStatusGump::FindSnap() {
    // The choice is made afresh with each move, so dragging the bar away from a target also drops
    // it.
    snapTarget = nullptr;
    snapSide = None;
    for (CGump* g = CGumpManager::frontGump; g && MemoryManager::isLive(g); g = g->nextSibling) {
        CStatusGump* other = asStatus(g);
        // Full sheets and hidden windows are no targets, since docking is laid out in bar sizes.
        if (!other || other == this || !other->minimized || !other->visible) continue;
        const Side side = SnapSide(x, y, *other);
        if (side == None) continue;
        snapTarget = other;
        snapSide = side;
        int nx = other->x, ny = other->y;
        switch (side) {
        // To the right or below, the distance is the other bar's size; to the left or above, it is
        // this bar's own size.
        case Right: nx += other->BarWidth(); break;
        case Left: nx -= BarWidth(); break;
        case Below: ny += other->BarHeight(); break;
        case Above: ny -= BarHeight(); break;
        case None: break;
        }
        // The bar jumps into place at once, but no links are made until the button is released.
        MoveBy(nx - x, ny - y, false);
        return;
    }
}

// Docks on the snap target's side; the bars diagonal to it that now touch it become its neighbours
// too; then it joins the target's group at its end.
void CStatusGump::Dock() {
    CStatusGump* t = snapTarget;
    // The target is used up before anything else, so one release cannot dock twice.
    snapTarget = nullptr;
    if (!liveStatus(t)) return;
    const auto link = [](CStatusGump*& from, CStatusGump* to) {
        // Sets a link only where none exists, so a neighbour already recorded is not pushed out.
        if (!from) from = to;
    };
    switch (snapSide) {
    case Right:
        t->rightNeighbour = this, leftNeighbour = t;
        // Say t has U above it and U has R to its right: a bar docking right of t lies directly
        // under R, so the two become neighbours as well. The other cases mirror this for their own
        // sides.
        if (t->upperNeighbour && t->upperNeighbour->rightNeighbour)
            upperNeighbour = t->upperNeighbour->rightNeighbour, link(upperNeighbour->lowerNeighbour, this);
        if (t->lowerNeighbour && t->lowerNeighbour->rightNeighbour)
            lowerNeighbour = t->lowerNeighbour->rightNeighbour, link(lowerNeighbour->upperNeighbour, this);
        break;
    case Left:
        t->leftNeighbour = this, rightNeighbour = t;
        if (t->upperNeighbour && t->upperNeighbour->leftNeighbour)
            upperNeighbour = t->upperNeighbour->leftNeighbour, link(upperNeighbour->lowerNeighbour, this);
        if (t->lowerNeighbour && t->lowerNeighbour->leftNeighbour)
            lowerNeighbour = t->lowerNeighbour->leftNeighbour, link(lowerNeighbour->upperNeighbour, this);
        break;
    case Below:
        t->lowerNeighbour = this, upperNeighbour = t;
        if (t->leftNeighbour && t->leftNeighbour->lowerNeighbour)
            leftNeighbour = t->leftNeighbour->lowerNeighbour, link(leftNeighbour->rightNeighbour, this);
        if (t->rightNeighbour && t->rightNeighbour->lowerNeighbour)
            rightNeighbour = t->rightNeighbour->lowerNeighbour, link(rightNeighbour->leftNeighbour, this);
        break;
    case Above:
        t->upperNeighbour = this, lowerNeighbour = t;
        if (t->leftNeighbour && t->leftNeighbour->upperNeighbour)
            leftNeighbour = t->leftNeighbour->upperNeighbour, link(leftNeighbour->rightNeighbour, this);
        if (t->rightNeighbour && t->rightNeighbour->upperNeighbour)
            rightNeighbour = t->rightNeighbour->upperNeighbour, link(rightNeighbour->leftNeighbour, this);
        break;
    default: return;
    }
    // A target without a group becomes the head of a new one, and its groupHead points to itself.
    if (!t->groupHead) {
        t->groupHead = t;
        t->nextInGroup = nullptr;
    }
    // The newcomer goes to the end of the chain, so the head stays the same for the members
    // already there.
    CStatusGump* last = t->groupHead;
    while (last->nextInGroup) last = last->nextInGroup;
    last->nextInGroup = this;
    groupHead = t->groupHead;
    nextInGroup = nullptr;
}

// Takes this window out of its chain and away from its neighbours; without a group it does no harm
// to call it.
void CStatusGump::LeaveGroup() {
    if (groupHead) {
        CStatusGump* head = groupHead;
        std::vector<CStatusGump*> rest;
        for (CStatusGump* g : GroupMembers())
            if (g != this) rest.push_back(g);
        // The chain is rebuilt from the remaining members. If A leaves A, B, C, then B becomes the
        // head for itself and C; if B leaves, A stays the head and links straight to C.
        for (std::size_t i = 0; i < rest.size(); ++i) {
            rest[i]->groupHead = head == this ? rest.front() : head;
            rest[i]->nextInGroup = i + 1 < rest.size() ? rest[i + 1] : nullptr;
        }
        // One window is no group, so the last one loses its links too and can dock again like any
        // lone bar.
        if (rest.size() == 1) {
            CStatusGump* alone = rest.front();
            alone->groupHead = alone->nextInGroup = nullptr;
            alone->leftNeighbour = alone->rightNeighbour = alone->upperNeighbour = alone->lowerNeighbour = nullptr;
        }
    }
    // A neighbour's link is cleared only if it points back here, so a link to some other window
    // survives.
    if (leftNeighbour && leftNeighbour->rightNeighbour == this) leftNeighbour->rightNeighbour = nullptr;
    if (rightNeighbour && rightNeighbour->leftNeighbour == this) rightNeighbour->leftNeighbour = nullptr;
    if (upperNeighbour && upperNeighbour->lowerNeighbour == this) upperNeighbour->lowerNeighbour = nullptr;
    if (lowerNeighbour && lowerNeighbour->upperNeighbour == this) lowerNeighbour->upperNeighbour = nullptr;
    groupHead = nextInGroup = nullptr;
    leftNeighbour = rightNeighbour = upperNeighbour = lowerNeighbour = nullptr;
}

void CStatusGump::OnLButtonUp(int, int) {
    // Releasing with Alt held takes the window out of its group. This comes before docking, which
    // expects a window without links.
    if (platform::GetKeyState(platform::VK_MENU) < 0) LeaveGroup();
    if (snapTarget) Dock();
    MouseManager::SetCapture(nullptr);
    if (click.Release()) return;
    if (click.state == 2) {
        click.state = 0;
        DoubleClick();
    }
}

void CStatusGump::DoubleClick() {
    if (minimized) {
        if (OwnerIsPlayer()) {
            RestoreGump(this);
            // The overlay still holds the small bar's bars, and Redraw may return before clearing
            // it when no name is known, so it is cleared here first.
            clear(Frame(2));
            Redraw();
        } else if (GraphicManager::pMapGump && OwnerMobile()) {
            // Another mobile's bar stands for the mobile itself: the double click goes to it,
            // provided the map window exists.
            DoubleClickObject(OwnerMobile());
        }
    }
    // Groups are made of small bars, so a window now showing the full sheet leaves its group.
    if (!minimized) LeaveGroup();
}

void CStatusGump::OnRButtonUp(int, int) {
    MouseManager::SetCapture(nullptr);
    // A right click closes the whole group. The list is complete before the first deletion, so the
    // relinking done by each destructor does not cut the loop short.
    for (CStatusGump* g : GroupMembers()) CGumpManager::DeleteGump(g);
}
