// Every outgoing request against its byte layout, built over a buffer of stale bytes.
#include "core/CApp.h"
#include "core/HWProfile.h"
#include "login/CharCreateInfo.h"
#include "net/PacketBuilders.h"
#include "net/PacketManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The expected wire bytes, written field by field from the layouts.
struct Wire {
    // Each appender returns the object itself, so a chain of calls reads from left to right in the
    // order the bytes travel.
    Bytes b;
    Wire& u8(unsigned v) {
        // The cast keeps the low eight bits, which is why the wider appenders can pass a shifted
        // value without masking it first.
        b.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    // High byte first, as the protocol sends numbers: u16(1000) appends 0x03 and then 0xE8.
    Wire& u16(unsigned v) { return u8(v >> 8).u8(v); }
    // Built from two halves, high half first, so 0xCAFEBABE becomes CA FE BA BE.
    Wire& u32(std::uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
    // A fixed field: the text, then zeros to its size.
    Wire& field(const std::string& s, std::size_t size) {
        // Text longer than the field is cut at size and then has no closing zero. A case that
        // expects a terminator must pass one character less than the field holds, such as 29 for a
        // field of 30.
        for (std::size_t i = 0; i < size; ++i) u8(i < s.size() ? static_cast<unsigned char>(s[i]) : 0);
        return *this;
    }
    // Exactly one zero follows the text, so an empty string still takes one byte.
    Wire& zstr(const std::string& s) { return field(s, s.size() + 1); }
    // A variable packet: the id, then a length filled in by done().
    static Wire var(unsigned id) { return Wire().u8(id).u16(0); }
    // Works on a copy and fills in the length only for ids of variable size, so a fixed packet
    // passes through unchanged. The length counts the whole packet with its three header bytes:
    // the name request is 1 + 2 + 4 = 7 bytes and gets 00 07. At least the id must have been
    // appended before.
    Bytes done() const {
        Bytes out = b;
        if (IsVariablePacket(out[0])) {
            out[1] = static_cast<std::uint8_t>(out.size() >> 8);
            out[2] = static_cast<std::uint8_t>(out.size());
        }
        return out;
    }
};

// One request to check: build runs the builder on a given buffer and returns the length it
// reports, and expected is the complete packet. A std::function is used because some cases capture
// the records made in cases().
struct BuilderCase {
    const char* name;
    std::function<int(PacketBuffer)> build;
    Bytes expected;
};

std::vector<BuilderCase> cases() {
    // Fields that stand next to each other in the packet get different values, so two that were
    // swapped would show in the comparison.
    CharCreateInfo r;
    r.sex = 1;
    r.strength = 45;
    r.dexterity = 35;
    r.intelligence = 10;
    // Each pair is a skill number and its value, sent as one byte each: the three pairs go out as
    // 1 50 7 30 40 20.
    r.skills[0] = {1, 50};
    r.skills[1] = {7, 30};
    r.skills[2] = {40, 20};
    r.skinHue = 0x3EA;
    r.hairStyle = 0x203B;
    r.hairHue = 0x44E;
    r.beardStyle = 0x2040;
    r.beardHue = 0x44F;
    r.shard = 2;
    r.startCity = 3;
    r.slot = 4;
    r.shirtHue = 0x101;
    r.pantsHue = 0x202;

    HWProfile hw;
    hw.processorType = 4;
    hw.processorClock = 700;
    hw.nProcessors = 2;
    std::snprintf(hw.szVideoCardDescrip1, 32, "Video A");
    // The builder must stop at the end of this field instead of running on into the next one. The
    // expected packet has 31 letters and a zero, so the last letter gives way to the terminator.
    std::memset(hw.szVideoCardDescrip2, 'V', 32); // not terminated within its field
    std::snprintf(hw.szModemManufacturer, 32, "Modems");
    std::snprintf(hw.szModemDescrip, 32, "56k");
    hw.totalRAMInMB = 512;
    // Still fits the two bytes it is sent in, but is above 32767, so it has to be treated as
    // unsigned.
    hw.largestPartitionInMB = 40000;
    // A negative value goes out as a 32-bit two's complement number: -60 becomes 0xFFFFFFC4.
    hw.timeZoneBias = -60;

    // These arrays are static because the builders run after this function has returned, and
    // because a lambda without captures may name a static local. The empty middle line must still
    // produce its own zero byte, or the line count of 3 would not match the text.
    static const std::string_view pages[] = {"first line", "", "third"};
    static const BuyLine buy[] = {{0x1A, 0x40000001, 3}, {0x1B, 0x40000002, 1}};
    static const SellLine sell[] = {{0x40000003, 2}, {0x40000004, 9}};
    const std::uint32_t ip = 0xC0A80105;
    // Longer than the 30 bytes of the name field, so the create request must cut it to 29 letters
    // and a zero.
    const std::string longName(40, 'n');

    // Some expected values differ from the arguments. The course command takes 24 from x and 31
    // from y, so 124 and 231 go out as 100 and 200. Negative coordinates wrap to their field: -5
    // is 0xFB in one byte and -7 is 0xFFF9 in two. A book page request has 0xFFFF where a written
    // page has its line count. The string reply counts its closing zero, so "abc" has length 4,
    // while the unicode reply sends two bytes a character and no terminator.
    return {
        {"0x00 create character", [=](PacketBuffer b) { return BuildCreateCharacter(b, r, longName, "pw", ip); },
         Wire().u8(0x00).u32(0xEDEDEDED).u16(0xFFFF).u16(0xFFFF).u8(0).field(std::string(29, 'n'), 30).field("pw", 30)
             .u8(1).u8(45).u8(35).u8(10).u8(1).u8(50).u8(7).u8(30).u8(40).u8(20)
             .u16(0x3EA).u16(0x203B).u16(0x44E).u16(0x2040).u16(0x44F).u8(2).u8(3).u32(4).u32(ip).u16(0x101).u16(0x202)
             .done()},
        {"0x01 disconnect notice", [](PacketBuffer b) { return BuildDisconnectNotice(b); },
         Wire().u8(0x01).u32(0xFFFFFFFF).done()},
        {"0x02 walk request", [](PacketBuffer b) { return BuildWalkRequest(b, 0x82, 7, 0xCAFEBABE); },
         Wire().u8(0x02).u8(0x82).u8(7).u32(0xCAFEBABE).done()},
        {"0x03 speech, talk", [](PacketBuffer b) { return BuildAsciiSpeech(b, 0, "hail"); },
         Wire::var(0x03).u8(0).u16(690).u16(3).zstr("hail").done()},
        {"0x03 speech, emote", [](PacketBuffer b) { return BuildAsciiSpeech(b, 2, "bows"); },
         Wire::var(0x03).u8(2).u16(549).u16(6).zstr("bows").done()},
        {"0x05 attack", [](PacketBuffer b) { return BuildAttackRequest(b, 0x1234); },
         Wire().u8(0x05).u32(0x1234).done()},
        {"0x06 double click", [](PacketBuffer b) { return BuildDoubleClick(b, 0x40000010); },
         Wire().u8(0x06).u32(0x40000010).done()},
        {"0x07 pick up", [](PacketBuffer b) { return BuildPickUpItem(b, 0x40000011, 25); },
         Wire().u8(0x07).u32(0x40000011).u16(25).done()},
        {"0x08 drop", [](PacketBuffer b) { return BuildDropItem(b, 0x40000012, 1000, 2000, -5, 0xFFFFFFFF); },
         Wire().u8(0x08).u32(0x40000012).u16(1000).u16(2000).u8(0xFB).u32(0xFFFFFFFF).done()},
        {"0x09 single click", [](PacketBuffer b) { return BuildSingleClick(b, 0x99); },
         Wire().u8(0x09).u32(0x99).done()},
        {"0x12 text command", [](PacketBuffer b) { return BuildTextCommand(b, 0x24, "use 3"); },
         Wire::var(0x12).u8(0x24).zstr("use 3").done()},
        {"0x13 wear", [](PacketBuffer b) { return BuildWearItem(b, 0x40000013, 5, 0x77); },
         Wire().u8(0x13).u32(0x40000013).u8(5).u32(0x77).done()},
        {"0x22 move resync", [](PacketBuffer b) { return BuildMoveResync(b); }, Wire().u8(0x22).u8(0).u8(0).done()},
        {"0x2C death menu", [](PacketBuffer b) { return BuildDeathMenuChoice(b, 2); }, Wire().u8(0x2C).u8(2).done()},
        {"0x34 status request", [](PacketBuffer b) { return BuildStatusRequest(b, 4, 0x55); },
         Wire().u8(0x34).u32(0xEDEDEDED).u8(4).u32(0x55).done()},
        {"0x3A skill lock", [](PacketBuffer b) { return BuildSkillLock(b, 12, 1); },
         Wire::var(0x3A).u16(12).u8(1).done()},
        {"0x3B buy", [](PacketBuffer b) { return BuildBuyItems(b, 0x66, 2, buy); },
         Wire::var(0x3B).u32(0x66).u8(2).u8(0x1A).u32(0x40000001).u16(3).u8(0x1B).u32(0x40000002).u16(1).done()},
        {"0x56 course command", [](PacketBuffer b) { return BuildCourseCommand(b, 0x40000020, 1, 3, 124, 231); },
         Wire().u8(0x56).u32(0x40000020).u8(1).u8(3).u16(100).u16(200).done()},
        {"0x5D play character", [=](PacketBuffer b) { return BuildPlayCharacter(b, "Hero", "pw", 2, ip); },
         Wire().u8(0x5D).u32(0xEDEDEDED).field("Hero", 30).field("pw", 30).u32(2).u32(ip).done()},
        {"0x66 book page request", [](PacketBuffer b) { return BuildBookPage(b, 0x40000030, 3); },
         Wire::var(0x66).u32(0x40000030).u16(1).u16(3).u16(0xFFFF).done()},
        {"0x66 book pages", [](PacketBuffer b) { return BuildBookPages(b, 0x40000030, 2, pages); },
         Wire::var(0x66).u32(0x40000030).u16(1).u16(2).u16(3).zstr("first line").zstr("").zstr("third").done()},
        {"0x6C target response",
         [](PacketBuffer b) { return BuildTargetResponse(b, 1, 0xABCD, 0, 0, -1, -1, -7, 0x0EED); },
         Wire().u8(0x6C).u8(1).u32(0xABCD).u8(0).u32(0).u16(0xFFFF).u16(0xFFFF).u16(0xFFF9).u16(0x0EED).done()},
        {"0x6F secure trade", [](PacketBuffer b) { return BuildSecureTrade(b, 1, 0x40000040, 2, 3); },
         Wire::var(0x6F).u8(1).u32(0x40000040).u32(2).u32(3).u8(0).done()},
        {"0x71 board request", [](PacketBuffer b) { return BuildBulletinBoardRequest(b, 3, 0x40000050, 0x40000051); },
         Wire::var(0x71).u8(3).u32(0x40000050).u32(0x40000051).done()},
        {"0x71 board post",
         [](PacketBuffer b) {
             // The lines need to live only until the builder has written them to the buffer.
             // Subject and lines each follow a length byte that includes the closing zero, so
             // "Subj" and "body" count 5 and "x" counts 2.
             const std::string_view lines[] = {"body", "x"};
             return BuildBulletinBoardPost(b, 5, 0, 0x40000052, "Subj", lines);
         },
         Wire::var(0x71).u8(5).u32(0).u32(0x40000052).u8(5).zstr("Subj").u8(2).u8(5).zstr("body").u8(2).zstr("x").done()},
        {"0x72 war mode", [](PacketBuffer b) { return BuildWarMode(b, 1, 4, 0, 0); },
         Wire().u8(0x72).u8(1).u8(4).u8(0).u8(0).done()},
        {"0x73 ping", [](PacketBuffer b) { return BuildPing(b, 0); }, Wire().u8(0x73).u8(0).done()},
        {"0x75 rename", [](PacketBuffer b) { return BuildRename(b, 0x88, "Rex"); },
         Wire().u8(0x75).u32(0x88).field("Rex", 30).done()},
        {"0x7D menu choice", [](PacketBuffer b) { return BuildMenuChoice(b, 0x40000060, 9, 2, 0x1F03, 0); },
         Wire().u8(0x7D).u32(0x40000060).u16(9).u16(2).u16(0x1F03).u16(0).done()},
        {"0x80 account login", [](PacketBuffer b) { return BuildAccountLogin(b, "account", "password", 0x7B); },
         Wire().u8(0x80).field("account", 30).field("password", 30).u8(0x7B).done()},
        {"0x83 delete character", [=](PacketBuffer b) { return BuildDeleteCharacter(b, "pw", 1, ip); },
         Wire().u8(0x83).field("pw", 30).u32(1).u32(ip).done()},
        {"0x93 book header", [](PacketBuffer b) { return BuildBookHeader(b, 0x40000070, "Title", "Author"); },
         Wire().u8(0x93).u32(0x40000070).u8(0).u8(0).u16(0).field("Title", 60).field("Author", 30).done()},
        {"0x95 hue choice", [](PacketBuffer b) { return BuildHueChoice(b, 0x40000080, 0x0FAB, 1150); },
         Wire().u8(0x95).u32(0x40000080).u16(0x0FAB).u16(1150).done()},
        {"0x98 name request", [](PacketBuffer b) { return BuildNameRequest(b, 0x42); },
         Wire::var(0x98).u32(0x42).done()},
        {"0x9A prompt reply", [](PacketBuffer b) { return BuildAsciiPromptReply(b, 0x1, 0x2, 1, "yes"); },
         Wire::var(0x9A).u32(1).u32(2).u32(1).zstr("yes").done()},
        {"0x9B help request, 256 characters keep the terminator",
         [](PacketBuffer b) { return BuildHelpRequest(b, 0, std::string(300, 'h')); },
         Wire().u8(0x9B).u8(0).field(std::string(255, 'h'), 256).done()},
        {"0x9F sell", [](PacketBuffer b) { return BuildSellItems(b, 0x66, sell); },
         Wire::var(0x9F).u32(0x66).u16(2).u32(0x40000003).u16(2).u32(0x40000004).u16(9).done()},
        {"0xA0 select server", [](PacketBuffer b) { return BuildSelectServer(b, 3); }, Wire().u8(0xA0).u16(3).done()},
        {"0xA4 system info", [=](PacketBuffer b) { return BuildSystemInfo(b, hw); },
         Wire().u8(0xA4).u8(4).u16(700).u8(2).field("Video A", 32).field(std::string(31, 'V'), 32).field("Modems", 32)
             .field("56k", 32).u16(512).u16(40000).u32(0xFFFFFFC4).u32(0).u32(0).done()},
        {"0xA7 tip request", [](PacketBuffer b) { return BuildTipRequest(b, 12, 1); },
         Wire().u8(0xA7).u16(12).u8(1).done()},
        {"0xAC string query reply", [](PacketBuffer b) { return BuildStringQueryReply(b, 0x40000090, 7, 1, "abc"); },
         Wire::var(0xAC).u32(0x40000090).u16(7).u8(1).u16(4).zstr("abc").done()},
        {"0xB6 object help", [](PacketBuffer b) { return BuildObjectHelpRequest(b, 0x40000091, 1, "enu"); },
         Wire().u8(0xB6).u32(0x40000091).u8(1).field("enu", 3).done()},
        {"0xBB", [](PacketBuffer b) { return BuildPacketBB(b, 0x1001); },
         Wire().u8(0xBB).u32(0x1001).u32(0x1001).done()},
        {"0xC2 unicode prompt reply", [](PacketBuffer b) { return BuildUnicodePromptReply(b, 5, 6, 1, "deu", u"Jä"); },
         Wire::var(0xC2).u32(5).u32(6).u32(1).field("deu", 4).u16('J').u16(0xE4).done()},
    };
}

// Runs each builder over a dirty buffer and compares the bytes it reports as written with the
// hand-made packet. The reported length is checked on its own too: against the length stored in a
// variable packet, or against the fixed length table for other ids.
TEST(PacketBuilders, EveryRequestHasItsLayoutAndTheTableLength) {
    // The speech builder takes no hue or font as arguments; it reads these settings when it runs,
    // so they are set before the loop. Talk (mode 0) uses the speech pair and emote (mode 2) the
    // emote pair, and all four values differ so that a mix-up shows.
    CApp::speechHue = 690;
    CApp::speechFont = 3;
    CApp::emoteHue = 549;
    CApp::emoteFont = 6;
    for (const BuilderCase& c : cases()) {
        SCOPED_TRACE(c.name);
        // A fresh buffer for each case. A padding byte that a builder forgets to clear stays 0xCC
        // and fails against the expected zero. The size leaves room for the longest case, the help
        // request with 1 + 1 + 256 = 258 bytes.
        std::vector<std::uint8_t> buffer(512, 0xCC); // stale bytes of an earlier packet
        const int length = c.build(buffer);
        // Zero is how a builder refuses, and with it there would be no id to read, so the case
        // cannot go on.
        ASSERT_GT(length, 0);
        const std::uint8_t id = buffer[0];
        if (IsVariablePacket(id)) {
            // The length has to be read before the next two lines overwrite it. They put it in
            // network order, high byte first, to match what done() wrote in the expected packet.
            EXPECT_EQ(PacketStoredLength(buffer.data()), length); // machine order until sent
            buffer[1] = static_cast<std::uint8_t>(length >> 8);
            buffer[2] = static_cast<std::uint8_t>(length);
        } else {
            // For a fixed packet the receiver knows the size from the id alone, so builder and
            // table must agree: the walk request is 1 + 1 + 1 + 4 = 7 bytes.
            EXPECT_EQ(length, PacketFixedLength(id));
        }
        // Only the reported length is compared; stale bytes behind it are of no interest.
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + length), c.expected);
    }
}

// Refusing means returning 0, for both kinds of packet. The text command would need 1 + 2 + 1 + 40
// + 1 = 45 bytes. The account login has a fixed size of 62, so its short strings do not make it
// fit into 16.
TEST(PacketBuilders, ARequestLargerThanItsBufferIsRefused) {
    std::uint8_t small[16];
    EXPECT_EQ(BuildTextCommand(small, 1, std::string(40, 't')), 0);
    EXPECT_EQ(BuildAccountLogin(small, "a", "b", 0), 0);
}

} // namespace
