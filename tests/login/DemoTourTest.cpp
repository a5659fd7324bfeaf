// The README's run as a newcomer plays it: the demo install on the test shard, through the intro,
// the log-in, the world and its windows, a death and the way back, and the log-out. The client's
// log holds no error, and the player is drawn in every frame while it stands still.
#include "support/ClientLogin.h"
#include "support/HeadlessScript.h"
#include "support/HeadlessShot.h"
#include "support/LoopbackListener.h"
#include "support/TestEnvironment.h"

#include "core/ByteOrder.h"
#include "fixtures/ArtCaption.h"
#include "fixtures/DemoInstall.h"
#include "fixtures/PaperdollArt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qxtest::Bytes;

using Picture = qxtest::Shot;

// Pixels of the figure's skin (the human body's palette colour 1, 28:22:18 in 5 bits) in the box.
int skinPixels(const Picture& p, int left, int top, int right, int bottom) {
    const auto widen = [](int v) { return v << 3 | v >> 2; };
    int n = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, p.height); ++y)
        for (int x = std::max(left, 0); x < std::min(right, p.width); ++x) {
            const std::uint8_t* c = &p.rgb[static_cast<std::size_t>(y * p.width + x) * 3];
            n += c[0] == widen(28) && c[1] == widen(22) && c[2] == widen(18);
        }
    return n;
}

// The share of the frame's pixels that are mostly green: the grass, unless it is drawn grey.
double greenShare(const Picture& p) {
    std::size_t n = 0;
    for (std::size_t i = 0; i + 2 < p.rgb.size(); i += 3) n += p.rgb[i + 1] > p.rgb[i] + 40 && p.rgb[i + 1] > p.rgb[i + 2] + 40;
    return p.rgb.empty() ? 0.0 : static_cast<double>(n) / static_cast<double>(p.rgb.size() / 3);
}

// A text read in the box of a shot, its ink and the box's most common colour.
struct Words {
    std::string text;
    std::uint16_t ink = 0, ground = 0;
};

// The texts the box holds, each in one of its colours, with blanks of 4 to 8 pixels read as one.
std::vector<Words> wordsIn(const Picture& p, int left, int top, int right, int bottom) {
    std::map<std::uint16_t, int> colours;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) ++colours[p.At(x, y)];
    std::uint16_t ground = 0;
    int most = 0;
    for (const auto& [c, n] : colours)
        if (n > most) ground = c, most = n;
    std::vector<Words> out;
    for (const auto& [c, n] : colours)
        for (int space = 4; space <= 8; ++space) {
            const auto read = qxfix::ReadCaption([&p](int x, int y) { return p.At(x, y); }, left, top, right,
                                                 bottom, c, 1, space);
            if (read.text.empty() || read.text == "?") continue;
            std::string text;
            for (char ch : read.text)
                if (ch != ' ' || (!text.empty() && text.back() != ' ')) text += ch;
            out.push_back({text, c, ground});
            break;
        }
    return out;
}

// Brightness of a 15-bit colour, 0 to 31.
double luma(std::uint16_t c) { return 0.299 * (c >> 10 & 31) + 0.587 * (c >> 5 & 31) + 0.114 * (c & 31); }

// Whether the box reads the text, standing out of its ground when asked.
::testing::AssertionResult reads(const Picture& p, int left, int top, int right, int bottom, const std::string& text,
                                 bool standsOut = false) {
    std::string seen;
    for (const Words& w : wordsIn(p, left, top, right, bottom)) {
        if (w.text == text && (!standsOut || std::abs(luma(w.ink) - luma(w.ground)) >= 8))
            return ::testing::AssertionSuccess();
        seen += " \"" + w.text + "\" (brightness " + std::to_string(luma(w.ink)) + " on " +
                std::to_string(luma(w.ground)) + ")";
    }
    return ::testing::AssertionFailure() << "(" << left << ", " << top << ") .. (" << right << ", " << bottom
                                         << ") does not read \"" << text << "\":" << seen;
}

std::vector<std::string> errorLines(const std::string& log) {
    std::vector<std::string> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        std::string lowered = line;
        for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lowered.find("error") != std::string::npos) out.push_back(line);
    }
    return out;
}

using qxtest::Script;

// The player stands in the middle of the 640 x 480 play window, its figure 60 pixels over its
// tile's point; the shard's paperdoll window stands at (380, 0) with its buttons at x 185.
constexpr int kPlayerX = 319, kPlayerY = 242;
constexpr int kDollButtonX = 380 + 215;
constexpr int kLogOutY = 109, kJournalY = 135, kSkillsY = 162, kStatusY = 244;
// Yes of the log-out question.
constexpr int kYesX = 351, kYesY = 270;

// The demo install on the test shard, with a translation port of its own (another test's translator
// may listen on the default one); its frames go to QX_TOUR_SHOTS=<folder> when that is set.
struct DemoRun {
    qxtest::LoginShard shard;
    qxtest::ClientRunOptions run;
    std::string shots;

    explicit DemoRun(const std::string& name) {
        const auto install =
            qxfix::WriteDemoInstall(qxtest::MakeTempDir(name), "127.0.0.1," + std::to_string(shard.Login().Port()));
        std::filesystem::copy_file(QX_TRANSLATOR_EXE, install.folder + "TranServ.exe");
        std::string cfg = qxtest::ReadFile(install.folder + "qx.cfg");
        cfg += "TranslationServerIPAddress=127.0.0.1," + std::to_string(qxtest::LoopbackListener(0x7F000001).Port()) +
               "\r\n";
        EXPECT_TRUE(qxtest::WriteFile(install.folder + "qx.cfg", cfg));
        run.installFolder = install.folder;
        run.registryFile = install.registryFile;
        qxtest::RenewShardNotes(shard, run);
        const char* keep = std::getenv("QX_TOUR_SHOTS");
        shots = (keep && *keep ? std::string(keep) : qxtest::MakeTempDir(name + "-shots")) + "/";
    }
};

// The intro's two movies, each skipped with a key; then the log-in, the shard and "Hero".
void enterWorld(Script& s, const std::string& shots) {
    s.at(300, "frame").at(200, "key 27").at(300, "frame").at(200, "key 27").at(300, "frame");
    s.at(300, "frame").click(0, 340, 355).at(0, "frame").at(50, "text player").at(50, "key 9").at(0, "frame");
    s.at(50, "text secret").click(50, 620, 455).at(500, "await sent-a8").at(0, "frame");
    s.at(0, "shot " + shots + "shards.png").click(500, 170, 410);
    s.at(500, "await sent-a9").at(0, "frame").at(0, "shot " + shots + "characters.png").click(500, 350, 165);
    s.click(200, 621, 456);
    s.at(200, "await sent-3a").at(0, "frame").at(0, "shot " + shots + "world.png");
}

TEST(DemoTour, TheReadmesTourLogsNoErrorAndThePlayerStaysDrawn) {
    DemoRun demo("demo-tour");
    qxtest::LoginShard& shard = demo.shard;
    qxtest::ClientRunOptions& run = demo.run;
    const std::string& shots = demo.shots;

    Script s;
    enterWorld(s, shots);
    // The tip window goes; one step up the screen (the first press turns the player).
    s.click(300, 460, 300, "rclick");
    s.at(200, "key 38").at(0, "await sent-22-1").at(200, "key 38").at(0, "await sent-22-2").at(0, "frame");
    const int stepped = s.now();
    // While the player stands still: the paperdoll and its skills (closed again with a right click),
    // status and journal buttons, and the shopkeeper's shop.
    s.doubleClick(500, kPlayerX, kPlayerY - 40).at(0, "await sent-88").at(0, "frame");
    s.at(0, "shot " + shots + "paperdoll.png");
    s.click(300, kDollButtonX, kSkillsY).at(0, "await sent-3a-2").at(0, "frame").at(0, "shot " + shots + "skills.png");
    s.click(300, 150, 150, "rclick");
    s.click(300, kDollButtonX, kStatusY).at(0, "await got-34-2").at(300, "frame").at(0, "shot " + shots + "status.png");
    s.click(300, kDollButtonX, kJournalY).at(300, "frame").at(0, "shot " + shots + "journal.png");
    // The shopkeeper, a tile west and four south of the player; a right click on the shop closes it
    // and its bill.
    s.doubleClick(500, kPlayerX - 5 * 22, kPlayerY + 3 * 22 - 40).at(0, "await sent-24").at(0, "frame");
    s.at(0, "shot " + shots + "shop.png").click(300, 200, 60, "rclick").at(300, "frame");
    s.at(0, "shot " + shots + "closed.png");
    // Past the idle time (15 s after the step) the player's idle actions start now and then: it is
    // drawn in every frame.
    std::vector<std::string> samples;
    s.at(15200 - (s.now() - stepped), "frame");
    for (int i = 0; i < 16; ++i) {
        samples.push_back(shots + "still-" + std::to_string(i) + ".png");
        s.at(i ? 400 : 0, "frame").at(0, "shot " + samples.back());
    }
    // Dead, as a ghost, and back; then the paperdoll again, and its log-out button with Yes.
    // The death fade takes 32 of the client's frames (over three seconds) before it tells the shard.
    s.say(200, "die").at(0, "await sent-2c").at(4000, "await got-2c").at(0, "frame").at(500, "frame");
    s.at(0, "shot " + shots + "ghost.png");
    s.at(0, "await sent-2c-2").at(0, "frame").at(300, "frame").at(0, "shot " + shots + "revived.png");
    s.doubleClick(300, kPlayerX, kPlayerY - 40).at(0, "await sent-88-2").at(300, "frame");
    s.at(0, "shot " + shots + "paperdoll-again.png");
    s.click(300, kDollButtonX, kLogOutY).at(300, "frame").click(0, kYesX, kYesY).at(1000, "frame");
    s.at(0, "shot " + shots + "main-menu.png").at(300, "close");
    run.script = s.lines();

    const auto result = qxtest::RunClient(run);
    EXPECT_EQ(result.exitCode, 0);
    const std::string log = result.log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(errorLines(log), std::vector<std::string>{}) << shots;
    for (const std::string& sample : samples) {
        const Picture p = qxtest::ReadShot(sample);
        ASSERT_EQ(p.width, 640) << sample;
        EXPECT_GE(skinPixels(p, kPlayerX - 24, kPlayerY - 70, kPlayerX + 24, kPlayerY), 40) << sample;
    }
    // The ghost sees the world grey, the revived player in its colours again, and can go on: the
    // paperdoll is asked for again (the game view takes double clicks) and the log-out is done.
    EXPECT_LT(greenShare(qxtest::ReadShot(shots + "ghost.png")), 0.01);
    EXPECT_GT(greenShare(qxtest::ReadShot(shots + "revived.png")), 0.3);
    int paperdolls = 0;
    bool faded = false;
    for (const Bytes& p : shard.Game().ReceivedPackets()) {
        paperdolls += p.size() == 5 && p[0] == 0x06 && (ReadBE32(p.data() + 1) & 0x7FFFFFFF) == shard.Script().world.serial;
        faded = faded || p == Bytes{0x2C, 2};
    }
    EXPECT_TRUE(faded) << "the death fade ended";
    EXPECT_EQ(paperdolls, 2);
    EXPECT_TRUE(shard.Game().ClientClosed()) << "logged out";
}

// The windows the README opens over the world, each inside the 640 x 480 window with its words:
// the paperdoll's profile and party icons side by side, the Messages window's row of six buttons and
// its caption, the text menu with CANCEL and OK and the box its OK without a choice shows, and the
// text query's hint over its field. The menu's and the query's answers reach the shard.
TEST(DemoTour, TheMessengerMenuAndQueryReadInsideTheWindowAndAnswer) {
    DemoRun demo("demo-windows");
    const std::string& shots = demo.shots;
    // The text menu: 400 wide, centred; one line of question and three entries of font 1 (13 rows),
    // so 176 high at y 152, its entries 19 apart from y 201 and its buttons at y 284.
    constexpr int kMenuX = 120, kMenuY = 152, kEntryY = kMenuY + 49, kMenuButtonY = kMenuY + 132;
    constexpr int kCancelX = kMenuX + 40, kOkX = kMenuX + 160;

    Script s;
    enterWorld(s, shots);
    s.click(300, 460, 300, "rclick");
    s.doubleClick(500, kPlayerX, kPlayerY - 40).at(0, "await sent-88").at(300, "frame");
    s.at(0, "shot " + shots + "doll-icons.png");
    // The mailbag at (80, 4) of the paperdoll; a right click closes the Messages window again.
    s.doubleClick(300, 380 + 92, 14).at(500, "frame").at(0, "shot " + shots + "messages.png");
    s.click(300, 300, 300, "rclick").at(300, "frame");
    s.say(200, "choose").at(0, "await sent-7c").at(300, "frame").at(0, "shot " + shots + "menu.png");
    s.click(300, kOkX + 30, kMenuButtonY + 12).at(300, "frame").at(0, "shot " + shots + "menu-none.png");
    s.at(300, "key 13").at(300, "frame").click(300, kMenuX + 28, kEntryY + 8).click(300, kOkX + 30, kMenuButtonY + 12);
    s.at(0, "await got-7d");
    s.say(200, "query").at(0, "await sent-ab").at(300, "frame").at(0, "shot " + shots + "query.png");
    s.at(200, "text Dobbin").at(200, "key 13").at(0, "await got-ac").at(300, "close");
    demo.run.script = s.lines();
    const auto result = qxtest::RunClient(demo.run);
    EXPECT_EQ(result.exitCode, 0);

    // Both icons of the paperdoll at (380, 0) whole, their rims side by side at x 23 and 37, y 196.
    const Picture doll = qxtest::ReadShot(shots + "doll-icons.png");
    ASSERT_EQ(doll.width, 640);
    for (const int left : {380 + 23, 380 + 37}) {
        int rim = 0;
        for (int i = 0; i < qxfix::paperdoll::kIconSize; ++i)
            for (const auto& [x, y] : {std::pair{left + i, 196}, std::pair{left + i, 209}, std::pair{left, 196 + i},
                                       std::pair{left + 13, 196 + i}})
                rim += doll.At(x, y) == qxfix::paperdoll::kIconRim;
        EXPECT_EQ(rim, 4 * qxfix::paperdoll::kIconSize) << "the icon at x " << left;
    }

    // The Messages window at (120, 90), 400 wide: its frame corners 44 wide, its six buttons 48 x 20
    // at y 400 - 44 in placements 1, 6 to 9 and 5, and the state caption in the list's first row.
    // Reply, Del Card, Delete and Address use art the party manifest shares: they carry signs.
    const Picture messages = qxtest::ReadShot(shots + "messages.png");
    const char* words[] = {"New", "<", "[]", "Forward", "x", "@"};
    for (int k = 0; k < 6; ++k) {
        const int x = k == 5 ? 400 - 44 - 5 - 48 : 44 + 5 + k * 48 + k * (400 - 2 * 49 - 6 * 48) / 5;
        EXPECT_TRUE(reads(messages, 120 + x, 90 + 356, 120 + x + 48, 90 + 376, words[k]));
    }
    EXPECT_TRUE(reads(messages, 142, 145, 480, 167, "Quendaro Messenger not available", true));

    const Picture menu = qxtest::ReadShot(shots + "menu.png");
    EXPECT_TRUE(reads(menu, kCancelX, kMenuButtonY, kCancelX + 60, kMenuButtonY + 24, "CANCEL"));
    EXPECT_TRUE(reads(menu, kOkX, kMenuButtonY, kOkX + 60, kMenuButtonY + 24, "OK"));
    const char* entries[] = {"To the pond", "Up the hill", "Into the house"};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(reads(menu, kMenuX + 48, kEntryY + 19 * i, kMenuX + 390, kEntryY + 19 * i + 17, entries[i], true));
    // The box: 203 x 121 about the middle of the play window, its text band (44, 44) .. (159, 77) in
    // lines of 13 rows, its OK below the band.
    const Picture none = qxtest::ReadShot(shots + "menu-none.png");
    constexpr int kBoxX = 320 - 101, kBoxY = 240 - 60;
    EXPECT_TRUE(reads(none, kBoxX + 44, kBoxY + 44, kBoxX + 159, kBoxY + 57, "Must choose one to", true));
    EXPECT_TRUE(reads(none, kBoxX + 44, kBoxY + 57, kBoxX + 159, kBoxY + 70, "continue.", true));
    EXPECT_TRUE(reads(none, kBoxX + 71, kBoxY + 77, kBoxX + 131, kBoxY + 99, "OK"));

    // The query at (121, 102): its hint in the rows above its field, whose top is y 130.
    const Picture query = qxtest::ReadShot(shots + "query.png");
    EXPECT_TRUE(reads(query, 121 + 58, 102 + 105, 121 + 300, 102 + 130, "At most 20 letters.", true));

    std::vector<std::string> answers;
    for (const Bytes& p : demo.shard.Game().ReceivedPackets()) {
        if (p.size() >= 9 && p[0] == 0x7D) answers.push_back("choice " + std::to_string(ReadBE16(p.data() + 7)));
        if (p.size() > 12 && p[0] == 0xAC) {
            std::string text;
            for (std::size_t i = 12; i < p.size() && p[i]; ++i) text.push_back(static_cast<char>(p[i]));
            answers.push_back("answer " + std::to_string(p[9]) + " " + text);
        }
    }
    EXPECT_EQ(answers, (std::vector<std::string>{"choice 1", "answer 1 Dobbin"}));
}

} // namespace
