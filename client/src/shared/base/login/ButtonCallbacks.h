#pragma once
// Button actions shared by many windows.
class CGump;

// The game view's questions (for the serial it remembered): attack, or finish or cancel the
// pending targeting of an innocent.
void ConfirmAttack(CGump* box);
void ConfirmCriminalAction(CGump* box);
void CancelCriminalAction(CGump* box);

// The window's OnButtonPressed with the id of its last pressed button; buttons that report their id
// (reportId) remember it in the window before the action runs.
void ForwardButtonToParent(CGump* window);

// The object picker's arrows: a one-picture scroll that its per-tick update runs to the end.
void ObjPickerScrollLeft(CGump* picker);
void ObjPickerScrollRight(CGump* picker);
// The text menu's OK (the first checked entry, or a note that one must be chosen) and cancel.
void OnMenuAccept(CGump* menu);
void OnMenuCancel(CGump* menu);
// The text query's answers: 1 with the field's text, or 0.
void OnStringQueryOk(CGump* query);
void OnStringQueryCancel(CGump* query);

// A resize frame over the window that changes only its height: from 220 to the screen height less
// the window's y and 20.
void OpenResizeFrame(CGump* window);
// The tips window's arrows: ask for the tip after or before the last one shown (0xA7), then close.
void TipsNext(CGump* tips);
void TipsPrevious(CGump* tips);
// The credits button of the front-end screens: rolls the credits and returns when they end.
void RunCredits(CGump*);
