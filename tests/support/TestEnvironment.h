#pragma once
// Per-process test set-up: private XDG and runtime folders, the headless backend.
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

} // namespace qxtest
