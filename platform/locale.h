#pragma once
// The user's language as the system's locale names it.
#include <string>

namespace platform {

// The three-letter language abbreviation ("enu", "deu", "fra", ...) of the locale in LC_ALL,
// LC_MESSAGES or LANG (the first one set); empty when none is set, for "C" and "POSIX", and for
// languages without an abbreviation here.
std::string UserLanguageAbbreviation();

} // namespace platform
