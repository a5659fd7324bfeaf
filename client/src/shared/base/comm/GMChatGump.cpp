/*
 * Shows one chat with a game master and carries it to and from the service. Building the window
 * publishes it in g_pGMChatGump, creates and lays out the widgets and sends command 10; typed
 * lines leave through OnLineEntered as command 12, and EndChat sends command 11. Service lines
 * reach the window through that pointer, while translations carry just a box address, which is
 * checked before use. The window holds the text focus itself, passes keys to the input box and
 * relays scroll positions between the log and its bar.
 */
#include "comm/GMChatGump.h"

#include "comm/ChatProtocol.h"
#include "comm/GMSProtocol.h"
#include "comm/Messenger.h"
#include "core/Config.h"
#include "core/LanguageManager.h"
#include "core/TranslationServer.h"
#include "gumps/ButtonGump.h"
#include "gumps/Desktop.h"
#include "gumps/GumpManager.h"
#include "login/ButtonCallbacks.h"
#include "login/IconSlots.h"
#include "render/Blitters.h"

#include <algorithm>
#include <string>

CGMChatGump* g_pGMChatGump = nullptr;

namespace {

constexpr const char16_t* kTitle = u"QUENDARO ONLINE GM CHAT";
constexpr const char16_t* kGreeting = u"Welcome to Quendaro Online GM chat!";

struct ArtSize {
    int width = 0, height = 0;
};

ArtSize artSize(int art) {
    ArtSize s;
    GetGumpArtSize(art, s.width, s.height);
    return s;
}

void closeWindow(CGump* window) { CGumpManager::DeleteGump(window); }

CButtonGump* button(CGump* window, int art, int pressedArt, ButtonCallback callback) {
    auto* b = new CButtonGump(0, 0, window, CButtonGump::FireOnRelease, 0, callback, art, pressedArt, 0);
    b->AddToParent(window);
    return b;
}

bool inside(const CGump* child, int px, int py) {
    return px >= child->x && py >= child->y && px < child->x + child->width && py < child->y + child->height;
}

// A live GM chat text box at this address, or null (it may have closed since it was handed out).
CGMChatTextBox* liveBox(void* box) {
    // The cast back from void* is valid because TranslateLineUnderMouse hands the box over as a
    // CValidated pointer. isLive is asked before validationCode is read, so a closed box's memory
    // is not touched, and the dynamic_cast turns away another kind of object now at that address.
    auto* validated = static_cast<CValidated*>(box);
    if (!validated || !MemoryManager::isLive(validated) ||
        validated->validationCode != MemoryManager::VALID_OBJECT_BIT_PATTERN)
        return nullptr;
    return dynamic_cast<CGMChatTextBox*>(validated);
}

std::u16string cutLine(std::u16string line) {
    if (line.size() > static_cast<std::size_t>(kChatLineLimit)) line.resize(kChatLineLimit);
    return line;
}

CGump* openWindow() { return g_pGMChatGump; }

CGump* makeWindow(int x, int y, int width, int height) {
    return new CGMChatGump(x, y, width, height, Messenger::gmRequestId, Messenger::gmRequestName);
}

} // namespace

CGMChatTextBox::CGMChatTextBox(CGump* parentGump, int wrap, int capacity, int boxId, int background)
    : ChatTextBox(parentGump, wrap, 0, capacity, boxId, background) {
    name = "gm chat text box";
    UsePlainSpacing();
}

// The base call comes first because the two extra pixels are added to its width. The stride must
// follow before the frame is made and tiled.
void CGMChatScrollBar::SetGeometry(int bx, int by, int length) {
    ChatScrollBar::SetGeometry(bx, by, length);
    name = "gm chat scroll bar";
    width += 2;
    stride = width;
    if (FrameBitmap* bitmap = MakeFrame(0)) ChatBorder::TileVertical(*bitmap, kTrackArt);
}

// Both layout methods use the borders, buttons and boxes without a null test, so they run after
// all of them exist. Command 10 goes last, when the window can take the service's lines.
CGMChatGump::CGMChatGump(int gx, int gy, int w, int h, int chatId, std::u16string_view gmName)
    : CTextWindowGump(gx, gy, nullptr, 2, std::max(w, 1), std::max(h, 1)), chatId_(chatId) {
    name = "gm chat gump";
    g_pGMChatGump = this;
    // A name from the service is cut to the field, and ends at its first 0 unit.
    gmName = gmName.substr(0, std::min(gmName.find(u'\0'), static_cast<std::size_t>(kNameUnits)));
    // gmName_ starts as zeros and has one unit more than kNameUnits, so a name of 300 units is
    // copied as 255 and still ends in the 0 that GMName() needs.
    std::copy(gmName.begin(), gmName.end(), gmName_.begin());

    const GumpArt icon = GetGumpArt(kIconArt);
    FrameBitmap* iconBitmap = AllocFrameBitmap(icon.width, icon.height);
    DrawGumpArt(BlitSpanCopyWords, icon, 0, 0, iconBitmap->Pixels(), iconBitmap->width, iconBitmap->height);
    frames[1] = iconBitmap;
    minimizedWidth = iconBitmap->width;
    minimizedHeight = iconBitmap->height;

    for (CGMChatBorder*& border : borders_) border = new CGMChatBorder(this);
    minimizeButton_ = button(this, kMinimizeArt, kMinimizePressedArt, MinimizeGump);
    closeButton_ = button(this, kCloseArt, kClosePressedArt, closeWindow);
    scrollBar_ = new CGMChatScrollBar(this);
    titleBox_ = new CGMChatTextBox(this, 0, 1, kTitleBoxId, cfg::ChatColorConferenceMenuBackground);
    messageBox_ = new CGMChatTextBox(this, 1, 256, kMessageBoxId, cfg::ChatColorTextBackground);
    inputBox_ = new CGMChatTextBox(this, 1, 12, kInputBoxId, cfg::ChatColorInputBackground);
    resizeButton_ = button(this, kResizeArt, kResizeArt, ResizeGMChatWindow);

    const int system = cfg::ChatColorSystemMessage;
    titleBox_->AddLine(kTitle, system, system, -1, -1, nullptr);
    messageBox_->AddLine(kGreeting, system, system, -1, -1, nullptr);
    inputBox_->AddLine(u"", cfg::ChatColorInput, cfg::ChatColorInput, -1, -1, nullptr);
    LayoutBorders();
    LayoutControls();
    AddToParent(nullptr);
    GMSSendCommandW(10, Session());
}

CGMChatGump::~CGMChatGump() {
    // The test keeps a window that is no longer the published one from clearing its successor's
    // pointer.
    if (g_pGMChatGump == this) g_pGMChatGump = nullptr;
    EndChat();
}

// The flag is set before the send, so an early call and the later one from the destructor give a
// single command 11.
void CGMChatGump::EndChat() {
    if (chatEnded_) return;
    chatEnded_ = true;
    GMSSendCommandW(11, Session());
}

// Chat 7 with the name Mara gives "7 Mara". OnLineEntered puts the same text before each typed
// line, so hello goes out as "7 Mara hello".
std::u16string CGMChatGump::Session() const { return DecimalText(chatId_) + u" " + std::u16string(GMName()); }

void CGMChatGump::AddMessageLine(const char16_t* text, int type, int rangeStart, int rangeEnd, const char* tag) {
    const ChatLineColours colours = ChatColoursOfType(type);
    messageBox_->AddLine(text, colours.text, colours.name, rangeStart, rangeEnd, tag);
}

void CGMChatGump::LayoutBorders() {
    const int bh = artSize(kHorizontalArt).height, bw = artSize(kVerticalArt).width;
    const int sh = artSize(ChatScrollBar::kDownArt).height;
    // Y is the top of the border above the input pane: height 400 gives 400 - 120 = 280, while 150
    // would give 30 and is held at 90. LayoutControls must compute the same Y, or the boxes part
    // from their borders.
    const int W = width, H = height, Y = std::max(H - lowerPaneHeight_, kLowestPaneTop);
    borders_[0]->SetGeometry(false, kHorizontalArt, 0, 0, W);
    borders_[1]->SetGeometry(false, kHorizontalArt, 0, H - bh, W);
    borders_[2]->SetGeometry(false, kHorizontalArt, bw, bh + sh, W - 2 * bw);
    borders_[3]->SetGeometry(false, kHorizontalArt, bw, Y, W - 2 * bw);
    borders_[4]->SetGeometry(true, kVerticalArt, 0, bh, H - 2 * bh);
    borders_[5]->SetGeometry(true, kVerticalArt, W - bw, bh, H - 2 * bh);
    borders_[6]->SetGeometry(true, ChatScrollBar::kTrackArt, bw, bh, sh);
}

void CGMChatGump::LayoutControls() {
    const int bh = artSize(kHorizontalArt).height, bw = artSize(kVerticalArt).width;
    const ArtSize s = artSize(ChatScrollBar::kDownArt);
    const int W = width, H = height, Y = std::max(H - lowerPaneHeight_, kLowestPaneTop);
    resizeButton_->x = W - resizeButton_->width - bw;
    resizeButton_->y = H - resizeButton_->height - bh;
    closeButton_->x = W - closeButton_->width - bw;
    closeButton_->y = bh;
    minimizeButton_->x = W - closeButton_->width - minimizeButton_->width - bw;
    minimizeButton_->y = bh;
    titleBox_->SetRect(bw, bh, W - 2 * bw - closeButton_->width - minimizeButton_->width, s.height);
    // With a border height of 4, an arrow height of 16 and Y 280, the log and its bar start at 24,
    // below the title row and its two borders, and are 256 high, ending exactly at Y.
    scrollBar_->SetGeometry(bw, 2 * bh + s.height, Y - 2 * bh - s.height);
    messageBox_->SetRect(bw + s.width + 2, 2 * bh + s.height, W - 2 * bw - s.width - 2, Y - 2 * bh - s.height);
    inputBox_->SetRect(bw, Y + bh, W - 2 * bw, H - 2 * bh - Y);
}

void CGMChatGump::Resize(int newWidth, int newHeight, int) {
    width = std::max(newWidth, 1);
    height = std::max(newHeight, 1);
    // Rounds the width up to a multiple of 8: 301 gives 304, and 304 stays 304.
    stride = (width + 7) & ~7;
    LayoutBorders();
    LayoutControls();
}

// The window, not the box, becomes the focus holder. ShowCaret comes last because the release may
// reach this same window and pass a focus loss to the input box.
void CGMChatGump::TakeFocus() {
    CGumpManager::ReleaseTextFocus();
    CGumpManager::SetTextFocus(this);
    inputBox_->ShowCaret();
}

// Does nothing when translation is automatic or setTargetLanguage refuses the line's tag. The
// answer comes to AddTranslatedGMChatLine, perhaps after the window has closed, so that function
// must check the box again.
void CGMChatGump::TranslateLineUnderMouse() {
    if (cfg::TranslationServerAutomatic) return;
    const ChatTextBox::LineHit hit = messageBox_->LineUnderMouse();
    if (!hit.line || !LanguageTranslationServer::setTargetLanguage(hit.line->tag)) return;
    const std::u16string text = hit.line->text;
    LanguageTranslationServer::translate(nullptr, text.c_str(), &AddTranslatedGMChatLine,
                                         static_cast<CValidated*>(messageBox_), 0);
}

void CGMChatGump::OnLButtonUp(int px, int py) {
    click_.Release(this, px, py, [this](int cx, int cy) {
        if (inside(titleBox_, cx, cy))
            OnButtonPressed(kTitleBoxId);
        else
            TakeFocus();
        TranslateLineUnderMouse();
    });
}

void CGMChatGump::OnKey(int key) { inputBox_->OnKey(key); }

void CGMChatGump::OnItemChosen(const char16_t* text, CGump*) {
    inputBox_->AppendToLastLine(text);
    TakeFocus();
}

int CGMChatGump::OnLineEntered(const char16_t* text, CGump*) {
    GMSSendCommandW(12, Session() + u" " + (text ? text : u""));
    return 1;
}

void CGMChatGump::OnScrollChanged(int position, int range, int boxId) {
    // The boxes report here under their own ids; the log alone drives the scroll bar.
    if (boxId == kMessageBoxId && scrollBar_) scrollBar_->SetThumbPosition(position, range);
}

void CGMChatGump::OnScrollBarMoved(int position, int range, CGump* bar) {
    if (bar == scrollBar_) messageBox_->ScrollTo(position, range);
}

void CGMChatGump::OnScrollBarStep(int direction, CGump* bar) {
    if (bar == scrollBar_) messageBox_->ScrollStep(direction);
}

void CGMChatGump::OnLoseFocus() { inputBox_->OnLoseFocus(); }

void AddTranslatedGMChatLine(void* box, int, const char16_t* name, const char16_t* text) {
    CGMChatTextBox* target = liveBox(box);
    if (!target) return;
    const std::u16string_view n = name ? name : u"", t = text ? text : u"";
    if (n.empty() && t.empty()) return;
    std::u16string line;
    if (!n.empty()) line.append(n).append(u": ");
    line.append(t);
    // The cut comes after the name is joined on, so name and text share the limit.
    line = cutLine(std::move(line));
    target->AddLine(line.c_str(), cfg::ChatColorText, cfg::ChatColorText, -1, -1,
                    LanguageManager::getUserLanguageCodeString());
}

void AddGMChatServiceLine(std::u16string_view message, std::size_t nameAt, std::size_t textAt) {
    if (!g_pGMChatGump) return;
    // handleChatLine supplies the offsets; clamping keeps both slices inside the message and in
    // order. With the payload "7 Mara hello" at unit 4, nameAt 6 and textAt 11 cut out "Mara ",
    // and dropping its blank gives "Mara: hello".
    nameAt = std::min(nameAt, message.size());
    textAt = std::clamp(textAt, nameAt, message.size());
    std::u16string_view name = message.substr(nameAt, textAt - nameAt);
    if (!name.empty() && name.back() == u' ') name.remove_suffix(1);
    std::u16string line(name);
    line.append(u": ").append(message.substr(textAt));
    line = cutLine(std::move(line));
    g_pGMChatGump->AddMessageLine(line.c_str(), 0, -1, -1, nullptr);
}

void RegisterGMChatGump() {
    DesktopWindows& hooks = GetDesktopWindows();
    hooks.gmChatWindow = &openWindow;
    hooks.makeGMChat = &makeWindow;
}
