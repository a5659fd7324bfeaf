#include "net/PacketBuilders.h"

#include "net/PacketManager.h"

int BuildPing(std::span<std::uint8_t> buffer, std::uint8_t value) {
    PacketWriter w(buffer, 0x73);
    w.PutByte(value);
    return w.Finish();
}

int BuildTextCommand(std::span<std::uint8_t> buffer, std::uint8_t type, const char* text) {
    PacketWriter w(buffer, 0x12);
    w.PutByte(type);
    w.PutTerminated(text ? text : "");
    return w.Finish();
}

int BuildDeathMenuChoice(std::span<std::uint8_t> buffer, std::uint8_t choice) {
    PacketWriter w(buffer, 0x2C);
    w.PutByte(choice);
    return w.Finish();
}
