// The course map window on the generated install: the pins a click adds, the drags and their 0x56,
// the density map from "mzedurap.rle", edit mode, duplicates and the item going away.
#include "core/Config.h"
#include "fixtures/CourseArt.h"
#include "fixtures/WorldWriter.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/MouseManager.h"
#include "gumps/TextManager.h"
#include "net/ClientSock.h"
#include "net/DispatchTable.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "render/FontManager.h"
#include "render/HueManager.h"
#include "support/ShardCourse.h"
#include "support/ShardGumps.h"
#include "support/TestShard.h"
#include "support/WorldPackets.h"
#include "support/WorldScene.h"
#include "windows/CourseGump.h"
#include "world/ObjectManager.h"
#include "world/Objects.h"
#include "world/WorldSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <filesystem>
#include <span>
#include <utility>
#include <vector>

namespace {

namespace w = qxfix::world;
namespace c = qxfix::course;
using Bytes = std::vector<std::uint8_t>;
using Pins = std::vector<std::pair<int, int>>;

// Packets caught by the sink, in the order sent. It outlives each test, so SetUp empties it and
// tests clear it again just before the step they measure.
std::vector<Bytes> g_sent;
// The bytes are copied because a span only borrows its storage.
void capture(std::span<std::uint8_t> p) { g_sent.emplace_back(p.begin(), p.end()); }

constexpr std::uint32_t kMap = 0x40000300;

// The command the window sends, in window pixels.
Bytes command(int op, int index, int x, int y) {
    // The map area begins at (24, 31) inside the window and the wire counts from that corner. A
    // command without a position still goes through the subtraction: x = 0 becomes 0xFFE8 (-24)
    // and y = 0 becomes 0xFFE1 (-31).
    return qxtest::CourseEditPacket(kMap, static_cast<std::uint8_t>(op), static_cast<std::uint8_t>(index),
                                    static_cast<std::uint16_t>(x - 24), static_cast<std::uint16_t>(y - 31));
}

// Puts one map item in the world and feeds server packets straight to their handlers, with no
// socket. Tests then call the window's mouse methods in window pixels and compare the packets
// caught with the pins on the item.
class CourseMap : public ::testing::Test {
protected:
    // The sink goes in last, after the world is entered and the item placed, so g_sent holds only
    // what a test causes.
    void SetUp() override {
        CGumpManager::startup();
        FontManager::startup();
        TextManager::startup();
        scene.Enter(w::kStartX, w::kStartY, w::kStartZ);
        PlaceItem();
        SetWorldPacketSink(&capture);
        g_sent.clear();
    }
    // The sink is taken out before the windows go, so their teardown cannot call into it.
    void TearDown() override {
        SetWorldPacketSink(nullptr);
        CGumpManager::shutdown();
    }

    // Runs the handler the client has registered for the packet's first byte, so tests cover the
    // handlers as well as the window.
    static void Dispatch(const Bytes& packet) {
        const Bytes p = qxtest::AsHandled(packet);
        GetPacketHandler(p[0])(p);
    }
    // A separate step from SetUp because a test that deletes the item has to put it back before it
    // can open another map.
    static void PlaceItem() {
        qxtest::WorldItem item;
        item.serial = kMap;
        item.graphic = static_cast<std::uint16_t>(c::kMapGraphic);
        item.x = static_cast<std::uint16_t>(w::kStartX + 1);
        item.y = static_cast<std::uint16_t>(w::kStartY + 1);
        Dispatch(qxtest::WorldItemPacket(item));
    }
    // Looks the item up afresh at each call, so after a delete packet it gives null rather than a
    // stale pointer. Callers that dereference the result need the item to exist.
    static CGumpItemObj* Item() {
        CDynamicObj* o = CObjectManager::FindObject(kMap);
        return o && o->IsGumpItem() ? static_cast<CGumpItemObj*>(o) : nullptr;
    }
    // Returns the window now linked to the item, or null when there is none. Each successful call
    // makes a further window and links that one, so an earlier window is reachable only through a
    // pointer the test kept.
    static CCourseGump* Open(int art = c::kEmblemArt, int width = c::kMapWidth, int height = c::kMapHeight) {
        Dispatch(qxtest::CourseMapPacket(kMap, static_cast<std::uint16_t>(art), c::kWorldX1, c::kWorldY1, c::kWorldX2,
                                         c::kWorldY2, static_cast<std::uint16_t>(width),
                                         static_cast<std::uint16_t>(height)));
        CGumpItemObj* item = Item();
        return item ? CCourseGump::Of(item->openMapGump) : nullptr;
    }
    // Pins in window pixels, straight into the item.
    static void SetPins(const Pins& pins) {
        // Op 5 empties the course and op 1 appends. This bypasses the packet handler, so
        // coordinates are stored as given, without the (24, 31) shift that Edit's values receive.
        Item()->EditCoursePins(5, 0, 0, 0);
        for (auto [x, y] : pins) Item()->EditCoursePins(1, 0, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
    }
    // Pins hold 16-bit values; the signed casts make a pin left of or above the window read back
    // as negative, so -10 is not seen as 65526.
    static Pins PinsNow() {
        Pins out;
        for (const CoursePin* p = Item()->pins; p; p = p->next)
            out.emplace_back(static_cast<std::int16_t>(p->x), static_cast<std::int16_t>(p->y));
        return out;
    }
    // A server edit as it arrives: x and y count from the map area's corner, so x = 7 ends up as
    // 31 on the item.
    static void Edit(int op, int index, int x, int y) {
        Dispatch(qxtest::CourseEditPacket(kMap, static_cast<std::uint8_t>(op), static_cast<std::uint8_t>(index),
                                          static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)));
    }
    // The window must be open before the op 7 edit, which acts on the item's linked window.
    // Clearing g_sent last leaves a test with only its own packets.
    static CCourseGump* Editing(const Pins& pins) {
        CCourseGump* g = Open();
        SetPins(pins);
        Edit(7, 1, 0, 0);
        g_sent.clear();
        return g;
    }

    // Time moves only when a test advances it, which makes the double-click wait exact. Declared
    // before the scene, the clock is set up first and outlives it.
    platform::ScopedFakeClock clock{100000};
    qxtest::WorldScene scene;
};

// A click close to a leg is placed at the leg's midpoint, not at the click: (100, 65) is 5 pixels
// from the leg (50, 60)-(150, 60), so the pin goes in at index 1 on (100, 60). Any other click is
// appended where it fell.
TEST_F(CourseMap, AClickNearALegInsertsAtItsMidpointElseAppends) {
    struct Case {
        const char* what;
        Pins pins;
        int x, y;
        Bytes sent;
        Pins after;
    };
    // In the tie case (100, 45) lies 5 pixels from both the first and the third leg, and the first
    // wins with index 1. In the zero-length case the real leg is the second one, hence index 2.
    const Case cases[] = {
        {"near the leg", {{50, 60}, {150, 60}}, 100, 65, command(2, 1, 100, 60), {{50, 60}, {100, 60}, {150, 60}}},
        {"ten pixels off", {{50, 60}, {150, 60}}, 100, 70, command(1, 0, 100, 70), {{50, 60}, {150, 60}, {100, 70}}},
        {"past the leg's end", {{50, 60}, {150, 60}}, 155, 62, command(1, 0, 155, 62), {{50, 60}, {150, 60}, {155, 62}}},
        {"equal distances keep the earlier leg", {{50, 40}, {150, 40}, {150, 50}, {50, 50}}, 100, 45,
         command(2, 1, 100, 40), {{50, 40}, {100, 40}, {150, 40}, {150, 50}, {50, 50}}},
        {"a zero-length leg never wins", {{50, 40}, {50, 40}, {150, 40}}, 100, 42, command(2, 2, 100, 40),
         {{50, 40}, {50, 40}, {100, 40}, {150, 40}}},
        {"only a zero-length leg", {{100, 40}, {100, 40}}, 100, 41, command(1, 0, 100, 41),
         {{100, 40}, {100, 40}, {100, 41}}},
        {"one pin", {{80, 80}}, 81, 80, command(1, 0, 81, 80), {{80, 80}, {81, 80}}},
        {"no pins", {}, 60, 70, command(1, 0, 60, 70), {{60, 70}}},
    };
    // One window serves all cases; only the pins are replaced. AddPin is called directly, so the
    // double-click wait plays no part.
    CCourseGump* g = Editing({});
    for (const Case& k : cases) {
        SetPins(k.pins);
        g_sent.clear();
        g->AddPin(k.x, k.y);
        ASSERT_EQ(g_sent.size(), 1u) << k.what;
        EXPECT_EQ(g_sent[0], k.sent) << k.what;
        EXPECT_EQ(PinsNow(), k.after) << k.what;
    }
}

TEST_F(CourseMap, AClickOutOfEditModeOrOnAFullCourseAddsNothing) {
    CCourseGump* g = Open();
    g->AddPin(60, 60);
    EXPECT_TRUE(g_sent.empty());
    Edit(7, 1, 0, 0);
    Pins full;
    // Fifty pins is the limit. They zigzag between y = 40 and y = 90 with x from 30 to 177, all
    // distinct.
    for (int i = 0; i < 50; ++i) full.emplace_back(30 + i * 3, 40 + (i % 2) * 50);
    SetPins(full);
    g->AddPin(60, 60);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(Item()->pinCount, 50);
}

// Lifting takes the pin off the item at once but sends nothing; the drop sends a single packet
// with the index the pin had before. Inside the window that is op 3 with the new place, outside it
// is op 4 with no place.
TEST_F(CourseMap, DraggedPinsAreMovedOrDeletedByTheirOldPosition) {
    const Pins course{{60, 60}, {120, 60}, {180, 60}};
    struct Case {
        const char* what;
        int pin;         // pressed
        int dropX, dropY;
        Bytes sent;
        Pins after;
    };
    // The last pin is the edge case for putting a pin back: after the lift two pins remain, so its
    // old index 2 equals the count and it must go on the end.
    const Case cases[] = {
        {"moved inside", 1, 130, 100, command(3, 1, 130, 100), {{60, 60}, {130, 100}, {180, 60}}},
        {"dropped outside", 1, -10, 50, command(4, 1, 0, 0), {{60, 60}, {180, 60}}},
        {"the last pin takes the count", 2, 200, 120, command(3, 2, 200, 120), {{60, 60}, {120, 60}, {200, 120}}},
        {"the first pin", 0, 40, 90, command(3, 0, 40, 90), {{40, 90}, {120, 60}, {180, 60}}},
    };
    CCourseGump* g = Editing(course);
    for (const Case& k : cases) {
        SetPins(course);
        g_sent.clear();
        const auto [px, py] = course[static_cast<std::size_t>(k.pin)];
        g->OnLButtonDown(px, py);
        // Four pixels from the press is still a possible click; the fifth makes it a drag and
        // lifts the pin.
        g->HandleMouseDrag(px + 4, py);
        EXPECT_EQ(Item()->pinCount, 3) << k.what << ": four pixels lift nothing";
        g->HandleMouseDrag(px + 5, py);
        EXPECT_EQ(Item()->pinCount, 2) << k.what;
        EXPECT_TRUE(g_sent.empty()) << k.what << ": nothing is sent at the lift";
        g->HandleMouseDrag(k.dropX, k.dropY);
        g->OnLButtonUp(k.dropX, k.dropY);
        ASSERT_EQ(g_sent.size(), 1u) << k.what;
        EXPECT_EQ(g_sent[0], k.sent) << k.what;
        EXPECT_EQ(PinsNow(), k.after) << k.what;
        // Goes well past the double-click time, so a release wrongly kept as a waiting click would
        // send its add here.
        clock->advance(1000);
        g->HandleMouseTick();
        EXPECT_EQ(g_sent.size(), 1u) << k.what << ": a drag is no click";
    }
}

// A press lifts the pin by time alone: 400 ms is too short, 600 ms is enough. The lift brings the
// count from 50 to 49, which leaves room to put the pin back on a full course.
TEST_F(CourseMap, AHeldPressLiftsAPinWithoutMovingAndAFullCourseCanStillBeDragged) {
    Pins full;
    for (int i = 0; i < 50; ++i) full.emplace_back(30 + i * 3, 40 + (i % 2) * 50);
    CCourseGump* g = Editing(full);
    const auto [px, py] = full[7];
    g->OnLButtonDown(px, py);
    clock->advance(400);
    g->HandleMouseTick();
    EXPECT_EQ(Item()->pinCount, 50);
    clock->advance(200);
    g->HandleMouseTick();
    EXPECT_EQ(Item()->pinCount, 49) << "held past the double-click time: lifted";
    EXPECT_TRUE(g->bandsDrawn);
    g->OnLButtonUp(px, py);
    ASSERT_EQ(g_sent.size(), 1u);
    // A pin dropped where it was still sends its move, with its old index 7.
    EXPECT_EQ(g_sent[0], command(3, 7, px, py));
    EXPECT_EQ(PinsNow(), full);
}

// A single click is held until the double-click time has run out, and a second click inside that
// time cancels it. The clock does not move between the first two clicks, so they make a double
// click.
TEST_F(CourseMap, AClickOnAPinAddsLikeAnyOtherAndADoubleClickDoesNothing) {
    CCourseGump* g = Editing({{60, 60}});
    g->OnLButtonDown(60, 60);
    g->OnLButtonUp(60, 60);
    g->OnLButtonDown(60, 60);
    g->OnLButtonUp(60, 60);
    // Lets the double-click time pass, so that the next press starts a new click instead of
    // pairing with the last one.
    clock->advance(1000);
    g->HandleMouseTick();
    EXPECT_TRUE(g_sent.empty());
    g->OnLButtonDown(60, 60);
    g->OnLButtonUp(60, 60);
    clock->advance(600);
    g->HandleMouseTick();
    ASSERT_EQ(g_sent.size(), 1u);
    // With one pin there is no leg to insert into, so the click on the pin appends a second pin at
    // the same place.
    EXPECT_EQ(g_sent[0], command(1, 0, 60, 60));
    g_sent.clear();
    g->OnLButtonUp(90, 90); // ends no press of this window
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(CourseMap, MovingTheWindowByItsBackgroundAddsNoPin) {
    CCourseGump* g = Editing({{60, 60}, {120, 60}});
    // The start position is kept because the drag is checked as an offset from it.
    const int x0 = g->x, y0 = g->y;
    g->OnLButtonDown(100, 120);
    g->HandleMouseDrag(110, 126); // the window follows, the press point under the mouse
    // Coordinates are relative to the window, which has already moved by (10, 6). The press point
    // is therefore under the mouse again and this call moves nothing further, and the release
    // falls exactly on the press point. It must still not count as a click.
    g->HandleMouseDrag(100, 120);
    g->OnLButtonUp(100, 120);
    EXPECT_EQ(g->x, x0 + 10);
    EXPECT_EQ(g->y, y0 + 6);
    clock->advance(1000);
    g->HandleMouseTick();
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(Item()->pinCount, 2);
}

// With (120, 100) lifted, a straight leg between its neighbours (60, 60) and (180, 60) would cross
// (120, 60), so that pixel tells whether the join is drawn. Legs are drawn in 0x7FFF.
TEST_F(CourseMap, TheJoinOfALiftedPinsNeighboursShowsOnlyOutsideTheWindow) {
    CCourseGump* g = Editing({{60, 60}, {120, 100}, {180, 60}});
    const auto pixel = [g](int x, int y) { return g->Frame(0)->Pixels()[y * g->width + x]; };
    EXPECT_NE(pixel(120, 60), 0x7FFF);
    g->OnLButtonDown(120, 100);
    g->HandleMouseDrag(120, 110);
    EXPECT_TRUE(g->hideJoin);
    EXPECT_NE(pixel(120, 60), 0x7FFF) << "the join hidden while inside";
    // A drop outside deletes the pin, so the neighbours' leg appears as soon as the mouse leaves,
    // and goes again when it returns.
    g->HandleMouseDrag(-5, 60);
    EXPECT_FALSE(g->hideJoin);
    EXPECT_EQ(pixel(120, 60), 0x7FFF) << "outside the course shows as a drop would leave it";
    g->HandleMouseDrag(100, 120);
    EXPECT_TRUE(g->hideJoin);
    EXPECT_NE(pixel(120, 60), 0x7FFF);
}

TEST_F(CourseMap, HoverHighlightsTheLegUnderTheMouseButNotOnAFullCourse) {
    CCourseGump* g = Editing({{50, 60}, {150, 60}});
    // Six pixels from the leg is near enough. The mark sits at (100, 60), the midpoint where a
    // click would insert, not under the mouse.
    g->HandleMouseMove(100, 66);
    EXPECT_TRUE(g->highlightOn);
    EXPECT_EQ(g->highlightX, 100);
    EXPECT_EQ(g->highlightY, 60);
    g->HandleMouseMove(50, 60); // over a pin
    EXPECT_FALSE(g->highlightOn);
    // Fifteen pixels from the leg is too far, and the earlier mark must not linger.
    g->HandleMouseMove(100, 75);
    EXPECT_FALSE(g->highlightOn);
    Pins full;
    // A full course takes no insert, so a mark there would promise a pin that a click cannot add.
    for (int i = 0; i < 50; ++i) full.emplace_back(50 + i * 2, 60);
    SetPins(full);
    g->HandleMouseMove(75, 63);
    EXPECT_FALSE(g->highlightOn);
}

// A lifted pin leaves its neighbours' leg, which the hover marks all the same; each pass of the mouse
// manager drags and then hovers the window, and the highlight's redraw keeps the pin's bands, whose
// next move erases them back to the highlighted picture.
TEST_F(CourseMap, HoverWhileAPinIsLiftedKeepsItsBandsOverTheHighlight) {
    CCourseGump* g = Editing({{50, 60}, {100, 120}, {150, 60}});
    // The mouse manager takes screen positions, so the window's own position is added. Update then
    // runs the pass that delivers the move.
    const auto mouse = [g](int px, int py) {
        MouseManager::OnMouseMove(g->x + px, g->y + py);
        MouseManager::Update();
    };
    const auto pixel = [](const FrameBitmap* f, int px, int py) { return f->Pixels()[py * f->width + px]; };
    // Half the pixel plus half of white, per 5-bit channel. The mask 0x3DEF drops the bit each
    // channel's shift pushes into the one below. Black gives 0x3DEF and 0x7FFF gives 0x7BDE.
    const auto banded = [](Color16 p) { return static_cast<Color16>(0x3DEF + ((p >> 1) & 0x3DEF)); };
    MouseManager::OnMouseMove(g->x + 100, g->y + 120);
    MouseManager::OnLButtonDown(g->x + 100, g->y + 120);
    // The press has to capture the mouse for the window, or the moves that follow would not reach
    // it as drags.
    ASSERT_EQ(MouseManager::GetCapture(), g);
    mouse(100, 130);
    ASSERT_TRUE(g->pinLifted);
    EXPECT_FALSE(g->highlightOn);
    // Read before the highlight appears, as the reference for telling later whether the highlight
    // covers this pixel.
    const Color16 plain = pixel(g->Frame(0), 100, 63);

    // Onto the neighbours' leg: the highlight at its midpoint, and both bands from the mouse.
    mouse(90, 64);
    EXPECT_TRUE(g->highlightOn);
    EXPECT_EQ(g->highlightX, 100);
    EXPECT_EQ(g->highlightY, 60);
    EXPECT_TRUE(g->bandsDrawn);
    const FrameBitmap* f = g->Frame(0);
    // The band from (90, 64) to the pin at (50, 60) falls 4 pixels over 40, so at x = 70 it is at
    // y = 62. The other band, to (150, 60), is at about 63.3 when x = 100, hence the pixel (100,
    // 63). The backup holds the picture without bands.
    EXPECT_EQ(pixel(f, 70, 62), banded(pixel(g->backup, 70, 62))) << "the band to the pin before";
    EXPECT_EQ(pixel(f, 100, 63), banded(pixel(g->backup, 100, 63))) << "the band to the pin after, over the highlight";
    EXPECT_NE(pixel(g->backup, 100, 63), plain) << "the highlight is in the picture the bands are erased to";

    // Along the leg: the same highlight; the old bands go and the highlight under them is whole again.
    mouse(92, 67);
    EXPECT_TRUE(g->highlightOn);
    EXPECT_TRUE(g->bandsDrawn);
    // From (92, 67) the band to (150, 60) is at about y = 66 when x = 100, so (100, 63) is free
    // again and must equal the backup, highlight included.
    EXPECT_EQ(pixel(f, 100, 63), pixel(g->backup, 100, 63));
    EXPECT_NE(pixel(f, 100, 63), plain);

    MouseManager::OnLButtonUp(g->x + 92, g->y + 67);
    EXPECT_FALSE(g->pinLifted);
}

TEST_F(CourseMap, EditModeSetsTheButtonsAndTheButtonsSendTheirCommands) {
    CCourseGump* g = Open();
    ASSERT_NE(g, nullptr);
    // The window adds 44 to the map's width and 61 to its height: 24 on the left and 31 on top,
    // which leaves 20 on the right and 30 below.
    const int w = c::kMapWidth + 44, h = c::kMapHeight + 61;
    EXPECT_EQ(g->width, w);
    EXPECT_EQ(g->height, h);
    EXPECT_EQ(g->clearButton->visible, 0);
    EXPECT_EQ(g->clearButton->x, w / 2 - 55);
    EXPECT_EQ(g->clearButton->y, h - 24);
    // In op 7 the index carries the mode: 1 starts editing and 2 ends it. The edit button changes
    // picture and is centred again, as the two pictures have widths of their own.
    Edit(7, 1, 0, 0);
    EXPECT_TRUE(g->editMode);
    EXPECT_EQ(g->editButton->currentFrame, 1);
    EXPECT_EQ(g->editButton->x, w / 2 - c::kEditingWidth / 2);
    EXPECT_EQ(g->clearButton->visible, 1);
    // Op 8 is a refusal: it shows a message and leaves the mode as it was, so the window goes on
    // editing here.
    Edit(8, 0, 0, 0);
    EXPECT_TRUE(g->editMode);
    EXPECT_STREQ(TextManager::Newest()->text.c_str(), "Request to edit denied.");
    Edit(7, 2, 0, 0);
    EXPECT_FALSE(g->editMode);
    EXPECT_EQ(g->editButton->currentFrame, 0);
    EXPECT_EQ(g->editButton->x, w / 2 - c::kEditWidth / 2);
    EXPECT_EQ(g->clearButton->visible, 0);

    g_sent.clear();
    // The button only asks, with op 6. Mode and picture change when the server answers with op 7.
    g->editButton->OnLButtonDown(2, 2);
    g->editButton->OnLButtonUp(2, 2);
    EXPECT_EQ(g->editButton->currentFrame, 0) << "the picture keeps the server's mode";
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0], command(6, 0, 0, 0));
    SetPins({{60, 60}, {90, 90}});
    g_sent.clear();
    // Clearing does not wait for an answer: op 5 is sent and the item's pins are emptied in the
    // same call.
    OnCourseClear(g);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0], command(5, 0, 0, 0));
    EXPECT_EQ(Item()->pinCount, 0);
}

// Closing an editing window sends op 6 and unlinks it from the item. Shutting down all windows
// sends nothing.
TEST_F(CourseMap, ClosingInEditModeAsksToEndItButNotInTeardown) {
    CCourseGump* g = Editing({});
    CGumpManager::DeleteGump(g);
    // DeleteGump only queues the window; its closing work is done when the queue is drained.
    CGumpManager::DrainDeferredDeletes();
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0], command(6, 0, 0, 0));
    EXPECT_EQ(Item()->openMapGump, nullptr);
    Editing({});
    CGumpManager::shutdown();
    EXPECT_TRUE(g_sent.empty());
    // TearDown shuts the manager down again, so it has to be running by then.
    CGumpManager::startup();
}

// The item links to one window at a time, the newest. Closing an older one leaves that link alone,
// while closing the newest clears it and does not go back to the older.
TEST_F(CourseMap, DuplicatesKeepTheNewestLinkedAndAGoneItemLeavesAnOlderOneInert) {
    CCourseGump* older = Open();
    CCourseGump* newer = Open();
    ASSERT_NE(older, newer);
    CGumpManager::DeleteGump(older);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(Item()->openMapGump, newer) << "closing the older leaves the newest linked";
    CGumpManager::DeleteGump(newer);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(Item()->openMapGump, nullptr);

    older = Open();
    newer = Open();
    CGumpManager::DeleteGump(newer);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_EQ(Item()->openMapGump, nullptr);
    // The older window is still open but not linked, so the handler drops the edit.
    Edit(1, 0, 10, 10);
    EXPECT_EQ(Item()->pinCount, 0) << "edits need an open linked window";
    CGumpManager::DeleteGump(older);
    CGumpManager::DrainDeferredDeletes();

    older = Open();
    Open();
    Edit(7, 1, 0, 0);
    // The op 7 edit reached only the linked window, so the older one is put in edit mode by hand.
    // Otherwise the calls below could be silent merely because editing was off.
    older->SetEditMode(true);
    SetPins({{60, 60}, {120, 60}});
    g_sent.clear();
    // The delete takes the item and its linked window; the older window stays open with no item
    // behind it.
    Dispatch(qxtest::DeletePacket(kMap));
    CGumpManager::DrainDeferredDeletes();
    ASSERT_EQ(Item(), nullptr);
    ASSERT_NE(CCourseGump::Of(older), nullptr);
    EXPECT_EQ(older->Item(), nullptr);
    // Drops whatever was sent while the item and its window went, leaving only the older window's
    // packets to be counted.
    g_sent.clear();
    // Runs each way into the window with no item: add, press, hold, release, both buttons, redraw
    // and, last, a close in edit mode, which would normally send op 6.
    older->AddPin(60, 80);
    older->OnLButtonDown(60, 60);
    clock->advance(600);
    older->HandleMouseTick();
    older->OnLButtonUp(80, 80);
    OnCourseClear(older);
    OnCourseEditToggle(older);
    older->DrawMap();
    CGumpManager::DeleteGump(older);
    CGumpManager::DrainDeferredDeletes();
    EXPECT_TRUE(g_sent.empty()) << "a window whose item has gone sends nothing";
}

// Edit mode is not turned on here: server edits need only the open linked window. The limit of 50
// and the index range are checked for each op.
TEST_F(CourseMap, ServerEditsKeepTheCourseToItsBounds) {
    Open();
    // The last five of the 55 appends find the course full and are dropped.
    for (int i = 0; i < 55; ++i) Edit(1, 0, i, 5);
    EXPECT_EQ(Item()->pinCount, 50);
    Edit(2, 0, 1, 1);
    EXPECT_EQ(Item()->pinCount, 50) << "no insert into a full course";
    // Removes the last pin, leaving 49, so that the next two inserts fail or succeed by their
    // index and not because the course is full.
    Edit(4, 49, 0, 0);
    Edit(2, 60, 1, 1);
    EXPECT_EQ(Item()->pinCount, 49) << "an insert past the count changes nothing";
    Edit(2, 49, 7, 8);
    EXPECT_EQ(Item()->pinCount, 50) << "an insert at the count appends";
    EXPECT_EQ(Item()->PinAt(49)->x, 7 + 24);
    // Moves and deletes must name an existing pin, so with 50 pins index 50 is already out of
    // range, while an insert may use the count itself.
    Edit(3, 50, 1, 1);
    Edit(4, 50, 0, 0);
    Edit(4, 200, 0, 0);
    EXPECT_EQ(Item()->pinCount, 50);
    EXPECT_EQ(Item()->PinAt(0)->x, 24);
}

TEST_F(CourseMap, PinsAtAndPastTheFrameEdgesDrawInsideIt) {
    CCourseGump* g = Editing({});
    const int w = g->width, h = g->height;
    // Pins on the corners, just past them, far out and at the 16-bit extremes. Drawing pins, legs
    // and bands has to clip each one to the frame.
    SetPins({{0, 0}, {w - 1, h - 1}, {w, h}, {-30000, 30000}, {32767, -32768}, {w + 500, -20}, {3, h + 2}});
    g->DrawMap();
    g->HandleMouseMove(w - 2, h - 2);
    g->HandleMouseMove(1, 1);
    g->AddPin(w / 2, h / 2);
    // Presses the pin on the last pixel of the frame, then drags it inside, outside and in again,
    // so the bands are drawn and erased across the edge.
    g->OnLButtonDown(w - 1, h - 1);
    g->HandleMouseDrag(w - 10, h - 10);
    g->HandleMouseDrag(w + 40, -40);
    g->HandleMouseDrag(w - 3, 3);
    g->OnLButtonUp(w - 3, 3);
    EXPECT_EQ(g->Frame(0)->width, w);
    // Seven pins plus the one added; the dragged pin was dropped inside, so it is still in the
    // count.
    EXPECT_EQ(Item()->pinCount, 8);
}

TEST_F(CourseMap, AnOversizedMapIsNotMadeAndAnOwnArtSizesTheWindow) {
    // A window may be at most 4096 wide: 4052 + 44 fits and 4053 + 44 does not. The refused sizes
    // come first, because Open returns the linked window and an earlier one would hide the null.
    EXPECT_EQ(Open(c::kEmblemArt, 4096 - 44 + 1, 100), nullptr);
    EXPECT_EQ(Open(c::kEmblemArt, 100, 65535), nullptr);
    CCourseGump* g = Open(c::kEmblemArt, 4096 - 44, 100);
    ASSERT_NE(g, nullptr);
    CGumpManager::DeleteGump(g);
    CGumpManager::DrainDeferredDeletes();
    // This art brings its own size, so the 9000 x 9000 in the packet is ignored and the limit does
    // not apply.
    g = Open(c::kFrameArt, 9000, 9000);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->width, c::kFramePiece);
    EXPECT_EQ(g->height, c::kFramePiece);
}

TEST_F(CourseMap, TheGeneratedMapShadesTheDemoFileAndShowsTheFrameWhereNothingIsMarked) {
    CCourseGump* g = Open();
    ASSERT_NE(g, nullptr);
    const auto pixel = [g](int x, int y) { return g->Frame(0)->Pixels()[y * g->width + x]; };
    // The blob about world (32, 32) is marked all over: 2 x 2 cells a pixel, the densest there is.
    const HueRecord* ramp = HueManager::Find(CCourseGump::kDensityHue);
    // World positions are halved and then shifted by (24, 31), so world (32, 32) is pixel (16, 16)
    // of the map area. The highest count takes the ramp's first entry.
    EXPECT_EQ(pixel(24 + 16, 31 + 16), ramp->colors[0]);
    // World (250, 20) lies in no blob: the frame's parchment shows.
    const Color16 parchment = pixel(24 + 125, 31 + 10);
    // Zero would mean that nothing was drawn here at all, and a ramp colour that an unmarked cell
    // had been shaded.
    EXPECT_NE(parchment, 0);
    for (const Color16 entry : ramp->colors) EXPECT_NE(parchment, entry);
}

// The server's pin edits show at the next frame as a map opened fresh on the same pins shows them;
// the map's picture is made once, so edits after the file has gone still show it and ask nothing
// of the file.
TEST_F(CourseMap, ServerEditsShowAtTheNextFrameOnThePictureMadeOnce) {
    CCourseGump* g = Open();
    ASSERT_NE(g, nullptr);
    // Twelve pins in a spread course, which the edits below then move, insert into and delete
    // from: 12, 13 and back to 12 pins, so index 11 is the last one.
    for (int i = 0; i < 12; ++i) Edit(1, 0, 30 * i, 20 + 17 * i % 250);
    Edit(3, 4, 200, 40);
    Edit(2, 2, 111, 222);
    Edit(4, 0, 0, 0);
    Edit(3, 11, 380, 290);
    // Copies the pixels, because the window is deleted before the two pictures are compared.
    const auto frame = [](const CCourseGump* m) {
        const FrameBitmap* f = m->Frame(0);
        return std::vector<Color16>(f->Pixels(), f->Pixels() + f->width * f->height);
    };
    // Stands in for the main loop's draw pass, which brings the window's picture up to date with
    // the edits.
    const auto drawFrame = [] { CGumpManager::DrawAllGumps({0, 0, 640, 480}, true); };
    drawFrame();
    const std::vector<Color16> edited = frame(g);
    CGumpManager::DeleteGump(g);
    CGumpManager::DrainDeferredDeletes();
    // The pins stay on the item when the window closes, so the new window draws the same course
    // from nothing.
    g = Open();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(frame(g) == edited) << "as a fresh map of the same pins";

    std::filesystem::remove(std::filesystem::path(scene.folder) / "mzedurap.rle");
    const std::size_t boxes = platform::headless::MessageBoxes().size();
    // Changing the pins forces a redraw while the file is gone. A redraw that read the file again
    // would lose the shading and raise a message box.
    Edit(5, 0, 0, 0);
    for (auto [x, y] : Pins{{10, 10}, {300, 200}}) Edit(1, 0, x, y);
    drawFrame();
    const HueRecord* ramp = HueManager::Find(CCourseGump::kDensityHue);
    EXPECT_EQ(g->Frame(0)->Pixels()[(31 + 16) * g->width + 24 + 16], ramp->colors[0]) << "the densest blob";
    EXPECT_EQ(platform::headless::MessageBoxes().size(), boxes) << "the file is not asked for";
}

// The frames of a closed window are kept for the next windows: those start cleared all the same.
// A map's three frames of over a megabyte are all drawn on (the backup by a lifted pin) before its
// item goes; a server gump and another map then open on them.
TEST_F(CourseMap, WindowsOpenedOnTheFramesOfAClosedMapStartCleared) {
    // With the borders added, each frame is 1044 x 661 pixels of 16 bits, 1,380,168 bytes.
    constexpr int kWidth = 1000, kHeight = 600;
    // No pixel drawn outside the rectangles given.
    const auto blank = [](const FrameBitmap* f, std::initializer_list<ScreenRect> drawn) {
        for (int y = 0; y < f->height; ++y)
            for (int x = 0; x < f->width; ++x) {
                const bool inside = std::any_of(drawn.begin(), drawn.end(), [x, y](const ScreenRect& r) {
                    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                });
                if (f->Pixels()[y * f->width + x] && !inside) return false;
            }
        return true;
    };
    CCourseGump* g = Open(c::kEmblemArt, kWidth, kHeight);
    ASSERT_NE(g, nullptr);
    SetPins({{100, 100}, {900, 500}});
    Edit(7, 1, 0, 0);
    g->OnLButtonDown(100, 100);
    // Held past the double-click time, the press lifts the pin, which is what fills the backup
    // frame.
    clock->advance(600);
    g->HandleMouseTick();
    ASSERT_TRUE(g->pinLifted);
    ASSERT_FALSE(blank(g->backup, {}));
    Dispatch(qxtest::DeletePacket(kMap));
    CGumpManager::DrainDeferredDeletes();
    ASSERT_EQ(CCourseGump::Of(g), nullptr) << "the map goes with its item";

    // Two pins' art at corners of a frame of 909 x 609: nothing else in it is drawn.
    Dispatch(qxtest::GenericGumpPacket(1, 2, 0, 0, "{gumppic 0 0 5020}{gumppic 900 600 5020}", {}));
    const CGump* gump = CGumpManager::frontGump;
    while (gump && !gump->IsGenericGump()) gump = gump->nextSibling;
    ASSERT_NE(gump, nullptr);
    const FrameBitmap* frame = gump->Frame(0);
    // The gump's frame is as large as its farthest picture reaches, so the two pins at opposite
    // corners set its size and the space between them must stay zero.
    ASSERT_EQ(frame->width, 900 + c::kPinSize);
    ASSERT_EQ(frame->height, 600 + c::kPinSize);
    EXPECT_TRUE(blank(frame, {{0, 0, c::kPinSize, c::kPinSize}, {900, 600, 900 + c::kPinSize, 600 + c::kPinSize}}))
        << "no pixel of the closed map shows";

    // The item was deleted above, and a map can only open on an existing item.
    PlaceItem();
    g = Open(c::kEmblemArt, kWidth, kHeight);
    ASSERT_NE(g, nullptr);
    // Only the backup can be checked this way, since the map is drawn on the main frame at once
    // while the backup is untouched until a pin is lifted.
    EXPECT_TRUE(blank(g->backup, {})) << "the backup frame starts cleared";
}

// The failure is remembered beyond a single window: neither a redraw nor a second window shows
// another box.
TEST_F(CourseMap, AMapFileThatCannotBeOpenedShowsItsBoxOnce) {
    std::filesystem::remove(std::filesystem::path(scene.folder) / "mzedurap.rle");
    const std::size_t before = platform::headless::MessageBoxes().size();
    CCourseGump* g = Open();
    ASSERT_NE(g, nullptr);
    g->DrawMap();
    Open()->DrawMap();
    EXPECT_EQ(platform::headless::MessageBoxes().size(), before + 1);
}

// Against the test shard: the map's use opens it with its pins, edit mode is granted, and a click
// reaches the shard as 0x56.
class CourseOnShard : public CourseMap {
protected:
    void SetUp() override {
        CourseMap::SetUp();
        // The base class has just put the capture sink in place; taking it out lets packets go to
        // the socket.
        SetWorldPacketSink(nullptr);
        // Set before the client connects, so the responder sees the first packet too.
        shard.OnPacket([this](qxtest::TestShard& s, const Bytes& p) { course.Answer(s, p); });
        ASSERT_TRUE(qxtest::ConnectPlainClient(shard));
        course.Enter(shard, w::kStartX, w::kStartY, w::kStartZ);
        // Entering the world takes several packets, so the test may start only once the map item
        // has arrived.
        ASSERT_TRUE(qxtest::PollClientUntil([] { return CObjectManager::FindObject(qxtest::kCourseMapSerial); }));
    }
    void TearDown() override {
        // The connection is closed and its global pointer cleared while the shard is still
        // running, and before the windows are torn down.
        delete g_pClientSock;
        g_pClientSock = nullptr;
        CourseMap::TearDown();
    }

    qxtest::CourseResponder course;
    qxtest::TestShard shard; // stops before the responder goes
};

TEST_F(CourseOnShard, TheMapOpensWithItsPinsAndAClickInEditModeReachesTheShard) {
    auto* item = static_cast<CGumpItemObj*>(CObjectManager::FindObject(qxtest::kCourseMapSerial));
    ASSERT_TRUE(item->IsGumpItem());
    CObjectManager::UseObject(item);
    // The window opens before its pins are in, so the wait covers both.
    ASSERT_TRUE(qxtest::PollClientUntil([item] { return CCourseGump::Of(item->openMapGump) && item->pinCount == 4; }));
    CCourseGump* g = CCourseGump::Of(item->openMapGump);
    EXPECT_EQ(g->width, c::kMapWidth + 44);
    EXPECT_EQ(item->PinAt(0)->x, 12 + 24);
    g->editButton->OnLButtonDown(2, 2);
    g->editButton->OnLButtonUp(2, 2);
    // The button only asks, so the click has to wait for the shard's grant or it would add
    // nothing.
    ASSERT_TRUE(qxtest::PollClientUntil([g] { return g->editMode; }));
    // The nearest leg is some 60 pixels away, so the click appends with op 1 instead of inserting.
    g->OnLButtonDown(100, 150);
    g->OnLButtonUp(100, 150);
    clock->advance(600);
    g->HandleMouseTick();
    const Bytes added = qxtest::CourseEditPacket(qxtest::kCourseMapSerial, 1, 0, 100 - 24, 150 - 31);
    ASSERT_TRUE(qxtest::PollClientUntil([&] { return course.Received().size() == 2; }));
    // The request carries no position, but 0 - 24 and 0 - 31 still show as 0xFFE8 and 0xFFE1.
    EXPECT_EQ(course.Received()[0], qxtest::CourseEditPacket(qxtest::kCourseMapSerial, 6, 0, 0xFFE8, 0xFFE1));
    EXPECT_EQ(course.Received()[1], added);
    EXPECT_EQ(item->pinCount, 5);
}

// The item keeps its pins while no window shows them; the shard's course, sent again at each opening,
// replaces them rather than piling onto them.
TEST_F(CourseOnShard, AMapOpenedAgainShowsTheShardsCourseOnce) {
    auto* item = static_cast<CGumpItemObj*>(CObjectManager::FindObject(qxtest::kCourseMapSerial));
    ASSERT_TRUE(item->IsGumpItem());
    // Edit mode is asked after the pins were sent, so its grant tells that every pin has arrived.
    const auto openAndEdit = [&] {
        CObjectManager::UseObject(item);
        // ASSERT macros return nothing and cannot be used in a lambda that returns a pointer, so a
        // failed wait is only recorded here and the null result stops the test at the caller.
        EXPECT_TRUE(qxtest::PollClientUntil([item] { return CCourseGump::Of(item->openMapGump) != nullptr; }));
        CCourseGump* g = CCourseGump::Of(item->openMapGump);
        if (!g) return g;
        g->editButton->OnLButtonDown(2, 2);
        g->editButton->OnLButtonUp(2, 2);
        EXPECT_TRUE(qxtest::PollClientUntil([g] { return g->editMode; }));
        return g;
    };
    const auto pins = [item] {
        Pins out;
        for (const CoursePin* p = item->pins; p; p = p->next) out.emplace_back(p->x, p->y);
        return out;
    };
    // The shard's four pins, on the wire from the map area's corner.
    Pins course = {{12 + 24, 12 + 31}, {60 + 24, 30 + 31}, {110 + 24, 60 + 31}, {150 + 24, 110 + 31}};
    CCourseGump* g = openAndEdit();
    ASSERT_TRUE(g);
    EXPECT_EQ(pins(), course);
    g->OnLButtonDown(100, 150);
    g->OnLButtonUp(100, 150);
    clock->advance(600);
    g->HandleMouseTick();
    // The shard keeps the added pin, so each later opening has to show five.
    course.emplace_back(100, 150);
    // Two rounds, since pins that piled up would give ten at the first reopening and fifteen at
    // the second.
    for (int round = 0; round < 2; ++round) {
        MouseManager::OnRButtonDown(g->x + 60, g->y + 60);
        MouseManager::OnRButtonUp(g->x + 60, g->y + 60);
        // The right click only asks for the close; the manager's update carries it out.
        CGumpManager::Update();
        ASSERT_EQ(CCourseGump::Of(item->openMapGump), nullptr) << "a right click closes the map";
        g = openAndEdit();
        ASSERT_TRUE(g);
        EXPECT_EQ(pins(), course) << "opened again " << round + 1 << " times";
    }
}

// The density map alone.
Bytes grid(int cols, int rows, std::function<bool(int, int)> marked) {
    return qxfix::MakeCourseMapFile(cols, rows, std::move(marked), cols, rows);
}

// Each marked cell adds one to the map pixel it falls on, where the rectangle given in world units
// is stretched over the map's width and height.
TEST(DensityMap, CountsMarkedCellsPerMapPixel) {
    const auto all = [](int, int) { return true; };
    DensityMap one = DecodeDensityMap(grid(4, 4, all), 0, 0, 5120, 4096, 4, 4);
    EXPECT_EQ(one.counts, std::vector<std::uint8_t>(16, 1));
    EXPECT_EQ(one.highest, 1);

    // All 1024 cells fall on the one pixel, far more than a byte can hold.
    DensityMap full = DecodeDensityMap(grid(32, 32, all), 0, 0, 5120, 4096, 1, 1);
    EXPECT_EQ(full.counts, std::vector<std::uint8_t>{255}) << "counts stop at 255";
    EXPECT_EQ(full.highest, 255);

    // A run crossing a row: cells 1 .. 4 of a 3 x 2 grid.
    const Bytes crossing{3, 0, 0, 0, 2, 0, 0, 0, 0x01, 0x84, 0x01};
    DensityMap cross = DecodeDensityMap(crossing, 0, 0, 5120, 4096, 3, 2);
    EXPECT_EQ(cross.counts, (std::vector<std::uint8_t>{0, 1, 1, 1, 1, 0}));

    DensityMap zero = DecodeDensityMap(grid(4, 4, all), 2560, 0, 2560, 4096, 4, 4);
    EXPECT_EQ(zero.counts, std::vector<std::uint8_t>(16, 0)) << "a zero span shows no marked cells";
    // The highest count is reported as 1 even when nothing is marked.
    EXPECT_EQ(zero.highest, 1);

    // The quarter of the world from its middle: columns 2 and 3, rows 2 and 3 of a 4 x 4 grid.
    DensityMap quarter = DecodeDensityMap(grid(4, 4, [](int c, int r) { return c == 3 && r == 2; }), 2560, 2048,
                                          5120, 4096, 2, 2);
    // Cell (3, 2) is in the second column and first row of that quarter, so it lands on pixel (1,
    // 0), index 1.
    EXPECT_EQ(quarter.counts, (std::vector<std::uint8_t>{0, 1, 0, 0}));
    // Past the world's edge only the grid's cells count: columns and rows 2 and 3 of a span of 6
    // fall on the first map pixel.
    DensityMap beyond = DecodeDensityMap(grid(4, 4, all), 2560, 2048, 10240, 8192, 4, 4);
    // A column is 1280 units wide, so 2560 to 10240 spans columns 2 to 7 over 4 pixels. Columns 2
    // and 3 give 0 and 4 / 6, both pixel 0, and rows do the same, so all 2 x 2 cells count there.
    EXPECT_EQ(beyond.counts, (std::vector<std::uint8_t>{4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(DensityMap, BadFilesAndReversedRectanglesGiveNoCounts) {
    const auto all = [](int, int) { return true; };
    // A file that is refused still gives a full set of 16 counts, all zero, so a caller can index
    // it as usual.
    const std::vector<std::uint8_t> none(16, 0);
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        {"empty", {}},
        {"a header cut short", {4, 0, 0, 0, 4, 0}},
        {"width 0", qxfix::MakeCourseMapFile(0, 4, all, 0, 4)},
        {"height below 0", qxfix::MakeCourseMapFile(4, -1, all, 4, 0)},
        {"width above 65536", Bytes{0x01, 0x00, 0x01, 0x00, 4, 0, 0, 0, 0xFF, 0xFF}},
        {"width of 2^31 - 1", Bytes{0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF}},
    };
    for (const Case& k : cases) {
        const DensityMap m = DecodeDensityMap(k.file, 0, 0, 5120, 4096, 4, 4);
        EXPECT_EQ(m.counts, none) << k.what;
    }
    EXPECT_EQ(DecodeDensityMap(grid(4, 4, all), 5120, 0, 0, 4096, 4, 4).counts, none) << "reversed columns";
    EXPECT_EQ(DecodeDensityMap(grid(4, 4, all), 0, 4096, 5120, 0, 4, 4).counts, none) << "reversed rows";

    // Runs that end early stop at the file's end; a run of length 0 adds nothing.
    const Bytes truncated{4, 0, 0, 0, 4, 0, 0, 0, 0x80, 0x83};
    // The empty run does not move the position, so the three marked cells are the first three of
    // the grid and the other thirteen stay 0.
    EXPECT_EQ(DecodeDensityMap(truncated, 0, 0, 5120, 4096, 4, 4).counts,
              (std::vector<std::uint8_t>{1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Runs past width x height are ignored.
    const Bytes overlong{2, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF};
    EXPECT_EQ(DecodeDensityMap(overlong, 0, 0, 5120, 4096, 2, 1).counts, (std::vector<std::uint8_t>{1, 1}));
}

TEST(DensityMap, ColoursComeFromTheRampByCountInEitherPixelFormat) {
    // Counts 1 and 2 on a 2 x 1 map: M = 2, so 2 takes entry 0 and 1 takes entry 15.
    const Bytes file = grid(3, 1, [](int, int) { return true; });
    // Three cells over two pixels: cells 0 and 1 fall on pixel 0 and cell 2 on pixel 1, giving
    // counts 2 and 1.
    const DensityMap m = DecodeDensityMap(file, 0, 0, 5120, 4096, 2, 1);
    ASSERT_EQ(m.counts, (std::vector<std::uint8_t>{2, 1}));
    std::array<Color16, 32> ramp{};
    // The index sits in the green bits, so every entry differs and a wrong choice cannot pass
    // unnoticed.
    for (int i = 0; i < 32; ++i) ramp[static_cast<std::size_t>(i)] = static_cast<Color16>(0x7C00 | (i << 5) | 1);
    for (const bool use565 : {false, true}) {
        FrameBitmap* f = AllocFrameBitmap(50, 40);
        PaintDensityMap(m, ramp, use565, f);
        const Color16* p = f->Pixels();
        const auto as = [use565](Color16 v) { return use565 ? Widen555To565(v) : v; };
        // The map is painted from (24, 31) in the frame. Pixel 26 lies just past its two columns
        // and has to stay as it was.
        EXPECT_EQ(p[31 * 50 + 24], as(ramp[0])) << use565;
        EXPECT_EQ(p[31 * 50 + 25], as(ramp[15])) << use565;
        EXPECT_EQ(p[31 * 50 + 26], 0) << use565;
        FreeFrameBitmap(f, "test");
    }
}

} // namespace
