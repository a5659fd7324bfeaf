#pragma once
// The process exit list: shutdowns registered in start-up order run in reverse when the process
// ends through exit or by returning from main. By then C++ has destroyed every static made after the
// first registration, so process-wide state a shutdown touches that is made on first use is held by
// a pointer never deleted.
#include <string>
#include <vector>

class ExitList {
public:
    using Entry = void (*)();
    static void add(const char* name, Entry fn);
    static void run();
    static std::vector<std::string> names();
};
