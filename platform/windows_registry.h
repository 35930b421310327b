// The search path (PATH) kept in the registry, for the installer's helper.
// Windows builds only.
#pragma once

#include <string>

namespace platform {

// Whose PATH: every user's (the machine's environment) or the current one's.
enum class PathScope { kMachine, kUser };

// Reads the stored PATH (unexpanded, any length) into `value`; a missing
// value is an empty one. False with the system's reason in `error` when it
// cannot be read.
bool ReadStoredPath(PathScope scope, std::string& value, std::string& error);

// Stores `value` as the PATH (REG_EXPAND_SZ, so that %SystemRoot% and the
// like stay references) and tells the running programs that the
// environment changed. False with the system's reason in `error`.
bool WriteStoredPath(PathScope scope, const std::string& value, std::string& error);

}  // namespace platform
