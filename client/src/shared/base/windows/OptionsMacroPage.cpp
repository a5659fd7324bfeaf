// Tab 4 of the options window: the macros, each a key with its Ctrl, Alt and Shift boxes and a list
// of action lines. The page edits copies; Apply hands them to the program's macro table.
#include "windows/OptionsGump.h"

#include "gumps/ButtonGump.h"
#include "gumps/DumbGump.h"
#include "gumps/GumpManager.h"
#include "gumps/InputControlGump.h"
#include "gumps/ToggleControlGump.h"
#include "login/ButtonCallbacks.h"
#include "windows/MacroLines.h"
#include "windows/OptionItems.h"
#include "windows/OptionValues.h"
#include "windows/OptionsPageParts.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

namespace {

constexpr int kFont = 1, kHue = 902;
constexpr int kKeyFieldArt = 2443, kKeyFieldLength = 16;
// The two tables are read by the same index: caption 0 stands at (147, 135), caption 5 at (147,
// 215).
constexpr int kLabelX[6] = {147, 212, 294, 294, 294, 147}, kLabelY[6] = {135, 163, 135, 163, 191, 215};

// The key field shows the captured key's name only: what the key would type is dropped.
class CMacroKeyField final : public CInputControlGump {
public:
    CMacroKeyField(int x, int y)
        : CInputControlGump(x, y, nullptr, kKeyFieldArt, 0, Text, kKeyFieldLength, kFont, kHue, true, false, 0) {
        marginX = 7;
        marginY = 5;
        Render();
    }
    void OnKey(int) override {}
};

// Each button takes three pictures in a row from art: 2460 gives 2460 at rest, 2461 pressed and
// 2462 under the pointer.
CButtonGump* macroButton(int x, int art, int id) {
    auto* button = new CButtonGump(x, 111, nullptr, CButtonGump::Repeat, 0, &ForwardButtonToParent, art, art + 1, 0);
    button->hoverArt = art + 2;
    button->buttonId = id;
    button->reportId = 1;
    return button;
}

} // namespace

// The parent must be live and an options window before the cast, as the gump asked about may
// belong to a different window.
bool IsOptionsMacroKeyField(const CGump* gump) {
    if (!gump || !gump->parent || !MemoryManager::isLive(gump->parent) || !gump->parent->IsOptionsGump()) return false;
    return static_cast<const OptionsGump*>(gump->parent)->keyField == gump;
}

void OptionsGump::BuildMacroPage() {
    // macroHead owns the whole chain of copies, and currentMacro only points into it. With no
    // macros both are null, which the methods below accept.
    macroHead = CopyMacroList(MacroHead());
    currentMacro = macroHead.get();

    macroList = OnOptionsPage(this, new CMacroListGump(130, 220, 314, 70, 0, kMaxMacroActions), kMacroGroup);
    static constexpr std::pair<int, int> kButtons[] = {{162, 2460}, {215, 2463}, {283, 2466}, {367, 2469}};
    // The ids 10 to 13 are handed out in table order and must match the cases of
    // HandleMacroButton: add, delete, previous, next.
    int id = 10;
    for (const auto& [bx, art] : kButtons) OnOptionsPage(this, macroButton(bx, art, id++), kMacroGroup);

    shiftCheck = OnOptionsPage(this, OptionsCheckBox(258, 130, false), kMacroGroup);
    altCheck = OnOptionsPage(this, OptionsCheckBox(258, 158, false), kMacroGroup);
    ctrlCheck = OnOptionsPage(this, OptionsCheckBox(258, 186, false), kMacroGroup);
    keyField = OnOptionsPage(this, new CMacroKeyField(143, 163), kMacroGroup);

    // Captions past the sixth have no place on the page.
    std::size_t label = 0;
    for (const auto& item : items)
        if (item->tab == 4 && label < macroLabels.size()) {
            macroLabels[label] =
                OnOptionsPage(this, OptionsLabelPicture(kLabelX[label], kLabelY[label], item->caption), kMacroGroup);
            ++label;
        }
    // Comes last because ShowMacro writes to the key field, the boxes and the list without testing
    // them for null.
    ShowMacro();
}

// Fills the controls from currentMacro, the opposite way to OnControlChanged. With no macro the
// key name is empty, the boxes are off and the list holds one blank line.
void OptionsGump::ShowMacro() {
    // The file's name for the key, cut to what the field holds.
    std::string name = currentMacro ? MacroKeyName(currentMacro->keyLParam) : std::string();
    if (name.size() > kKeyFieldLength) name.resize(kKeyFieldLength);
    keyField->SetText(name.c_str());
    keyField->caret = static_cast<std::int32_t>(name.size());
    keyField->Render();

    const std::pair<CToggleControlGump*, int> boxes[] = {
        {ctrlCheck, currentMacro ? currentMacro->ctrl : 0},
        {altCheck, currentMacro ? currentMacro->alt : 0},
        {shiftCheck, currentMacro ? currentMacro->shift : 0},
    };
    for (const auto& [box, on] : boxes) {
        box->checked = on != 0;
        box->Render();
    }

    macroList->Clear();
    const int count = currentMacro ? std::min(currentMacro->actionCount, kMaxMacroActions) : 0;
    for (int i = 0; i < count; ++i) {
        const MacroAction& a = currentMacro->actions[i];
        macroList->AddLine(a.type, a.parameter, a.text.c_str());
    }
    // A blank line at the end leaves room for another action. A full list gets none, and
    // OnControlChanged skips the line while it stays MacroNull.
    if (count < kMaxMacroActions) macroList->AddLine(MacroNull, 0, nullptr);
}

void OptionsGump::OnControlChanged(CGump* control) {
    if (!currentMacro || !control) return;
    MacroRecord& m = *currentMacro;
    if (control == keyField) {
        // The key comes from the captured key globals, not from the field's text, and ShowMacro
        // then writes its name into the field.
        m.virtualKey = g_macroKeyCode;
        m.keyLParam = static_cast<std::uint32_t>(g_macroKeyLParam);
        ShowMacro();
    } else if (control == ctrlCheck) {
        m.ctrl = ctrlCheck->checked != 0;
    } else if (control == altCheck) {
        m.alt = altCheck->checked != 0;
    } else if (control == shiftCheck) {
        m.shift = shiftCheck->checked != 0;
    } else if (control == macroList) {
        // The slots are cleared first, so that a shorter list leaves no old actions behind. Blank
        // lines are squeezed out: an action, a blank and an action fill slots 0 and 1, and
        // actionCount becomes 2.
        for (MacroAction& a : m.actions) a = MacroAction{};
        int n = 0;
        for (const CMacroCmdGump* line : macroList->Lines()) {
            if (n >= kMaxMacroActions) break;
            const int action = line->Action();
            if (action == MacroNull) continue;
            m.actions[n++] = MacroAction{action, line->choiceField ? line->choiceField->value : 0,
                                         line->textField ? std::string(line->textField->text) : std::string()};
        }
        m.actionCount = n;
    }
}

void OptionsGump::HandleMacroButton(int id) {
    if (keyField && CGumpManager::textFocusGump == keyField) CGumpManager::ReleaseTextFocus();
    // The link that holds the current macro, and the macro before it.
    std::unique_ptr<MacroRecord>* link = &macroHead;
    MacroRecord* before = nullptr;
    // Stops at the pointer that owns the current macro, or at the empty end of the chain when
    // there is none. Working on that pointer spares the first macro a case of its own.
    while (*link && link->get() != currentMacro) {
        before = link->get();
        link = &(*link)->next;
    }
    switch (id) {
    case 10: {
        while (*link) link = &(*link)->next;
        *link = std::make_unique<MacroRecord>();
        currentMacro = link->get();
        break;
    }
    case 11: {
        if (!*link) return;
        // The rest of the chain is moved out before gone is destroyed. Left inside, it would be
        // deleted together with the removed macro.
        std::unique_ptr<MacroRecord> gone = std::move(*link);
        *link = std::move(gone->next);
        // The following macro becomes current, or else the one before. Of A, B, C, deleting B
        // shows C, deleting C shows B, and deleting a lone macro leaves null.
        currentMacro = *link ? link->get() : before;
        ShowMacro();
        return;
    }
    case 12:
        // At the first macro there is nothing before it, so the button does nothing; the next case
        // treats the last macro alike.
        if (!*link || !before) return;
        currentMacro = before;
        break;
    case 13:
        if (!*link || !currentMacro->next) return;
        currentMacro = currentMacro->next.get();
        break;
    default: return;
    }
    ShowMacro();
}
