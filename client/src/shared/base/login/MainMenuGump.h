#pragma once
// The main menu with the account-login panel, the side buttons every front-end screen shares, and
// the rule for remembering the account password.
#include "gumps/Gump.h"

#include <string>

class CButtonGump;
class CHoverInputControlGump;
class CInputControlGump;
class CToggleControlGump;

class CMainMenuGump : public CGump {
public:
    CMainMenuGump();
    ~CMainMenuGump() override;

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseMove(int x, int y) override;
    void OnEnterKey() override;
    void Update() override;
    bool IsGameAreaRelative() const override { return true; }
    bool IsClosable() const override { return false; }
};

class CAcctLoginGump : public CGump {
public:
    CAcctLoginGump();
    ~CAcctLoginGump() override;

    void Draw(const ScreenRect& clip) override;
    bool IsPointInside(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void OnTabKey() override;
    void OnEnterKey() override;
    void OnEscapeKey() override;
    void OnControlClicked(CGump* control) override;
    void Update() override;
    bool IsGameAreaRelative() const override { return true; }
    bool IsClosable() const override { return false; }
    bool IsAcctLogin() const override { return true; }

    CButtonGump* loginButton = nullptr;
    CHoverInputControlGump* accountField = nullptr;
    CHoverInputControlGump* passwordField = nullptr;
    CToggleControlGump* savePasswordBox = nullptr;
    CInputControlGump* savePasswordLabel = nullptr;
};

// Makes a new main menu, the current front-end screen, at top level.
void OpenMainMenu();
// A fresh main menu in place of the current one, with the login connection closed.
void ReturnToMainMenu();
// Adds the shared side buttons to a front-end screen (the intro button only to the login panel).
void AddSideButtons(CGump* screen);

// Button actions.
void OnAccountLoginButton(CGump* panel);
void CancelAccountLogin(CGump* panel);
void QuitImmediately(CGump*);
void PlayIntroFromMenu(CGump* panel);
void OpenAccountPage(CGump*);
void OpenAccountSite(CGump*);
void OpenRegistrationSite(CGump*);
void OpenSupportSite(CGump*);

// The web addresses of the side buttons and of the blocked-account notice. Their host names are
// the settings AccountSiteHost, RegistrationSiteHost and SupportSiteHost of "qx.cfg".
struct FrontEndAddresses {
    std::string accountSite, accountPage, registrationSite, supportSite, reactivationPage;
};
FrontEndAddresses GetFrontEndAddresses();
