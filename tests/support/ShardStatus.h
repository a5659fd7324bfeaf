#pragma once
// The status side of the test shard: two mobiles stand near the start (a hireling the player may rename
// and a traveller), and the status request 0x34 of type 4 is answered with 0x11: the player's with
// the statistics block; the hireling's, the traveller's, the shopkeeper's and Aldric's with name and
// hit points (the guard's is the speech side's). The pet's hit points recover a little
// after each answer (0xA1), and a rename (0x75) is taken and sent back.
#include "support/ShardSpeech.h"
#include "support/StatusPackets.h"
#include "support/TestShard.h"
#include "support/WorldPackets.h"

#include <cstdint>
#include <string>

namespace qxtest {

inline constexpr std::uint32_t kPetSerial = 0x00000C01, kTravellerSerial = 0x00000C02;
inline constexpr std::uint16_t kPetHits = 12, kPetMaxHits = 20, kTravellerHits = 35, kTravellerMaxHits = 50;
inline constexpr int kPetRecoveryMs = 1500;

Bytes UpdatePairPacket(std::uint8_t id, std::uint32_t serial, std::uint16_t maximum, std::uint16_t current); // 0xA1..0xA3

class StatusResponder {
public:
    // The player's name and statistics come from the speech side, which changes them.
    void SetSpeech(const SpeechResponder* speech) { speech_ = speech; }
    // Places the two mobiles about the player.
    void Enter(TestShard& shard, const MobileRecord& player);
    // Answers 0x34 type 4 and 0x75; false for any other packet.
    bool Answer(TestShard& shard, const Bytes& packet);

private:
    const SpeechResponder* speech_ = nullptr;
    std::uint32_t player_ = 0;
    std::string petName_ = "a dog";
    std::uint16_t petHits_ = kPetHits;
};

} // namespace qxtest
