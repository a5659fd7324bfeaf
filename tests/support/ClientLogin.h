#pragma once
// The client program run against the scripted login and game server, with the input that takes it
// through the front end.
#include "support/ClientProcess.h"
#include "support/LoginShard.h"

#include <string>
#include <vector>

namespace qxtest {

// A fresh install folder whose login server is the shard's login port, ready to run.
ClientRunOptions ClientRunOn(LoginShard& shard);
// A fresh folder for the shard's notes, whose counts start again: for a run after another.
void RenewShardNotes(LoginShard& shard, ClientRunOptions& run);
// Script lines: once the login screen is drawn, a click in the account field, the account
// "player", Tab to the password field, the password "secret", a click on the login button; once the
// shard list is up, the choose button takes the listed shard.
std::vector<std::string> LogInLines();
// After LogInLines: once the character list is up, the first character and its play button enter
// the world; the script goes on when the shard's answers to the entry are in and drawn (about 6 s
// in).
std::vector<std::string> EnterWorldLines();

} // namespace qxtest
