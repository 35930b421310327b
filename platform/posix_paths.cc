// Path roots and name case on POSIX systems.
#include "platform/paths.h"

namespace platform {

std::size_t RootLength(const std::string& path) { return !path.empty() && path[0] == kSeparator ? 1 : 0; }

bool FileNamesIgnoreCase() { return false; }

std::string SpelledOnDisk(const std::string& path) { return path; }

}  // namespace platform
