#pragma once
// Starting another program with an argument vector (never through a shell).
#include <string>
#include <utility>
#include <vector>

namespace platform {

// The command line is an argument vector, never a text a shell would split. Through the backend:
// the headless backend records the request instead of starting anything. Returns the process id,
// or -1 when it could not be started.
long RunCommandLine(const std::vector<std::string>& argv, const std::string& workingDirectory);
// Starts the program for real; it is reaped in the background when it ends.
long SpawnProgram(const std::vector<std::string>& argv, const std::string& workingDirectory);
using Environment = std::vector<std::pair<std::string, std::string>>;
// Starts the program with these variables added to (or replacing those of) our environment and
// waits for it: its exit code, 128 + signal when killed, -1 when not started.
int RunProgramAndWait(const std::vector<std::string>& argv, const std::string& workingDirectory,
                      const Environment& overrides = {});
// Whether a process with this id is running.
bool ProcessExists(long pid);
// Ends a program that SpawnProgram started and that has not ended yet, by the termination signal
// (no exit code can be imposed). False for any other process id.
bool EndProgram(long pid);
// The process that started this one.
long ParentProcessId();

} // namespace platform
