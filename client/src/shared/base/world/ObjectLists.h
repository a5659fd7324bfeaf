#pragma once
// Intrusive doubly linked lists of world objects and the process-wide lists the object manager owns.
#include <cstddef>

// One pair of list links inside an object; linked tells whether the object is on that list.
template <class T>
struct ObjLinks {
    T* next = nullptr;
    T* prev = nullptr;
    bool linked = false;
};

// A list threaded through the member L of its objects. Removing an object that is not on the list
// does nothing, so no list is ever cut by a stale unlink.
template <class T, ObjLinks<T> T::*L>
class ObjList {
public:
    T* head = nullptr;
    T* tail = nullptr;
    std::size_t count = 0;

    bool Contains(const T* o) const { return (o->*L).linked; }

    void PushFront(T* o) {
        if (Contains(o)) return;
        auto& l = o->*L;
        l = {head, nullptr, true};
        if (head) (head->*L).prev = o;
        head = o;
        if (!tail) tail = o;
        ++count;
    }

    void PushBack(T* o) {
        if (Contains(o)) return;
        auto& l = o->*L;
        l = {nullptr, tail, true};
        if (tail) (tail->*L).next = o;
        tail = o;
        if (!head) head = o;
        ++count;
    }

    // Links o before the entry before (at the end when before is null).
    void InsertBefore(T* o, T* before) {
        if (!before) return PushBack(o);
        if (Contains(o)) return;
        T* p = (before->*L).prev;
        if (!p) return PushFront(o);
        o->*L = {before, p, true};
        (p->*L).next = o;
        (before->*L).prev = o;
        ++count;
    }

    void Remove(T* o) {
        auto& l = o->*L;
        if (!l.linked) return;
        if (l.prev) (l.prev->*L).next = l.next;
        else head = l.next;
        if (l.next) (l.next->*L).prev = l.prev;
        else tail = l.prev;
        l = {};
        --count;
    }

    static T* Next(const T* o) { return (o->*L).next; }
    static T* Prev(const T* o) { return (o->*L).prev; }
};
