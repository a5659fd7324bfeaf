#pragma once
// The web page window: pages the game-master service delivers over its line protocol, in one HTML box
// with links, a Back button over the shared page history, and at most one window at a time.
#include "comm/HtmlGump.h"

#include <string_view>

// The installation's help page. The client never connects to its host: the service fetches pages.
inline constexpr std::u16string_view kDefaultHelpPage = u"http://help.quendaro.invalid/default.htm";

class CWebPageGump : public HTMLGump {
public:
    static constexpr const char16_t* kLoadingPage = u"<TITLE>LOADING</TITLE><BODY>Loading page, please wait...</BODY>";
    static constexpr const char16_t* kFailedPage = u"Cannot load the requested page.";

    // Linked at top level; the opener asks for the first page.
    CWebPageGump(int x, int y, int width, int height);
    ~CWebPageGump() override;

    void SetPage(std::u16string_view text);
    void OnButtonPressed(int id) override;
    void UpdateButtonStates() override;

    // Tells the service that the player leaves the page while logged in, once: from the destruction,
    // or earlier when the service connection goes before the window.
    void Leave();

    // The open window, or null.
    static CWebPageGump* Instance();

private:
    bool left_ = false;
};

// Fills the saved desktop's entries for the window.
void RegisterWebPageGump();
