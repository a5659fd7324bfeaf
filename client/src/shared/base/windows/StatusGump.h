#pragma once
// A mobile's status: the full status window (the player's only) and its small form, the health bar.
// Bars of party members have their own look and two spell buttons; bars dragged against each other
// snap into groups that move and close together; a pet's bar holds a field that renames it.
#include "gumps/Gump.h"
#include "windows/GameWindow.h"

#include <cstdint>
#include <vector>

class CInputControlGump;
class CMobile;
class CButtonGump;
struct StatusRecord;

// The values a status window shows, as the status packets give them.
struct StatusValues {
    char name[31] = {};
    std::uint8_t sex = 0;
    std::uint16_t strength = 0, dexterity = 0, intelligence = 0;
    std::uint16_t hits = 0, maxHits = 0;
    std::uint16_t stamina = 0, maxStamina = 0;
    std::uint16_t mana = 0, maxMana = 0;
    std::uint32_t gold = 0;
    std::uint16_t armour = 0, weight = 0;
};

class CStatusGump : public CGump {
public:
    static constexpr int kGumpId = 8;
    static constexpr int kFullArt = 2050, kPlayerBarArt = 2051, kOtherBarArt = 2052;
    static constexpr int kBarBackArt = 2053, kBarFillArt = 2054, kWarBarArt = 2055;
    static constexpr int kPoisonFillArt = 2056, kHealthFillArt2 = 2057;
    static constexpr int kPartyBackArt = 40, kPartyFillArt = 41;
    static constexpr int kSpellArt1 = 2360, kSpellArt2 = 2361, kSpellPressedArt = 2362;
    static constexpr int kBarWidth = 109;
    static constexpr int kMaxOtherWindows = 8;
    // A party spell answers only a target request that comes this soon after its button.
    static constexpr std::uint32_t kPartySpellWindowMs = 5000;
    enum Side : std::uint8_t { None = 0, Right = 1, Left = 2, Below = 4, Above = 8 };

    // barForm makes it a health bar; the caller links it at top level.
    CStatusGump(CObj* owner, bool barForm);
    ~CStatusGump() override;

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseMove(int x, int y) override;
    void HandleMouseDrag(int x, int y) override;
    void HandleMouseTick() override;
    void OnEnterKey() override;
    void OnButtonPressed(int id) override;
    bool IsStatusGump() const override { return true; }

    // The party spell buttons when the owner is a party member (once), then a redraw.
    void AddButtons();
    // The four flags are not read; callers pass 1 or 0.
    void Redraw(int a = 1, int b = 1, int c = 1, int d = 1);
    // The rename field over the name (made once); the window's own name is emptied.
    void OpenNameEntry();
    // The record of a status packet.
    void TakeRecord(const StatusRecord& record);

    // Bar widths and heights of this window and of another, for snapping.
    int BarWidth() const { return minimizedWidth; }
    int BarHeight() const { return minimizedHeight; }
    // The side of other this window at (px, py) would dock on; None when too far or taken.
    Side SnapSide(int px, int py, const CStatusGump& other) const;
    // Leaves the group: links to and from it are cleared; a group of one dissolves.
    void LeaveGroup();
    bool Grouped() const { return groupHead != nullptr; }
    // The members of its group from the head, or itself alone.
    std::vector<CStatusGump*> GroupMembers();

    StatusValues record;
    std::int32_t needsRedraw = 1;
    CButtonGump* partyButtons[2] = {};
    ClickTiming click;
    CStatusGump* groupHead = nullptr;
    CStatusGump* nextInGroup = nullptr;
    CStatusGump* snapTarget = nullptr;
    CStatusGump* leftNeighbour = nullptr;
    CStatusGump* rightNeighbour = nullptr;
    CStatusGump* upperNeighbour = nullptr;
    CStatusGump* lowerNeighbour = nullptr;
    CInputControlGump* nameEntry = nullptr;
    std::uint8_t snapSide = None;
    std::uint8_t partySpellPending = 0;
    std::uint32_t partySpellTime = 0;

    // The open windows of mobiles other than the player, oldest first.
    static const std::vector<CStatusGump*>& OtherWindows();
    // Every top-level status window of the owner, front to back.
    static std::vector<CStatusGump*> WindowsOf(const CObj* owner);
    // Every top-level status window is redrawn (before presenting).
    static void RedrawAll();

private:
    bool PartyMember() const;
    bool OwnerIsPlayer() const;
    CMobile* OwnerMobile() const;
    void AnswerPartyTarget();
    void DrawBarBackground();
    void DrawBars();
    void DrawTexts(int baseline);
    void DrawName(int baseline);
    void Bar(int bx, int by, int value, int maximum, int fillArt, int hueEntry, bool party);
    void Dock();
    void FindSnap();
    void DoubleClick();
    void Front();
};

// The window clamps a grouped status window's move by its group as it stands (right, then left;
// down, then up). False (dx, dy untouched) for any other gump.
bool ClampStatusGroupMove(const CGump* gump, int& dx, int& dy);
// Whether the world keeps a status window open when its mobile leaves (the player, party members).
bool KeepStatusGump(CGump* gump, bool statusStays);
// Redraws every status window of the mobile.
void RedrawStatusGumpsOf(const CObj* owner);

// Registers the opener of gump 8 and installs the status packets' windows.
void RegisterStatusGump();
