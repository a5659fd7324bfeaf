// The README's `dye` on the demo install: the shard's colour request (0x95) shows the picker in the
// middle of the 640 x 480 screen with its title, grid and OK button; a cell clicked and OK send the
// hue back to the shard, and the picker is gone.
#include "core/ByteOrder.h"
#include "fixtures/ArtCaption.h"
#include "fixtures/ArtWriter.h"
#include "fixtures/DemoInstall.h"
#include "fixtures/HuePickerArt.h"
#include "support/ClientLogin.h"
#include "support/HeadlessShot.h"
#include "support/ShardChoices.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using qxtest::Bytes;

constexpr int kScreenWidth = 640, kScreenHeight = 480;
// The picker stands centred; its grid of 8 x 8 cells begins at (34, 34), its OK button at (208, 138).
constexpr int kLeft = (kScreenWidth - qxfix::kHuePickerWidth) / 2, kTop = (kScreenHeight - qxfix::kHuePickerHeight) / 2;
constexpr int kRow = 7, kColumn = 3, kShade = 1;

std::string readWords(const qxtest::Shot& shot, int left, int top, int right, int bottom, std::uint16_t ink) {
    return qxfix::ReadCaption([&shot](int x, int y) { return shot.At(x, y); }, left, top, right, bottom, ink).text;
}

std::string title(const qxtest::Shot& shot) {
    return readWords(shot, kLeft + 2, kTop + 2, kLeft + qxfix::kHuePickerWidth - 2, kTop + 30, qxfix::rgb(6, 4, 2));
}

TEST(DemoColourPicker, TheDyeRequestShowsThePickerAndOkSendsTheHueChosen) {
    qxtest::LoginShard shard;
    const std::string folder = qxtest::MakeTempDir("demo-dye");
    const auto install = qxfix::WriteDemoInstall(folder, "127.0.0.1," + std::to_string(shard.Login().Port()));
    qxtest::ClientRunOptions run;
    run.installFolder = install.folder;
    run.registryFile = install.registryFile;
    qxtest::RenewShardNotes(shard, run);
    const std::string shots = qxtest::MakeTempDir("demo-dye-shots") + "/";

    // The intro's two movies skipped, then the log-in as in the README's run; the tip window goes.
    std::vector<std::string> lines = {"frame", "key 27", "frame", "key 27", "frame", "frame", "click 340 355",
                                      "frame", "text player", "key 9", "frame", "text secret", "click 620 455",
                                      "await sent-a8", "frame", "click 170 410", "await sent-a9", "frame",
                                      "click 350 165", "click 621 456", "await sent-3a", "frame", "rclick 460 300",
                                      "frame", "text dye", "key 13", "await sent-95", "frame",
                                      "shot " + shots + "picker.png"};
    const int cellX = kLeft + 34 + 8 * kColumn + 4, cellY = kTop + 34 + 8 * kRow + 4;
    for (const std::string& line :
         {"click " + std::to_string(cellX) + " " + std::to_string(cellY), std::string("frame"),
          "click " + std::to_string(kLeft + 208 + qxfix::kHuePickerOkWidth / 2) + " " +
              std::to_string(kTop + 138 + qxfix::kHuePickerOkHeight / 2),
          std::string("await got-95"), std::string("frame"), "shot " + shots + "answered.png", std::string("close")})
        lines.push_back(line);
    for (std::size_t i = 0; i < lines.size(); ++i) run.script.push_back(std::to_string(300 * (i + 1)) + " " + lines[i]);
    const auto result = qxtest::RunClient(run);
    EXPECT_EQ(result.exitCode, 0);

    const qxtest::Shot picker = qxtest::ReadShot(shots + "picker.png");
    ASSERT_EQ(picker.width, kScreenWidth);
    ASSERT_EQ(picker.height, kScreenHeight);
    // The whole frame on the screen: its rim at all four corners.
    const std::uint16_t rim = picker.At(kLeft, kTop);
    EXPECT_EQ(rim, qxfix::rgb(6, 4, 2));
    EXPECT_EQ(picker.At(kLeft + qxfix::kHuePickerWidth - 1, kTop), rim);
    EXPECT_EQ(picker.At(kLeft, kTop + qxfix::kHuePickerHeight - 1), rim);
    EXPECT_EQ(picker.At(kLeft + qxfix::kHuePickerWidth - 1, kTop + qxfix::kHuePickerHeight - 1), rim);
    EXPECT_EQ(title(picker), qxfix::kHuePickerTitle);
    EXPECT_EQ(readWords(picker, kLeft + 208, kTop + 138, kLeft + 208 + qxfix::kHuePickerOkWidth,
                        kTop + 138 + qxfix::kHuePickerOkHeight, qxfix::CaptionInk{}.ink),
              "OK");
    // The grid shows the hues' colours, a cell of each.
    std::set<std::uint16_t> colours;
    for (int y = kTop + 34; y <= kTop + 113; y += 8)
        for (int x = kLeft + 34; x <= kLeft + 193; x += 8) colours.insert(picker.At(x + 1, y + 1));
    EXPECT_GT(colours.size(), 20u);

    EXPECT_NE(title(qxtest::ReadShot(shots + "answered.png")), qxfix::kHuePickerTitle) << "the picker has closed";
    std::vector<Bytes> answers;
    for (const Bytes& p : shard.Game().ReceivedPackets())
        if (!p.empty() && p[0] == 0x95) answers.push_back(p);
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_EQ(answers[0].size(), 9u);
    EXPECT_EQ(ReadBE32(answers[0].data() + 1), qxtest::kDyeTubSerial);
    EXPECT_EQ(ReadBE16(answers[0].data() + 5), 0x0FAB);
    EXPECT_EQ(ReadBE16(answers[0].data() + 7), kRow * 100 + kColumn * 5 + kShade + 2);
}

} // namespace
