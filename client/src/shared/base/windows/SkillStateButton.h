#pragma once
// The lock button of a skill row: its art shows the skill's lock state (rising, falling, locked)
// and a click moves the state on and tells the server. And the report of a changed skill.
#include "login/SimpleButton.h"

#include <cstdint>

class SkillStateButton : public SimpleButton {
public:
    static constexpr int kRisingArt = 2436, kFallingArt = 2438, kLockedArt = 2092;

    // Writes lockState into lock (the skill's entry of the shared table, or of a window's own one)
    // and follows that entry from then on. A read-only button only shows it: another character's
    // locks are not the player's to change.
    SkillStateButton(int skill, int lockState, std::uint8_t* lock, bool readOnly);
    ~SkillStateButton() override;

    void Draw(const ScreenRect& clip) override;
    void OnLButtonUp(int x, int y) override;
    bool IsClosable() const override { return false; }
    bool IsSkillStateButton() const override { return true; }

    // Takes the art of the current state and redraws the picture.
    void Refresh();
    // The art of a lock state; 0 for a state outside 0 to 2.
    static int StateArtOf(int state);

    int skill = 0;

private:
    void ReadArt();

    std::uint8_t* lock_;
    bool readOnly_;
};

// The message of a single-skill update, before the new value (tenths) is stored: changes add up per
// skill until they reach SkillReportDiff, and the one that reaches it is reported.
void ShowSkillChange(int skill, int newValue);
// Every skill's sum back to 0.
void ResetSkillChangeSums();
