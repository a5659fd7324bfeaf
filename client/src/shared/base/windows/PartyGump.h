#pragma once
// The party manifest: the ten member slots with their tell buttons, the leader's kick and
// add-member buttons, messaging and leaving the party, and the loot permission box. Frame 0 holds
// the window and its member rows, frame 1 the texts that follow the leader flag and the loot box.
#include "gumps/Gump.h"
#include "windows/GameWindow.h"

#include <array>
#include <cstdint>

class CButtonGump;
class CToggleControlGump;

class PartyGump : public CGump {
public:
    static constexpr int kFrameWidth = 450, kHeight = 480;
    static constexpr int kFrameArt = 2600, kRowArt = 1141, kLeftArt = 202, kRightArt = 203;
    static constexpr int kFont = 2, kTitleFont = 1, kHue = 902;
    static constexpr int kRowTop = 50, kRowStep = 25;
    static constexpr int kNameChars = 30;
    // Button ids.
    static constexpr int kTell = 10, kKick = 20, kAddMember = 50, kMessage = 60, kLeave = 70, kCancel = 98, kOk = 99;

    // Centred on the screen and linked at top level.
    PartyGump();
    ~PartyGump() override;

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override { return FramePixelHit(*this, x, y); }
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseDrag(int x, int y) override;
    void OnButtonPressed(int id) override;
    bool IsPartyGump() const override { return true; }

    // The leader's buttons; the add functions do nothing unless the player leads.
    void AddKickButtons();
    void RemoveKickButtons();
    void AddAddMemberButton();
    void RemoveAddMemberButton();
    // Frame 1 cleared: the next draw writes its texts anew.
    void ClearOverlay();

    std::uint8_t lootAtOpening = 1;
    std::int32_t moving = 0;
    ClickTiming click;
    CToggleControlGump* lootBox = nullptr;
    std::array<CButtonGump*, 10> kickButtons{};
    CButtonGump* addMemberButton = nullptr;

private:
    CButtonGump* AddButton(int x, int y, int art, int pressedArt, int hoverArt, int id);
    void DrawFrame();
    void DrawRows();
    void DrawTexts();
    void Tell(int slot);
    void Kick(int slot);
    void MessageParty();
    void Leave();
    void Accept();
};

// The one party window, or null.
extern PartyGump* g_pPartyGump;

// Brings the party window to the front, or opens it with the loot state at opening.
void OpenPartyGump();
