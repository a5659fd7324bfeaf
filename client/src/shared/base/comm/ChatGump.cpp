/*
 * Runs the chat window: a message list, a user list, an input line and two drop-down menus in a
 * frame with a movable split. Typed text and the new conference dialog become lines of one command
 * letter and its argument, which SendLine packs and sends; the other menu choices go through the
 * input line. Sizes and the split are stored first, then LayoutBorders and LayoutControls place
 * the children from the same split point. The constructor publishes the window in a global pointer
 * and the destructor clears it, which lets OpenChatGump reuse an open window.
 */
#include "comm/ChatGump.h"

#include "comm/ChatBorder.h"
#include "comm/ChatDialog.h"
#include "comm/ChatScrollBar.h"
#include "comm/ChatTextBox.h"
#include "core/Config.h"
#include "core/TextFunctions.h"
#include "core/TranslationServer.h"
#include "gumps/ButtonGump.h"
#include "gumps/Desktop.h"
#include "gumps/GumpManager.h"
#include "login/IconSlots.h"
#include "net/ClientSock.h"
#include "render/Blitters.h"
#include "render/Surfaces.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <span>
#include <vector>

ChatGump* g_pChatGump = nullptr;

// Each entry pairs the number of a chat string, the typed word, with the letter that is sent for
// it. Entry 0 has no word and supplies the letter for plain talk. The parser scans from entry 1
// and takes the first match, so the order matters when one word begins another.
const std::array<ChatCommand, 29> ChatCommandTable = {{
    {-1, u'a'}, {65, u'b'}, {66, u'c'}, {67, u'd'}, {68, u'e'}, {69, u'f'}, {70, u'g'}, {71, u'h'},
    {72, u'i'}, {73, u'j'}, {74, u'k'}, {75, u'l'}, {76, u'm'}, {77, u'n'}, {78, u'o'}, {79, u'p'},
    {80, u'q'}, {81, u'r'}, {82, u's'}, {83, u't'}, {84, u'u'}, {85, u'v'}, {86, u'w'}, {87, u'x'},
    {88, u'y'}, {89, u'z'}, {92, u'z'}, {93, u'z'}, {90, u'A'},
}};

namespace {

constexpr int kDefaultWidth = 640, kDefaultHeight = 480;
constexpr int kNewConferenceTitle = 18, kNewConferenceName = 19, kNewConferencePassword = 20;
constexpr int kConferenceItem = 0, kNoConferenceCaption = 1, kCommandCaption = 2, kJoinWord = 65,
              kPrivateWord = 68, kWelcome = 94, kFirstCommandTitle = 96;
// Display and command text of the command menu, by chat string number.
constexpr std::array<std::pair<int, int>, ChatGump::kCommandCount> kCommandItems = {
    {{3, 68}, {4, 71}, {5, 84}, {6, 83}, {7, 80}, {9, 72}, {10, 73}, {11, 75}, {12, 76}, {14, 85}}};

struct Metrics {
    int bh = 0, bw = 0, sw = 0, sh = 0;
};

// bh and bw are the thickness of the horizontal and vertical strips; sw and sh are the size of a
// menu button, which also sets the width kept for the scroll bars and the height of the captions.
Metrics metrics() {
    Metrics m;
    int unused = 0;
    GetGumpArtSize(ChatGump::kHorizontalArt, unused, m.bh);
    GetGumpArtSize(ChatGump::kVerticalArt, m.bw, unused);
    GetGumpArtSize(ChatGump::kMenuArt, m.sw, m.sh);
    return m;
}

// A string that is not found becomes empty, so callers can join the result to other text without a
// null check.
std::u16string chatText(int number) {
    const char16_t* text = GetChatString(number);
    return text ? text : u"";
}

bool endsWith(const std::u16string& text, char16_t c) { return !text.empty() && text.back() == c; }

// The result is an index into the whole list even when first skips entries. Conference searches
// pass 1 so that a conference named like the fixed first item cannot match it.
int itemOf(std::span<const ChatMenuItem> items, std::u16string_view display, std::size_t first = 0) {
    for (std::size_t i = first; i < items.size(); ++i)
        if (items[i].display == display) return static_cast<int>(i);
    return -1;
}

void closeWindow(CGump* window) { CGumpManager::DeleteGump(window); }

CButtonGump* button(CGump* window, int art, int pressedArt, ButtonCallback callback) {
    auto* b = new CButtonGump(0, 0, window, CButtonGump::FireOnRelease, 0, callback, art, pressedArt, 0);
    b->AddToParent(window);
    return b;
}

// The id comes back through OnButtonPressed, where 0 stands for the conference menu and 1 for the
// command menu.
CButtonGump* menuButton(CGump* window, int id) {
    CButtonGump* b = button(window, ChatGump::kMenuArt, ChatGump::kMenuPressedArt, ForwardButtonToParent);
    b->buttonId = id;
    b->reportId = 1;
    return b;
}

// A size below 0 is none: the box keeps its least bitmap and is neither drawn nor hit.
void place(ChatTextBox* box, int x, int y, int width, int height) {
    box->SetRect(x, y, std::max(width, 0), std::max(height, 0));
    box->visible = width > 0 && height > 0 ? 1 : 0;
}

// The right and bottom edges are outside, so neighbouring boxes never both claim a point, and a
// box that place has hidden is not hit.
bool inside(const CGump* child, int px, int py) {
    return child->visible && px >= child->x && py >= child->y && px < child->x + child->width &&
           py < child->y + child->height;
}

void chatLineTranslated(void* box, int value, const char16_t* name, const char16_t* text) {
    AddTranslatedChatLine(static_cast<ChatTextBox*>(box), value, name, text);
}

// A value from the desktop file, kept within the screen so it cannot ask for any bitmap.
int withinScreen(int value, int least, int screen) { return std::clamp(value, least, std::max(screen, least)); }

CGump* openWindow() { return g_pChatGump; }

// For a gump other than the chat window both values are left as the caller set them.
void paneLayout(const CGump* g, std::int32_t& rightPane, std::int32_t& lowerPane) {
    if (g && g == g_pChatGump) {
        rightPane = g_pChatGump->RightPaneWidth();
        lowerPane = g_pChatGump->LowerPaneHeight();
    }
}

} // namespace

TypedChatLine ParseTypedChatLine(std::u16string_view text, ChatWordLookup words) {
    const std::u16string whole(text);
    for (std::size_t e = 1; e < ChatCommandTable.size(); ++e) {
        const char16_t* word = words ? words(ChatCommandTable[e].chatString) : nullptr;
        if (!word) continue;
        // The word's last character (its blank or '$') is not compared; a word of one character
        // would match every line.
        const int n = WideLen(word) - 1;
        if (n < 1 || whole.size() < static_cast<std::size_t>(n) || WideCmpNoCaseN(whole.c_str(), word, n) != 0)
            continue;
        // For a word "/tell " of six characters n is 5, so "/tell Ann hi" leaves " Ann hi" and
        // then "Ann hi". Only one blank is removed; further ones belong to the argument.
        std::u16string_view argument = text.substr(static_cast<std::size_t>(n));
        if (!argument.empty() && argument.front() == u' ') argument.remove_prefix(1);
        return {ChatCommandTable[e].letter, std::u16string(argument)};
    }
    return {ChatCommandTable[0].letter, whole};
}

ChatGump::ChatGump(int gx, int gy, int w, int h, std::u16string_view ownName)
    : CTextWindowGump(gx, gy, nullptr, 2, std::max(w, 1), std::max(h, 1)), ownName_(ownName) {
    name = "chat gump";
    g_pChatGump = this;
    g_chatWindow = this;
    const ChatPlace& saved = RememberedPlaces().chat;
    // An x of -1 means that no place was saved, and the panes then keep their default sizes.
    if (saved.x != -1) {
        rightPane_ = withinScreen(saved.rightPane, 0, g_screenWidth);
        lowerPane_ = withinScreen(saved.lowerPane, 0, g_screenHeight);
    }
    int iconWidth = 0, iconHeight = 0;
    GetGumpArtSize(kIconArt, iconWidth, iconHeight);
    // Frame 1 is the picture shown while minimized. The minimized size is read from the bitmap
    // that was made, so the two agree.
    frames[1] = AllocFrameBitmap(iconWidth, iconHeight);
    minimizedWidth = frames[1]->width;
    minimizedHeight = frames[1]->height;
    PaintIcon(false);

    // Back to front: the strips, the scroll bars, the boxes, then the buttons over them.
    for (ChatBorder*& border : borders_) border = new ChatBorder(this);
    messageBar_ = new ChatScrollBar(this);
    userBar_ = new ChatScrollBar(this);
    conferenceCaption_ = new ChatTextBox(this, 0, 0, 1, kConferenceCaptionId, cfg::ChatColorConferenceMenuBackground);
    commandCaption_ = new ChatTextBox(this, 0, 0, 1, kCommandCaptionId, cfg::ChatColorCommandMenuBackground);
    inputBox_ = new ChatTextBox(this, 1, 0, 12, kInputBoxId, cfg::ChatColorInputBackground);
    userList_ = new ChatTextBox(this, 0, 1, 3000, kUserListId, cfg::ChatColorUserListBackground);
    messageBox_ = new ChatTextBox(this, 1, 0, 256, kMessageBoxId, cfg::ChatColorTextBackground);
    minimizeButton_ = button(this, kMinimizeArt, kMinimizePressedArt, MinimizeGump);
    resizeButton_ = button(this, kResizeArt, kResizeArt, ResizeChatWindow);
    splitButton_ = button(this, kResizeArt, kResizeArt, ResizeChatPanes);
    closeButton_ = button(this, kCloseArt, kClosePressedArt, closeWindow);
    conferenceButton_ = menuButton(this, 0);
    commandButton_ = menuButton(this, 1);

    // This entry must stay at index 0: choosing it opens the new conference dialog, and adding or
    // removing conferences starts at index 1.
    conferences_.push_back({chatText(kConferenceItem), u""});
    BuildCommandMenu();
    const int system = cfg::ChatColorSystemMessage, menu = cfg::ChatColorMenuOption;
    messageBox_->AddLine(chatText(kWelcome).c_str(), system, system, -1, -1, nullptr);
    inputBox_->AddLine(u"", cfg::ChatColorInput, cfg::ChatColorInput, -1, -1, nullptr);
    conferenceCaption_->AddLine(chatText(kNoConferenceCaption).c_str(), menu, menu, -1, -1, nullptr);
    commandCaption_->AddLine(chatText(kCommandCaption).c_str(), menu, menu, -1, -1, nullptr);
    // Both layout calls use every strip, bar, box and button without a null check, so they come
    // after all children exist.
    LayoutBorders();
    LayoutControls();
    AddToParent(nullptr);
}

ChatGump::~ChatGump() {
    if (g_pChatGump == this) g_pChatGump = nullptr;
    if (g_chatWindow == this) g_chatWindow = nullptr;
    // Leaving chat; after log-out the flag is already down.
    if (g_bLoggedIn && g_pClientSock) SendLine(u"X");
}

// The pane sizes are measured from the right and lower edges, so growing the window widens the
// message side. With a right pane of 200, a width of 640 puts the split at 440 and a width of 800
// at 600. The lower limit wins when the window is too narrow for the pane.
int ChatGump::GetSplitX() const { return std::max(width - rightPane_, kLeastSplitX); }

int ChatGump::GetSplitY() const { return std::max(height - lowerPane_, kLeastSplitY); }

void ChatGump::AddMessageLine(const char16_t* text, int type, int rangeStart, int rangeEnd, const char* tag) {
    const ChatLineColours colours = ChatColoursOfType(type);
    messageBox_->AddLine(text, colours.text, colours.name, rangeStart, rangeEnd, tag);
}

void ChatGump::AddConference(const char16_t* conference, bool password) {
    if (!conference) return;
    const char16_t mark = password ? u' ' : u'$';
    // A name already listed keeps its place and only has its closing mark changed, so a repeated
    // announcement adds no second entry and can still switch the password state.
    if (const int i = itemOf(conferences_, conference, 1); i > 0) {
        std::u16string& command = conferences_[static_cast<std::size_t>(i)].command;
        if (!command.empty()) command.back() = mark;
        return;
    }
    const std::u16string display(conference);
    // For a conference Inn the command is the join word followed by "Inn" in quotes, then '$'
    // without a password or a blank with one.
    conferences_.push_back({display, chatText(kJoinWord) + u"\"" + display + u"\"" + mark});
}

void ChatGump::RemoveConference(const char16_t* conference) {
    if (!conference) return;
    if (const int i = itemOf(conferences_, conference, 1); i > 0) conferences_.erase(conferences_.begin() + i);
}

// Clears whichever member still points at the menu, so a later button press opens a new one
// instead of deleting a menu that is gone.
void ChatGump::ForgetMenu(CChatMenu* menu) {
    if (menu == conferenceMenu_) conferenceMenu_ = nullptr;
    if (menu == commandMenu_) commandMenu_ = nullptr;
}

void ChatGump::BuildCommandMenu() {
    for (std::size_t i = 0; i < commands_.size(); ++i)
        commands_[i] = {chatText(kCommandItems[i].first), chatText(kCommandItems[i].second)};
}

// Strips 0, 1, 4 and 5 form the outer frame, 2 runs under the captions, 3 parts messages from
// input and stops at the split, and 6 is the split itself. Strips 7 and 8 lie behind the two menu
// buttons, which LayoutControls puts at the same points.
void ChatGump::LayoutBorders() {
    const Metrics m = metrics();
    const int W = width, H = height, X = GetSplitX(), Y = GetSplitY();
    borders_[0]->SetGeometry(false, kHorizontalArt, 0, 0, W);
    borders_[1]->SetGeometry(false, kHorizontalArt, 0, H - m.bh, W);
    borders_[2]->SetGeometry(false, kHorizontalArt, m.bw, m.bh + m.sh, W - 2 * m.bw);
    borders_[3]->SetGeometry(false, kHorizontalArt, m.bw, Y, X - m.bw);
    borders_[4]->SetGeometry(true, kVerticalArt, 0, m.bh, H - 2 * m.bh);
    borders_[5]->SetGeometry(true, kVerticalArt, W - m.bw, m.bh, H - 2 * m.bh);
    borders_[6]->SetGeometry(true, kVerticalArt, X, m.bh, H - 2 * m.bh);
    borders_[7]->SetGeometry(true, kTrackArt, m.bw, m.bh, m.sh);
    borders_[8]->SetGeometry(true, kTrackArt, X + m.bw, m.bh, m.sh);
}

void ChatGump::LayoutControls() {
    const Metrics m = metrics();
    const int W = width, H = height, X = GetSplitX(), Y = GetSplitY();
    const int bh = m.bh, bw = m.bw, sw = m.sw, sh = m.sh;
    resizeButton_->x = W - resizeButton_->width - bw;
    resizeButton_->y = H - resizeButton_->height - bh;
    splitButton_->x = X - splitButton_->width;
    splitButton_->y = Y - splitButton_->height;
    closeButton_->x = W - closeButton_->width - bw;
    closeButton_->y = bh;
    minimizeButton_->x = W - minimizeButton_->width - closeButton_->width - bw;
    minimizeButton_->y = bh;
    conferenceButton_->x = bw;
    conferenceButton_->y = bh;
    commandButton_->x = X + bw;
    commandButton_->y = bh;
    // The lists begin below two strips and the caption row. With strips of 4, a row of 20 and a
    // split at 400, the bar starts at 28, is 372 long and ends at 400, where strip 3 begins.
    messageBar_->SetGeometry(bw, 2 * bh + sh, Y - 2 * bh - sh);
    userBar_->SetGeometry(X + bw, 2 * bh + sh, H - 3 * bh - sh);
    place(conferenceCaption_, bw + sw, bh, X - sw - bw, sh);
    // This caption gives up room to the close and minimize buttons on its right. In a narrow
    // window the width can fall below 0, and place then hides the box.
    place(commandCaption_, X + sw + bw, bh, W - X - sw - 2 * bw - closeButton_->width - minimizeButton_->width, sh);
    place(messageBox_, bw + sw, 2 * bh + sh, X - sw - bw, Y - 2 * bh - sh);
    // The input box starts under strip 3 and ends at the lower frame strip: Y + bh plus H - 2 * bh
    // - Y gives H - bh.
    place(inputBox_, bw, Y + bh, X - bw, H - 2 * bh - Y);
    place(userList_, X + bw + sw, 2 * bh + sh, W - X - 2 * bw - sw, H - 3 * bh - sh);
    userList_->SetScroll(0);
    // An open command menu follows the split; the conference menu always hangs from x 0 and needs
    // no move.
    if (commandMenu_) commandMenu_->x = X;
}

void ChatGump::Resize(int newWidth, int newHeight, int split) {
    if (split) {
        // When split is set, the two sizes are the new split point and the window keeps its own
        // size. A split at 440 in a width of 640 is stored as a right pane of 200, from which
        // GetSplitX gives 440 again.
        rightPane_ = width - newWidth;
        lowerPane_ = height - newHeight;
    } else {
        width = std::max(newWidth, 1);
        height = std::max(newHeight, 1);
        // The stride is the width rounded up to a multiple of 8, so 641 gives 648.
        stride = (width + 7) & ~7;
    }
    LayoutBorders();
    LayoutControls();
    for (CChatMenu* menu : {conferenceMenu_, commandMenu_})
        if (menu) menu->FitToParent();
}

// The icon is cleared and its base art drawn on every call, so a call with false removes an
// earlier new line mark.
void ChatGump::PaintIcon(bool newLine) {
    FrameBitmap* icon = Frame(1);
    if (!icon) return;
    std::fill_n(icon->Pixels(), static_cast<std::size_t>(icon->width) * icon->height, Color16{0});
    DrawGumpArt(BlitSpanCopyWords, kIconArt, 0, 0, icon->Pixels(), icon->width, icon->height);
    if (newLine) DrawGumpArt(BlitSpanCopy, kNewLineIconArt, 0, 0, icon->Pixels(), icon->width, icon->height);
}

void ChatGump::MarkNewLine() {
    // The mark is painted once per minimized spell; OnLButtonUp clears it when the window is
    // restored.
    if (!minimized || newLineMark_) return;
    PaintIcon(true);
    newLineMark_ = true;
}

// The window itself holds the text focus and OnKey hands the keys to the input box. The caret is
// shown last, because OnLoseFocus passes a loss of focus on to that same box.
void ChatGump::TakeFocus() {
    CGumpManager::ReleaseTextFocus();
    CGumpManager::SetTextFocus(this);
    inputBox_->ShowCaret();
}

void ChatGump::TranslateLineUnderMouse() {
    if (cfg::TranslationServerAutomatic) return;
    const ChatTextBox::LineHit hit = messageBox_->LineUnderMouse();
    if (!hit.line || !LanguageTranslationServer::setTargetLanguage(hit.line->tag)) return;
    // The text is copied because the callback adds to the same message box, so the clicked line
    // may not last as long as the request.
    const std::u16string text = hit.line->text;
    LanguageTranslationServer::translate(nullptr, text.c_str(), &chatLineTranslated, messageBox_, 0);
}

void ChatGump::HandleClick(int px, int py) {
    if (inside(conferenceCaption_, px, py))
        OnButtonPressed(0);
    else if (inside(commandCaption_, px, py))
        OnButtonPressed(1);
    else
        TakeFocus();
    // This runs after every click, wherever it fell; the message box does its own hit test and no
    // line under the mouse ends it.
    TranslateLineUnderMouse();
}

void ChatGump::OnLButtonUp(int px, int py) {
    // The state is read before Release, which can restore the window; comparing before and after
    // tells a restore from an ordinary click.
    const bool wasMinimized = minimized != 0;
    click_.Release(this, px, py, [this](int cx, int cy) { HandleClick(cx, cy); });
    if (wasMinimized && !minimized) {
        PaintIcon(false);
        newLineMark_ = false;
    }
}

void ChatGump::OnKey(int key) { inputBox_->OnKey(key); }

void ChatGump::CloseMenu(CChatMenu*& menu) {
    // The member is cleared before the menu is deleted, so a ForgetMenu call made during the
    // deletion finds nothing to clear and no path sees a dying menu.
    CChatMenu* closing = menu;
    menu = nullptr;
    CGumpManager::DeleteGump(closing);
}

void ChatGump::OnButtonPressed(int id) {
    if (id != 0 && id != 1) return;
    CChatMenu*& menu = id == 0 ? conferenceMenu_ : commandMenu_;
    // A second press of the same button closes its menu, so each button works as a toggle and at
    // most one menu of each kind is open.
    if (menu) {
        CloseMenu(menu);
        return;
    }
    const Metrics m = metrics();
    if (id == 0) {
        menu = new CChatMenu(this, conferences_.data(), static_cast<int>(conferences_.size()),
                             cfg::ChatColorConferenceMenuBackground);
        menu->x = 0;
    } else {
        menu = new CChatMenu(this, commands_.data(), kCommandCount, cfg::ChatColorCommandMenuBackground);
        menu->x = GetSplitX();
    }
    menu->y = m.bh + m.sh;
}

ChatGump::Choice ChatGump::ChooseConference(const char16_t* text) {
    // The entry is looked up before the menu closes, since text may belong to the menu about to be
    // deleted.
    const int i = itemOf(conferences_, text);
    CloseMenu(conferenceMenu_);
    if (i < 0) return Choice::None;
    if (i == 0) {
        new ChatDialog(this, kNewConferenceDialogId, GetChatString(kNewConferenceTitle),
                       GetChatString(kNewConferenceName), GetChatString(kNewConferencePassword));
        return Choice::Prompted;
    }
    // A join without a password goes at once; one with a password waits for it.
    inputBox_->SetLastLineText(conferences_[static_cast<std::size_t>(i)].command.c_str());
    return Choice::Done;
}

ChatGump::Choice ChatGump::ChooseCommand(const char16_t* text) {
    const int i = itemOf(commands_, text);
    CloseMenu(commandMenu_);
    if (i < 0) return Choice::None;
    const std::u16string& command = commands_[static_cast<std::size_t>(i)].command;
    // A command ending in '$' needs no more input and goes straight to the input line; any other
    // opens a dialog for its argument.
    if (endsWith(command, u'$')) {
        inputBox_->SetLastLineText(command.c_str());
        return Choice::Done;
    }
    // Dialog titles exist only for commands that ask something, so k counts those before i. If
    // items 0 and 1 ask and item 2 does not, item 3 gets k = 2 and title 96 + 2 = 98. Its dialog
    // id is 2 * 3 + 1 = 7, which OnDialogOK turns back into 3.
    const auto k = std::count_if(commands_.begin(), commands_.begin() + i,
                                 [](const ChatMenuItem& item) { return !endsWith(item.command, u'$'); });
    new ChatDialog(this, 2 * i + 1, GetChatString(kFirstCommandTitle + static_cast<int>(k)), u"", nullptr);
    return Choice::Prompted;
}

void ChatGump::OnItemChosen(const char16_t* text, CGump* child) {
    if (!text || !child) return;
    Choice choice = Choice::Done;
    if (child == conferenceMenu_) {
        choice = ChooseConference(text);
    } else if (child == commandMenu_) {
        choice = ChooseCommand(text);
    } else if (child == userList_) {
        // An empty line becomes a private line to the user, waiting for its text.
        const char16_t* line = inputBox_->GetLastLineText();
        if (!line || !*line)
            inputBox_->AppendToLastLine((chatText(kPrivateWord) + text + u" ").c_str());
        else
            inputBox_->AppendToLastLine(text);
    } else {
        return;
    }
    // Focus returns to the input line only when the choice is finished. After Prompted the new
    // dialog has taken the focus, and taking it back would send the keys here.
    if (choice == Choice::Done) TakeFocus();
}

// The box reports its position and the matching bar's thumb follows; OnScrollBarMoved and
// OnScrollBarStep carry the user's moves the other way.
void ChatGump::OnScrollChanged(int position, int range, int boxId) {
    if (boxId == kMessageBoxId && messageBar_) messageBar_->SetThumbPosition(position, range);
    if (boxId == kUserListId && userBar_) userBar_->SetThumbPosition(position, range);
}

int ChatGump::OnLineEntered(const char16_t* text, CGump* box) {
    if (box != inputBox_) return 1;
    const TypedChatLine typed = ParseTypedChatLine(text ? text : u"");
    // The letter goes directly before the argument, so plain "hello" is sent as "ahello".
    SendLine(std::u16string(1, typed.letter) + typed.argument);
    return 1;
}

void ChatGump::OnScrollBarMoved(int position, int range, CGump* bar) {
    if (bar == messageBar_) messageBox_->ScrollTo(position, range);
    if (bar == userBar_) userList_->ScrollTo(position, range);
}

void ChatGump::OnScrollBarStep(int direction, CGump* bar) {
    if (bar == messageBar_) messageBox_->ScrollStep(direction);
    if (bar == userBar_) userList_->ScrollStep(direction);
}

void ChatGump::OnDialogOK(CGump* dialog, const char16_t* first, const char16_t* second) {
    // The dialog calls this from its own destructor body, where its dynamic type is still
    // ChatDialog, so the cast succeeds and dialogId can be read.
    const auto* prompt = dynamic_cast<const ChatDialog*>(dialog);
    if (!prompt) return;
    const std::u16string text1 = first ? first : u"";
    const int id = prompt->dialogId;
    if (id == kNewConferenceDialogId) {
        // The password goes only into this line.
        std::u16string line = u"c" + text1;
        // A name Inn with the password abc gives cInn{abc}; with an empty password the braces are
        // left out and the line is cInn.
        if (second && *second) line.append(u"{").append(second).append(u"}");
        SendLine(line);
    } else if (id > 0 && id % 2 == 1 && (id - 1) / 2 < kCommandCount) {
        // Odd ids carry the command's index as 2 * i + 1, and the bound checked above keeps i
        // inside the command table.
        const int i = (id - 1) / 2;
        inputBox_->SetLastLineText(commands_[static_cast<std::size_t>(i)].command.c_str());
        // The private message waits for its text; the others are sent.
        inputBox_->AppendToLastLine((text1 + (i == 0 ? u" " : u"$")).c_str());
    } else {
        return;
    }
    TakeFocus();
}

void ChatGump::OnLoseFocus() { inputBox_->OnLoseFocus(); }

void ChatGump::SendLine(std::u16string_view line) {
    if (!g_pClientSock) return;
    // Room is made for 9 bytes besides the text and two for each character, so a line of 5
    // characters gets 19. Only the length that BuildChatLine returns is sent, and a result of 0 or
    // less sends nothing.
    std::vector<std::uint8_t> packet(9 + 2 * line.size());
    const int length = BuildChatLine(packet, line);
    if (length > 0) SendWorldPacket(std::span(packet).first(static_cast<std::size_t>(length)));
}

void OpenChatGump(const char16_t* ownName) {
    const std::u16string_view name = ownName ? ownName : u"";
    // At most one window: a second 1005 renames the open one.
    if (g_pChatGump) {
        g_pChatGump->SetOwnChatName(name);
        g_pChatGump->BringToFront(false);
        return;
    }
    const ChatPlace& saved = RememberedPlaces().chat;
    if (saved.x == -1) {
        // The pointer need not be kept, because the constructor stores the window in g_pChatGump
        // and adds it to the gumps itself.
        new ChatGump(0, 0, kDefaultWidth, kDefaultHeight, name);
        return;
    }
    auto* window = new ChatGump(saved.x, saved.y, withinScreen(saved.width, 1, g_screenWidth),
                                withinScreen(saved.height, 1, g_screenHeight), name);
    if (saved.minimized) MinimizeGump(window);
    window->BringOntoScreen();
}

// Until this has run, the opener and the desktop hooks do not point at this window's functions.
void RegisterChatGump() {
    g_chatWindowOpener = &OpenChatGump;
    DesktopWindows& hooks = GetDesktopWindows();
    hooks.chatWindow = &openWindow;
    hooks.chatLayout = &paneLayout;
}
