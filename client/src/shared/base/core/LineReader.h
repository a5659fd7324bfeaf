#pragma once
// Reading text files line by line: CR, LF, CR LF and LF CR each end one line.
#include <cstdio>
#include <string>

// The next line without its line end; false at the end of the file when nothing was left to read.
bool ReadLine(FILE* file, std::string& line);
