#pragma once
// The professions of character creation, read from "prof.txt": records of "Begin" ... "End"
// blocks, linked into a tree of categories by their children's names; and the screen that shows them.
#include "gumps/InputControlGump.h"
#include "gumps/ScrollChoiceGump.h"
#include "login/NotifyTarget.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ProfessionRecord {
    static constexpr std::size_t kMaxText = 127;

    struct Skill {
        std::int16_t id = 0; // -1: a key that names no skill
        std::int16_t value = 0;
    };

    std::string name;     // the key categories list their children by, matched ignoring case
    std::string trueName; // the quoted display name; kept, not shown
    std::int32_t desc = 0;
    std::int32_t gump = 0; // the picture; gump + 1 pressed
    std::uint8_t isCategory = 0;
    std::uint8_t topLevel = 0;
    std::int16_t str = 0, dex = 0, intel = 0;
    std::vector<Skill> skills;
    std::vector<std::string> children;
    // Position in the list of the category that lists this one last; -1 on the first level.
    int parent = -1;
};

// In the order of the blocks' "End" lines.
using ProfessionList = std::vector<ProfessionRecord>;

class HTMLBox;
class ProfessionButton;
class SimpleButton;
class SkillChoiceField;
class SkillChoiceGump;
class SliderGroup;
class SliderGump;

// True after the free choice was taken; cleared whenever a level or a profession is shown.
extern bool customProfession;

// The profession, statistics and skills screen of character creation. It owns its list of
// professions, the two slider groups and the skill list.
class ProfessionGump : public CGump, public NotifyTarget {
public:
    static constexpr int kNoSkill = -1;

    // Its creators keep it in g_pProfessionGump and add it at top level; the destructor clears it.
    ProfessionGump();
    ~ProfessionGump() override;

    // Replaces list by the records of "prof.txt"; a missing file leaves it empty.
    static void LoadProfessions(ProfessionList& list);
    // Gives every record the category that lists it last.
    static void LinkProfessions(ProfessionList& list);

    void Render();
    // A level (null: the first) or a profession's values.
    void ShowProfession(const ProfessionRecord* record);
    // The text of a "professn" entry with its description (-1: the introduction); empty without one.
    static std::u16string BuildDescription(int number);
    void ShowDescription();
    void OnProfessionButton(ProfessionButton* button);
    void OnNotify(std::int32_t code) override;
    void ApplyChoices();
    // Next's check: the skill rows are pairwise different.
    bool SkillRowsUnique() const;

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int, int) override { return true; }
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;

    // The record at an index of professions, or null.
    const ProfessionRecord* Record(int index) const;

    HTMLBox* descriptionBox = nullptr;
    SkillChoiceGump* skillList = nullptr;
    std::int32_t skillRowBeingChosen = 0;
    SimpleButton* upButton = nullptr;
    SkillChoiceField* skillFields[3] = {};
    SliderGroup* statGroup = nullptr;
    SliderGump* statSliders[3] = {};
    SliderGroup* skillGroup = nullptr;
    SliderGump* skillSliders[3] = {};
    // kNoSkill for a row of the free choice not picked yet, or past a profession's short list.
    std::int32_t chosenSkills[3] = {};
    std::uint8_t showingValues = 0;
    // Index into professions; -1 on the first level.
    std::int32_t currentProfession = -1;
    ProfessionList professions;
    std::vector<ProfessionButton*> professionButtons;

private:
    void DeleteProfessionButtons();
    void AddProfessionButton(int record);
    void ShowValues(bool shown);
};

// A picture button of a profession, a category or (record -1) the free choice.
class ProfessionButton : public CGump {
public:
    ProfessionButton(ProfessionGump* owner, int record);
    ~ProfessionButton() override;

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void Redraw();

    ProfessionGump* ownerScreen = nullptr;
    std::int32_t profession = -1;
    std::uint8_t pressed = 0;
};

// A skill row's field: "Click here" or the skill's name; a release tells the screen its code.
class SkillChoiceField : public CHoverInputControlGump {
public:
    SkillChoiceField(int x, int y, CGump* parent, NotifyTarget* callback, std::int32_t code);
    ~SkillChoiceField() override;

    void OnLButtonDown(int, int) override {}
    void OnLButtonUp(int x, int y) override;

    NotifyTarget* callback = nullptr;
    std::int32_t code = 0;
};

// The list of skills to pick from: a scrolling list without sort buttons.
class SkillChoiceGump : public CScrollChoiceGump {
public:
    SkillChoiceGump(CGump* owner, NotifyTarget* callback, int frameArt, int width, int height, std::int32_t code);
    ~SkillChoiceGump() override;

    void Draw(const ScreenRect& clip) override;
    void ChooseAt(int x, int y) override { OnRowClicked(x, y); }
    void OnRowClicked(int x, int y);

    NotifyTarget* callback = nullptr;
    std::int32_t code = 0;
    std::int32_t chosenRow = -1;
};

// Button actions of the screen.
void OnProfessionNext(CGump* screen);
void OnProfessionBack(CGump* screen);

// False for the skills no new character may start with.
bool IsSkillAllowedAtCreation(SkillId skill);

// The skill id 0 .. 48 of a one-word skill key (any letter case), -1 when no skill has the key.
int SkillIdFromKey(std::string_view key);
