#pragma once
// The modal yes/no question: gump art 2070 with the question and two buttons. It can only be
// closed by one of its actions, which delete it.
#include "gumps/ButtonGump.h"
#include "login/DialogBoxGump.h"

class CYesNoGump : public CDialogBoxGump {
public:
    // The creator links the box at top level; each action receives the box.
    CYesNoGump(const char* question, ButtonCallback yes, ButtonCallback no);
    ~CYesNoGump() override;
};

// The no action of the questions that only close: deletes the box.
void CloseYesNoGump(CGump* box);
