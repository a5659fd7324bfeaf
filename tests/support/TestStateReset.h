#pragma once
// After every test, puts back the process-wide state tests touch: the settings, the application's
// globals, the main window with its back buffer, the gumps and the headless platform.

namespace qxtest {

// Appends the listener that does it; call once, before the tests run.
void ResetStateAfterEachTest();

} // namespace qxtest
