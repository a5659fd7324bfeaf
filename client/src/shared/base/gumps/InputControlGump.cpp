/*
 * Gives a text field its 8-bit form: measuring, filtering typed keys and drawing all go to
 * FontManager in the field's own font. A field that picks a player also starts targeting on a
 * double-click; g_nameQueryField carries the field to the static callback, which stores the
 * serial, tells the parent and asks the server for the name. The hover variant paints its own
 * frame, text hue and icon.
 */
#include "gumps/InputControlGump.h"

#include "core/CApp.h"
#include "core/Names.h"
#include "core/Utilities.h"
#include "gumps/BackgroundPainters.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "gumps/TextManager.h"
#include "net/ClientSock.h"
#include "net/PacketBuilders.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/window.h"
#include "render/Blitters.h"
#include "render/FontManager.h"
#include "world/Objects.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

CInputControlGump* g_nameQueryField = nullptr;

namespace {

constexpr int kCaretHue = 902;

} // namespace

CInputControlGump::CInputControlGump(int gx, int gy, CGump*, int gumpArt, int list, int fieldKind, int most,
                                     int textFont, int textHue, bool isEditable, bool isChoice, int fieldWidth)
    : TTextFieldGump(gx, gy, 0, 0) {
    int w = 0, h = 0;
    GetGumpArtSize(gumpArt, w, h);
    // A width of 0 keeps the art's own; any other replaces it and turns on the bar background. The
    // height comes from the art either way, and both are set before Init runs.
    if (fieldWidth != 0) {
        w = fieldWidth;
        barBackground = 1;
    }
    width = w;
    height = h + 1;
    art = gumpArt;
    listArt = list;
    Init(fieldKind, most, textFont, textHue, isEditable, isChoice);
}

CInputControlGump::CInputControlGump(int gx, int gy, CGump*, int fieldWidth, int fieldHeight, int fieldKind, int most,
                                     int textFont, int textHue, bool isEditable, bool isChoice, bool bar)
    : TTextFieldGump(gx, gy, fieldWidth, fieldHeight) {
    barBackground = bar;
    clearBackground = 1;
    Init(fieldKind, most, textFont, textHue, isEditable, isChoice);
}

CInputControlGump::~CInputControlGump() {
    // The pick's callback finds its field through this pointer, so a dying field must not stay in
    // it.
    if (g_nameQueryField == this) g_nameQueryField = nullptr;
}

void CInputControlGump::LineMetrics(int& lineHeight, int& baseline) const {
    int lineWidth = 0;
    // A capital and a letter with a descender give a full line's height, whatever the field holds,
    // even nothing.
    FontManager::GetStringExtent(font, "Aq", lineWidth, lineHeight, baseline);
}

int CInputControlGump::Width(const String& s) const {
    int w = 0, h = 0, baseline = 0;
    FontManager::GetStringExtent(font, s.c_str(), w, h, baseline);
    return w;
}

int CInputControlGump::CharWidth(char c) const { return FontManager::GetCharWidth(font, static_cast<unsigned char>(c)); }

int CInputControlGump::CharsThatFit(const String& s, int w) const { return FontManager::CharsThatFit(font, s.c_str(), w); }

int CInputControlGump::WrappedHeight(const String& s, int wrapWidth) const {
    int widest = 0, total = 0, firstBaseline = 0;
    FontManager::CalcInfoWrap(font, s.c_str(), wrapWidth, widest, total, firstBaseline, 0);
    return total;
}

void CInputControlGump::WrapEnd(const String& s, int n, int wrapWidth, int& ex, int& ey) const {
    FontManager::GetStringWrapEndXY(font, n, s.c_str(), wrapWidth, ex, ey);
}

int CInputControlGump::FitInBox(const String& s, int wrapWidth, int bx, int by) const {
    return FontManager::FitStringInBox(font, s.c_str(), wrapWidth, bx, by);
}

// Printed as unsigned, so a stored -1 shows as 4294967295.
CInputControlGump::String CInputControlGump::NumberText() const { return std::to_string(static_cast<std::uint32_t>(value)); }

char CInputControlGump::Typed(int key) const {
    const unsigned char c = static_cast<unsigned char>(platform::UnitToCp1252(static_cast<char16_t>(key)));
    // A result of 0 means the key is refused. A '?' from a unit of 0x100 or more marks a character
    // with no code page 1252 form, while a typed '?' is 0x3F and passes this test. The euro sign,
    // 0x20AC, becomes 0x80 and then needs a glyph in the font.
    if (key <= 0 || (key >= 0x100 && c == '?') || !FontManager::GlyphExists(font, c)) return 0;
    // Digits and separators get through even where IsBadNameChar would reject them.
    if (nameCharactersOnly && !(c >= '0' && c <= '9') && IsBadNameChar(c) && !IsNameSeparator(c)) return 0;
    return static_cast<char>(c);
}

void CInputControlGump::DrawLine(FrameBitmap* bitmap, int lx, int ly, const String& s, int textHue,
                                 const ScreenRect& clip) {
    FontManager::DrawString(lx, ly, font, textHue, s.c_str(), bitmap->Pixels(), bitmap->width, clip);
}

void CInputControlGump::DrawCut(FrameBitmap* bitmap, int lx, int ly, const String& s, int textHue,
                                const ScreenRect& clip) {
    FontManager::DrawStringBufEllips(lx, ly, font, textHue, s.c_str(), bitmap->Pixels(), bitmap->width, clip);
}

void CInputControlGump::DrawWrapped(FrameBitmap* bitmap, int lx, int ly, const String& s, int wrapWidth, int textHue,
                                    const ScreenRect& clip) {
    FontManager::DrawstringBuf(lx, ly, font, textHue, s.c_str(), wrapWidth, bitmap->Pixels(), bitmap->width, clip, 0, 0,
                               false);
}

// The caret is an underscore in the field's font with a fixed hue, so it keeps its colour when the
// text's changes.
void CInputControlGump::DrawCaret(FrameBitmap* bitmap, int cx, int cy, const ScreenRect& clip) {
    FontManager::DrawString(cx, cy, font, kCaretHue, "_", bitmap->Pixels(), bitmap->width, clip);
}

void CInputControlGump::OnDoubleClick() {
    // Targeting already under way is left alone rather than replaced.
    if (!pickPlayer || CApp::IsTargeting()) return;
    TextManager::AddSystemMessage(0, 3, "Select a player.");
    g_nameQueryField = this;
    CApp::BeginTargeting();
    // Only the name is wanted: an object pick that asks no criminal question.
    CApp::SetTargetKind(2);
    CApp::SetTargetFlags(0);
    CApp::SetTargetCallback(&CInputControlGump::OnPlayerTargeted);
}

void CInputControlGump::OnPlayerTargeted(CDynamicObj* object, int, int, int) {
    CInputControlGump* field = g_nameQueryField;
    // The pick can come long after the double-click, so both the field and the object are checked
    // before use.
    if (field && !MemoryManager::isLive(field)) field = g_nameQueryField = nullptr;
    if (!field) {
        // The field has gone: the pick is dropped.
    } else if (object && MemoryManager::isLive(object) && object->IsMobile()) {
        // Value and placeholder text are set before the parent is told, so it finds the new serial
        // already in the field.
        field->value = static_cast<std::int32_t>(object->serial);
        field->SetText("(mobile)");
        if (field->parent) field->parent->OnControlChanged(field);
        // Variable length: the id, the length and the serial.
        std::uint8_t request[7];
        if (g_pClientSock && BuildNameRequest(request, object->serial) > 0) g_pClientSock->Send(request);
    } else {
        TextManager::AddSystemMessage(0, 3, "Not a mobile.");
    }
    // Runs on every path, so a failed pick also ends the targeting and another try needs a new
    // double-click.
    CApp::EndTargeting();
    CApp::SetTargetFlags(0);
}

CHoverInputControlGump::CHoverInputControlGump(int gx, int gy, CGump* p, int fieldWidth, int fieldHeight,
                                               int fieldKind, int most, int textFont, int textHue, bool isEditable,
                                               bool isChoice, bool bar)
    : CInputControlGump(gx, gy, p, fieldWidth, fieldHeight, fieldKind, most, textFont, textHue, isEditable, isChoice,
                        bar) {
    // The base rendered before this class's look existed.
    Render();
}

void CHoverInputControlGump::Render() {
    FrameBitmap* bitmap = Frame(0);
    if (!bitmap) return;
    FillBitmapWithFrame(3000, bitmap, false);
    int textHue = hue;
    // Pressed wins over hover, and a look whose hue is 0 leaves the hue chosen so far.
    if (hover && hoverHue) textHue = hoverHue;
    if (pressedLook && pressedHue) textHue = pressedHue;
    RenderText(bitmap, textHue);
    // A negative art number means no icon. The icon is drawn after the text and so lies over it;
    // in a field 100 wide, one of width 16 starts at 81.
    if (iconArt >= 0) {
        int w = 0, h = 0;
        GetGumpArtSize(iconArt, w, h);
        DrawGumpArt(BlitSpanCopy, iconArt, width - w - 3, 2, bitmap->Pixels(), bitmap->width, bitmap->height);
    }
}
