/*
 * Runs the profession step of character creation, from a tree of picture buttons down to the
 * sliders and skill rows of a profession or of the free choice. Buttons report to
 * OnProfessionButton; the up button, skill fields, skill list and slider groups report to OnNotify
 * by code. Both change the shared state (currentProfession, customProfession, chosenSkills, the
 * sliders) and then call Render, which repaints frame 0 from that state alone. OnNotify and Next
 * also copy the state into g_creationRecord through ApplyChoices, so the record is current before
 * the appearance screen opens.
 */
#include "LanguageSection.h"
#include "comm/HtmlBox.h"
#include "core/LanguageManager.h"
#include "core/QXReport.h"
#include "core/Utilities.h"
#include "gumps/BackgroundPainters.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "login/ButtonCallbacks.h"
#include "login/CharCreateInfo.h"
#include "login/CharCreationGump.h"
#include "login/FrontEnd.h"
#include "login/LoginGump.h"
#include "login/MainMenuGump.h"
#include "login/ProfessionGump.h"
#include "login/SimpleButton.h"
#include "login/SkillNames.h"
#include "login/SliderGump.h"
#include "render/Blitters.h"
#include "render/FontManager.h"
#include "render/UnicodeFont.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

bool customProfession = false;

namespace {

constexpr int kFrameArt = 2600, kBackdropArt = 1419, kButtonArt = 1417;
constexpr int kFreeChoiceArt = 5504, kFreeChoicePressedArt = 5506, kCurrentPictureSizeArt = 5545;
constexpr int kPictureX = 231, kPictureY = 51;
constexpr int kButtonX = 500, kButtonTop = 100, kButtonStep = 79;
constexpr int kTextFont = 1, kTextHue = 1;
constexpr int kLabelStyle = 18, kLabelWrap = 145;
constexpr Color16 kLabelColour = 1;
constexpr int kStatRows[3] = {146, 176, 206}, kSkillRows[3] = {270, 303, 333};
constexpr const char* kStatNames[3] = {"Strength", "Dexterity", "Intelligence"};
constexpr int kStatSliderY[3] = {137, 167, 197}, kSkillSliderY[3] = {256, 289, 319};
// The starts add up to the numbers their slider groups are built with: 44 + 11 + 10 = 65 and 50 +
// 50 + 0 = 100. Change them together.
constexpr int kStatStart[3] = {44, 11, 10}, kSkillStart[3] = {50, 50, 0};
constexpr int kMinimumStat = 10;

// All senders share one OnNotify, so the codes must not overlap. The three fields use
// FirstFieldCode plus their row, 7 to 9, which makes 10 the first free code after them.
enum Code : std::int32_t { UpCode = 0, FirstFieldCode = 7, ListCode = 10, StatGroupCode = 11, SkillGroupCode = 12 };

// Any id outside the table, kNoSkill included, gives an empty string, so callers can draw or
// compare the result without a check of their own.
const char* skillName(int id) {
    return id >= 0 && id < g_skillNames.count ? g_skillNames.names[id] : "";
}

// The loop ends at the shorter string's terminator, so the last comparison is true only when both
// ended together: "mage" against "mages" compares 0 with 's' and fails. The casts keep negative
// char values away from tolower, where they would be undefined.
bool equalNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

LanguageSection* professionSection() {
    return LanguageManager::loadSection("professn", LanguageManager::getUserLanguageCode(), "professn");
}

// Returns a copy, and an empty string for an index out of range or an entry without text, so a
// missing label is simply not drawn.
std::u16string entry(const LanguageSection& section, int n) {
    if (n < 0 || n >= section.getCount()) return {};
    const CWideString* text = section.getStr(n, true);
    return text && text->c_str() ? std::u16string(text->c_str()) : std::u16string();
}

// Null for a gump that is gone or is no longer the current profession screen. The comparison with
// g_pProfessionGump is what makes the downcast valid.
ProfessionGump* liveScreen(CGump* g) {
    return g && MemoryManager::isLive(g) && g == g_pProfessionGump ? static_cast<ProfessionGump*>(g) : nullptr;
}

// The range and value are set before PlaceThumb is called. Sliders start hidden and are revealed
// by ShowValues. The parent holds the slider as a child, while the group only works with it, which
// is why the destructor has to delete the groups first.
SliderGump* makeSlider(CGump* parent, SliderGroup& group, int index, int minimum, int maximum, int value, int y) {
    auto* s = new SliderGump();
    s->index = index;
    s->minimum = minimum;
    s->maximum = maximum;
    s->value = value;
    s->PlaceThumb();
    s->x = 500;
    s->y = y;
    s->visible = 0;
    s->AddToParent(parent);
    group.Add(s);
    return s;
}

// Keeps values from the file within the slider's range: a statistic of 60 is shown as 45, a skill
// value of 60 as 50.
void setSlider(SliderGump* s, int value) {
    s->value = std::clamp(value, static_cast<int>(s->minimum), static_cast<int>(s->maximum));
    s->PlaceThumb();
}

} // namespace

// Decides by name, not by id, ignoring case. An id without a name compares as an empty string and
// is therefore not refused.
bool IsSkillAllowedAtCreation(int skill) {
    const char* name = skillName(skill);
    for (const char* refused : {"stealth", "remove trap", "necromancy"})
        if (equalNoCase(name, refused)) return false;
    return true;
}

// ---- the screen -------------------------------------------------------------------------------

ProfessionGump::ProfessionGump() : CGump(0, 0, nullptr, 1, 640, 480) {
    name = "Profession gump";
    stride = width;
    AddSideButtons(this);
    showingValues = 0;
    MakeFrame(0);

    LoadProfessions(professions);
    LinkProfessions(professions);

    currentProfession = -1;
    // The sliders do not exist yet. Render gets by because showingValues is still 0, which keeps
    // it from reading their values.
    Render();
    ShowDescription();

    upButton = new SimpleButton(4506, 4509, 4510, this, UpCode);
    upButton->x = 200;
    upButton->y = 356;
    upButton->AddToParent(this);

    statGroup = new SliderGroup(65, 65, StatGroupCode, this);
    for (int i = 0; i < 3; ++i)
        statSliders[i] = makeSlider(this, *statGroup, i + 1, kMinimumStat, 45, kStatStart[i], kStatSliderY[i]);
    skillGroup = new SliderGroup(100, 100, SkillGroupCode, this);
    for (int i = 0; i < 3; ++i) {
        skillSliders[i] = makeSlider(this, *skillGroup, i + 4, 0, 50, kSkillStart[i], kSkillSliderY[i]);
        skillFields[i] = new SkillChoiceField(350, kSkillSliderY[i], this, this, FirstFieldCode + i);
        skillFields[i]->visible = 0;
        skillFields[i]->AddToParent(this);
    }

    // Each row carries its position in the alphabetical table, not the skill id, and OnNotify
    // translates it back. Row and position differ once a refused skill is skipped: if position 5
    // is refused, row 5 carries position 6.
    skillList = new SkillChoiceGump(this, this, 3000, 224, 214, ListCode);
    for (int position = 0; position < g_skillNames.count; ++position) {
        const int skill = g_skillNames.alphabetical[position];
        if (IsSkillAllowedAtCreation(skill)) skillList->AddItem(position, skillName(skill), 0);
    }
    skillList->Render();
    skillList->visible = 0;
    skillList->x = 120;
    skillList->y = 137;
    skillList->AddToParent(this);

    AddFrontEndButton(this, 610, 445, 5540, 5542, 5541, kNoToolTip, OnProfessionNext);
    AddFrontEndButton(this, 586, 445, 5537, 5539, 5538, kNoToolTip, OnProfessionBack);

    // Has to come after the sliders and skill fields are created, since ShowProfession hides them
    // through their pointers.
    ShowProfession(nullptr);
    for (int i = 0; i < 3; ++i) {
        g_creationRecord.skills[i].id = 0;
        // The array starts out as zeros, and 0 is a real skill id, so unpicked rows need kNoSkill
        // set explicitly.
        chosenSkills[i] = kNoSkill;
    }
}

ProfessionGump::~ProfessionGump() {
    // The global is cleared only while it still names this screen, so another screen stored there
    // meanwhile is kept.
    if (g_pProfessionGump == this) g_pProfessionGump = nullptr;
    // The groups go first, so that the sliders (children, deleted after this) forget them.
    delete statGroup;
    delete skillGroup;
    statGroup = skillGroup = nullptr;
    professionButtons.clear();
    professions.clear();
    FreeFrames("Profession frame0 pBMP", "Profession framedata");
}

// Null stands for both the first level and the free choice; customProfession tells them apart. The
// pointer refers into the vector and holds only as long as the list is not changed.
const ProfessionRecord* ProfessionGump::Record(int index) const {
    return index >= 0 && index < static_cast<int>(professions.size()) ? &professions[static_cast<std::size_t>(index)]
                                                                       : nullptr;
}

// Paints from back to front into frame 0, clearing it first, so nothing of the former state
// remains. It must be called again after any change to the buttons, sliders, chosen skills or
// current profession.
void ProfessionGump::Render() {
    FrameBitmap* bitmap = Frame(0);
    if (!bitmap) return;
    Color16* px = bitmap->Pixels();
    const int pitch = bitmap->width, rows = bitmap->height;
    std::fill_n(px, static_cast<std::size_t>(pitch) * rows, Color16{0});
    DrawFrameIntoBitmap(80, 80, 546, 352, kFrameArt, bitmap, false);
    DrawGumpArt(BlitSpanCopyWords, kBackdropArt, 145, 57, px, pitch, rows);
    DrawGumpArt(BlitSpanCopy, kButtonArt, 222, 44, px, pitch, rows);

    if (showingValues) {
        const ScreenRect all{0, 0, pitch, rows};
        char number[16];
        for (int i = 0; i < 3; ++i) {
            FontManager::DrawString(360, kStatRows[i], kTextFont, kTextHue, kStatNames[i], px, pitch, all);
            std::snprintf(number, sizeof number, "%d", static_cast<int>(statSliders[i]->value));
            FontManager::DrawString(460, kStatRows[i], kTextFont, kTextHue, number, px, pitch, all);
            // The skill name is limited to x 440 so that it cannot run into the number at 460,
            // which in turn ends at 500, where the sliders begin. An unpicked row draws an empty
            // name but still shows its points.
            FontManager::DrawStringBufEllips(360, kSkillRows[i], kTextFont, kTextHue, skillName(chosenSkills[i]), px,
                                             pitch, {0, 0, 440, rows});
            std::snprintf(number, sizeof number, "%d", static_cast<int>(skillSliders[i]->value));
            FontManager::DrawStringBufEllips(460, kSkillRows[i], kTextFont, kTextHue, number, px, pitch,
                                             {0, 0, 500, rows});
        }
    }

    if (LanguageSection* section = professionSection()) {
        UnicodePushStyle(kLabelStyle);
        for (const ProfessionButton* b : professionButtons) {
            const ProfessionRecord* r = Record(b->profession);
            // Entry 0 is the free choice's label, so a record's label lies one past its desc: desc
            // 4 reads entry 5.
            const std::u16string label = entry(*section, r ? r->desc + 1 : 0);
            if (label.empty()) continue;
            int widest = 0, textHeight = 0, third = 0;
            UnicodeCalcInfo(label.c_str(), kLabelWrap, widest, textHeight, third);
            // The label takes the 145 pixels left of its button, x 355 to 500, and is centred on a
            // height of 85: text 25 high starts 30 below the button's top.
            UnicodeDrawText(px, kLabelWrap, pitch, label.c_str(), b->x - kLabelWrap, b->y + (85 - textHeight) / 2,
                            kLabelColour, {0, 0, 500, rows}, false);
        }
        UnicodePopStyle();
    }

    const ProfessionRecord* current = Record(currentProfession);
    DrawGumpArt(BlitSpanCopy, current ? current->gump : kFreeChoiceArt, kPictureX, kPictureY, px, pitch, rows);
}

// Switches the sliders only. The painted names and numbers depend on showingValues, and the
// clickable skill fields belong to the free choice, so callers set those themselves.
void ProfessionGump::ShowValues(bool shown) {
    for (int i = 0; i < 3; ++i) {
        statSliders[i]->visible = shown;
        skillSliders[i]->visible = shown;
    }
}

void ProfessionGump::DeleteProfessionButtons() {
    for (ProfessionButton* b : professionButtons) CGumpManager::DeleteGump(b);
    professionButtons.clear();
}

// The count of existing buttons gives the height, so buttons stack downwards: the first at y 100,
// the second at 179, the third at 258. Old buttons must be deleted before a new level is added, or
// the new ones continue below them.
void ProfessionGump::AddProfessionButton(int record) {
    auto* b = new ProfessionButton(this, record);
    b->x = kButtonX;
    b->y = kButtonTop + kButtonStep * static_cast<int>(professionButtons.size());
    b->AddToParent(this);
    professionButtons.push_back(b);
}

// Sets up widgets and values for the record but leaves currentProfession and the old buttons
// alone: callers delete the buttons first and keep the index in step. It begins by hiding
// everything, so each branch turns on only what it needs.
void ProfessionGump::ShowProfession(const ProfessionRecord* record) {
    ShowValues(false);
    for (SkillChoiceField* f : skillFields) f->visible = 0;
    showingValues = 0;
    customProfession = false;

    if (!record) {
        for (std::size_t i = 0; i < professions.size(); ++i)
            if (professions[i].topLevel) AddProfessionButton(static_cast<int>(i));
        AddProfessionButton(-1);
    } else if (record->isCategory) {
        for (const std::string& child : record->children) {
            // With two records of the same name the first in the list gets the button.
            const auto found = std::find_if(professions.begin(), professions.end(), [&](const ProfessionRecord& r) {
                return equalNoCase(r.name.c_str(), child.c_str());
            });
            // A child without a record ends the level here: buttons added before it stay, later
            // children get none, and painting is left to the caller's own Render.
            if (found == professions.end()) {
                const std::string text = "Couldn't find Profession " + child +
                                         " in profession.txt.  Please insure that QX is fully installed on your computer.";
                ShowMessageBox(text.c_str(), "Profession Gump", false);
                return;
            }
            AddProfessionButton(static_cast<int>(found - professions.begin()));
        }
    } else {
        // The skill fields stay hidden here, so a listed profession's skills are fixed text, while
        // its sliders can still be moved.
        showingValues = 1;
        ShowValues(true);
        // The values are widened as unsigned, so a negative one turns large: -5 becomes 65531,
        // which setSlider limits to the maximum of 45, not the minimum of 10.
        const int stats[3] = {static_cast<std::uint16_t>(record->str), static_cast<std::uint16_t>(record->dex),
                              static_cast<std::uint16_t>(record->intel)};
        for (int i = 0; i < 3; ++i) {
            setSlider(statSliders[i], stats[i]);
            // Rows past a short list hold no skill; an unknown key keeps its id -1.
            const bool listed = i < static_cast<int>(record->skills.size());
            setSlider(skillSliders[i], listed ? record->skills[static_cast<std::size_t>(i)].value : 0);
            chosenSkills[i] = listed ? record->skills[static_cast<std::size_t>(i)].id : kNoSkill;
        }
    }
    Render();
}

// The section holds the titles, then an empty entry at k, the introduction at k + 1 and the
// descriptions from k + 2 in the order of the titles. With ten titles k is 10, the introduction is
// entry 11, and title 3 goes with entry 15. Without an empty entry there is no way to pair them,
// and the result is empty.
std::u16string ProfessionGump::BuildDescription(int number) {
    LanguageSection* section = professionSection();
    if (!section) return {};
    int k = -1;
    for (int i = 0; i < section->getCount() && k < 0; ++i) {
        const CWideString* text = section->getStr(i, true);
        if (!text || text->length() == 0) k = i;
    }
    if (k < 0) return {};
    if (number == -1) return entry(*section, k + 1);
    const std::u16string title = entry(*section, number), description = entry(*section, k + 2 + number);
    if (title.empty() && description.empty()) return {};
    return title + u"\n" + description;
}

void ProfessionGump::ShowDescription() {
    const ProfessionRecord* current = Record(currentProfession);
    // The numbering matches the labels in Render: desc + 1 for a record, 0 for the free choice.
    // The free choice and the first level both have no record, so customProfession must be set
    // before this is called.
    const int number = current ? current->desc + 1 : customProfession ? 0 : -1;
    const std::u16string text = BuildDescription(number);
    // Without a text the box already on the screen stays as it is.
    if (text.empty()) return;
    if (descriptionBox) CGumpManager::DeleteGump(descriptionBox);
    descriptionBox = new HTMLBox(this, 0, 0x2022, 0, true);
    descriptionBox->SetRect(120, 137, 219, 214);
    descriptionBox->SetHTML(text.c_str(), 1);
}

void ProfessionGump::OnProfessionButton(ProfessionButton* button) {
    // Read first, because the button that was clicked is among those deleted on the next line and
    // must not be touched afterwards.
    const int record = button->profession;
    DeleteProfessionButtons();
    if (const ProfessionRecord* r = Record(record)) {
        ShowProfession(r);
        // Set after ShowProfession, whose own Render still paints the former picture; the Render
        // at the end of this method paints the new one.
        currentProfession = record;
    } else {
        // ShowProfession is not involved here, so the sliders keep their last positions.
        // currentProfession needs no change: the free choice is offered only on the first level,
        // where it is already -1.
        customProfession = true;
        ShowValues(true);
        for (SkillChoiceField* f : skillFields) {
            f->visible = 1;
            f->SetText("Click here");
        }
        showingValues = 1;
        for (std::int32_t& s : chosenSkills) s = kNoSkill;
        if (descriptionBox) {
            CGumpManager::DeleteGump(descriptionBox);
            // Cleared so that ShowDescription does not delete the same box a second time.
            descriptionBox = nullptr;
            Render();
        }
    }
    ShowDescription();
    Render();
}

// Every path ends in ApplyChoices and Render, so the creation record and the picture follow each
// change. A code without a branch of its own, such as SkillGroupCode, needs just those two calls.
void ProfessionGump::OnNotify(std::int32_t code) {
    GumpCallbackScope scope;
    if (code == UpCode) {
        // On the first level and in the free choice there is no record, so the index stays -1 and
        // the first level is shown again.
        if (const ProfessionRecord* current = Record(currentProfession)) currentProfession = current->parent;
        DeleteProfessionButtons();
        ShowProfession(Record(currentProfession));
        ShowDescription();
    } else if (code >= FirstFieldCode && code < FirstFieldCode + 3) {
        skillList->visible = 1;
        // The list reports only its own code, so the row to fill has to be remembered until the
        // answer comes.
        skillRowBeingChosen = code - FirstFieldCode;
        skillList->BringToFront(false);
    } else if (code == ListCode) {
        const int row = skillList->chosenRow;
        if (row >= 0 && row < skillList->count) {
            const int position = skillList->ids[row];
            const int skill = position >= 0 && position < SkillNameTable::kSlots ? g_skillNames.alphabetical[position]
                                                                                   : kNoSkill;
            chosenSkills[skillRowBeingChosen] = skill;
            skillFields[skillRowBeingChosen]->SetText(skillName(skill));
            skillFields[skillRowBeingChosen]->Render();
        }
    } else if (code == StatGroupCode) {
        Render();
    }
    ApplyChoices();
    Render();
}

bool ProfessionGump::SkillRowsUnique() const {
    // A listed profession has the rows its file gives (an unknown key among them); the free choice
    // needs all three picked.
    const ProfessionRecord* shown = showingValues && !customProfession ? Record(currentProfession) : nullptr;
    // Only the rows a profession really lists are compared, at most three. With two listed skills
    // the third row's kNoSkill is left out; with an unlisted choice it makes the check fail.
    const int rows = shown ? std::min(3, static_cast<int>(shown->skills.size())) : 3;
    for (int i = 0; i < rows; ++i) {
        if (!shown && chosenSkills[i] == kNoSkill) return false;
        for (int j = 0; j < i; ++j)
            if (chosenSkills[i] == chosenSkills[j]) return false;
    }
    return true;
}

void ProfessionGump::ApplyChoices() {
    for (int i = 0; i < 3; ++i) {
        g_creationRecord.skills[i].value = static_cast<std::uint8_t>(skillSliders[i]->value);
        // A row without a skill (an unknown key, past a short list) goes as 0xFF, which names no
        // skill: its points go to none.
        g_creationRecord.skills[i].id = static_cast<std::uint8_t>(chosenSkills[i]);
    }
    // The floor is applied here as well as in the sliders' range, so a statistic goes into the
    // record as at least 10 whatever its slider holds.
    g_creationRecord.strength = static_cast<std::uint8_t>(std::max(kMinimumStat, static_cast<int>(statSliders[0]->value)));
    g_creationRecord.dexterity = static_cast<std::uint8_t>(std::max(kMinimumStat, static_cast<int>(statSliders[1]->value)));
    g_creationRecord.intelligence =
        static_cast<std::uint8_t>(std::max(kMinimumStat, static_cast<int>(statSliders[2]->value)));
}

void ProfessionGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    BlitFrame(Frame(0), clip, true);
    // Walks from the last child to the first, so the first child is drawn last and ends up on top.
    for (CGump* child = lastChild; child && QX_VALID(child); child = child->prevSibling) child->Draw(clip);
}

void ProfessionGump::OnLButtonDown(int px, int py) {
    int w = 0, h = 0;
    GetGumpArtSize(kCurrentPictureSizeArt, w, h);
    // A press on the current picture works like the up button. The area is measured from one fixed
    // piece of art, whichever picture is shown.
    if (px >= kPictureX && py >= kPictureY && px < kPictureX + w && py < kPictureY + h) OnNotify(UpCode);
}

void ProfessionGump::OnLButtonUp(int, int) { MouseManager::SetCapture(nullptr); }

// ---- its widgets ------------------------------------------------------------------------------

ProfessionButton::ProfessionButton(ProfessionGump* owner, int record) : ownerScreen(owner), profession(record) {
    name = "profession button";
    GetGumpArtSize(kButtonArt, width, height);
    stride = width;
    MakeFrameTable(1);
    MakeFrame(0);
    Redraw();
}

ProfessionButton::~ProfessionButton() { FreeFrames("ProfessionButton frame0 pBMP", "ProfessionButton framedata"); }

void ProfessionButton::Redraw() {
    FrameBitmap* bitmap = Frame(0);
    if (!bitmap) return;
    const ProfessionRecord* r = ownerScreen ? ownerScreen->Record(profession) : nullptr;
    // A record's pressed picture directly follows its normal one, so adding pressed selects it.
    // The free choice's two pictures are not adjacent (5504 and 5506) and have to be named.
    const int picture = r ? r->gump + pressed : pressed ? kFreeChoicePressedArt : kFreeChoiceArt;
    DrawGumpArt(BlitSpanCopyWords, kButtonArt, 0, 0, bitmap->Pixels(), bitmap->width, bitmap->height);
    DrawGumpArt(BlitSpanCopy, picture, 9, 8, bitmap->Pixels(), bitmap->width, bitmap->height);
}

void ProfessionButton::Draw(const ScreenRect& clip) {
    if (visible) BlitFrame(Frame(0), clip, false);
}

bool ProfessionButton::IsPointInside(int px, int py) { return px >= 0 && py >= 0 && px < width && py < height; }

void ProfessionButton::OnLButtonDown(int, int) {
    pressed = 1;
    Redraw();
}

void ProfessionButton::OnLButtonUp(int, int) {
    GumpCallbackScope scope;
    pressed = 0;
    MouseManager::SetCapture(nullptr);
    Redraw();
    // Must stay the last step: OnProfessionButton deletes this button, so no member may be used
    // after the call.
    if (ownerScreen && MemoryManager::isLive(ownerScreen)) ownerScreen->OnProfessionButton(this);
}

SkillChoiceField::SkillChoiceField(int fx, int fy, CGump* parent, NotifyTarget* target, std::int32_t fieldCode)
    : CHoverInputControlGump(fx, fy, parent, 105, 25, CInputControlGump::Choice, 79, kTextFont, 902, false, true,
                             false),
      callback(target), code(fieldCode) {
    name = "skill choice field";
    locked = 1;
    hoverHue = 696;
    pressedHue = 35;
    SetText("Click here");
}

SkillChoiceField::~SkillChoiceField() = default;

// The field changes nothing itself; the screen opens the list and later writes the chosen name
// back into the field.
void SkillChoiceField::OnLButtonUp(int, int) {
    MouseManager::SetCapture(nullptr);
    if (callback) callback->OnNotify(code);
}

SkillChoiceGump::SkillChoiceGump(CGump* owner, NotifyTarget* target, int frameArt, int w, int h, std::int32_t listCode)
    : CScrollChoiceGump(owner, frameArt, 0, 0, w, h, nullptr, false), callback(target), code(listCode) {
    name = "skill choice gump";
    font = 9;
    // For the 224 by 214 list made by the screen this gives x 20 to 204 and y 10 to 189, the area
    // OnRowClicked accepts.
    listRect = {20, 10, w - 20, h - 25};
}

SkillChoiceGump::~SkillChoiceGump() = default;

void SkillChoiceGump::Draw(const ScreenRect& clip) {
    if (visible) CScrollChoiceGump::Draw(clip);
}

void SkillChoiceGump::OnRowClicked(int px, int py) {
    if (px < listRect.left || px >= listRect.right || py < listRect.top || py >= listRect.bottom) return;
    int w = 0, lineHeight = 0, baseline = 0;
    FontManager::GetStringExtent(font, "Aq", w, lineHeight, baseline);
    // The row is counted in line heights from the top of the list area: with firstShown 4, a line
    // height of 18 and py 50, (50 - 10) / 18 is 2, so row 6. The lower limit of 1 prevents a
    // division by zero.
    const int row = firstShown + (py - listRect.top) / std::max(lineHeight, 1);
    // A click below the last row leaves the list open and the former choice unchanged.
    if (row < 0 || row >= count) return;
    held = 0;
    visible = 0;
    // Stored before the callback, since the screen reads chosenRow while handling the
    // notification.
    chosenRow = row;
    if (callback) callback->OnNotify(code);
}

// ---- next and back ----------------------------------------------------------------------------

void OnProfessionNext(CGump* g) {
    ProfessionGump* screen = liveScreen(g);
    if (!screen) return;
    // On a refusal the screen is only hidden, not deleted, so the choices made so far are kept.
    if (!screen->SkillRowsUnique()) {
        ShowFrontEndMessage("You must have three unique skills chosen!", screen, false);
        screen->visible = 0;
        return;
    }
    screen->visible = 0;
    // Copies the sliders and skills once more before the next screen opens, so the record holds
    // exactly what was checked.
    screen->ApplyChoices();
    OpenAppearanceScreen();
}

void OnProfessionBack(CGump* g) {
    ProfessionGump* screen = liveScreen(g);
    if (!screen) return;
    // A login list that is still alive and has rows is simply shown again; otherwise the client
    // has to log in anew.
    const auto* list = g_pLoginGump && MemoryManager::isLive(g_pLoginGump) ? static_cast<CLoginGump*>(g_pLoginGump)
                                                                             : nullptr;
    if (list && list->count > 0)
        ShowScreen(g_pLoginGump, true);
    else
        // The screen goes below, so a failure's message leads on to the main menu when closed.
        ReconnectAndLogIn(screen, true);
    // Comes last because the screen is still passed to ReconnectAndLogIn above.
    DeleteScreen(g_pProfessionGump);
}
