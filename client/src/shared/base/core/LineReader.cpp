/*
 * Reads a text stream character by character into the caller's string, without a length limit.
 */
#include "core/LineReader.h"

bool ReadLine(FILE* file, std::string& line) {
    line.clear();
    if (!file) return false;
    int c = std::fgetc(file);
    if (c == EOF) return false;
    for (; c != EOF; c = std::fgetc(file)) {
        if (c == '\r' || c == '\n') {
            const int next = std::fgetc(file);
            // Only two different characters form a pair; LF LF stays two ends, with an empty line
            // between.
            if (next != EOF && next != c && (next == '\r' || next == '\n')) return true;
            if (next != EOF) std::ungetc(next, file);
            return true;
        }
        line += static_cast<char>(c);
    }
    return true;
}
