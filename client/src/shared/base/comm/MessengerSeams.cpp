#include "comm/MessengerSeams.h"

#include "comm/GMChatGump.h"
#include "comm/MessengerLists.h"
#include "gumps/GumpManager.h"
#include "gumps/SpeechReceiving.h"
#include "gumps/TextManager.h"

namespace {
MessengerWindows g_defaultWindows;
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

void MessengerWindows::RedrawMessageList() { RedrawOpenMessageLists(); }
void MessengerWindows::RedrawAddressLists() { RedrawOpenAddressLists(); }

MessengerWindows& GetMessengerWindows() { return g_windows ? *g_windows : g_defaultWindows; }
void SetMessengerWindows(MessengerWindows* windows) { g_windows = windows; }
