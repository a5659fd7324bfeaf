// The README's run as a newcomer plays it: the demo install on the test shard, through the intro,
// the log-in, the world and its windows, a death and the way back, and the log-out. The client's
// log holds no error, and the player is drawn in every frame while it stands still.
#include "support/ClientLogin.h"
#include "support/LoopbackListener.h"
#include "support/TestEnvironment.h"

#include "core/ByteOrder.h"
#include "fixtures/DemoInstall.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qxtest::Bytes;

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

// A shot of the headless backend: a PNG of stored deflate blocks, rows with filter byte 0.
Picture readShot(const std::string& path) {
    const std::string png = qxtest::ReadFile(path);
    Picture p;
    std::string z;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = ReadBE32(reinterpret_cast<const std::uint8_t*>(png.data() + at));
        const std::string type = png.substr(at + 4, 4);
        const auto* body = reinterpret_cast<const std::uint8_t*>(png.data() + at + 8);
        if (type == "IHDR") {
            p.width = static_cast<int>(ReadBE32(body));
            p.height = static_cast<int>(ReadBE32(body + 4));
        } else if (type == "IDAT") {
            z += png.substr(at + 8, length);
        }
        at += 12 + length;
    }
    std::string raw;
    for (std::size_t at = 2; at + 5 <= z.size();) {
        const std::size_t n = static_cast<std::uint8_t>(z[at + 1]) | static_cast<std::uint8_t>(z[at + 2]) << 8;
        raw += z.substr(at + 5, n);
        if (z[at] & 1) break;
        at += 5 + n;
    }
    const std::size_t row = static_cast<std::size_t>(p.width) * 3 + 1;
    if (raw.size() < row * static_cast<std::size_t>(p.height)) return {};
    for (int y = 0; y < p.height; ++y)
        p.rgb.insert(p.rgb.end(), raw.begin() + static_cast<long>(y * row + 1), raw.begin() + static_cast<long>((y + 1) * row));
    return p;
}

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

class Script {
public:
    // A line at the script's clock, ms after the line before.
    Script& at(int afterMs, const std::string& line) {
        t_ += afterMs;
        lines_.push_back(std::to_string(t_) + " " + line);
        return *this;
    }
    Script& click(int afterMs, int x, int y, const char* verb = "click") {
        return at(afterMs, std::string(verb) + " " + std::to_string(x) + " " + std::to_string(y));
    }
    Script& doubleClick(int afterMs, int x, int y) { return click(afterMs, x, y).click(0, x, y); }
    Script& say(int afterMs, const std::string& text) { return at(afterMs, "text " + text).at(100, "key 13"); }
    const std::vector<std::string>& lines() const { return lines_; }
    int now() const { return t_; }

private:
    int t_ = 0;
    std::vector<std::string> lines_;
};

// The player stands in the middle of the 640 x 480 play window, its figure 60 pixels over its
// tile's point; the shard's paperdoll window stands at (380, 0) with its buttons at x 185.
constexpr int kPlayerX = 319, kPlayerY = 242;
constexpr int kDollButtonX = 380 + 215;
constexpr int kLogOutY = 109, kJournalY = 135, kSkillsY = 162, kStatusY = 244;
// Yes of the log-out question.
constexpr int kYesX = 351, kYesY = 270;

TEST(DemoTour, TheReadmesTourLogsNoErrorAndThePlayerStaysDrawn) {
    qxtest::LoginShard shard;
    const std::string folder = qxtest::MakeTempDir("demo-tour");
    const auto install = qxfix::WriteDemoInstall(folder, "127.0.0.1," + std::to_string(shard.Login().Port()));
    std::filesystem::copy_file(QX_TRANSLATOR_EXE, install.folder + "TranServ.exe");
    {
        // A translation port of its own: another test's translator may listen on the default one.
        std::string cfg = qxtest::ReadFile(install.folder + "qx.cfg");
        cfg += "TranslationServerIPAddress=127.0.0.1," +
               std::to_string(qxtest::LoopbackListener(0x7F000001).Port()) + "\r\n";
        ASSERT_TRUE(qxtest::WriteFile(install.folder + "qx.cfg", cfg));
    }
    qxtest::ClientRunOptions run;
    run.installFolder = install.folder;
    run.registryFile = install.registryFile;
    qxtest::RenewShardNotes(shard, run);
    // QX_TOUR_SHOTS=<folder> keeps the tour's frames there.
    const char* keep = std::getenv("QX_TOUR_SHOTS");
    const std::string shots = (keep && *keep ? std::string(keep) : qxtest::MakeTempDir("demo-tour-shots")) + "/";

    Script s;
    // The intro's two movies, each skipped with a key; then the log-in, the shard and "Hero".
    s.at(300, "frame").at(200, "key 27").at(300, "frame").at(200, "key 27").at(300, "frame");
    s.at(300, "frame").click(0, 340, 355).at(0, "frame").at(50, "text player").at(50, "key 9").at(0, "frame");
    s.at(50, "text secret").click(50, 620, 455).at(500, "await sent-a8").at(0, "frame").click(500, 170, 410);
    s.at(500, "await sent-a9").at(0, "frame").click(500, 350, 165).click(200, 621, 456);
    s.at(200, "await sent-3a").at(0, "frame").at(0, "shot " + shots + "world.png");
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
    s.say(200, "die").at(0, "await got-2c").at(0, "frame").at(500, "frame").at(0, "shot " + shots + "ghost.png");
    s.at(0, "await sent-2c-2").at(0, "frame").at(300, "frame").at(0, "shot " + shots + "revived.png");
    s.doubleClick(300, kPlayerX, kPlayerY - 40).at(1000, "frame").at(0, "shot " + shots + "paperdoll-again.png");
    s.click(300, kDollButtonX, kLogOutY).at(300, "frame").click(0, kYesX, kYesY).at(1000, "frame");
    s.at(0, "shot " + shots + "main-menu.png").at(300, "close");
    run.script = s.lines();

    const auto result = qxtest::RunClient(run);
    EXPECT_EQ(result.exitCode, 0);
    const std::string log = result.log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(errorLines(log), std::vector<std::string>{}) << shots;
    for (const std::string& sample : samples) {
        const Picture p = readShot(sample);
        ASSERT_EQ(p.width, 640) << sample;
        EXPECT_GE(skinPixels(p, kPlayerX - 24, kPlayerY - 70, kPlayerX + 24, kPlayerY), 40) << sample;
    }
    // The ghost sees the world grey, the revived player in its colours again, and can go on: the
    // paperdoll is asked for again (the game view takes double clicks) and the log-out is done.
    EXPECT_LT(greenShare(readShot(shots + "ghost.png")), 0.01);
    EXPECT_GT(greenShare(readShot(shots + "revived.png")), 0.3);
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

} // namespace
