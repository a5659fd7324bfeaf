/*
 * Builds the options window from a language section, draws its ten-way tabbed page and turns mouse
 * input into changes. Loading turns caption and directive pairs into items tied to a tab; the
 * macro and filter tabs add child gumps, which are shown or hidden by comparing their group with
 * the window's. Selecting a tab or scrolling redraws the page picture, and hit tests use the same
 * item layout as the drawing. Items hold the player's choices until Apply hands them to the option
 * setters, replaces the macros and filter lists, saves, and shows a notice if a restart is needed.
 */
#include "windows/OptionsGump.h"

#include "LanguageSection.h"
#include "core/CApp.h"
#include "core/LanguageManager.h"
#include "core/TextFunctions.h"
#include "core/QXReport.h"
#include "gumps/BackgroundPainters.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/HueGumps.h"
#include "gumps/InputControlGump.h"
#include "gumps/MouseManager.h"
#include "gumps/WindowClicks.h"
#include "login/ButtonCallbacks.h"
#include "render/Blitters.h"
#include "render/DirtyRect.h"
#include "render/GraphicManager.h"
#include "render/Surfaces.h"
#include "render/UnicodeFont.h"
#include "windows/OptScrollBar.h"
#include "windows/OptionItems.h"
#include "windows/OptionValues.h"

#include <algorithm>

namespace {

constexpr int kFrameArt = 2600, kFrameX = 50, kFrameWidth = 550, kFrameHeight = 450;
constexpr int kHeight = 480, kButtonY = 405;
// Both art tables are indexed by tab number and must stay in step with each other.
constexpr int kCurrentTabArt[OptionsGump::kTabCount] = {217, 219, 221, 223, 236, 225, 227, 229, 231, 234};
constexpr int kOtherTabArt[OptionsGump::kTabCount] = {218, 220, 222, 224, 237, 226, 228, 230, 232, 235};

// The macro and filter tabs consist mainly of child gumps in groups, so they have no scroll range
// and need the group reset when left.
bool specialTab(int tab) { return tab == 4 || tab == 9; }

// A missing string gives an empty text, and longer ones are cut to kMaxText.
std::u16string text(const CWideString* s) {
    std::u16string out = s && s->c_str() ? std::u16string(s->c_str()) : std::u16string();
    if (out.size() > OptionItem::kMaxText) out.resize(OptionItem::kMaxText);
    return out;
}

// A null entry is not an end marker, so LoadPages tests for null separately.
bool isEnd(const CWideString* s) { return s && s->c_str() && WideCmpNoCase(s->c_str(), u"#END") == 0; }

// The directive words, tested in this order.
enum class Directive { None, Checkbox, Color, Hue, Radio, Unifont, Slider, Dummy };

Directive directiveOf(std::u16string_view d) {
    static constexpr std::pair<std::u16string_view, Directive> kWords[] = {
        {u"#CHECKBOX", Directive::Checkbox}, {u"#COLOR", Directive::Color},     {u"#HUE", Directive::Hue},
        {u"#RADIO", Directive::Radio},       {u"#UNIFONT", Directive::Unifont}, {u"#SLIDER", Directive::Slider},
        {u"#DUMMY", Directive::Dummy},
    };
    // Only the beginning is compared, because the option key and other parameters follow the word
    // in the same string.
    for (const auto& [word, kind] : kWords)
        if (d.starts_with(word)) return kind;
    return Directive::None;
}

// "[a-b]" in decimal; both 0 without the bracket.
void sliderRange(std::u16string_view d, int& low, int& high) {
    const CWideString range(std::u16string(d).c_str());
    range.ParseRange(low, high);
}

} // namespace

OptionsGump::OptionsGump() : OptionsGump(LanguageManager::loadSection("options", LanguageManager::getUserLanguageCode(), "options")) {}

// The order of the steps matters: the items must be loaded before BuildFilterPage takes its
// captions from them, the size must be known before the frame is made, and the scroll bar must
// exist before SelectTab places its thumb.
OptionsGump::OptionsGump(const LanguageSection* pages) {
    name = "OptionsGump";
    art = -1;
    LoadPages(pages);
    width = GumpArtWidth(202) + GumpArtWidth(203) + 555;
    height = kHeight;
    // Rounded up to a multiple of 8, so a width of 741 gives a stride of 744.
    stride = (width + 7) & ~7;
    x = restoreX = iconX = (GraphicManager::getGameplayWindowPixelWidth() - width) / 2;
    y = restoreY = iconY = (GraphicManager::getGameplayWindowPixelHeight() - kHeight) / 2;
    MakeFrameTable(1);
    MakeFrame(0);
    AddButtons();
    BuildFilterPage();
    BuildMacroPage();
    // Without the art there is no scroll bar and scroller stays unset, which PlaceThumb allows
    // for.
    if (OptScrollBar::ArtExists()) {
        scroller = new OptScrollBar(this);
        scroller->Place(565, 45, 360);
    }
    SelectTab(0);
    // SelectTab returns without drawing if its tab is already the current one; this call makes
    // sure the page is drawn either way.
    RenderPage();
}

OptionsGump::~OptionsGump() {
    // Only a picker one of this window's items opened goes with it, and its answer is dropped.
    if (g_editedColorItem && g_editedColorItem->owner == this) {
        CHueGump* picker = g_openHuePicker;
        // Both globals are cleared before the picker is deleted, so nothing that runs during its
        // closing can reach an item of this window.
        g_editedColorItem = nullptr;
        g_openHuePicker = nullptr;
        // A close of all gumps takes the picker by itself.
        if (!CGumpManager::IsClosingWholesale(this)) CGumpManager::DeleteGump(picker);
    }
    // Points into the items, so it is cleared before they are destroyed.
    capturedItem = nullptr;
    items.clear();
    // The password fields go with the children; what was typed into them does not stay behind.
    for (CInputControlGump* field : {passwordEntry, newPassword, confirmPassword})
        if (field) field->WipeText();
    FreeFrames("OptionsGump frame0", "framedata for OptionsGump");
}

// The window owns the items. Raw pointers to them, such as capturedItem, survive growth of the
// vector because only the owning pointers move.
void OptionsGump::AddItem(std::unique_ptr<OptionItem> item) {
    if (items.capacity() == 0) items.reserve(32);
    items.push_back(std::move(item));
}

// Reads entry 0 as the restart notice, then either a four-entry tab header ("##", "#TAB" with its
// number, title, description) or a two-entry item (caption, directive). A missing or malformed
// entry ends the loading, and what was read up to then stays.
void OptionsGump::LoadPages(const LanguageSection* pages) {
    if (!pages) return;
    auto entry = [pages](int n) { return pages->getStr(n, true); };
    notice = text(entry(0));
    int tab = -1;
    for (int n = 1;;) {
        const CWideString* e = entry(n);
        if (!e || isEnd(e)) return;
        const std::u16string caption = text(e);
        if (caption == u"##") {
            const std::u16string header = text(entry(n + 1));
            if (!header.starts_with(u"#TAB") || header.size() < 5) return;
            const int c = header[4];
            // Digits give 0 to 9 and capital letters go on from 10: '4' is 52 - 48 = 4, 'A' is 65
            // - 55 = 10. The range test below must pass before the number is used as an index.
            const int number = c <= 64 ? c - 48 : c - 55;
            if (number < 0 || number >= kTabCount) return;
            const CWideString* title = entry(n + 2);
            const CWideString* description = entry(n + 3);
            if (!title || !description) return;
            tabTitle[static_cast<std::size_t>(number)] = text(title);
            tabDescription[static_cast<std::size_t>(number)] = text(description);
            tab = number;
            n += 4;
            continue;
        }
        // An item ahead of the first tab header has no page to go on, so loading stops.
        if (tab < 0) return;
        const CWideString* d = entry(n + 1);
        if (!d) return;
        const std::u16string directive = text(d);
        const Directive kind = directiveOf(directive);
        // An unknown directive stops the loading, whereas a known one whose checkbox or colour key
        // names nothing just loses its own item.
        if (kind == Directive::None) return;
        const std::size_t percent = directive.find(u'%');
        // Everything after the first percent sign is the key, so "#CHECKBOX%Sound" gives "Sound"
        // and "#COLOR%%SpeechHue" gives "%SpeechHue". Without a percent sign the key is empty and
        // names the first row of a table.
        std::u16string key = percent == std::u16string::npos ? std::u16string() : directive.substr(percent + 1);
        std::unique_ptr<OptionItem> item;
        switch (kind) {
        case Directive::Checkbox:
            if (BoolOptionExists(key)) item = std::make_unique<CheckboxOptionItem>(tab, caption, key, this);
            break;
        case Directive::Color:
        case Directive::Hue:
            if (ColorOptionExists(key))
                item = std::make_unique<ColorOptionItem>(tab, caption, key, this, kind == Directive::Hue);
            break;
        case Directive::Radio: item = std::make_unique<RadioOptionItem>(tab, caption, key, this, directive); break;
        case Directive::Unifont: item = std::make_unique<UnifontOptionItem>(tab, caption, key, this); break;
        case Directive::Slider: {
            int low = 0, high = 0;
            sliderRange(directive, low, high);
            item = std::make_unique<SliderOptionItem>(tab, caption, key, this, low, high);
            break;
        }
        case Directive::Dummy: item = std::make_unique<DummyOptionItem>(tab, caption, key, this); break;
        case Directive::None: break;
        }
        if (item) AddItem(std::move(item));
        // Moves past the pair even when no item was made, which keeps captions and directives in
        // step.
        n += 2;
    }
}

void OptionsGump::AddButtons() {
    struct Button {
        int x, normal, pressedArt, hover, id;
    };
    static constexpr Button kButtons[] = {
        {164, 243, 241, 242, kCancel}, {258, 239, 240, 238, kApply}, {356, 246, 244, 245, kDefaults},
        {453, 249, 248, 247, kOk}};
    for (const Button& b : kButtons) {
        auto* button = new CButtonGump(b.x, kButtonY, this, CButtonGump::FireOnRelease, 0, &ForwardButtonToParent,
                                       b.normal, b.pressedArt, 0);
        button->hoverArt = b.hover;
        button->buttonId = b.id;
        button->reportId = 1;
        button->AddToParent(this);
    }
}

// Tabs 0 to 4 stand at the left edge and the rest at the right.
int OptionsGump::TabX(int tab) const { return tab < 5 ? 10 : width - 57; }
int OptionsGump::TabArt(int tab) const {
    return tab == currentTab ? kCurrentTabArt[tab] : kOtherTabArt[tab];
}

void OptionsGump::SelectTab(int tab) {
    if (tab == currentTab || tab < 0 || tab >= kTabCount) return;
    // Leaving the macro or filter tab hides its grouped children; the new group, if there is one,
    // is set further down.
    if (specialTab(currentTab)) group = 0;
    currentTab = tab;
    scrollIndex = 0;
    scrollMax = 0;
    if (!specialTab(tab)) {
        const auto count = std::count_if(items.begin(), items.end(), [tab](const auto& i) { return i->tab == tab; });
        // The last item may be scrolled to the top, so 12 items give a maximum of 11. A tab with
        // one item or none cannot scroll.
        scrollMax = std::max<int>(static_cast<int>(count) - 1, 0);
    }
    PlaceThumb();
    RenderPage();
    if (tab == 4) group = kMacroGroup;
    // Worked out at each visit, so returning to the filter tab asks for the password again if the
    // entry field exists.
    if (tab == 9) group = FilterEntryGroup();
    // Must follow the group changes, because it compares the focused child's group with the
    // window's.
    DropHiddenFocus();
}

void OptionsGump::PlaceThumb() {
    if (scroller) scroller->SetThumbPosition(scrollIndex, scrollMax);
}

void OptionsGump::DropHiddenFocus() {
    // Climbs from the focused gump to the direct child of this window that holds it, since the
    // group is set on that child. Focus in another window is left alone.
    for (CGump* g = CGumpManager::textFocusGump; g && QX_VALID(g); g = g->parent)
        if (g->parent == this) {
            if (g->group != 0 && g->group != group) CGumpManager::ReleaseTextFocus();
            return;
        }
}

std::vector<std::pair<OptionItem*, int>> OptionsGump::ShownItems() {
    const OptionTextStyle style;
    std::vector<std::pair<OptionItem*, int>> shown;
    int top = kItemTop, k = 0;
    for (const auto& item : items) {
        // The counter rises only for items of the current tab, so a scrollIndex of 2 skips that
        // tab's first two.
        if (item->tab != currentTab || ++k <= scrollIndex) continue;
        const int h = item->GetHeight();
        // Stops at the first item that does not fit; going on could show a shorter later item out
        // of order.
        if (top + h > kItemBottom) break;
        shown.emplace_back(item.get(), top);
        top += h;
    }
    return shown;
}

// Uses the list that RenderPage draws from, so a click always meets the item seen there. Only the
// height is tested; the horizontal position is left to the item.
OptionItem* OptionsGump::ItemAt(int py, int* top) {
    for (const auto& [item, itemTop] : ShownItems())
        if (py >= itemTop && py < itemTop + item->GetHeight()) {
            if (top) *top = itemTop;
            return item;
        }
    return nullptr;
}

void OptionsGump::RenderPage() {
    FrameBitmap* bitmap = Frame(0);
    if (!bitmap) return;
    // The frame is painted first and covers the previous page; tabs, texts and items then go on
    // top of it.
    DrawFrameIntoBitmap(kFrameX, 0, kFrameWidth, kFrameHeight, kFrameArt, bitmap, true);
    Color16* pixels = bitmap->Pixels();
    for (int i = 0; i < kTabCount; ++i)
        DrawGumpArt(BlitSpanCopy, TabArt(i), TabX(i), TabY(i), pixels, bitmap->width, bitmap->height);
    const OptionTextStyle style;
    const ScreenRect whole{0, 0, bitmap->width, bitmap->height};
    if (currentTab >= 0) {
        const std::u16string& title = tabTitle[static_cast<std::size_t>(currentTab)];
        int titleWidth = 0, titleHeight = 0, third = 0;
        UnicodeCalcInfoLine(title.c_str(), titleWidth, titleHeight, third);
        UnicodeDrawLine(pixels, bitmap->width, title.c_str(), (width - titleWidth) / 2, 20, kTextColour, whole);
        UnicodeDrawText(pixels, width - 150, bitmap->width, tabDescription[static_cast<std::size_t>(currentTab)].c_str(),
                        70, 50, kTextColour, whole, false);
    }
    for (const auto& [item, top] : ShownItems()) item->Draw(bitmap, top, whole);
}

void OptionsGump::ScrollStep(bool down) {
    // The index stays between 0 and scrollMax, so a step at either end changes nothing.
    if (down && scrollIndex < scrollMax) ++scrollIndex;
    if (!down && scrollIndex > 0) --scrollIndex;
    PlaceThumb();
    RenderPage();
}

// The new index is compared, never the thumb position (another unit); a range of 0 scrolls to the top.
void OptionsGump::ScrollTo(int position, int range) {
    // Scales the thumb position to an item index, rounding down: position 180 of 360 with
    // scrollMax 11 gives 5. The product is formed in 64 bits so that it cannot overflow.
    const int index = range > 0 ? static_cast<int>(static_cast<long long>(std::clamp(position, 0, range)) *
                                                   scrollMax / range)
                                : 0;
    if (index == scrollIndex) return;
    scrollIndex = index;
    RenderPage();
}

void OptionsGump::HandleButtonPress(int id) {
    QXReport::output("OptionsGump::HandleButtonPress: begin. param=%d\n", id);
    switch (id) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
        HandleFilterButton(id);
        // Filter buttons can change the group, which may hide the field that has the text focus.
        DropHiddenFocus();
        break;
    case 10:
    case 11:
    case 12:
    case 13: HandleMacroButton(id); break;
    case kCancel: CGumpManager::DeleteGump(this); break;
    case kOk:
        // Applying comes first because the window and its items must not be used once it has been
        // handed to DeleteGump.
        Apply();
        CGumpManager::DeleteGump(this);
        break;
    case kApply: Apply(); break;
    case kDefaults: ResetTab(); break;
    default: break;
    }
}

void OptionsGump::Apply() {
    QXReport::output("OptionsGump::Apply: begin.\n");
    // Cleared before the items are applied, so the notice at the end reflects this Apply and not
    // an earlier one.
    g_restartNeeded = 0;
    QXReport::output("OptionsGump::Apply: handle generic items.\n");
    for (const auto& item : items) item->Apply();
    QXReport::output("OptionsGump::Apply: handle macros.\n");
    // The program gets a copy, so the window can go on editing its own macros after Apply without
    // touching the active ones.
    ReplaceMacros(CopyMacroList(macroHead.get()));
    QXReport::output("OptionsGump::Apply: save macros.\n");
    CApp::SaveMacros();
    QXReport::output("OptionsGump::Apply: handle filters.\n");
    ApplyFilterPage();
    QXReport::output("OptionsGump::Apply: save filters.\n");
    // Saved only after ApplyFilterPage has moved the page's rows into CApp's lists; earlier, the
    // old lists would be written.
    CApp::SaveIgnoreList(0);
    CApp::SaveIgnoreList(1);
    QXReport::output("OptionsGump::Apply: save config options.\n");
    CGumpManager::SaveDesktop();
    DirtyRect_All();
    if (g_restartNeeded) CGumpManager::ShowWaitingGump(notice.c_str(), nullptr, false, false);
}

void OptionsGump::ResetTab() {
    // Cleared first, so the page is redrawn only if the flag is raised while the items are being
    // reset.
    needsRedraw = 0;
    for (const auto& item : items)
        if (item->tab == currentTab) item->ResetToDefault();
    if (needsRedraw) RenderPage();
    if (currentTab == 9) ResetFilterPage();
}

void OptionsGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    SetBlitTarget(g_backBuffer, g_screenWidth, g_drawBase);
    BlitFrame(Frame(0), clip, true);
    if (minimized) return;
    // Runs from the last child to the first, so earlier siblings are drawn over later ones.
    for (CGump* child = lastChild; child; child = child->prevSibling) {
        if (!QX_VALID(child)) break;
        // Group 0 is shown on every tab; other children appear only while their group is the
        // window's.
        if (child->group == 0 || child->group == group) child->Draw(clip);
    }
}

void OptionsGump::OnLButtonDown(int px, int py) {
    pressed = 1;
    pressX = px;
    pressY = py;
    BringToFront(false);
    for (int i = 0; i < kTabCount; ++i) {
        const GumpArt tabArt = GetGumpArt(TabArt(i));
        const int tx = px - TabX(i), ty = py - TabY(i);
        // The bounds are tested before the pixel is read. Transparent pixels of the tab art do not
        // count, so a click there goes on to the items.
        if (tx >= 0 && ty >= 0 && tx < tabArt.width && ty < tabArt.height && GetGumpArtPixel(tabArt, tx, ty) != 0) {
            SelectTab(i);
            return;
        }
    }
    int top = 0;
    OptionItem* item = ItemAt(py, &top);
    capturedItem = nullptr;
    // An item that returns true takes the following drag movements. Its top is stored with it, so
    // they are measured from the same place.
    if (item && item->OnClick(px, py, top)) {
        capturedItem = item;
        capturedItemTop = top;
    }
}

void OptionsGump::HandleMouseDrag(int px, int py) {
    if (!pressed) return;
    // A captured item gets each movement as another click, even when the pointer has left its row;
    // otherwise the drag moves the window.
    if (capturedItem)
        capturedItem->OnClick(px, py, capturedItemTop);
    else
        MoveBy(px - pressX, py - pressY, true);
}

void OptionsGump::OnLButtonUp(int, int) {
    pressed = 0;
    capturedItem = nullptr;
    MouseManager::SetCapture(nullptr);
}

void OptionsGump::OnRButtonUp(int, int) { CloseOnRightRelease(this); }

OptionsGump* OpenOptionsGump() {
    auto* gump = new OptionsGump();
    // Records the new window as the manager's options window.
    CGumpManager::optionsGump = gump;
    return gump;
}

namespace {
// Adapts the opener to the signature the manager expects; the request itself is not used.
CGump* openOptions(const GumpOpenRequest&) { return OpenOptionsGump(); }
} // namespace

void RegisterOptionsGump() { CGumpManager::RegisterOpener(OptionsGump::kGumpId, &openOptions); }
