#pragma once
// Handlers of effects, light, sound, music, weather and time, the quest arrow and the effect
// sequence being recorded. Each takes one complete packet; none answers the server.
#include <cstdint>
#include <span>

using PacketBytes = std::span<const std::uint8_t>;

void HandleDragEffect(PacketBytes packet);     // 0x23
void HandlePersonalLight(PacketBytes packet);  // 0x4E
void HandleGlobalLight(PacketBytes packet);    // 0x4F
void HandleSoundEffect(PacketBytes packet);    // 0x54
void HandleGameTime(PacketBytes packet);       // 0x5B
void HandleWeather(PacketBytes packet);        // 0x65
void HandleMusic(PacketBytes packet);          // 0x6D
void HandleGraphicEffect(PacketBytes packet);  // 0x70
void HandleSequence(PacketBytes packet);       // 0x7B
void HandleQuestArrow(PacketBytes packet);     // 0xBA
void HandleHuedEffect(PacketBytes packet);     // 0xC0

// True between 0x7B 0 and the 0x7B that plays the recording.
bool IsSequencing();
// Drops a recording left unplayed (the world it belonged to is gone).
void ResetSequencing();

// The sound step of a recorded sequence (step code 8).
inline constexpr int kSoundStep = 8;
struct SoundStep {
    std::uint16_t id = 0, x = 0, y = 0, z = 0;
};

// The direction from (x1, y1) to (x2, y2) in 1/256 turns, 0 up the screen, from -64 to 192.
int DirectionFromPoints(int x1, int y1, int x2, int y2);
// Radians in 1/256 turns, truncated toward 0.
int RadiansToAngle256(double radians);
