#pragma once
// Ending a game in progress: back to a fresh main menu, or out of the process.

class CGump;

// Sends the logout notice, tears down the connection, the world and every game and front-end
// window, and builds a new main menu: the state of a fresh start.
void LogOutToMainMenu();
// Yes action of the log-out question.
void OnLogOutConfirmed(CGump* box);
// Saves the desktop and the configuration, clears the world and ends the process with code 0.
void SaveAndQuit(CGump* box);
// Sends the logout notice and pushes it out at once, so that it leaves before the socket closes.
void SendLogoutNotice();
