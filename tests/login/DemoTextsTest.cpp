// The demo install's texts in the README's run: labels and their values stand on one line, the
// board message's buttons carry their words, text on paper reads in its dark ink, and party lines,
// system lines and the player's own speech each have a colour of their own that reads where it is
// shown.
#include "support/ClientLogin.h"
#include "support/HeadlessScript.h"
#include "support/HeadlessShot.h"
#include "support/TestEnvironment.h"

#include "fixtures/ArtCaption.h"
#include "fixtures/ArtWriter.h"
#include "fixtures/DemoInstall.h"
#include "fixtures/StatusArt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>
#include <string>
#include <vector>

namespace {

using Picture = qxtest::Shot;

qxfix::ReadCaptionResult read(const Picture& p, int left, int top, int right, int bottom, std::uint16_t ink,
                              int space = 4) {
    return qxfix::ReadCaption([&p](int x, int y) { return p.At(x, y); }, left, top, right, bottom, ink, 1, space);
}

// The colour a text of the generated fonts takes in a hue of the install: its ink's red is 28.
std::uint16_t textColour(int hue) { return qxfix::DemoHues().at(static_cast<std::size_t>(hue - 1)).colors[28]; }

int luma(std::uint16_t c) { return 3 * ((c >> 10) & 31) + 6 * ((c >> 5) & 31) + (c & 31); }

using qxtest::Script;

// The player's figure in the middle of the play window; the board two tiles west and two north of
// it, its first subject line, and the paperdoll's status button.
constexpr int kPlayerX = 319, kPlayerY = 202, kBoardX = 319, kBoardY = 150, kFirstLineX = 300, kFirstLineY = 231;
constexpr int kStatusButtonX = 595, kStatusButtonY = 244, kSkillsButtonY = 161;
// The book two tiles south of the player.
constexpr int kBookX = 275, kBookY = 290;
// Where the board's message window opens.
constexpr int kMessageX = 0, kMessageY = 0;

// The status window's top left, found by its two value boxes, whose tops start at (82, 40) and
// (169, 40); (-1, -1) when it is not shown.
std::pair<int, int> statusWindow(const Picture& p) {
    const std::uint16_t box = qxfix::status::kDemoValueBoxColour;
    for (int y = 1; y < p.height; ++y)
        for (int x = 1; x < p.width; ++x)
            if (p.At(x, y) == box && p.At(x - 1, y) != box && p.At(x, y - 1) != box && p.At(x + 87, y) == box &&
                p.At(x + 86, y) != box && p.At(x + 57, y + 87) == box && p.At(x + 58, y) != box)
                return {x - 82, y - 40};
    return {-1, -1};
}

TEST(DemoTexts, LabelsMeetTheirValuesAndEachKindOfLineHasAColourThatReads) {
    qxtest::LoginShard shard;
    const auto install =
        qxfix::WriteDemoInstall(qxtest::MakeTempDir("demo-texts"), "127.0.0.1," + std::to_string(shard.Login().Port()));
    qxtest::ClientRunOptions run;
    run.installFolder = install.folder;
    run.registryFile = install.registryFile;
    qxtest::RenewShardNotes(shard, run);
    // Its frames go to QX_TOUR_SHOTS=<folder> when that is set.
    const char* keep = std::getenv("QX_TOUR_SHOTS");
    const std::string shots = (keep && *keep ? std::string(keep) : qxtest::MakeTempDir("demo-texts-shots")) + "/";

    Script s;
    s.at(300, "frame").at(200, "key 27").at(300, "frame").at(200, "key 27").at(300, "frame");
    s.at(300, "frame").click(0, 340, 355).at(0, "frame").at(50, "text player").at(50, "key 9").at(0, "frame");
    s.at(50, "text secret").click(50, 620, 455).at(500, "await sent-a8").at(0, "frame").click(500, 170, 410);
    s.at(500, "await sent-a9").at(0, "frame").click(500, 350, 165).click(200, 621, 456);
    s.at(200, "await sent-3a").at(0, "frame").click(300, 460, 300, "rclick").at(300, "frame");
    // A party with the guard, whose greeting is a party line; a cancelled target a system line.
    s.say(300, "party").at(0, "await sent-bf-1").at(300, "frame").say(300, "/accept").at(0, "await sent-bf-3");
    s.at(300, "frame").say(300, "target").at(0, "await sent-6c").at(300, "frame").at(300, "key 27");
    s.at(0, "await got-6c").at(800, "frame").at(0, "shot " + shots + "lines.png");
    // The party chat window (Alt+P) with a line of the player's.
    s.at(300, "keydown 18").at(50, "key 80").at(50, "keyup 18").at(1000, "frame").say(300, "/hello all");
    s.at(0, "await sent-bf-4").at(300, "frame").at(0, "shot " + shots + "party-chat.png");
    s.click(0, 100, 40, "rclick").at(300, "frame");
    // The board (its four messages' summaries asked for and sent) and its first message.
    s.doubleClick(300, kBoardX, kBoardY).at(0, "await got-71-4").at(300, "frame");
    s.doubleClick(300, kFirstLineX, kFirstLineY).at(0, "await got-71-5").at(300, "frame");
    s.at(0, "shot " + shots + "message.png");
    s.click(0, kMessageX + 100, kMessageY + 100, "rclick").click(300, 320, 300, "rclick").at(300, "frame");
    // The paperdoll's status window.
    s.doubleClick(300, kPlayerX, kPlayerY).at(0, "await got-06-2").at(300, "frame");
    s.click(300, kStatusButtonX, kStatusButtonY).at(1000, "frame").at(0, "shot " + shots + "status.png");
    // The book on the ground, then the skills window.
    s.doubleClick(300, kBookX, kBookY).at(0, "await got-06-3").at(300, "frame").at(0, "shot " + shots + "book.png");
    s.click(300, 100, 100, "rclick").at(300, "frame");
    s.click(300, kStatusButtonX, kSkillsButtonY).at(0, "await sent-3a-2").at(300, "frame");
    s.at(0, "shot " + shots + "skills.png").at(300, "close");
    run.script = s.lines();
    const auto result = qxtest::RunClient(run);
    ASSERT_EQ(result.exitCode, 0);

    // Status: each caption of the art stands level with its value, left of the value's box.
    const Picture status = qxtest::ReadShot(shots + "status.png");
    ASSERT_EQ(status.width, 640);
    const std::uint16_t valueInk = textColour(902), captionInk = qxfix::rgb(6, 4, 2);
    const struct {
        const char *caption, *value;
        int captionX, valueX, top; // window coordinates; the value's line top
    } rows[] = {{"Strength", "50", 0, 82, 62}, {"Intelligence", "30", 0, 82, 86}, {"Hits", "60/60", 140, 169, 62}};
    const auto [statusX, statusY] = statusWindow(status);
    ASSERT_GE(statusX, 0) << "the status window is shown";
    EXPECT_LE(statusX + 264, 640);
    EXPECT_LE(statusY + 140, 480);
    for (const auto& r : rows) {
        const int x = statusX, y = statusY + r.top;
        // From 2 rows into the line: the line above reaches it with its descenders.
        const auto caption = read(status, x + r.captionX, y + 2, x + r.valueX, y + 13, captionInk);
        const auto value = read(status, x + r.valueX, y + 2, x + r.valueX + 56, y + 13, valueInk);
        EXPECT_EQ(caption.text, r.caption);
        EXPECT_EQ(value.text, r.value);
        EXPECT_EQ(caption.top, value.top) << r.caption;
        EXPECT_LT(caption.right, x + r.valueX) << r.caption << " keeps clear of its box";
    }

    // The board's message: its labels level with their values, its reply button with its word.
    const Picture message = qxtest::ReadShot(shots + "message.png");
    const std::uint16_t labelInk = qxfix::rgb(28, 5, 3); // font 6's ink, drawn unhued
    for (const auto& [label, value, top] : {std::tuple{"Author:", "Aldric", 40}, std::tuple{"Time:", "Day 3, morning", 56}}) {
        const auto l = read(message, kMessageX + 30, kMessageY + top, kMessageX + 30 + qxfix::CaptionWidth(label) + 2,
                            kMessageY + top + 18, labelInk);
        EXPECT_EQ(l.text, label);
        const auto v = read(message, l.right + 1, kMessageY + top, kMessageX + 245, kMessageY + top + 18, textColour(902));
        EXPECT_EQ(v.text, value);
        EXPECT_EQ(l.top, v.top) << label;
    }
    const auto reply = read(message, kMessageX + 37, kMessageY + 250, kMessageX + 37 + 40, kMessageY + 290,
                            qxfix::CaptionInk{}.ink);
    EXPECT_EQ(reply.text, "Reply");

    // Words in hue 902 on paper: the message's body, the book's labels, the skills window's check
    // box; each reads in its dark ink on a light paper.
    const Picture book = qxtest::ReadShot(shots + "book.png"), skills = qxtest::ReadShot(shots + "skills.png");
    const struct {
        const Picture* shot;
        const char* words;
        int left, top, right, bottom, paperX, paperY, space; // font 1 has wide blanks
    } onPaper[] = {{&message, "A grey cat, answers to Moss.", 26, 114, 245, 132, 200, 125, 4},
                   {&book, "TITLE", 26, 26, 200, 50, 150, 40, 4},
                   {&book, "by", 26, 124, 200, 150, 150, 140, 4},
                   {&skills, "Show Real", 318, 132, 440, 154, 420, 142, 6}};
    const std::uint16_t ink = textColour(902);
    for (const auto& w : onPaper) {
        EXPECT_EQ(read(*w.shot, w.left, w.top, w.right, w.bottom, ink, w.space).text, w.words);
        EXPECT_GT(luma(w.shot->At(w.paperX, w.paperY)) - luma(ink), 80) << w.words << " stands out of its paper";
    }

    // Lines: the party line (a UTF-16 bark, in colour 30 of its hue) and the system line (font 3's
    // grey ink, unhued) at the foot of the game view are told apart; the player's own lines in the
    // journal stand out of its paper.
    const Picture lines = qxtest::ReadShot(shots + "lines.png");
    const std::uint16_t partyInk = qxfix::DemoHues().at(1023 - 1).colors[30], systemInk = 0x739C;
    EXPECT_GT(read(lines, 0, 380, 320, 440, partyInk).right, 200) << "the party line in the party colour";
    EXPECT_GT(read(lines, 0, 380, 320, 440, systemInk).right, 150) << "the system line";
    EXPECT_GT(std::abs(luma(partyInk) - luma(systemInk)) + std::abs(((partyInk >> 0) & 31) - (systemInk & 31)), 40);
    const std::uint16_t speech = textColour(690), paper = lines.At(500, 250);
    EXPECT_GT(read(lines, 360, 90, 616, 220, speech).right, 0) << "the player's lines in the journal";
    EXPECT_GT(luma(paper) - luma(speech), 80) << "the player's speech reads on the journal's paper";

    // The party chat window takes the party number as its lines' colour: it reads on the black.
    const Picture chat = qxtest::ReadShot(shots + "party-chat.png");
    EXPECT_GT(read(chat, 20, 70, 190, 95, 0x03FF).right, 100) << "the player's line in the party chat";
    EXPECT_GT(luma(0x03FF) - luma(chat.At(150, 50)), 80) << "the party chat's lines stand out of its ground";
}

} // namespace
