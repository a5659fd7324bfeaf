// Keys typed into the client's window as the keyboard gives them, made while the client takes
// nothing (held still, as on a busy machine) and then let run on, or each taken before the next:
// each key's character comes right after it, in the speech line and in a book.
#include "ClientOnADesktop.h"
#include "core/CApp.h"
#include "fixtures/BookArt.h"
#include "fixtures/WorldWriter.h"
#include "gumps/InputWindow.h"
#include "net/DispatchTable.h"
#include "support/ShardBook.h"
#include "support/TestShard.h"
#include "support/WorldPackets.h"
#include "support/WorldScene.h"
#include "world/ObjectManager.h"
#include "world/Walking.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using qxtest::Bytes;
using qxtest::TestDesktop;

namespace {

namespace w = qxfix::world;

// A key by its X name and its virtual key, pressed or released.
struct KeyMade {
    std::string name;
    int vk;
    bool down;
};

// The virtual key of an X key name, of the few the tests press.
int VirtualKey(const std::string& name) {
    if (name.size() == 1) return std::toupper(static_cast<unsigned char>(name[0]));
    const std::pair<const char*, int> named[] = {
        {"Left", platform::VK_LEFT}, {"Down", platform::VK_DOWN},     {"Home", platform::VK_HOME},
        {"End", platform::VK_END},   {"Return", platform::VK_RETURN}, {"Shift_L", platform::VK_SHIFT}};
    for (const auto& [n, vk] : named)
        if (name == n) return vk;
    return 0;
}

KeyMade Made(const std::string& name, bool down) { return {name, VirtualKey(name), down}; }

std::vector<KeyMade> Strokes(std::initializer_list<const char*> names) {
    std::vector<KeyMade> keys;
    for (const char* name : names) keys.insert(keys.end(), {Made(name, true), Made(name, false)});
    return keys;
}

std::vector<KeyMade> Joined(std::initializer_list<std::vector<KeyMade>> parts) {
    std::vector<KeyMade> keys;
    for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
    return keys;
}

// The text of the client's speech (0x03: the install's speech is not in UTF-16).
std::string Spoken(const std::vector<Bytes>& packets) {
    std::string text;
    for (const Bytes& p : packets)
        if (p.size() > 8 && p[0] == 0x03) text += reinterpret_cast<const char*>(&p[8]);
    return text;
}

class TypingOnADesktop : public ClientOnADesktop {
protected:
    // The client in the world, its game connection to a shard that records what it sends and
    // keeps the pages of the book.
    void enterWorld() {
        start(TestDesktop::Manager::None);
        if (HasFatalFailure()) return;
        shard.OnPacket([this](qxtest::TestShard& s, const Bytes& p) { books.Answer(s, p); });
        ASSERT_EQ(sock.Connect(qxtest::TestShard::Address(), shard.Port()), 1);
        ASSERT_TRUE(waitUntil([&] { return shard.Seed().has_value(); }));
        shard.SetCipher(qxtest::TestShard::Cipher::None);
        sock.SetGameConnection(true);
        scene.emplace();
        scene->Enter(w::kStartX, w::kStartY, w::kStartZ);
        ResetWalkState();
        g_bInWorld = true;
    }

    void TearDown() override {
        g_bInWorld = false;
        ClientOnADesktop::TearDown();
        scene.reset();
        pPlayerObject = nullptr;
    }

    // Held still, the client takes none of the keys until all are made, then runs on until it has
    // taken the last; otherwise each is taken before the next is made.
    void type(const std::vector<KeyMade>& keys, bool heldStill) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            desktop->Press(kTitle, keys[i].name, keys[i].down);
            if (!heldStill || i + 1 == keys.size()) {
                ASSERT_TRUE(takeUntil(keys[i])) << keys[i].name;
            }
        }
    }

    // The main loop's dispatch until it has handled the key's message, and what then waits.
    bool takeUntil(const KeyMade& key) {
        const std::uint32_t message = key.down ? platform::WM_KEYDOWN : platform::WM_KEYUP;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            platform::Msg m;
            while (platform::PeekMessage(&m, true) && m.message != platform::WM_QUIT) {
                DispatchQueuedMessage(m);
                if (m.message == message && static_cast<int>(m.wParam) == key.vk) return waitUntil([] { return true; });
            }
            if (std::chrono::steady_clock::now() >= until) return false;
            desktop->AwaitActivity(10);
        }
    }

    // Until what the client sent has reached the shard and `done` holds.
    bool sentUntil(const std::function<bool()>& done) {
        return waitUntil([&] {
            sock.SelectPoll();
            return done();
        });
    }

    qxtest::BookResponder books;
    qxtest::TestShard shard; // stops before the responder goes
    std::optional<qxtest::WorldScene> scene;
};

} // namespace

// The two paces, held still first.
constexpr bool kHeldStill[] = {true, false};

// While the line holds text the arrows walk nowhere: the Lefts meet "abcd" however many keys wait.
TEST_F(TypingOnADesktop, LettersAndArrowsGoIntoTheSpeechLineAndWalkNowhere) {
    enterWorld();
    if (HasFatalFailure()) return;
    g_pInputWindow = new CInputWindow;
    const std::vector<KeyMade> keys = Joined({Strokes({"a", "b", "c", "d", "Left", "Left"}), {Made("Shift_L", true)},
                                              Strokes({"x", "y"}), {Made("Shift_L", false)}, Strokes({"Return"})});
    for (const bool still : kHeldStill) {
        SCOPED_TRACE(still ? "held still" : "at an ordinary pace");
        const std::size_t before = shard.ReceivedPackets().size();
        type(keys, still);
        std::vector<Bytes> sent;
        EXPECT_TRUE(sentUntil([&] {
            const std::vector<Bytes> all = shard.ReceivedPackets();
            sent.assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
            return !Spoken(sent).empty();
        })) << "nothing said";
        EXPECT_EQ(Spoken(sent), "abcdXY");
        EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const Bytes& p) { return p[0] == 0x02; }), 0)
            << "walked";
    }
    delete g_pInputWindow;
    g_pInputWindow = nullptr;
}

// End x y Home z Down q on "abc" / "def" with the caret at the start of "abc", then a right click
// that closes the book: the page goes out as the keys made it.
TEST_F(TypingOnADesktop, ABurstOfLettersAndArrowsEditsABookInTheOrderMade) {
    enterWorld();
    if (HasFatalFailure()) return;
    using namespace qxfix::books;
    CObjectManager::HandleMove(qxtest::kBookSerial, kBookGraphic, 0, 1, w::kStartX, w::kStartY + 2, w::kStartZ, 0, 0, 0);
    for (const bool still : kHeldStill) {
        SCOPED_TRACE(still ? "held still" : "at an ordinary pace");
        for (const Bytes& packet : {qxtest::BookHeaderPacket(qxtest::kBookSerial, true, true, 4, "Travels", "Anon"),
                                    qxtest::BookPagesPacket(qxtest::kBookSerial, {{1, {"abc", "def"}}})}) {
            const Bytes p = qxtest::AsHandled(packet);
            GetPacketHandler(p[0])(p);
        }
        CGump* book = CGumpManager::frontGump;
        ASSERT_TRUE(book && book->IsBookGump());
        int gx = 0, gy = 0;
        CGump::GumpToScreenCoords(book, gx, gy);
        const qxtest::WindowOnScreen window = desktop->Find(kTitle);
        gx += window.x;
        gy += window.y;
        // A press on the first line of the right page (its top 32 down, lines 9 high), then Home.
        desktop->Tap(gx + 230, gy + 36);
        ASSERT_TRUE(waitUntil([&] { return CGumpManager::textFocusGump == book; }));
        type(Strokes({"Home"}), false);

        const std::size_t before = books.Received().size();
        type(Strokes({"End", "x", "y", "Home", "z", "Down", "q"}), still);
        desktop->Tap(gx + 300, gy + 100, 3);
        EXPECT_TRUE(sentUntil([&] { return books.Received().size() > before; })) << "no page sent";
        EXPECT_EQ(books.Page(1), (std::vector<std::string>{"zabcxy", "dqef"}));
        ASSERT_TRUE(waitUntil([&] {
            CGumpManager::DrainDeferredDeletes();
            return !CGumpManager::frontGump || !CGumpManager::frontGump->IsBookGump();
        })) << "closed";
    }
}
