#pragma once
// The audio busy flag: sound-buffer writes and song opening hold it so that the cursor timer, which
// only tries the flag and skips its turn while it is held, never draws in between. Not reentrant:
// code that holds it must not call anything that takes it.

// Takes the flag, waiting in 1 ms sleeps while another holder has it.
void LockAudio();
void UnlockAudio();
