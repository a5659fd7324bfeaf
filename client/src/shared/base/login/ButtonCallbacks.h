#pragma once
// Button actions shared by many windows. Each takes the window the button belongs to; a window that
// has closed meanwhile is recognised by the live-object registry and the action does nothing.
// MinimizeGump lives with the icon slots (login/IconSlots.h).
class CGump;

// The game view's questions (for the serial it remembered): attack, or finish or cancel the
// pending targeting of an innocent.
void ConfirmAttack(CGump* box);
void ConfirmCriminalAction(CGump* box);
void CancelCriminalAction(CGump* box);

// The window's OnButtonPressed with the id of its last pressed button; buttons that report their id
// (reportId) remember it in the window before the action runs.
void ForwardButtonToParent(CGump* window);

// Resize frames over the window, one per window family, with the family's limits; each frame gets
// a work buffer for its largest size.
void ResizeSkillsWindow(CGump* window);
void ResizeTextWindow(CGump* window);
void ResizeBulletinMessage(CGump* window);
void ResizeGMChatWindow(CGump* window);
void ResizeHTMLWindow(CGump* window);
void ResizeChatWindow(CGump* window);
// The divider between a split window's panes: the window must be a PaneSplitWindow.
void ResizeChatPanes(CGump* window);

// A window split into panes (the chat window): where the left pane ends and the upper pane ends.
class PaneSplitWindow {
public:
    virtual int GetSplitX() const = 0;
    virtual int GetSplitY() const = 0;

protected:
    ~PaneSplitWindow() = default;
};

// The journal's arrows (six rows; they hold the view) and its hold toggle (clear: follow the end).
void JournalScrollDown(CGump* journal);
void JournalScrollUp(CGump* journal);
void JournalFollowToggle(CGump* journal);

// The tips window's arrows: ask for the tip after or before the last one shown (0xA7), then close.
void TipsNext(CGump* tips);
void TipsPrevious(CGump* tips);

// The object picker's arrows: a one-picture scroll that its per-tick update runs to the end.
void ObjPickerScrollLeft(CGump* picker);
void ObjPickerScrollRight(CGump* picker);
// The colour picker's shade arrows: one shade darker or lighter, within 0 to 4.
void HuePickerShadeDown(CGump* picker);
void HuePickerShadeUp(CGump* picker);
// The choice list's arrows: one row, within the entries.
void ChoiceListScrollUp(CGump* list);
void ChoiceListScrollDown(CGump* list);

// The text menu's OK (the first checked entry, or a note that one must be chosen) and cancel.
void OnMenuAccept(CGump* menu);
void OnMenuCancel(CGump* menu);
// The text query's answers: 1 with the field's text, or 0.
void OnStringQueryOk(CGump* query);
void OnStringQueryCancel(CGump* query);

// The login-complete reload, run when the character-creation box it was bound to closes.
void ReloadAfterLoginComplete(CGump* box);
// The credits button of the front-end screens: rolls the credits and returns when they end.
void RunCredits(CGump*);
