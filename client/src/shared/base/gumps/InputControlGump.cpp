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

constexpr int kKeyHome = 0xE024, kKeyEnd = 0xE023, kKeyLeft = 0xE025, kKeyUp = 0xE026, kKeyRight = 0xE027,
              kKeyDown = 0xE028, kKeyDelete = 0xE02E;
constexpr int kCaretHue = 902;
constexpr int kMaximumText = CInputControlGump::kTextSize - 1;

int textWidth(int font, std::string_view text) {
    const std::string s(text);
    int w = 0, h = 0, baseline = 0;
    FontManager::GetStringExtent(font, s.c_str(), w, h, baseline);
    return w;
}

bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isLetterOrDigit(int c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

} // namespace

CInputControlGump::CInputControlGump(int gx, int gy, CGump*, int gumpArt, int list, int fieldKind, int most,
                                     int textFont, int textHue, bool isEditable, bool isChoice, int fieldWidth)
    : CGump(gx, gy, nullptr, 1, 0, 0) {
    int w = 0, h = 0;
    GetGumpArtSize(gumpArt, w, h);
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
    : CGump(gx, gy, nullptr, 1, fieldWidth, fieldHeight) {
    barBackground = bar;
    clearBackground = 1;
    Init(fieldKind, most, textFont, textHue, isEditable, isChoice);
}

void CInputControlGump::Init(int fieldKind, int most, int textFont, int textHue, bool isEditable, bool isChoice) {
    name = "InputControl gump";
    kind = static_cast<std::uint8_t>(fieldKind);
    maximum = most;
    font = static_cast<std::uint16_t>(textFont);
    hue = static_cast<std::uint16_t>(textHue);
    editable = isEditable;
    choice = isChoice;
    // The text buffer holds 183 characters; a larger maximum would let typing run past it.
    if (kind == Text || kind == Choice) maximum = std::clamp(maximum, 0, kMaximumText);
    stride = width;
    caret = IsNumberKind() ? 1 : 0;
    MakeFrame(0);
    Render();
}

CInputControlGump::~CInputControlGump() {
    if (g_nameQueryField == this) g_nameQueryField = nullptr;
    FreeFrames("InputControl frame0 pBMP", "InputControl framedata");
}

const char* CInputControlGump::Shown(char (&buffer)[16]) const {
    if (!IsNumberKind()) return text;
    std::snprintf(buffer, sizeof buffer, "%u", static_cast<unsigned>(value));
    return buffer;
}

void CInputControlGump::SetText(const char* newText) {
    std::memset(text, 0, sizeof text);
    if (newText) {
        const std::size_t n = std::min<std::size_t>(std::strlen(newText), static_cast<std::size_t>(kMaximumText));
        std::memcpy(text, newText, n);
    }
    const int length = static_cast<int>(std::strlen(text));
    caret = std::min(caret, length);
    firstShown = std::min(firstShown, length);
    Render();
}

void CInputControlGump::WipeText() {
    std::memset(text, 0, sizeof text);
    caret = firstShown = 0;
}

int CInputControlGump::BackgroundArt() const {
    if (pressedLook && pressedArt) return pressedArt;
    if (hover && hoverArt) return hoverArt;
    if (text[0] == '\0' && emptyArt) return emptyArt;
    return locked ? listArt : art;
}

void CInputControlGump::Render() {
    FrameBitmap* bitmap = Frame(0);
    if (!bitmap) return;
    Color16* pixels = bitmap->Pixels();
    if (clearBackground)
        std::fill(pixels, pixels + bitmap->width * bitmap->height, Color16{0});
    else if (barBackground)
        FillBitmapWithBar(BackgroundArt(), bitmap);
    else
        DrawGumpArt(BlitSpanCopy, BackgroundArt(), 0, 0, pixels, bitmap->width, bitmap->height);
    RenderText(bitmap, hue);
}

void CInputControlGump::RenderText(FrameBitmap* bitmap, int textHue) {
    Color16* pixels = bitmap->Pixels();
    const int pitch = bitmap->width;
    int lineWidth = 0, lineHeight = 0, baseline = 0;
    FontManager::GetStringExtent(font, "Aq", lineWidth, lineHeight, baseline);
    const ScreenRect clip{marginX, marginY, width - marginX, height - marginY};
    const int textY = marginY + baseline;
    const int wrapWidth = width - 2 * marginX;

    char number[16];
    const std::string_view all = Shown(number);
    const int first = std::clamp(firstShown, 0, static_cast<int>(all.size()));
    const std::string from(all.substr(static_cast<std::size_t>(first)));
    const std::string stars(from.size(), '*');
    const int caretIndex = std::clamp(caret, first, static_cast<int>(all.size())) - first;
    const bool focused = CGumpManager::textFocusGump == this;

    auto drawLine = [&](const std::string& s, int x) {
        FontManager::DrawString(x, textY, font, textHue, s.c_str(), pixels, pitch, clip);
    };
    auto drawCentred = [&](const std::string& s) { drawLine(s, (width - textWidth(font, s)) / 2); };
    auto drawEllipsis = [&](const std::string& s) {
        FontManager::DrawStringBufEllips(marginX, textY, font, textHue, s.c_str(), pixels, pitch, clip);
    };
    auto drawWrapped = [&]() {
        FontManager::DrawstringBuf(marginX, marginY, font, textHue, from.c_str(), wrapWidth, pixels, pitch, clip, 0, 0,
                                   false);
    };

    if (focused) {
        int caretX = 0, caretY = textY + 2;
        if (multiLine) {
            drawWrapped();
            int ex = 0, ey = 0;
            FontManager::GetStringWrapEndXY(font, caretIndex, from.c_str(), wrapWidth, ex, ey);
            caretX = marginX + ex;
            caretY = marginY + ey + baseline + 2;
        } else {
            const std::string& shown = password && !IsNumberKind() ? stars : from;
            drawLine(shown, marginX);
            caretX = marginX + textWidth(font, std::string_view(shown).substr(0, static_cast<std::size_t>(caretIndex)));
        }
        FontManager::DrawString(caretX, caretY, font, kCaretHue, "_", pixels, pitch, clip);
    } else if (IsNumberKind()) {
        if (choice)
            drawCentred(std::string(all));
        else
            drawLine(from, marginX);
    } else if (password) {
        drawLine(stars, marginX);
    } else if (choice && !locked) {
        const std::string whole(all);
        if (textWidth(font, whole) + 2 * marginX < width)
            drawCentred(whole);
        else
            drawEllipsis(whole);
        if (art == 2445)
            DrawGumpArt(BlitSpanCopy, 2437, width - marginX - 11, marginY + 2, pixels, pitch, bitmap->height);
        else if (art == 2446)
            DrawGumpArt(BlitSpanCopy, 2437, width - marginX - 15, marginY + 2, pixels, pitch, bitmap->height);
        else
            DrawGumpArt(BlitSpanCopy, 5009, width - marginX - 9, 1, pixels, pitch, bitmap->height);
    } else if (choice) {
        const std::string whole(all);
        if (textWidth(font, whole) >= wrapWidth)
            drawEllipsis(whole);
        else
            drawCentred(whole);
    } else if (multiLine) {
        drawWrapped();
    } else {
        drawLine(from, marginX);
    }
}

void CInputControlGump::Draw(const ScreenRect& clip) {
    if (!visible) return;
    BlitFrame(Frame(0), clip, true);
}

bool CInputControlGump::IsPointInside(int px, int py) {
    const FrameBitmap* bitmap = Frame(0);
    return bitmap && px >= 0 && py >= 0 && px < bitmap->width && py < bitmap->height;
}

void CInputControlGump::OnTextFocusLost() {
    if (art == 2444) art = 2443;
    Render();
}

void CInputControlGump::KeepCaretVisible() {
    if (fitWidth) return;
    char number[16];
    const std::string_view shown = Shown(number);
    const int length = static_cast<int>(shown.size());
    firstShown = std::clamp(firstShown, 0, length);
    const std::string from(shown.substr(static_cast<std::size_t>(firstShown)));
    const int fit = FontManager::CharsThatFit(font, from.c_str(), width - 12);
    if (caret < firstShown + fit) return;
    const int overhangStart = firstShown + fit;
    int overhang = textWidth(font, shown.substr(static_cast<std::size_t>(overhangStart),
                                                static_cast<std::size_t>(std::max(caret - overhangStart, 0))));
    while (overhang > 0 && firstShown < length - 1) {
        overhang -= FontManager::GetCharWidth(font, static_cast<unsigned char>(shown[static_cast<std::size_t>(firstShown)]));
        ++firstShown;
    }
}

void CInputControlGump::Backspace() {
    if (kind == Text || kind == Choice) {
        const int length = static_cast<int>(std::strlen(text));
        if (length == 0) return;
        caret = std::clamp(caret, 0, length);
        if (caret > 0) {
            std::memmove(text + caret - 1, text + caret, static_cast<std::size_t>(length - caret + 1));
            --caret;
        }
    } else {
        if (value == 0) return;
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value) / 10);
        if (caret > 1) --caret;
    }
    if (caret < firstShown) firstShown = std::max(firstShown - 8, 0);
    Render();
    if (parent) parent->OnControlChanged(this);
}

void CInputControlGump::InsertCharacter(int key) {
    const bool textKind = kind == Text || kind == Choice;
    const unsigned char c = static_cast<unsigned char>(platform::UnitToCp1252(static_cast<char16_t>(key)));
    if (textKind && key > 0 && (key < 0x100 || c != '?') && FontManager::GlyphExists(font, c)) {
        if (nameCharactersOnly && !isDigit(c) && IsBadNameChar(c) && !IsNameSeparator(c)) return;
        if (lettersAndDigitsOnly && !isLetterOrDigit(c)) return;
        const int length = static_cast<int>(std::strlen(text));
        if (length >= maximum || length >= kMaximumText) return;
        caret = std::clamp(caret, 0, length);
        std::memmove(text + caret + 1, text + caret, static_cast<std::size_t>(length - caret + 1));
        text[caret++] = static_cast<char>(c);
        KeepCaretVisible();
        const std::string probe = std::string(text) + "_";
        bool overflows = false;
        if (fitWidth) overflows = textWidth(font, probe) >= width - 6;
        if (multiLine) {
            int widest = 0, total = 0, firstBaseline = 0;
            FontManager::CalcInfoWrap(font, probe.c_str(), width - 6, widest, total, firstBaseline, 0);
            overflows = overflows || total >= height;
        }
        if (overflows) {
            Backspace();
            return;
        }
        Render();
        if (parent) parent->OnControlChanged(this);
        return;
    }
    if (kind != Number || !isDigit(key)) return;
    const long long next = static_cast<long long>(value) * 10 + (key - '0');
    if (next > maximum) return;
    value = static_cast<std::int32_t>(next);
    ++caret;
    Render();
    if (parent) parent->OnControlChanged(this);
}

void CInputControlGump::OnKey(int key) {
    if (locked) return;
    const int length = static_cast<int>(std::strlen(text));
    switch (key) {
    case 9:
        if (parent) parent->OnTabKey();
        return;
    case 13:
        if (parent) parent->OnEnterKey();
        return;
    case 27:
        if (parent) parent->OnEscapeKey();
        return;
    case kKeyHome:
        if (kind == Text && caret > 0) {
            caret = firstShown = 0;
            Render();
        }
        return;
    case kKeyEnd: {
        char number[16];
        const int end = IsNumberKind() ? static_cast<int>(std::strlen(Shown(number))) : length;
        if ((kind == Text || kind == Choice || kind == Number) && caret < end) {
            caret = end;
            KeepCaretVisible();
            Render();
        }
        return;
    }
    case kKeyUp:
    case kKeyDown: return;
    case kKeyLeft:
        if (kind == Text && caret > 0) {
            --caret;
            if (caret < firstShown) firstShown = std::max(firstShown - 8, 0);
            Render();
        }
        return;
    case kKeyRight:
        if (kind == Text && caret < length) {
            ++caret;
            KeepCaretVisible();
            Render();
        }
        return;
    case kKeyDelete:
        if (kind == Text || kind == Choice) {
            if (length == 0 || caret >= length) return;
            ++caret;
        }
        Backspace();
        return;
    case 8: Backspace(); return;
    default: InsertCharacter(key); return;
    }
}

void CInputControlGump::PlaceCaretAt(int px, int py) {
    char number[16];
    const std::string_view shown = Shown(number);
    const int first = std::clamp(firstShown, 0, static_cast<int>(shown.size()));
    const std::string from(shown.substr(static_cast<std::size_t>(first)));
    if (IsNumberKind()) {
        caret = static_cast<int>(shown.size());
    } else if (password) {
        caret = first + FontManager::CharsThatFit(font, std::string(from.size(), '*').c_str(), px - 1);
    } else if (multiLine) {
        caret = first + FontManager::FitStringInBox(font, from.c_str(), width - 6, px - 1, py);
    } else {
        caret = first + FontManager::CharsThatFit(font, from.c_str(), px - 1);
    }
    caret = std::clamp(caret, 0, static_cast<int>(shown.size()));
}

void CInputControlGump::OnLButtonDown(int px, int py) {
    if (parent) {
        parent->BringToFront(false);
        parent->OnControlClicked(this);
    }
    if (editable && !locked) {
        CGumpManager::ReleaseTextFocus();
        CGumpManager::SetTextFocus(this);
        PlaceCaretAt(px, py);
        Render();
    } else if (kind == Choice && !locked && parent) {
        parent->OnChoiceControlClicked(this);
    }
    held = 1;
    if (clickState == 1) {
        clickState = 2;
    } else {
        clickState = 1;
        firstClickTime = platform::GetTickCount();
    }
    pressX = px;
    pressY = py;
}

void CInputControlGump::HandleMouseTick() {
    if (clickState != 1 || platform::GetTickCount() - firstClickTime <= platform::GetDoubleClickTime()) return;
    clickState = 0;
    if (held) longPress = 1;
}

void CInputControlGump::OnLButtonUp(int, int) {
    held = 0;
    if (longPress) {
        longPress = 0;
        clickState = 0;
    } else if (clickState == 2) {
        clickState = 0;
        if (pickPlayer && !CApp::IsTargeting()) {
            TextManager::AddSystemMessage(0, 3, "Select a player.");
            g_nameQueryField = this;
            CApp::BeginTargeting();
            CApp::SetTargetFlags(2);
            CApp::SetTargetCallback(&CInputControlGump::OnPlayerTargeted);
        }
        if (parent) parent->OnControlDoubleClicked(this);
    }
    MouseManager::SetCapture(nullptr);
}

void CInputControlGump::OnRButtonUp(int px, int py) {
    MouseManager::SetCapture(nullptr);
    if (parent) parent->OnRButtonUp(px, py);
}

void CInputControlGump::HandleMouseMove(int, int) {
    ResetCursorForType(0);
    if (hover) return;
    hover = 1;
    if (HasHoverLook()) Render();
}

void CInputControlGump::HandleMouseMoveAway() {
    if (!hover) return;
    hover = 0;
    if (HasHoverLook()) Render();
}

void CInputControlGump::OnPlayerTargeted(CDynamicObj* object, int, int, int) {
    CInputControlGump* field = g_nameQueryField;
    if (field && !MemoryManager::isLive(field)) field = g_nameQueryField = nullptr;
    if (object && MemoryManager::isLive(object) && object->IsMobile() && field) {
        field->value = static_cast<std::int32_t>(object->serial);
        field->SetText("(mobile)");
        if (field->parent) field->parent->OnControlChanged(field);
        std::uint8_t request[5];
        if (g_pClientSock && BuildNameRequest(request, object->serial) > 0) g_pClientSock->Send(request);
    } else {
        TextManager::AddSystemMessage(0, 3, "Not a mobile.");
    }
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
    if (hover && hoverHue) textHue = hoverHue;
    if (pressedLook && pressedHue) textHue = pressedHue;
    RenderText(bitmap, textHue);
    if (iconArt >= 0) {
        int w = 0, h = 0;
        GetGumpArtSize(iconArt, w, h);
        DrawGumpArt(BlitSpanCopy, iconArt, width - w - 3, 2, bitmap->Pixels(), bitmap->width, bitmap->height);
    }
}
