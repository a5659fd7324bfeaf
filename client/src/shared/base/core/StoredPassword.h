#pragma once
// Passwords kept in the configuration files. They are written only in a protected form: AES-256-GCM
// under a random per-user key in a file of the user's configuration folder that only the user may
// read. The older scrambled form is still read, so old files keep working.
#include <string>
#include <string_view>

// The protected form of a password, bound to the label (the key it is stored under); empty when it
// cannot be made (no key file), so nothing is ever stored in the clear.
std::string ProtectPassword(std::string_view password, std::string_view label);
// The password from its stored form, protected or scrambled; empty when a protected value does not
// open with this user's key.
std::string RevealPassword(std::string_view stored, std::string_view label);
bool IsProtectedPassword(std::string_view stored);

// The older reversible form, in place: every printable character moved forward / back by a fixed
// amount within the printable range.
void ScrambleText(char* text);
void UnscrambleText(char* text);

// The key file ("password.key" in the configuration folder).
std::string PasswordKeyPath();
