#include "net/PacketBuilders.h"

int BuildPing(std::uint8_t*, int) { return 0; }
int BuildTextCommand(std::uint8_t*, std::size_t, int, const char*) { return 0; }
