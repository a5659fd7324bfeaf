#pragma once
// Puts the process back as the first test found it, so that a test program runs whole in any order.
namespace qxtest {

// Takes the start values of the client's settings and of the environment; before the first test.
void KeepProcessStartState();
// Shuts the client's managers down as its exit does, restores the settings and the environment,
// resets the platform layer and empties the scratch folder; after each test.
void ResetProcessState();
// A listener that calls ResetProcessState after every test.
void InstallProcessReset();

} // namespace qxtest
