// Bulletin boards on the generated install's board art: 0x71 sequences into the board and message
// windows, the read request and the requests the windows send, posting and typing, resizing, the
// world taking message items away, and the client program against the test shard.
#include "core/ByteOrder.h"
#include "core/CApp.h"
#include "fixtures/BoardArt.h"
#include "fixtures/FontWriter.h"
#include "fixtures/TileDataWriter.h"
#include "fixtures/WorldWriter.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/InputControlGump.h"
#include "net/DispatchTable.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "render/Blitters.h"
#include "render/FontManager.h"
#include "support/ClientLogin.h"
#include "support/ClientProcess.h"
#include "support/GumpTestSupport.h"
#include "support/LoginShard.h"
#include "support/ShardBoard.h"
#include "support/WorldPackets.h"
#include "windows/BulletinBoard.h"
#include "world/MapManager.h"
#include "world/Mobiles.h"
#include "world/ObjectManager.h"
#include "world/Objects.h"
#include "world/TileData.h"
#include "world/WorldSeams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using qxtest::Bytes;
using qxtest::BoardNote;
using namespace qxfix::boards;

// The first four serials form the thread that Thread() builds, and kStray is a reply sent before
// its post is known. They stay clear of 0x40000300 to 0x40000309, which the scrolling test gives
// to its ten extra posts.
constexpr std::uint32_t kBoard = 0x40000200, kPost = 0x40000201, kReplyA = 0x40000202, kReplyB = 0x40000203,
                        kLater = 0x40000204, kStray = 0x40000205;

// Packets in the order they were sent. SetUp empties the list, and tests empty it again just
// before the action they check, because putting items into an open board also sends requests.
std::vector<Bytes> g_sent;
// The span only views the sender's buffer, so the bytes are copied to outlive the call.
void capture(std::span<std::uint8_t> p) { g_sent.emplace_back(p.begin(), p.end()); }

// Builds the 12-byte form shared by the read (3), line (4) and remove (6) requests: one id byte,
// two length bytes, the subcommand and two 4-byte serials, 1 + 2 + 1 + 4 + 4 = 12. It passes
// through AsHandled so that it compares equal to what capture stored.
Bytes request(std::uint8_t subcommand, std::uint32_t board, std::uint32_t message) {
    Bytes b{0x71, 0, 12, subcommand};
    qxtest::put32(b, board);
    qxtest::put32(b, message);
    return qxtest::AsHandled(b);
}

// Fixture with the player at (100, 100) and a board item two tiles east, but no board window yet.
// Tests feed server packets through Dispatch, look at the windows that result, and read the
// client's answers from g_sent. Window functions are called directly with coordinates inside the
// window, so no mouse routing is involved.
class Board : public ::testing::Test {
protected:
    void SetUp() override {
        gumptest::Start();
        TileData::LoadImage(qxfix::MakeTileDataFile(qxfix::WorldTileData()));
        SetWorldPacketSink(&capture);
        g_sent.clear();
        // This name decides which messages count as the player's own: notes posted by "Hero" get a
        // remove button, and new posts carry it as their poster.
        std::strcpy(CApp::name, "Hero");
        pPlayerObject = new CPlayerMobile(0x1000, 400, 0);
        MapManager::position = {100, 100, 0};
        pPlayerObject->AddToWorld(100, 100, 0);
        CObjectManager::HandleMove(kBoard, kBoardGraphic, 0, 1, 102, 100, 0, 0, 0, 0);
    }
    void TearDown() override {
        // The windows and the world go first while the sink is still set, so packets sent during
        // closing still land in capture. The name is cleared last because it is static and would
        // carry over into the next test.
        gumptest::CloseWindowsAndWorld();
        SetWorldPacketSink(nullptr);
        CApp::name[0] = 0;
    }

    // The handler is chosen by the first byte, as for a packet from the server. The converted copy
    // is a local so that its bytes stay valid for the whole call.
    static void Dispatch(const Bytes& packet) {
        const Bytes p = qxtest::AsHandled(packet);
        GetPacketHandler(p[0])(p);
    }
    // Adds only the message item to the board. The item gets no line until a summary packet
    // follows, which lets tests separate "the client knows this message" from "the board shows
    // it".
    static void Put(std::uint32_t message) {
        Dispatch(qxtest::ContainerAddPacket({message, static_cast<std::uint16_t>(kMessageGraphic), 0, 1, 40, 40, kBoard, 0}));
    }
    // Opens the window through the server's packet instead of constructing it, then looks it up.
    // The result is null if no window came up, so a test that depends on it should assert first.
    static CBBGump* Open() {
        Dispatch(qxtest::BoardOpenPacket(kBoard, "Town Board"));
        return boardGump();
    }
    // Walks the top-level windows from the front, so the frontmost match wins. The cast is valid
    // only because IsBBGump was checked first.
    static CBBGump* boardGump() {
        for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling)
            if (g->IsBBGump()) return static_cast<CBBGump*>(g);
        return nullptr;
    }
    // Also returns the frontmost match. Tests that open a second message window rely on this: the
    // new window lies in front, so the same call then returns the new one and no longer the old.
    static CBBMsgGump* messageGump() {
        for (CGump* g = CGumpManager::frontGump; g; g = g->nextSibling)
            if (g->IsBBMsgGump()) return static_cast<CBBMsgGump*>(g);
        return nullptr;
    }
    // The message item goes into the board, the board asks for its line and the server answers.
    static void Summary(const BoardNote& note) {
        // The item has to exist before its summary arrives, because a summary for an unknown
        // message is ignored.
        Put(note.serial);
        Dispatch(qxtest::BoardSummaryPacket(kBoard, note));
    }
    static CBBLineGump* Line(CBBGump* board, std::uint32_t message) { return board->LineOf(message); }
    // Reads column 2 of row 2 in the line's own picture, which lies inside the box column. It
    // equals pixel (2, 2) of the box art when a box is drawn and 0 when there is none.
    static Color16 BoxPixel(CBBLineGump* line) { return line->Frame(0)->Pixels()[2 * line->Frame(0)->width + 2]; }
    // The fake clock does not move between the two clicks, so they always fall within the
    // double-click time.
    static void DoubleClick(CGump* g, int x, int y) {
        for (int i = 0; i < 2; ++i) {
            g->OnLButtonDown(x, y);
            g->OnLButtonUp(x, y);
        }
    }
    // The thread of the shard: a post with two replies, then a later post.
    static void Thread() {
        // The fields are the message's serial, the post it answers (0 for a post of its own),
        // poster, subject, time and body. The post has to come before its replies, or they would
        // not be gathered under it.
        Summary({kPost, 0, "Aldric", "Lost cat", "Day 3", {}});
        Summary({kReplyA, kPost, "Brenna", "Seen by the pond", "Day 3", {}});
        Summary({kReplyB, kPost, "Aldric", "Found her", "Day 4", {}});
        Summary({kLater, 0, "Hero", "Selling a sword", "Day 5", {}});
    }

    // Time moves only where a test advances it. As a member, the clock is in place before SetUp
    // runs and stays until after TearDown.
    platform::ScopedFakeClock clock{100000};
};

// Follows one thread from closed to open and back, checking the row arithmetic at each step. Rows
// start at y 159 and are 18 pixels apart, and a hidden reply takes no row.
TEST_F(Board, RepliesGatherUnderTheirPostBehindABoxThatShowsAndHidesThem) {
    CBBGump* board = Open();
    ASSERT_NE(board, nullptr);
    EXPECT_STREQ(board->name, "bulletinboard gump");
    EXPECT_EQ(board->x, (640 - kBoardWidth) / 2);
    EXPECT_TRUE(board->IsPointInside(50, 200)) << "the board's art";
    Thread();
    CBBLineGump* post = Line(board, kPost);
    CBBLineGump* later = Line(board, kLater);
    ASSERT_TRUE(post && later);
    // Lines() counts hidden lines too: four are listed here although only the two posts are
    // visible.
    ASSERT_EQ(board->Lines().size(), 4u);
    EXPECT_EQ(board->Lines()[1]->messageSerial, kReplyA) << "replies follow their post in arrival order";
    EXPECT_EQ(board->Lines()[2]->messageSerial, kReplyB);
    // expandState is -1 for a line without replies, 0 while its replies are hidden and 1 while
    // they show.
    EXPECT_EQ(post->expandState, 0);
    EXPECT_EQ(BoxPixel(post), GetGumpArtPixel(55, 2, 2)) << "the + box";
    EXPECT_EQ(later->expandState, -1);
    EXPECT_EQ(BoxPixel(later), 0);
    EXPECT_FALSE(Line(board, kReplyA)->visible);
    // The later post is fourth in the list but second on screen, so it stands one row down at 159
    // + 18 = 177. Opening the thread puts two replies between them and moves it to 159 + 54 = 213.
    EXPECT_EQ(later->y, 159 + 18);
    EXPECT_EQ(Line(board, kReplyA)->x, 129);
    EXPECT_EQ(board->firstVisibleLine, post);

    // A click on the box column acts at once.
    post->OnLButtonDown(3, 3);
    post->OnLButtonUp(3, 3);
    EXPECT_EQ(post->expandState, 1);
    EXPECT_EQ(BoxPixel(post), GetGumpArtPixel(56, 2, 2)) << "the - box";
    EXPECT_TRUE(Line(board, kReplyA)->visible);
    EXPECT_TRUE(Line(board, kReplyB)->visible);
    EXPECT_EQ(Line(board, kReplyB)->y, 159 + 36);
    EXPECT_EQ(later->y, 159 + 18 + 36) << "the later lines move down by the two replies";

    // A single click on the box waits for the double-click time, then closes it again.
    post->OnLButtonDown(3, 3);
    // This release is at x 30, not at x 3 like the one above. The click is then left to the tick,
    // which is why the state is checked only after HandleMouseTick.
    post->OnLButtonUp(30, 3);
    // One millisecond past the limit, so the tick can no longer be waiting for a second click.
    clock->advance(platform::GetDoubleClickTime() + 1);
    post->HandleMouseTick();
    EXPECT_EQ(post->expandState, 0);
    EXPECT_FALSE(Line(board, kReplyB)->visible);
    EXPECT_EQ(later->y, 159 + 18);
}

TEST_F(Board, AReplyWithoutItsPostGoesLastAndStaysHiddenAndBadSummariesAreIgnored) {
    CBBGump* board = Open();
    Summary({kLater, 0, "Hero", "Selling a sword", "Day 5", {}});
    // kPost has not been put into the board at this point, so the parent named in the summary
    // cannot be found and threadParent becomes 0.
    Summary({kStray, kPost, "Brenna", "Seen by the pond", "Day 3", {}});
    ASSERT_EQ(board->Lines().size(), 2u);
    EXPECT_EQ(board->Lines()[1]->messageSerial, kStray);
    EXPECT_EQ(board->Lines()[1]->threadParent, 0u) << "the client does not know the post: it counts as a post";

    // The post is known but has no line: the reply goes last and stays hidden.
    Put(kPost);
    Summary({kReplyA, kPost, "Brenna", "Seen", "Day 3", {}});
    ASSERT_EQ(board->Lines().size(), 3u);
    EXPECT_EQ(board->Lines()[2]->messageSerial, kReplyA);
    EXPECT_FALSE(board->Lines()[2]->visible);

    // An unknown message, an unknown board, a second summary of a message on the board.
    Dispatch(qxtest::BoardSummaryPacket(kBoard, {0x40000999, 0, "X", "Y", "Z", {}}));
    // kPost is a known item by now, so the wrong board serial is the only reason left to ignore
    // this one.
    Dispatch(qxtest::BoardSummaryPacket(0x40000998, {kPost, 0, "X", "Y", "Z", {}}));
    // kLater already has a line. The count staying at three shows that a repeated summary neither
    // adds a line nor replaces one.
    Dispatch(qxtest::BoardSummaryPacket(kBoard, {kLater, 0, "X", "Y", "Z", {}}));
    EXPECT_EQ(board->Lines().size(), 3u);
    // A board without a window.
    CGumpManager::DeleteGump(board);
    // A summary must not bring up a window on its own; only the opening packet does that.
    Dispatch(qxtest::BoardSummaryPacket(kBoard, {kPost, 0, "X", "Y", "Z", {}}));
    EXPECT_EQ(boardGump(), nullptr);
}

// Covers the two ways a removed line affects its neighbours: a post that loses its last reply
// loses its box, and a list that loses its first visible line has to choose another.
TEST_F(Board, RemovingTheOnlyReplyClearsTheBoxAndTheLastFirstLineScrollsTheListUp) {
    CBBGump* board = Open();
    Summary({kPost, 0, "Aldric", "Lost cat", "Day 3", {}});
    Summary({kReplyA, kPost, "Brenna", "Seen", "Day 3", {}});
    CBBLineGump* post = Line(board, kPost);
    EXPECT_EQ(post->expandState, 0);
    Dispatch(qxtest::DeletePacket(kReplyA));
    EXPECT_EQ(post->expandState, -1);
    EXPECT_EQ(BoxPixel(post), 0);
    EXPECT_EQ(board->Lines().size(), 1u);

    // Eleven posts: the list shows nine; scrolled to the last line, removing it scrolls up one.
    for (std::uint32_t s = 0; s < 10; ++s) Summary({0x40000300 + s, 0, "Aldric", "Note", "Day 1", {}});
    // Summing the visible flags counts the rows on screen. The list holds eleven lines, kPost and
    // the ten new ones, of which nine fit.
    int visible = 0;
    for (CBBLineGump* l : board->Lines()) visible += l->visible;
    EXPECT_EQ(visible, 9);
    // Ten steps take the first visible line from index 0 to index 10, the last. The two extra
    // calls show that scrolling stops there. The list scrolls until its last line stands at the
    // top, not just until the last page is full.
    for (int i = 0; i < 12; ++i) BBListScrollDown(board);
    ASSERT_EQ(board->firstVisibleLine, Line(board, 0x40000309));
    EXPECT_EQ(board->firstVisibleLine->y, 159);
    // The removed line is both the first visible one and the last in the list, so nothing follows
    // to take its place. The line before it moves up to y 159 instead.
    Dispatch(qxtest::DeletePacket(0x40000309));
    EXPECT_EQ(board->firstVisibleLine, Line(board, 0x40000308));
    EXPECT_EQ(board->firstVisibleLine->y, 159);
    BBListScrollUp(board);
    EXPECT_EQ(board->firstVisibleLine, Line(board, 0x40000307));

    // The thumb at the end takes the last line; a range of 0 takes the first.
    board->OnThumbMove(100, 100, board->listThumb);
    EXPECT_EQ(board->firstVisibleLine, Line(board, 0x40000308));
    // With a range of 0 there is no ratio to scale position 5 by, so the first line is taken
    // whatever the position.
    board->OnThumbMove(5, 0, board->listThumb);
    EXPECT_EQ(board->firstVisibleLine, post);
}

TEST_F(Board, OneReadRequestAtATimeUntilItsMessageComesOrItsBoardCloses) {
    CBBGump* board = Open();
    Thread();
    // Thread() puts items into an open board, and each of them sent a line request. Clearing the
    // list leaves only what the double click sends.
    g_sent.clear();
    DoubleClick(Line(board, kPost), 60, 5);
    // Exactly one packet for the two clicks, so the first click of a pair asks for nothing by
    // itself. The click at x 60 lies on the text, to the right of the box column.
    ASSERT_EQ(g_sent, std::vector<Bytes>{request(3, kBoard, kPost)});
    EXPECT_TRUE(BoardReadPending());
    DoubleClick(Line(board, kLater), 60, 5);
    EXPECT_EQ(g_sent.size(), 1u) << "a request is pending";

    // Closing the board ends it, and its message items go with it.
    CGumpManager::DeleteGump(board);
    EXPECT_FALSE(BoardReadPending());
    // The board's contents are deleted with its window. That is why the thread has to be sent
    // again after the board is reopened.
    EXPECT_EQ(CObjectManager::FindObject(kPost), nullptr);
    board = Open();
    Thread();
    g_sent.clear();
    // This same double click was refused above while a request was pending. That it goes out now
    // shows that closing the board really ended the wait.
    DoubleClick(Line(board, kLater), 60, 5);
    EXPECT_EQ(g_sent, std::vector<Bytes>{request(3, kBoard, kLater)});

    // The message ends it too.
    Dispatch(qxtest::BoardMessagePacket(kBoard, {kLater, 0, "Hero", "Selling a sword", "Day 5", {"A fine blade."}}));
    EXPECT_FALSE(BoardReadPending());
    CBBMsgGump* message = messageGump();
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message->name, "bbmsg gump");
    EXPECT_EQ(message->lines, std::vector<std::string>{"A fine blade."});
}

TEST_F(Board, AnItemPutIntoTheOpenBoardAsksForItsLine) {
    Put(kPost);
    EXPECT_TRUE(g_sent.empty()) << "no board window";
    Open();
    Put(kReplyA);
    // One request only: the item that arrived while the window was open. Opening the window did
    // not ask for kPost, which was already in the board.
    EXPECT_EQ(g_sent, std::vector<Bytes>{request(4, kBoard, kReplyA)});
}

// The server's delete packet has to reach everything that shows the item: its line, an open
// message window, and the box of the post it belonged to.
TEST_F(Board, AMessageItemDeletedByTheServerTakesItsLineAndItsWindow) {
    CBBGump* board = Open();
    Thread();
    Dispatch(qxtest::BoardMessagePacket(kBoard, {kReplyA, 0, "Brenna", "Seen", "Day 3", {"By the pond."}}));
    CBBMsgGump* message = messageGump();
    ASSERT_NE(message, nullptr);
    CBBLineGump* line = Line(board, kReplyA);
    Dispatch(qxtest::DeletePacket(kReplyA));
    // Windows are deleted later, not inside the packet handler, so the queue must be drained
    // before checking. From here on the old pointers are only compared by isLive and must not be
    // dereferenced.
    CGumpManager::DrainDeferredDeletes();
    EXPECT_FALSE(MemoryManager::isLive(message));
    EXPECT_FALSE(MemoryManager::isLive(line));
    EXPECT_EQ(board->LineOf(kReplyA), nullptr);
    EXPECT_EQ(board->Lines().size(), 3u);
    EXPECT_EQ(Line(board, kPost)->expandState, 0) << "one reply is left";

    // Removing the board item deletes the board window.
    Dispatch(qxtest::DeletePacket(kBoard));
    CGumpManager::DrainDeferredDeletes();
    EXPECT_FALSE(MemoryManager::isLive(board));
}

TEST_F(Board, AReplyOnAReplyAnswersTheThreadsPostAndThePostGoesOutWhole) {
    CBBGump* board = Open();
    Thread();
    // The replies start hidden, so the thread is opened first to give the double click a visible
    // line.
    Line(board, kPost)->ToggleExpand(2, 2);
    ASSERT_TRUE(Line(board, kReplyB)->visible);
    DoubleClick(Line(board, kReplyB), 60, 5);
    // The packet itself names 0 as the post answered. A replyTo of kPost in the window can
    // therefore only have come from the read request, which remembered the thread of the line
    // clicked.
    Dispatch(qxtest::BoardMessagePacket(kBoard, {kReplyB, 0, "Aldric", "Found her", "Day 4", {"Thank you all."}}));
    CBBMsgGump* reading = messageGump();
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(reading->replyTo, kPost) << "the reply-to of the request: the line's thread parent";
    EXPECT_EQ(reading->removeButton, nullptr) << "not the player's";
    OnBBReply(reading);
    // Both message windows are open now. The lookup returns the new one because it lies in front,
    // and the next check guards against getting the old one back.
    CBBMsgGump* reply = messageGump();
    ASSERT_NE(reply, reading);
    EXPECT_TRUE(reply->newPost);
    EXPECT_EQ(reply->replyTo, kPost);
    EXPECT_EQ(reply->poster, "Hero");
    EXPECT_EQ(reply->time, "Date/Time");
    ASSERT_NE(reply->subjectField, nullptr);
    EXPECT_STREQ(reply->subjectField->text, "RE: Found her");
    EXPECT_EQ(CGumpManager::textFocusGump, reply->subjectField);

    // The subject field has the focus when a reply opens. A press inside the body gives it to the
    // message window itself, so the keys that follow are typed into the body.
    reply->OnLButtonDown(40, 125);
    ASSERT_EQ(CGumpManager::textFocusGump, reply);
    for (char c : std::string("Glad")) reply->OnKey(c);
    // Key 13 is Enter, so the body becomes two lines, "Glad" and "to hear".
    reply->OnKey(13);
    for (char c : std::string("to hear")) reply->OnKey(c);
    g_sent.clear();
    OnBBPostSend(reply);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_FALSE(MemoryManager::isLive(reply));
    // Builds the post by hand: id, two length bytes left at 0 for now, subcommand 5, the board and
    // the post answered. The subject, the number of body lines and the lines themselves follow.
    Bytes expected{0x71, 0, 0, 5};
    qxtest::put32(expected, kBoard);
    qxtest::put32(expected, kPost);
    for (const std::string& t : {std::string("RE: Found her")}) {
        // Each text is preceded by its length with the closing zero counted: "RE: Found her" has
        // 13 characters, so the byte is 14 and the text takes 15 bytes in all.
        expected.push_back(static_cast<std::uint8_t>(t.size() + 1));
        expected.insert(expected.end(), t.begin(), t.end());
        expected.push_back(0);
    }
    // The number of body lines, which the lines themselves follow.
    expected.push_back(2);
    for (const std::string& t : {std::string("Glad"), std::string("to hear")}) {
        expected.push_back(static_cast<std::uint8_t>(t.size() + 1));
        expected.insert(expected.end(), t.begin(), t.end());
        expected.push_back(0);
    }
    // The length is known only now: 12 for the head, 15 for the subject, 1 for the line count, 6
    // for "Glad" and 9 for "to hear" make 43. That fits the low byte, so the high byte stays 0.
    expected[2] = static_cast<std::uint8_t>(expected.size());
    EXPECT_EQ(g_sent, std::vector<Bytes>{qxtest::AsHandled(expected)}) << "the length as the send path takes it";
    (void)board;
}

// The poster's name gives the window its remove button, and the first reply takes it away again,
// even while the window is open.
TEST_F(Board, TheOwnMessageCanBeRemovedUntilAReplyArrives) {
    CBBGump* board = Open();
    Summary({kLater, 0, "Hero", "Selling a sword", "Day 5", {}});
    Dispatch(qxtest::BoardMessagePacket(kBoard, {kLater, 0, "Hero", "Selling a sword", "Day 5", {"A fine blade."}}));
    CBBMsgGump* message = messageGump();
    ASSERT_NE(message, nullptr);
    ASSERT_NE(message->removeButton, nullptr);
    g_sent.clear();
    OnBBRemove(message);
    // Removing only asks the server. The window and the item stay until a delete packet comes
    // back, so nothing is lost if the server refuses.
    EXPECT_EQ(g_sent, std::vector<Bytes>{request(6, kBoard, kLater)});
    EXPECT_TRUE(MemoryManager::isLive(message)) << "the window stays open";

    // This reply names kLater as its post, which changes the message window already open and not
    // just the board's list.
    Summary({kReplyA, kLater, "Brenna", "How much?", "Day 5", {}});
    // The button is deleted from the queue, so draining comes before the children are walked and
    // counted.
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(message->removeButton, nullptr);
    int buttons = 0;
    for (CGump* c = message->firstChild; c; c = c->nextSibling) buttons += c->IsButtonGump();
    EXPECT_EQ(buttons, 4) << "resize, two arrows and reply";
    (void)board;
}

TEST_F(Board, MessageFieldsAreCutAndBodyLinesPastEightyAreDropped) {
    Open();
    Summary({kPost, 0, "Aldric", "Lost cat", "Day 3", {}});
    // Every field is longer than the window keeps: 40 characters of poster become 29, 100 of
    // subject become 79 and 60 of time become 41. The different letters show that no field runs
    // into the next.
    BoardNote note{kPost, 0, std::string(40, 'p'), std::string(100, 's'), std::string(60, 't'), {}};
    for (int i = 0; i < 90; ++i) note.body.push_back("line " + std::to_string(i));
    Dispatch(qxtest::BoardMessagePacket(kBoard, note));
    CBBMsgGump* message = messageGump();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->poster.size(), 29u);
    EXPECT_EQ(message->subject.size(), 79u);
    EXPECT_EQ(message->time.size(), 41u);
    EXPECT_EQ(message->LineCount(), 80);
    EXPECT_EQ(message->lines.back(), "line 79");
    // Scrolling stops at the last line; a thumb range of 0 takes the first.
    for (int i = 0; i < 100; ++i) BBMsgScrollDown(message);
    // Of 90 body lines, 0 to 79 are kept, so the last index is 79. A hundred steps down stop
    // there, with the last line alone at the top of the body.
    EXPECT_EQ(message->firstVisibleLine, 79);
    message->OnThumbMove(3, 0, message->bodyThumb);
    EXPECT_EQ(message->firstVisibleLine, 0);
}

// Goes through the limits of the body editor one by one: the pixel width, the characters in a
// line, the number of lines, and splitting and joining at the caret. Each part opens a new post,
// which messageGump() then finds in front of the older ones.
TEST_F(Board, TypingWrapsByPixelsAndAtEightyCharactersAndStopsAtSeventyNineLines) {
    CBBGump* board = Open();
    // The 0 means that no post is answered, and the subject starts empty.
    board->OpenNewPost(0, "");
    CBBMsgGump* post = messageGump();
    ASSERT_NE(post, nullptr);
    post->OnLButtonDown(40, 125);
    ASSERT_EQ(CGumpManager::textFocusGump, post);

    // Words move whole to the next line once the line passes 213 pixels (6-pixel letters).
    for (char c : std::string("aaaaaaaaa ")) post->OnKey(c);
    // With the word above this makes 45 letters, which at 6 pixels take 270 without counting the
    // spaces. That is more than the 213 of one line but fits two.
    for (int i = 0; i < 4; ++i)
        for (char c : std::string("bbbbbbbbb ")) post->OnKey(c);
    ASSERT_EQ(post->LineCount(), 2);
    // rfind with position 0 looks only at the very start, so a result of 0 means that the line
    // begins with the word.
    EXPECT_EQ(post->lines[0].rfind("aaaaaaaaa ", 0), 0u);
    EXPECT_LE(FontManager::GetStringWidth(9, static_cast<int>(post->lines[0].size()), post->lines[0].c_str()), 215);
    // The caret moves down with the word that wraps, so typing goes on at the end of the second
    // line.
    EXPECT_EQ(post->caretLine, 1);
    EXPECT_EQ(post->caretColumn, static_cast<int>(post->lines[1].size()));

    // Backspace at the start of a line joins it to the one above, wrapping again.
    post->OnKey(0xE024);
    // The caret stands at column 0, so this joins the two lines instead of deleting a character.
    // The joined text is wrapped again at once, which gives two lines as before.
    post->OnKey(8);
    EXPECT_EQ(post->LineCount(), 2) << "the joined text still passes the width";

    // Glyphs two pixels wide: 106 fit the width, but a line holds at most 80 characters.
    qxfix::Font8 narrow = qxfix::LegibleFont8(0x7FFF);
    // The width and the pixel array have to change together, since the array holds width times
    // height entries for each glyph.
    for (auto& g : narrow) {
        g.width = 2;
        g.pixels.assign(2u * g.height, 0x7FFF);
    }
    // The file gets ten copies of the narrow font, indices 0 to 9, so font 9, which the width
    // check above measures with, is replaced too.
    FontManager::LoadFontImage(qxfix::MakeFontsFile(std::vector<std::optional<qxfix::Font8>>(10, narrow)));
    board->OpenNewPost(0, "");
    CBBMsgGump* wide = messageGump();
    wide->OnLButtonDown(40, 125);
    for (int i = 0; i < 100; ++i) wide->OnKey('a');
    // At 2 pixels each, the 100 letters take 200 pixels and would fit one line by width alone. The
    // split into 80 and 20 comes from the character limit.
    ASSERT_EQ(wide->LineCount(), 2);
    EXPECT_EQ(wide->lines[0].size(), 80u);
    EXPECT_EQ(wide->lines[1].size(), 20u);
    EXPECT_EQ(wide->caretLine, 1);
    EXPECT_EQ(wide->caretColumn, 20);

    // 79 lines are the most; the character that would need an 80th is cut and the caret steps back.
    for (int i = 0; i < 79 * 80; ++i) wide->OnKey('c');
    // 79 lines of 80 hold 6320 characters. The loop types that many on top of the 100 already
    // there, so the last 100 run into the limit.
    EXPECT_EQ(wide->LineCount(), 79);
    EXPECT_EQ(wide->lines.back().size(), 80u);
    EXPECT_EQ(wide->caretLine, 78);
    EXPECT_EQ(wide->caretColumn, 80);
    // Enter is held to the same limit as typing: it would need an 80th line, so it adds nothing.
    for (int i = 0; i < 5; ++i) wide->OnKey(13);
    EXPECT_EQ(wide->LineCount(), 79);

    // Enter below the limit splits the line at the caret.
    board->OpenNewPost(0, "");
    CBBMsgGump* split = messageGump();
    split->OnLButtonDown(40, 125);
    for (char c : std::string("abcd")) split->OnKey(c);
    // Two steps left take the caret from column 4 to column 2, between "ab" and "cd".
    split->OnKey(0xE025);
    split->OnKey(0xE025);
    split->OnKey(13);
    EXPECT_EQ(split->lines, (std::vector<std::string>{"ab", "cd"}));
    EXPECT_EQ(split->caretLine, 1);
    EXPECT_EQ(split->caretColumn, 0);
    // The caret is at column 0 of "cd", so the lines are joined. It ends at column 2, the length
    // of the first part, where the split was.
    split->OnKey(8);
    EXPECT_EQ(split->lines, std::vector<std::string>{"abcd"});
    EXPECT_EQ(split->caretColumn, 2);
}

// A press is turned into a line by its height, which is impossible when that height is 0. Both the
// press and the drawing have to get through this case.
TEST_F(Board, WithoutALineHeightAPressLandsOnTheFirstVisibleLine) {
    CBBGump* board = Open();
    board->OpenNewPost(0, "");
    FontManager::LoadFontImage({});
    CBBMsgGump* post = messageGump();
    // Set by hand because the window was built while a font was still loaded and may have kept
    // that font's height.
    post->bodyLineHeight = 0;
    post->OnLButtonDown(40, 200);
    EXPECT_EQ(post->caretLine, 0);
    // Nothing is checked after this call: the test passes if the redraw returns with no font and
    // no line height.
    post->RedrawText();
}

TEST_F(Board, ResizingMovesTheLowerButtonsAndTheThumbTrackAndRedrawsTheBody) {
    Open();
    Summary({kPost, 0, "Aldric", "Lost cat", "Day 3", {}});
    BoardNote note{kPost, 0, "Aldric", "Lost cat", "Day 3", {}};
    // Forty lines are more than the old body can show. Without the surplus the grown part would
    // stay empty and the pixel check at the end would find nothing.
    for (int i = 0; i < 40; ++i) note.body.push_back("line " + std::to_string(i));
    Dispatch(qxtest::BoardMessagePacket(kBoard, note));
    CBBMsgGump* message = messageGump();
    ASSERT_NE(message, nullptr);
    const int oldBottom = message->textBottom;
    const int replyY = message->postOrReplyButton->y;
    const int thumbEnd = message->bodyThumb->maxY;
    // Remembers the children in the upper half with their positions, since resizing must leave
    // those in place. The thumb is left out because its track changes and is checked separately.
    std::vector<std::pair<CGump*, int>> upper;
    for (CGump* c = message->firstChild; c; c = c->nextSibling)
        if (c->y < message->height / 2 && !c->IsThumbGump()) upper.emplace_back(c, c->y);

    // Only the height changes. It grows by 100, so everything tied to the lower edge has to move
    // by exactly that much while the rest stays.
    message->Resize(message->width, 400, 0);
    EXPECT_EQ(message->height, 400);
    EXPECT_EQ(message->textBottom, oldBottom + 100);
    EXPECT_EQ(message->postOrReplyButton->y, replyY + 100);
    EXPECT_EQ(message->bodyThumb->maxY, thumbEnd + 100);
    EXPECT_EQ(message->bodyThumb->x, 254);
    for (auto [child, y] : upper) EXPECT_EQ(child->y, y);
    // The body now reaches into the grown part: frame 0 differs from the background there.
    const FrameBitmap* shown = message->Frame(0);
    const FrameBitmap* background = message->Frame(1);
    ASSERT_EQ(shown->height, 400);
    bool inked = false;
    // Looks only at rows that did not belong to the body before the resize, and stops at the first
    // differing pixel.
    for (int y = oldBottom; y < message->textBottom && !inked; ++y)
        for (int x = 30; x < 245 && !inked; ++x)
            inked = shown->Pixels()[y * shown->width + x] != background->Pixels()[y * shown->width + x];
    EXPECT_TRUE(inked);
}

// The client program: into the world, a double click on the board two tiles west and two north of
// the player opens it with the shard's subject lines; the post area opens a new post whose subject
// is typed and sent, and a double click on the first line opens its message.
TEST(ClientBoard, TheShardsBoardOpensAMessageAndANewPostReachesTheShard) {
    // The client runs as a program of its own here, so the fixture's globals cannot be used. What
    // it did is judged from the packets the shard received and from its log.
    qxtest::LoginShard shard;
    qxtest::ClientRunOptions run = qxtest::ClientRunOn(shard);
    run.script = qxtest::LogInLines();
    for (const std::string& line : qxtest::EnterWorldLines()) run.script.push_back(line);
    // The tips window goes first; the board lies 88 pixels above the player's point and opens centred.
    const int bx = (640 - kBoardWidth) / 2, by = (480 - kBoardHeight) / 2;
    // The click lands at (319, 154), since 242 - 88 = 154.
    const std::string boardItem = "319 " + std::to_string(242 - 88);
    const std::string postArea = std::to_string(bx + 50) + " " + std::to_string(by + 200);
    // The first line starts at y 159 within the board, so 165 is 6 pixels into it, and x 200 is
    // well clear of the box column.
    const std::string firstLine = std::to_string(bx + 200) + " " + std::to_string(by + 165);
    // Double clicks have both clicks in one step. The board's lines are there with the shard's
    // fourth summary (its fifth board packet after the opening one), the new post's with the sixth,
    // and the message with the seventh.
    for (const std::string& line :
         std::vector<std::string>{"6500 rclick 460 300", "6500 frame", "7000 click " + boardItem, "7000 click " + boardItem,
                                  "7000 await sent-71-5", "7000 frame", "8500 click " + postArea, "8500 frame",
                                  "8800 text Wanted", "9000 click 45 270", "9000 await sent-71-6", "9000 frame",
                                  "10000 click " + firstLine, "10000 click " + firstLine, "10000 await sent-71-7",
                                  "10000 frame", "10500 close"})
        run.script.push_back(line);
    const auto result = qxtest::RunClient(run);
    EXPECT_EQ(result.exitCode, 0);
    const std::string log = result.log();
    std::vector<std::uint32_t> summaries, reads;
    for (const Bytes& p : shard.Game().ReceivedPackets()) {
        // Keeps only the 12-byte requests about the shard's board, which leaves out the longer
        // packet of the new post. The size is tested first, so the later reads stay inside the
        // packet.
        if (p.size() != 12 || p[0] != 0x71 || ReadBE32(p.data() + 4) != qxtest::kBoardSerial) continue;
        if (p[3] == 4) summaries.push_back(ReadBE32(p.data() + 8));
        if (p[3] == 3) reads.push_back(ReadBE32(p.data() + 8));
    }
    ASSERT_GE(summaries.size(), 4u) << log;
    EXPECT_EQ(summaries[0], qxtest::kBoardPostSerial);
    // Exactly one read request is expected, although the script also double-clicks the board item
    // in the world.
    EXPECT_EQ(reads, std::vector<std::uint32_t>{qxtest::kBoardPostSerial}) << log;
    // The window lives in the other process, so its log line is the evidence that the message
    // really opened.
    EXPECT_NE(log.find("CBBMsgGump::CBBMsgGump: a message opens."), std::string::npos) << log;
    const std::vector<Bytes> received = shard.Board().Received();
    ASSERT_FALSE(received.empty()) << log;
    const Bytes& post = received.front();
    ASSERT_GE(post.size(), 13u);
    EXPECT_EQ(post[3], 5);
    EXPECT_EQ(ReadBE32(post.data() + 4), qxtest::kBoardSerial);
    // The subject's text begins at byte 13, after the 12-byte head and the byte with its length.
    EXPECT_EQ(std::string(post.begin() + 13, post.begin() + 19), "Wanted");
}

} // namespace
