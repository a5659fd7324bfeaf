/*
 * Draws and runs a scrolling list of skills sorted into named, foldable groups, for the player and
 * for separately received lists. Group membership and names live in the shared g_skillGroups,
 * while values come either from the shared g_skills or from a window's own tables. Input handlers
 * change that state, SettleRows then finds a valid top row, RefreshList paints frame 0 and
 * recreates the row buttons, and PlaceThumb moves the scroll thumb. A skill has two numbers, its
 * slot in the tables and its position in alphabetical order, and rows hold the position. Dragging
 * previews a move through dropGroup, and the shared groups change when the button is released.
 */
#include "windows/SkillGump.h"

#include "core/Config.h"
#include "core/FileManager.h"
#include "core/QXReport.h"
#include "core/Utilities.h"
#include "gumps/ButtonGump.h"
#include "gumps/Desktop.h"
#include "gumps/GumpManager.h"
#include "gumps/InputControlGump.h"
#include "gumps/Macros.h"
#include "gumps/ServerWindowLimits.h"
#include "gumps/MouseManager.h"
#include "gumps/TextManager.h"
#include "gumps/ToggleControlGump.h"
#include "gumps/WindowClicks.h"
#include "login/ButtonCallbacks.h"
#include "login/IconSlots.h"
#include "login/SkillNames.h"
#include "net/HandlerSeams.h"
#include "net/PacketBuilders.h"
#include "net/StatusHandlers.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "render/Blitters.h"
#include "render/FontManager.h"
#include "render/Surfaces.h"
#include "windows/SkillGroups.h"
#include "windows/SkillStateButton.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

namespace {

constexpr int kWideBaseArt = 8000, kBaseArt = 2080, kUpArt = 2084, kDownArt = 2085, kOpenArrowArt = 2086,
              kClosedArrowArt = 2087, kThumbArt = 2088, kRuleArt = 2091, kMinimizeArt = 2093, kResizeArt = 2094,
              kResizePressedArt = 2095, kOrnamentArt = 2100, kDottedRuleArt = 2101, kLowerOrnamentArt = 2102,
              kUseArt = 2103, kUsePressedArt = 2104, kMinimizedArt = 2105, kNewGroupArt = 2106, kCheckOffArt = 210,
              kCheckOnArt = 211;
constexpr int kDefaultWidth = 345, kHeight = 300;
constexpr int kHeaderFont = 6, kSkillFont = 9, kSkillHue = 648, kTotalFont = 3, kTotalHue = 101;
constexpr int kCheckFont = 1, kCheckHue = 902, kMessageFont = 3;
// The pointer must go past this distance on one axis: after a press at x = 100, x = 104 is still a
// click and x = 105 starts a drag.
constexpr int kDragThreshold = 4;
constexpr int kKeyEnd = 0xE023;
constexpr std::uint8_t kUseCommand = 36;

CSkillGump* g_player = nullptr;
bool g_openOnList = false;

// A group's name field, zero-filled, takes the first characters of the text that fit a name.
void nameGroup(int group, const char* text) {
    static_assert(CSkillGump::kMaxNameChars < SkillGroups::kNameBytes, "a name leaves its field's zero");
    char* field = g_skillGroups.names[group];
    std::memset(field, 0, SkillGroups::kNameBytes);
    // A text of 20 characters keeps its first 16; the zero fill above supplies the terminator,
    // since copy adds none.
    const std::string_view name = std::string_view(text).substr(0, CSkillGump::kMaxNameChars);
    name.copy(field, name.size());
}

// Clamped to the table size, so that loops over positions stay within the 50 slots whatever count
// the name table holds.
int skillCount() { return std::clamp<int>(g_skillNames.count, 0, CSkillGump::kSlots); }
// Turns a position in the sorted list into the slot that indexes names, flags, values and groups.
// Mixing up the two numbers gives a valid index to the wrong skill.
int slotAt(int position) { return g_skillNames.alphabetical[position]; }
int groupOfPosition(int position) { return g_skillGroups.groupOf[slotAt(position)]; }
int artHeight(int art) { return GumpArtHeight(art); }

// The highlight's colour in the back buffer's format.
Color16 highlightColour() {
    const Color16 c = Rgb5(169 >> 3, 152 >> 3, 99 >> 3);
    return cfg::use565 ? Widen555To565(c) : c;
}

// The right and bottom edges are exclusive. The rectangle is cut to both the clip and the frame
// before a pixel is written; if nothing is left, the loop does not run or the fill count becomes
// 0.
void fillRow(FrameBitmap* frame, int left, int top, int right, int bottom, const ScreenRect& clip, Color16 colour) {
    left = std::max({left, clip.left, 0});
    top = std::max({top, clip.top, 0});
    right = std::min({right, clip.right, static_cast<int>(frame->width)});
    bottom = std::min({bottom, clip.bottom, static_cast<int>(frame->height)});
    for (int y = top; y < bottom; ++y)
        std::fill_n(frame->Pixels() + y * frame->width + std::max(left, 0), std::max(right - left, 0), colour);
}

int textWidth(int font, const char* text) {
    int w = 0, h = 0, baseline = 0;
    FontManager::GetStringExtent(font, text, w, h, baseline);
    return w;
}

// Measured on a fixed sample with a tall letter and a descending one, so the rows of a font share
// one baseline whatever text they show.
int baselineOf(int font) {
    int w = 0, h = 0, baseline = 0;
    FontManager::GetStringExtent(font, "Aq", w, h, baseline);
    return baseline;
}

// Values are kept in tenths: 755 becomes "75.5" and 1000 becomes "100.0".
void formatTenths(char (&text)[32], int tenths) { std::snprintf(text, sizeof text, "%d.%d", tenths / 10, tenths % 10); }

// The null test comes first and the live test second, so QX_VALID is applied just to pointers the
// memory manager still knows.
bool liveGump(const CGump* g) { return g && MemoryManager::isLive(g) && QX_VALID(g); }

// Button callbacks receive a plain CGump pointer; the cast is made once the window has said that
// it is a skills window, and other windows give null.
CSkillGump* skillGumpOf(CGump* g) {
    return liveGump(g) && g->IsSkillGump() ? static_cast<CSkillGump*>(g) : nullptr;
}

// A length of zero or less from a packet builder means that nothing is sent.
void sendPacket(std::span<std::uint8_t> buffer, int length) {
    if (length > 0) SendWorldPacket(buffer.first(static_cast<std::size_t>(length)));
}

// What the skills handler and the saved desktop see of the window.
class SkillWindows final : public SkillsWindow {
public:
    void ShowSkillChange(int id, int value) override { ::ShowSkillChange(id, value); }
    // Copies one entry of the shared table into the window's own tables and redraws. A window that
    // reads the shared tables needs just the redraw, but the copy keeps its own tables in step.
    void SetSkillValues(int id) override {
        CSkillGump* g = PlayerSkillGump();
        if (!g || id < 0 || id >= CSkillGump::kSlots) return;
        const SkillValue& v = g_skills.values[id];
        g->SetSkillValues(id, v.value, v.base, v.lock);
        g->RefreshList();
    }
    bool GetOpenOnSkillList() override { return ::GetOpenOnSkillList(); }
    void SetOpenOnSkillList(bool open) override { ::SetOpenOnSkillList(open); }
    // The player has one window at a time: an existing one is restored if minimized and brought
    // forward, and a new one is made when none is live.
    void OpenSkillsWindow() override {
        if (CSkillGump* g = PlayerSkillGump()) {
            if (g->minimized) RestoreGump(g);
            g->BringToFront(false);
            return;
        }
        (new CSkillGump(100, 100))->AddToParent(nullptr);
    }
    void FullListArrived() override {
        CSkillGump* g = PlayerSkillGump();
        if (!g) return;
        for (int id = 0; id < CSkillGump::kSlots; ++id) {
            const SkillValue& v = g_skills.values[id];
            g->SetSkillValues(id, v.value, v.base, v.lock);
        }
        // The player's window reads the shared tables, whose locks its buttons change.
        g->SetOwnValues(false);
        // Redrawn after the switch of tables, because this also recreates the lock buttons, which
        // hold pointers into the table in use.
        g->RefreshList();
    }
    void SeparateListArrived(std::span<const SkillValue> values) override {
        // Each list opens a window of its own: a stream of them stops at the bound of its kind.
        if (!ServerWindowLimits::MayOpen(CSkillGump::kSeparateName, ServerWindowLimits::kPerKind, "HandleSkills"))
            return;
        // The false argument keeps this window from becoming the player's window and from taking
        // the saved desktop record.
        auto* g = new CSkillGump(100, 100, false);
        g->AddToParent(nullptr);
        // The constructor has already drawn the list from the shared tables. The switch to the
        // window's own tables must come before the RefreshList below, which replaces that picture
        // and the lock pointers.
        g->SetOwnValues(true);
        // Entries past the 50th are ignored, and a shorter list leaves the remaining slots at
        // zero.
        for (std::size_t id = 0; id < values.size() && id < CSkillGump::kSlots; ++id)
            g->SetSkillValues(static_cast<int>(id), values[id].value, values[id].base, values[id].lock);
        g->RefreshList();
        if (CSkillGump* own = PlayerSkillGump()) own->RefreshList();
    }
};

SkillWindows g_windows;

} // namespace

// Builds the frames and child controls first, then either applies the saved size and place or lays
// out the default list. The width comes from the wide background art when that art exists, else it
// is 345.
CSkillGump::CSkillGump(int gx, int gy, bool player)
    : CGump(gx, gy, nullptr, 2, GumpArtWidth(kWideBaseArt) > 0 ? GumpArtWidth(kWideBaseArt) : kDefaultWidth, kHeight),
      playerWindow(player) {
    name = player ? "skill gump" : kSeparateName;
    LoadSkillNames();
    const int b = artHeight(kResizeArt);
    // The list's lower edge follows the window's height, so it must be set before anything asks
    // how many rows fit; Resize computes it again by the same formula.
    listBottom = height - b - 70;
    GetGumpArtSize(kMinimizedArt, minimizedWidth, minimizedHeight);
    MakeFrame(0);
    // Frame 1 holds the minimized picture and is drawn once here; RefreshList repaints frame 0
    // alone.
    frames[1] = AllocFrameBitmap(minimizedWidth, minimizedHeight);
    DrawGumpArt(BlitSpanCopy, kMinimizedArt, 0, 0, frames[1]->Pixels(), frames[1]->width, frames[1]->height);

    auto button = [this](int bx, int by, int kind, ButtonCallback action, int normal, int pressedArt) {
        auto* g = new CButtonGump(bx, by, this, kind, 0, action, normal, pressedArt, 0);
        g->AddToParent(this);
        return g;
    };
    button(137, 0, CButtonGump::FireOnRelease, &MinimizeGump, kMinimizeArt, 0);
    button(294, 56, CButtonGump::Repeat, &SkillGumpSelectPrev, kUpArt, 0);
    button(60, height - 56, CButtonGump::FireOnRelease, &OnNewSkillGroup, kNewGroupArt, 0);
    button(294, height - b - 66, CButtonGump::Repeat, &SkillGumpSelectNext, kDownArt, 0);
    button(137, height - b - 3, CButtonGump::FireOnRelease, &ResizeSkillsWindow, kResizeArt, kResizePressedArt);
    thumb = new CThumbGump(width - 50, 72, true, height - b - 70, this, kThumbArt);
    thumb->AddToParent(this);
    showRealBox = new CToggleControlGump(200, 32, this, kCheckOffArt, kCheckOnArt, kCheckFont, kCheckHue, "Show Real",
                                         false, 0, 0);
    showRealBox->AddToParent(this);

    // The list starts at the header of group 0, which DeleteHighlightedGroup refuses to remove.
    top = Row{true, 0};
    if (playerWindow) g_player = this;
    // Another character's window gets no record and so opens with the default layout.
    const auto saved = playerWindow ? TakeRestoreRecord(DSK_SKILLS) : std::nullopt;
    if (saved) {
        if (saved->minimized) {
            minimized = 1;
            x = iconX = saved->x;
            y = iconY = saved->y;
        } else {
            x = restoreX = iconX = saved->x;
            y = restoreY = iconY = saved->y;
        }
        // A size from the file is kept to the screen: a 16-bit size could ask for a huge frame.
        Resize(std::clamp<int>(saved->width, 8, std::max(g_screenWidth, 8)),
               std::clamp<int>(saved->height, 1, std::max(g_screenHeight, 1)), 0);
        // The saved place may lie off the screen, so the window is moved after its size is known,
        // and the icon position then takes the corrected coordinates.
        BringOntoScreen();
        iconX = x;
        iconY = y;
    } else {
        SettleRows();
        RefreshList();
        PlaceThumb();
    }
    QXReport::message("CSkillGump::CSkillGump: the skills window opens.\n");
}

// A rename still open when the window closes is kept if its text is not empty. The name is written
// directly, because EndGroupNameEdit would also delete the field and redraw a window that is going
// away.
CSkillGump::~CSkillGump() {
    if (renaming && liveGump(renameField) && renameField->text[0]) {
        nameGroup(renamedGroup, renameField->text);
        SaveSkillGroups();
    }
    // Closing a separate window leaves the player's pointer as it is.
    if (g_player == this) g_player = nullptr;
    if (frames) {
        FreeFrameBitmap(frames[0], "skill frame0 pBMP");
        FreeFrameBitmap(frames[1], "skill frame1 pBMP");
        // Cleared so that FreeFrames below finds no pointer to a bitmap that is already freed.
        frames[0] = frames[1] = nullptr;
    }
    FreeFrames("skill frame pBMP", "skill framedata");
}

// ---- Values ----

void CSkillGump::SetSkillValues(int skill, int value, int baseValue, int lockState) {
    if (skill < 0 || skill >= kSlots) return;
    ownValue[skill] = static_cast<std::uint16_t>(value);
    ownBase[skill] = static_cast<std::uint16_t>(baseValue);
    ownLock[skill] = static_cast<std::uint8_t>(lockState);
}

// With "Show Real" on, the base value is shown in place of the current one, from whichever tables
// the window uses.
int CSkillGump::ShownValue(int skill) const {
    if (showReal) return BaseValue(skill);
    return ownValues ? ownValue[skill] : g_skills.values[skill].value;
}

int CSkillGump::BaseValue(int skill) const { return ownValues ? ownBase[skill] : g_skills.values[skill].base; }

// Returns a pointer into the table itself, which RebuildRowButtons hands to the lock button. After
// ownValues changes, the list must be refreshed, or the buttons keep pointing into the other
// table.
std::uint8_t* CSkillGump::LockEntry(int skill) { return ownValues ? &ownLock[skill] : &g_skills.values[skill].lock; }

// ---- Rows ----

std::vector<CSkillGump::Row> CSkillGump::ListRows() const {
    std::vector<Row> rows;
    const int n = skillCount();
    for (int g = 0; g < g_skillGroups.count; ++g) {
        rows.push_back({true, g});
        if (!expanded[g]) continue;
        for (int p = 0; p < n; ++p)
            if (groupOfPosition(p) == g) rows.push_back({false, p});
    }
    return rows;
}

// Counts the dragged skill as a member of dropGroup without touching the stored groups, so a drag
// can be followed on screen and still be undone. Over a closed group the dragged skill has no row
// at all.
std::vector<CSkillGump::Row> CSkillGump::ShownRows() const {
    const bool moving = draggedSkill >= 0 && dropGroup >= 0;
    std::vector<Row> rows;
    const int n = skillCount();
    for (int g = 0; g < g_skillGroups.count; ++g) {
        rows.push_back({true, g});
        if (!expanded[g]) continue;
        for (int p = 0; p < n; ++p)
            if ((moving && p == draggedSkill ? dropGroup : groupOfPosition(p)) == g) rows.push_back({false, p});
    }
    return rows;
}

// A row counts when 15 pixels from its top still fit above the lower border. With listTop 74 and
// listBottom 200, row 6 starts at 178 and ends at 193, within 198, while row 7 would reach 210, so
// seven rows fit.
int CSkillGump::VisibleRowCapacity() const {
    int k = 0;
    while (RowTop(k) + 15 <= listBottom - 2) ++k;
    return k;
}

std::vector<CSkillGump::Row> CSkillGump::VisibleRows() const {
    const std::vector<Row> shown = ShownRows();
    auto at = std::find(shown.begin(), shown.end(), top);
    if (at == shown.end()) {
        // The top row is the dragged skill, shown elsewhere now: the list goes on from the row after it.
        const std::vector<Row> all = ListRows();
        for (auto it = std::find(all.begin(), all.end(), top); it != all.end() && at == shown.end(); ++it)
            at = std::find(shown.begin(), shown.end(), *it);
    }
    // If no starting row was found, first equals the size of the list, count becomes 0 and the
    // result is empty.
    const auto first = static_cast<std::size_t>(at - shown.begin());
    const std::size_t count = std::min(shown.size() - first, static_cast<std::size_t>(VisibleRowCapacity()));
    return {shown.begin() + static_cast<std::ptrdiff_t>(first),
            shown.begin() + static_cast<std::ptrdiff_t>(first + count)};
}

// Counts closed groups too, since it reads the stored groups and not the rows.
int CSkillGump::SkillCountOf(int group) const {
    int n = 0;
    for (int p = 0; p < skillCount(); ++p) n += groupOfPosition(p) == group;
    return n;
}

// Must run after any change to groups, membership or open state. The top row is kept if it still
// exists; a top skill whose group was closed gives way to that group's header; otherwise the first
// row is taken. If group 0 shows three skills and group 1 closes around the top skill, the top
// becomes header 1 at scroll position 4. It neither draws nor moves the thumb: callers do both.
void CSkillGump::SettleRows() {
    const std::vector<Row> rows = ListRows();
    rowCount = static_cast<int>(rows.size());
    auto it = std::find(rows.begin(), rows.end(), top);
    if (it == rows.end() && !top.header && top.item < skillCount())
        it = std::find(rows.begin(), rows.end(), Row{true, groupOfPosition(top.item)});
    if (it == rows.end()) it = rows.begin();
    top = *it;
    scrollPosition = static_cast<int>(it - rows.begin());
}

void CSkillGump::PlaceThumb() {
    if (liveGump(thumb)) thumb->SetPosition(scrollPosition, rowCount);
}

// Finds the row from the height alone, then tests the horizontal extent of its text, so the empty
// space beside a short name is a miss. A miss keeps item at -1.
CSkillGump::Hit CSkillGump::HitTest(int px, int py) const {
    Hit hit;
    if (px < listLeft + 2 || px > listRight - 2 || py < listTop + 2 || py > listBottom - 2) return hit;
    const std::vector<Row> visible = VisibleRows();
    // The border test above keeps this difference from being negative. With listTop 74, a point at
    // y = 100 gives (100 - 76) / 17 = 1, the second row, whose top is 93.
    const auto k = static_cast<std::size_t>((py - listTop - 2) / kRowHeight);
    if (k >= visible.size()) return hit;
    const Row row = visible[k];
    const int rowTop = RowTop(static_cast<int>(k));
    if (row.header) {
        // The clickable part of a header runs from the list's left edge, which takes in the arrow,
        // to about 50 pixels past the name.
        const int right = listLeft + 2 + textWidth(kHeaderFont, g_skillGroups.names[row.item]) + 50;
        if (px > right) return hit;
        hit.header = true;
    } else {
        const int slot = slotAt(row.item);
        char text[160];
        // This text is measured and not drawn; it sets how far right a skill row reacts. A value
        // of 755 tenths counts as "75%".
        std::snprintf(text, sizeof text, "%s - %d%%", g_skillNames.names[slot], ShownValue(slot) / 10);
        // Slots with flag 2 set react 30 pixels further to the right.
        const int extra = (g_skillNames.flags[slot] & 2) ? 30 : 0;
        // The row reacts from where the name begins, which leaves the strip of the use buttons to
        // its left out of the hit.
        if (px < listLeft + 22 || px > listLeft + 22 + textWidth(kSkillFont, text) + extra) return hit;
        hit.skill = true;
    }
    hit.item = row.item;
    hit.rowTop = rowTop;
    return hit;
}

// Needs a dragged skill, since its group is looked up first. A pointer outside the list or below
// the last row gives the skill's own group, so a release there changes nothing.
int CSkillGump::DropGroupAt(int px, int py) const {
    const int own = groupOfPosition(draggedSkill);
    if (px < listLeft + 2 || px > listRight - 2 || py < listTop + 2 || py > listBottom - 2) return own;
    const std::vector<Row> visible = VisibleRows();
    const auto k = static_cast<std::size_t>((py - listTop - 2) / kRowHeight);
    if (k >= visible.size()) return own;
    const Row row = visible[k];
    if (row.header) return row.item;
    // Over the dragged skill's own preview row the current target is kept. Its stored group is
    // still the old one, and returning that would make the preview jump back under a resting
    // pointer.
    return row.item == draggedSkill ? dropGroup : groupOfPosition(row.item);
}

// ---- Drawing ----

int CSkillGump::BackgroundArt() const { return GumpArtWidth(kWideBaseArt) > 0 ? kWideBaseArt : kBaseArt; }

// Pixels left at 0 count as outside the window: IsPointInside tests for exactly that value, so the
// frame has to be cleared before the art is drawn.
void CSkillGump::DrawBackground(FrameBitmap* frame) const {
    std::fill_n(frame->Pixels(), static_cast<std::size_t>(frame->width) * frame->height, Color16{0});
    const int a = artHeight(kMinimizeArt), b = artHeight(kResizeArt);
    DrawGumpArtTiledV(BackgroundArt(), 2, frame, a - 1, b);
    const auto art = [frame](int id, int ax, int ay) {
        DrawGumpArt(BlitSpanCopy, id, ax, ay, frame->Pixels(), frame->width, frame->height);
    };
    art(kOrnamentArt, 118, a + 10);
    art(kLowerOrnamentArt, 30, height - b - 56);
    art(kRuleArt, 30, a + 36);
    art(kRuleArt, 31, height - b - 70);
}

void CSkillGump::DrawHeader(FrameBitmap* frame, int group, int rowTop) {
    const char* groupName = g_skillGroups.names[group];
    const ScreenRect list{listLeft, listTop, listRight + 1, listBottom + 1};
    const bool edited = renaming && renamedGroup == group;
    const int nameWidth = textWidth(kHeaderFont, groupName);
    // A closed group lights up as a drop target because the dragged skill cannot be shown inside
    // it; an open one shows the skill's row instead.
    const bool lit =
        group == highlightedGroup || (dragging && draggedSkill >= 0 && dropGroup == group && !expanded[group]);
    if (lit)
        fillRow(frame, listLeft + 16, rowTop, edited ? listRight - 2 : listLeft + 16 + nameWidth, rowTop + kRowHeight,
             list, highlightColour());
    // An empty group gets no arrow, which matches HandleSingleClick, where a click there does not
    // open it.
    if (SkillCountOf(group) > 0)
        DrawGumpArtClipped(BlitSpanCopy, GetGumpArt(expanded[group] ? kOpenArrowArt : kClosedArrowArt), list,
                           listLeft, rowTop - 1, frame->Pixels(), frame->width, frame->height);
    // While a group is being renamed, the input field shows its name, so neither the name nor the
    // dotted rule is painted under it.
    if (edited) return;
    const ScreenRect nameClip{listLeft, listTop, listRight - 2, listBottom + 1};
    FontManager::DrawStringBufEllips(listLeft + 16, rowTop + baselineOf(kHeaderFont), kHeaderFont, 0, groupName,
                                     frame->Pixels(), frame->width, nameClip);
    DrawGumpArtTiledH(listLeft + 16 + nameWidth + 4, rowTop + 4, kDottedRuleArt, frame,
                      ScreenRect{0, 0, listRight - 12, listBottom + 1});
}

void CSkillGump::DrawSkill(FrameBitmap* frame, int position, int rowTop) {
    const int slot = slotAt(position);
    const ScreenRect row{0, listTop, width, listBottom + 1};
    if (position == draggedSkill)
        fillRow(frame, listLeft + 22, rowTop, width - 50, rowTop + kRowHeight, row, highlightColour());
    const int baseline = rowTop + baselineOf(kSkillFont);
    FontManager::DrawStringBufEllips(listLeft + 22, baseline, kSkillFont, kSkillHue, g_skillNames.names[slot],
                                     frame->Pixels(), frame->width, ScreenRect{0, listTop, width - 90, listBottom + 1});
    char value[32];
    formatTenths(value, ShownValue(slot));
    // The value is aligned to the right so that the tenths line up: in a window 345 wide, a text
    // of 30 pixels starts at 241 and ends at 271.
    FontManager::DrawString(width - 74 - textWidth(kSkillFont, value), baseline, kSkillFont, kSkillHue, value,
                            frame->Pixels(), frame->width, row);
}

// Adds the base values of all 50 slots, whether or not their groups are open, so the "Show Real"
// box does not change the total. Bases of 1000 and 505 give "150.5".
void CSkillGump::DrawTotal(FrameBitmap* frame) const {
    int total = 0;
    for (int s = 0; s < kSlots; ++s) total += BaseValue(s);
    char text[32];
    formatTenths(text, total);
    FontManager::DrawString(width - 110, height - 42 + baselineOf(kTotalFont), kTotalFont, kTotalHue, text,
                            frame->Pixels(), frame->width, ScreenRect{0, 0, frame->width, frame->height});
}

// Deletes the buttons of the previous layout and makes new ones for the rows now visible, since
// the buttons sit at fixed pixel heights and belong to particular slots. It runs on each refresh,
// so no other code should keep a pointer to a row button.
void CSkillGump::RebuildRowButtons(const std::vector<Row>& visible) {
    for (CGump* b : rowButtons_)
        if (liveGump(b)) CGumpManager::DeleteGump(b);
    rowButtons_.clear();
    for (std::size_t k = 0; k < visible.size(); ++k) {
        if (visible[k].header) continue;
        const int slot = slotAt(visible[k].item);
        const int rowTop = RowTop(static_cast<int>(k));
        // The button gets the current lock state and the address of its table entry; the last
        // argument is true for a window that is not the player's.
        auto* lock = new SkillStateButton(slot, *LockEntry(slot), LockEntry(slot), !playerWindow);
        lock->x = listRight + 24;
        lock->y = rowTop;
        lock->AddToParent(this);
        rowButtons_.push_back(lock);
        // Flag 1 marks a skill that gets a use button as well as its lock.
        if (!(g_skillNames.flags[slot] & 1)) continue;
        auto* use = new CButtonGump(listLeft + 8, rowTop + 1, this, CButtonGump::FireOnRelease, 0, &OnUseSkillButton,
                                    kUseArt, kUsePressedArt, 0);
        // The button carries the slot and not the sorted position, because the use request is made
        // from a slot number.
        use->buttonId = slot;
        use->reportId = 1;
        use->AddToParent(this);
        rowButtons_.push_back(use);
    }
}

// Repaints everything from the current state, so callers change the state first and call this
// last. The rows drawn come from VisibleRows, the same list HitTest uses, which keeps clicks and
// picture in agreement.
void CSkillGump::RefreshList() {
    FrameBitmap* frame = Frame(0);
    if (!frame) return;
    DrawBackground(frame);
    const std::vector<Row> visible = VisibleRows();
    for (std::size_t k = 0; k < visible.size(); ++k) {
        const int rowTop = RowTop(static_cast<int>(k));
        if (visible[k].header)
            DrawHeader(frame, visible[k].item, rowTop);
        else
            DrawSkill(frame, visible[k].item, rowTop);
    }
    RebuildRowButtons(visible);
    DrawTotal(frame);
}

void CSkillGump::Draw(const ScreenRect& clip) { DrawCurrentFrame(this, clip); }

// A point is inside on a non-zero pixel of the current frame or on a visible child. Children are
// asked in their own coordinates, which lets controls over blank pixels still take the mouse. A
// minimized window counts just its small picture.
bool CSkillGump::IsPointInside(int px, int py) {
    const FrameBitmap* bitmap = Frame(minimized ? 1 : 0);
    if (bitmap && px >= 0 && py >= 0 && px < bitmap->width && py < bitmap->height &&
        bitmap->Pixels()[py * bitmap->width + px] != 0)
        return true;
    if (minimized) return false;
    for (CGump* c = firstChild; liveGump(c); c = c->nextSibling)
        if (c->visible && c->IsPointInside(px - c->x, py - c->y)) return true;
    return false;
}

// ---- Scrolling ----

void CSkillGump::StepTop(int delta) {
    EndGroupNameEdit();
    const std::vector<Row> rows = ListRows();
    const auto at = std::find(rows.begin(), rows.end(), top) - rows.begin();
    const auto next = at + delta;
    if (next < 0 || next >= static_cast<std::ptrdiff_t>(rows.size())) return;
    top = rows[static_cast<std::size_t>(next)];
    scrollPosition = static_cast<int>(next);
    RefreshList();
    PlaceThumb();
}

void CSkillGump::SelectNext() { StepTop(1); }

void CSkillGump::SelectPrev() { StepTop(-1); }

// Scales the thumb's place to a row: position 50 of 200 with 30 rows gives 50 * 30 / 200 = 7. The
// thumb itself is not placed again, as its position is the input here.
void CSkillGump::OnThumbMove(int position, int range, CGump*) {
    EndGroupNameEdit();
    const std::vector<Row> rows = ListRows();
    rowCount = static_cast<int>(rows.size());
    // The product is computed in 64 bits so that it cannot overflow, and a range of zero gives the
    // first row.
    const long long n = range > 0 ? static_cast<long long>(std::max(position, 0)) * rowCount / range : 0;
    // At the far end the division gives rowCount itself, one past the last row, so the result is
    // held to rowCount - 1.
    scrollPosition = static_cast<int>(std::clamp<long long>(n, 0, std::max(rowCount - 1, 0)));
    top = rows[static_cast<std::size_t>(scrollPosition)];
    RefreshList();
}

// ---- Groups ----

void CSkillGump::NewGroup() {
    EndGroupNameEdit();
    if (g_skillGroups.count > SkillGroups::kMaxGroups - 1) {
        CGumpManager::ShowWaitingGump("Too many skill groups.", nullptr, false, false);
        return;
    }
    // The count grows before SettleRows runs, so that the new header is already a row and can be
    // kept as the top.
    const int g = g_skillGroups.count++;
    std::memset(g_skillGroups.names[g], 0, SkillGroups::kNameBytes);
    std::strcpy(g_skillGroups.names[g], "New Group");
    expanded[g] = 0;
    top = Row{true, g};
    SettleRows();
    PlaceThumb();
    RefreshList();
    SaveSkillGroups();
}

void CSkillGump::DeleteHighlightedGroup() {
    // Copied first, because EndGroupNameEdit resets highlightedGroup when a rename is under way.
    const int h = highlightedGroup;
    if (h < 0) return;
    // Group 0 receives the skills of deleted groups, so it has to stay.
    if (h == 0) {
        CGumpManager::ShowWaitingGump("Cannot delete this group.", nullptr, false, false);
        return;
    }
    EndGroupNameEdit();
    bool moved = false;
    // Closes the gap in the numbering. If group 2 of five goes, its skills move to 0, those in 3
    // and 4 become 2 and 3, and those in 0 and 1 stay. Slots without a name are renumbered too, so
    // no entry keeps a stale group.
    for (int s = 0; s < SkillGroups::kSlots; ++s) {
        int& group = g_skillGroups.groupOf[s];
        if (group == h) {
            group = 0;
            // The message at the end is given when a slot below the skill count has moved.
            moved = moved || s < skillCount();
        } else if (group > h) {
            --group;
        }
    }
    const int count = g_skillGroups.count;
    // Names and open flags shift down together with the numbers, so each remaining group keeps its
    // own.
    for (int g = h; g + 1 < count; ++g) {
        std::memcpy(g_skillGroups.names[g], g_skillGroups.names[g + 1], SkillGroups::kNameBytes);
        expanded[g] = expanded[g + 1];
    }
    std::memset(g_skillGroups.names[count - 1], 0, SkillGroups::kNameBytes);
    expanded[count - 1] = 0;
    g_skillGroups.count = count - 1;
    highlightedGroup = -1;
    SettleRows();
    // The thumb stays where it is and the top row is chosen again from its place, now measured
    // against the shorter list.
    if (liveGump(thumb))
        OnThumbMove(thumb->y - thumb->minY, thumb->maxY - thumb->minY, thumb);
    else
        RefreshList();
    SaveSkillGroups();
    if (moved) TextManager::AddSystemMessage(0, kMessageFont, "Skills moved to Miscellaneous.");
}

// ---- Renaming ----

void CSkillGump::StartRename(int group, int rowTop) {
    int w = 0, h = 0, baseline = 0;
    FontManager::GetStringExtent(kHeaderFont, "Aq", w, h, baseline);
    renameField = new CInputControlGump(listLeft + 13, rowTop - 8, this, listRight - listLeft + 1, h + 4,
                                        CInputControlGump::Text, kMaxNameChars, kHeaderFont, 0, true, false, false);
    renameField->AddToParent(this);
    renameField->SetText(g_skillGroups.names[group]);
    // Passed after the text is set, so that the key acts on the complete name.
    renameField->OnKey(kKeyEnd);
    CGumpManager::SetTextFocus(renameField);
    // Set before the refresh, so DrawHeader already leaves the name to the field.
    renaming = true;
    renamedGroup = group;
    RefreshList();
}

// Called at the start of actions that move rows or change groups; it returns at once when no
// rename is open. Otherwise it also clears the highlight, redraws and saves, so callers must not
// rely on highlightedGroup afterwards.
void CSkillGump::EndGroupNameEdit() {
    if (!renaming) return;
    if (liveGump(renameField)) {
        // An empty text leaves the old name, and the group number is checked against the current
        // count before it is used as an index.
        if (renameField->text[0] && renamedGroup >= 0 && renamedGroup < g_skillGroups.count) {
            nameGroup(renamedGroup, renameField->text);
        }
        CGumpManager::DeleteGump(renameField);
    }
    // The rename state is cleared before the redraw, or the header would still be drawn without
    // its name.
    renameField = nullptr;
    renaming = false;
    renamedGroup = -1;
    highlightedGroup = -1;
    RefreshList();
    SaveSkillGroups();
}

void CSkillGump::OnEnterKey() { EndGroupNameEdit(); }

void CSkillGump::OnKey(int key) {
    if (key == kDeleteKey) DeleteHighlightedGroup();
}

void CSkillGump::OnControlChanged(CGump* control) {
    if (control != showRealBox) return;
    // Flipped and not read from the box: both start off, and each change report switches this
    // once.
    showReal = !showReal;
    RefreshList();
}

// ---- Mouse ----

void CSkillGump::OnLButtonDown(int px, int py) {
    BringToFront(CGumpManager::textFocusGump == this);
    buttonDown = true;
    pressX = px;
    pressY = py;
    lastPointerY_ = py;
    if (clickState == 1) {
        clickState = 2;
    } else {
        clickState = 1;
        firstClickTime = platform::GetTickCount();
    }
    const Hit hit = minimized ? Hit{} : HitTest(px, py);
    pressedHeader = hit.header;
    pressedSkill = hit.skill;
    pressedItem = hit.item;
    pressedRowTop_ = hit.rowTop;
    // Headers act at once on release and never make a double click.
    if (pressedHeader) clickState = 0;
}

// A press on a skill drags that skill; a press elsewhere sets draggedSkill to -1, which
// HandleMouseDrag takes as moving the window. A press on a header does not get here, since its
// clickState is 0.
void CSkillGump::BeginDrag() {
    dragging = true;
    clickState = 0;
    EndGroupNameEdit();
    highlightedGroup = -1;
    if (pressedSkill && pressedItem >= 0) {
        draggedSkill = pressedItem;
        // The target starts as the skill's own group, so releasing at once leaves it where it was.
        dropGroup = groupOfPosition(draggedSkill);
    } else {
        draggedSkill = -1;
    }
    RefreshList();
}

void CSkillGump::HandleMouseDrag(int px, int py) {
    lastPointerY_ = py;
    if (!buttonDown) return;
    if (!dragging && clickState != 0 &&
        (std::abs(px - pressX) > kDragThreshold || std::abs(py - pressY) > kDragThreshold))
        BeginDrag();
    if (!dragging) return;
    if (draggedSkill < 0) {
        // The coordinates are relative to the window, so moving it by the offset from the press
        // point puts that point back under the pointer.
        MoveBy(px - pressX, py - pressY, true);
        return;
    }
    const int g = DropGroupAt(px, py);
    // The list is redrawn when the target group changes, not on each movement.
    if (g == dropGroup) return;
    dropGroup = g;
    RefreshList();
}

void CSkillGump::HandleMouseTick() {
    const std::uint32_t now = platform::GetTickCount();
    // The double-click time has run out: a button still held becomes a drag, a released one a
    // single click. The unsigned difference stays right when the tick counter wraps: a press at
    // 0xFFFFFFFB seen at 5 is 10 old.
    if (clickState == 1 && now - firstClickTime > platform::GetDoubleClickTime()) {
        clickState = 0;
        if (buttonDown)
            BeginDrag();
        else
            HandleSingleClick();
    }
    // The manager may tick the window twice in one update (under the mouse and holding it).
    if (!dragging || draggedSkill < 0 || now == lastScrollTick_) return;
    lastScrollTick_ = now;
    // While a skill is dragged with the pointer above or below the list, each new tick value
    // scrolls one row, even if the mouse rests.
    if (lastPointerY_ < listTop)
        SelectPrev();
    else if (lastPointerY_ > listBottom)
        SelectNext();
}

void CSkillGump::DropDraggedSkill() {
    const int slot = slotAt(draggedSkill);
    // If the dragged skill is the top row, a neighbour takes its place before the group changes,
    // the next row or else the one before. Otherwise the view would follow the skill to its new
    // group.
    if (top == Row{false, draggedSkill}) {
        const std::vector<Row> rows = ListRows();
        const auto at = std::find(rows.begin(), rows.end(), top);
        if (at != rows.end() && at + 1 != rows.end())
            top = *(at + 1);
        else if (at != rows.begin() && at != rows.end())
            top = *(at - 1);
    }
    g_skillGroups.groupOf[slot] = dropGroup;
    SettleRows();
}

// Ends a drag, a double click or a header click. A first press on anything else stays in
// clickState 1 and is carried out by HandleMouseTick once the double-click time has passed.
void CSkillGump::OnLButtonUp(int, int) {
    buttonDown = false;
    if (dragging) {
        dragging = false;
        clickState = 0;
        const bool drop = draggedSkill >= 0 && dropGroup >= 0;
        if (drop) DropDraggedSkill();
        // The drag state is reset after the drop has used it and before the redraw, so ShownRows
        // goes back to the stored groups.
        draggedSkill = -1;
        dropGroup = -2;
        if (drop) SaveSkillGroups();
        RefreshList();
        PlaceThumb();
    } else if (clickState == 2) {
        clickState = 0;
        if (minimized) RestoreGump(this);
    } else if (clickState == 0) {
        HandleSingleClick();
    }
    MouseManager::SetCapture(nullptr);
}

// On a header, the arrow side opens or closes the group, a first click on the name highlights it
// and a second one starts a rename. A click elsewhere ends the rename and clears the highlight.
void CSkillGump::HandleSingleClick() {
    if (minimized) return;
    if (pressedHeader && pressedItem >= 0 && pressedItem < g_skillGroups.count) {
        const int g = pressedItem;
        // With listLeft at 28, presses up to x = 48 count as the arrow.
        if (pressX <= listLeft + 20) {
            EndGroupNameEdit();
            highlightedGroup = -1;
            if (SkillCountOf(g) > 0) {
                expanded[g] = !expanded[g];
                SettleRows();
                PlaceThumb();
            }
            RefreshList();
            return;
        }
        // If a rename was open, this clears the highlight, so a click on the same name then
        // highlights it again and does not reopen the field.
        EndGroupNameEdit();
        if (g == highlightedGroup) {
            StartRename(g, pressedRowTop_);
            return;
        }
        highlightedGroup = g;
        // The window takes the text focus so that the Delete key reaches OnKey.
        CGumpManager::SetTextFocus(this);
        RefreshList();
        return;
    }
    EndGroupNameEdit();
    highlightedGroup = -1;
    RefreshList();
}

void CSkillGump::OnRButtonUp(int, int) { CloseOnRightRelease(this); }

// ---- Size ----

void CSkillGump::Resize(int newWidth, int newHeight, int) {
    // Rounded up to a multiple of 8: 345 becomes 352, and 352 stays.
    newWidth = (newWidth + 7) & ~7;
    // The rename field and the rows' buttons are placed again with the rows.
    MoveChildrenOnResize(*this, thumb, newWidth - width, newHeight - height, [this](const CGump* child) {
        return child == renameField || std::find(rowButtons_.begin(), rowButtons_.end(), child) != rowButtons_.end();
    });
    width = newWidth;
    height = newHeight;
    stride = (width + 7) & ~7;
    // Frame 0 has the old size, so it is freed and made again before the redraw; the minimized
    // picture in frame 1 does not depend on the size.
    FreeFrameBitmap(frames[0], "skill frame0 pBMP");
    frames[0] = nullptr;
    MakeFrame(0);
    // The row capacity depends on this edge, so it is set before the rows are drawn.
    listBottom = height - artHeight(kResizeArt) - 70;
    SettleRows();
    RefreshList();
    PlaceThumb();
}

// ---- The program's side ----

CSkillGump* PlayerSkillGump() { return liveGump(g_player) ? g_player : nullptr; }

void SetOpenOnSkillList(bool flag) { g_openOnList = flag; }

bool GetOpenOnSkillList() { return g_openOnList; }

int LastSkillUsed() { return MacroState().lastSkill; }

void SkillGumpSelectNext(CGump* window) {
    if (CSkillGump* g = skillGumpOf(window)) g->SelectNext();
}

void SkillGumpSelectPrev(CGump* window) {
    if (CSkillGump* g = skillGumpOf(window)) g->SelectPrev();
}

void OnNewSkillGroup(CGump* window) {
    if (CSkillGump* g = skillGumpOf(window)) g->NewGroup();
}

void OnUseSkillButton(CGump* window) {
    if (!liveGump(window)) return;
    const int skill = window->rememberedButtonId;
    char text[16];
    // The request text is the slot number and a zero, so slot 12 gives "12 0".
    std::snprintf(text, sizeof text, "%d %d", skill, 0);
    std::uint8_t packet[32];
    sendPacket(packet, BuildTextCommand(packet, kUseCommand, text));
    MacroState().lastSkill = skill;
}

// Connects the window to the skills handler and the desktop's load and save hooks, then fills the
// shared groups, which the rows of each skills window are built from.
void RegisterSkillGump() {
    SetSkillsWindow(&g_windows);
    DesktopWindows& hooks = GetDesktopWindows();
    hooks.skillsWindow = []() -> CGump* { return PlayerSkillGump(); };
    hooks.loadSkillGroups = [] { LoadSkillGroups(); };
    hooks.saveSkillGroups = [] { SaveSkillGroups(); };
    // Without the file manager (a bare gump manager) there is no file to read.
    if (FileManager::started())
        LoadSkillGroups();
    else
        g_skillGroups = DefaultSkillGroups();
}

// Detaches the skills handler alone; the desktop hooks set by RegisterSkillGump stay in place.
void UnregisterSkillGump() { SetSkillsWindow(nullptr); }
