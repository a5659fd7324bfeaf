#pragma once
// Outgoing requests, each written into the caller's buffer; each returns the packet's length.
#include <cstddef>
#include <cstdint>

int BuildPing(std::uint8_t* buffer, int sequence);
int BuildTextCommand(std::uint8_t* buffer, std::size_t size, int type, const char* text);
