#pragma once
// Answers speech as a game server does: every 0x03 or 0xAD comes back as 0x1C or 0xAE from the
// player; after the world entry the player's status arrives and a guard stands two tiles east of
// the player, and words in the typed text make the shard answer (the README's run lists them). A
// test shard's packet hook hands it the client's packets.
#include "support/ShardCourse.h"
#include "support/StatusPackets.h"
#include "support/TestShard.h"
#include "support/WalkResponder.h"
#include "support/WorldPackets.h"

#include <chrono>
#include <string>
#include <vector>

namespace qxtest {

inline constexpr std::uint32_t kGuardSerial = 0x00000BEE;
// The guard's speech hue, and the hue of its UTF-16 lines, which are drawn with a dark outline.
inline constexpr std::uint16_t kGuardHue = 0x03B2, kGuardUtf16Hue = 0x03B3;
// The corpses the word "slay" leaves: this serial, then the next ones.
inline constexpr std::uint32_t kFirstCorpseSerial = 0x40000B00;
// The guard's attack (0x6E) and how long after a death it stands again.
inline constexpr std::uint16_t kGuardAttackAction = 9, kGuardAttackFrames = 5;
inline constexpr int kGuardReturnMs = 4000;
// The ghost's body, and how long after the end of the client's death fade the player stands again.
inline constexpr std::uint16_t kGhostBody = 402;
inline constexpr int kReviveMs = 4000;
inline constexpr std::uint32_t kSystemSerial = 0xFFFFFFFF;
// The numbered message the word "message" sends, with the player's name as its argument.
inline constexpr std::uint32_t kGreetingMessage = 500001;
// The light level the word "night" sets.
inline constexpr std::uint8_t kNightLevel = 20;
// The language the guard answers "translate" in, another than the player's.
inline constexpr const char* kGuardLanguage = "deu";
// How often the word "spell" has its recorded sequence played.
inline constexpr std::uint8_t kSpellPlays = 3;

// Server packets of speech, with their lengths in network order.
Bytes AsciiSpeechPacket(std::uint32_t serial, std::uint16_t body, std::uint8_t type, std::uint16_t hue,
                        std::uint16_t font, const std::string& name, const std::string& text); // 0x1C
Bytes UnicodeSpeechPacket(std::uint32_t serial, std::uint16_t body, std::uint8_t mode, std::uint16_t hue,
                          std::uint16_t font, const std::string& language, const std::string& name,
                          const std::u16string& text);                                          // 0xAE
Bytes LocalizedMessagePacket(std::uint32_t serial, std::uint16_t body, std::uint8_t type, std::uint16_t hue,
                             std::uint16_t font, std::uint32_t number, const std::string& name,
                             const std::u16string& arguments);                                  // 0xC1
// 0xB2: a chat message by number with its two parameters (the language "ENU").
Bytes ChatMessagePacket(std::uint16_t number, const std::u16string& first, const std::u16string& second);
// 0xB3: a chat line of a type.
Bytes ChatLinePacket(std::uint16_t type, const std::u16string& line);
// The chat message that asks the player for a chat name.
inline constexpr std::uint16_t kChatNameRequest = 1003;
Bytes AsciiPromptPacket(std::uint32_t serial, std::uint32_t id);                               // 0x9A
Bytes UnicodePromptPacket(std::uint32_t serial, std::uint32_t id);                             // 0xC2
Bytes SignPacket(std::uint32_t serial, std::uint16_t gumpArt, const std::string& first,
                 const std::string& second);                                                   // 0x8B
// Kind 0 a tip, 1 a notice.
Bytes TipPacket(std::uint8_t kind, std::uint32_t number, const std::string& text);             // 0xA6
// The tip the word "tip" sends: kTipLineCount short lines ended by carriage returns.
inline constexpr int kTipLineCount = 30;
std::string LongTip();
// The guard's pop-up help, the answer to the client's object help request (0xB6).
inline constexpr const char16_t* kGuardHelpText = u"A guard of the town. Say hello, and it answers.";
Bytes ObjectHelpTextPacket(std::uint32_t serial, const std::u16string& text);                 // 0xB7

class SpeechResponder {
public:
    // The player entered the world: its status is sent and the guard is placed beside it.
    void Enter(TestShard& shard, const MobileRecord& player, const std::string& name);
    // Answers speech, prompt replies, and status and help requests for the guard; false for any other
    // packet.
    // Runs on the shard's thread.
    bool Answer(TestShard& shard, const Bytes& packet);
    // The course map the word "course" opens.
    void SetCourse(CourseResponder* course) { course_ = course; }
    // Where the player stands now, for the packets that place it.
    void SetWalking(WalkResponder* walking) { walking_ = walking; }
    // The player's name and statistics as the shard last sent them.
    const std::string& PlayerName() const { return name_; }
    const StatusBlock& PlayerStats() const { return stats_; }

private:
    void Words(TestShard& shard, const std::string& typed);
    void Slay(TestShard& shard);
    GraphicEffect Bolt() const;
    void Spell(TestShard& shard);
    void Die(TestShard& shard);
    void Revive(TestShard& shard);
    void SetPlayerBody(TestShard& shard, std::uint16_t body);

    CourseResponder* course_ = nullptr;
    WalkResponder* walking_ = nullptr;
    MobileRecord player_;
    MobileRecord guard_;
    std::string name_;
    StatusBlock stats_;
    std::uint32_t tips_ = 0, notices_ = 0;
    int deaths_ = 0;
    // From "die" until the player stands again.
    bool ghost_ = false;
    // Counts the world entries and deaths: a revival is for the death it follows.
    int life_ = 0;
    // Until then the guard lies dead and "slay" does nothing.
    std::chrono::steady_clock::time_point guardBack_{};
};

} // namespace qxtest
