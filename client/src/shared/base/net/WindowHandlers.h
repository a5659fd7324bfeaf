#pragma once
// Packets that open or update windows: containers and spellbooks, the paperdoll, signs, course
// maps and their pins, books and their pages, bulletin boards, tips and notices, web pages.
#include "net/PacketManager.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CGump;
class CObj;
class CContainerObj;
class CGumpItemObj;
class CMobile;

// A course map's corners in the world and its size on screen.
struct CourseMapRequest {
    int art = 0;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int width = 0, height = 0;
};

struct BookHeader {
    std::string title, author;
    int pageCount = 0;
    bool holdsAllPages = false; // byte 5: every page comes and stays in the client
    bool writable = false;      // byte 6
};

struct BoardMessage {
    struct Piece {
        std::uint16_t art = 0, hue = 0;
    };
    std::string poster, subject, time;
    std::uint16_t bodyArt = 0, bodyHue = 0;
    std::vector<Piece> pieces;
    std::vector<std::string> lines;
};

// The windows these packets open that are not gumps of the manager's fixed numbers, installed by the
// gump manager at start-up; each window kind must be opened by the installed openers.
class WindowOpeners {
public:
    virtual ~WindowOpeners() = default;

    virtual CGump* OpenSpellbook(CContainerObj* book) = 0;
    virtual void RerenderSpellbook(CGump* gump) { (void)gump; }
    // At (x, y), art 10 for the player and 11 for another mobile.
    virtual CGump* OpenPaperdoll(CMobile* mobile, std::string_view title, std::uint8_t flags, int art, int x, int y) = 0;
    virtual CGump* OpenCourseMap(CGumpItemObj* item, const CourseMapRequest& map) = 0;
    virtual void RedrawCourseMap(CGump* course) { (void)course; }
    // The edit flag, and the edit button's art centred in the gump.
    virtual void SetCourseEditMode(CGump* course, bool on) { (void)course, (void)on; }
    virtual CGump* FindBookGump(CObj* book) {
        (void)book;
        return nullptr;
    }
    // Replaces the title and author and re-renders.
    virtual void SetBookHeader(CGump* gump, std::string_view title, std::string_view author) {
        (void)gump, (void)title, (void)author;
    }
    virtual CGump* OpenBook(CObj* book, const BookHeader& header) = 0;
    // The lines of a page by its number (at most 20 of at most 79 characters); the window works out
    // its page index, empties the rest and re-renders when the page is shown.
    virtual void SetBookPage(CGump* gump, int pageNumber, std::span<const std::string> lines) {
        (void)gump, (void)pageNumber, (void)lines;
    }
    // Brings every board gump of the board to the front; false when none is open.
    virtual bool FrontBoardGumps(CObj* board) {
        (void)board;
        return false;
    }
    virtual CGump* OpenBoard(CContainerObj* board, std::string_view name) = 0;
    virtual CGump* FindBoardGump(CObj* board) {
        (void)board;
        return nullptr;
    }
    virtual void AddBoardLine(CGump* gump, CObj* message, CObj* parent, std::string_view poster,
                              std::string_view subject, std::string_view time) {
        (void)gump, (void)message, (void)parent, (void)poster, (void)subject, (void)time;
    }
    virtual CGump* OpenBoardMessage(CObj* message, const BoardMessage& content) = 0;
    virtual CGump* OpenTips(std::span<const std::string> lines, bool tip);
};

// Openers that pass every window on to the openers installed before them (`previous`, set before
// use): a window's own openers derive from it and take only their own windows.
class ChainedWindowOpeners : public WindowOpeners {
public:
    WindowOpeners* previous = nullptr;

    CGump* OpenSpellbook(CContainerObj* book) override { return previous->OpenSpellbook(book); }
    void RerenderSpellbook(CGump* gump) override { previous->RerenderSpellbook(gump); }
    CGump* OpenPaperdoll(CMobile* mobile, std::string_view title, std::uint8_t flags, int art, int x, int y) override {
        return previous->OpenPaperdoll(mobile, title, flags, art, x, y);
    }
    CGump* OpenCourseMap(CGumpItemObj* item, const CourseMapRequest& map) override {
        return previous->OpenCourseMap(item, map);
    }
    void RedrawCourseMap(CGump* course) override { previous->RedrawCourseMap(course); }
    void SetCourseEditMode(CGump* course, bool on) override { previous->SetCourseEditMode(course, on); }
    CGump* FindBookGump(CObj* book) override { return previous->FindBookGump(book); }
    void SetBookHeader(CGump* gump, std::string_view title, std::string_view author) override {
        previous->SetBookHeader(gump, title, author);
    }
    CGump* OpenBook(CObj* book, const BookHeader& header) override { return previous->OpenBook(book, header); }
    void SetBookPage(CGump* gump, int pageNumber, std::span<const std::string> lines) override {
        previous->SetBookPage(gump, pageNumber, lines);
    }
    bool FrontBoardGumps(CObj* board) override { return previous->FrontBoardGumps(board); }
    CGump* OpenBoard(CContainerObj* board, std::string_view name) override { return previous->OpenBoard(board, name); }
    CGump* FindBoardGump(CObj* board) override { return previous->FindBoardGump(board); }
    void AddBoardLine(CGump* gump, CObj* message, CObj* parent, std::string_view poster, std::string_view subject,
                      std::string_view time) override {
        previous->AddBoardLine(gump, message, parent, poster, subject, time);
    }
    CGump* OpenBoardMessage(CObj* message, const BoardMessage& content) override {
        return previous->OpenBoardMessage(message, content);
    }
    CGump* OpenTips(std::span<const std::string> lines, bool tip) override { return previous->OpenTips(lines, tip); }
};

using PacketBytes = std::span<const std::uint8_t>;

// Not owned; null (before the gump manager starts) opens nothing.
WindowOpeners* GetWindowOpeners();
void SetWindowOpeners(WindowOpeners* openers);

// Lines of a tip window: ended at carriage returns, broken at 214 pixels in font 6 and at 79
// bytes, at most 100.
std::vector<std::string> BreakTipText(std::string_view text);
// Writes the tip and notice numbers a stream of 0xA6 kept waiting, and lets the next ones go out at once.
void FlushTipNumbers();
// The gump manager's end: the waiting numbers written, the pace of their writes and of the web
// pages' browser starts begun anew.
void FinishWindowPackets();

inline constexpr std::size_t kBookPageLines = 20, kBookLineChars = 79;
inline constexpr std::size_t kTipLineChars = 79, kTipLines = 100;
inline constexpr std::size_t kBoardMessageLines = 80;

void HandleOpenContainer(PacketBytes packet);  // 0x24
void HandleCourseEdit(PacketBytes packet);     // 0x56
void HandleBookPages(PacketBytes packet);      // 0x66
void HandleBulletinBoard(PacketBytes packet);  // 0x71
void HandleOpenPaperdoll(PacketBytes packet);  // 0x88
void HandleSignGump(PacketBytes packet);       // 0x8B
void HandleMapGump(PacketBytes packet);        // 0x90
void HandleBookHeader(PacketBytes packet);     // 0x93
void HandleOpenWebPage(PacketBytes packet);    // 0xA5
void HandleTipWindow(PacketBytes packet);      // 0xA6
