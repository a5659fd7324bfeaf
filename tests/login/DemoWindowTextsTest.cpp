// Every text of the README's run, as the client draws it: the demo install on the test shard,
// through the front end's screens and the windows a player opens in the world. The client's text
// recorder tells what each shot shows; each text must stand out of what lies around its glyphs, lie
// inside its window and the game window, over no other text of its window and uncovered by its
// window's own drawing, and art that carries words shows only in the windows that mean them.
#include "support/ClientLogin.h"
#include "support/HeadlessScript.h"
#include "support/HeadlessShot.h"
#include "support/LoopbackListener.h"
#include "support/ShotTexts.h"
#include "support/TestEnvironment.h"

#include "fixtures/DemoInstall.h"
#include "fixtures/HuePickerArt.h"
#include "fixtures/WorldWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qxtest::Box;
using qxtest::DrawnText;
using qxtest::DrawnWindow;
using qxtest::Script;
using qxtest::Shot;
using qxtest::ShotTexts;

// Brightness of a 15-bit colour, 0 to 255.
double luma(std::uint16_t c) {
    const auto widen = [](int v) { return v << 3 | v >> 2; };
    return 0.299 * widen(c >> 10 & 31) + 0.587 * widen(c >> 5 & 31) + 0.114 * widen(c & 31);
}

// The brightness between a text's ink (its most common colour) and the middle of what lies around
// its glyphs, a pixel out.
double contrast(const Shot& shot, const DrawnText& t, std::string* detail = nullptr) {
    std::set<std::pair<int, int>> glyph(t.points.begin(), t.points.end());
    std::map<std::uint16_t, int> inks;
    for (const auto& [x, y] : t.points) ++inks[shot.At(x, y)];
    std::uint16_t ink = 0;
    int most = 0;
    for (const auto& [c, n] : inks)
        if (n > most) ink = c, most = n;
    std::vector<double> around;
    std::set<std::pair<int, int>> seen;
    for (const auto& [x, y] : t.points)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const std::pair p{x + dx, y + dy};
                if (p.first < 0 || p.second < 0 || p.first >= shot.width || p.second >= shot.height) continue;
                if (glyph.count(p) || !seen.insert(p).second) continue;
                around.push_back(luma(shot.At(p.first, p.second)));
            }
    if (around.empty()) return 255;
    std::nth_element(around.begin(), around.begin() + static_cast<std::ptrdiff_t>(around.size() / 2), around.end());
    if (detail) {
        char d[64];
        std::snprintf(d, sizeof d, " (ink %d,%d,%d luma %d, around %d)", ink >> 10 & 31, ink >> 5 & 31, ink & 31,
                      static_cast<int>(luma(ink)), static_cast<int>(around[around.size() / 2]));
        *detail = d;
    }
    return std::abs(luma(ink) - around[around.size() / 2]);
}

// Texts that can be read only with difficulty: less brightness apart than this (0 to 255) from
// what lies around them.
constexpr double kLeastContrast = 60;

// A shot of the tour and the window it is taken for, which must show a text there.
struct Stop {
    std::string shot, window;
};

// A fault found: in which window, of which text (empty for the window itself), what it is, and
// where it was seen.
struct Finding {
    std::string window, text, kind, where;
    std::string Key() const { return window + ": " + (text.empty() ? "" : text + " ") + kind; }
};

// The pixels a pixel out of a text's glyphs.
std::vector<std::uint16_t> ring(const Shot& shot, const DrawnText& t) {
    std::set<std::pair<int, int>> glyph(t.points.begin(), t.points.end()), seen;
    std::vector<std::uint16_t> out;
    for (const auto& [x, y] : t.points)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const std::pair p{x + dx, y + dy};
                if (p.first < 0 || p.second < 0 || p.first >= shot.width || p.second >= shot.height) continue;
                if (!glyph.count(p) && seen.insert(p).second) out.push_back(shot.At(p.first, p.second));
            }
    return out;
}

// The ground or wall of the world under an overhead text that reads least: its ink against the middle
// of what lies around its glyphs, with the world's pixels there (all but the text's own outline) put
// in each colour of the ground and the walls in turn, and by how much. No name when it reads over
// every one.
std::pair<std::string, int> faintestGround(const Shot& shot, const DrawnText& t, std::uint16_t ink) {
    constexpr std::uint16_t kOutline = 1;
    const std::vector<std::uint16_t> around = ring(shot, t);
    std::pair<std::string, int> worst;
    if (around.empty()) return worst;
    double least = kLeastContrast;
    for (const auto& g : qxfix::world::kGroundAndWallColours)
        for (const std::uint16_t c : {g.colour, static_cast<std::uint16_t>(g.colour + 0x0842)}) {
            std::vector<double> lumas;
            for (const std::uint16_t p : around) lumas.push_back(luma(p == kOutline ? p : c));
            std::nth_element(lumas.begin(), lumas.begin() + static_cast<std::ptrdiff_t>(lumas.size() / 2), lumas.end());
            const double contrast = std::abs(luma(ink) - lumas[lumas.size() / 2]);
            if (contrast < least) least = contrast, worst = {g.name, static_cast<int>(contrast)};
        }
    return worst;
}

std::string quoted(const DrawnText& t) { return t.art ? "art " + std::to_string(t.font) : "\"" + t.text + "\""; }

std::vector<Finding> findings(const std::string& name, const Shot& shot, const ShotTexts& s,
                              const std::map<int, qxfix::ArtWords>& words, std::vector<std::string>& log) {
    std::vector<Finding> out;
    const Box screen{0, 0, s.width, s.height};
    for (const DrawnWindow& w : s.windows)
        if (!w.box.Inside(screen) && w.name != "GameAreaEdgeGump" &&
            std::any_of(s.texts.begin(), s.texts.end(), [&](const DrawnText& t) { return !t.art && s.WindowOf(t) == &w; }))
            out.push_back({w.name, "", "lies past the game window's edge", name});
    for (const DrawnText& t : s.texts) {
        const DrawnWindow* w = s.WindowOf(t);
        const std::string window = w ? w->name : "no window";
        const std::string at = name + " (" + std::to_string(t.box.left) + ", " + std::to_string(t.box.top) + ")";
        const auto found = [&](const std::string& what, const std::string& detail = "") {
            out.push_back({window, quoted(t), what, at + detail});
        };
        if (t.art) {
            const auto worded = words.find(t.font);
            if (worded == words.end() || !w) continue;
            const auto& meant = worded->second.windows;
            if (std::find(meant.begin(), meant.end(), window) == meant.end())
                found("shows words of another window", " \"" + worded->second.words + "\"");
            continue;
        }
        if (t.text.find_first_not_of(" _") == std::string::npos) continue; // a caret or blanks
        std::string detail;
        const double c = contrast(shot, t, &detail);
        log.push_back(window + ": " + quoted(t) + " contrast " + std::to_string(static_cast<int>(c)) + detail + " in " + at);
        if (c < kLeastContrast) found("is faint", " by " + std::to_string(static_cast<int>(c)) + detail);
        // A window's texts keep a margin from its edge; a bark is its text alone.
        const bool bark = window.find("bark") != std::string::npos;
        // Over its speaker (the message area's lines start at the play window's left edge) a text
        // may stand over any ground or wall of the world.
        if (bark && w && w->box.left > 0 && !t.points.empty()) {
            std::map<std::uint16_t, int> inks;
            for (const auto& [x, y] : t.points) ++inks[shot.At(x, y)];
            const auto ink = std::max_element(inks.begin(), inks.end(),
                                              [](const auto& a, const auto& b) { return a.second < b.second; });
            const auto [ground, by] = faintestGround(shot, t, ink->first);
            if (!ground.empty()) found("is faint over the world's " + ground, " by " + std::to_string(by));
        }
        const Box inner = w ? Box{w->box.left + 2, w->box.top + 2, w->box.right - 2, w->box.bottom - 2} : screen;
        if (w && !t.box.Inside(bark ? w->box : inner)) found("meets its window's edge");
        if (!t.box.Inside(screen) || t.placed < t.drawn)
            found("is cut", " " + std::to_string(t.placed) + " of " + std::to_string(t.drawn) + " pixels");
        if (t.hiddenBySelf > 0) found("is covered by its own window", " " + std::to_string(t.hiddenBySelf) + " pixels");
        for (const DrawnText& u : s.texts)
            if (&u < &t && !u.art && u.window == t.window && u.box.Meets(t.box) &&
                u.text.find_first_not_of(" _") != std::string::npos)
                found("lies over " + quoted(u));
    }
    return out;
}

// What the windows draw so by design: a kind of finding for every text of a window, or one text.
struct AsDrawn {
    std::string window, text, kind, why;
    bool Covers(const Finding& f) const {
        return f.window == window && f.kind == kind && (text.empty() || f.text == text);
    }
};
const AsDrawn kAsDrawn[] = {
    {"sign gump", "", "meets its window's edge",
     "a sign's text starts at the left and top of its art's container area, {0, 0, 200, 200} for a sign"},
    {"ListBoxControl gump", "", "meets its window's edge", "the drop-down list draws its rows from its left edge"},
    {"message list gump", "", "lies past the game window's edge",
     "the messages window opens at (120, 90), 400 x 400, where no desktop place is kept"},
    {"bark gump", "\"[System]: Gump reply: button 1, switches 10, entry \"Your\"", "is faint",
     "a bark that a bark in front of it overlaps is blended half and half with what lies under it"},
};

// The intro's two movies, each skipped with a key; then the log-in.
void logIn(Script& s, const std::string& shots, const std::string& account) {
    s.at(300, "frame").at(200, "key 27").at(300, "frame").at(200, "key 27").at(300, "frame");
    s.at(300, "frame").at(0, "shot " + shots + "main-menu.png");
    s.click(0, 340, 355).at(0, "frame").at(50, "text " + account).at(50, "key 9").at(0, "frame");
    s.at(50, "text secret").at(0, "frame").at(0, "shot " + shots + "login.png").click(50, 620, 455);
    s.at(500, "await sent-a8").at(0, "frame").at(0, "shot " + shots + "shards.png").click(300, 170, 410);
    s.at(500, "await sent-a9").at(0, "frame").at(0, "shot " + shots + "characters.png");
}

TEST(DemoWindowTexts, EveryTextOfTheReadmesRunReadsInItsWindow) {
    qxtest::LoginShard shard;
    const auto install =
        qxfix::WriteDemoInstall(qxtest::MakeTempDir("demo-window-texts"), "127.0.0.1," + std::to_string(shard.Login().Port()));
    std::filesystem::copy_file(QX_TRANSLATOR_EXE, install.folder + "TranServ.exe");
    std::string cfg = qxtest::ReadFile(install.folder + "qx.cfg");
    cfg += "TranslationServerIPAddress=127.0.0.1," + std::to_string(qxtest::LoopbackListener(0x7F000001).Port()) + "\r\n";
    // The guard's pop-up help comes at the shortest hover the client allows.
    cfg += "PopupHelpPreDelay=100\r\n";
    ASSERT_TRUE(qxtest::WriteFile(install.folder + "qx.cfg", cfg));
    qxtest::ClientRunOptions run;
    run.installFolder = install.folder;
    run.registryFile = install.registryFile;
    qxtest::RenewShardNotes(shard, run);
    std::string art;
    for (const auto& [id, w] : install.gumpArtWords) art += (art.empty() ? "" : ",") + std::to_string(id);
    run.env.push_back({"QX_TEXT_RECORD", art.empty() ? "1" : art});
    const char* keep = std::getenv("QX_TOUR_SHOTS");
    const std::string shots = (keep && *keep ? std::string(keep) : qxtest::MakeTempDir("demo-window-texts-shots")) + "/";

    std::vector<Stop> stops = {{"main-menu.png", "MainMenu gump"},
                               {"login.png", "MainMenu gump"},
                               {"shards.png", "shard gump"},
                               {"characters.png", "Login gump"}};
    // Shots whose window must show this text.
    std::map<std::string, std::string> named;
    Script s;
    logIn(s, shots, "fighter");
    // Character creation: the profession screen, the appearance screen and the start-city map.
    s.click(300, 273, 361).at(300, "frame").at(0, "shot " + shots + "professions.png");
    stops.push_back({"professions.png", "Profession gump"});
    // The advanced choice, up again, the fighters and the knight among them.
    s.click(40, 538, 366).at(0, "frame").at(0, "shot " + shots + "professions-advanced.png");
    stops.push_back({"professions-advanced.png", "Profession gump"});
    s.click(40, 403, 268).at(0, "frame").at(0, "shot " + shots + "professions-skills.png");
    stops.push_back({"professions-skills.png", "Profession gump"});
    s.click(40, 212, 368).at(0, "frame").click(40, 538, 128).at(0, "frame").click(40, 538, 128).at(0, "frame");
    s.at(0, "shot " + shots + "professions-knight.png");
    stops.push_back({"professions-knight.png", "Profession gump"});
    s.click(40, 621, 456).at(0, "frame").click(40, 350, 81).at(0, "frame").at(40, "text Rowena").at(0, "frame");
    s.at(0, "shot " + shots + "appearance.png");
    stops.push_back({"appearance.png", "CharCreation gump"});
    s.click(40, 528, 146).at(0, "frame").at(0, "shot " + shots + "appearance-picker.png");
    stops.push_back({"appearance-picker.png", "CharCreation gump"});
    // A colour taken; the sex switched, the caption under the pants' place says "Skirt Color", lit
    // under the mouse.
    s.click(40, 540, 200).at(0, "frame").click(40, 330, 428).at(0, "frame").at(40, "move 555 250").at(0, "frame");
    s.at(40, "frame").at(0, "shot " + shots + "appearance-skirt.png");
    stops.push_back({"appearance-skirt.png", "CharCreation gump"});
    s.click(40, 330, 428).at(0, "frame").click(40, 621, 456).at(0, "frame").at(0, "shot " + shots + "cities.png");
    stops.push_back({"cities.png", "map gump"});
    // Back to the list, and into the world as Hero.
    for (int screen = 0; screen < 3; ++screen) s.click(40, 597, 456).at(0, "frame");
    s.click(300, 350, 165).click(200, 621, 456).at(200, "await sent-3a").at(0, "frame");
    s.at(300, "frame").at(0, "shot " + shots + "world.png");
    stops.push_back({"world.png", "tips gump"});
    const auto shot = [&](const std::string& file, const std::string& window) {
        s.at(0, "frame").at(0, "shot " + shots + file);
        stops.push_back({file, window});
    };
    // Each line said waits for the shard to have it, then for its answers drawn.
    int said = 0;
    // Lines for the party go out as party commands (0xBF), two of which the log-in sent.
    int commands = 2;
    const auto say = [&](const std::string& words) {
        const std::string note = words[0] == '/' ? "got-bf-" + std::to_string(++commands) : "got-03-" + std::to_string(++said);
        s.say(100, words).at(0, "await " + note).at(80, "frame");
    };
    s.click(40, 460, 300, "rclick").at(0, "frame").click(40, 100, 300, "rclick").at(0, "frame");
    say("hello");
    say("message");
    shot("barks.png", "bark gump");
    say("sign");
    shot("sign.png", "sign gump");
    s.click(40, 180, 160, "rclick");
    // The journal goes for now: it covers the guard.
    s.click(40, 480, 200, "rclick").at(0, "frame");
    // The paperdoll and the windows it opens.
    s.doubleClick(40, 318, 237).at(0, "await sent-88");
    shot("paperdoll.png", "paperdoll gump");
    s.click(40, 595, 161).at(0, "await sent-3a-2").at(80, "frame");
    shot("skills.png", "skill gump");
    s.click(40, 150, 150, "rclick");
    s.click(40, 595, 244);
    shot("status.png", "status gump");
    s.doubleClick(40, 403, 202).at(0, "await sent-b8").at(80, "frame");
    shot("profile.png", "profile gump");
    s.click(40, 200, 200, "rclick");
    s.doubleClick(40, 420, 202);
    shot("party.png", "PartyGump");
    s.click(40, 200, 200, "rclick");
    s.doubleClick(40, 472, 14);
    shot("messages.png", "message list gump");
    s.click(40, 192, 455);
    shot("compose.png", "message list gump");
    s.click(40, 400, 157);
    shot("recipients.png", "address picker gump");
    s.at(100, "key 27").at(0, "frame").at(100, "key 27").at(0, "frame");
    shot("discard.png", "message list gump");
    s.click(40, 292, 356).at(80, "frame");
    s.click(40, 446, 455);
    shot("addresses.png", "address picker gump");
    s.click(40, 300, 300, "rclick").at(0, "frame").click(40, 300, 300, "rclick").at(0, "frame");
    shot("doll-left.png", "paperdoll gump");
    s.click(40, 450, 200, "rclick").at(0, "frame").click(40, 580, 320, "rclick").at(0, "frame");
    say("options");
    shot("options.png", "OptionsGump");
    const struct {
        int x, y;
        const char* name;
    } tabs[] = {{28, 140, "display"}, {28, 206, "chat"}, {28, 271, "help"}, {28, 338, "macros"}, {610, 74, "world"},
                {610, 140, "play"},   {610, 206, "names"}, {610, 271, "tips"}, {610, 338, "filters"}};
    for (const auto& tab : tabs) {
        s.click(40, tab.x, tab.y);
        shot(std::string("options-") + tab.name + ".png", "OptionsGump");
        if (std::string(tab.name) != "macros") continue;
        // The first line's action list.
        s.click(40, 231, 249);
        shot("options-actions.png", "OptionsGump");
        s.click(40, 231, 249);
    }
    s.click(40, 199, 415).at(0, "frame");
    say("tip");
    shot("tip.png", "tips gump");
    s.click(40, 460, 300, "rclick");
    say("notice");
    shot("notice.png", "tips gump");
    s.click(40, 160, 170, "rclick");
    say("chat");
    shot("chat-name.png", "chat dialog");
    s.at(40, "text Wanderer").at(40, "key 13").at(0, "await got-b5");
    shot("chat.png", "chat gump");
    s.click(40, 622, 15).at(0, "frame");
    say("course");
    shot("course.png", "Course gump");
    s.click(40, 200, 200, "rclick");
    say("sell");
    shot("sell.png", "shop gump");
    // A signed bill goes once its signature is written out on the client's clock (at most 21 steps
    // of 33 ms); then the clock stands still until the shopkeeper's answer is in, so his words, which
    // live 4 s of that clock, are in the shot however slowly the machine runs.
    const auto signBill = [&](int x, const std::string& answered) {
        s.click(40, x, 425).at(800, "await " + answered).at(80, "frame");
    };
    // One bottle on the bill, signed: the shopkeeper answers over the wall behind it.
    s.doubleClick(40, 220, 73).at(80, "frame");
    signBill(313, "got-9f");
    shot("sold.png", "bark gump");
    s.doubleClick(40, 209, 234).at(0, "await sent-24-2").at(80, "frame");
    shot("shop.png", "shop gump");
    // The red cloak bought.
    s.doubleClick(40, 280, 207).at(80, "frame");
    signBill(363, "got-3b");
    shot("bought.png", "bark gump");
    say("menu");
    shot("menu.png", "objpicker gump");
    s.at(100, "move 75 68").at(0, "frame").at(100, "frame");
    shot("menu-name.png", "objpicker gump");
    s.click(40, 150, 60, "rclick");
    say("choose");
    shot("choose.png", "stringpicker gump");
    s.click(40, 320, 240, "rclick");
    say("query");
    shot("query.png", "Stringquery gump");
    s.at(40, "text Dobbin").at(40, "key 13").at(0, "await got-ac").at(0, "frame");
    say("dye");
    shot("dye.png", "hue gump");
    constexpr int kPickerX = (640 - qxfix::kHuePickerWidth) / 2, kPickerY = (480 - qxfix::kHuePickerHeight) / 2;
    s.click(40, kPickerX + 208 + qxfix::kHuePickerOkWidth / 2, kPickerY + 138 + qxfix::kHuePickerOkHeight / 2);
    s.at(0, "await got-95").at(0, "frame");
    say("gump");
    shot("gump.png", "generic gump");
    s.click(40, 448, 291).at(0, "await got-b1").at(0, "frame");
    say("party");
    say("/accept");
    shot("party-bars.png", "status gump");
    s.at(100, "keydown 18").at(50, "key 80").at(50, "keyup 18").at(0, "frame");
    say("/hello all");
    shot("party-chat.png", "PartyChatGump");
    s.click(40, 100, 40, "rclick");
    say("translate");
    s.at(300, "frame");
    shot("translated.png", "unicode bark gump");
    // Things about the start: the backpack, Aldric's trade, the book, the spellbook and the board, each
    // drawn a little after the shard has sent it (the shop's stock was the first container contents).
    s.doubleClick(40, 275, 198).at(0, "await sent-3c-2").at(80, "frame");
    shot("backpack.png", "container gump");
    s.click(40, 130, 120, "rclick").at(0, "frame");
    s.doubleClick(40, 231, 292).at(0, "await sent-6f").at(80, "frame");
    shot("trade.png", "trade gump");
    s.click(40, 150, 120, "rclick").at(0, "await got-6f").at(80, "frame");
    s.doubleClick(40, 275, 290).at(0, "await sent-66").at(80, "frame");
    shot("book.png", "book gump");
    s.click(40, 200, 100, "rclick").at(0, "frame");
    s.doubleClick(40, 297, 314).at(0, "await sent-3c-3").at(80, "frame");
    shot("spellbook.png", "spellbook gump");
    s.click(40, 320, 230, "rclick").at(0, "frame");
    // The board, then the summaries of its four posts, then the post opened.
    s.doubleClick(40, 319, 150).at(0, "await sent-71-5").at(100, "frame");
    shot("board.png", "bulletinboard gump");
    s.doubleClick(40, 300, 231).at(0, "await sent-71-6").at(100, "frame");
    shot("board-message.png", "bbmsg gump");
    s.click(40, 100, 100, "rclick").at(0, "frame");
    s.click(40, 176, 275).at(100, "frame");
    shot("board-post.png", "bbmsg gump");
    s.click(40, 100, 100, "rclick").at(0, "frame").click(40, 320, 300, "rclick").at(0, "frame");
    // The party ends first, so that the guard's and the player's bars are those of the world.
    say("/quit");
    // Every mobile's health bar, dragged out of the world one after another: the shopkeeper, the
    // guard, the traveller, Aldric, the hireling and the player. Each opens centred on the mouse; a
    // line said after it comes back once the shard has answered its status request.
    const auto at = [](const char* what, int x, int y) { return std::string(what) + " " + std::to_string(x) + " " + std::to_string(y); };
    // The player's bar shows no name outside a party.
    const struct {
        int x, y;
        const char *shot, *name;
    } mobiles[] = {{209, 226, "shopkeeper", "a shopkeeper"}, {364, 245, "guard", "a guard"},
                   {408, 250, "traveller", "a traveller"},   {231, 295, "aldric", "Aldric"},
                   {229, 200, "hireling", "a hireling"},     {319, 215, "player", ""}};
    for (const auto& m : mobiles) {
        s.at(30, at("press", m.x, m.y)).at(0, "frame").at(30, at("move", m.x + 6, m.y + 6)).at(0, "frame");
        s.at(30, at("move", m.x + 8, m.y + 8)).at(0, "frame").at(30, at("release", m.x + 8, m.y + 8)).at(0, "frame");
        say("bar");
        shot(std::string("bar-") + m.shot + ".png", "status gump");
        if (*m.name) named[stops.back().shot] = m.name;
        s.click(40, m.x + 8, m.y + 8, "rclick").at(0, "frame");
    }
    // The coins: how many to take.
    s.at(30, "press 275 255").at(0, "frame").at(30, "move 281 261").at(0, "frame").at(30, "move 300 300");
    s.at(200, "frame");
    shot("amount.png", "stack gump");
    // Its OK takes them all; they go back where they lay.
    s.at(30, "release 300 300").at(0, "frame").click(40, 329, 313).at(0, "frame").click(40, 275, 255);
    s.at(0, "await got-08").at(0, "frame");
    // The guard's pop-up help, the journal again, the radar.
    // The hover must last its delay on the client's clock, after the hireling's unanswered request has
    // timed out, before the request goes out: the clock runs while the script waits for the answer.
    s.at(100, "move 364 245").at(0, "await-running sent-b7").at(100, "frame");
    shot("help.png", "helptext gump");
    s.click(40, 400, 240, "rclick").at(0, "frame");
    say("status");
    shot("status-line.png", "bark gump");
    say("journal");
    shot("journal.png", "text gump");
    s.at(100, "keydown 18").at(50, "key 82").at(50, "keyup 18").at(0, "frame");
    shot("radar.png", "radar gump");
    // The log-out question.
    s.doubleClick(40, 318, 237).at(0, "await sent-88-2");
    shot("paperdoll-again.png", "paperdoll gump");
    s.click(40, 595, 109);
    shot("log-out.png", "YesNo gump");
    s.click(40, 351, 270).at(300, "frame");
    shot("main-menu-again.png", "MainMenu gump");
    s.at(300, "close");
    run.script = s.lines();
    const auto result = qxtest::RunClient(run);
    EXPECT_EQ(result.exitCode, 0);

    std::map<std::string, Finding> all; // by key, as first seen
    std::vector<std::string> log;
    for (const Stop& stop : stops) {
        const Shot shot = qxtest::ReadShot(shots + stop.shot);
        const ShotTexts texts = qxtest::ReadShotTexts(shots + stop.shot);
        ASSERT_EQ(shot.width, texts.width) << stop.shot;
        EXPECT_TRUE(std::any_of(texts.windows.begin(), texts.windows.end(),
                                [&](const DrawnWindow& w) { return w.name == stop.window; }))
            << stop.shot << " shows the " << stop.window;
        if (const auto name = named.find(stop.shot); name != named.end()) {
            EXPECT_TRUE(std::any_of(texts.texts.begin(), texts.texts.end(), [&](const DrawnText& t) {
                const DrawnWindow* w = texts.WindowOf(t);
                return w && w->name == stop.window && t.text == name->second;
            })) << stop.shot << " shows \"" << name->second << "\" in the " << stop.window;
        }
        for (const Finding& f : findings(stop.shot, shot, texts, install.gumpArtWords, log)) all.emplace(f.Key(), f);
    }
    if (std::getenv("QX_TOUR_TEXTS"))
        for (const std::string& l : log) std::printf("%s\n", l.c_str());
    for (const auto& [key, f] : all)
        if (std::none_of(std::begin(kAsDrawn), std::end(kAsDrawn), [&](const AsDrawn& a) { return a.Covers(f); }))
            ADD_FAILURE() << key << " (" << f.where << ")";
    for (const AsDrawn& a : kAsDrawn)
        EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const auto& f) { return a.Covers(f.second); }))
            << "no longer drawn so: " << a.window << " " << a.text << " " << a.kind;
}

} // namespace
