#pragma once
// The skills window: the skills listed alphabetically inside the player's skill groups, which open
// and close like folders, are renamed in place, take skills dragged onto them and go with the
// Delete key. Each skill row has its lock button and, for a usable skill, a use button.
#include "gumps/Gump.h"

#include <cstdint>
#include <vector>

class CInputControlGump;
class CThumbGump;
class CToggleControlGump;
class SkillStateButton;

class CSkillGump : public CGump {
public:
    static constexpr int kSlots = 50, kRowHeight = 17, kMaxNameChars = 16;
    static constexpr int kDeleteKey = 0xE02E;
    // The name of a window of another's skills (the player's own is "skill gump").
    static constexpr const char* kSeparateName = "separate skill gump";

    // A row of the list: a group header (item = group) or a skill (item = sorted position).
    struct Row {
        bool header = true;
        int item = 0;
        bool operator==(const Row&) const = default;
    };
    // What lies under a point of the list.
    struct Hit {
        bool header = false, skill = false;
        int item = -1;
        int rowTop = 0;
    };

    // The player's window takes the saved desktop's skills record; another character's does not.
    CSkillGump(int x, int y, bool playerWindow = true);
    ~CSkillGump() override;

    // Background, rows, row buttons and the total.
    void RefreshList();
    // One skill of the window's own tables (value and base in tenths); a skill of 50 or more is ignored.
    void SetSkillValues(int skill, int value, int baseValue, int lockState);
    // The window shows its own tables instead of the shared ones.
    void SetOwnValues(bool flag) { ownValues = flag; }

    // The rows of the whole list (no drag applied) and the rows as drawn (with the dragged skill
    // shown in its drop group).
    std::vector<Row> ListRows() const;
    std::vector<Row> ShownRows() const;
    // The shown rows from the top that fit the list.
    std::vector<Row> VisibleRows() const;
    int VisibleRowCapacity() const;
    // Row k of the visible list begins at this y.
    int RowTop(int k) const { return listTop + 2 + kRowHeight * k; }
    Hit HitTest(int x, int y) const;

    // The row after (or before) the top one becomes the top; a rename is committed first.
    void SelectNext();
    void SelectPrev();
    void NewGroup();
    // The Delete key's action on the highlighted group.
    void DeleteHighlightedGroup();
    // Ends a rename under way; the text becomes the name unless it is empty.
    void EndGroupNameEdit();
    // The shown value, the base value and the lock state of a skill slot from the tables in use.
    int ShownValue(int skill) const;
    int BaseValue(int skill) const;
    std::uint8_t* LockEntry(int skill);

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseDrag(int x, int y) override;
    void HandleMouseTick() override;
    void OnThumbMove(int position, int range, CGump* thumb) override;
    void Resize(int newWidth, int newHeight, int flag) override;
    void OnKey(int key) override;
    void OnControlChanged(CGump* control) override;
    void OnEnterKey() override;
    bool IsDropTarget() const override { return true; }
    bool IsColorKeyed() const override { return true; }
    bool IsClosable() const override { return true; }
    bool IsSkillGump() const override { return true; }

    CThumbGump* thumb = nullptr;
    CInputControlGump* renameField = nullptr;
    CToggleControlGump* showRealBox = nullptr;
    int listLeft = 28, listTop = 74, listRight = 255, listBottom = 0;
    Row top;
    int expanded[12] = {};
    bool pressedHeader = false, pressedSkill = false;
    int pressedItem = -1;
    bool renaming = false;
    int renamedGroup = -1;
    int draggedSkill = -1, dropGroup = -2;
    int scrollPosition = 0, rowCount = 0;
    int highlightedGroup = -1;
    bool dragging = false, buttonDown = false;
    std::uint32_t firstClickTime = 0;
    int clickState = 0;
    bool showReal = false, ownValues = false;
    std::uint16_t ownValue[kSlots] = {}, ownBase[kSlots] = {};
    std::uint8_t ownLock[kSlots] = {};
    const bool playerWindow;

private:
    int BackgroundArt() const;
    void DrawBackground(FrameBitmap* frame) const;
    void DrawHeader(FrameBitmap* frame, int group, int rowTop);
    void DrawSkill(FrameBitmap* frame, int position, int rowTop);
    void DrawTotal(FrameBitmap* frame) const;
    void RebuildRowButtons(const std::vector<Row>& visible);
    // Row count, scroll position and a top row that is still a row of the list.
    void SettleRows();
    void PlaceThumb();
    void BeginDrag();
    void HandleSingleClick();
    void StartRename(int group, int rowTop);
    void DropDraggedSkill();
    int DropGroupAt(int x, int y) const;
    int SkillCountOf(int group) const;
    void StepTop(int delta);

    std::vector<CGump*> rowButtons_;
    int lastPointerY_ = 0;
    int pressedRowTop_ = 0;
    std::uint32_t lastScrollTick_ = 0;
};

// The player's own skills window, or null.
CSkillGump* PlayerSkillGump();
// The program-wide flag: the next full skill list opens the window.
void SetOpenOnSkillList(bool flag);
bool GetOpenOnSkillList();
// The skill last used, from a skills window or a macro (-1 none); the macros' "LastSkill" repeats it.
int LastSkillUsed();

// Button actions (called with the skills window).
void SkillGumpSelectNext(CGump* window);
void SkillGumpSelectPrev(CGump* window);
void OnNewSkillGroup(CGump* window);
// Sends the use request of the skill the pressed button carries.
void OnUseSkillButton(CGump* window);

// Installs the window behind the skills handler and the saved desktop, and loads the groups.
void RegisterSkillGump();
void UnregisterSkillGump();
