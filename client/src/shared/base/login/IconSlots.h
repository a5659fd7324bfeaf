#pragma once
// The grid positions that minimized windows take for their icons, and minimizing and restoring a
// window.
class CGump;

// The first free grid position of the play window, recorded as held; false (outputs untouched)
// when every position is held.
bool FindFreeIconSlot(int& x, int& y);
// Removes the first held position equal to (x, y).
void ReleaseIconSlot(int x, int y);
// Also a button callback (the parent window).
void MinimizeGump(CGump* window);
void RestoreGump(CGump* window);
