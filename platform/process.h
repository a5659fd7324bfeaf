#pragma once
// Starting another program with an argument vector (never through a shell).
#include <string>
#include <vector>

namespace platform {

// Through the backend: the headless backend records the request instead of starting anything.
// Returns the process id, or -1 when it could not be started.
long RunProgram(const std::vector<std::string>& argv, const std::string& workingDirectory);
// Starts the program for real.
long SpawnProgram(const std::vector<std::string>& argv, const std::string& workingDirectory);

} // namespace platform
