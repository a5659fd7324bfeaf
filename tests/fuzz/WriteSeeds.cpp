// Writes the seed inputs of every fuzz target from the fixture writers: qx_fuzz_seeds <folder>
// makes <folder>/<target>/<name> for each.
#include "fixtures/ArtWriter.h"
#include "fixtures/CourseArt.h"
#include "fixtures/CreditsFile.h"
#include "fixtures/FontWriter.h"
#include "fixtures/IndexedData.h"
#include "fixtures/LanguageWriter.h"
#include "fixtures/MacroFiles.h"
#include "fixtures/SkillFiles.h"
#include "fixtures/TableRecords.h"
#include "fixtures/TileDataWriter.h"
#include "fixtures/WeatherFiles.h"
#include "fixtures/WorldWriter.h"
#include "fixtures/ZfMovieWriter.h"
#include "support/LoginShard.h"
#include "support/PacketBytes.h"
#include "support/ShardChoices.h"
#include "support/ShardGumps.h"
#include "support/ShardParty.h"
#include "support/ShardProfile.h"
#include "support/StatusPackets.h"
#include "support/TestShard.h"
#include "support/WorldPackets.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using Bytes = std::vector<std::uint8_t>;
// Set in main before the first seed is written; the target folders and the temporary patch file
// are all made below it.
std::string g_root;

// Creates the target's folder when needed, so callers can name a new target without preparing it.
// Binary mode keeps bytes such as 0x0A unchanged, and a file of the same name is replaced.
void seed(const std::string& target, const std::string& name, const Bytes& bytes) {
    const std::string dir = g_root + "/" + target;
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

using qxtest::Concat;

// One byte for each char, with no terminating zero added.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Low byte first: 520 is 0x0208 and becomes 0x08 0x02.
Bytes le16(std::uint16_t v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; }

// Low byte first for each unit, so 'H' becomes 0x48 0x00. No terminator is added; callers append
// {0, 0} where a text has to end.
Bytes utf16(const std::u16string& s) {
    Bytes out;
    for (char16_t c : s) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return out;
}

// The first byte of a stream seed tells its two forms apart: login seeds start with 0 and carry
// their packets as they are, game seeds start with 1 and carry theirs Huffman compressed. The
// leading byte itself stays outside the compression.
void streamSeeds() {
    using namespace qxtest;
    const std::vector<ShardListing> shards = {{1, "Test Shard", 10, 0}, {2, "Second 5", 90, -5}};
    // An empty entry stands between the two named characters, so the list has a gap and not just a
    // short end.
    const std::vector<CharacterListing> characters = {{"Hero", ""}, {"", ""}, {"Mage", "pw"}};
    const std::vector<CityListing> cities = {{0, "Brighthaven", "The Lantern Inn"}, {1, "Saltmere", "The Docks"}};
    Bytes login = {0};
    seed("stream", "login-server-list", Concat({login, ServerListPacket(7, shards)}));
    seed("stream", "login-character-list", Concat({login, CharacterListPacket(7, characters, shards, cities)}));
    seed("stream", "login-relay", Concat({login, RelayPacket(0x7F000001, 2593, 0x0BADF00D)}));
    // Four packets of two bytes each, back to back: 0x82 twice with different second bytes, then
    // 0x53 and 0x85.
    seed("stream", "login-denied-and-errors", Concat({login, {0x82, 0x00, 0x82, 0xFE, 0x53, 0x05, 0x85, 0x01}}));

    // Serial 0x1234 is the player here and comes back in the party, profile and status seeds, so
    // those packets speak of the same mobile.
    MobileRecord player{0x1234, 400, qxfix::world::kStartX, qxfix::world::kStartY, 0, 2, 0, 0, 1};
    // The second mobile is a copy that differs in its serial and stands two steps further along x.
    MobileRecord other = player;
    other.serial = 0x2222;
    other.x = static_cast<std::uint16_t>(other.x + 2);
    WorldItem item{0x40000001, 0x0EED, 0, 5, player.x, static_cast<std::uint16_t>(player.y + 1), 0, 0, 0, 0};
    // The container field repeats the serial of the item above, 0x40000001, so this object lies
    // inside it.
    ContainedItem inside{0x40000002, 0x0EED, 0, 3, 10, 20, 0x40000001, 0};
    // The order builds the world up before taking it apart: the entry and the player come first,
    // then the other mobile and the item, then the item's contents. The delete of 0x40000001
    // follows them, so it hits a container that has already been filled.
    const Bytes world = Concat({CharacterListCitiesPacket(characters, cities), EnterWorldPacket(EnterWorld{}),
                                PlayerUpdatePacket(player), MobileIncomingPacket(other, {{0x40000010, 0x1517, 5, 0}}),
                                MobileMovingPacket(other), WorldItemPacket(item), ContentsPacket({inside}),
                                ContainerAddPacket(inside), SeasonPacket(1, 0), DeletePacket(0x40000001),
                                Bytes{0x55, 0xBD, 0x00, 0x03}});
    seed("stream", "game-entry-and-world", Concat({{1}, HuffmanCompress(world)}));
    // The item is sent before the window that opens on its serial. The second open names
    // 0xFFFFFFFF, which no packet in this seed introduces.
    const Bytes windows = Concat({EnterWorldPacket(EnterWorld{}), WorldItemPacket(item),
                                  OpenContainerPacket(0x40000001, 60), OpenContainerPacket(0xFFFFFFFF, 7),
                                  SignPacket(0x40000001, 100, "first", "second"), TipPacket(0, 1, "a tip\rline"),
                                  TipPacket(1, 2, "a notice")});
    seed("stream", "game-windows", Concat({{1}, HuffmanCompress(windows)}));
    // Requests that wait for an answer from the player, one after another with no reply in
    // between. The two menus differ in their entries: the first begins with a graphic, the second
    // with a text that has graphic 0.
    const Bytes choices = Concat({EnterWorldPacket(EnterWorld{}), TargetRequestPacket(1, 0x28, 0),
                                  ItemMenuPacket(0x2222, 1, "menu", {{0x0EED, 0, "coins"}, {0, 0, ""}}),
                                  ItemMenuPacket(0x2222, 2, "texts", {{0, 0, "a"}, {0x0EED, 0, "b"}}),
                                  StringQueryPacket(0x2222, 3, "query", 1, 2, 50, "text"),
                                  HuePickerPacket(0x40000001, 1, 0x0EED)});
    seed("stream", "game-choices", Concat({{1}, HuffmanCompress(choices)}));
    // The member list names three serials. Removing 0x3333 leaves 0x2222 and 0x1234, as the
    // packet's list says; the next removal is of 0x1234, the player's own serial, and leaves
    // 0x2222 alone.
    const Bytes party = Concat({EnterWorldPacket(EnterWorld{}), MobileIncomingPacket(other, {}),
                                PartyInvitationPacket(0x2222), PartyMemberListPacket({0x2222, 0x1234, 0x3333}),
                                PartyTextPacket(4, 0x2222, u"hello"), PartyTextPacket(3, 0x2222, u"no end", false),
                                PartyMemberRemovedPacket(0x3333, {0x2222, 0x1234}),
                                PartyMemberRemovedPacket(0x1234, {0x2222}),
                                Variable(0xBF, {0x00, 0x02, 0x00, 0x00, 0x00, 0x07}), Variable(0xBF, {0x00, 0x08, 0x01}),
                                Variable(0xBF, {0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02})});
    seed("stream", "game-extended-and-party", Concat({{1}, HuffmanCompress(party)}));
    // Profiles: the player's, one cut short inside its body, and a second for the same serial.
    seed("stream", "game-profile",
         Concat({{1}, HuffmanCompress(Concat({EnterWorldPacket(EnterWorld{}),
                                              ProfilePacket(0x1234, "Hero", u"footer", u"body"),
                                              ProfilePacket(0x2222, "Other", u"", u"no end", false),
                                              ProfilePacket(0x1234, "Hero", u"again", u"dropped")}))}));
    // The delete stands between 0x33 0x01 and 0x33 0x00. No enter-world packet comes first here,
    // unlike in the other game seeds.
    seed("stream", "game-grouped", Concat({{1}, HuffmanCompress(Concat({{0x33, 0x01}, DeletePacket(5), {0x33, 0x00}}))}));

    // Status, skills, combat, light, sound, sequences and effects after the entry.
    StatusBlock stats;
    stats.strength = 50;
    const Bytes skills = Variable(0x3A, {0x00, 0x00, 0x01, 0x00, 0x64, 0x00, 0x50, 0x00, 0x00, 0x00});
    // The serials 0x1234 and 0x2222 appear high byte first as four-byte words, so the effect
    // refers to the player and to the other mobile used in the seeds above.
    const Bytes effect = {0x70, 0x00, 0x00, 0x00, 0x12, 0x34, 0x00, 0x00, 0x22, 0x22, 0x36, 0xD4, 0x00, 0x18,
                          0x00, 0x18, 0x00, 0x00, 0x1A, 0x00, 0x18, 0x00, 0x05, 0x14, 0x00, 0x00, 0x00, 0x01};
    const Bytes status = Concat({EnterWorldPacket(EnterWorld{}), MobileStatusPacket(0x1234, "Hero", 60, 60, false, stats),
                                 skills, CombatantConfirmedPacket(0x2222), GlobalLightPacket(20), Bytes{0x7B, 0x00},
                                 SoundEffectPacket(1, 40, 24, 24, 0), effect, Bytes{0x7B, 0x02},
                                 QuestArrowPacket(true, 30, 20), DeathStatePacket(0)});
    seed("stream", "game-status-and-effects", Concat({{1}, HuffmanCompress(status)}));
}

// Builds each input with the fixture writers of the tests. Several seeds put a few header bytes
// before the file's own bytes, and these must agree with how the target takes its input apart; a
// tile data group, for example, starts with its number in two bytes.
void fileSeeds() {
    // Language sections and the language code table.
    qxfix::SectionSpec section;
    section.section = "fuzzsection";
    section.strings = {u"One", u"Two ~1_NAME~", u"Three"};
    section.frames = {{0, 3}, {4, 9}};
    section.keys = {{0, {500000, 500001}}, {2, {500002}}};
    seed("iff", "section", qxfix::LanguageSectionIff(section));
    // The same section goes out again with just the character size changed, so the two seeds can
    // be compared string by string.
    section.charSize = 2;
    seed("iff", "section16", qxfix::LanguageSectionIff(section));
    seed("iff", "language-codes", qxfix::LanguageCodesIff(qxfix::InstallLanguageCodes()));

    // 500000 with the low byte first: 0x0007A120 becomes 20 A1 07 00. It is also the first key of
    // the language section above.
    const Bytes number = {0x20, 0xA1, 0x07, 0x00};
    // After the number comes a text with three tokens, then a zero unit, then three arguments
    // separated by tabs. The last argument needs no terminator because the input ends there.
    seed("messages", "tokens", Concat({number, utf16(u"~1_NAME~ gives ~2_ITEM~ to #1042971 ~3~"), {0, 0},
                                       utf16(u"Hero\t#1011\tthree")}));
    // Number 0 and a text without tokens; nothing follows the zero unit, so the argument part is
    // empty.
    seed("messages", "plain", Concat({{0, 0, 0, 0}, utf16(u"No tokens"), {0, 0}}));

    // Three replies in one input, /s, /r and /b, each closed by a zero unit. The line breaks
    // inside a reply are part of its text and do not end it.
    seed("service_replies", "list-body-addresses",
         Concat({utf16(u"/s\r\n5\r\nTo: <9@h> \"Ann\" (card)\r\nFrom: \"0\"<0@0>(0)\r\n"
                       u"Date: Mon, Dec 13 10:00:00 1999 EST\r\nSubject: NEW_ADDRESS\r\n"
                       u"6\r\nSubject: hello\r\nRead: 0\r\n"),
                 {0, 0}, utf16(u"/r\r\n6\r\n\r\nbody\r\n.\r\n"), {0, 0},
                 utf16(u"/b\r\n<1@h> \"Bob\" (\u0003x)\r\n.\r\n"), {0, 0}}));
    // Six short replies in a row; the last two, /e and /p, are a bare command with no body.
    seed("service_replies", "chat-and-texts",
         Concat({utf16(u"/i\r\n42 Gm"), {0, 0}, utf16(u"/m\r\n42 Gm hi"), {0, 0}, utf16(u"/k note\r\nx"), {0, 0},
                 utf16(u"/h\r\n<B>page</B>"), {0, 0}, utf16(u"/e"), {0, 0}, utf16(u"/p"), {0, 0}}));

    const std::string gump = qxtest::ServerGumpLayout();
    // The layout as the test shard writes it; the seeds after it are written by hand.
    seed("generic_gump", "shard-gump", Bytes(gump.begin(), gump.end()));
    // The pages come in the order 0, 2, 1, so a reader cannot count on rising numbers. The radio
    // button and the checkbox belong to different groups, and both lie on page 2.
    seed("generic_gump", "pages-groups-and-html",
         text("{nomove}{page 0}{resizepic 0 0 5100 200 120}{page 2}{group 1}{radio 0 0 9250 9251 1 1}"
              "{group 2}{checkbox 20 0 5002 5003 0 2}{button 40 0 9232 9233 0 1 0}{page 1}"
              "{htmlgump 10 40 100 40 1 1 1}{xmfhtmlgump 10 80 100 40 500001 0 0}{textentry 0 30 90 18 0 3 0}"));

    // Layouts that ask for the largest frames many times over, and one text drawn by many elements.
    auto repeat = [](const std::string& command, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += command;
        return text(out);
    };
    // Each command is 30 characters long, so 900 of them make an input of just 27,000 bytes, while
    // every frame asks for 4096 x 4096 = 16,777,216 pixels.
    seed("generic_gump", "largest-frames", repeat("{resizepic 0 0 2600 4096 4096}", 900));
    seed("generic_gump", "largest-entries-and-cropped-texts",
         Concat({repeat("{textentry 0 0 4096 4096 0 1 1}", 100), repeat("{croppedtext 0 0 4096 4096 0 1}", 100)}));
    // Placed past the points the target presses, so that only building them costs.
    seed("generic_gump", "largest-html-boxes", repeat("{htmlgump 300 300 4096 4096 1 1 1}", 64));
    seed("generic_gump", "one-text-many-times", repeat("{text 0 0 0 1}", 2000));

    // Movies whose frame headers ask for the largest frames, then a small one, and a later frame of
    // another size than the first.
    std::vector<std::uint8_t> palette(48);
    // The last value is 47 * 5 = 235, so the cast to a byte loses nothing.
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i * 5);
    // One literal for each pixel: 16 x 16 = 256 bytes, all of value 3.
    const Bytes key16 = qxfix::ZfKeyFramePayload(16, 16, palette, qxfix::ZfCompressLiterals(Bytes(256, 3)));
    seed("zf_movie", "small", qxfix::SmallZfMovie());
    // The first header claims 65532 x 65532 = 4,294,443,024 pixels, just below what 32 bits can
    // count, yet only 16 bytes are handed over as its data. The 16 x 16 key frame comes after
    // these large ones, and the 800 x 16 frame then changes the size once more.
    seed("zf_movie", "largest-frames",
         qxfix::ZfMovieWriter()
             .video(1, qxfix::ZfKeyFramePayload(65532, 65532, palette, Bytes(16, 0)))
             .video(3, qxfix::ZfTransformFramePayload(65520, 65520, 50, 0, Bytes(64, 0)))
             .video(4, qxfix::ZfTransformFramePayload(65520, 16, 50, 1, Bytes(64, 0)))
             .video(1, key16)
             .video(1, qxfix::ZfKeyFramePayload(800, 16, palette, Bytes(16, 0)))
             .end()
             .bytes());

    // UserLanguageCodeString and Season stand without an equals sign or a value, between lines
    // that have both.
    seed("config", "qx.cfg",
         text("Sound=on\r\nMusic=off\r\nUserLanguageCodeString\r\nGamePlayWindowSize=800x600\r\n"
              "HighlightColorInnocent=#00FF00\r\nCircleTransPos=10,20\r\nLastCharacterSlot=2\r\nSeason\r\n"));
    seed("config", "credits.dat", text(qxfix::CreditsFileText()));
    seed("config", "macros.txt", text(qxfix::SampleMacrosText("\r\n")));
    seed("config", "skillgrp.mul", qxfix::DemoSkillGroups());
    seed("config", "skillgrp-cut.mul", qxfix::SkillGroupsCutShort());

    std::vector<qxfix::HueFixture> hues = qxfix::DefaultHues();
    // Makes the list exactly 24 entries long whatever the fixture supplies: a longer list is cut,
    // a shorter one is filled up with default entries.
    hues.resize(24);
    seed("hues", "hues.mul", qxfix::MakeHuesFile(hues));
    // The world rectangle and map size words, then the file.
    seed("course_map", "mzedurap.rle",
         Concat({le16(0), le16(0), le16(2560),
                 qxfix::MakeCourseMapFile(40, 32, [](int c, int r) { return (c + r) % 3 == 0; }, 40, 32)}));
    // The first font has glyphs; the second place is left empty.
    seed("fonts", "fonts.mul", qxfix::MakeFontsFile({qxfix::LegibleFont8(0x7FFF), std::nullopt}));
    seed("unicode_fonts", "unifont.mul", qxfix::MakeUnicodeFontFile(qxfix::LegibleUnicodeGlyphs()));

    // Twelve pixel values for a frame of 4 by 3. Zeros lie inside the rows as well as at an edge,
    // so a row can break into several runs.
    qxfix::AnimFrameFixture frame{3, 5, 4, 3, {1, 2, 0, 3, 4, 0, 0, 5, 6, 7, 8, 9}};
    // An empty frame stands between two equal ones, so a reader has to get past it to reach the
    // last.
    seed("anim_frames", "item", qxfix::MakeAnimItem({0, 0x7C00, 0x03E0, 0x001F, 0x7FFF}, {frame, {}, frame}));

    std::vector<std::uint16_t> pixels(6 * 5);
    // Every third pixel is 0: index 1 gives 0x1235, index 3 gives 0. As a row is six wide, columns
    // 0 and 3 are empty in each row and leave two runs of two pixels.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint16_t>(i % 3 ? 0x1234 + i : 0);
    seed("art", "static", Concat({{0, 0}, qxfix::MakeStaticArtFromPixels(6, 5, pixels)}));
    // The two leading bytes repeat the gump's width and height, 6 and 5; the other two art seeds
    // have zeros there.
    seed("art", "gump", Concat({{6, 5}, qxfix::MakeGumpArtFromPixels(6, 5, pixels)}));
    seed("art", "texture", Concat({{0, 0}, qxfix::MakeTexture(64, [](int u, int v) { return std::uint16_t(u * 32 + v); })}));

    const qxfix::TileDataFixture tiles = qxfix::DefaultTileData();
    const Bytes file = qxfix::MakeTileDataFile(tiles);
    // Keeps at most the first 8192 bytes, so the seed stays small; the minimum covers a shorter
    // file, where the end would otherwise lie past the data.
    seed("tiledata", "front", Bytes(file.begin(), file.begin() + std::min<std::size_t>(file.size(), 8192)));
    seed("regions", "oldest", qxfix::SampleRegionsFile(qxfix::RegionLayout::Oldest));
    seed("regions", "face", qxfix::SampleRegionsFile(qxfix::RegionLayout::Face));
    seed("regions", "newest", qxfix::SampleRegionsFile(qxfix::RegionLayout::Newest));
    // The group number goes first, low byte first, because the target reads it from the first two
    // bytes and applies the rest as the patch.
    seed("tiledata", "item-group", Concat({le16(520), qxfix::MakeTileDataGroup(tiles, 520)}));

    // The tile numbers run from 3 to 6 and the heights fall below zero where y is larger than x: x
    // = 1, y = 4 gives tile 3 + 5 % 4 = 4 and height -3.
    const Bytes map = qxfix::MakeMap(2, [](int x, int y) { return qxfix::MapCell{std::uint16_t(3 + (x ^ y) % 4), std::int8_t(x - y)}; });
    const Bytes statics = qxfix::MakeStaticsBlock({{0x0EED, 1, 2, 0, 0}, {0x0001, 3, 3, 5, 7}});
    // One index record of three four-byte words: the statics start at 0, their length in bytes,
    // and a zero.
    Bytes index;
    qxfix::PutLE32(index, 0);
    qxfix::PutLE32(index, static_cast<std::uint32_t>(statics.size()));
    qxfix::PutLE32(index, 0);
    // The sizes of the map and index parts stand in the header so that the three parts can be told
    // apart. The statics need no size, being whatever is left after the other two.
    seed("map_blocks", "two-blocks",
         Concat({{3, 4}, le16(static_cast<std::uint16_t>(map.size())), le16(static_cast<std::uint16_t>(index.size())), map,
                 index, statics}));

    // The patch writer works on a path and not on bytes, so the file takes a detour over the disk.
    // The root folder exists by now because the earlier seeds created it.
    const std::string verdata = g_root + "/verdata.tmp";
    // The records reuse the art pixels and tile group 520 from the seeds above. Only the gump
    // record passes an extra value, made from its size of 6 by 5.
    qxfix::WriteVerdata(verdata, {qxfix::VerdataRecord::Of(4, 0x4001, qxfix::MakeStaticArtFromPixels(6, 5, pixels)),
                                  qxfix::VerdataRecord::Of(12, 3, qxfix::MakeGumpArtFromPixels(6, 5, pixels),
                                                           qxfix::GumpArtExtra(6, 5)),
                                  qxfix::VerdataRecord::Of(30, 520, qxfix::MakeTileDataGroup(tiles, 520)),
                                  qxfix::VerdataRecord::Of(33, 1, qxfix::MakeFontGlyphs(qxfix::LegibleFont8(1)))});
    std::ifstream in(verdata, std::ios::binary);
    // The stream buffer iterator takes the raw bytes; a formatted read would skip those that look
    // like white space.
    seed("patches", "verdata.mul", Bytes(std::istreambuf_iterator<char>(in), {}));
    // Leaves just the target folders under the root.
    std::filesystem::remove(verdata);
}

} // namespace

// Takes exactly one argument, the root folder. With any other number it prints the usage and
// returns 2 before writing anything. The root has to be set before the two seed functions run,
// since seed builds its paths from it.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qx_fuzz_seeds <folder>\n");
        return 2;
    }
    g_root = argv[1];
    streamSeeds();
    fileSeeds();
    return 0;
}
