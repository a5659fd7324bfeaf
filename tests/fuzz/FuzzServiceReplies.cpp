// The game-master service's replies: any stream of UTF-16 units is cut into messages by an
// in-memory service connection and handled, with every messenger window open.
#include "fuzz/FuzzSupport.h"

#include "comm/Messenger.h"
#include "comm/MessengerSeams.h"
#include "net/GMSSock.h"

namespace {

struct OpenWindows : MessengerWindows {
    bool WebPageOpen() override { return true; }
    std::optional<MessengerRect> GMChatWindow() override { return MessengerRect{0, 0, 200, 100}; }
    void CloseGMChat() override {}
    std::optional<MessengerRect> MessagesWindow() override { return MessengerRect{0, 0, 400, 300}; }
    bool MessagesShowsList() override { return true; }
    std::optional<MessengerRect> ReadWindow() override { return MessengerRect{0, 0, 400, 300}; }
    void SystemMessage(const char*, int, int) override {}
    void SystemTextWide(const char16_t*, int, int) override {}
} g_windows;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qxfuzz::Start();
    SetMessengerWindows(&g_windows);
    return 0;
}

// Input: the bytes of the receive buffer; the first byte also picks the pending action.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!g_pGMSSock) g_pGMSSock = new CGMSSock;
    if (size > 0) {
        static constexpr int kActions[] = {Messenger::Read, Messenger::Reply, Messenger::Forward, Messenger::NoAction};
        Messenger::pendingAction = kActions[data[0] & 3];
        Messenger::requestFromList = data[0] >> 2 & 1;
        Messenger::requestFromRead = data[0] >> 3 & 1;
    }
    g_pGMSSock->PlaceReceived(qxfuzz::Input(data, size));
    g_pGMSSock->ProcessIncoming();
    // Neither what was queued nor an unfinished message carries over to the next input.
    delete g_pGMSSock;
    g_pGMSSock = nullptr;
    return 0;
}
