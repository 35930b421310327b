/*
 * Passes both calls to the file system in use and returns its status.
 */
#include "platform/directories.h"

#include "platform/file_system.h"

namespace platform {

Status MakeDirectory(const std::string& path) { return Files().MakeDirectory(path); }

Status RemoveDirectory(const std::string& path) { return Files().RemoveDirectory(path); }

}  // namespace platform
