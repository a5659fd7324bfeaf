#pragma once
// The options window (gump number 5000): tabs and option items read from the language section
// "options", edited inside the window and applied to the program's settings on Apply or OK.
// Tab 4 is the macro page, tab 9 the filter page.
#include "gumps/Gump.h"
#include "gumps/Macros.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CButtonGump;
class CDumbGump;
class CEditListGump;
class CInputControlGump;
class CToggleControlGump;
class CUnicodeEditListGump;
class CMacroListGump;
class LanguageSection;
class OptionItem;
class OptScrollBar;

class OptionsGump : public CGump {
public:
    static constexpr int kGumpId = 5000;
    static constexpr int kTabCount = 10;
    static constexpr int kItemTop = 104, kItemBottom = 400;
    static constexpr Color16 kTextColour = 0x0842;
    // Window groups: the item tabs, the macro page, the filter page and its two password states;
    // children of kHiddenGroup are never shown.
    static constexpr std::uint8_t kMacroGroup = 4, kFilterGroup = 9, kPasswordChangeGroup = 50,
                                  kPasswordAskGroup = 60, kHiddenGroup = 99;
    enum ButtonId { kCancel = 20, kOk = 21, kApply = 22, kDefaults = 23 };

    // Reads the pages from the section "options".
    OptionsGump();
    // Reads them from the section given (none: no tabs, no items).
    explicit OptionsGump(const LanguageSection* pages);
    ~OptionsGump() override;

    void AddItem(std::unique_ptr<OptionItem> item);
    void LoadPages(const LanguageSection* pages);
    void AddButtons();
    void SelectTab(int tab);
    void RenderPage();
    void ScrollStep(bool down);
    void ScrollTo(int position, int range);
    void HandleButtonPress(int id);
    void Apply();
    void ResetTab();

    // The filter page: its controls, its buttons 1 to 5, what Apply takes from it and its defaults.
    void BuildFilterPage();
    void HandleFilterButton(int id);
    void ApplyFilterPage();
    void ResetFilterPage();
    // The group tab 9 opens with: the password prompt when the page has one.
    std::uint8_t FilterEntryGroup() const;

    // The macro page: its controls, the current macro in them, buttons 10 to 13 and its changes.
    void BuildMacroPage();
    void ShowMacro();
    void HandleMacroButton(int id);
    void OnControlChanged(CGump* control) override;

    void Draw(const ScreenRect& clip) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseDrag(int x, int y) override;
    void OnButtonPressed(int id) override { HandleButtonPress(id); }
    bool IsOptionsGump() const override { return true; }

    // Where tab i's picture stands, and the art it shows now.
    int TabX(int tab) const;
    static int TabY(int tab) { return 45 + 66 * (tab % 5); }
    int TabArt(int tab) const;
    // The item of the current tab under window y, with its top; null when none is shown there.
    OptionItem* ItemAt(int y, int* top);
    // Items of the current tab that fit on the page from scrollIndex on, with their tops.
    std::vector<std::pair<OptionItem*, int>> ShownItems();

    std::vector<std::unique_ptr<OptionItem>> items;
    std::array<std::u16string, kTabCount> tabTitle;
    std::array<std::u16string, kTabCount> tabDescription;
    std::u16string notice;
    std::int32_t currentTab = -1;
    std::int32_t scrollIndex = 0;
    std::int32_t scrollMax = 0;
    std::int32_t pressed = 0;
    OptionItem* capturedItem = nullptr;
    std::int32_t capturedItemTop = 0;
    OptScrollBar* scroller = nullptr;

    // The filter page's controls, children of the window; the password prompt exists only when
    // FilterPWOn was on when the window was built.
    CInputControlGump* passwordEntry = nullptr;
    CButtonGump* passwordOk = nullptr;
    CEditListGump* ignoreList = nullptr;
    std::array<CDumbGump*, 4> filterLabels{};
    CToggleControlGump* obscenityFilterBox = nullptr;
    CToggleControlGump* filterPasswordBox = nullptr;
    CUnicodeEditListGump* profanityList = nullptr;
    CButtonGump* editProfanityArea = nullptr;
    CButtonGump* changePasswordButton = nullptr;
    CInputControlGump* newPassword = nullptr;
    CInputControlGump* confirmPassword = nullptr;
    CButtonGump* passwordCancel = nullptr;
    CButtonGump* passwordSet = nullptr;
    CDumbGump* editProfanityCaption = nullptr;

    // The macro page works on copies of the program's macros, in their order.
    std::unique_ptr<MacroRecord> macroHead;
    MacroRecord* currentMacro = nullptr;
    CMacroListGump* macroList = nullptr;
    CToggleControlGump* ctrlCheck = nullptr;
    CToggleControlGump* altCheck = nullptr;
    CToggleControlGump* shiftCheck = nullptr;
    CInputControlGump* keyField = nullptr;
    std::array<CDumbGump*, 6> macroLabels{};

    // Set by items whose reset changed their value.
    std::uint8_t needsRedraw = 0;

private:
    void PlaceThumb();
    // A page field hidden by the window's group gives up the text focus.
    void DropHiddenFocus();
};

// A new window on every call; the manager links it at top level.
OptionsGump* OpenOptionsGump();
// Makes OpenOptionsGump the opener of gump number 5000.
void RegisterOptionsGump();
