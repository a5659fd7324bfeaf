#pragma once
// The object a gump shows: a field of the gump that reads as the object's pointer. Each object
// lists the gumps it owns, so its windows are found, and let go of when it goes, at a cost of its
// own gumps, however many other windows are open.
#include <vector>

class CGump;
class CObj;

class GumpOwner {
public:
    GumpOwner(CGump* gump, CObj* object);
    ~GumpOwner();
    GumpOwner(const GumpOwner&) = delete;
    GumpOwner& operator=(const GumpOwner&) = delete;
    // An object that is not live owns nothing: the gump then has no owner.
    GumpOwner& operator=(CObj* object);

    operator CObj*() const { return object_; }
    CObj* operator->() const { return object_; }
    CObj* get() const { return object_; }

    CGump* gump() const { return gump_; }
    // The next gump of the same object, the most recently owned first.
    const GumpOwner* next() const { return next_; }

private:
    void unlink();

    CGump* gump_;
    CObj* object_ = nullptr;
    GumpOwner* prev_ = nullptr;
    GumpOwner* next_ = nullptr;
};

// The gumps the object owns, linked or not, the most recently owned first.
std::vector<CGump*> GumpsOf(const CObj* object);
// The object's top-level gumps (those of the manager's list).
std::vector<CGump*> TopLevelGumpsOf(const CObj* object);
