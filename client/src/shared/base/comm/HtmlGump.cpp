/*
 * Builds and runs the framed messenger windows. A derived constructor sets texts, buttons and
 * minimum size, then calls Finish, which fixes the size, paints border and texts into the bitmap
 * frames[0], places the children and links the window to its parent. Resize repeats the painting
 * and placing in that order, because the check box caption is drawn into the new bitmap once its
 * button has a position. Draw shows that bitmap, or refreshes the icon in frames[1] while
 * minimized. The two dialogs hand their answer to the parent through OnNoticeAnswer, whose result
 * tells whether the dialog still exists afterwards.
 */
#include "comm/HtmlGump.h"

#include "audio/SoundManager.h"
#include "comm/AddressWindows.h"
#include "comm/ComposeWindows.h"
#include "comm/HtmlBox.h"
#include "comm/Messenger.h"
#include "comm/MessengerLists.h"
#include "core/Config.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "login/ButtonCallbacks.h"
#include "login/IconSlots.h"
#include "render/Blitters.h"
#include "render/UnicodeFont.h"

#include <algorithm>

namespace {

constexpr const char* kFrame0Label = "HTMLGump frame0";
constexpr const char* kFrame1Label = "ChatGump frame1";
constexpr const char* kTableLabel = "ChatGump framedata";

struct ButtonArt {
    int normal, pressed, hover;
};
// Indexed by HTMLGump::ButtonType, so the rows must keep the order of that enum: OkButton is 3 and
// takes {4023, 4025, 4024}.
constexpr std::array<ButtonArt, HTMLGump::kButtonTypes> kButtonArt{{
    {2703, 2703, 0}, {2710, 2711, 0}, {2708, 2709, 0}, {4023, 4025, 4024}, {4020, 4022, 4021},
    {4014, 4016, 4015}, {4029, 4031, 4030}, {4014, 4016, 4015}, {4017, 4019, 4018}, {4002, 4004, 4003},
    {4005, 4007, 4006}, {4026, 4028, 4027}, {4011, 4013, 4012}, {4008, 4010, 4009}, {211, 210, 0},
}};

// Set by a question dialog that has no parent and carries kGMChatTag, and cleared by that dialog's
// destructor. It does not own the dialog.
CMessengerNoticeGump* g_gmQuestion = nullptr;

void closeWindow(CGump* window) { CGumpManager::DeleteGump(window); }

ButtonCallback actionOf(int type) {
    switch (type) {
    case HTMLGump::ResizeButton: return ResizeHTMLWindow;
    case HTMLGump::MinimizeButton: return MinimizeGump;
    case HTMLGump::CloseButton: return closeWindow;
    // The types from OkButton up share one callback and are told apart by the buttonId that
    // AddButton gives them.
    default: return ForwardButtonToParent;
    }
}

struct Size {
    int w = 0, h = 0;
};
Size artSize(int id) {
    Size s;
    GetGumpArtSize(id, s.w, s.h);
    return s;
}

// Measures with the style pushed, since the width depends on it. Pass the same style to drawLine,
// or centred and right-aligned text will be misplaced.
int styledWidth(std::uint32_t style, const std::u16string& text) {
    UnicodePushStyle(style);
    const int w = UnicodeStringWidth(text.c_str());
    UnicodePopStyle();
    return w;
}

void drawLine(FrameBitmap& f, std::uint32_t style, const std::u16string& text, int x, int y, Color16 colour,
              const ScreenRect& clip) {
    UnicodePushStyle(style);
    UnicodeDrawLine(f.Pixels(), f.width, text.c_str(), x, y, colour, clip);
    UnicodePopStyle();
}

// The answer goes to a parent of the window kind; the dialog goes unless the answer closed the parent
// (which takes the dialog with it).
void answerParent(HTMLGump* dialog, int tag) {
    // Without a live parent of the window kind nobody receives the answer, but the dialog still
    // closes.
    HTMLGump* up = HTMLGump::Of(dialog->parent);
    if (up && !up->OnNoticeAnswer(tag, nullptr, 0)) return;
    CGumpManager::DeleteGump(dialog);
}

} // namespace

HTMLGump::HTMLGump() : CTextWindowGump(0, 0, nullptr, 2, 1, 1) {
    name = "HTML gump";
    GetGumpArtSize(kIconArt, minimizedWidth, minimizedHeight);
    frames[1] = AllocFrameBitmap(minimizedWidth, minimizedHeight);
    DrawIcon(kIconArt);
}

HTMLGump::~HTMLGump() {
    // Children first: their destructors may still look at the window.
    const bool wasDeletingChildren = CGumpManager::deletingChildren;
    // Saved and put back instead of simply reset to false: a nested window destroyed in this loop
    // must leave the flag true for the rest of the outer loop.
    CGumpManager::deletingChildren = true;
    // Reads firstChild afresh on every pass, so the loop relies on a child's destructor taking it
    // out of the list.
    while (CGump* child = firstChild) {
        if (!QX_VALID(child)) break;
        delete child;
    }
    CGumpManager::deletingChildren = wasDeletingChildren;
    if (frames) {
        FreeFrameBitmap(frames[1], kFrame1Label);
        FreeFrameBitmap(frames[0], kFrame0Label);
        // Cleared so that FreeFrames below does not meet bitmaps that are already freed.
        frames[0] = frames[1] = nullptr;
    }
    FreeFrames(kFrame0Label, kTableLabel);
}

HTMLGump* HTMLGump::Of(CGump* gump) {
    // The liveness test has to come before the virtual call, which would read freed memory through
    // a stale pointer.
    if (!gump || !MemoryManager::isLive(gump) || !gump->IsHTMLGump()) return nullptr;
    return dynamic_cast<HTMLGump*>(gump);
}

void HTMLGump::SetTitle(std::u16string_view text) { title = Cut(text); }
void HTMLGump::SetNotice(std::u16string_view text) { notice = Cut(text); }
void HTMLGump::SetCheckBoxCaption(std::u16string_view text) { checkBoxCaption = Cut(text); }

void HTMLGump::AddButton(int type, int placement) {
    // A second call for the same type is ignored, so the first placement stands.
    if (type < 0 || type >= kButtonTypes || buttons[static_cast<std::size_t>(type)]) return;
    const ButtonArt& a = kButtonArt[static_cast<std::size_t>(type)];
    const int kind = type == CheckBoxButton ? CButtonGump::Toggle : CButtonGump::FireOnRelease;
    auto* b = new CButtonGump(0, 0, this, kind, 0, actionOf(type), a.normal, a.pressed, 0);
    b->hoverArt = a.hover;
    // The first three types have callbacks of their own and need no id to report.
    if (type >= OkButton) {
        b->buttonId = type;
        b->reportId = 1;
    }
    b->AddToParent(this);
    buttons[static_cast<std::size_t>(type)] = b;
    placements[static_cast<std::size_t>(type)] = placement;
}

// Needs x and y set beforehand, because they are copied to the restore and icon positions. A
// request of zero or less keeps the current size, and the result is then raised to the minimum: a
// width of 120 with minWidth 150 becomes 150.
void HTMLGump::Finish(CGump* parentWindow, int requestedWidth, int requestedHeight) {
    if (requestedWidth > 0) width = requestedWidth;
    if (requestedHeight > 0) height = requestedHeight;
    width = std::max(width, minWidth);
    height = std::max(height, minHeight);
    restoreX = iconX = x;
    restoreY = iconY = y;
    RebuildFrame();
    LayoutChildren();
    AddToParent(parentWindow);
}

void HTMLGump::DrawIcon(int artId) {
    FrameBitmap* icon = frames ? frames[1] : nullptr;
    if (!icon) return;
    // Cleared first so that nothing of the previous icon shows where the new art leaves pixels
    // untouched.
    std::fill_n(icon->Pixels(), static_cast<std::size_t>(icon->width) * icon->height, Color16{0});
    DrawGumpArt(BlitSpanCopy, artId, 0, 0, icon->Pixels(), icon->width, icon->height);
}

// Replaces the bitmap, so everything painted into the old one is gone, the check box caption
// included. Call LayoutChildren afterwards to draw the caption again.
void HTMLGump::RebuildFrame() {
    if (!frames) return;
    stride = width;
    FreeFrameBitmap(frames[0], kFrame0Label);
    frames[0] = AllocFrameBitmap(width, height);
    FrameBitmap& f = *frames[0];
    std::array<int, 9> pieces{};
    for (int i = 0; i < 9; ++i) pieces[static_cast<std::size_t>(i)] = kFrameArt + i;
    HTMLBox::DrawFrame(f, pieces, f.width);
    DrawTexts(f);
}

void HTMLGump::DrawTexts(FrameBitmap& f) {
    const int w = f.width, h = f.height;
    const Size corner = artSize(kFrameArt + 2);
    const int Wc = corner.w, Hc = corner.h;
    const Color16 colour{kTextColour};
    if (!title.empty()) {
        const int x = titleCentred ? (w - styledWidth(kTitleStyle, title)) / 2 : Wc + 2;
        drawLine(f, kTitleStyle, title, x, 16, colour, {Wc, 0, w - Wc, Hc});
    }
    if (!notice.empty()) {
        UnicodePushStyle(0);
        UnicodeDrawText(f.Pixels(), w - Wc, w, notice.c_str(), Wc / 2, Hc + 2, colour,
                        {Wc / 2, 0, w - Wc / 2, h - Hc}, false);
        UnicodePopStyle();
    }
    const ScreenRect headerClip{Wc / 2, Hc, w - Wc / 2, h};
    // Hidden lines take no room: with only TO and SUBJECT shown they sit at Hc + 5 and Hc + 28.
    // PlaceChildren computes the same rows for the edit boxes, so the two must change together.
    int y = Hc + 5;
    struct Line {
        bool shown;
        const char16_t* label;
        const std::u16string& text;
    };
    for (const Line& line : {Line{showTo, u"TO: ", toText}, Line{showFrom, u"FROM: ", fromText},
                             Line{showDate, u"DATE: ", dateText}, Line{showSubject, u"SUBJECT: ", subjectText}}) {
        if (!line.shown) continue;
        const std::u16string label = line.label;
        // Labels are right-aligned to end at kLabelEnd, where the values begin.
        drawLine(f, kHeaderStyle, label, kLabelEnd - styledWidth(kHeaderStyle, label), y, colour, headerClip);
        drawLine(f, kHeaderStyle, line.text, kLabelEnd, y, colour, headerClip);
        y += kHeaderStep;
    }
}

void HTMLGump::LayoutChildren() {
    const Size corner = artSize(kFrameArt + 2);
    PlaceButtons(corner.w, corner.h);
    PlaceChildren(corner.w, corner.h);
    CButtonGump* box = Live(buttons[CheckBoxButton]);
    if (checkBoxCaption.empty() || !box || !Frame(0)) return;
    FrameBitmap& f = *Frame(0);
    // Uses the position PlaceButtons has just set, so this has to stay after it.
    drawLine(f, kHeaderStyle, checkBoxCaption, box->x + box->width + 5, box->y,
             Color16{static_cast<std::uint16_t>(cfg::ChatColorInput)}, {0, 0, f.width, f.height});
}

void HTMLGump::PlaceButtons(int Wc, int Hc) {
    const int w = width, h = height;
    const CButtonGump* close = Live(buttons[CloseButton]);
    for (int type = 0; type < kButtonTypes; ++type) {
        CButtonGump* b = Live(buttons[static_cast<std::size_t>(type)]);
        if (!b) continue;
        const int bw = b->width, bh = b->height;
        // Free width left by a row of four or of six buttons between the side insets. Placements
        // 1, 3, 4, 5 form the row of four and 1, 6 to 9, 5 the row of six. With w 320, Wc 20 and
        // bw 30, g4 is 150 and the four start at 25, 105, 185 and 265, while g6 is 90 and the six
        // start at 25, 73, 121, 169, 217 and 265. The steps are even as long as the buttons share
        // one width.
        const int g4 = w - 2 * (Wc + 5) - 4 * bw, g6 = w - 2 * (Wc + 5) - 6 * bw;
        int bx = (w - bw) / 2, by = h - Hc;
        switch (const int p = placements[static_cast<std::size_t>(type)]) {
        case 1: bx = Wc + 5; break;
        case 2: break;
        case 3: bx = Wc + 5 + bw + g4 / 3; break;
        case 4: bx = w - Wc - 5 - 2 * bw - g4 / 3; break;
        case 5: bx = w - Wc - 5 - bw; break;
        case 6: case 7: case 8: case 9: {
            const int k = p - 5;
            bx = Wc + 5 + k * bw + (k * g6) / 5;
            break;
        }
        default:
            // Without a numbered placement the three window controls go to their corners, Minimize
            // directly left of a live Close button. Other types stay centred at the bottom.
            if (type == ResizeButton) {
                bx = w - bw;
                by = h - bh;
            } else if (type == MinimizeButton || type == CloseButton) {
                bx = w - bw - Wc - (type == MinimizeButton && close ? close->width : 0);
                by = 12;
            }
            break;
        }
        // The gaps turn negative in a narrow window, which could push a button past the left or
        // top edge.
        b->x = std::max(bx, 0);
        b->y = std::max(by, 0);
    }
}

void HTMLGump::PlaceChildren(int Wc, int Hc) {
    const int w = width, h = height;
    // Height of a one-line box: the border art above and below plus 18, the value of
    // HTMLDocument::kLineHeight.
    const int L = 2 * artSize(kLineArt).h + 18;
    const int F = w - Wc / 2 - kLabelEnd;
    const bool fieldFits = F >= 1 && L >= 1;
    // When the window leaves no room, a box keeps its former rectangle instead of getting an empty
    // one.
    if (HTMLBox* to = Live(toBox); to && fieldFits) to->SetRect(kLabelEnd, Hc + 5, F, L);
    int y = Hc + 5;
    if (showTo) y = Hc + 28;
    if (showFrom) y += kHeaderStep;
    if (showDate) y += kHeaderStep;
    if (HTMLBox* subject = Live(subjectBox); subject && fieldFits) subject->SetRect(kLabelEnd, y, F, L);
    if (showSubject) y += kHeaderStep;
    // One view gets the remaining area: the address list first, then the message list, then the
    // main box. The full main box starts at y + 4 and so ends at h - Hc - 1, just above the button
    // row at h - Hc.
    const int ax = Wc / 2, aw = w - Wc, ah = h - y - Hc - 5;
    if (MessengerAddressList* list = Live(addressList)) {
        if (aw >= 1 && ah >= 1) list->SetRect(ax, y, aw, ah);
    } else if (MessengerMessageList* messages = Live(messageList)) {
        if (aw >= 1 && ah >= 1) messages->SetRect(ax, y, aw, ah);
    } else if (HTMLBox* main = Live(mainBox)) {
        if (mainBoxOneLine) {
            if (aw >= 1 && L >= 1) main->SetRect(ax, y + 31, aw, L);
        } else if (aw >= 1 && ah >= 1) {
            main->SetRect(ax, y + 4, aw, ah);
        }
    }
}

void HTMLGump::SetSizeAndLayout(int newWidth, int newHeight) { Resize(newWidth, newHeight, 0); }

void HTMLGump::Resize(int newWidth, int newHeight, int) {
    if (newWidth > 0) width = newWidth;
    if (newHeight > 0) height = newHeight;
    width = std::max(width, minWidth);
    height = std::max(height, minHeight);
    RebuildFrame();
    LayoutChildren();
}

void HTMLGump::Draw(const ScreenRect& clip) {
    // Runs before the visibility test, so button states are kept up even while the window is
    // hidden.
    UpdateButtonStates();
    if (!visible) return;
    if (minimized) {
        // Picked anew at each draw, so the icon follows the unread count without any notification.
        DrawIcon(Messenger::CountUnread() != 0 ? kUnreadIconArt : kIconArt);
    } else if (const FrameBitmap* f = Frame(0)) {
        BlitFrame(f, clip, true);
    }
    WindowDraw(clip);
}

bool HTMLGump::IsPointInside(int px, int py) {
    if (WindowIsPointInside(px, py)) return true;
    // Frame 0 has the full window's size and does not describe the icon.
    if (minimized) return false;
    const FrameBitmap* f = Frame(0);
    if (!f || px < 0 || py < 0 || px >= f->width || py >= f->height) return false;
    // Pixel 0 counts as outside, so clicks pass through the holes in the frame art.
    return f->Pixels()[static_cast<std::ptrdiff_t>(py) * f->width + px] != 0;
}

void HTMLGump::OnLButtonDown(int px, int py) {
    click_.Press(this, px, py);
    dragging_ = true;
    // The composer's picker stays in front of it.
    CAddressPickerGump* picker = CAddressPickerGump::Instance();
    if (picker && this == ComposerWindow() && picker->pickerOwner == this) picker->BringToFront(true);
}

void HTMLGump::OnLButtonUp(int, int) {
    dragging_ = false;
    click_.pressed = false;
    // A drag resets the click count, so it cannot serve as half of a double click.
    if (click_.moved) {
        click_.moved = false;
        click_.counter = 0;
    } else if (click_.counter == 2 && minimized) {
        click_.counter = 0;
        RestoreGump(this);
        SoundManager::PlaySound(kOpenSound, 0, 0, false, 0, false);
        // The unread icon may still be in frames[1] from the last draw.
        DrawIcon(kIconArt);
    }
    MouseManager::SetCapture(nullptr);
}

void HTMLGump::OnRButtonUp(int, int) { CGumpManager::DeleteGump(this); }

void HTMLGump::HandleMouseDrag(int px, int py) {
    // Windows without a resize button, such as the two dialogs below, stay where they are.
    if (dragging_ && Live(buttons[ResizeButton])) MoveBy(px - pressX, py - pressY, true);
}

void HTMLGump::HandleMouseTick() { click_.Tick(this); }

void HTMLGump::OnKey(int key) {
    if (HTMLBox* main = Live(mainBox)) main->OnKey(key);
}

// The default leaves the window open, which tells answerParent to delete the dialog itself.
bool HTMLGump::OnNoticeAnswer(int, const char16_t*, int) { return true; }

CMessengerNoticeGump::CMessengerNoticeGump(CGump* parentWindow, int gx, int gy, int w, int h, int noticeTag,
                                           std::u16string_view text)
    : tag(noticeTag) {
    name = "messenger notice gump";
    x = gx;
    y = gy;
    SetNotice(text);
    AddButton(OkButton, 1);
    AddButton(CancelButton, 5);
    // Must be set before Finish. Under the inherited minimum of 320 x 160, a request for 200 x 120
    // would be enlarged.
    minWidth = 150;
    minHeight = 100;
    Finish(parentWindow, w, h);
    if (!parentWindow && tag == kGMChatTag) g_gmQuestion = this;
}

CMessengerNoticeGump::~CMessengerNoticeGump() {
    // Compared first, so an older dialog going away does not clear the entry of a newer one.
    if (g_gmQuestion == this) g_gmQuestion = nullptr;
}

void CMessengerNoticeGump::OnButtonPressed(int id) {
    if (id == CancelButton) {
        CGumpManager::DeleteGump(this);
        return;
    }
    if (id != OkButton) return;
    if (parent) {
        // The dialog is deleted by the time this returns, so no member may be touched afterwards.
        answerParent(this, tag);
        return;
    }
    if (tag == kGMChatTag) CGumpManager::OpenGMChatGump();
    CGumpManager::DeleteGump(this);
}

CMessengerInfoGump::CMessengerInfoGump(CGump* parentWindow, int gx, int gy, int w, int h, int infoTag,
                                       std::u16string_view text)
    : tag(infoTag) {
    name = "messenger info gump";
    x = gx;
    y = gy;
    SetNotice(text);
    AddButton(OkButton, 2);
    minWidth = 150;
    minHeight = 100;
    Finish(parentWindow, w, h);
}

void CMessengerInfoGump::OnButtonPressed(int id) {
    if (id != OkButton) return;
    if (parent) {
        answerParent(this, tag);
        return;
    }
    // Without a parent, OK just closes the box and the tag goes unused.
    CGumpManager::DeleteGump(this);
}

CMessengerNoticeGump* OpenGMChatQuestion() {
    return g_gmQuestion && MemoryManager::isLive(g_gmQuestion) ? g_gmQuestion : nullptr;
}
