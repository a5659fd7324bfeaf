#pragma once
// The character list of the account: five rows, the buttons to play, create and delete a
// character and to go back to the shard choice, and the two questions it asks (the character
// password, and whether to delete).
#include "gumps/Gump.h"
#include "login/DialogBoxGump.h"

#include <cstdint>

class CButtonGump;
class CInputControlGump;
class CHoverInputControlGump;

class CLoginGump : public CGump {
public:
    static constexpr int kRows = 5;

    // Its creators (the character-list handlers) keep it in g_pLoginGump; the destructor clears it.
    CLoginGump();
    ~CLoginGump() override;

    // Fills the next free row; an empty name is ignored. The password stays in the slot table.
    void AddCharacter(const char* name, const char* password, int slot);
    // Removes the row of the slot; the rows below move up.
    void RemoveCharacter(int slot);
    // The slot of the selected row, -1 when it is empty.
    int SelectedSlot() const;
    const char* SelectedName() const;

    bool IsPointInside(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void HandleMouseMove(int x, int y) override;
    void OnEnterKey() override;
    void OnEscapeKey() override;
    void OnControlClicked(CGump* control) override;
    void OnControlDoubleClicked(CGump* control) override;
    bool IsGameAreaRelative() const override { return true; }
    bool IsClosable() const override { return false; }

    std::int32_t count = 0;
    std::int32_t selectedRow = 0;
    std::int32_t slotOfRow[kRows] = {-1, -1, -1, -1, -1};
    CHoverInputControlGump* rows[kRows] = {};
    CButtonGump* nextButton = nullptr;
    CButtonGump* backButton = nullptr;

private:
    int RowOf(const CGump* control) const;
    void Select(int row);
};

// The question "Play as <name>?" with the character password field.
class CPlayCharGump : public CDialogBoxGump {
public:
    explicit CPlayCharGump(const char* characterName);
    ~CPlayCharGump() override;

    void OnEnterKey() override;
    void OnEscapeKey() override;

    CInputControlGump* passwordField = nullptr;
};

// The question "Permanently delete <name>?".
class CDeleteCharGump : public CDialogBoxGump {
public:
    explicit CDeleteCharGump(const char* characterName);
    ~CDeleteCharGump() override;

    // It takes every click while it is in front.
    bool IsPointInside(int, int) override { return true; }
    void OnEnterKey() override;
    void OnEscapeKey() override;

    // Cleared when the list stays hidden behind what follows the box.
    bool showListWhenClosed = true;
};

// Button actions, each given the screen or box that holds the button.
void PlaySelectedCharacter(CGump* list);
void OnNewCharacterButton(CGump* list);
void OnDeleteCharacterButton(CGump* list);
void ReconnectAndLogIn(CGump* screen);
// The same; a failure's message logs out to the main menu when closed, when asked.
void ReconnectAndLogIn(CGump* screen, bool logOutOnFailure);
void LeaveCharacterList(CGump* list);
void PlayWithCharacterPassword(CGump* box);
void ConfirmDeleteCharacter(CGump* box);
