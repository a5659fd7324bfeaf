/*
 * Shows the map on which a new character's starting city is picked, and finishes the creation.
 * Mouse events change the hovered or selected city and then repaint the whole bitmap, from which
 * Draw copies. The create button and a double click both lead to CreateCharacter, which gathers
 * the appearance screen's choices, the city and a free slot into g_creationRecord before it moves
 * on. The global screen pointers are checked for life before use, because either screen may be
 * gone.
 */
#include "LanguageSection.h"
#include "comm/HtmlBox.h"
#include "core/CApp.h"
#include "core/Config.h"
#include "core/LanguageManager.h"
#include "core/MemoryManager.h"
#include "core/Utilities.h"
#include "core/WideString.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "login/AldMapGump.h"
#include "login/CharCreateInfo.h"
#include "login/CharCreationGump.h"
#include "login/FrontEnd.h"
#include "login/FrontEndLists.h"
#include "login/LoginGump.h"
#include "login/MainMenuGump.h"
#include "login/ProfessionGump.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "render/Blitters.h"
#include "render/FontManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kMapX = 57, kMapY = 49, kBorderArt = 5536, kCityArt = 1209, kSelectedCityArt = 1210;
constexpr int kEastwatch = 3, kEastwatchButtonX = 395, kEastwatchButtonY = 160;
constexpr int kNameFont = 3, kSelectedHue = 1153, kHoveredHue = 153, kCityHue = 88;
constexpr int kMapArtForScreen = 5528;
constexpr int kCreationSpeechHue = 549, kCreationEmoteHue = 90;

CAldMapGump* liveScreen(CGump* g) {
    // The cast is made only for a live gump that is also the current map screen, so a callback
    // from any other gump does nothing.
    return g && MemoryManager::isLive(g) && g == g_pAldMapGump ? static_cast<CAldMapGump*>(g) : nullptr;
}

CCharCreationGump* appearanceScreen() {
    CGump* g = g_pCharCreationGump;
    return g && MemoryManager::isLive(g) ? static_cast<CCharCreationGump*>(g) : nullptr;
}

// The comparison ignores case, and a null entry is no marker.
bool isMarker(const CWideString* entry) {
    static const auto* kMarker = new CWideString(u".END"); // outlives the exit list
    return entry && entry->EqualsNoCase(*kMarker);
}

// Step 1 of the request: the appearance screen's choices, hues as HueIds.
void takeAppearance(CharCreateInfo& r) {
    const CCharCreationGump* a = appearanceScreen();
    if (!a) return;
    const bool female = a->sex == CCharCreationGump::kFemale;
    r.sex = female ? 1 : 0;
    // The record's hues are one higher than the screen's numbers, here and for the other hues
    // below.
    r.skinHue = static_cast<std::uint16_t>(a->skinHue + 1);
    r.hairStyle = static_cast<std::uint16_t>(a->hairItem);
    r.hairHue = static_cast<std::uint16_t>(a->hairHue + 1);
    // A female character gets beard style 0, but the beard hue is still copied.
    r.beardStyle = female ? 0 : static_cast<std::uint16_t>(a->beardItem);
    r.beardHue = static_cast<std::uint16_t>(a->beardHue + 1);
    r.shirtHue = static_cast<std::uint16_t>(a->shirtHue + 1);
    r.pantsHue = static_cast<std::uint16_t>(a->pantsHue + 1);
}

// The server's index of the city at the position; 0xFF without a table or past its end.
std::uint8_t startCityByte(int position) {
    const auto& cities = g_startCities.cities;
    // A negative position reads as 0, so without a selection the first city of the server's table
    // is sent.
    const std::size_t at = static_cast<std::size_t>(std::max(position, 0));
    return at < cities.size() ? cities[at].index : 0xFF;
}

// The lowest slot no row of the character list uses; 0 without a list, kRows when all are used.
int freeSlot() {
    const CGump* g = g_pLoginGump;
    if (!g || !MemoryManager::isLive(g)) return 0;
    const auto& list = *static_cast<const CLoginGump*>(g);
    // The limit keeps the search inside slotOfRow whatever count says.
    const int rows = std::clamp(static_cast<int>(list.count), 0, CLoginGump::kRows);
    int slot = 0;
    // Rows holding slots 0, 1 and 3 give 2, whatever their order in the list.
    while (slot < CLoginGump::kRows && std::find(list.slotOfRow, list.slotOfRow + rows, slot) != list.slotOfRow + rows)
        ++slot;
    return slot;
}

} // namespace

// Without a custom profession only cities 1 to 4 can be shown or picked; with one, the whole table
// is open.
bool IsCityOffered(int city) { return city >= 0 && city < kStartCityCount && (customProfession || (city >= 1 && city <= 4)); }

// The section is one run of entries cut by markers, and a city's text starts after marker number
// city + 1. For the entries x, .END, a, b, .END, city 0 skips two entries and gets a and b, joined
// by a blank line. Too few markers, or no text between them, give no value.
std::optional<std::u16string> CityDescriptionText(int city) {
    LanguageSection* section =
        LanguageManager::loadSection("citytext", LanguageManager::getUserLanguageCode(), "citytext");
    if (!section || city < 0) return std::nullopt;
    const int count = section->getCount();
    int i = 0;
    for (int markers = 0; i < count && markers < city + 1; ++i)
        if (isMarker(section->getStr(i, true))) ++markers;
    if (i >= count) return std::nullopt;
    std::u16string text;
    for (int first = i; i < count; ++i) {
        const CWideString* entry = section->getStr(i, true);
        if (isMarker(entry)) break;
        if (i > first) text += u"\n\n";
        if (entry && entry->c_str()) text += entry->c_str();
    }
    if (text.empty()) return std::nullopt;
    return text;
}

// ---- the screen -------------------------------------------------------------------------------

CAldMapGump::CAldMapGump(int mapArt) : CGump(0, 0, nullptr, 1, 640, 480) {
    name = "map gump";
    art = mapArt;
    stride = width;
    MakeFrame(0);
    createButton = AddFrontEndButton(this, 610, 445, 5540, 5542, 5541, kNoToolTip, CreateCharacter);
    backButton = AddFrontEndButton(this, 586, 445, 5537, 5539, 5538, kNoToolTip, OnCityBack);
    ShowCityDescription();
    Render();
}

CAldMapGump::~CAldMapGump() {
    // The pointer is cleared only if it still names this screen, so the end of another instance
    // leaves it alone.
    if (g_pAldMapGump == this) g_pAldMapGump = nullptr;
    FreeFrames("AldMap frame0 pBMP", "AldMap framedata");
}

void CAldMapGump::Render() {
    FrameBitmap* bitmap = Frame(0);
    if (!bitmap) return;
    Color16* px = bitmap->Pixels();
    const int pitch = bitmap->width, rows = bitmap->height;
    // Cleared first, so that a map smaller than the screen keeps no stale highlight.
    std::fill_n(px, static_cast<std::size_t>(pitch) * rows, Color16{0});
    // Both keyed: a border with an open centre leaves the map under it.
    DrawGumpArt(BlitSpanCopy, art, kMapX, kMapY, px, pitch, rows);
    DrawGumpArt(BlitSpanCopy, kBorderArt, 0, 4, px, pitch, rows);
    for (int c = 0; c < kStartCityCount; ++c) {
        if (!IsCityOffered(c)) continue;
        const StartCityPlace& city = StartCities[c];
        const bool selected = c == selectedCity;
        // Eastwatch has its marker at a place of its own, while its name stays at the table
        // position; the other cities use one position for both.
        const int bx = c == kEastwatch ? kEastwatchButtonX : city.x, by = c == kEastwatch ? kEastwatchButtonY : city.y;
        DrawGumpArt(BlitSpanCopy, selected ? kSelectedCityArt : kCityArt, bx, by, px, pitch, rows);
        // Selection outranks hovering, so the selected name keeps its colour under the pointer.
        const int hue = selected ? kSelectedHue : c == hoveredCity ? kHoveredHue : kCityHue;
        FontManager::DrawStringBufEllips(city.x, city.y, kNameFont, hue, city.name, px, pitch, nameClip);
    }
}

int CAldMapGump::CityAt(int px, int py) const {
    for (int c = 0; c < kStartCityCount; ++c) {
        if (!IsCityOffered(c)) continue;
        const StartCityPlace& city = StartCities[c];
        int w = 0, lineHeight = 0, baseline = 0;
        FontManager::GetStringExtent(kNameFont, city.name, w, lineHeight, baseline);
        // The target is the name, not the marker: its text width, and one line height above and
        // below the city's y, edges included. Where two names overlap, the earlier city wins.
        if (px >= city.x && px <= city.x + w && py >= city.y - lineHeight && py <= city.y + lineHeight) return c;
    }
    return -1;
}

void CAldMapGump::ShowCityDescription() {
    if (selectedCity < 0) return;
    const std::optional<std::u16string> text = CityDescriptionText(selectedCity);
    if (!text) return;
    // The old box goes only once a new text is there, so a city without a description leaves the
    // former text standing.
    if (descriptionBox) CGumpManager::DeleteGump(descriptionBox);
    descriptionBox = new HTMLBox(this, 0, 0x2002, 0, true);
    descriptionBox->SetHTML(text->c_str(), 1);
    descriptionBox->SetRect(452, 60, 173, 367);
}

void CAldMapGump::Draw(const ScreenRect& clip) {
    BlitFrame(Frame(0), clip, false);
    // Children are painted from the last to the first, and the walk stops at one that is no longer
    // valid.
    for (CGump* child = lastChild; child && QX_VALID(child); child = child->prevSibling) child->Draw(clip);
}

bool CAldMapGump::IsPointInside(int px, int py) {
    const FrameBitmap* bitmap = Frame(0);
    // Points up to 200 pixels right of the bitmap and 150 below it still count as inside.
    return bitmap && px >= 0 && py >= 0 && px < bitmap->width + 200 && py < bitmap->height + 150;
}

void CAldMapGump::SelectAt(int px, int py) {
    const int city = CityAt(px, py);
    // A click beside the names keeps the selection, and a click on the selected city does not
    // rebuild its description.
    if (city == -1 || city == selectedCity) return;
    selectedCity = city;
    ShowCityDescription();
}

void CAldMapGump::HandleMouseMove(int px, int py) {
    ResetCursorForType(0);
    hoveredCity = CityAt(px, py);
    Render();
}

void CAldMapGump::OnLButtonDown(int px, int py) {
    SelectAt(px, py);
    // SelectAt does not paint, so its callers render afterwards.
    Render();
    pressX = px;
    pressY = py;
    pressed = tickCounter = 1;
    BringToFront(false);
    // State 1 means one press so far and 2 a second press within the double-click time, which
    // creates the character on release. HandleMouseTick takes 1 back to 0 when the time has
    // passed.
    if (clickState == 1) {
        clickState = 2;
    } else {
        clickState = 1;
        firstClickTime = platform::GetTickCount();
    }
}

void CAldMapGump::HandleMouseTick() {
    if (clickState == 1 && platform::GetTickCount() - firstClickTime > platform::GetDoubleClickTime()) {
        clickState = 0;
        // If the button is still down when the time runs out, the coming release only clears the
        // state.
        if (pressed) heldTooLong = 1.0f;
    }
    if (!pressed) return;
    // The first tick after the press, then every other one.
    if (tickCounter++ % 2 == 0) return;
    // The press position is used, not the pointer's present one, so moving while holding does not
    // change the choice.
    SelectAt(pressX, pressY);
    Render();
}

void CAldMapGump::OnLButtonUp(int, int) {
    pressed = 0;
    if (heldTooLong != 0.0f) {
        heldTooLong = 0.0f;
        clickState = 0;
    } else if (clickState == 2) {
        clickState = 0;
        CreateCharacter(this);
    }
    MouseManager::SetCapture(nullptr);
}

// ---- the button actions -----------------------------------------------------------------------

void OpenStartCityScreen() {
    // One map screen exists at a time; a second request leaves the open one as it is.
    if (g_pAldMapGump) return;
    auto* screen = new CAldMapGump(kMapArtForScreen);
    g_pAldMapGump = screen;
    screen->AddToParent(nullptr);
    AddSideButtons(screen);
}

void OnCityBack(CGump* g) {
    CAldMapGump* screen = liveScreen(g);
    if (!screen) return;
    // The appearance screen is shown again before this one is hidden and deleted.
    ShowScreen(g_pCharCreationGump, true);
    screen->visible = 0;
    DeleteScreen(g_pAldMapGump);
}

void CreateCharacter(CGump* g) {
    CAldMapGump* screen = liveScreen(g);
    if (!screen) return;
    CharCreateInfo& r = g_creationRecord;
    // If the appearance screen is gone, the record keeps the values it had.
    takeAppearance(r);
    r.startCity = startCityByte(screen->selectedCity);
    const int slot = freeSlot();
    // The list may have grown to five meanwhile: nothing goes past the five slots.
    if (slot >= CLoginGump::kRows) {
        ShowFrontEndMessage("You already have 5 characters.", screen, false);
        return;
    }
    // The slot is settled before anything is stored, so the refusal above leaves the character
    // slots and the saved configuration untouched.
    r.slot = static_cast<std::uint32_t>(slot);
    CApp::characterSlot = slot;
    CharacterSlot& entry = g_characterSlots.slots[slot];
    // Clearing the whole field and copying at most its size less one keeps the name
    // zero-terminated and free of a longer former name.
    std::memset(entry.name, 0, sizeof entry.name);
    const std::size_t length = std::min(std::strlen(CApp::name), sizeof entry.name - 1);
    std::copy_n(CApp::name, length, entry.name);
    CApp::speechHue = kCreationSpeechHue;
    CApp::emoteHue = kCreationEmoteHue;
    char number[16];
    std::snprintf(number, sizeof number, "%d", slot);
    saveConfigDirective(ConfigKey::PlayerName, CApp::name);
    saveConfigDirective(ConfigKey::DefaultChar, number);
    CApp::ShowCreatingCharacter();
}
