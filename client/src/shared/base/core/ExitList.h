#pragma once
// The process exit list: shutdowns registered in start-up order run in reverse when the process
// ends through exit or by returning from main.
#include <string>
#include <vector>

class ExitList {
public:
    using Entry = void (*)();
    static void add(const char* name, Entry fn);
    static void run();
    static std::vector<std::string> names();
};
