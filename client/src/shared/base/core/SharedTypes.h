#pragma once
// Numbers that many subsystems hand each other, named after what they number.
#include <cstdint>

// Object id given by the server; bit 0x40000000 set marks an item, clear a mobile.
using ObjectSerial = std::uint32_t;
// Art number: land tiles below 0x4000, statics and items at 0x4000 plus the graphic.
using ArtId = int;
// Gump art number.
using GumpArtId = int;
// What CGumpManager::OpenGump opens: a gump art id, or the fixed number of a window.
using GumpID = int;
// A key given to gumps: the character, or 0xE000 plus the virtual-key code of a navigation or
// editing key.
using GumpKey = int;
// A requested cursor, or a row of the cursor table.
using CursorID = int;
// Talk, broadcast, emote, whisper, yell as sent, and the locally handled command and party modes.
using SpeechMode = int;
// A skill (0 to 48), a sound effect (0 to 653; 0xFFFF none) and a song (0 to 48).
using SkillId = int;
using SoundId = int;
using SongIndex = int;
