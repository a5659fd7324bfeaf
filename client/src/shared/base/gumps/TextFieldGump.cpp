/*
 * Runs an input field that holds either a text buffer or a number and edits it from keys and
 * clicks. Input changes the text, value, caret or firstShown, Render then repaints frame 0 from
 * that state, and Draw only copies the frame to the screen. Measuring and drawing of characters go
 * through virtual font operations, so Init has to run from the derived constructor, once those can
 * answer. Edits made by keys are reported to the parent through OnControlChanged.
 */
#include "gumps/TextFieldGump.h"

#include "core/Utilities.h"
#include "gumps/BackgroundPainters.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "render/Blitters.h"

#include <algorithm>
#include <cstring>

namespace {

// The 0xE000 bits keep these keys apart from typed characters: without them Left would be 0x25,
// the percent sign, and Delete 0x2E, the full stop.
constexpr int kKeyHome = 0xE024, kKeyEnd = 0xE023, kKeyLeft = 0xE025, kKeyUp = 0xE026, kKeyRight = 0xE027,
              kKeyDown = 0xE028, kKeyDelete = 0xE02E;

bool isDigit(int c) { return c >= '0' && c <= '9'; }

} // namespace

template <typename Char, int N>
void TTextFieldGump<Char, N>::Init(int fieldKind, int most, int textFont, int textHue, bool isEditable, bool isChoice) {
    name = "InputControl gump";
    kind = static_cast<std::uint8_t>(fieldKind);
    // For Text and Choice this counts characters; for Number it is the largest value typing may
    // reach, so only the first two are cut to the buffer.
    maximum = most;
    font = static_cast<std::uint16_t>(textFont);
    hue = static_cast<std::uint16_t>(textHue);
    editable = isEditable;
    choice = isChoice;
    // A maximum larger than the buffer would let typing run past it.
    if (kind == Text || kind == Choice) maximum = std::clamp(maximum, 0, kMaximumText);
    stride = width;
    caret = IsNumberKind() ? 1 : 0;
    MakeFrame(0);
    Render();
}

template <typename Char, int N>
TTextFieldGump<Char, N>::~TTextFieldGump() {
    FreeFrames("InputControl frame0 pBMP", "InputControl framedata");
}

template <typename Char, int N>
typename TTextFieldGump<Char, N>::String TTextFieldGump<Char, N>::Shown() const {
    return IsNumberKind() ? NumberText() : String(text);
}

template <typename Char, int N>
void TTextFieldGump<Char, N>::SetText(const Char* newText) {
    // Clearing the whole buffer supplies the terminator, since at most kMaximumText characters are
    // copied and the last element stays zero.
    std::fill(std::begin(text), std::end(text), Char{0});
    if (newText) {
        const std::size_t n = std::min(std::char_traits<Char>::length(newText), static_cast<std::size_t>(kMaximumText));
        std::copy_n(newText, n, text);
    }
    caret = std::min(caret, Length());
    firstShown = std::min(firstShown, Length());
    Render();
}

template <typename Char, int N>
void TTextFieldGump<Char, N>::WipeText() {
    std::fill(std::begin(text), std::end(text), Char{0});
    caret = firstShown = 0;
}

// The order sets the priority: pressed beats hover and hover beats empty, while an art of 0 passes
// the choice to the next test.
template <typename Char, int N>
int TTextFieldGump<Char, N>::BackgroundArt() const {
    if (pressedLook && pressedArt) return pressedArt;
    if (hover && hoverArt) return hoverArt;
    if (text[0] == 0 && emptyArt) return emptyArt;
    return locked ? listArt : art;
}

// The background goes first because the text is drawn over it. Whatever changes the look must call
// this, or Draw keeps showing the old picture.
template <typename Char, int N>
void TTextFieldGump<Char, N>::Render() {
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

template <typename Char, int N>
void TTextFieldGump<Char, N>::RenderText(FrameBitmap* bitmap, int textHue) {
    int lineHeight = 0, baseline = 0;
    LineMetrics(lineHeight, baseline);
    const ScreenRect clip{marginX, marginY, width - marginX, height - marginY};
    const int textY = marginY + baseline;
    const int wrapWidth = width - 2 * marginX;

    const String all = Shown();
    const int first = std::clamp(firstShown, 0, static_cast<int>(all.size()));
    const String from = all.substr(static_cast<std::size_t>(first));
    const String stars(from.size(), Char('*'));
    // The caret counted from the first shown character: firstShown 8 and caret 11 give 3. The
    // clamp keeps the index inside the shown string.
    const int caretIndex = std::clamp(caret, first, static_cast<int>(all.size())) - first;

    auto drawCentred = [&](const String& s) { DrawLine(bitmap, (width - Width(s)) / 2, textY, s, textHue, clip); };
    if (CGumpManager::textFocusGump == this) {
        int caretX = 0, caretY = textY + 2;
        if (multiLine) {
            DrawWrapped(bitmap, marginX, marginY, from, wrapWidth, textHue, clip);
            int ex = 0, ey = 0;
            WrapEnd(from, caretIndex, wrapWidth, ex, ey);
            caretX = marginX + ex;
            caretY = marginY + ey + baseline + 2;
        } else {
            // Digits stay readable even with password set; text becomes one star per character,
            // and the caret is measured on those same stars.
            const String& shown = password && !IsNumberKind() ? stars : from;
            DrawLine(bitmap, marginX, textY, shown, textHue, clip);
            caretX = marginX + Width(shown.substr(0, static_cast<std::size_t>(caretIndex)));
        }
        DrawCaret(bitmap, caretX, caretY, clip);
    } else if (IsNumberKind()) {
        if (choice)
            drawCentred(all);
        else
            DrawLine(bitmap, marginX, textY, from, textHue, clip);
    } else if (password) {
        DrawLine(bitmap, marginX, textY, stars, textHue, clip);
    } else if (choice && !locked) {
        // Text is centred only if both margins fit beside it: at width 100 and marginX 3, 93
        // pixels are centred and 94 go to DrawCut.
        if (Width(all) + 2 * marginX < width)
            drawCentred(all);
        else
            DrawCut(bitmap, marginX, textY, all, textHue, clip);
        Color16* pixels = bitmap->Pixels();
        if (art == 2445)
            DrawGumpArt(BlitSpanCopy, 2437, width - marginX - 11, marginY + 2, pixels, bitmap->width, bitmap->height);
        else if (art == 2446)
            DrawGumpArt(BlitSpanCopy, 2437, width - marginX - 15, marginY + 2, pixels, bitmap->width, bitmap->height);
        else
            DrawGumpArt(BlitSpanCopy, 5009, width - marginX - 9, 1, pixels, bitmap->width, bitmap->height);
    } else if (choice) {
        if (Width(all) >= wrapWidth)
            DrawCut(bitmap, marginX, textY, all, textHue, clip);
        else
            drawCentred(all);
    } else if (multiLine) {
        DrawWrapped(bitmap, marginX, marginY, from, wrapWidth, textHue, clip);
    } else {
        DrawLine(bitmap, marginX, textY, from, textHue, clip);
    }
}

template <typename Char, int N>
void TTextFieldGump<Char, N>::Draw(const ScreenRect& clip) {
    if (!visible) return;
    BlitFrame(Frame(0), clip, true);
}

template <typename Char, int N>
bool TTextFieldGump<Char, N>::IsPointInside(int px, int py) {
    const FrameBitmap* bitmap = Frame(0);
    return bitmap && px >= 0 && py >= 0 && px < bitmap->width && py < bitmap->height;
}

template <typename Char, int N>
void TTextFieldGump<Char, N>::OnTextFocusLost() {
    if (art == 2444) art = 2443;
    Render();
}

// Scrolls only forward, after the caret has moved right. It measures the text from the first
// character that does not fit up to the caret, then drops leading characters until their widths
// cover it: with 10 fitting, caret 12 and characters 7 pixels wide, 14 pixels are owed and
// firstShown goes from 0 to 2. A fitWidth field needs no scrolling, since InsertCharacter refuses
// text that is too wide.
template <typename Char, int N>
void TTextFieldGump<Char, N>::KeepCaretVisible() {
    if (fitWidth) return;
    const String shown = Shown();
    const int length = static_cast<int>(shown.size());
    firstShown = std::clamp(firstShown, 0, length);
    const int fit = CharsThatFit(shown.substr(static_cast<std::size_t>(firstShown)), width - 12);
    if (caret < firstShown + fit) return;
    const int overhangStart = firstShown + fit;
    int overhang = Width(shown.substr(static_cast<std::size_t>(overhangStart),
                                      static_cast<std::size_t>(std::max(caret - overhangStart, 0))));
    while (overhang > 0 && firstShown < length - 1) {
        overhang -= CharWidth(shown[static_cast<std::size_t>(firstShown)]);
        ++firstShown;
    }
}

// Removes the character before the caret, or a number's last digit wherever the caret is. A caret
// at 0 removes nothing, yet the parent is still told.
template <typename Char, int N>
void TTextFieldGump<Char, N>::Backspace() {
    if (kind == Text || kind == Choice) {
        const int length = Length();
        if (length == 0) return;
        caret = std::clamp(caret, 0, length);
        if (caret > 0) {
            // Moves the tail and its terminator one place left: abcd with caret 2 becomes acd with
            // caret 1.
            std::copy(text + caret, text + length + 1, text + caret - 1);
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

template <typename Char, int N>
void TTextFieldGump<Char, N>::InsertCharacter(int key) {
    const Char c = kind == Text || kind == Choice ? Typed(key) : Char{0};
    if (c != 0) {
        if (lettersAndDigitsOnly && !(isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return;
        const int length = Length();
        if (length >= maximum || length >= kMaximumText) return;
        caret = std::clamp(caret, 0, length);
        // Copied from the end because the target overlaps the source on the right. The limit test
        // leaves length at most kTextSize - 2, so the shifted terminator still fits.
        std::copy_backward(text + caret, text + length + 1, text + length + 2);
        text[caret++] = c;
        KeepCaretVisible();
        const String probe = String(text) + Char('_');
        bool overflows = fitWidth && LineWidth(probe) >= width - 6;
        if (multiLine) overflows = overflows || WrappedHeight(probe, width - 6) >= height;
        if (overflows) {
            // The caret stands just after the new character, so this takes back exactly that one,
            // and Backspace does the redraw and the report.
            Backspace();
            return;
        }
        Render();
        if (parent) parent->OnControlChanged(this);
        return;
    }
    if (kind != Number || !isDigit(key)) return;
    // In 64 bits, so that a large maximum cannot be passed by an overflow.
    const long long next = static_cast<long long>(value) * 10 + (key - '0');
    // Digits are appended whatever the caret: with value 25 and maximum 255, a 5 gives 255 and a 6
    // is refused.
    if (next > maximum) return;
    value = static_cast<std::int32_t>(next);
    ++caret;
    Render();
    if (parent) parent->OnControlChanged(this);
}

// A locked field swallows every key, Tab, Enter and Escape included. Home, Left and Right act only
// on Text; End also serves Choice and Number.
template <typename Char, int N>
void TTextFieldGump<Char, N>::OnKey(int key) {
    if (locked) return;
    const int length = Length();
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
        const int end = IsNumberKind() ? static_cast<int>(Shown().size()) : length;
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
            // Delete steps over the next character and lets Backspace remove it: abc with caret 1
            // goes to caret 2, loses b and returns to 1.
            ++caret;
        }
        Backspace();
        return;
    case 8: Backspace(); return;
    default: InsertCharacter(key); return;
    }
}

// Measures the string as RenderText draws it, stars for a password, so the caret matches what is
// seen. A number's caret goes to the end, where digits come and go.
template <typename Char, int N>
void TTextFieldGump<Char, N>::PlaceCaretAt(int px, int py) {
    const String shown = Shown();
    const int first = std::clamp(firstShown, 0, static_cast<int>(shown.size()));
    const String from = shown.substr(static_cast<std::size_t>(first));
    if (IsNumberKind())
        caret = static_cast<int>(shown.size());
    else if (password)
        caret = first + CharsThatFit(String(from.size(), Char('*')), px - 1);
    else if (multiLine)
        caret = first + FitInBox(from, width - 6, px - 1, py);
    else
        caret = first + CharsThatFit(from, px - 1);
    caret = std::clamp(caret, 0, static_cast<int>(shown.size()));
}

template <typename Char, int N>
void TTextFieldGump<Char, N>::OnLButtonDown(int px, int py) {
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
    // clickState is 0 when idle, 1 after a first press and 2 when a second came before
    // HandleMouseTick ended the count.
    if (clickState == 1) {
        clickState = 2;
    } else {
        clickState = 1;
        firstClickTime = platform::GetTickCount();
    }
    pressX = px;
    pressY = py;
}

// Once the double click time has passed the count ends; a button still down then makes a long
// press, which OnLButtonUp consumes without a double click.
template <typename Char, int N>
void TTextFieldGump<Char, N>::HandleMouseTick() {
    if (clickState != 1 || platform::GetTickCount() - firstClickTime <= platform::GetDoubleClickTime()) return;
    clickState = 0;
    if (held) longPress = 1;
}

// A double click is reported on the second release, to the field's own hook before the parent.
// clickState 1 survives the first release so that the next press can count as the second.
template <typename Char, int N>
void TTextFieldGump<Char, N>::OnLButtonUp(int, int) {
    held = 0;
    if (longPress) {
        longPress = 0;
        clickState = 0;
    } else if (clickState == 2) {
        clickState = 0;
        OnDoubleClick();
        if (parent) parent->OnControlDoubleClicked(this);
    }
    MouseManager::SetCapture(nullptr);
}

template <typename Char, int N>
void TTextFieldGump<Char, N>::OnRButtonUp(int px, int py) {
    MouseManager::SetCapture(nullptr);
    if (parent) parent->OnRButtonUp(px, py);
}

template <typename Char, int N>
void TTextFieldGump<Char, N>::HandleMouseMove(int, int) {
    ResetCursorForType(0);
    if (hover) return;
    hover = 1;
    if (HasHoverLook()) Render();
}

template <typename Char, int N>
void TTextFieldGump<Char, N>::HandleMouseMoveAway() {
    if (!hover) return;
    hover = 0;
    if (HasHoverLook()) Render();
}

// The member bodies are visible only here, so a new size needs its instantiation added here and
// its extern declaration in the header.
template class TTextFieldGump<char, 184>;
template class TTextFieldGump<char16_t, 182>;
