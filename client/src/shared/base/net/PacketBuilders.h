#pragma once
// Outgoing requests, each written into the caller's buffer with the packet writer and then handed to
// CClientSock::Send. Each returns the packet's length, 0 when it did not fit the buffer.
#include <cstdint>
#include <span>

int BuildPing(std::span<std::uint8_t> buffer, std::uint8_t value);
int BuildTextCommand(std::span<std::uint8_t> buffer, std::uint8_t type, const char* text);
// 0x2C: the answer to the death menu.
int BuildDeathMenuChoice(std::span<std::uint8_t> buffer, std::uint8_t choice);
int BuildDoubleClick(std::span<std::uint8_t> buffer, std::uint32_t serial);
int BuildPickUpItem(std::span<std::uint8_t> buffer, std::uint32_t serial, std::uint16_t amount);
int BuildSingleClick(std::span<std::uint8_t> buffer, std::uint32_t serial);
int BuildStatusRequest(std::span<std::uint8_t> buffer, std::uint8_t type, std::uint32_t serial);
