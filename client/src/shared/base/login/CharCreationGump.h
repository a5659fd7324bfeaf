#pragma once
// Character creation's appearance screen: the name, the sex, hair and beard styles from drop-down
// lists, the colours from hue pickers, and a preview drawn from the body, clothes and hair arts.
// It stays alive (hidden) until the world is entered, since the creation request reads it.
#include "gumps/Gump.h"

#include <cstdint>
#include <span>

class CButtonGump;
class CHoverInputControlGump;
class CHueControl;
class CInputControlGump;
class CPanelChoiceGump;

struct StyleRow {
    const char* name;
    std::int32_t item; // 0: none
};

// "Buns", the last hair row, is offered to a female character only.
inline constexpr StyleRow HairStyles[] = {
    {"NONE", 0},       {"Short", 8251},   {"Long", 8252},  {"Pony Tail", 8253}, {"Mohawk", 8260}, {"Pageboy", 8261},
    {"Topknot", 8266}, {"Curly", 8263},   {"Receding", 8264}, {"2 Tails", 8265}, {"Buns", 8262},
};
inline constexpr StyleRow BeardStyles[] = {
    {"NONE", 0},           {"Goatee", 8256},         {"Long beard", 8254},           {"Short beard", 8255},
    {"Moustache", 8257},   {"Short beard/moustache", 8267}, {"Long beard/moustache", 8268}, {"Vandyke", 8269},
};

// The gump art that shows a hair or beard item on a body of the sex (0 male, 1 female); 0 for none.
int StylePreviewArt(int item, int sex);
// The hair rows offered to a sex: the first 10 for a male character, all 11 for a female one.
std::span<const StyleRow> OfferedHairStyles(int sex);

class CCharCreationGump : public CGump {
public:
    static constexpr int kMale = 0, kFemale = 1;

    // Its creators keep it in g_pCharCreationGump and add it at top level; the destructor clears it.
    CCharCreationGump();
    ~CCharCreationGump() override;

    void Render();
    // Opens the drop-down list of a style chooser at top level; any other control opens nothing.
    void OpenStyleList(CGump* chooser);

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void OnControlChanged(CGump* control) override;
    void OnEnterKey() override;
    void OnEscapeKey() override;
    void OnChoiceControlClicked(CGump* control) override { OpenStyleList(control); }
    int GetToolTipID(int, int) override { return -1; }
    bool IsGameAreaRelative() const override { return true; }
    bool IsClosable() const override { return false; }
    bool IsCharCreationGump() const override { return true; }

    CHoverInputControlGump* hairStyleField = nullptr;
    CHoverInputControlGump* beardStyleField = nullptr;
    CInputControlGump* nameField = nullptr;
    CButtonGump* maleSexButton = nullptr;
    CButtonGump* femaleSexButton = nullptr;
    CHueControl* skinPicker = nullptr;
    CHueControl* hairPicker = nullptr;
    CHueControl* beardPicker = nullptr;
    CHueControl* shirtPicker = nullptr;
    CHueControl* pantsPicker = nullptr;
    CPanelChoiceGump* hairColourPanel = nullptr;
    CPanelChoiceGump* beardColourPanel = nullptr;
    CPanelChoiceGump* skinPanel = nullptr;
    CPanelChoiceGump* shirtPanel = nullptr;
    CPanelChoiceGump* pantsPanel = nullptr;
    CPanelChoiceGump* skirtPanel = nullptr;
    CInputControlGump* beardLabel = nullptr;
    // Entries of the hue table counted from 0 (the request carries entry + 1).
    std::int32_t skinHue = 0, hairHue = 0, beardHue = 0, pantsHue = 0, shirtHue = 0;
    std::int32_t previewX = 238, previewY = 98;
    std::int32_t hairIndex = 1, beardIndex = 0;
    std::int32_t hairItem = 8251, beardItem = 0;
    std::int32_t sex = kMale;
    std::int32_t pressed = 0;
};

// Button actions of the screen.
void OnAppearanceNext(CGump* screen);
void OnAppearanceBack(CGump* screen);
void ToggleSex(CGump* screen);
// The profession screen's Next: the hidden screen shown again, or a new one at top level.
void OpenAppearanceScreen();
