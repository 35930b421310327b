// The environment the program was started with.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The separator of a list of directories in one variable (as in PATH):
// ':' on POSIX systems, ';' on Windows, where ':' follows a drive letter.
char PathListSeparator();

// The value of an environment variable, in UTF-8 on every system; nullopt
// when it is not set.
std::optional<std::string> EnvironmentVariable(const std::string& name);

}  // namespace platform
