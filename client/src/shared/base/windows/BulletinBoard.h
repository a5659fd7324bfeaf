#pragma once
// Bulletin boards: the board window with its scrolling subject lines (replies grouped under their
// post, shown or hidden per post), and the message window that shows a message or composes a post.
#include "gumps/Gump.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CButtonGump;
class CContainerObj;
class CDynamicObj;
class CInputControlGump;
class CThumbGump;
class CBBLineGump;

class CBBGump : public CGump {
public:
    static constexpr int kLineHeight = 18;
    static constexpr int kBoardArt = 2170;

    CBBGump(CContainerObj* board, std::string_view boardName);
    ~CBBGump() override;

    // A summary: a line for the message, under its post when the thread parent has a line here.
    void AddLine(CDynamicObj* message, CDynamicObj* threadParent, std::string_view poster, std::string_view subject,
                 std::string_view time);
    // Takes the line off the list and deletes it; nothing while the board closes.
    void RemoveLine(CBBLineGump* line);
    // A message window composing a post on this board.
    void OpenNewPost(std::uint32_t replyTo, std::string_view subject);
    void ScrollUp();
    void ScrollDown();

    // The lines in list order, and those shown (posts, and replies of expanded posts).
    const std::vector<CBBLineGump*>& Lines() const { return lines_; }
    std::vector<CBBLineGump*> ShownLines() const;
    CBBLineGump* LineOf(std::uint32_t messageSerial) const;
    bool IsShown(const CBBLineGump* line) const;
    // Places every line from the first visible one and sets each line's visibility.
    void Layout();
    // The thumb at the first visible line of (shown lines, at least minimum) - 1.
    void PlaceThumb(int minimum = 1);

    void Draw(const ScreenRect& clip) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseDrag(int x, int y) override;
    void OnThumbMove(int position, int range, CGump* thumb) override;
    bool IsBBGump() const override { return true; }
    bool IsClosable() const override { return true; }

    int listLeft = 109, listTop = 159, listRight = 354, listBottom = 324;
    int pressed = 0;
    int closing = 0;
    CBBLineGump* firstVisibleLine = nullptr;
    CButtonGump* upButton = nullptr;
    CButtonGump* downButton = nullptr;
    CThumbGump* listThumb = nullptr;

private:
    friend class CBBLineGump;
    int ShownBefore(const CBBLineGump* line) const;
    std::vector<CBBLineGump*> lines_;
    std::unordered_map<std::uint32_t, CBBLineGump*> bySerial_;
};

class CBBLineGump : public CGump {
public:
    CBBLineGump(int x, int y, int width, CDynamicObj* message, CDynamicObj* threadParent, std::string_view poster,
                std::string_view subject, std::string_view time);
    ~CBBLineGump() override;

    // Flips a post's replies between shown and hidden when (x, y) lies on the box.
    void ToggleExpand(int x, int y);
    void DrawExpandBox();

    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseDrag(int x, int y) override;
    void HandleMouseTick() override;
    bool IsBBLineGump() const override { return true; }
    bool IsClosable() const override { return true; }

    CBBGump* Board() const;
    // Off the board's list and out of its index.
    void LeaveBoard(CBBGump& board);

    std::uint32_t messageSerial = 0;
    std::uint32_t threadParent = 0; // the serial of the message this one answers; 0 for a post
    int expandState = -1;           // -1 no replies, 0 replies hidden, 1 shown
    int swallowRelease = 0;
    int pressed = 0;
    std::uint32_t pressTime = 0;
    int clickCount = 0;
};

class CBBMsgGump : public CGump {
public:
    static constexpr int kMaxReceivedLines = 80, kMaxTypedLines = 79, kMaxLineChars = 80;
    static constexpr int kWrapWidth = 213;

    // A received message (owner the message item) or a new post (owner the board item).
    CBBMsgGump(CDynamicObj* owner, std::uint32_t replyTo, std::string_view poster, std::string_view subject,
               std::string_view time, bool newPost);
    ~CBBMsgGump() override;

    void AddBodyLine(std::string_view line);
    void RedrawText();
    // Moves what passes the wrap width to the next line; false when nothing moved.
    bool WrapBodyLine(int line);
    // Drops the remove button (the message has a reply now).
    void DropRemoveButton();
    void ScrollBody(int delta);

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseDrag(int x, int y) override;
    void OnThumbMove(int position, int range, CGump* thumb) override;
    void Resize(int newWidth, int newHeight, int flag) override;
    void OnKey(int key) override;
    void OnTextFocusLost() override { RedrawText(); }
    bool IsBBMsgGump() const override { return true; }
    bool IsClosable() const override { return true; }

    std::uint32_t OwnerSerial() const;
    int LineCount() const { return static_cast<int>(lines.size()); }

    CInputControlGump* subjectField = nullptr;
    CThumbGump* bodyThumb = nullptr;
    CButtonGump* postOrReplyButton = nullptr;
    CButtonGump* removeButton = nullptr;
    int textLeft = 30, textTop = 120, textRight = 245, textBottom = 0;
    int pressed = 0;
    int newPost = 0;
    std::uint32_t replyTo = 0;
    std::uint32_t messageSerial = 0; // a received message's own serial
    std::string poster, subject, time;
    std::vector<std::string> lines;
    int firstVisibleLine = 0;
    int caretLine = 0, caretColumn = 0;
    int bodyLineHeight = 0, bodyBaseline = 0;

private:
    void DrawBackground();
    void TypeCharacter(char c);
    void NewLine();
    void Backspace();
    void PlaceBodyThumb();
    bool RowPassesBottom(int line) const;
    void ScrollToCaret();
    bool textFull_ = false;
};

// Button actions (called with the parent window).
void OnBBNewPost(CGump* board);
void BBListScrollUp(CGump* board);
void BBListScrollDown(CGump* board);
void OnBBPostSend(CGump* message);
void OnBBReply(CGump* message);
void OnBBRemove(CGump* message);
void BBMsgScrollUp(CGump* message);
void BBMsgScrollDown(CGump* message);

// The one read request: whether one is pending, and what the next message window answers.
bool BoardReadPending();
void ClearBoardReadRequest();

// The world model's calls: an item put into a board with an open window asks for its subject line;
// a message item leaving takes its line off its board (true: the line is gone).
void BoardItemEntered(CContainerObj* container, CDynamicObj* item);
bool TakeLineOffBoard(CGump* gump);

struct BoardMessage;
// The board window of the board's open packet, and the window of one message's content; both
// linked at top level.
CGump* OpenBoardGump(CContainerObj* board, std::string_view name);
CGump* OpenBoardMessageGump(CObj* message, const BoardMessage& content);

// Installs the board paths of the window packets (after the book's).
void RegisterBulletinBoard();
