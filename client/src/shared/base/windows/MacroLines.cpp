/*
 * Shows a macro as a scrolling list of lines, each a command field with an optional text or choice
 * argument beside it. Clicking a choice field opens a pop-up list aimed at that field; a change
 * arrives at the line's OnControlChanged, which rebuilds the argument or removes the line, and
 * then at the list, which notifies its own parent. Edits and removals keep an empty line at the
 * end for the next command as long as there is room. The lines are child gumps that the list also
 * holds by pointer, so deleting one must go with taking it out of lines.
 */
#include "windows/MacroLines.h"

#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/InputControlGump.h"
#include "gumps/ListBoxGump.h"
#include "gumps/Macros.h"
#include "gumps/MouseManager.h"
#include "login/SkillNames.h"
#include "windows/SpellTables.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr int kFont = 1, kHue = 902;
constexpr int kCommandArt = 2445, kArgumentArt = 2446, kPopupArt = 2485;
constexpr int kChoiceLength = 16, kTextLength = 80;
constexpr int kUpArt = 2435, kDownArt = 2437;
constexpr int kPopupRows = 10;
// The pop-up grows a row per entry from this height.
constexpr int kPopupPad = 4;

// A walk value is the index into this table, so 2 reads "NE (right)"; the order can't change
// without changing what stored macros mean.
constexpr std::array<const char*, kMacroDirections> kDirectionChoices{
    "NW (top)", "N (topright)", "NE (right)", "E (bottomright)",
    "SE (bottom)", "S (bottomleft)", "SW (left)", "W (topleft)",
};

int skillCount() { return std::clamp<int>(g_skillNames.count, 0, SkillNameTable::kSlots); }
bool usableSkill(int skill) { return skill >= 0 && skill < skillCount() && (g_skillNames.flags[skill] & 1) != 0; }

// The skill a stored value is shown as: the first usable one at or after it, or -1.
int shownSkill(int value) {
    for (int s = value; s >= 0 && s < skillCount(); ++s)
        if (usableSkill(s)) return s;
    return -1;
}

bool isPanelAction(int action) { return action >= MacroOpen && action <= MacroMaximize; }

// A hidden repeating arrow of the list, art + 1 under the mouse.
CButtonGump* arrow(CGump* list, int x, int y, int art, ButtonCallback callback) {
    auto* b = new CButtonGump(x, y, list, CButtonGump::Repeat, 0, callback, art, art, 0);
    b->hoverArt = art + 1;
    b->visible = 0;
    b->AddToParent(list);
    return b;
}

CInputControlGump* field(CGump* line, int x, int art, int kind, int most, bool editable) {
    auto* f = new CInputControlGump(x, 4, line, art, 0, kind, most, kFont, kHue, editable, !editable, 0);
    f->marginY = 4;
    if (editable) f->marginX = 10;
    f->Render();
    f->AddToParent(line);
    return f;
}

// Walks up from the focused gump, so a line counts as holding the focus when one of its fields has
// it.
bool holdsTextFocus(const CGump* gump) {
    for (const CGump* g = CGumpManager::textFocusGump; g && MemoryManager::isLive(g); g = g->parent)
        if (g == gump) return true;
    return false;
}

} // namespace

bool MacroTakesText(int action) {
    return (action >= MacroSay && action <= MacroYell) || action == MacroDelay || action == MacroCommand;
}

bool MacroTakesChoice(int action) {
    return action == MacroWalk || isPanelAction(action) || action == MacroUseSkill || action == MacroCastSpell ||
           action == MacroArmDisarm;
}

// A value outside an action's range gives an empty text. For a skill the text may belong to a
// later skill than the value, as unusable ones are passed over: if 3 and 4 are unusable and 5 is
// usable, 3 reads as skill 5.
std::string MacroArgumentText(int action, int value) {
    if (action == MacroWalk)
        return value >= 0 && value < kMacroDirections ? kDirectionChoices[static_cast<std::size_t>(value)] : "";
    if (isPanelAction(action)) return MacroWindowName(value);
    if (action == MacroUseSkill) {
        const int skill = shownSkill(value);
        return skill >= 0 ? g_skillNames.names[skill] : "";
    }
    if (action == MacroCastSpell) return value >= 0 && value < kSpellCount ? SpellDisplayName(value) : "";
    if (action == MacroArmDisarm) return value == 1 ? "Left Hand" : value == 2 ? "Right Hand" : "";
    return {};
}

CMacroCmdGump::CMacroCmdGump(int gx, int gy, int w, int h, int action, int value, const char* text)
    : CGump(gx, gy, nullptr, 1, w, h) {
    name = "macro cmd gump";
    stride = w;
    MakeFrame(0);
    commandField = field(this, 4, kCommandArt, CInputControlGump::Choice, kChoiceLength, false);
    // Set before BuildArgument, which reads the action back from this field to choose the
    // argument.
    commandField->value = action;
    if (action != MacroNull) commandField->SetText(MacroActionName(action));
    BuildArgument();
    if (choiceField) {
        // Replaces the default BuildArgument put in. The stored value is kept as it is, even when
        // the text shown for a skill is a later one's.
        choiceField->value = value;
        choiceField->SetText(MacroArgumentText(action, value).c_str());
    }
    if (textField) textField->SetText(text ? text : "");
}

CMacroCmdGump::~CMacroCmdGump() { FreeFrames("macro cmd frame0 pBMP", "macro cmd framedata"); }

int CMacroCmdGump::Action() const { return commandField ? commandField->value : MacroNull; }

// Takes the member by reference to null it with the deletion. The focus is released first so that
// textFocusGump is not left on a deleted field.
void CMacroCmdGump::DropField(CInputControlGump*& f) {
    if (!f) return;
    if (CGumpManager::textFocusGump == f) CGumpManager::ReleaseTextFocus();
    CGumpManager::DeleteGump(f);
    f = nullptr;
}

// Called again when the command changes, so both old fields go first; an action that takes neither
// text nor a choice ends up with no argument field. At most one of the two exists afterwards.
void CMacroCmdGump::BuildArgument() {
    DropField(choiceField);
    DropField(textField);
    const int action = Action();
    const int ax = commandField->x + commandField->width + 4;
    if (MacroTakesText(action)) {
        textField = field(this, ax, kArgumentArt, CInputControlGump::Text, kTextLength, true);
    } else if (MacroTakesChoice(action)) {
        choiceField = field(this, ax, kArgumentArt, CInputControlGump::Choice, kChoiceLength, false);
        // The first choice; a skill's is the first usable one, and no hand is chosen.
        const int value = action == MacroUseSkill ? std::max(shownSkill(0), 0) : 0;
        choiceField->value = value;
        if (action != MacroArmDisarm) choiceField->SetText(MacroArgumentText(action, value).c_str());
    }
}

void CMacroCmdGump::OpenChoices(CInputControlGump* f) {
    if (!f || (f != commandField && f != choiceField)) return;
    const int action = Action();
    int rows = kPopupRows;
    std::vector<std::pair<int, std::string>> entries;
    if (f == commandField) {
        for (int a = MacroSay; a < kMacroActionTypes; ++a)
            if (a != MacroCommand) entries.emplace_back(a, MacroActionName(a));
        // Not an action: choosing it makes OnControlChanged remove the whole line.
        entries.emplace_back(kMacroNoneChoice, "(NONE)");
    } else if (action == MacroWalk || isPanelAction(action)) {
        rows = 0;
        const int count = action == MacroWalk ? kMacroDirections : kMacroWindowKinds;
        const bool sizing = action == MacroMinimize || action == MacroMaximize;
        for (int v = 0; v < count; ++v)
            if (!sizing || (v != WindowOverview && v != WindowMail))
                entries.emplace_back(v, MacroArgumentText(action, v));
    } else if (action == MacroUseSkill) {
        // Walks the alphabetical order but stores the skill's own number as the entry value, so
        // sorting doesn't affect what the macro keeps.
        for (int i = 0; i < skillCount(); ++i)
            if (const int s = g_skillNames.alphabetical[i]; usableSkill(s))
                entries.emplace_back(s, g_skillNames.names[s]);
    } else if (action == MacroCastSpell) {
        for (int s = 0; s < std::min(SpellNameCount(), kSpellCount); ++s) entries.emplace_back(s, SpellDisplayName(s));
    } else if (action == MacroArmDisarm) {
        entries = {{1, "Left Hand"}, {2, "Right Hand"}};
    }
    int sx = 0, sy = 0;
    GumpToScreenCoords(f, sx, sy);
    // Two pixels wider than the field on each side and one below it: a field at screen x 100 and
    // 150 wide gets a list at 98, 154 wide.
    auto* list =
        new CListBoxPopupGump(sx - 2, sy + f->height + 1, kPopupArt, f->width + 4, kPopupPad, kFont, kHue, rows);
    for (const auto& [value, text] : entries) list->AddItem(value, text.c_str());
    list->Render(-1);
    list->visible = 1;
    list->AddToParent(nullptr);
    list->targetField = f;
    // The list takes the mouse from here on; it is handed the current position at once, in its own
    // coordinates, rather than waiting for the next move.
    MouseManager::SetCapture(list);
    int mx = 0, my = 0;
    MouseManager::GetPosition(&mx, &my);
    ScreenToGumpCoords(list, mx, my);
    list->HandleMouseDrag(mx, my);
}

void CMacroCmdGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    BlitFrame(Frame(0), clip, true);
    for (CGump* child = lastChild; child && QX_VALID(child); child = child->prevSibling)
        if (child->visible) child->Draw(clip);
}

bool CMacroCmdGump::IsPointInside(int px, int py) {
    const FrameBitmap* bitmap = Frame(0);
    return bitmap && px >= 0 && py >= 0 && px < bitmap->width && py < bitmap->height;
}

void CMacroCmdGump::OnLButtonDown(int, int) {
    pressed = 1;
    if (parent) parent->BringToFront(false);
}

void CMacroCmdGump::OnLButtonUp(int, int) {
    pressed = 0;
    MouseManager::SetCapture(nullptr);
}

void CMacroCmdGump::OnRButtonUp(int px, int py) {
    if (parent) parent->OnRButtonUp(px, py);
}

void CMacroCmdGump::OnChoiceControlClicked(CGump* control) {
    if (control == commandField || control == choiceField) OpenChoices(static_cast<CInputControlGump*>(control));
}

void CMacroCmdGump::OnControlChanged(CGump* control) {
    // Removing the line deletes it: after this call, not during it.
    GumpCallbackScope scope;
    // Fetched before the removal, as the list is still needed once this line has been taken out.
    auto* list = dynamic_cast<CMacroListGump*>(parent);
    if (control == commandField && commandField->value == kMacroNoneChoice) {
        if (!list) return;
        list->RemoveLine(this);
        list->OnControlChanged(nullptr);
        return;
    }
    if (control == commandField) BuildArgument();
    if (list) list->OnControlChanged(this);
}

CMacroListGump::CMacroListGump(int gx, int gy, int w, int h, int listArt, int maximumLines)
    : CGump(gx, gy, nullptr, 1, w, h), maxLines(maximumLines) {
    name = "macro list gump";
    art = listArt;
    stride = w;
    MakeFrame(0);
    scrollUpButton = arrow(this, w - 8, 4, kUpArt, OnMacroListScrollUp);
    scrollDownButton = arrow(this, w - 8, h - 14, kDownArt, OnMacroListScrollDown);
}

CMacroListGump::~CMacroListGump() {
    // The lines go with the other children in the base destructor.
    lines.clear();
    FreeFrames("cfg frame0", "framedata for CMacroListGump");
}

// The place comes from the lowest line's y rather than the line count, because scrolling moves
// every line. A full list ignores the call.
void CMacroListGump::AddLine(int action, int value, const char* text) {
    if (static_cast<int>(lines.size()) >= maxLines) return;
    int lineY = kFirstLineY;
    if (!lines.empty())
        lineY = (*std::max_element(lines.begin(), lines.end(), [](auto* a, auto* b) { return a->y < b->y; }))->y +
                kLineStep;
    auto* line = new CMacroCmdGump(10, lineY, CMacroCmdGump::kWidth, CMacroCmdGump::kHeight, action, value, text);
    line->visible = !(lineY < 8 || lineY + kLineStep > height);
    line->AddToParent(this);
    if (!lines.empty()) scrollDownButton->visible = 1;
    lines.push_back(line);
}

void CMacroListGump::RemoveLine(CMacroCmdGump* line) {
    const auto it = std::find(lines.begin(), lines.end(), line);
    if (it == lines.end()) return;
    const CMacroCmdGump* last = lines.back();
    // An empty line has to follow the removal in two cases: the last line itself went, or the list
    // was full with its last line in use. With maxLines 10 and ten used lines, removing the third
    // leaves nine used ones, so a tenth, empty, is added.
    bool addEmpty = line == last;
    if (static_cast<int>(lines.size()) == maxLines) addEmpty = addEmpty || last->Action() != MacroNull;
    // The lines below close up; each is shown where it now fits.
    for (auto below = std::next(it); below != lines.end(); ++below) {
        (*below)->y -= kLineStep;
        (*below)->visible = Shows((*below)->y);
    }
    lines.erase(it);
    // Done while the line still exists, since the test climbs the parents from the focused field.
    if (holdsTextFocus(line)) CGumpManager::ReleaseTextFocus();
    CGumpManager::DeleteGump(line);
    if (addEmpty) AddLine(MacroNull, 0, nullptr);
}

// Leaves the list with no line at all, not even the empty one, so a caller that wants one adds it.
void CMacroListGump::Clear() {
    for (CMacroCmdGump* line : lines) {
        if (holdsTextFocus(line)) CGumpManager::ReleaseTextFocus();
        CGumpManager::DeleteGump(line);
    }
    lines.clear();
    scrollUpButton->visible = 0;
    scrollDownButton->visible = 0;
}

void CMacroListGump::MoveLines(int dy) {
    for (CMacroCmdGump* line : lines) {
        line->y += dy;
        line->visible = Shows(line->y);
    }
}

void CMacroListGump::ScrollUp() {
    // Lines scrolled off the top have a negative y. With one such line, this step brings it back
    // and the arrow goes.
    const auto above = std::count_if(lines.begin(), lines.end(), [](const CMacroCmdGump* l) { return l->y < 0; });
    if (above == 0) return;
    MoveLines(kLineStep);
    if (above == 1) scrollUpButton->visible = 0;
    scrollDownButton->visible = 1;
}

void CMacroListGump::ScrollDown() {
    // Counts the line on top and those below it. Two are needed to scroll, so the last line can't
    // leave the view; at exactly two, it ends up on top and the arrow goes.
    const auto from = std::count_if(lines.begin(), lines.end(), [](const CMacroCmdGump* l) { return l->y > 0; });
    if (from < 2) return;
    MoveLines(-kLineStep);
    if (from == 2) scrollDownButton->visible = 0;
    scrollUpButton->visible = 1;
}

void CMacroListGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    BlitFrame(Frame(0), clip, true);
    for (CGump* child = lastChild; child && QX_VALID(child); child = child->prevSibling)
        if (child->visible) child->Draw(clip);
}

bool CMacroListGump::IsPointInside(int px, int py) {
    const FrameBitmap* bitmap = Frame(0);
    return bitmap && px >= 0 && py >= 0 && px < bitmap->width && py < bitmap->height;
}

void CMacroListGump::OnLButtonDown(int px, int py) {
    CountPress(this, mouse.press, px, py);
    mouse.moved = false;
    if (parent) parent->BringToFront(false);
}

void CMacroListGump::OnLButtonUp(int, int) { ReleaseList(mouse); }

void CMacroListGump::HandleMouseDrag(int px, int py) { DragList(this, mouse, px, py); }

void CMacroListGump::HandleMouseTick() { EndClickCountOnTimeOut(mouse.press); }

void CMacroListGump::OnRButtonUp(int px, int py) {
    if (parent) parent->OnRButtonUp(px, py);
}

// A change in the last line means that it is now in use, so a new empty one follows it while there
// is room.
void CMacroListGump::OnControlChanged(CGump* control) {
    if (control && !lines.empty() && control == lines.back() && static_cast<int>(lines.size()) < maxLines)
        AddLine(MacroNull, 0, nullptr);
    if (parent) parent->OnControlChanged(this);
}

// dynamic_cast turns any other kind of gump into null, and the call then does nothing.
void OnMacroListScrollUp(CGump* g) {
    if (auto* list = g && MemoryManager::isLive(g) ? dynamic_cast<CMacroListGump*>(g) : nullptr) list->ScrollUp();
}

void OnMacroListScrollDown(CGump* g) {
    if (auto* list = g && MemoryManager::isLive(g) ? dynamic_cast<CMacroListGump*>(g) : nullptr) list->ScrollDown();
}
