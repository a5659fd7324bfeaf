/*
 * Answers the messenger's calls from the gumps that really exist: the GM chat and web page windows
 * are reached through their single instances, dialogs are made on the spot, and list repaints go
 * out to the open views. Callers reach these methods through GetMessengerWindows, which hands out
 * the installed object or, without one, the built-in default.
 */
#include "comm/MessengerSeams.h"

#include "comm/AddressWindows.h"
#include "comm/GMChatGump.h"
#include "comm/HtmlGump.h"
#include "comm/MessengerLists.h"
#include "comm/WebPageGump.h"
#include "gumps/GumpManager.h"
#include "gumps/SpeechReceiving.h"
#include "gumps/TextManager.h"

namespace {
MessengerWindows g_defaultWindows;
// Null selects the default object. An installed one is only borrowed, so its owner has to reset
// this before destroying it.
MessengerWindows* g_windows = nullptr;
} // namespace

void MessengerWindows::SystemMessage(const char* text, int hue, int font) { TextManager::AddSystemMessage(hue, font, text); }

void MessengerWindows::SystemTextWide(const char16_t* text, int hue, int font) {
    ShowSystemTextWide(hue, font, text, nullptr);
}

std::optional<MessengerRect> MessengerWindows::GMChatWindow() {
    const CGMChatGump* chat = g_pGMChatGump;
    if (!chat) return std::nullopt;
    return MessengerRect{chat->x, chat->y, chat->width, chat->height};
}

void MessengerWindows::AddGMChatLine(std::u16string_view message, std::size_t nameAt, std::size_t textAt) {
    AddGMChatServiceLine(message, nameAt, textAt);
}

void MessengerWindows::CloseGMChat() { CGumpManager::DeleteGump(g_pGMChatGump); }
namespace {
// Each byte becomes one UTF-16 unit. The cast through unsigned char keeps byte 0xE9 at 0x00E9;
// where char is signed it would otherwise widen to 0xFFE9. Null gives an empty string.
std::u16string widen(const char* text) {
    std::u16string wide;
    for (const char* c = text ? text : ""; *c; ++c) wide += static_cast<char16_t>(static_cast<unsigned char>(*c));
    return wide;
}
} // namespace

bool MessengerWindows::WebPageOpen() { return CWebPageGump::Instance() != nullptr; }

// A page that arrives while no window is open is dropped.
void MessengerWindows::SetWebPage(std::u16string_view page) {
    if (CWebPageGump* window = CWebPageGump::Instance()) window->SetPage(page);
}

bool MessengerWindows::GMChatQuestionOpen() { return OpenGMChatQuestion() != nullptr; }

void MessengerWindows::AskForGMChat(const MessengerRect& at, int tag, const char* text) {
    new CMessengerNoticeGump(nullptr, at.x, at.y, at.width, at.height, tag, widen(text));
}

void MessengerWindows::ShowInformation(const MessengerRect& at, const char* text) {
    new CMessengerInfoGump(nullptr, at.x, at.y, at.width, at.height, 0, widen(text));
}

void MessengerWindows::RedrawMessageList() { RedrawOpenMessageLists(); }
void MessengerWindows::RedrawAddressLists() {
    RedrawOpenAddressLists();
    LayOutAddressWindows();
}

MessengerWindows& GetMessengerWindows() { return g_windows ? *g_windows : g_defaultWindows; }
void SetMessengerWindows(MessengerWindows* windows) { g_windows = windows; }
