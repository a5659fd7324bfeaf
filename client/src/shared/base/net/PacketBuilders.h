#pragma once
// Outgoing requests, each written into the caller's buffer with the packet writer and then handed to
// CClientSock::Send. Each returns the packet's length, 0 when it did not fit the buffer. Text is
// 8-bit; text fields of fixed size are zero-filled and keep a terminating zero.
#include "net/PacketManager.h"

#include <cstdint>
#include <span>
#include <string_view>

struct CharCreateInfo;
struct HWProfile;

struct BuyLine {
    std::uint8_t layer = 0;
    std::uint32_t serial = 0;
    std::uint16_t amount = 0;
};

struct SellLine {
    std::uint32_t serial = 0;
    std::uint16_t amount = 0;
};

int BuildCreateCharacter(PacketBuffer buffer, const CharCreateInfo& record, std::string_view name,
                         std::string_view password, std::uint32_t localAddress);
int BuildDisconnectNotice(PacketBuffer buffer);
int BuildWalkRequest(PacketBuffer buffer, std::uint8_t direction, std::uint8_t sequence, std::uint32_t walkKey);
// Mode 2 (emote) takes the emote colour and font of the application object, any other the speech ones.
int BuildAsciiSpeech(PacketBuffer buffer, std::uint8_t mode, std::string_view text);
int BuildAttackRequest(PacketBuffer buffer, std::uint32_t serial);
int BuildDoubleClick(PacketBuffer buffer, std::uint32_t serial);
int BuildPickUpItem(PacketBuffer buffer, std::uint32_t serial, std::uint16_t amount);
int BuildDropItem(PacketBuffer buffer, std::uint32_t serial, std::uint16_t x, std::uint16_t y, std::int8_t z,
                  std::uint32_t container);
int BuildSingleClick(PacketBuffer buffer, std::uint32_t serial);
int BuildTextCommand(PacketBuffer buffer, std::uint8_t type, std::string_view text);
int BuildWearItem(PacketBuffer buffer, std::uint32_t item, std::uint8_t layer, std::uint32_t mobile);
int BuildMoveResync(PacketBuffer buffer);
int BuildDeathMenuChoice(PacketBuffer buffer, std::uint8_t choice);
int BuildStatusRequest(PacketBuffer buffer, std::uint8_t type, std::uint32_t serial);
int BuildSkillLock(PacketBuffer buffer, std::uint16_t skill, std::uint8_t state);
int BuildBuyItems(PacketBuffer buffer, std::uint32_t vendor, std::uint8_t flag, std::span<const BuyLine> lines);
// Gump coordinates of the pin; the packet carries x - 24 and y - 31.
int BuildCourseCommand(PacketBuffer buffer, std::uint32_t mapSerial, std::uint8_t command, std::uint8_t pin, int x,
                       int y);
int BuildPlayCharacter(PacketBuffer buffer, std::string_view name, std::string_view password, std::uint32_t slot,
                       std::uint32_t localAddress);
int BuildBookPage(PacketBuffer buffer, std::uint32_t book, std::uint16_t page);
int BuildBookPages(PacketBuffer buffer, std::uint32_t book, std::uint16_t page,
                   std::span<const std::string_view> lines);
int BuildBookHeader(PacketBuffer buffer, std::uint32_t book, std::string_view title, std::string_view author);
int BuildTargetResponse(PacketBuffer buffer, std::uint8_t type, std::uint32_t cursorId, std::uint8_t flags,
                        std::uint32_t serial, std::int16_t x, std::int16_t y, std::int16_t z, std::uint16_t graphic);
int BuildSecureTrade(PacketBuffer buffer, std::uint8_t action, std::uint32_t first, std::uint32_t second,
                     std::uint32_t third);
int BuildBulletinBoardRequest(PacketBuffer buffer, std::uint8_t subcommand, std::uint32_t board,
                              std::uint32_t message);
// The subject and each line go with a length byte that counts their zero; longer texts are cut.
int BuildBulletinBoardPost(PacketBuffer buffer, std::uint8_t subcommand, std::uint32_t board, std::uint32_t parent,
                           std::string_view subject, std::span<const std::string_view> lines);
int BuildWarMode(PacketBuffer buffer, std::uint8_t war, std::uint8_t style, std::uint8_t value1, std::uint8_t value2);
int BuildPing(PacketBuffer buffer, std::uint8_t value);
int BuildRename(PacketBuffer buffer, std::uint32_t serial, std::string_view name);
int BuildMenuChoice(PacketBuffer buffer, std::uint32_t serial, std::uint16_t menu, std::uint16_t index,
                    std::uint16_t graphic, std::uint16_t hue);
int BuildAccountLogin(PacketBuffer buffer, std::string_view account, std::string_view password, std::uint8_t loginKey);
int BuildDeleteCharacter(PacketBuffer buffer, std::string_view password, std::uint32_t slot,
                         std::uint32_t localAddress);
int BuildHueChoice(PacketBuffer buffer, std::uint32_t serial, std::uint16_t echoed, std::uint16_t hue);
int BuildNameRequest(PacketBuffer buffer, std::uint32_t serial);
int BuildAsciiPromptReply(PacketBuffer buffer, std::uint32_t serial, std::uint32_t promptId, std::uint32_t type,
                          std::string_view text);
int BuildHelpRequest(PacketBuffer buffer, std::uint8_t kind, std::string_view text);
int BuildSellItems(PacketBuffer buffer, std::uint32_t vendor, std::span<const SellLine> lines);
int BuildSelectServer(PacketBuffer buffer, std::uint16_t index);
int BuildSystemInfo(PacketBuffer buffer, const HWProfile& profile);
int BuildTipRequest(PacketBuffer buffer, std::uint16_t tip, std::uint8_t flag);
int BuildStringQueryReply(PacketBuffer buffer, std::uint32_t serial, std::uint16_t queryId, std::uint8_t answer,
                          std::string_view text);
// The first three bytes of the language code (zero-filled when shorter).
int BuildObjectHelpRequest(PacketBuffer buffer, std::uint32_t serial, std::uint8_t flag, std::string_view language);
int BuildPacketBB(PacketBuffer buffer, std::uint32_t serial);
// The UTF-16 text goes big-endian and without a terminating zero.
int BuildUnicodePromptReply(PacketBuffer buffer, std::uint32_t serial, std::uint32_t promptId, std::uint32_t type,
                            std::string_view language, std::u16string_view text);
