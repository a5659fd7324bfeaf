/*
 * Shows the pages the game-master service sends in one HTML box and asks for earlier ones through
 * the shared page history. The constructor records the window as the current instance and puts up
 * a loading page; SetPage then replaces the content, and Back sends the service a request for a
 * stored address. On destruction the service is told once that the player has left.
 */
#include "comm/WebPageGump.h"

#include "comm/GMSProtocol.h"
#include "comm/HtmlBox.h"
#include "gumps/ButtonGump.h"
#include "gumps/Desktop.h"
#include "gumps/GumpManager.h"
#include "net/ClientSock.h"

#include <string>

namespace {

CWebPageGump* g_pWebPageGump = nullptr;

CGump* openWindow() { return CWebPageGump::Instance(); }
CGump* makeWindow(int x, int y, int width, int height) { return new CWebPageGump(x, y, width, height); }

} // namespace

CWebPageGump::CWebPageGump(int gx, int gy, int w, int h) {
    name = "web page gump";
    x = gx;
    y = gy;
    g_pWebPageGump = this;
    mainBox = new HTMLBox(this, 0, 0, 0, true);
    titleCentred = true;
    mainBox->SetHTML(kLoadingPage, kTextColour);
    mainBox->placeholder = false;
    SetTitle(mainBox->document->title);
    // An empty history is seeded with the help page at position 0, which gives the Back button an
    // entry to request.
    if (PageHistory::Count() == 0) {
        PageHistory::Add(std::u16string(kDefaultHelpPage));
        PageHistory::SetPosition(0);
    }
    AddButton(CloseButton, 0);
    AddButton(ResizeButton, 0);
    AddButton(BackButton, 5);
    Finish(nullptr, w, h);
}

CWebPageGump::~CWebPageGump() {
    // A window made later may have taken over the pointer, so only its current holder clears it.
    if (g_pWebPageGump == this) g_pWebPageGump = nullptr;
    Leave();
}

void CWebPageGump::Leave() {
    // The flag is set only when the command is really sent; a call while logged out changes
    // nothing.
    if (left_ || !g_bLoggedIn) return;
    left_ = true;
    GMSSendCommandA(0, "leaving");
}

CWebPageGump* CWebPageGump::Instance() {
    return g_pWebPageGump && MemoryManager::isLive(g_pWebPageGump) ? g_pWebPageGump : nullptr;
}

void CWebPageGump::SetPage(std::u16string_view text) {
    HTMLBox* box = Live(mainBox);
    if (!box) return;
    // The view need not end in a null, so it is copied into a string before SetHTML gets a plain
    // pointer.
    box->SetHTML(std::u16string(text).c_str(), kTextColour);
    // A click places the caret; it must not empty the page as it would a box's prompt.
    box->placeholder = false;
    SetTitle(box->document->title);
    SetSizeAndLayout(width, height);
}

void CWebPageGump::OnButtonPressed(int id) {
    if (id != BackButton) return;
    const int position = PageHistory::Position();
    if (position < 0) return;
    // The remainder maps a position onto the history's kSize slots. With a single entry, position
    // 0 is requested and then becomes -1, which UpdateButtonStates shows as disabled.
    GMSSendCommandW(1, PageHistory::At(position % PageHistory::kSize));
    PageHistory::SetPosition(position == PageHistory::Count() - 1 ? position - 1 : position + 1);
}

void CWebPageGump::UpdateButtonStates() {
    const bool back = PageHistory::Position() >= 0;
    for (int type = OkButton; type <= AddressesButton; ++type)
        if (CButtonGump* b = Live(buttons[static_cast<std::size_t>(type)])) b->disabled = back ? 0 : 1;
}

void RegisterWebPageGump() {
    DesktopWindows& hooks = GetDesktopWindows();
    hooks.webPageWindow = openWindow;
    hooks.makeWebPage = makeWindow;
}
