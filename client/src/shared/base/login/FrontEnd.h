#pragma once
// The front-end screens from the main menu to entering the world: one of each at a time, each reached
// through one process-wide pointer that its creator sets and its destructor clears.
#include "gumps/ButtonGump.h"

#include <cstdint>
#include <vector>

class CButtonGump;
class CGump;
class CScrollChoiceGump;
class CWaitingGump;
struct ServerEntry;

extern CGump* g_pMainMenuGump;
extern CGump* g_pAcctLoginGump;
extern CGump* g_pShardGump;
extern CGump* g_pLoginGump;
extern CGump* g_pProfessionGump;
extern CGump* g_pCharCreationGump;
extern CGump* g_pAldMapGump;

// Deletes the front end's waiting box, when there is one; a box whose button was bound to the
// login-complete reload reloads as it goes.
void CloseWaitingGump();
// The box of the character-creation request while it waits for the start-city screen, or null.
CWaitingGump* CreationWaitingBox();
// True while the front end's waiting box is bound to reload as it closes.
bool WaitingBoxReloads();
// The character-creation screens (profession, appearance, start city).
void CloseCreationScreens();
// Deletes a screen through its pointer, when it is live, and clears the pointer.
void DeleteScreen(CGump*& screen);
// Makes a hidden screen visible again, or hides it.
void ShowScreen(CGump* screen, bool show);
// A front-end message box waiting on a screen; it becomes the front end's waiting box.
CGump* ShowFrontEndMessage(const char* text, CGump* waitedOn, bool logOutOnClose);
// A progress box of the login steps ("Connecting... "): large, modal, with its cancel-style button
// or none; it becomes the front end's waiting box.
CGump* OpenProgressBox(const char* text, CGump* waitedOn, bool buttonShown);

// A shard's row as the server list first shows it.
void AddShardRow(CScrollChoiceGump& list, const ServerEntry& entry);
// The shard screen for the shards of the server table, in the order given (indices into it).
void OpenShardScreen(const std::vector<int>& order);
// The window title of the login steps: the account name and last name, with the shard on the game
// server; or the text given.
void SetLoginTitle(const char* text = nullptr);
// A front-end button that fires on release, with its hover art and tooltip, linked into the parent.
CButtonGump* AddFrontEndButton(CGump* parent, int x, int y, int art, int pressed, int hover, int toolTip,
                               ButtonCallback action);
