/*
 * Keeps a process-wide stack of shutdown functions: the first add hooks run into atexit, and run
 * calls the entries newest first until none is left.
 */
#include "core/ExitList.h"

#include <cstdlib>
#include <mutex>

namespace {

struct Item {
    std::string name;
    ExitList::Entry fn;
};

std::vector<Item>& items() {
    static std::vector<Item>* v = new std::vector<Item>; // must survive until the atexit hook runs
    return *v;
}

} // namespace

void ExitList::add(const char* name, Entry fn) {
    static std::once_flag hooked;
    std::call_once(hooked, [] { std::atexit(&ExitList::run); });
    items().push_back(Item{name ? name : "", fn});
}

void ExitList::run() {
    auto& v = items();
    while (!v.empty()) {
        // Copied and popped before the call, so an entry may add another one.
        Item item = v.back();
        v.pop_back();
        if (item.fn) item.fn();
    }
}

std::vector<std::string> ExitList::names() {
    std::vector<std::string> out;
    for (const auto& i : items()) out.push_back(i.name);
    return out;
}
