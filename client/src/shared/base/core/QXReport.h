#pragma once
// The report log: every failure and trace line of the program goes through its five levels.
#include <cstdarg>
#include <string>

class QXReport {
public:
    enum Level : unsigned char {
        LevelFatal = 0x3F,
        LevelError = 0x1F,
        LevelWarning = 0x15,
        LevelMessage = 0x15,
        LevelOutput = 0x15,
    };

    static void start();
    static void stop();
    static int getInstanceNumber();
    // Back to never started, as a new process finds it: the file is closed, the instance released.
    static void reset();

    [[noreturn]] static void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void error(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void message(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void output(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void outputText(const char* caption, const char* format, va_list args);

    // Where this run's lines go (the errata file once the log was stopped and written to again).
    static std::string reportFilePath();
    // The last formatted line.
    static std::string lastLine();
};
