// Directories: creation and removal, over the file system in use
// (file_system.h).
#pragma once

#include <string>

#include "platform/status.h"

namespace platform {

// Creates a directory (mode 0777 less the umask on POSIX); fails when it
// cannot be made, also when the name exists.
Status MakeDirectory(const std::string& path);

// Removes an empty directory.
Status RemoveDirectory(const std::string& path);

}  // namespace platform
