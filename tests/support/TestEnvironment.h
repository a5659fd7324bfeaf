#pragma once
// Per-process test set-up: private XDG and runtime folders, the headless backend.
#include <optional>
#include <string>

namespace qxtest {

void PrepareProcess();
// A fresh empty folder under this process's scratch folder.
std::string MakeTempDir(const std::string& name);
// The scratch folder of this process.
const std::string& ScratchDir();
// Whole file as text; empty when missing.
std::string ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const std::string& bytes);
// Starts the file manager on the install folder written last, the data cache on the hard disk and
// the hue table, as start-up does.
void StartInstalledData();

// Sets an environment variable (nullptr unsets it) for the object's life, then puts back what it was.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const char* value);
    ScopedEnvironment(std::string name, const std::string& value) : ScopedEnvironment(std::move(name), value.c_str()) {}
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> before_;
};

// A fresh folder holding a stand-in browser launcher, "xdg-open", that does nothing: a PATH of it
// lets the client find a browser (the headless backend records the start instead of starting it).
std::string StandInBrowserFolder();

} // namespace qxtest
