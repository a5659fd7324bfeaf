#pragma once
// Base class of every window element.
#include "core/MemoryManager.h"

class CObj;

class CGump : public CValidated {
public:
    ~CGump() override = default;

    CGump* parent = nullptr;
    // The world object the gump shows; the object clears it when it is destroyed.
    CObj* owner = nullptr;

    virtual void OnKey(int key) { (void)key; }
    virtual void OnControlChanged(CGump* control) { (void)control; }
    virtual bool IsOptionsGump() const { return false; }
    virtual bool IsInputControlGump() const { return false; }
    virtual bool IsUnicodeInputControlGump() const { return false; }
};
