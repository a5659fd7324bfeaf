/*
 * Implements the controls on the options window's item tabs. Items read their option into a value
 * when built, draw that value into the window's bitmap and change it on a click; the option store
 * is written only in Apply, and ResetToDefault too changes just the held value. Draw and OnClick
 * each work out rows and boxes from the item's top, so a change of layout must be made in both,
 * and in GetHeight. A colour click is answered later, through a static callback and two globals
 * that remember which item asked.
 */
#include "windows/OptionItems.h"

#include "core/Config.h"
#include "core/QXReport.h"
#include "core/TextFunctions.h"
#include "gumps/GumpManager.h"
#include "gumps/HueGumps.h"
#include "platform/text.h"
#include "render/Blitters.h"
#include "render/HueManager.h"
#include "render/UnicodeFont.h"
#include "windows/OptionValues.h"
#include "windows/OptionsGump.h"

#include <algorithm>
#include <cstdio>

// Both globals are set together when a picker opens and cleared together in HuePicked. While
// either is set, no second picker opens.
ColorOptionItem* g_editedColorItem = nullptr;
CHueGump* g_openHuePicker = nullptr;

namespace {

// Heights are measured at kCaptionWrap even where the caption is drawn at the wider kDrawWrap,
// which needs no more lines than were reserved.
constexpr int kLeft = 70, kCaptionWrap = 434, kDrawWrap = 460, kRowStep = 25;
constexpr int kBoxOff = 210, kBoxOn = 211, kSwatch = 212, kRowOff = 208, kRowOn = 209;
constexpr int kTrackLeft = 213, kTrackMiddle = 214, kTrackRight = 215, kThumb = 216;
constexpr int kPickerX = 100, kPickerY = 100, kPickerPreviewArt = 120, kPickerStartHue = 3;

void drawArt(FrameBitmap* bitmap, int id, int x, int y) {
    DrawGumpArt(BlitSpanCopy, id, x, y, bitmap->Pixels(), bitmap->width, bitmap->height);
}

void drawLine(FrameBitmap* bitmap, const char16_t* text, int x, int y, const ScreenRect& clip) {
    UnicodeDrawLine(bitmap->Pixels(), bitmap->width, text, x, y, OptionsGump::kTextColour, clip);
}

// The right and bottom edges are outside, so art without a size contains no point.
bool inArt(int id, int left, int top, int x, int y) {
    return x >= left && x < left + GumpArtWidth(id) && y >= top && y < top + GumpArtHeight(id);
}

// Colour 16 of the hue's ramp (5:5:5); 0 for a hue outside the table.
Color16 rampColour(int hue) {
    // Hue numbers start at 1 and the lookup at 0, so hue 1 asks for record 0 and hue 0 has no
    // colour.
    const HueRecord* record = hue > 0 ? HueManager::Find(hue - 1) : nullptr;
    return record ? record->colors[16] : 0;
}

std::u16string widen(const std::string& text) {
    std::u16string out;
    // The cast keeps bytes from 0x80 up from turning negative where char is signed.
    for (char c : text) out.push_back(platform::Cp1252ToUnit(static_cast<unsigned char>(c)));
    return out;
}

bool sameNoCase(const std::u16string& a, const std::u16string& b) { return WideCmpNoCase(a.c_str(), b.c_str()) == 0; }

// The row under y for rows from top + caption height, 25 pixels apart, held to 0 .. last.
int rowAt(int y, int top, int captionHeight, int last) {
    // With top 100 and a caption of 20, y 171 gives 51 / 25 = row 2. A y on the caption gives row
    // 0, and one below the rows gives the last. The inner max keeps the upper bound from falling
    // below the lower one, which clamp does not allow.
    return std::clamp((y - top - captionHeight) / kRowStep, 0, std::max(last, 0));
}

std::u16string cut(std::u16string text) {
    if (text.size() > OptionItem::kMaxText) text.resize(OptionItem::kMaxText);
    return text;
}

} // namespace

// The initialisers save the old settings before the body overwrites them. Objects can nest, since
// each puts back what it found.
OptionTextStyle::OptionTextStyle()
    : font_(UnicodeGetFont()), spaceWidth_(UnicodeGetSpaceWidth()), outline_(UnicodeGetOutline()) {
    UnicodeSetFont(0);
    UnicodeSetSpaceWidth(6);
    UnicodeSetOutline(0);
}

OptionTextStyle::~OptionTextStyle() {
    UnicodeSetFont(font_);
    UnicodeSetSpaceWidth(spaceWidth_);
    UnicodeSetOutline(outline_);
}

// ---------------------------------------------------------------- base

OptionItem::OptionItem(int itemTab, std::u16string itemCaption, std::u16string itemKey, OptionsGump* itemOwner)
    : tab(itemTab), caption(cut(std::move(itemCaption))), key(cut(std::move(itemKey))), owner(itemOwner) {}

// Measures with whatever text settings are current, so the height fits the drawn caption only if
// both run under the same settings.
int OptionItem::CaptionHeight(int wrapWidth) const {
    int widest = 0, height = 0, third = 0;
    UnicodeCalcInfo(caption.c_str(), wrapWidth, widest, height, third);
    return height;
}

void OptionItem::DrawCaption(FrameBitmap* bitmap, int x, int y, int wrapWidth, const ScreenRect& clip) const {
    UnicodeDrawText(bitmap->Pixels(), wrapWidth, bitmap->width, caption.c_str(), x, y, OptionsGump::kTextColour, clip,
                    false);
}

void OptionItem::Redraw() const {
    if (owner) owner->RenderPage();
}

// Only flags the window, unlike Redraw, which renders the page at once.
void OptionItem::MarkChanged() const {
    if (owner) owner->needsRedraw = 1;
}

// ---------------------------------------------------------------- check box

CheckboxOptionItem::CheckboxOptionItem(int t, std::u16string c, std::u16string k, OptionsGump* o)
    : OptionItem(t, std::move(c), std::move(k), o), value(GetBoolOption(key) ? 1 : 0) {}

int CheckboxOptionItem::GetHeight() {
    // This must stay a named local: it has to live until the caption is measured.
    const OptionTextStyle style;
    return CaptionHeight(kCaptionWrap) + 1;
}

void CheckboxOptionItem::Draw(FrameBitmap* bitmap, int y, const ScreenRect& clip) {
    drawArt(bitmap, value ? kBoxOn : kBoxOff, kLeft, y);
    DrawCaption(bitmap, 96, y, kCaptionWrap, clip);
}

bool CheckboxOptionItem::OnClick(int x, int y, int top) {
    if (inArt(kBoxOff, kLeft, top, x, y)) value = value ? 0 : 1;
    Redraw();
    // Letting go of the mouse matters here: if the item kept it, every drag step over the box
    // would toggle it again.
    return false;
}

void CheckboxOptionItem::Apply() {
    QXReport::output("CheckboxOptionItem::Apply: begin.\n");
    SetBoolOption(key, value);
    // Automatic translation and click-to-translate are each other's opposite; only the first is kept.
    if (WideCmpNoCase(key.c_str(), u"TranslationServerAutomatic") == 0) cfg::TranslationServerAutomatic = value != 0;
}

void CheckboxOptionItem::ResetToDefault() {
    // Reduced to 0 or 1 like the held value, so the comparison below sees only a real difference.
    const std::uint8_t d = GetBoolDefault(key) ? 1 : 0;
    if (d != value) MarkChanged();
    value = d;
}

// ---------------------------------------------------------------- colour swatch

ColorOptionItem::ColorOptionItem(int t, std::u16string c, std::u16string k, OptionsGump* o, bool hue)
    : OptionItem(t, std::move(c), std::move(k), o), value(GetColorOption(key)), isHue(hue ? 1 : 0) {}

int ColorOptionItem::GetHeight() { return CaptionHeight(kCaptionWrap) + 1; }

void ColorOptionItem::Draw(FrameBitmap* bitmap, int y, const ScreenRect& clip) {
    drawArt(bitmap, kSwatch, kLeft, y);
    // The value is a hue number when isHue is set and otherwise a 5:5:5 colour, so only the first
    // needs the ramp lookup.
    Color16 c = isHue ? rampColour(value) : static_cast<Color16>(value);
    if (cfg::use565) c = Widen555To565(c);
    // The lowest bit keeps a black swatch from reading as transparent.
    const Color16 fill = static_cast<Color16>(c | 1);
    const int w = GumpArtWidth(kSwatch), h = GumpArtHeight(kSwatch);
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            const int bx = kLeft + px, by = y + py;
            // Pixels are written directly here, so this test is what keeps a partly scrolled-out
            // swatch inside the buffer.
            if (bx < 0 || by < 0 || bx >= bitmap->width || by >= bitmap->height) continue;
            // Only pixels that are 0 in the art take the colour, which leaves the swatch's frame
            // visible.
            if (GetGumpArtPixel(kSwatch, px, py) == 0) bitmap->Pixels()[by * bitmap->width + bx] = fill;
        }
    DrawCaption(bitmap, 96, y, kCaptionWrap, clip);
}

bool ColorOptionItem::OnClick(int x, int y, int top) {
    if (g_openHuePicker || g_editedColorItem) return false;
    if (!inArt(kSwatch, kLeft, top, x, y)) return false;
    auto* picker = new CHueGump(kPickerX, kPickerY, kPickerPreviewArt, false, "", kPickerStartHue);
    // The callback is static and receives only a hue, so g_editedColorItem has to tell it which
    // item to change.
    picker->huePicked = &ColorOptionItem::HuePicked;
    picker->AddToParent(nullptr);
    g_openHuePicker = picker;
    g_editedColorItem = this;
    return false;
}

void ColorOptionItem::HuePicked(int hue) {
    ColorOptionItem* item = g_editedColorItem;
    // Cleared before any return, so that a cancelled pick also lets the next click open a picker.
    g_editedColorItem = nullptr;
    g_openHuePicker = nullptr;
    if (!item || hue == -1) return;
    // Stores the same form that Draw expects: the hue itself, or its ramp colour in 5:5:5.
    const std::int32_t picked = item->isHue ? hue : rampColour(hue);
    if (picked == item->value) return;
    item->value = picked;
    item->Redraw();
}

void ColorOptionItem::Apply() {
    QXReport::output("ColorOptionItem::Apply: begin.\n");
    SetColorOption(key, value);
}

void ColorOptionItem::ResetToDefault() {
    const std::int32_t d = GetColorDefault(key);
    if (d != value) MarkChanged();
    value = d;
}

// ---------------------------------------------------------------- font rows

UnifontOptionItem::UnifontOptionItem(int t, std::u16string c, std::u16string k, OptionsGump* o)
    : OptionItem(t, std::move(c), std::move(k), o), value(GetFontOption(key)) {}

// The 76 is three rows of 25 plus one pixel, so a caption of 20 gives 96.
int UnifontOptionItem::GetHeight() { return CaptionHeight(kCaptionWrap) + 76; }

void UnifontOptionItem::Draw(FrameBitmap* bitmap, int y, const ScreenRect& clip) {
    const int captionHeight = CaptionHeight(kCaptionWrap);
    DrawCaption(bitmap, kLeft, y, kDrawWrap, clip);
    const int font = UnicodeGetFont();
    for (int i = 0; i < 3; ++i) {
        const int rowY = y + captionHeight + kRowStep * i;
        drawArt(bitmap, i == value ? kRowOn : kRowOff, kLeft, rowY);
        // The row index doubles as the font number, so each row shows a sample of its own font.
        // The font found before the loop is put back afterwards, or later items would be drawn in
        // font 2.
        UnicodeSetFont(i);
        drawLine(bitmap, u"This Font", GumpArtWidth(kRowOff) + 76, rowY, clip);
    }
    UnicodeSetFont(font);
}

bool UnifontOptionItem::OnClick(int, int y, int top) {
    // The x is ignored, so a press anywhere along a row selects it. Returning true keeps the
    // mouse, so a drag moves the choice from row to row, and the page is rendered only when the
    // row changes.
    const int row = rowAt(y, top, CaptionHeight(kCaptionWrap), 2);
    if (row != value) {
        value = row;
        Redraw();
    }
    return true;
}

void UnifontOptionItem::Apply() {
    QXReport::output("UnifontOptionItem::Apply: begin.\n");
    SetFontOption(key, value);
}

void UnifontOptionItem::ResetToDefault() {
    const std::int32_t d = GetFontDefault(key);
    if (d != value) MarkChanged();
    value = d;
}

// ---------------------------------------------------------------- slider

SliderOptionItem::SliderOptionItem(int t, std::u16string c, std::u16string k, OptionsGump* o, int low, int high)
    : OptionItem(t, std::move(c), std::move(k), o), value(GetIntOption(key)), minimum(low), maximum(high) {}

int SliderOptionItem::GetHeight() { return CaptionHeight(kCaptionWrap) + 21; }

void SliderOptionItem::Draw(FrameBitmap* bitmap, int y, const ScreenRect& clip) {
    DrawCaption(bitmap, kLeft, y, kDrawWrap, clip);
    const int ty = y + CaptionHeight(kCaptionWrap);
    const int w213 = GumpArtWidth(kTrackLeft), w214 = GumpArtWidth(kTrackMiddle);
    drawArt(bitmap, kTrackLeft, kLeft, ty);
    for (int i = 0; i < 3; ++i) drawArt(bitmap, kTrackMiddle, kLeft + w213 + i * w214, ty);
    const int right = kLeft + w213 + 3 * w214;
    drawArt(bitmap, kTrackRight, right, ty);
    // Twelve units hold the longest 32-bit value, -2147483648, with its terminator.
    char16_t number[12];
    WideItoa(value, number, 10);
    drawLine(bitmap, number, right + GumpArtWidth(kTrackRight) + 6, ty, clip);
    // Without a range the thumb stands at the track's start; a value outside the range stops at an end.
    int thumbX = kLeft;
    if (maximum > minimum) {
        // Travel is the track's width less the thumb's. With a track of 110, a thumb of 10 and a
        // range of 0 to 200, value 50 gives 50 * 100 / 200 = 25, so the thumb is drawn at 95. The
        // 64-bit sums keep wide ranges from overflowing.
        const long long travel = right + GumpArtWidth(kTrackRight) - GumpArtWidth(kThumb) - kLeft;
        const long long along = std::clamp<long long>(value - static_cast<long long>(minimum), 0,
                                                      static_cast<long long>(maximum) - minimum);
        thumbX = kLeft + static_cast<int>(along * travel / (static_cast<long long>(maximum) - minimum));
    }
    drawArt(bitmap, kThumb, thumbX, ty);
}

bool SliderOptionItem::OnClick(int x, int, int) {
    const int track = GumpArtWidth(kTrackLeft) + 3 * GumpArtWidth(kTrackMiddle) + GumpArtWidth(kTrackRight);
    int picked = minimum;
    // At or left of the track the minimum is picked, past its end the maximum. With a track of 110
    // and a range of 0 to 200, x 125 gives 200 * 55 / 110 = 100. The division is reached only when
    // x lies inside the track, so track cannot be 0 there.
    if (maximum > minimum && x > kLeft)
        picked = x < kLeft + track ? minimum + static_cast<int>((static_cast<long long>(maximum) - minimum) *
                                                                (x - kLeft) / track)
                                   : maximum;
    if (picked != value) {
        value = picked;
        Redraw();
    }
    return true;
}

void SliderOptionItem::Apply() {
    QXReport::output("SliderOptionItem::Apply: begin.\n");
    SetIntOption(key, value);
}

void SliderOptionItem::ResetToDefault() {
    const std::int32_t d = GetIntDefault(key);
    if (d != value) MarkChanged();
    value = d;
}

// ---------------------------------------------------------------- radio buttons

RadioOptionItem::RadioOptionItem(int t, std::u16string c, std::u16string k, OptionsGump* o,
                                 std::u16string_view directive)
    : OptionItem(t, std::move(c), std::move(k), o), value(cut(widen(GetStringOption(key)))) {
    std::size_t i = directive.find(u'[');
    if (i != std::u16string_view::npos) {
        bool warned = false;
        for (++i; i <= directive.size();) {
            // The min turns "not found" into the text's end, so a list without its closing bracket
            // still yields its last choice. "[a||b]" gives a and b, as empty entries are skipped.
            const std::size_t end = std::min(directive.find_first_of(u"|]", i), directive.size());
            const std::u16string choice = cut(std::u16string(directive.substr(i, end - i)));
            if (!choice.empty()) {
                if (choiceCount < kMaxChoices)
                    choices[static_cast<std::size_t>(choiceCount++)] = choice;
                else if (!warned) {
                    warned = true;
                    QXReport::warning("RadioOptionItem: more than %d choices; the rest are ignored.\n", kMaxChoices);
                }
            }
            if (end >= directive.size() || directive[end] == u']') break;
            i = end + 1;
        }
    }
    // Without choices the option's own text stays the value.
    if (choiceCount == 0) return;
    // A stored value that matches a choice apart from case keeps its own spelling; one that
    // matches none is replaced by the first choice.
    for (int n = 0; n < choiceCount; ++n)
        if (sameNoCase(choices[static_cast<std::size_t>(n)], value)) return;
    value = choices[0];
}

int RadioOptionItem::GetHeight() { return CaptionHeight(kCaptionWrap) + choiceCount * kRowStep + 1; }

void RadioOptionItem::Draw(FrameBitmap* bitmap, int y, const ScreenRect& clip) {
    const int captionHeight = CaptionHeight(kCaptionWrap);
    DrawCaption(bitmap, kLeft, y, kDrawWrap, clip);
    for (int i = 0; i < choiceCount; ++i) {
        const std::u16string& choice = choices[static_cast<std::size_t>(i)];
        const int rowY = y + captionHeight + kRowStep * i;
        // The selected row is found by its text, not by an index, so a value equal to no choice
        // leaves every row unlit.
        drawArt(bitmap, sameNoCase(choice, value) ? kRowOn : kRowOff, kLeft, rowY);
        drawLine(bitmap, choice.c_str(), GumpArtWidth(kRowOff) + 76, rowY, clip);
    }
}

bool RadioOptionItem::OnClick(int, int y, int top) {
    // Without choices there is no row to pick, and rowAt would still answer 0.
    if (choiceCount == 0) return true;
    const std::u16string& choice =
        choices[static_cast<std::size_t>(rowAt(y, top, CaptionHeight(kCaptionWrap), choiceCount - 1))];
    if (!sameNoCase(choice, value)) {
        value = choice;
        Redraw();
    }
    return true;
}

void RadioOptionItem::Apply() {
    QXReport::output("RadioOptionItem::Apply: begin.\n");
    SetSavedRadioConfigOption(key, value);
}

void RadioOptionItem::ResetToDefault() {
    const std::u16string d = cut(widen(GetStringDefault(key)));
    // A default that differs only in case counts as equal, so the value stays and the window is
    // not flagged.
    if (sameNoCase(d, value)) return;
    value = d;
    MarkChanged();
}
