#pragma once
// The action lines of the options window's macro page: a scrolling column of lines, each an action
// choice with, by the action, a choice argument (direction, panel, skill, spell or hand) or a text.
#include "gumps/Gump.h"
#include "gumps/WindowClicks.h"

#include <cstdint>
#include <string>
#include <vector>

class CButtonGump;
class CInputControlGump;

// The command field's value that removes its line.
constexpr int kMacroNoneChoice = 99;

// What a choice argument of an action shows for a value; empty for a value it has no name for.
std::string MacroArgumentText(int action, int value);
// Whether an action takes a text, respectively a choice argument.
bool MacroTakesText(int action);
bool MacroTakesChoice(int action);

class CMacroCmdGump : public CGump {
public:
    static constexpr int kWidth = 270, kHeight = 26;

    CMacroCmdGump(int x, int y, int width, int height, int action, int value, const char* text);
    ~CMacroCmdGump() override;

    // Replaces the argument fields by the ones the command field's action takes.
    void BuildArgument();
    // The pop-up list of a field's choices under the field.
    void OpenChoices(CInputControlGump* field);

    int Action() const;

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void OnControlChanged(CGump* control) override;
    void OnChoiceControlClicked(CGump* control) override;
    bool IsMacroCmdGump() const override { return true; }

    std::int32_t pressed = 0;
    CInputControlGump* commandField = nullptr;
    CInputControlGump* choiceField = nullptr;
    CInputControlGump* textField = nullptr;

private:
    void DropField(CInputControlGump*& field);
};

class CMacroListGump : public CGump {
public:
    static constexpr int kLineStep = 26, kFirstLineY = 14;

    CMacroListGump(int x, int y, int width, int height, int art, int maximumLines);
    ~CMacroListGump() override;

    void AddLine(int action, int value, const char* text);
    void RemoveLine(CMacroCmdGump* line);
    // Every line goes and both arrows hide.
    void Clear();
    void ScrollUp();
    void ScrollDown();

    // The lines in the order they were made, which is top to bottom.
    const std::vector<CMacroCmdGump*>& Lines() const { return lines; }

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseDrag(int x, int y) override;
    void HandleMouseTick() override;
    void OnControlChanged(CGump* control) override;

    CButtonGump* scrollUpButton = nullptr;
    CButtonGump* scrollDownButton = nullptr;
    std::int32_t maxLines = 0;
    ListPress mouse;

private:
    bool Shows(int lineY) const { return lineY > 0 && lineY + kLineStep < height; }
    void MoveLines(int dy);

    std::vector<CMacroCmdGump*> lines;
};

void OnMacroListScrollUp(CGump* list);
void OnMacroListScrollDown(CGump* list);
