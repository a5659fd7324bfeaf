/*
 * Builds the 640 by 480 front-end screen, a main menu with the account-login panel as its child,
 * and carries a login from the typed text to the server. Both constructors draw into a frame
 * bitmap and then add the controls, whose clicks run the free functions at the end. The creator of
 * a menu or panel sets its global pointer and the destructor clears it, so a callback can find the
 * panel from anywhere. The choice to remember the password passes between the panel's constructor
 * and the login button through passwordSavingOff and the settings.
 */
#include "login/MainMenuGump.h"

#include "audio/movie/Intro.h"
#include "core/CApp.h"
#include "core/Config.h"
#include "core/QXReport.h"
#include "core/Utilities.h"
#include "core/WinApp.h"
#include "gumps/BackgroundPainters.h"
#include "gumps/ButtonGump.h"
#include "gumps/GumpManager.h"
#include "gumps/InputControlGump.h"
#include "gumps/MouseManager.h"
#include "gumps/ToggleControlGump.h"
#include "login/ButtonCallbacks.h"
#include "login/FrontEnd.h"
#include "login/LogOut.h"
#include "net/ClientSock.h"
#include "render/Blitters.h"
#include "render/DirtyRect.h"
#include "render/GraphicManager.h"
#include "render/Surfaces.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

constexpr int kScreenWidth = 640, kScreenHeight = 480;
constexpr int kLabelHue = 847, kFieldHue = 847, kHoverHue = 696, kFocusHue = 35;
constexpr const char* kVersion = "2.0.0";

// The table below fills these members by position, so a new member or another order means changing
// each row. AddSideButtons reads intro to decide whether a screen gets the button, and copies
// disabled to the button it has made.
struct SideButton {
    int x, y, art, pressed, hover, toolTip;
    ButtonCallback action;
    bool intro, disabled;
};
constexpr SideButton kSideButtons[] = {
    {14, 268, 5516, 5518, 5517, 100003, OpenAccountPage, false, true},
    {14, 146, 5519, 5521, 5520, 100000, OpenAccountSite, false, false},
    {555, 4, 5513, 5515, 5514, 100011, QuitImmediately, false, false},
    {14, 205, 5522, 5524, 5523, 100001, OpenRegistrationSite, false, false},
    {14, 434, 5525, 5527, 5526, 100002, OpenSupportSite, false, false},
    {14, 386, 5510, 5512, 5511, 100005, PlayIntroFromMenu, true, false},
    {14, 410, 5507, 5509, 5508, 100006, RunCredits, false, false},
};

CInputControlGump* addLabel(CGump* parent, const char* text, int x, int y, int w, int h, int font, int hue) {
    auto* label = new CInputControlGump(x, y, parent, w, h, CInputControlGump::Choice, 16, font, hue, false, false, false);
    label->SetText(text);
    label->AddToParent(parent);
    return label;
}

// The look, the margins and the password flag are set before Render, so the first picture of the
// field already has them. marginY is narrowed to one byte, so it must stay within 0 to 255.
CHoverInputControlGump* addField(CGump* parent, int x, int y, int marginY, int toolTip, bool password) {
    auto* f = new CHoverInputControlGump(x, y, parent, 210, 30, CInputControlGump::Text, 16, 5, kFieldHue, true, false,
                                         false);
    f->marginX = 7;
    f->marginY = static_cast<std::uint8_t>(marginY);
    f->hoverHue = kHoverHue;
    f->pressedHue = kFocusHue;
    f->password = password;
    f->toolTipOverride = toolTip;
    f->Render();
    f->AddToParent(parent);
    return f;
}

// Changes only the look. The keyboard focus is moved separately through CGumpManager, so a caller
// has to do both to keep them in step.
void setFocusLook(CHoverInputControlGump* field, bool on) {
    field->pressedLook = on;
    field->Render();
}

// The cast is made only after the gump has said that it is a login panel. Anything else, null or
// the main menu included, falls back to the global panel, and the result is null when that is
// missing or not valid, so callers must check it.
CAcctLoginGump* panelOf(CGump* g) {
    if (g && QX_VALID(g) && g->IsAcctLogin()) return static_cast<CAcctLoginGump*>(g);
    return g_pAcctLoginGump && QX_VALID(g_pAcctLoginGump) ? static_cast<CAcctLoginGump*>(g_pAcctLoginGump) : nullptr;
}

// Full screen is left first, so that the page does not open behind the game's picture.
void openAddress(const std::string& address) {
    LeaveFullScreen();
    OpenURL(address.c_str());
}

// A host name, with a port when one is given: letters, digits, '-' and '.', then ':' and digits.
bool plainHost(std::string_view host) {
    // For "shop.test:8080" the colon is at 9, the name is "shop.test" and the port "8080", which
    // passes. "shop.test:" fails on its empty port and "shop.test/x" on the slash, so a setting
    // can not add a path or a user name to the address. Without a colon find gives npos and substr
    // takes the whole text as the name.
    const std::size_t colon = host.find(':');
    const std::string_view name = host.substr(0, colon);
    const auto hostChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.'; };
    if (name.empty() || !std::all_of(name.begin(), name.end(), hostChar)) return false;
    if (colon == std::string_view::npos) return true;
    const std::string_view port = host.substr(colon + 1);
    return !port.empty() && port.size() <= 5 &&
           std::all_of(port.begin(), port.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// The host of a setting; anything that is not a plain host name keeps the default.
std::string hostSetting(const char* setting, const char* fallback) {
    char value[256] = "";
    // A setting that is absent or empty gives the default silently; only a text that is there but
    // malformed is logged.
    if (!getQXCfgSetting(setting, value, sizeof value) || !value[0]) return fallback;
    if (plainHost(value)) return value;
    QXReport::warning("GetFrontEndAddresses: %s is not a host name. using '%s'.\n", setting, fallback);
    return fallback;
}

// The front-end screens' own picture: pixel 0 stays transparent, then the children.
void drawScreen(CGump* g, const ScreenRect& clip) { g->CGump::Draw(clip); }

} // namespace

// ---------------------------------------------------------------------------------------------

CMainMenuGump::CMainMenuGump() : CGump(0, 0, nullptr, 1, kScreenWidth, kScreenHeight) {
    name = "MainMenu gump";
    stride = width;
    g_bLoggedIn = false;
    g_gameAreaX = g_gameAreaY = 0;
    // The size globals change before the display steps below, so that the full-screen switch, the
    // new DC and the window move come after the front end's size is in place.
    g_screenWidth = kScreenWidth;
    g_screenHeight = kScreenHeight;
    GraphicManager::setGameplayWindowPixelWidthAndHeight(kScreenWidth, kScreenHeight);
    DirtyRect_All();
    // A game already in full screen goes to a window and back, which runs the switch again now
    // that the size has changed.
    if (cfg::FullScreen) {
        CWinApp::ToWindowed();
        CWinApp::ToFullScreen();
    }
    CGumpManager::RebuildDC();
    CWinApp::MoveWindow(0, 0, kScreenWidth, kScreenHeight);
    DirtyRect_All();
    cfg::AllowWindowResize = false;

    CApp::ClearGameView();
    // Later pictures cover earlier ones: the tile art goes in first, then the two gump pictures,
    // the second four pixels down.
    FrameBitmap* bitmap = MakeFrame(0);
    TileArtIntoBitmap(3604, bitmap);
    DrawGumpArt(BlitSpanCopy, 5500, 0, 0, bitmap->Pixels(), bitmap->width, bitmap->height);
    DrawGumpArt(BlitSpanCopy, 5536, 0, 4, bitmap->Pixels(), bitmap->width, bitmap->height);

    auto* panel = new CAcctLoginGump;
    // The panel's constructor does not set this pointer, so it is set here, before the panel joins
    // the menu. The panel's destructor clears it again.
    g_pAcctLoginGump = panel;
    if (CApp::acctID[0]) panel->accountField->SetText(CApp::acctID);
    // The name is put back whenever there is one, but the password only while the setting allows
    // remembering it.
    if (cfg::RememberAcctPW) panel->passwordField->SetText(CApp::acctPassword);
    // Typing goes on after the text that is there.
    for (CInputControlGump* field : {panel->accountField, panel->passwordField}) field->OnKey(0xE023);
    panel->AddToParent(this);
    AddSideButtons(this);
}

CMainMenuGump::~CMainMenuGump() {
    // The comparison leaves the pointer alone when it already names a newer menu.
    if (g_pMainMenuGump == this) g_pMainMenuGump = nullptr;
    FreeFrames("MainMenu frame0 pBMP", "MainMenu framedata");
}

// The helper calls CGump::Draw by its qualified name. A plain virtual call there would come
// straight back to this override and never end.
void CMainMenuGump::Draw(const ScreenRect& clip) { drawScreen(this, clip); }

bool CMainMenuGump::IsPointInside(int px, int py) {
    return visible && px >= 0 && py >= 0 && px < width && py < height;
}

void CMainMenuGump::OnLButtonDown(int, int) { BringToFront(false); }
void CMainMenuGump::OnLButtonUp(int, int) { MouseManager::SetCapture(nullptr); }
void CMainMenuGump::OnRButtonUp(int, int) { MouseManager::SetCapture(nullptr); }
void CMainMenuGump::HandleMouseMove(int, int) { MouseManager::SetCursor(MouseManager::kDefaultCursor); }

// Enter works while the menu itself has the keys: passing null makes panelOf take the global
// panel.
void CMainMenuGump::OnEnterKey() {
    if (CAcctLoginGump* panel = panelOf(nullptr)) OnAccountLoginButton(panel);
}

void CMainMenuGump::Update() {
    // The walk stops at the first child that is not valid. The next sibling is read after the
    // child's own Update, so a child must still exist when that returns.
    for (CGump* child = firstChild; child && QX_VALID(child); child = child->nextSibling) child->Update();
}

// ---------------------------------------------------------------------------------------------

CAcctLoginGump::CAcctLoginGump() : CGump(0, 0, nullptr, 1, kScreenWidth, kScreenHeight) {
    name = "AcctLogin gump";
    stride = width;
    FrameBitmap* bitmap = MakeFrame(0);
    DrawFrameIntoBitmap(128, 288, 451, 157, 5054, bitmap, false);
    DrawGumpArt(BlitSpanCopy, 1418, 286, 45, bitmap->Pixels(), bitmap->width, bitmap->height);

    char version[32];
    std::snprintf(version, sizeof version, "QX Version %s.", kVersion);
    addLabel(this, "Log in to Quendaro Online", 250, 303, 320, 30, 2, kLabelHue);
    addLabel(this, version, 283, 453, 360, 30, 9, 846);
    addLabel(this, "Account Name", 180, 343, 160, 30, 2, kLabelHue);
    addLabel(this, "Password", 180, 383, 140, 30, 2, kLabelHue);
    accountField = addField(this, 328, 343, 0, 100009, false);
    passwordField = addField(this, 328, 383, 2, 100010, true);
    // The focus starts in the password field, whatever held it before, and the look is set to
    // match. OnTabKey and OnControlClicked then move the look between the two fields.
    CGumpManager::ReleaseTextFocus();
    CGumpManager::SetTextFocus(passwordField);
    setFocusLook(passwordField, true);

    // Once the player chose not to save the password, nothing of it stays in the file.
    const bool remember = cfg::RememberAcctPW;
    // The flag outlives this panel's constructor: OnAccountLoginButton reads it, and while it is
    // set no login turns saving on again.
    passwordSavingOff = !remember;
    if (!remember) {
        saveConfigDirectiveGlobal(ConfigKey::RememberAcctPW, "no");
        saveConfigDirectiveGlobal(ConfigKey::AcctPassword, "");
        saveConfigDirectiveGlobal(ConfigKey::NumPassTries, "-1");
    }
    savePasswordLabel = addLabel(this, "Save Password", 348, 419, 320, 30, 9, remember ? 902 : 995);
    savePasswordBox = new CToggleControlGump(328, 417, this, 210, 211, 1, 902, "", remember, 0, 0);
    // With saving off the box is both unticked and disabled, which agrees with passwordSavingOff.
    savePasswordBox->disabled = !remember;
    savePasswordBox->toolTipOverride = 1053;
    savePasswordBox->Render();
    savePasswordBox->AddToParent(this);

    loginButton = AddFrontEndButton(this, 610, 445, 5540, 5542, 5541, 100008, OnAccountLoginButton);
    // These only set the rhythm; Update chooses the picture to flash, and does so once both fields
    // have text.
    loginButton->flashDelay = 12;
    loginButton->flashLength = 6;
    AddSideButtons(this);
}

CAcctLoginGump::~CAcctLoginGump() {
    if (g_pAcctLoginGump == this) g_pAcctLoginGump = nullptr;
    FreeFrames("AcctLogin frame0 pBMP", "AcctLogin framedata");
}

void CAcctLoginGump::Draw(const ScreenRect& clip) { drawScreen(this, clip); }

bool CAcctLoginGump::IsPointInside(int px, int py) { return px >= 0 && py >= 0 && px < width && py < height; }

void CAcctLoginGump::OnLButtonDown(int, int) { BringToFront(false); }
void CAcctLoginGump::OnLButtonUp(int, int) { MouseManager::SetCapture(nullptr); }
void CAcctLoginGump::OnRButtonUp(int, int) { MouseManager::SetCapture(nullptr); }

void CAcctLoginGump::Update() {
    const bool filled = accountField->text[0] && passwordField->text[0];
    // 5541 is the button's own hover picture. Emptying either field sets the value back to 0 on
    // the next update.
    loginButton->flashArt = filled ? 5541 : 0;
    for (CGump* child = firstChild; child && QX_VALID(child); child = child->nextSibling) child->Update();
}

void CAcctLoginGump::OnTabKey() {
    BringToFront(false);
    // The focused gump has to be read before ReleaseTextFocus. From the password field Tab goes to
    // the account name; from the account name, from another control or with no focus at all it
    // goes to the password.
    CGump* focused = CGumpManager::textFocusGump;
    CGumpManager::ReleaseTextFocus();
    const bool toPassword = focused != passwordField;
    CHoverInputControlGump* to = toPassword ? passwordField : accountField;
    setFocusLook(toPassword ? accountField : passwordField, false);
    to->pressedLook = true;
    CGumpManager::SetTextFocus(to);
    to->Render();
}

void CAcctLoginGump::OnControlClicked(CGump* control) {
    // A field that already has the look needs no new picture, so a second click on it changes
    // nothing.
    if ((control == accountField && accountField->pressedLook) || (control == passwordField && passwordField->pressedLook))
        return;
    const bool account = control == accountField;
    accountField->pressedLook = account;
    passwordField->pressedLook = !account;
    accountField->Render();
    passwordField->Render();
}

void CAcctLoginGump::OnEnterKey() { OnAccountLoginButton(this); }
// Cancelling passes this panel to DeleteScreen, so no member may be used after the call.
void CAcctLoginGump::OnEscapeKey() { CancelAccountLogin(this); }

// ---------------------------------------------------------------------------------------------

void OpenMainMenu() {
    auto* menu = new CMainMenuGump;
    g_pMainMenuGump = menu;
    menu->AddToParent(nullptr);
}

void ReturnToMainMenu() {
    // The old menu goes before the new one is made, since both use the same global pointers. Both
    // connection flags are already false when the socket is closed.
    DeleteScreen(g_pMainMenuGump);
    OpenMainMenu();
    g_bConnectionExpected = false;
    g_bOnGameServer = false;
    if (g_pClientSock) g_pClientSock->Close();
    CWinApp::SetTitle("");
}

void AddSideButtons(CGump* screen) {
    if (!screen) return;
    for (const SideButton& s : kSideButtons) {
        // Both screens call this from their constructors. The virtual call still gives the right
        // answer for the login panel, because in its constructor's body the object already counts
        // as a CAcctLoginGump.
        if (s.intro && !screen->IsAcctLogin()) continue;
        CButtonGump* b = AddFrontEndButton(screen, s.x, s.y, s.art, s.pressed, s.hover, s.toolTip, s.action);
        b->disabled = s.disabled;
    }
}

void OnAccountLoginButton(CGump* g) {
    CAcctLoginGump* panel = panelOf(g);
    if (!panel) return;
    std::snprintf(CApp::acctLastName, sizeof CApp::acctLastName, "%s", "");
    // At most 31 characters of each field are kept, plus the terminator; a longer text is cut
    // without notice.
    std::snprintf(CApp::acctID, sizeof CApp::acctID, "%.31s", panel->accountField->text);
    std::snprintf(CApp::acctPassword, sizeof CApp::acctPassword, "%.31s", panel->passwordField->text);
    // A login can turn saving off but not on: with the flag set, remember is false whatever the
    // box says, and the flag is set again two lines down. Unticking the box gives false too, and
    // so sets the flag for the next login.
    const bool remember = !passwordSavingOff && panel->savePasswordBox->checked;
    cfg::RememberAcctPW = remember;
    passwordSavingOff = !remember;

    // An open connection is used again, and then neither the progress box nor the blocking connect
    // is needed.
    if (!g_pClientSock || !g_pClientSock->IsOpen()) {
        panel->visible = 0;
        // Drawn at once: the connect that follows blocks.
        OpenProgressBox("Connecting... ", g_pMainMenuGump, true);
        CGumpManager::DrawAllGumps(ScreenRect{0, 0, g_screenWidth, g_screenHeight}, true);
        const bool connected = CApp::ConnectLoginServer();
        // The progress box is closed before the result is looked at, so it is gone on success and
        // on failure alike.
        CloseWaitingGump();
        if (!connected) {
            ShowFrontEndMessage("Couldn't connect to Quendaro Online.  Please try again in a few moments.", panel,
                                false);
            return;
        }
    }
    CApp::ShowVerifyingAccount(CApp::acctID, CApp::acctPassword, cfg::NextLoginKey);
    // Reached only with a connection; a failed connect returned above without writing the name or
    // the password. With saving off the stored password is overwritten with an empty text, not
    // left as it was.
    saveConfigDirective(ConfigKey::AcctID, CApp::acctID);
    saveConfigDirective(ConfigKey::RememberAcctPW, passwordSavingOff ? "no" : "yes");
    saveConfigDirective(ConfigKey::AcctPassword, passwordSavingOff ? "" : CApp::acctPassword);
    cfg::RememberAcctPW = panel->savePasswordBox->checked;
    panel->visible = 0;
}

void CancelAccountLogin(CGump*) {
    // The panel is removed by itself first; ReturnToMainMenu then replaces the menu and makes a
    // new panel with it.
    DeleteScreen(g_pAcctLoginGump);
    ReturnToMainMenu();
}

// std::exit runs the exit handlers and the destructors of static objects, but it does not unwind
// the stack, and nothing here deletes the open gumps first.
void QuitImmediately(CGump*) { std::exit(0); }

void PlayIntroFromMenu(CGump*) {
    if (g_pClientSock) {
        // The notice needs the old connection, so it goes out before the socket is discarded.
        SendLogoutNotice();
        g_pClientSock->Discard();
    }
    g_bLoggedIn = g_bConnectionExpected = g_bOnGameServer = false;
    g_pClientSock = new CClientSock;
    // This removes the screen that holds the clicked button, so nothing of it may be used from
    // here on. OpenMainMenu makes a new menu and panel after the intro call.
    DeleteScreen(g_pMainMenuGump);
    PlayIntro();
    OpenMainMenu();
}

FrontEndAddresses GetFrontEndAddresses() {
    const std::string account = "https://" + hostSetting("AccountSiteHost", "accounts.quendaro.example");
    // The values go by position into the members of FrontEndAddresses. All five are strings, so a
    // changed order would still compile and send buttons to the wrong page. Three of them share
    // the account host.
    return {account + "/", account + "/cgi-bin/gms_web.pl",
            "https://" + hostSetting("RegistrationSiteHost", "register.quendaro.example") + "/",
            "https://" + hostSetting("SupportSiteHost", "support.quendaro.example") + "/", account + "/reactivate"};
}

void OpenAccountPage(CGump*) { openAddress(GetFrontEndAddresses().accountPage); }
void OpenAccountSite(CGump*) { openAddress(GetFrontEndAddresses().accountSite); }
void OpenRegistrationSite(CGump*) { openAddress(GetFrontEndAddresses().registrationSite); }
void OpenSupportSite(CGump*) { openAddress(GetFrontEndAddresses().supportSite); }
