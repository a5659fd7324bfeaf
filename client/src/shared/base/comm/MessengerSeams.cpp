#include "comm/MessengerSeams.h"

#include "comm/MessengerLists.h"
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

void MessengerWindows::RedrawMessageList() { RedrawOpenMessageLists(); }
void MessengerWindows::RedrawAddressLists() { RedrawOpenAddressLists(); }

MessengerWindows& GetMessengerWindows() { return g_windows ? *g_windows : g_defaultWindows; }
void SetMessengerWindows(MessengerWindows* windows) { g_windows = windows; }
