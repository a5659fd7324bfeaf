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

int BuildDoubleClick(std::span<std::uint8_t> buffer, std::uint32_t serial) {
    PacketWriter w(buffer, 0x06);
    w.PutLong(serial);
    return w.Finish();
}

int BuildPickUpItem(std::span<std::uint8_t> buffer, std::uint32_t serial, std::uint16_t amount) {
    PacketWriter w(buffer, 0x07);
    w.PutLong(serial);
    w.PutShort(amount);
    return w.Finish();
}

int BuildSingleClick(std::span<std::uint8_t> buffer, std::uint32_t serial) {
    PacketWriter w(buffer, 0x09);
    w.PutLong(serial);
    return w.Finish();
}

int BuildStatusRequest(std::span<std::uint8_t> buffer, std::uint8_t type, std::uint32_t serial) {
    PacketWriter w(buffer, 0x34);
    w.PutLong(0xEDEDEDED);
    w.PutByte(type);
    w.PutLong(serial);
    return w.Finish();
}
