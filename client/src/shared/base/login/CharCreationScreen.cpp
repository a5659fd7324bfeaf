/*
 * Runs the appearance step of character creation: it draws the preview figure and colour swatches,
 * opens hue pickers and style lists, and leads on to the start city or back to the profession.
 * Clicks on the colour panels and results from pickers and lists arrive in OnControlChanged, which
 * stores a choice in the screen's fields and calls Render to rebuild the bitmap from them. The
 * button actions first check their window against g_pCharCreationGump, so that pointer must be set
 * once the screen is constructed. Leaving the screen hides it, which keeps the choices.
 */
#include "core/CApp.h"
#include "core/Config.h"
#include "core/MemoryManager.h"
#include "core/Names.h"
#include "gumps/BackgroundPainters.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/HueGumps.h"
#include "gumps/InputControlGump.h"
#include "gumps/ListBoxGump.h"
#include "gumps/MouseManager.h"
#include "gumps/PanelChoiceGump.h"
#include "login/AldMapGump.h"
#include "login/CharCreationGump.h"
#include "login/FrontEnd.h"
#include "login/MainMenuGump.h"
#include "login/ProfessionGump.h"
#include "render/Blitters.h"
#include "render/HueManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

namespace {

// Rows 0 to 9 go to a male character. "Buns" must stay the last row of HairStyles, since ToggleSex
// looks for it there too.
constexpr int kMaleHairRows = 10;
constexpr int kPickerX = 489, kPickerY = 138, kPickerWidth = 125, kPickerHeight = 280, kPickerArt = 3604;
constexpr int kPanelX = 490, kPanelWidth = 130, kPanelHeight = 40, kPanelArt = 3500, kPanelHue = 1153;
constexpr int kFrameArt = 3600, kFrameWidth = 151, kFrameHeight = 310, kFrameTop = 125;
constexpr int kSwatchLeft = 490, kSwatchWidth = 121, kSwatchHeight = 24;
// Each swatch starts 14 rows below the top of its panel: the skin panel is added at 140 and its
// swatch starts at 154, the beard panel at 320 and its swatch at 334. The panel positions are
// literals in the constructor, so both must move together.
constexpr int kSkinSwatchY = 154, kShirtSwatchY = 199, kPantsSwatchY = 244, kHairSwatchY = 289, kBeardSwatchY = 334;
constexpr int kListArt = 3000, kListHeight = 30, kListFont = 1, kListHue = 902;
constexpr int kHairListX = 97, kHairListY = 154, kHairListWidth = 130;
constexpr int kBeardListX = 100, kBeardListY = 199, kBeardListWidth = 170;
constexpr int kCaptionFont = 9, kCaptionHue = 1153, kFieldHue = 902;

struct PreviewArt {
    std::int32_t item;
    int male, female; // 0: not drawn
};
// Beards have 0 in the female column, which makes drawPreview draw nothing. Item 8251 gives 1875
// on a male body and 1847 on a female one. A new style needs a row here, or it can be chosen but
// does not show in the preview.
constexpr PreviewArt kPreviewArts[] = {
    {8251, 1875, 1847}, {8252, 1876, 1842}, {8253, 1879, 1845}, {8260, 1877, 1843}, {8261, 1871, 1844},
    {8262, 1841, 1841}, {8263, 1873, 1839}, {8264, 1880, 1846}, {8265, 1870, 1836}, {8266, 1874, 1840},
    {8254, 1883, 0},    {8255, 1885, 0},    {8256, 1881, 0},    {8257, 1884, 0},    {8267, 1886, 0},
    {8268, 1882, 0},    {8269, 1887, 0},
};

constexpr int kBodyArt[2] = {1889, 1888}, kSecondLayerArt[2] = {1890, 1891}, kLegsArt[2] = {1848, 1892},
              kShirtArt[2] = {1849, 1812};

// No member of g is read here, so a pointer to a closed window can be passed in. The match with
// g_pCharCreationGump is what justifies the downcast.
CCharCreationGump* liveScreen(CGump* g) {
    return g && MemoryManager::isLive(g) && g == g_pCharCreationGump ? static_cast<CCharCreationGump*>(g) : nullptr;
}

// The five pickers share one position and are created hidden; OnControlChanged shows one and
// brings it to the front when its colour panel is used.
CHueControl* addPicker(CCharCreationGump* screen, int layout, int toolTip, bool random) {
    auto* picker = new CHueControl(kPickerX, kPickerY, kPickerWidth, kPickerHeight, layout, screen, kPickerArt, random);
    picker->toolTipOverride = toolTip;
    picker->visible = 0;
    picker->AddToParent(screen);
    return picker;
}

CPanelChoiceGump* addPanel(CGump* screen, const char* text, int y, int toolTip) {
    auto* panel = new CPanelChoiceGump(kPanelX, y, kPanelWidth, kPanelHeight, screen, nullptr, kPanelArt);
    panel->count = 1;
    panel->hues[0] = kPanelHue;
    std::snprintf(panel->texts[0], CPanelChoiceGump::kTextBytes, "%s", text);
    panel->toolTipOverride = toolTip;
    panel->Render();
    panel->AddToParent(screen);
    return panel;
}

CInputControlGump* addCaption(CGump* screen, const char* text, int x, int y, int toolTip) {
    auto* label = new CInputControlGump(x, y, screen, 160, 30, CInputControlGump::Choice, 16, kCaptionFont,
                                        kCaptionHue, false, false, false);
    label->toolTipOverride = toolTip;
    label->SetText(text);
    label->AddToParent(screen);
    return label;
}

CHoverInputControlGump* addChooser(CGump* screen, int y, int font, const StyleRow& row, int toolTip) {
    auto* field = new CHoverInputControlGump(97, y, screen, 121, 24, CInputControlGump::Choice, 10, font, kFieldHue,
                                             false, true, false);
    field->iconArt = 253;
    field->toolTipOverride = toolTip;
    // The value starts as an item number, and Render keeps it so; after a list has answered,
    // OnControlChanged reads the same member as a row number.
    field->value = row.item;
    field->SetText(row.name);
    field->AddToParent(screen);
    return field;
}

// Colour 16 of an entry's ramp in the screen's format; 0 past the table.
Color16 middleColour(int entry) {
    const HueRecord* hue = HueManager::Find(entry);
    const Color16 c = hue ? hue->colors[16] : 0;
    return cfg::use565 ? Widen555To565(c) : c;
}

void fillSwatch(FrameBitmap* bitmap, int top, int entry) {
    const Color16 c = middleColour(entry);
    Color16* px = bitmap->Pixels();
    // Rows and columns are clipped to the bitmap. At a width of 640, 640 - 490 leaves 150, which
    // the clamp cuts to 121 pixels; a width below 490 gives 0 and nothing is written.
    for (int y = std::max(top, 0); y < std::min(top + kSwatchHeight, int(bitmap->height)); ++y)
        std::fill_n(px + y * bitmap->width + kSwatchLeft,
                    std::clamp(int(bitmap->width) - kSwatchLeft, 0, kSwatchWidth), c);
}

// A preview art hued by an entry's ramp (plain for entry 0), keyed, clipped to the bitmap.
void drawPreview(FrameBitmap* bitmap, int art, int entry, int x, int y) {
    // Catches the 0 that StylePreviewArt returns for an unknown item or for a beard on a female
    // body.
    if (art <= 0) return;
    const ScreenRect all{0, 0, bitmap->width, bitmap->height};
    BlitSpanFunc span = BlitSpanCopy;
    if (entry != 0) {
        SetCurrentHue(entry);
        span = BlitSpanHueKeyed;
    }
    DrawGumpArtClipped(span, art, all, x, y, bitmap->Pixels(), bitmap->width, bitmap->height);
}

void show(CGump* g, bool shown) {
    if (g) g->visible = shown;
}

} // namespace

int StylePreviewArt(int item, int sex) {
    for (const PreviewArt& a : kPreviewArts)
        if (a.item == item) return sex == CCharCreationGump::kFemale ? a.female : a.male;
    return 0;
}

std::span<const StyleRow> OfferedHairStyles(int sex) {
    return sex == CCharCreationGump::kFemale ? std::span<const StyleRow>(HairStyles)
                                             : std::span<const StyleRow>(HairStyles, kMaleHairRows);
}

// ---- the screen -------------------------------------------------------------------------------

CCharCreationGump::CCharCreationGump() : CGump(0, 0, nullptr, 1, 640, 480) {
    name = "CharCreation gump";
    stride = width;
    MakeFrame(0);

    hairPicker = addPicker(this, 1, 100035, false);
    beardPicker = addPicker(this, 2, 100037, false);
    skinPicker = addPicker(this, 0, 100039, false);
    shirtPicker = addPicker(this, 3, 100040, true);
    pantsPicker = addPicker(this, 4, 100041, true);
    // The starting hues come from the pickers, so the first preview agrees with each picker's own
    // selection.
    hairHue = hairPicker->selectedHue;
    beardHue = beardPicker->selectedHue;
    skinHue = skinPicker->selectedHue;
    shirtHue = shirtPicker->selectedHue;
    pantsHue = pantsPicker->selectedHue;

    nameField = new CInputControlGump(250, 63, this, 210, 30, CInputControlGump::Text, 16, 5, kFieldHue, true, false,
                                      false);
    nameField->marginX = 7;
    nameField->marginY = 2;
    nameField->toolTipOverride = 100043;
    nameField->nameCharactersOnly = 1;
    nameField->Render();
    nameField->AddToParent(this);

    addCaption(this, "Hair Style", 97, 140, 100036);
    // hairIndex starts at 1, "Short", whose item 8251 is also the default of hairItem. The two
    // defaults must change together, since the preview uses the item and the field's text uses the
    // index.
    hairStyleField = addChooser(this, 154, kCaptionFont, HairStyles[hairIndex], 100036);
    beardLabel = addCaption(this, "Facial Hair Style", 97, 185, 100037);
    beardStyleField = addChooser(this, 199, kListFont, BeardStyles[beardIndex], 100037);

    skinPanel = addPanel(this, "Skin Tone", 140, 100039);
    shirtPanel = addPanel(this, "Shirt Color", 185, 100040);
    pantsPanel = addPanel(this, "Pants Color", 230, 100041);
    // Pants and skirt panels share one place and one hue, pantsHue; ToggleSex keeps one of them
    // visible. The skirt starts hidden because sex starts as kMale.
    skirtPanel = addPanel(this, "Skirt Color", 230, 100042);
    skirtPanel->visible = 0;
    hairColourPanel = addPanel(this, "Hair Color", 275, 100035);
    beardColourPanel = addPanel(this, "Facial Hair Color", 320, 100037);

    maleSexButton = AddFrontEndButton(this, 310, 408, 1808, 1810, 1809, 100038, ToggleSex);
    femaleSexButton = AddFrontEndButton(this, 310, 408, 1805, 1807, 1806, 100038, ToggleSex);
    femaleSexButton->visible = 0;

    AddFrontEndButton(this, 610, 445, 5540, 5542, 5541, 100045, OnAppearanceNext);
    AddFrontEndButton(this, 586, 445, 5537, 5539, 5538, 100044, OnAppearanceBack);
    AddSideButtons(this);

    // Comes last because Render writes into both style fields and reads the hues set above.
    Render();
}

CCharCreationGump::~CCharCreationGump() {
    // Cleared only while it still names this screen, so the end of an old screen does not drop a
    // newer one from the global.
    if (g_pCharCreationGump == this) g_pCharCreationGump = nullptr;
    FreeFrames("CharCreation frame0 pBMP", "CharCreation framedata");
}

// Rebuilds the bitmap from the screen's fields, so a changed field shows only after a call. The
// layers go on in order, body, second layer, legs, shirt, hair, beard, each over the ones before.
// At the end both style fields are set again from the indices, which turns a row number left by a
// list back into an item number.
void CCharCreationGump::Render() {
    FrameBitmap* bitmap = Frame(0);
    if (!bitmap) return;
    Color16* px = bitmap->Pixels();
    const int pitch = bitmap->width, rows = bitmap->height;
    std::fill_n(px, static_cast<std::size_t>(pitch) * rows, Color16{0});
    const bool male = sex != kFemale;
    const int s = male ? 0 : 1;
    int w = 0, h = 0;
    GetGumpArtSize(kBodyArt[s], w, h);
    // Without body art the bitmap stays filled with 0 and the style fields keep their former text
    // and value.
    if (w == 0 || h == 0) return;

    DrawFrameIntoBitmap(82, kFrameTop, kFrameWidth, kFrameHeight, kFrameArt, bitmap, false);
    DrawFrameIntoBitmap(475, kFrameTop, kFrameWidth, kFrameHeight, kFrameArt, bitmap, false);
    DrawGumpArt(BlitSpanCopy, 1800, previewX, previewY, px, pitch, rows);
    DrawGumpArt(BlitSpanCopy, 1801, 280, 53, px, pitch, rows);
    DrawGumpArt(BlitSpanCopy, 1802, 240, 73, px, pitch, rows);
    DrawGumpArt(BlitSpanCopy, 1803, 247, 73, px, pitch, rows);
    DrawGumpArt(BlitSpanCopy, 1804, 463, 73, px, pitch, rows);

    drawPreview(bitmap, kBodyArt[s], skinHue, previewX, previewY);
    drawPreview(bitmap, kSecondLayerArt[s], 0, previewX, previewY);
    drawPreview(bitmap, kLegsArt[s], pantsHue, previewX, previewY);
    drawPreview(bitmap, kShirtArt[s], shirtHue, previewX, previewY);
    if (hairItem != 0) drawPreview(bitmap, StylePreviewArt(hairItem, sex), hairHue, previewX, previewY);
    // The beard choice is kept while the character is female, just not drawn, and appears again
    // after a switch back.
    if (male && beardItem != 0) drawPreview(bitmap, StylePreviewArt(beardItem, sex), beardHue, previewX, previewY);

    fillSwatch(bitmap, kSkinSwatchY, skinHue);
    fillSwatch(bitmap, kShirtSwatchY, shirtHue);
    fillSwatch(bitmap, kPantsSwatchY, pantsHue);
    fillSwatch(bitmap, kHairSwatchY, hairHue);
    if (male) fillSwatch(bitmap, kBeardSwatchY, beardHue);

    const StyleRow& hair = HairStyles[std::clamp(hairIndex, 0, int(std::size(HairStyles)) - 1)];
    const StyleRow& beard = BeardStyles[std::clamp(beardIndex, 0, int(std::size(BeardStyles)) - 1)];
    hairStyleField->value = hair.item;
    hairStyleField->SetText(hair.name);
    beardStyleField->value = beard.item;
    beardStyleField->SetText(beard.name);
}

// Serves two kinds of sender. A colour panel only opens its picker; a picker or a style field
// delivers a choice, which is stored and then drawn by Render. Other controls are ignored.
void CCharCreationGump::OnControlChanged(CGump* control) {
    if (!control) return;
    CHueControl* opened = nullptr;
    if (control == hairColourPanel)
        opened = hairPicker;
    else if (control == beardColourPanel)
        opened = sex == kMale ? beardPicker : nullptr;
    else if (control == skinPanel)
        opened = skinPicker;
    else if (control == shirtPanel)
        opened = shirtPicker;
    else if (control == pantsPanel || control == skirtPanel)
        opened = pantsPicker;
    // For the beard panel of a female character this is null; the tests below then match nothing
    // and the call ends.
    if (opened) {
        opened->visible = 1;
        opened->Paint();
        opened->BringToFront(false);
        return;
    }

    // Finding the field that belongs to the picker also establishes that control is a CHueControl,
    // which the cast below relies on.
    std::int32_t* hue = control == hairPicker    ? &hairHue
                        : control == beardPicker ? &beardHue
                        : control == skinPicker  ? &skinHue
                        : control == shirtPicker ? &shirtHue
                        : control == pantsPicker ? &pantsHue
                                                 : nullptr;
    if (hue) {
        *hue = static_cast<CHueControl*>(control)->selectedHue;
        Render();
        return;
    }

    // The lists give the row number; a row the sex is not offered is not taken.
    if (control == hairStyleField) {
        const int row = hairStyleField->value;
        const auto offered = OfferedHairStyles(sex);
        // Row 10 passes for a female character and is refused for a male one. An item number such
        // as 8251 is refused as well.
        if (row < 0 || row >= static_cast<int>(offered.size())) return;
        hairIndex = row;
        hairItem = offered[static_cast<std::size_t>(row)].item;
        Render();
    } else if (control == beardStyleField) {
        const int row = beardStyleField->value;
        if (row < 0 || row >= static_cast<int>(std::size(BeardStyles))) return;
        beardIndex = row;
        beardItem = BeardStyles[row].item;
        Render();
    }
}

// Builds a new list on each call, with row numbers as entry ids, the form OnControlChanged expects
// back in the chooser's value. The beard list opens for a male character only.
void CCharCreationGump::OpenStyleList(CGump* chooser) {
    CListBoxPopupGump* list = nullptr;
    if (chooser == hairStyleField) {
        list = new CListBoxPopupGump(kHairListX, kHairListY, kListArt, kHairListWidth, kListHeight, kListFont, kListHue,
                                     0);
        const auto offered = OfferedHairStyles(sex);
        for (std::size_t row = 0; row < offered.size(); ++row) list->AddItem(static_cast<int>(row), offered[row].name);
    } else if (chooser == beardStyleField && sex == kMale) {
        list = new CListBoxPopupGump(kBeardListX, kBeardListY, kListArt, kBeardListWidth, kListHeight, kListFont,
                                     kListHue, 0);
        for (std::size_t row = 0; row < std::size(BeardStyles); ++row)
            list->AddItem(static_cast<int>(row), BeardStyles[row].name);
    }
    if (!list) return;
    list->Render(-1);
    list->visible = 1;
    list->AddToParent(nullptr);
    // The list sets the chooser only while it is live: the screens may go while the list is open.
    list->targetField = static_cast<CInputControlGump*>(chooser);
    // The list takes the mouse at once, and the pointer's present position, converted to the
    // list's coordinates, is passed on as a drag without waiting for the next mouse move.
    MouseManager::SetCapture(list);
    int mx = 0, my = 0;
    MouseManager::GetPosition(&mx, &my);
    ScreenToGumpCoords(list, mx, my);
    list->HandleMouseDrag(mx, my);
}

void CCharCreationGump::Draw(const ScreenRect& clip) { CGump::Draw(clip); }

// Tests the full bitmap rectangle, so empty areas count as inside too; without a frame no point
// does.
bool CCharCreationGump::IsPointInside(int px, int py) {
    const FrameBitmap* bitmap = Frame(0);
    return bitmap && px >= 0 && py >= 0 && px < bitmap->width && py < bitmap->height;
}

void CCharCreationGump::OnLButtonDown(int px, int py) {
    pressX = px;
    pressY = py;
    pressed = 1;
}

void CCharCreationGump::OnLButtonUp(int, int) {
    pressed = 0;
    MouseManager::SetCapture(nullptr);
}

void CCharCreationGump::OnRButtonUp(int, int) { MouseManager::SetCapture(nullptr); }

void CCharCreationGump::OnEnterKey() { OnAppearanceNext(this); }

void CCharCreationGump::OnEscapeKey() { OnAppearanceBack(this); }

// ---- the button actions -----------------------------------------------------------------------

void ToggleSex(CGump* g) {
    CCharCreationGump* screen = liveScreen(g);
    if (!screen) return;
    screen->sex = screen->sex == CCharCreationGump::kMale ? CCharCreationGump::kFemale : CCharCreationGump::kMale;
    const bool male = screen->sex == CCharCreationGump::kMale;
    // "Buns" is a female style: it goes for good on a switch to male.
    if (male && screen->hairIndex == static_cast<int>(std::size(HairStyles)) - 1) screen->hairIndex = screen->hairItem = 0;
    show(screen->maleSexButton, male);
    show(screen->femaleSexButton, !male);
    show(screen->beardStyleField, male);
    show(screen->beardColourPanel, male);
    show(screen->beardLabel, male);
    show(screen->pantsPanel, male);
    show(screen->skirtPanel, !male);
    if (male) {
        screen->beardStyleField->Render();
        screen->beardColourPanel->Render();
        screen->beardLabel->Render();
        screen->pantsPanel->Render();
    }
    // Also refreshes the hair field: after the reset above, hairIndex 0 makes it read "NONE".
    screen->Render();
}

void OnAppearanceNext(CGump* g) {
    CCharCreationGump* screen = liveScreen(g);
    if (!screen) return;
    const char* typed = screen->nameField->text;
    const char* refusal = std::strlen(typed) < 2           ? "Your character name is too short."
                          : IsUnacceptableName(typed)      ? "Unacceptable name."
                                                           : nullptr;
    // Hidden for either outcome, before the message or the start city screen opens.
    screen->visible = 0;
    if (refusal) {
        ShowFrontEndMessage(refusal, screen, false);
        return;
    }
    // The name field, zero-filled, takes as much of the typed name as it holds.
    std::memset(CApp::name, 0, sizeof CApp::name);
    // One byte is held back for the terminator, which the zero fill supplies; a longer name is cut
    // without notice.
    const std::string_view name = std::string_view(typed).substr(0, sizeof CApp::name - 1);
    name.copy(CApp::name, name.size());
    OpenStartCityScreen();
}

void OnAppearanceBack(CGump* g) {
    CCharCreationGump* screen = liveScreen(g);
    if (!screen) return;
    if (g_pProfessionGump && MemoryManager::isLive(g_pProfessionGump)) {
        g_pProfessionGump->visible = 1;
    } else {
        auto* profession = new ProfessionGump;
        g_pProfessionGump = profession;
        profession->AddToParent(nullptr);
    }
    // Hidden, not deleted, so OpenAppearanceScreen can show it again with its choices in place.
    screen->visible = 0;
}

void OpenAppearanceScreen() {
    if (g_pCharCreationGump && MemoryManager::isLive(g_pCharCreationGump)) {
        g_pCharCreationGump->visible = 1;
        return;
    }
    auto* screen = new CCharCreationGump;
    // Set right after construction, since liveScreen refuses a window that is not in this global
    // and the buttons would do nothing.
    g_pCharCreationGump = screen;
    screen->AddToParent(nullptr);
}
