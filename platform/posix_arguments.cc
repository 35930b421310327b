// Arguments on POSIX systems: the bytes given, which are the locale's.
#include "platform/arguments.h"

namespace platform {

void UseUtf8Arguments(int, char**) {}

bool IsHelpArgument(const std::string& arg) { return arg == "-h" || arg == "--help"; }

std::string ArgumentProblem(const char*, const std::vector<std::string>&) { return std::string(); }

}  // namespace platform
