/*
 * Echoes the player's speech and then runs the known words in it as commands that send packets.
 * Enter has to come first, because it sets the player, the status and the guard that later answers
 * use. Answer chooses by a packet's first byte and Words by the spoken word, and both pass what
 * they do not know to the responders of other features. Death and revival share ghost_ and the
 * life_ counter, which lets a delayed revival notice that it belongs to an earlier life.
 */
#include "support/ShardSpeech.h"

#include "fixtures/EffectArt.h"
#include "fixtures/SimpleWindowArt.h"
#include "support/LoginShard.h"
#include "support/ShardChoices.h"
#include "support/ShardFighting.h"
#include "support/ShardGumps.h"
#include "support/ShardOptions.h"
#include "support/ShardParty.h"
#include "support/ShardSkills.h"
#include "support/ShardSeasons.h"
#include "support/ShardWeather.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <iterator>
#include <sstream>

namespace qxtest {
namespace {

// Writes exactly size bytes, cutting or zero-padding the text. Callers pass text.size() + 1 to get
// a closing zero and text.size() to get none.
void putText(Bytes& b, const std::string& text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) b.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}

// Adds no closing zero; a caller whose packet needs one writes it afterwards.
void putWide(Bytes& b, const std::u16string& text) {
    for (char16_t c : text) put16(b, c);
}

// Gives 0 when the packet is too short, which Answer relies on: a cut-off prompt reply counts as
// cancelled.
std::uint32_t get32(const Bytes& p, std::size_t at) {
    if (at + 4 > p.size()) return 0;
    return (std::uint32_t{p[at]} << 24) | (std::uint32_t{p[at + 1]} << 16) | (std::uint32_t{p[at + 2]} << 8) | p[at + 3];
}

std::uint16_t get16(const Bytes& p, std::size_t at) {
    return at + 2 > p.size() ? 0 : static_cast<std::uint16_t>((p[at] << 8) | p[at + 1]);
}

// Reads up to a zero byte or the packet's end; a start beyond the end gives an empty text.
std::string asciiFrom(const Bytes& p, std::size_t at) {
    std::string text;
    for (std::size_t i = at; i < p.size() && p[i]; ++i) text.push_back(static_cast<char>(p[i]));
    return text;
}

// Reads big-endian units up to a zero unit or the packet's end; an odd last byte is dropped.
std::u16string wideFrom(const Bytes& p, std::size_t at) {
    std::u16string text;
    for (std::size_t i = at; i + 1 < p.size(); i += 2) {
        const auto c = static_cast<char16_t>(get16(p, i));
        if (!c) break;
        text.push_back(c);
    }
    return text;
}

std::string narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out.push_back(c < 128 ? static_cast<char>(c) : '?');
    return out;
}

// Turns each char into one UTF-16 unit, which is right for ASCII text but does not decode UTF-8.
std::u16string widen(const std::string& text) { return {text.begin(), text.end()}; }

} // namespace

Bytes AsciiSpeechPacket(std::uint32_t serial, std::uint16_t body, std::uint8_t type, std::uint16_t hue,
                        std::uint16_t font, const std::string& name, const std::string& text) {
    Bytes b;
    put32(b, serial);
    put16(b, body);
    put8(b, type);
    put16(b, hue);
    put16(b, font);
    // The name fills 30 bytes whatever its length, so the text starts at a fixed offset; the text
    // then runs to its own closing zero.
    putText(b, name, 30);
    putText(b, text, text.size() + 1);
    return Variable(0x1C, b);
}

Bytes UnicodeSpeechPacket(std::uint32_t serial, std::uint16_t body, std::uint8_t mode, std::uint16_t hue,
                          std::uint16_t font, const std::string& language, const std::string& name,
                          const std::u16string& text) {
    Bytes b;
    put32(b, serial);
    put16(b, body);
    put8(b, mode);
    put16(b, hue);
    put16(b, font);
    // A three-letter language such as "ENU" leaves the fourth byte zero.
    putText(b, language, 4);
    putText(b, name, 30);
    putWide(b, text);
    put16(b, 0);
    return Variable(0xAE, b);
}

Bytes LocalizedMessagePacket(std::uint32_t serial, std::uint16_t body, std::uint8_t type, std::uint16_t hue,
                             std::uint16_t font, std::uint32_t number, const std::string& name,
                             const std::u16string& arguments) {
    Bytes b;
    put32(b, serial);
    put16(b, body);
    put8(b, type);
    put16(b, hue);
    put16(b, font);
    // A message number stands where the other speech packets have their text; only the arguments
    // are sent as text, closed by a zero unit.
    put32(b, number);
    putText(b, name, 30);
    putWide(b, arguments);
    put16(b, 0);
    return Variable(0xC1, b);
}

Bytes ChatMessagePacket(std::uint16_t number, const std::u16string& first, const std::u16string& second) {
    Bytes b;
    // The number comes before the language here, while ChatLinePacket puts the language first and
    // the type after it.
    put16(b, number);
    putText(b, "ENU", 4);
    putWide(b, first);
    put16(b, 0);
    putWide(b, second);
    put16(b, 0);
    return Variable(0xB2, b);
}

Bytes ChatLinePacket(std::uint16_t type, const std::u16string& line) {
    Bytes b;
    putText(b, "ENU", 4);
    put16(b, type);
    putWide(b, line);
    put16(b, 0);
    return Variable(0xB3, b);
}

Bytes AsciiPromptPacket(std::uint32_t serial, std::uint32_t id) {
    Bytes b;
    put32(b, serial);
    put32(b, id);
    // A zero field and an empty text close the request. The text stands at offset 15, the same
    // place where Answer reads it in the 0x9A reply.
    put32(b, 0);
    put8(b, 0);
    return Variable(0x9A, b);
}

Bytes UnicodePromptPacket(std::uint32_t serial, std::uint32_t id) {
    Bytes b;
    put32(b, serial);
    put32(b, id);
    put32(b, 0);
    // The second zero takes the place of the four language bytes and moves the text to offset 19,
    // where Answer reads it in the 0xC2 reply.
    put32(b, 0);
    put16(b, 0);
    return Variable(0xC2, b);
}

Bytes SignPacket(std::uint32_t serial, std::uint16_t gumpArt, const std::string& first, const std::string& second) {
    Bytes b;
    put32(b, serial);
    put16(b, gumpArt);
    for (const std::string* text : {&first, &second}) {
        // The length includes the closing zero: "Rooms and hot meals" has 19 characters and is
        // sent as 20.
        put16(b, static_cast<std::uint32_t>(text->size() + 1));
        putText(b, *text, text->size() + 1);
    }
    return Variable(0x8B, b);
}

Bytes TipPacket(std::uint8_t kind, std::uint32_t number, const std::string& text) {
    Bytes b;
    put8(b, kind);
    put32(b, number);
    // Here the length is that of the bare text, and no closing zero follows.
    put16(b, static_cast<std::uint32_t>(text.size()));
    putText(b, text, text.size());
    return Variable(0xA6, b);
}

Bytes ObjectHelpTextPacket(std::uint32_t serial, const std::u16string& text) {
    Bytes b;
    put32(b, serial);
    // No closing zero unit is written; the text ends with the packet.
    putWide(b, text);
    return Variable(0xB7, b);
}

std::string LongTip() {
    // Short enough that each hint stays one line of the tips window.
    static constexpr const char* kHints[] = {
        "Double-click to open.", "Drag items to move them.", "Press Enter to speak.",
        "Say hello to the guard.", "Right-click to close.", "Walk with the mouse.",
    };
    std::string text;
    // Numbers the lines from 1 and starts the hints again after the sixth, so a seventh line would
    // repeat the first hint. The carriage return stands between lines, not after the last.
    for (int i = 0; i < kTipLineCount; ++i) {
        if (i) text += '\r';
        text += std::to_string(i + 1) + ". " + kHints[i % std::size(kHints)];
    }
    return text;
}

void SpeechResponder::Enter(TestShard& shard, const MobileRecord& player, const std::string& name) {
    player_ = player;
    name_ = name;
    // Starts from fresh values, so strength gained through the word "status" does not carry over
    // to the next entry.
    stats_ = {};
    stats_.strength = 50;
    stats_.dexterity = 40;
    stats_.intelligence = 30;
    stats_.gold = 500;
    shard.SendPacket(MobileStatusPacket(player.serial, name, 60, 60, false, stats_));
    // Notices count from the clock: the client keeps the last one it showed across runs.
    notices_ = static_cast<std::uint32_t>(std::time(nullptr));
    // The guard stands two tiles along x from where the player enters, at the same height.
    guard_ = {kGuardSerial, 400, static_cast<std::uint16_t>(player.x + 2), player.y, player.z, 4, 0, 0, 1};
    deaths_ = 0;
    ghost_ = false;
    // Makes a revival still waiting from before this entry out of date, so it does nothing when
    // its time comes.
    ++life_;
    // A default time lies in the past, so the word "slay" works at once.
    guardBack_ = {};
    shard.SendPacket(MobileIncomingPacket(guard_, {}));
}

// The guard dies where it stands, leaving its corpse (0x1A) for the death (0xAF), and stands again a
// little later a tile further north.
void SpeechResponder::Slay(TestShard& shard) {
    const auto now = std::chrono::steady_clock::now();
    // The guard is still down from the last death, so there is nothing to slay.
    if (now < guardBack_) return;
    guardBack_ = now + std::chrono::milliseconds(kGuardReturnMs);
    // Counting the deaths gives each corpse of this visit a serial of its own: the first gets
    // kFirstCorpseSerial, the second one more.
    const std::uint32_t corpse = kFirstCorpseSerial + static_cast<std::uint32_t>(deaths_++);
    WorldItem item;
    item.serial = corpse;
    item.graphic = 0x2006;
    // For a corpse the amount field carries the body of the dead, which the client draws.
    item.amount = guard_.body;
    item.x = guard_.x;
    item.y = guard_.y;
    item.z = guard_.z;
    item.direction = guard_.direction;
    // The corpse has to reach the client before the death packet that names it.
    shard.SendPacket(WorldItemPacket(item));
    Bytes death{0xAF};
    put32(death, guard_.serial);
    put32(death, corpse);
    put32(death, 0);
    shard.SendPacket(death);
    // Moved now, although the client sees the guard again only after the delay. The delayed packet
    // is built at once and so needs the new place already.
    guard_.y = static_cast<std::uint16_t>(guard_.y - 1);
    shard.SendPacketAfter(kGuardReturnMs, MobileIncomingPacket(guard_, {}));
}

// The player dies and walks as a ghost (0x2C, then its body in 0x20). A few seconds after the
// client's death fade has ended (its 0x2C) it is brought back where it stands (0x2C 1, then its own
// body again).
void SpeechResponder::Die(TestShard& shard) {
    // Dying again while a ghost has no effect and does not renew the life counter.
    if (ghost_) return;
    ghost_ = true;
    ++life_;
    shard.SendPacket(DeathStatePacket(0));
    SetPlayerBody(shard, kGhostBody);
}

// The counter is copied when the call is planned and compared when it runs: a revival planned in
// life 3 does nothing once a new entry has made it 4. If the client's 0x2C comes twice, the second
// revival finds ghost_ already false. The callback holds this, so the responder must outlive the
// wait.
void SpeechResponder::Revive(TestShard& shard) {
    // A player who has left the world and entered it again since is not brought back.
    shard.CallAfter(kReviveMs, [this, life = life_](TestShard& s) {
        if (life != life_ || !ghost_) return;
        ghost_ = false;
        s.SendPacket(DeathStatePacket(1));
        SetPlayerBody(s, player_.body);
    });
}

// Changes a copy and leaves player_ with its living body, which Revive needs to restore it. When a
// walking responder is attached, it is told of the body too and supplies the record to send, so
// that the player is not put back at the place of entry.
void SpeechResponder::SetPlayerBody(TestShard& shard, std::uint16_t body) {
    MobileRecord now = player_;
    if (walking_) {
        walking_->SetBody(body);
        now = walking_->Player();
    }
    now.body = body;
    shard.SendPacket(PlayerUpdatePacket(now));
}

// A bolt from the guard that homes on the player and explodes there.
GraphicEffect SpeechResponder::Bolt() const {
    GraphicEffect e;
    e.source = guard_.serial;
    e.target = player_.serial;
    e.graphic = static_cast<std::uint16_t>(qxfix::kEffectBolt);
    // The start is taken from guard_, so after a "slay" the bolt leaves from the guard's new tile.
    e.fromX = guard_.x;
    e.fromY = guard_.y;
    e.fromZ = guard_.z;
    e.toX = player_.x;
    e.toY = player_.y;
    e.toZ = player_.z;
    e.speed = 5;
    e.explode = 1;
    return e;
}

// A recorded sequence: sparks flare on the player, then a bolt flies from the guard; three times.
void SpeechResponder::Spell(TestShard& shard) {
    GraphicEffect sparks;
    sparks.type = 3;
    sparks.source = player_.serial;
    sparks.graphic = static_cast<std::uint16_t>(qxfix::kEffectSpark);
    sparks.speed = 8;
    sparks.duration = 16;
    sparks.pingPong = 1;
    // The two sequence packets enclose the effects: 0 begins the recording, and the last one ends
    // it and gives the number of plays. An effect sent outside them would not be part of the
    // sequence.
    shard.SendPacket(SequencePacket(0));
    shard.SendPacket(GraphicEffectPacket(sparks));
    shard.SendPacket(GraphicEffectPacket(Bolt()));
    shard.SendPacket(SequencePacket(kSpellPlays));
}

bool SpeechResponder::Answer(TestShard& shard, const Bytes& p) {
    if (p.empty()) return false;
    switch (p[0]) {
    case 0x03: {
        const std::string text = asciiFrom(p, 8);
        // The echo goes out before the words are acted on, so the player's line appears ahead of
        // the replies to it. Type, hue and font are taken from the request; a packet too short for
        // them gives zeros.
        shard.SendPacket(AsciiSpeechPacket(player_.serial, player_.body, p.size() > 3 ? p[3] : 0, get16(p, 4),
                                           get16(p, 6), name_, text));
        Words(shard, text);
        return true;
    }
    case 0xAD: {
        const std::u16string text = wideFrom(p, 12);
        // The language is in bytes 8 to 11. Both ends are limited to the packet's size, so a
        // 10-byte packet gives two letters and a shorter one none.
        const std::string language = asciiFrom(Bytes(p.begin() + std::min<std::size_t>(8, p.size()),
                                                      p.begin() + std::min<std::size_t>(12, p.size())), 0);
        shard.SendPacket(UnicodeSpeechPacket(player_.serial, player_.body, p.size() > 3 ? p[3] : 0, get16(p, 4),
                                             get16(p, 6), language, name_, text));
        // The words are compared as plain text, whichever of the two speech packets brought them.
        Words(shard, narrow(text));
        return true;
    }
    case 0x9A:
    case 0xC2: {
        // The field at offset 11 is 0 when the player cancels the prompt.
        const bool cancelled = get32(p, 11) == 0;
        // The Unicode reply has four language bytes before its text, hence 19 and not 15.
        const std::string text = p[0] == 0x9A ? asciiFrom(p, 15) : narrow(wideFrom(p, 19));
        shard.SendPacket(AsciiSpeechPacket(kSystemSerial, 0, 1, 0, 3, "System",
                                           cancelled ? "You cancelled the prompt." : "Your answer: " + text));
        return true;
    }
    case 0x2C:
        if (ghost_ && p.size() == 2) Revive(shard);
        // Revive only plans the change, so ghost_ is still true here and the packet is claimed.
        // For a living player it is left to other responders.
        return ghost_;
    case 0xA7: {
        // The tips window's arrows: the tip after or before the one the client showed last.
        const int shown = static_cast<std::int16_t>(get16(p, 1));
        // A non-zero byte 3 asks for the next tip. From tip 4 this gives 5 or 3; going back from
        // tip 1 stays at 1.
        const int number = p.size() > 3 && p[3] ? shown + 1 : std::max(shown - 1, 1);
        shard.SendPacket(TipPacket(0, static_cast<std::uint32_t>(number), LongTip()));
        return true;
    }
    case 0xB6:
        // The mouse rests on the guard: its pop-up help.
        if (get32(p, 1) != kGuardSerial) return false;
        shard.SendPacket(ObjectHelpTextPacket(kGuardSerial, kGuardHelpText));
        return true;
    // Other serials return false, which leaves 0x34 requests about the player, such as the one for
    // skills, to another responder.
    case 0x34:
        // A health bar asks for the guard's status.
        if (get32(p, 6) != kGuardSerial) return false;
        shard.SendPacket(MobileStatusPacket(kGuardSerial, "a guard", 18, 25, false, std::nullopt));
        return true;
    default:
        // The first responder that claims the packet ends the search, so two of them never answer
        // the same one.
        return AnswerChoice(shard, p) || AnswerServerGump(shard, p) || AnswerParty(shard, p, player_.serial) ||
               AnswerFighting(shard, p);
    }
}

// The words of the typed text, lowered; each word of the table answers once.
void SpeechResponder::Words(TestShard& shard, const std::string& typed) {
    std::string lowered;
    for (char c : typed) lowered.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    std::istringstream words(lowered);
    // Splits at white space only, so "hello," with its comma is not "hello". Several words in one
    // line are answered in the order they were typed: "slay fire" moves the guard before the bolt
    // is sent.
    for (std::string word; words >> word;) {
        // The first matching branch wins, and a new word here hides the same word in the
        // responders at the end of the chain. The tip and notice counters go up before they are
        // sent, so a repeated word gets a new number. The word "course" also falls through when no
        // course is attached.
        if (word == "hello")
            shard.SendPacket(AsciiSpeechPacket(kGuardSerial, 400, 0, kGuardHue, 3, "a guard", "Well met, traveller."));
        else if (word == "prompt")
            shard.SendPacket(AsciiPromptPacket(player_.serial, 1));
        else if (word == "uprompt")
            shard.SendPacket(UnicodePromptPacket(player_.serial, 2));
        else if (word == "sign")
            shard.SendPacket(SignPacket(kGroundBackpackSerial, qxfix::kSignArt, "The Wayfarer's Rest",
                                        "Rooms and hot meals"));
        else if (word == "journal")
            shard.SendPacket(OpenContainerPacket(0xFFFFFFFF, 7));
        else if (word == "tip")
            shard.SendPacket(TipPacket(0, ++tips_, LongTip()));
        else if (word == "notice")
            shard.SendPacket(TipPacket(1, ++notices_, "The test shard was started anew.\rWelcome back."));
        else if (word == "act") {
            // This packet has no length field, so its id is written directly and Variable is not
            // used.
            Bytes action{0x6E};
            put32(action, kGuardSerial);
            put16(action, kGuardAttackAction);
            put16(action, kGuardAttackFrames);
            put16(action, 1); // repetitions
            put8(action, 0);  // forward
            put8(action, 0);  // no bounce
            put8(action, 1);  // delay
            shard.SendPacket(action);
        } else if (word == "slay")
            Slay(shard);
        else if (word == "chat")
            shard.SendPacket(ChatMessagePacket(kChatNameRequest, u"", u""));
        else if (word == "translate")
            shard.SendPacket(UnicodeSpeechPacket(kGuardSerial, 400, 0, kGuardUtf16Hue, 3, kGuardLanguage, "a guard",
                                                 u"Guten Tag, Reisender."));
        else if (word == "message")
            shard.SendPacket(LocalizedMessagePacket(kGuardSerial, 400, 0, kGuardUtf16Hue, 3, kGreetingMessage, "a guard",
                                                    widen(name_)));
        else if (word == "status") {
            // Raised before sending, so the first "status" after entry shows a strength of 51 and
            // the next 52.
            ++stats_.strength;
            shard.SendPacket(MobileStatusPacket(player_.serial, name_, 60, 60, false, stats_));
        } else if (word == "attack")
            shard.SendPacket(CombatantConfirmedPacket(kGuardSerial));
        else if (word == "arrow")
            shard.SendPacket(QuestArrowPacket(true, static_cast<std::uint16_t>(player_.x + 6),
                                              static_cast<std::uint16_t>(player_.y - 4)));
        else if (word == "night")
            shard.SendPacket(GlobalLightPacket(kNightLevel));
        else if (word == "day")
            shard.SendPacket(GlobalLightPacket(0));
        else if (word == "die")
            Die(shard);
        else if (word == "fire")
            shard.SendPacket(GraphicEffectPacket(Bolt()));
        else if (word == "spell")
            Spell(shard);
        else if (word == "course" && course_)
            course_->Open(shard);
        else if (!AnswerOptionsWord(shard, word) && !SendChoiceRequest(shard, word) &&
                 !SendSeasonWords(shard, word) && !SendWeatherWords(shard, word) &&
                 !SendPartyWord(shard, word) && !SendSkillWord(shard, word))
            SendServerGump(shard, word);
    }
}

} // namespace qxtest
