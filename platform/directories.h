// Directories, and the system's wording of the last failure.
#pragma once

#include <string>

namespace platform {

// Creates a directory (mode 0777 less the umask); false when it cannot be
// made, also when the name exists.
bool MakeDirectory(const std::string& path);

// Removes an empty directory; false when it cannot be removed.
bool RemoveDirectory(const std::string& path);

// The system's wording of the reason the last failed call of this layer
// failed ("No space left on device"); "Input/output error" when it left
// none. Read it right after the failure: a later call may replace it.
std::string LastErrorText();

}  // namespace platform
